// The input state: the run lists (which list holds for which bits, how runs
// grow, start and fall off the end, the direction a flow records), the
// history rings, the menus' repeat and press-once filters, and the polls of
// the keyboard and joysticks through the fixed and the configured mapping.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/key_config.h"
#include "core/log.h"
#include "platform/input/input_devices.h"
#include "tests/support/key_history.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint16_t L = cInputState::kLeft, R = cInputState::kRight, U = cInputState::kUp, D = cInputState::kDown;
constexpr int kSpace = 0x20;

// The keys whose newest run is pressed, as a string of key numbers.
std::string PressedKeys(const cInputState& input) {
  // A blank follows each number, the last one too, so the expected strings end in a blank: left
  // alone gives "1 9 10 ".
  std::string keys;
  for (int key = 0; key < cInputState::kKeyCount; ++key)
    if (input.KeyRuns(key).front().nPressed) keys += std::to_string(key) + " ";
  return keys;
}

// Lists hold their newest run first. n must not exceed the length of the list, since the range is
// not checked.
std::vector<InputRun> Newest(const InputRunList& list, int n) { return {list.begin(), list.begin() + n}; }

TEST(InputRunListTest, EveryListStartsAsThirtyTwoEmptyRuns) {
  const cInputState input;
  // Ten direction lists and nine button lists make up the nineteen keys, which KeyRuns numbers
  // through.
  ASSERT_EQ(input.vecDirRuns.size(), 10u);
  ASSERT_EQ(input.vecButtonRuns.size(), 9u);
  for (int key = 0; key < cInputState::kKeyCount; ++key)
    EXPECT_EQ(static_cast<const std::vector<InputRun>&>(input.KeyRuns(key)), std::vector<InputRun>(32)) << key;
  EXPECT_EQ(input.ActiveDirCode(), 0);
}

TEST(InputRunListTest, ExactAndMaskTestsOfOneList) {
  // With mask 0 the value must equal the test bits. With mask 1 a single common bit is enough: 3
  // against 15 is held, and 0 against 15 is not.
  const struct {
    std::uint16_t value, test;
    int mask;
    int pressed;
  } cases[] = {
      {0, 0, 0, 1},  {5, 5, 0, 1},  {5, 1, 0, 0},      {5, 1, 1, 1},           {2, 1, 1, 0},
      {0, 15, 1, 0}, {3, 15, 1, 1}, {0x8001, 1, 0, 0}, {0x8001, 0x8000, 1, 1},
  };
  for (const auto& c : cases) {
    InputRunList list;
    cInputState::UpdateRunList(list, c.value, c.test, c.mask);
    // A held state starts a run; a state equal to the empty run lengthens it.
    const InputRun expected = c.pressed ? InputRun{1, 1} : InputRun{0, 1};
    EXPECT_EQ(list.front(), expected) << c.value << " " << c.test << " " << c.mask;
    // A new run pushes the oldest one out, so the length stays the same in both cases.
    EXPECT_EQ(list.size(), 32u);
  }
}

TEST(InputRunListTest, EachBitPatternPressesItsLists) {
  // Directions 0..9 are keys 0..9: exact combinations, then 9 "any" by mask;
  // buttons are keys 10..18: 10 "none" exact, 11..18 one bit each by mask.
  const struct {
    std::uint16_t dirs, buttons;
    const char* pressed;
  } cases[] = {
      {0, 0, "0 10 "},       {L, 0, "1 9 10 "},       {R, 0, "2 9 10 "},
      {U, 0, "3 9 10 "},     {D, 0, "4 9 10 "},       {U | L, 0, "5 9 10 "},
      {D | L, 0, "6 9 10 "}, {U | R, 0, "7 9 10 "},   {D | R, 0, "8 9 10 "},
      {L | R, 0, "9 10 "},   {U | D | L, 0, "9 10 "}, {0, 1, "0 11 "},
      {0, 0x80, "0 18 "},    {0, 0x05, "0 11 13 "},   {0, 0x81, "0 11 18 "},
      {0, 0x100, "0 "},  // no list for a ninth button, and not "no button" either
      {16, 0, "10 "},    // a bit outside the four fails every direction list
  };
  for (const auto& c : cases) {
    const cInputState input = KeyHistory({{c.dirs, c.buttons, 1}});
    EXPECT_EQ(PressedKeys(input), c.pressed) << c.dirs << " " << c.buttons;
  }
}

