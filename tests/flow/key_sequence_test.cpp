// Key sequences against hand-built input histories: cursor moves over the
// run lists, single key states and conditions, and whole sequences with
// slack, the one-frame overlap retry and the level-mode short cut.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/input_state.h"
#include "core/log.h"
#include "flow/key_sequence.h"
#include "tests/support/key_history.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint16_t L = cInputState::kLeft, R = cInputState::kRight, U = cInputState::kUp, D = cInputState::kDown;
constexpr std::uint16_t B1 = 1, B2 = 2;

// Keys as a key condition numbers them.
enum Key { kNoDir = 0, kLeft, kRight, kUp, kDown, kUpLeft, kDownLeft, kUpRight, kDownRight, kAnyDir, kNoButton };
constexpr int Button(int n) { return kNoButton + n; }
constexpr int kPress = 1, kRelease = 2;

struct Length {
  std::int16_t nMin = 0, nMax = 0;
  std::int8_t bAny = 1;
};
constexpr Length kAnyLength{};
constexpr Length Frames(std::int16_t min, std::int16_t max) { return {min, max, 0}; }

cKeyCondition Step(const std::vector<std::pair<int, int>>& keyStates, Length length = kAnyLength, int mode = 0,
                   int mirror = 0) {
  cKeyCondition k;
  for (const auto& [key, state] : keyStates)
    k.vecKeyStates[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(state);
  k.nMinFrames = length.nMin;
  k.nMaxFrames = length.nMax;
  k.bAnyLength = length.bAny;
  k.nMode = static_cast<std::int8_t>(mode);
  k.bMirror = static_cast<std::int8_t>(mirror);
  return k;
}

bool Match(const cInputState& input, std::vector<cKeyCondition> steps, const KeyMatchRules& rules,
           bool facingLeft = false) {
  std::vector<cKeyCondition*> keys;
  for (cKeyCondition& k : steps) keys.push_back(&k);
  return MatchKeyConditions(input, facingLeft, keys, rules);
}

KeyMatchRules Slack(int slack) { return {slack, false, false, false}; }

// ---- Cursors ----------------------------------------------------------

// Button 1: held 3, released 2, held 4 (newest), then zero-frame padding:
// runs {1,4} {0,2} {1,3} {0,0} ...
cInputState ThreeRunHistory() { return KeyHistory({Buttons(B1, 3), Buttons(0, 2), Buttons(B1, 4)}); }

// Button 1 alternating 40 times, run i lasting i frames: all 32 runs are real.
cInputState FullHistory() {
  std::vector<KeyHold> holds;
  for (int i = 1; i <= 40; ++i) holds.push_back(Buttons(i % 2 ? B1 : 0, i));
  return KeyHistory(holds);
}

KeyCursor Shifted(const cInputState& input, KeyCursor from, std::int32_t n) {
  KeyCursors cursors = PresentKeyCursors(input);
  cursors[Button(1)] = from;
  ShiftKeyCursors(input, cursors, n);
  return cursors[Button(1)];
}

TEST(KeyCursorTest, ThePresentIsTheNewestRunAtItsFullLength) {
  const cInputState input = KeyHistory({Dirs(D, 2), Dirs(R, 5)});
  const KeyCursors cursors = PresentKeyCursors(input);
  EXPECT_EQ(cursors[kRight], (KeyCursor{0, 5}));
  EXPECT_EQ(cursors[kDown], (KeyCursor{0, 5})) << "down's newest run is its release";
  EXPECT_EQ(cursors[kAnyDir], (KeyCursor{0, 7}));
  EXPECT_EQ(cursors[Button(3)], (KeyCursor{0, 7}));
  EXPECT_EQ(PresentKeyCursors(cInputState{})[kUp], (KeyCursor{0, 0}));
}

TEST(KeyCursorTest, ShiftsBackAndForthOverRunsAndPadding) {
  // clang-format off
  const struct {
    KeyCursor from;
    std::int32_t n;
    KeyCursor to;
  } cases[] = {
      {{0, 4}, 0, {0, 4}},
      {{0, 4}, -1, {0, 3}},
      {{0, 4}, -3, {0, 1}},
      {{0, 4}, -4, {1, 2}},    // position 0 is the older run's newest frame
      {{0, 4}, -5, {1, 1}},
      {{0, 4}, -6, {2, 3}},
      {{0, 4}, -9, {3, 0}},    // onto a zero-frame padding run
      {{3, 0}, 0, {4, 0}},     // a zero shift still leaves position 0
      {{0, 4}, -10, {31, -1}}, // out of runs: stays before the oldest
      {{31, -1}, -5, {31, -6}},
      {{0, 4}, 1, {0, 5}},     // forward stops in the newest run, past the present
      {{1, 1}, 1, {1, 2}},
      {{1, 1}, 2, {0, 1}},
      {{2, 3}, 3, {0, 1}},
      {{31, -1}, 2, {2, 1}},   // padding runs are passed through going forward
  };
  // clang-format on
  const cInputState input = ThreeRunHistory();
  for (const auto& c : cases)
    EXPECT_EQ(Shifted(input, c.from, c.n), c.to) << c.from.nRun << "," << c.from.nPos << " by " << c.n;
}

TEST(KeyCursorTest, TheThirtySecondRunIsTheEnd) {
  const cInputState input = FullHistory();
  ASSERT_EQ(input.KeyRuns(Button(1)).back(), (InputRun{1, 9}));
  EXPECT_EQ(Shifted(input, {31, 1}, -1), (KeyCursor{31, 0})) << "no older run to step onto";
  EXPECT_EQ(Shifted(input, {31, 9}, -10), (KeyCursor{31, -1}));
  EXPECT_EQ(Shifted(input, {30, 10}, -10), (KeyCursor{31, 9}));
  EXPECT_EQ(Shifted(input, {31, 9}, 1), (KeyCursor{30, 1}));
}

TEST(KeyCursorTest, PositionsWrapInThirtyTwoBitsOnASaturatedRun) {
  cInputState input;
  input.KeyRuns(Button(1)).front() = {1, INT32_MAX};
  EXPECT_EQ(Shifted(input, {0, INT32_MAX}, 1), (KeyCursor{0, INT32_MIN}));
}

TEST(KeyCursorTest, EveryListMovesByItsOwnRuns) {
  const cInputState input = KeyHistory({Dirs(D, 2), Dirs(R, 5)});
  KeyCursors cursors = PresentKeyCursors(input);
  ShiftKeyCursors(input, cursors, -5);
  EXPECT_EQ(cursors[kRight], (KeyCursor{1, 2}));
  EXPECT_EQ(cursors[kDown], (KeyCursor{1, 2}));
  EXPECT_EQ(cursors[kAnyDir], (KeyCursor{0, 2}));
}

// ---- One key state and one condition ------------------------------------

TEST(KeyStateTest, PressedNeedsTheLengthReleasedNeedsAFrame) {
  const struct {
    int pressed;
    std::int32_t pos;
    Length length;
    int state;
    bool holds;
  } cases[] = {
      {1, 5, Frames(1, 10), kPress, true},
      {1, 1, Frames(1, 10), kPress, true},
      {1, 10, Frames(1, 10), kPress, true},
      {1, 11, Frames(1, 10), kPress, false},
      {1, 0, Frames(1, 10), kPress, false},
      {0, 5, Frames(1, 10), kPress, false},
      {1, 0, Frames(0, 0), kPress, true},  // the bounds alone decide without the any-length flag
      {1, 1000, kAnyLength, kPress, true},
      {1, 0, kAnyLength, kPress, false},
      {1, -1, kAnyLength, kPress, false},
      {0, 1, Frames(5, 6), kRelease, true},
      {0, 100, Frames(1, 10), kRelease, true},
      {0, 0, kAnyLength, kRelease, false},
      {1, 3, kAnyLength, kRelease, false},
      {1, 3, kAnyLength, 0, false},
      {1, 3, kAnyLength, 3, false},
  };
  for (const auto& c : cases) {
    const cKeyCondition k = Step({}, c.length);
    EXPECT_EQ(CheckKeyState({c.pressed, 99}, c.pos, k, c.state), c.holds)
        << "pressed " << c.pressed << " pos " << c.pos << " state " << c.state;
  }
}

TEST(KeyConditionTest, ModesAndTheMatchedStretch) {
  // Right for 6 frames (any direction 9, after up), button 1 for 7: keys in
  // order 2, 9, 11 hold at positions 6, 9 and 7; down does not hold.
  const cInputState input = KeyHistory({{U, 0, 2}, {U, B1, 1}, {R, B1, 6}});
  const std::vector<std::pair<int, int>> three = {{kRight, kPress}, {kAnyDir, kPress}, {Button(1), kPress}};
  const std::vector<std::pair<int, int>> oneOfTwo = {{kRight, kPress}, {kDown, kPress}};
  const struct {
    std::vector<std::pair<int, int>> keys;
    int mode;
    bool holds;
    std::int32_t matched;
  } cases[] = {
      {three, 0, true, 6},   // all: the shortest stretch
      {three, 1, true, 9},   // any: the longest
      {three, 2, false, 7},  // exactly one: three held; the last one counts
      {three, 7, true, 7},   // other modes always hold
      {oneOfTwo, 0, false, 6},
      {oneOfTwo, 1, true, 6},
      {oneOfTwo, 2, true, 6},
      {{{kDown, kPress}}, 1, false, 0},
      {{{kDown, kPress}}, 5, true, 0},
      {{}, 0, true, 0},
      {{}, 1, false, 0},
      {{}, 2, false, 0},
      {{{kDown, kRelease}, {Button(2), kRelease}}, 0, true, 9},
  };
  for (const auto& c : cases) {
    std::int32_t matched = -1;
    EXPECT_EQ(CheckKeyCondition(input, false, Step(c.keys, kAnyLength, c.mode), PresentKeyCursors(input), matched),
              c.holds)
        << "mode " << c.mode << " keys " << c.keys.size();
    EXPECT_EQ(matched, c.matched) << "mode " << c.mode << " keys " << c.keys.size();
  }
}

TEST(KeyConditionTest, MirroringExchangesLeftAndRightForALeftFacingCharacter) {
  const struct {
    std::uint16_t held;
    int key;
    int mirror;
    bool facingLeft;
    bool holds;
  } cases[] = {
      {L, kRight, 1, true, true},        {L, kRight, 1, false, false},       {L, kRight, 0, true, false},
      {R, kLeft, 1, true, true},         {U | R, kUpLeft, 1, true, true},    {U | L, kUpRight, 1, true, true},
      {D | R, kDownLeft, 1, true, true}, {D | L, kDownRight, 1, true, true}, {D | L, kDownLeft, 1, true, false},
      {U, kUp, 1, true, true},           {D, kDown, 1, true, true},          {L, kAnyDir, 1, true, true},
      {0, kNoDir, 1, true, true},
  };
  for (const auto& c : cases) {
    const cInputState input = KeyHistory({Dirs(c.held, 3)});
    std::int32_t matched = 0;
    const cKeyCondition k = Step({{c.key, kPress}}, kAnyLength, 0, c.mirror);
    EXPECT_EQ(CheckKeyCondition(input, c.facingLeft, k, PresentKeyCursors(input), matched), c.holds)
        << "held " << c.held << " key " << c.key << " mirror " << c.mirror << " left " << c.facingLeft;
  }
  // Buttons are never exchanged.
  const cInputState buttons = KeyHistory({Buttons(B1, 2)});
  std::int32_t matched = 0;
  EXPECT_TRUE(CheckKeyCondition(buttons, true, Step({{Button(1), kPress}}, kAnyLength, 0, 1),
                                PresentKeyCursors(buttons), matched));
}

TEST(KeyConditionTest, TheKeysAShortStoredListLacksAreNotTested) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  const cInputState input = KeyHistory({Dirs(R, 2)});
  for (const int key0 : {0, 1}) {
    cKeyCondition k = Step({{kRight, kPress}});
    k.vecKeyStates.resize(5);                             // as an old file stores it
    k.vecKeyStates[0] = static_cast<std::uint8_t>(key0);  // "none pressed" would fail if it stood for the rest
    std::int32_t matched = 0;
    EXPECT_EQ(CheckKeyCondition(input, false, k, PresentKeyCursors(input), matched), key0 == 0) << key0;
  }
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "") << "nothing to report";
}

