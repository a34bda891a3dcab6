// Key sequences: a flow's key conditions matched against player 1's run
// lists. The newest condition must hold at the present frame; each older one
// must hold where the newer one's matched stretch began, give or take the
// flow's slack.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/input_state.h"
#include "data/condition.h"

// A place in one run list: run nRun (0 newest) and nPos, the frames of that
// run up to and including the cursor frame (1 = the run's oldest frame).
struct KeyCursor {
  std::int32_t nRun = 0;
  std::int32_t nPos = 0;
  bool operator==(const KeyCursor&) const = default;
};

// One cursor per run list, in key order (10 directions, then 9 buttons).
using KeyCursors = std::array<KeyCursor, cInputState::kKeyCount>;

// Every cursor on the present frame: the newest run, at its full length.
KeyCursors PresentKeyCursors(const cInputState& input);

// n <= 0 moves every cursor -n frames back in time (never past the oldest
// run), n > 0 forward (never past the present).
void ShiftKeyCursors(const cInputState& input, KeyCursors& cursors, std::int32_t n);

// state 1: pressed with pos in [min, max] (any length: pos >= 1);
// state 2: released with pos >= 1; anything else false.
bool CheckKeyState(const InputRun& run, std::int32_t pos, const cKeyCondition& cond, int state);

// Tests every key the condition names at the cursors; a mirrored condition
// on a left-facing character exchanges left and right. matched is the
// stretch the match covers: the smallest position of the keys that held
// (mode 0 "all"), the largest (mode 1 "any"), the last one (other modes).
bool CheckKeyCondition(const cInputState& input, bool facingLeft, const cKeyCondition& cond, const KeyCursors& cursors,
                       std::int32_t& matched);

struct KeyMatchRules {
  std::int32_t nSlack = 0;        // frames an older step may have ended early
  bool bHoldMode = false;         // the flow tests its keys as a level
  bool bHeld = false;             // the run's last level result
  bool bAllowKeyOverlap = false;  // system switch: a retried step may overlap the next one
};

// The whole sequence, keys oldest first (the flow run's key conditions, none
// null). An empty list matches. A level-mode flow whose last result held
// needs only its newest condition to hold still.
bool MatchKeyConditions(const cInputState& input, bool facingLeft, const std::vector<cKeyCondition*>& keys,
                        const KeyMatchRules& rules);