TEST(InputRunListTest, RunsGrowWhileTheStateStaysAndStartWhenItChanges) {
  const cInputState input = KeyHistory({Dirs(L, 3), Dirs(0, 2), Dirs(L, 1)});
  // The run {0, 0} at the end is the one the list started with. The first frame was already held,
  // so that run gained no frames.
  EXPECT_EQ(Newest(input.KeyRuns(1), 4), (std::vector<InputRun>{{1, 1}, {0, 2}, {1, 3}, {0, 0}}));
  // The "no direction" list lengthened its empty first run while left was held.
  EXPECT_EQ(Newest(input.KeyRuns(0), 4), (std::vector<InputRun>{{0, 1}, {1, 2}, {0, 3}, {0, 0}}));
  EXPECT_EQ(Newest(input.KeyRuns(9), 4), (std::vector<InputRun>{{1, 1}, {0, 2}, {1, 3}, {0, 0}}));
}

TEST(InputRunListTest, TheOldestRunFallsOffAfterThirtyTwo) {
  std::vector<KeyHold> holds;
  // Odd steps hold button 1 and even ones release it, each for as many frames as its number, so a
  // run's length tells which step made it. Of 40 runs the newest 32 remain, numbers 40 down to 9.
  for (int i = 1; i <= 40; ++i) holds.push_back(Buttons(i % 2 ? 1 : 0, i));
  const cInputState input = KeyHistory(holds);
  const InputRunList& button1 = input.KeyRuns(11);
  ASSERT_EQ(button1.size(), 32u);
  EXPECT_EQ(button1.front(), (InputRun{0, 40}));
  EXPECT_EQ(button1[1], (InputRun{1, 39}));
  EXPECT_EQ(button1.back(), (InputRun{1, 9}));
}

TEST(InputRunListTest, FramesSaturateAtTheLargestInt) {
  InputRunList list;
  // Set one below the limit, so of the three updates the first reaches it and the other two must
  // leave it there.
  list.front() = {1, INT32_MAX - 1};
  for (int f = 0; f < 3; ++f) cInputState::UpdateRunList(list, 1, 1, 1);
  EXPECT_EQ(list.front(), (InputRun{1, INT32_MAX}));
  // A full counter must not block a change: the released state still starts a new run of one
  // frame.
  cInputState::UpdateRunList(list, 0, 1, 1);
  EXPECT_EQ(Newest(list, 2), (std::vector<InputRun>{{0, 1}, {1, INT32_MAX}}));
}

TEST(InputRunListTest, NormalizeEmptiesEveryListToThirtyTwoRuns) {
  cInputState input = KeyHistory({{L | U, 3, 5}, {0, 0, 2}});
  // One list is made too short and another too long, so both directions of the repair are covered
  // besides the clearing.
  input.vecDirRuns[4].resize(3);
  input.vecButtonRuns[8].resize(40);
  input.NormalizeRunLists();
  for (int key = 0; key < cInputState::kKeyCount; ++key)
    EXPECT_EQ(static_cast<const std::vector<InputRun>&>(input.KeyRuns(key)), std::vector<InputRun>(32)) << key;
}

TEST(InputRunListTest, ActiveDirCodeIsTheFirstPressedDirectionList) {
  const struct {
    std::uint16_t dirs;
    // Left presses lists 1 and 9, and the lower number is the answer. 9 remains for combinations
    // without a list of their own, such as left with right.
    int code;
  } cases[] = {
      {0, 0},
      {L, 1},
      {R, 2},
      {U, 3},
      {D, 4},
      {U | L, 5},
      {D | L, 6},
      {U | R, 7},
      {D | R, 8},
      {L | R, 9},
      {U | D | L | R, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyHistory({Dirs(c.dirs, 2)}).ActiveDirCode(), c.code) << c.dirs;
  // Only the newest run counts: a released direction gives "none".
  EXPECT_EQ(KeyHistory({Dirs(R, 4), Dirs(0, 1)}).ActiveDirCode(), 0);
}

TEST(InputRunListTest, AKeyOutsideTheNineteenIsReportedAndGivesACopy) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  cInputState input = KeyHistory({Dirs(L, 2)});
  // Key 19 becomes index 19 - 10 = 9 of the nine button lists, which is why the line says V[9].
  // Key -1 is looked up among the ten direction lists with its number unchanged.
  InputRunList& bad = input.KeyRuns(19);
  EXPECT_EQ(bad.front(), (InputRun{1, 2})) << "a copy of button list 0 (\"no button\")";
  // The write must stay in the copy: the real list, read next, still has its run of two frames.
  bad.front() = {1, 99};
  EXPECT_EQ(input.KeyRuns(10).front(), (InputRun{1, 2}));
  input.KeyRuns(-1);
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[9] ( 9 , 16 )\nerr V[-1] ( 10 , 16 )\n");
}