// ---- Whole sequences ------------------------------------------------------

TEST(KeySequenceTest, DownThenRightWithinTheSlack) {
  // Down held 4 frames, `gap` frames of nothing, right held `right` frames
  // (the present); the sequence is down (any length), then right 1..10.
  const struct {
    int gap, right, slack;
    bool holds;
  } cases[] = {
      {0, 1, 0, true}, {0, 10, 0, true}, {0, 11, 0, false}, {1, 3, 0, false}, {0, 3, 5, true},
      {1, 3, 5, true}, {5, 3, 5, true},  {6, 3, 5, false},  {5, 10, 5, true}, {5, 11, 5, false},
  };
  for (const auto& c : cases) {
    const cInputState input = KeyHistory({Dirs(D, 4), Dirs(0, c.gap), Dirs(R, c.right)});
    const bool got = Match(input, {Step({{kDown, kPress}}), Step({{kRight, kPress}}, Frames(1, 10))}, Slack(c.slack));
    EXPECT_EQ(got, c.holds) << "gap " << c.gap << " right " << c.right << " slack " << c.slack;
  }
}

TEST(KeySequenceTest, ANewestStepThatFailsEndsTheMatchWhateverTheSlack) {
  const cInputState input = KeyHistory({Dirs(D, 4), Dirs(R, 2), Dirs(0, 1)});
  EXPECT_FALSE(Match(input, {Step({{kDown, kPress}}), Step({{kRight, kPress}})}, Slack(20)));
  EXPECT_TRUE(Match(input, {Step({{kDown, kPress}}), Step({{kRight, kPress}}), Step({{kNoDir, kPress}})}, Slack(0)));
}

