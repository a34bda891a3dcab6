#include "flow/key_sequence.h"

#include <cstdint>

#include "core/checked_access.h"
#include "core/numeric.h"

namespace {

std::int32_t FramesOf(const InputRunList& list, std::int32_t run) { return CheckedAt(list, run).nFrames; }

// Cursor positions wrap in 32 bits, as the player's own arithmetic does;
// they only get near the limits on saturated runs.
void ShiftBack(const InputRunList& list, KeyCursor& c, std::int32_t n) {
  const std::int32_t last = static_cast<std::int32_t>(list.size()) - 1;
  c.nPos = WrapAdd32(c.nPos, n);
  while (c.nPos < 0) {
    if (c.nRun >= last) {
      c.nRun = last;
      break;
    }
    ++c.nRun;
    c.nPos = WrapAdd32(c.nPos, FramesOf(list, c.nRun));
  }
  // Position 0 is the frame before the run: the newest frame of the older run.
  if (c.nPos == 0 && c.nRun < last) {
    ++c.nRun;
    c.nPos = FramesOf(list, c.nRun);
  }
}

void ShiftForward(const InputRunList& list, KeyCursor& c, std::int32_t n) {
  c.nPos = WrapAdd32(c.nPos, n);
  while (c.nRun > 0 && c.nPos > FramesOf(list, c.nRun)) {
    c.nPos = WrapSub32(c.nPos, FramesOf(list, c.nRun));
    --c.nRun;
  }
}

// A mirrored condition on a left-facing character reads left for right and
// the diagonals across.
constexpr int kMirroredDir[cInputState::kDirListCount] = {0, 2, 1, 3, 4, 7, 8, 5, 6, 9};

int ListOfKey(int key, bool mirror) { return mirror && key < cInputState::kDirListCount ? kMirroredDir[key] : key; }

bool ModeHolds(int mode, int hits, int misses) {
  switch (mode) {
    case 0: return misses == 0;
    case 1: return hits >= 1;
    case 2: return hits == 1;
    default: return true;
  }
}

std::int32_t MatchedAfterHit(int mode, int hits, std::int32_t matched, std::int32_t pos) {
  if (hits == 1) return pos;
  if (mode == 0) return pos < matched ? pos : matched;
  if (mode == 1) return pos > matched ? pos : matched;
  return pos;
}

// A step that missed at the cursors: back up to `slack` frames for it, else
// one frame forward. False ends the match.
bool RetryStep(const cInputState& input, bool facingLeft, const cKeyCondition& step, const cKeyCondition& newer,
               const KeyMatchRules& rules, KeyCursors& cursors, std::int32_t& matched) {
  if (rules.nSlack == 0) return false;
  std::int32_t steps = 0;
  while (steps < rules.nSlack) {
    ShiftKeyCursors(input, cursors, -1);
    ++steps;
    if (CheckKeyCondition(input, facingLeft, step, cursors, matched)) return true;
  }
  ShiftKeyCursors(input, cursors, steps);
  ShiftKeyCursors(input, cursors, 1);
  if (!CheckKeyCondition(input, facingLeft, step, cursors, matched)) return false;
  // Unless overlap is allowed, the newer step must not hold on the same frame.
  std::int32_t unused = 0;
  return rules.bAllowKeyOverlap || !CheckKeyCondition(input, facingLeft, newer, cursors, unused);
}

}  // namespace

KeyCursors PresentKeyCursors(const cInputState& input) {
  KeyCursors cursors;
  for (int key = 0; key < cInputState::kKeyCount; ++key)
    cursors[static_cast<std::size_t>(key)] = {0, FramesOf(input.KeyRuns(key), 0)};
  return cursors;
}

void ShiftKeyCursors(const cInputState& input, KeyCursors& cursors, std::int32_t n) {
  for (int key = 0; key < cInputState::kKeyCount; ++key) {
    KeyCursor& c = cursors[static_cast<std::size_t>(key)];
    if (n <= 0)
      ShiftBack(input.KeyRuns(key), c, n);
    else
      ShiftForward(input.KeyRuns(key), c, n);
  }
}

bool CheckKeyState(const InputRun& run, std::int32_t pos, const cKeyCondition& cond, int state) {
  if (state == 1) {
    if (run.nPressed == 0) return false;
    return cond.bAnyLength ? pos >= 1 : cond.nMinFrames <= pos && pos <= cond.nMaxFrames;
  }
  if (state == 2) return run.nPressed == 0 && pos >= 1;
  return false;
}

bool CheckKeyCondition(const cInputState& input, bool facingLeft, const cKeyCondition& cond, const KeyCursors& cursors,
                       std::int32_t& matched) {
  const bool mirror = cond.bMirror != 0 && facingLeft;
  int hits = 0, misses = 0;
  matched = 0;
  for (int key = 0; key < cInputState::kKeyCount; ++key) {
    // An old file keeps a shorter key list: the keys it lacks are not tested.
    const auto at = static_cast<std::size_t>(key);
    const int state = at < cond.vecKeyStates.size() ? cond.vecKeyStates[at] : 0;
    if (state == 0) continue;
    const int list = ListOfKey(key, mirror);
    const KeyCursor& c = cursors[static_cast<std::size_t>(list)];
    if (CheckKeyState(CheckedAt(input.KeyRuns(list), c.nRun), c.nPos, cond, state))
      matched = MatchedAfterHit(cond.nMode, ++hits, matched, c.nPos);
    else
      ++misses;
  }
  return ModeHolds(cond.nMode, hits, misses);
}

bool MatchKeyConditions(const cInputState& input, bool facingLeft, const std::vector<cKeyCondition*>& keys,
                        const KeyMatchRules& rules) {
  KeyCursors cursors = PresentKeyCursors(input);
  for (int i = static_cast<int>(keys.size()) - 1; i >= 0; --i) {
    const cKeyCondition& step = *CheckedAt(keys, i);
    std::int32_t matched = 0;
    if (i == static_cast<int>(keys.size()) - 1) {
      if (!CheckKeyCondition(input, facingLeft, step, cursors, matched)) return false;
      if (rules.bHoldMode && rules.bHeld) return true;
    } else if (!CheckKeyCondition(input, facingLeft, step, cursors, matched) &&
               !RetryStep(input, facingLeft, step, *CheckedAt(keys, i + 1), rules, cursors, matched)) {
      return false;
    }
    if (i == 0) return true;
    ShiftKeyCursors(input, cursors, WrapSub32(0, matched));
  }
  return true;
}