// ---- history rings ----

TEST(InputHistoryTest, TheRingAnswersHowManyFramesBackAValueWasHeld) {
  cInputState input;
  // Directions: left 3 frames, none 2, right 1 (newest); buttons 1 all along.
  for (const std::uint16_t dirs : {L, L, L, std::uint16_t{0}, std::uint16_t{0}, R}) {
    // RecordHistory takes both words as they stand, so they are set before it for each frame.
    input.nDirBits = dirs;
    input.nButtonBits = 1;
    input.RecordHistory();
  }
  // Indexed by frames back, so the newest comes first and the order is the reverse of the loop
  // above.
  const std::uint16_t expected[] = {R, 0, 0, L, L, L};
  for (int back = 0; back < 6; ++back) EXPECT_EQ(input.HistoryValue(0, back), expected[back]) << back;
  EXPECT_EQ(input.nRingHeads[0], 3) << "three changes from the empty entry";
  EXPECT_EQ(input.rings[0][3], (cInputState::HistoryEntry{R, 1}));
  EXPECT_EQ(input.rings[0][1], (cInputState::HistoryEntry{L, 3}));
  // The channel's first value equalled the empty entry: it only lengthened it.
  EXPECT_EQ(input.nRingHeads[1], 1);
  // The one change of this channel, from the empty entry's 0 to 1, moved its head to entry 1,
  // where all six frames are counted.
  EXPECT_EQ(input.rings[1][1], (cInputState::HistoryEntry{1, 6}));
  EXPECT_EQ(input.HistoryValue(1, 5), 1);
  // The empty entries last no frame: the walk goes round to the head.
  EXPECT_EQ(input.HistoryValue(1, 6), 1);
}

TEST(InputHistoryTest, AskingFurtherBackThanTheRingHoldsStopsAfterThirtyTwoSteps) {
  cInputState input;
  // 40 one-frame values 1..40: the ring keeps 9..40, head at 40 % 32.
  for (std::uint16_t v = 1; v <= 40; ++v) {
    // The history treats the word as a plain number, so values beyond the four direction bits can
    // serve as frame labels here.
    input.nDirBits = v;
    input.RecordHistory();
  }
  EXPECT_EQ(input.nRingHeads[0], 40 % 32);
  EXPECT_EQ(input.HistoryValue(0, 0), 40);
  // The head is at entry 40 % 32 = 8. 31 steps back from there is entry 9, which still holds value
  // 9, the oldest one kept.
  EXPECT_EQ(input.HistoryValue(0, 31), 9);
  // 32 steps back from the head come round to the head itself.
  EXPECT_EQ(input.HistoryValue(0, 32), 40);
  EXPECT_EQ(input.HistoryValue(0, 1000000), 40);
  EXPECT_EQ(input.HistoryValue(0, INT_MAX), 40);
  EXPECT_EQ(input.HistoryValue(2, 0), 0) << "no third channel";
  // Clearing resets the heads along with the entries of the ring.
  input.ClearHistory();
  EXPECT_EQ(input.rings[0], cInputState::HistoryRing{});
  EXPECT_EQ(input.nRingHeads, (std::array<int, 2>{0, 0}));
}

TEST(InputHistoryTest, AValueHeldForeverSaturates) {
  cInputState input;
  input.nDirBits = D;
  input.RecordHistory();
  // The counter is set just below its limit by hand, since reaching it frame by frame would take
  // far too long.
  input.rings[0][input.nRingHeads[0]].nFrames = INT32_MAX - 1;
  input.RecordHistory();
  input.RecordHistory();
  EXPECT_EQ(input.rings[0][input.nRingHeads[0]], (cInputState::HistoryEntry{D, INT32_MAX}));
}