TEST(KeySequenceTest, TheMatchedStretchOfTheModeSetsWhereTheOlderStepIsTested) {
  // Right for 6 (button 1 since one frame earlier, 7 in all) after up: the
  // older step, button 1 released, is found only 7 frames back.
  const cInputState input = KeyHistory({{U, 0, 2}, {U, B1, 1}, {R, B1, 6}});
  const struct {
    int mode;
    bool holds;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    const cKeyCondition newest = Step({{kRight, kPress}, {Button(1), kPress}}, kAnyLength, c.mode);
    EXPECT_EQ(Match(input, {Step({{Button(1), kRelease}}), newest}, Slack(0)), c.holds) << "mode " << c.mode;
  }
}

TEST(KeySequenceTest, ASimultaneousPressMatchesOnlyThroughTheOverlapRetry) {
  // Buttons 1 and 2 pressed on the same frame: "button 1, then button 2"
  // misses on the frame before button 2, so only the retry one frame
  // forward finds button 1, where button 2 is held too.
  const cInputState input = KeyHistory({Buttons(0, 5), Buttons(B1 | B2, 3)});
  const struct {
    int slack;
    Length newer;
    bool allowOverlap;
    bool holds;
  } cases[] = {
      {0, kAnyLength, true, false},   // no slack, no retry
      {2, kAnyLength, false, false},  // the newer step holds on the same frame
      {2, kAnyLength, true, true},
      {2, Frames(2, 10), false, true},  // one frame of button 2 is too short for it
  };
  for (const auto& c : cases) {
    const KeyMatchRules rules{c.slack, false, false, c.allowOverlap};
    EXPECT_EQ(Match(input, {Step({{Button(1), kPress}}), Step({{Button(2), kPress}}, c.newer)}, rules), c.holds)
        << "slack " << c.slack << " overlap " << c.allowOverlap;
  }
}