TEST(InputHistoryTest, HistoriesAndRunListsAcrossARun) {
  // The play scene's order per frame: poll, record, run lists.
  cInputState input;
  // Each hold gives direction bits, button bits and frames: 4 + 2 + 3 + 1 make the ten frames
  // checked below.
  const KeyHold run[] = {{R, 0, 4}, {R | U, 1, 2}, {0, 1, 3}, {0, 0, 1}};
  for (const KeyHold& hold : run) {
    for (int f = 0; f < hold.nFrames; ++f) {
      input.nDirBits = hold.nDirBits;
      input.nButtonBits = hold.nButtonBits;
      input.RecordHistory();
      input.UpdateRunLists();
    }
  }
  // Ten frames: newest first.
  const std::uint16_t dirs[] = {0, 0, 0, 0, R | U, R | U, R, R, R, R};
  const std::uint16_t buttons[] = {0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
  for (int back = 0; back < 10; ++back) {
    EXPECT_EQ(input.HistoryValue(0, back), dirs[back]) << back;
    EXPECT_EQ(input.HistoryValue(1, back), buttons[back]) << back;
  }
  // Right with up no longer matches "right only", so this list ends its run after four frames,
  // while the "any" list 9 goes on for six.
  EXPECT_EQ(Newest(input.KeyRuns(2), 3), (std::vector<InputRun>{{0, 6}, {1, 4}, {0, 0}})) << "right only";
  EXPECT_EQ(Newest(input.KeyRuns(7), 3), (std::vector<InputRun>{{0, 4}, {1, 2}, {0, 4}})) << "up-right";
  EXPECT_EQ(Newest(input.KeyRuns(9), 3), (std::vector<InputRun>{{0, 4}, {1, 6}, {0, 0}})) << "any direction";
  // The button was up for the first four frames, which lengthened the empty run the list started
  // with to {0, 4}.
  EXPECT_EQ(Newest(input.KeyRuns(11), 3), (std::vector<InputRun>{{0, 1}, {1, 5}, {0, 4}})) << "button 1";
  EXPECT_EQ(Newest(input.KeyRuns(10), 3), (std::vector<InputRun>{{1, 1}, {0, 5}, {1, 4}})) << "no button";
}

// ---- menu filters ----

// The frames on which UpdateKeyRepeat lets the direction through, for a
// direction word per frame.
std::vector<int> RepeatedFrames(const std::vector<std::uint16_t>& frames, std::uint16_t watch, int delay = 18,
                                int interval = 6) {
  cInputState input;
  input.SetKeyRepeat(delay, interval);
  std::vector<int> shown;
  for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
    // UpdateKeyRepeat filters nDirBits in place, so the raw word has to be put back for each
    // frame. The hold counters live in the input object, which is why one object serves the whole
    // sequence.
    input.nDirBits = frames[static_cast<std::size_t>(f)];
    input.UpdateKeyRepeat();
    if (input.nDirBits & watch) shown.push_back(f);
  }
  return shown;
}

// Appends to `before`, so nested calls are read from the inside out: Held(U, 20, Held(0, 1,
// Held(U, 19))) is 19 frames up, one frame without a direction, then 20 frames up.
std::vector<std::uint16_t> Held(std::uint16_t bits, int frames, std::vector<std::uint16_t> before = {}) {
  before.insert(before.end(), static_cast<std::size_t>(frames), bits);
  return before;
}

TEST(InputRepeatTest, AHeldDirectionShowsOnItsFirstFrameThenAtTheDelayAndEveryInterval) {
  // With delay 18 and interval 6 a direction pressed at frame p shows at p, p + 18, p + 24 and so
  // on: a press at 3 shows at 3, 21 and 27. The horizontal and the vertical pair are counted
  // apart, so an up that joins at frame 10 shows at 10 and 28 while right keeps its own 18 and 24.
  const struct {
    const char* what;
    std::vector<std::uint16_t> frames;
    std::uint16_t watch;
    int delay, interval;
    std::vector<int> shown;
  } cases[] = {
      {"right from frame 0", Held(R, 40), R, 18, 6, {0, 18, 24, 30, 36}},
      {"down from frame 0", Held(D, 31), D, 18, 6, {0, 18, 24, 30}},
      {"a later press counts from its own frame", Held(L, 25, {0, 0, 0}), L, 18, 6, {3, 21, 27}},
      {"a release and a new press start over", Held(U, 20, Held(0, 1, Held(U, 19))), U, 18, 6, {0, 18, 20, 38}},
      {"left to right changes the pair: shown at once", Held(R, 2, Held(L, 2)), L | R, 18, 6, {0, 2}},
      {"up joining right does not restart right", Held(R | U, 20, Held(R, 10)), R, 18, 6, {0, 18, 24}},
      {"up joining right shows up at once", Held(R | U, 20, Held(R, 10)), U, 18, 6, {10, 28}},
      {"delay 3 interval 1", Held(R, 6), R, 3, 1, {0, 3, 4, 5}},
      {"a zero interval repeats every frame past the delay", Held(R, 5), R, 2, 0, {0, 2, 3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(RepeatedFrames(c.frames, c.watch, c.delay, c.interval), c.shown) << c.what;
}

TEST(InputRepeatTest, TheRepeatWordKeepsThisAndThePreviousFrame) {
  cInputState input;
  input.SetKeyRepeat(18, 6);
  for (const std::uint16_t dirs : {L, std::uint16_t(U | R), D}) {
    input.nDirBits = dirs;
    input.UpdateKeyRepeat();
  }
  // Each update moves the older frames up by four bits and puts the unfiltered directions of the
  // newest lowest, so after three updates left has reached bit 8 and up.
  EXPECT_EQ(input.nRepeatWord, (L << 8) | ((U | R) << 4) | D);
  // Both pairs changed on each of these frames, so neither hold counter could start to run.
  EXPECT_EQ(input.nHoldH, 0);
  EXPECT_EQ(input.nHoldV, 0);
}

// The button bits LatchButtons leaves, frame by frame.
std::vector<std::uint16_t> Latched(const std::vector<std::uint16_t>& frames, std::uint16_t mask) {
  // One object for all frames, because the latch set by a press has to be remembered on the frames
  // that follow.
  cInputState input;
  std::vector<std::uint16_t> out;
  for (const std::uint16_t buttons : frames) {
    input.nButtonBits = buttons;
    input.LatchButtons(mask);
    out.push_back(input.nButtonBits);
  }
  return out;
}

TEST(InputLatchTest, APressIsReportedOnceUntilEveryMaskedButtonIsReleased) {
  // While the latch is set, the masked bits are removed and the others are left alone: 5 under
  // mask 1 gives 5 first and then 4. Releasing one of two buttons is not enough, so {1, 3, 2}
  // reports only the first press.
  const struct {
    const char* what;
    std::vector<std::uint16_t> frames;
    std::uint16_t mask;
    std::vector<std::uint16_t> reported;
  } cases[] = {
      {"held three frames", {1, 1, 1, 0, 1}, 0, {1, 0, 0, 0, 1}},
      {"two pressed together are reported together", {3, 3, 0}, 0, {3, 0, 0}},
      {"a second button while the first is held stays silent", {1, 3, 2, 0, 2}, 0, {1, 0, 0, 0, 2}},
      {"a button outside the mask passes untouched", {5, 5, 4, 0}, 1, {5, 4, 4, 0}},
      {"mask 0 means all eight", {0x80, 0x80, 0}, 0, {0x80, 0, 0}},
      {"a ninth bit is no button", {0x100, 0x100}, 0, {0x100, 0x100}},
  };
  for (const auto& c : cases) EXPECT_EQ(Latched(c.frames, c.mask), c.reported) << c.what;
}

TEST(InputLatchTest, TheLatchClearsOnlyWhenTheMaskedButtonsAreUp) {
  cInputState input;
  input.nButtonBits = 2;
  input.LatchButtons(0);
  EXPECT_EQ(input.bLatch, 1);
  input.nButtonBits = 1;  // the other mask's button does not clear it
  // Only bits inside the mask count as held. Button bits 1 have nothing in common with mask 2, so
  // the latch set by the earlier press is released.
  input.LatchButtons(2);
  EXPECT_EQ(input.bLatch, 0) << "nothing of mask 2 held";
  input.ClearButtons();
  input.nDirBits = L | U;
  // Set to something other than the centre, so the 5 checked below can only come from
  // ClearDirection. The cleared code is 5, not 0.
  input.nDirCode = 1;
  input.ClearDirection();
  EXPECT_EQ(input.nButtonBits, 0);
  EXPECT_EQ(input.nDirBits, 0);
  EXPECT_EQ(input.nDirCode, 5);
}

// ---- direction codes ----

TEST(InputDirectionCodeTest, KeypadCodesOfTheDirectionBits) {
  // The codes lie in rows from 1 at the upper left to 9 at the lower right: start at 5, left takes
  // 1 and right adds 1, up takes 3 and down adds 3. Of opposite bits left and up win, so all four
  // together give 5 - 1 - 3 = 1.
  const struct {
    std::uint16_t bits;
    int code;
  } cases[] = {
      {0, 5},     {U | L, 1}, {U, 2},     {U | R, 3}, {L, 4},     {R, 6},
      {D | L, 7}, {D, 8},     {D | R, 9}, {L | R, 4}, {U | D, 2}, {U | D | L | R, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDirectionCode(c.bits), c.code) << c.bits;
}

// ---- polling the devices ----

// Keys and joysticks as a test holds them; counts every joystick read.
class FakeInputSource : public InputSource {
 public:
  bool KeyHeld(int virtualKey) override { return keys.count(virtualKey) != 0; }
  bool ReadJoystick(UINT id, JoystickState& out) override {
    // Recorded before the joystick is looked up, so failed reads count too. The tests of the retry
    // countdown depend on that.
    reads[id].push_back(frame);
    const auto it = joysticks.find(id);
    if (it == joysticks.end()) return false;
    out = it->second;
    return true;
  }
  void FrameBegins() override { ++frame; }

  std::set<int> keys;
  std::map<UINT, JoystickState> joysticks;  // the present ones
  std::map<UINT, std::vector<int>> reads;   // frames on which each was read
  // Goes up at the beginning of a frame, so the first polled frame is number 1 in the read lists.
  int frame = 0;
};

JoystickState Stick(DWORD x, DWORD y, DWORD buttons = 0) { return {true, x, y, buttons}; }

class InputPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallInputSource(&source);
    SetDefaultKeyConfig(g_KeyConfig);
    // Gives the input its button masks before the first poll.
    input.SetButtonMasks();
  }
  void TearDown() override {
    InstallInputSource(nullptr);
    SetInputPollObserver(nullptr);
    // The configuration is global, so changes made by a test would otherwise reach the next one.
    g_KeyConfig = cKeyConfig{};
  }
  // Entries 0..3 and 4.. as given; the rest of the defaults stay.
  void Configure(std::vector<cKeyConfigEntry> entries, int joysticks) {
    // There must be no more entries given than the configuration has room for, since the index is
    // not checked.
    for (std::size_t i = 0; i < entries.size(); ++i) g_KeyConfig.entries[i] = entries[i];
    g_KeyConfig.nJoystickCount = joysticks;
    g_KeyConfig.bUseConfig = 1;
  }
  void Fixed() {
    // The polls called directly do not begin a frame themselves, so the helpers do it to keep the
    // frame numbers of the source right.
    source.FrameBegins();
    input.PollJoystick(0, 3, 60);
  }
  void Configured() {
    source.FrameBegins();
    input.PollInputDevices(1, 60);
  }

  FakeInputSource source;
  cInputState input;
};

TEST_F(InputPollTest, TheFixedMappingReadsArrowsAndZXCVASDF) {
  // Keys Z X C V A S D F are bits 0 to 7 in that order, so Z with F is 0x81 and the six between
  // them are 0x7E. Up and down cancel in the code, and an added right alone remains as 6.
  const struct {
    std::set<int> keys;
    std::uint16_t dirs;
    int code;
    std::uint16_t buttons;
  } cases[] = {
      {{}, 0, 5, 0},
      {{VK_LEFT}, L, 4, 0},
      {{VK_LEFT, VK_RIGHT}, L | R, 5, 0},  // opposite keys cancel in the code, both bits stay
      {{VK_UP, VK_DOWN, VK_RIGHT}, U | D | R, 6, 0},
      {{VK_DOWN, VK_LEFT}, D | L, 7, 0},
      {{'Z', 'F'}, 0, 5, 0x81},
      {{'X', 'C', 'V', 'A', 'S', 'D'}, 0, 5, 0x7E},
      {{'Q', kSpace}, 0, 5, 0},
  };
  for (const auto& c : cases) {
    source.keys = c.keys;
    Fixed();
    EXPECT_EQ(input.nDirBits, c.dirs) << source.frame;
    EXPECT_EQ(input.nDirCode, c.code) << source.frame;
    EXPECT_EQ(input.nButtonBits, c.buttons) << source.frame;
  }
}

TEST_F(InputPollTest, TheFixedMappingPrefersWhatTheJoystickGives) {
  // An axis counts from 10000 downwards or from 55535 upwards, and one step inside either value is
  // centred. Directions and buttons are chosen separately: a stick that gives a direction but no
  // button still lets the X key through.
  const struct {
    JoystickState stick;
    std::set<int> keys;
    std::uint16_t dirs;
    int code;
    std::uint16_t buttons;
  } cases[] = {
      {Stick(10000, 55535, 0), {}, L | D, 7, 0},
      {Stick(10001, 55534, 0), {VK_RIGHT}, R, 6, 0},  // centred: the keys take over
      {Stick(65535, 0, 0x02), {VK_LEFT, 'Z'}, R | U, 3, 0x02},
      {Stick(32767, 32767, 0x100), {VK_DOWN}, D, 8, 0},  // a ninth joystick button has no mask
      {Stick(0, 32767, 0), {'X'}, L, 4, 0x02},           // joystick direction, keyboard button
  };
  for (const auto& c : cases) {
    source.joysticks[0] = c.stick;
    source.keys = c.keys;
    Fixed();
    EXPECT_EQ(input.nDirBits, c.dirs) << source.frame;
    EXPECT_EQ(input.nDirCode, c.code) << source.frame;
    EXPECT_EQ(input.nButtonBits, c.buttons) << source.frame;
  }
}

// The return value tells whether a mapping ran. The one that is switched off changes no bits and
// does not even read a joystick.
TEST_F(InputPollTest, EachMappingDoesNothingUnderTheOtherUseFlag) {
  source.keys = {VK_LEFT};
  EXPECT_EQ(input.PollInputDevices(1, 60), 0);
  EXPECT_EQ(input.nDirBits, 0);
  g_KeyConfig.bUseConfig = 1;
  EXPECT_EQ(input.PollJoystick(0, 3, 60), 0);
  EXPECT_EQ(input.nDirBits, 0);
  EXPECT_TRUE(source.reads.empty());
  EXPECT_EQ(input.PollInputDevices(1, 60), 1);
  EXPECT_EQ(input.nDirBits, L);
}

TEST_F(InputPollTest, TheConfiguredMappingLetsLeftAndUpWin) {
  SetDefaultKeyConfig(g_KeyConfig);
  g_KeyConfig.bUseConfig = 1;
  // Unlike the fixed mapping, opposites are settled in the bits themselves: left with right leaves
  // only left.
  const struct {
    std::set<int> keys;
    std::uint16_t dirs;
    int code;
    std::uint16_t buttons;
  } cases[] = {
      {{VK_LEFT, VK_RIGHT}, L, 4, 0},
      {{VK_UP, VK_DOWN}, U, 2, 0},
      {{VK_RIGHT, VK_DOWN, VK_UP}, R | U, 3, 0},
      {{'Z', 'F'}, 0, 5, 0x81},
  };
  for (const auto& c : cases) {
    source.keys = c.keys;
    Configured();
    EXPECT_EQ(input.nDirBits, c.dirs) << source.frame;
    EXPECT_EQ(input.nDirCode, c.code) << source.frame;
    EXPECT_EQ(input.nButtonBits, c.buttons) << source.frame;
  }
}

TEST_F(InputPollTest, TheConfiguredMappingReadsAxesButtonsAndKeysOfItsEntries) {
  constexpr int K = cKeyConfig::kKeyboard;
  // Left on joystick 1's X axis, right on the keyboard's D, up on joystick 0's
  // button 3, down on joystick 1's Y axis; button 1 on joystick 0's buttons 1
  // or 2, button 2 on Space. Five entries only: buttons 2.. are not read.
  Configure(
      {{1, cKeyConfig::kAxisLeft, 0}, {K, 'D', 0}, {0, 4, 0}, {1, cKeyConfig::kAxisDown, 0}, {0, 3, 0}, {K, kSpace, 0}},
      2);
  // The sixth entry, Space, is set up but lies beyond the count. The third row holds Space and
  // still reports only button bit 1.
  g_KeyConfig.nEntryCount = 5;
  // The codes of joystick buttons are bit masks. In the third row 0x06 contains 4, which is up,
  // and shares bit 2 with the mask 3 of the first button.
  const struct {
    JoystickState stick0, stick1;
    std::set<int> keys;
    std::uint16_t dirs;
    std::uint16_t buttons;
  } cases[] = {
      {Stick(0, 0, 0), Stick(32767, 32767), {}, 0, 0},  // joystick 0's axes name nothing
      {Stick(32767, 32767, 0), Stick(10000, 55535), {}, L | D, 0},
      {Stick(32767, 32767, 0x06), Stick(32767, 32767), {'D', kSpace}, R | U, 1},
      {Stick(32767, 32767, 0x01), Stick(10000, 32767), {'D'}, L, 1},
  };
  for (const auto& c : cases) {
    source.joysticks = {{0, c.stick0}, {1, c.stick1}};
    source.keys = c.keys;
    Configured();
    EXPECT_EQ(input.nDirBits, c.dirs) << source.frame;
    // The bits hold no opposites any more, so the plain code of the expected bits applies.
    EXPECT_EQ(input.nDirCode, GetDirectionCode(c.dirs)) << source.frame;
    EXPECT_EQ(input.nButtonBits, c.buttons) << source.frame;
  }
}

TEST_F(InputPollTest, AJoystickAbsentAtStartIsReadOnTheFirstFrameThenAfterTheCountdown) {
  for (int f = 0; f < 250; ++f) Fixed();
  // Frame 1 fails and waits 2 x 60 frames: 2..121 only count down.
  EXPECT_EQ(source.reads[0], (std::vector<int>{1, 122, 243}));
  // The failure on frame 243 set the countdown to 120, and the 7 frames up to 250 brought it to
  // 113.
  EXPECT_EQ(input.joysticks[0], (cInputState::JoystickRetry{0, 113}));
  // Plugged in: found at the next retry, then read every frame.
  source.joysticks[0] = Stick(0, 32767);
  for (int f = 0; f < 120; ++f) Fixed();
  // The remaining 113 frames run from 251 to 363. The read on 364 succeeds, and with it the 7
  // frames up to 370 are all read.
  EXPECT_EQ(source.reads[0].size(), 3u + 7u);
  EXPECT_EQ(source.reads[0][3], 364);
  EXPECT_EQ(source.reads[0].back(), 370);
  EXPECT_EQ(input.nDirBits, L);
  EXPECT_EQ(input.joysticks[0].bPresent, 1);
}

TEST_F(InputPollTest, OneUnpluggedJoystickLeavesTheOthersPresent) {
  // No entry names joystick 1, but with a count of 3 it is polled all the same.
  Configure({{0, cKeyConfig::kAxisLeft, 0}, {2, cKeyConfig::kAxisRight, 0}}, 3);
  source.joysticks = {{0, Stick(0, 32767)}, {2, Stick(65535, 32767)}};
  for (int f = 0; f < 130; ++f) Configured();
  EXPECT_EQ(source.reads[0].size(), 130u);
  EXPECT_EQ(source.reads[1], (std::vector<int>{1, 122}));
  EXPECT_EQ(source.reads[2].size(), 130u);
  EXPECT_EQ(input.nDirBits, L) << "left wins over right";
  // After the second failure on frame 122 the 8 frames up to 130 leave 120 - 8 = 112. Its
  // countdown is its own and takes no reads from the other two.
  EXPECT_EQ(input.joysticks[1], (cInputState::JoystickRetry{0, 112}));
}

TEST_F(InputPollTest, AxisCodes) {
  JOYINFOEX info{};
  // Both limits belong to the held range, 10000 and 55535 included. A code must be exactly one of
  // the four: 768 is 256 + 512 and gives false although the axis is fully to the left.
  const struct {
    DWORD x, y;
    int code;
    bool held;
  } cases[] = {
      {10000, 32767, 256, true},  {10001, 32767, 256, false},  {55535, 32767, 512, true},  {55534, 32767, 512, false},
      {32767, 10000, 1024, true}, {32767, 10001, 1024, false}, {32767, 55535, 2048, true}, {0, 0, 0, false},
      {0, 0, 768, false},         {65535, 65535, 4096, false},
  };
  for (const auto& c : cases) {
    info.dwXpos = c.x;
    info.dwYpos = c.y;
    EXPECT_EQ(cInputState::AxisTest(info, c.code), c.held) << c.x << " " << c.y << " " << c.code;
  }
}

// The observer is a plain function and cannot capture anything, so it leaves the address here for
// the test.
const cInputState* observed = nullptr;
void Observe(const cInputState& input) { observed = &input; }

TEST_F(InputPollTest, TheFramePollBeginsAFrameAndTakesTheMappingTheFlagNames) {
  std::vector<cInputState> inputs(1);
  SetInputPollObserver(Observe);
  // Opposite keys tell the mappings apart: the fixed one keeps both bits, the configured one only
  // left.
  source.keys = {VK_LEFT, VK_RIGHT};
  // PollFrameInput begins the frame itself, so the test must not call FrameBegins.
  PollFrameInput(inputs);
  EXPECT_EQ(source.frame, 1);
  EXPECT_EQ(inputs[0].nDirBits, L | R) << "the fixed mapping";
  EXPECT_EQ(source.reads[0], (std::vector<int>{1})) << "joystick 0 is read";
  // The observer gets the polled state itself, not a copy.
  EXPECT_EQ(observed, &inputs[0]);
  g_KeyConfig.bUseConfig = 1;
  PollFrameInput(inputs);
  EXPECT_EQ(inputs[0].nDirBits, L) << "the configured mapping";
  // Joystick 0 failed under the fixed mapping, and its countdown also holds back the configured
  // one, so both use the same retry state.
  EXPECT_EQ(source.reads[0].size(), 1u) << "the countdown runs";
  EXPECT_EQ(g_Input.size(), 1u);
}

}  // namespace