TEST(KeySequenceTest, ALevelFlowThatHeldNeedsOnlyItsNewestStep) {
  // Right is held, but down was never pressed before it.
  const cInputState input = KeyHistory({Dirs(U, 4), Dirs(R, 3)});
  const struct {
    bool holdMode, held;
    bool holds;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    const KeyMatchRules rules{0, c.holdMode, c.held, false};
    EXPECT_EQ(Match(input, {Step({{kDown, kPress}}), Step({{kRight, kPress}})}, rules), c.holds)
        << c.holdMode << c.held;
  }
  // The newest step must still hold.
  EXPECT_FALSE(Match(input, {Step({{kDown, kPress}}), Step({{kLeft, kPress}})}, {0, true, true, false}));
}

TEST(KeySequenceTest, MirroredStepsFollowTheFacing) {
  // Down, then forward: for a left-facing character forward is left.
  const cInputState input = KeyHistory({Dirs(D, 2), Dirs(L, 2)});
  const std::vector<cKeyCondition> steps = {Step({{kDown, kPress}}), Step({{kRight, kPress}}, kAnyLength, 0, 1)};
  EXPECT_TRUE(Match(input, steps, Slack(0), true));
  EXPECT_FALSE(Match(input, steps, Slack(0), false));
}

TEST(KeySequenceTest, PaddingRunsHoldNeitherPressedNorReleased) {
  // From a fresh history, "no direction" before right finds only the
  // zero-frame padding run behind the first real one.
  const cInputState fresh = KeyHistory({Dirs(R, 3)});
  EXPECT_FALSE(Match(fresh, {Step({{kNoDir, kPress}}), Step({{kRight, kPress}})}, Slack(5)));
  EXPECT_FALSE(Match(fresh, {Step({{kDown, kRelease}}), Step({{kRight, kPress}})}, Slack(5)));
  // A released key is a real run while time passes...
  const cInputState idle = KeyHistory({Buttons(0, 3)});
  EXPECT_TRUE(Match(idle, {Step({{Button(1), kRelease}})}, Slack(0)));
  // ...but not in a normalised history, where every run has 0 frames.
  cInputState normalised = idle;
  normalised.NormalizeRunLists();
  EXPECT_FALSE(Match(normalised, {Step({{Button(1), kRelease}})}, Slack(0)));
}

TEST(KeySequenceTest, ASequenceReachesBackThirtyTwoRunsAndNoFurther) {
  const cInputState input = FullHistory();  // newest run released
  for (int n : {1, 31, 32, 33}) {
    std::vector<cKeyCondition> steps;
    for (int i = 0; i < n; ++i) steps.push_back(Step({{Button(1), (n - 1 - i) % 2 ? kPress : kRelease}}));
    EXPECT_EQ(Match(input, steps, Slack(0)), n <= 32) << n << " steps";
    EXPECT_EQ(Match(input, steps, Slack(3)), n <= 32) << n << " steps, slack 3";
  }
}

TEST(KeySequenceTest, AnEmptyListMatches) { EXPECT_TRUE(Match(cInputState{}, {}, Slack(0))); }

}  // namespace
