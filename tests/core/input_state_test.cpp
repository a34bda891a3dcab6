// The run lists of the input state: which list holds for which bits, how
// runs grow, start and fall off the end, and the direction a flow records.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/log.h"
#include "tests/support/key_history.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint16_t L = cInputState::kLeft, R = cInputState::kRight, U = cInputState::kUp,
                        D = cInputState::kDown;

// The keys whose newest run is pressed, as a string of key numbers.
std::string PressedKeys(const cInputState& input) {
  std::string keys;
  for (int key = 0; key < cInputState::kKeyCount; ++key)
    if (input.KeyRuns(key).front().nPressed) keys += std::to_string(key) + " ";
  return keys;
}

std::vector<InputRun> Newest(const InputRunList& list, int n) { return {list.begin(), list.begin() + n}; }

TEST(InputRunListTest, EveryListStartsAsThirtyTwoEmptyRuns) {
  const cInputState input;
  ASSERT_EQ(input.vecDirRuns.size(), 10u);
  ASSERT_EQ(input.vecButtonRuns.size(), 9u);
  for (int key = 0; key < cInputState::kKeyCount; ++key)
    EXPECT_EQ(static_cast<const std::vector<InputRun>&>(input.KeyRuns(key)), std::vector<InputRun>(32)) << key;
  EXPECT_EQ(input.ActiveDirCode(), 0);
}

TEST(InputRunListTest, ExactAndMaskTestsOfOneList) {
  const struct {
    std::uint16_t value, test;
    int mask;
    int pressed;
  } cases[] = {
      {0, 0, 0, 1},   {5, 5, 0, 1},   {5, 1, 0, 0},     {5, 1, 1, 1}, {2, 1, 1, 0},
      {0, 15, 1, 0},  {3, 15, 1, 1},  {0x8001, 1, 0, 0}, {0x8001, 0x8000, 1, 1},
  };
  for (const auto& c : cases) {
    InputRunList list;
    cInputState::UpdateRunList(list, c.value, c.test, c.mask);
    // A held state starts a run; a state equal to the empty run lengthens it.
    const InputRun expected = c.pressed ? InputRun{1, 1} : InputRun{0, 1};
    EXPECT_EQ(list.front(), expected) << c.value << " " << c.test << " " << c.mask;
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
      {0, 0, "0 10 "},
      {L, 0, "1 9 10 "},
      {R, 0, "2 9 10 "},
      {U, 0, "3 9 10 "},
      {D, 0, "4 9 10 "},
      {U | L, 0, "5 9 10 "},
      {D | L, 0, "6 9 10 "},
      {U | R, 0, "7 9 10 "},
      {D | R, 0, "8 9 10 "},
      {L | R, 0, "9 10 "},
      {U | D | L, 0, "9 10 "},
      {0, 1, "0 11 "},
      {0, 0x80, "0 18 "},
      {0, 0x05, "0 11 13 "},
      {0, 0x81, "0 11 18 "},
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
  EXPECT_EQ(Newest(input.KeyRuns(1), 4), (std::vector<InputRun>{{1, 1}, {0, 2}, {1, 3}, {0, 0}}));
  // The "no direction" list lengthened its empty first run while left was held.
  EXPECT_EQ(Newest(input.KeyRuns(0), 4), (std::vector<InputRun>{{0, 1}, {1, 2}, {0, 3}, {0, 0}}));
  EXPECT_EQ(Newest(input.KeyRuns(9), 4), (std::vector<InputRun>{{1, 1}, {0, 2}, {1, 3}, {0, 0}}));
}

TEST(InputRunListTest, TheOldestRunFallsOffAfterThirtyTwo) {
  std::vector<KeyHold> holds;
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
  list.front() = {1, INT32_MAX - 1};
  for (int f = 0; f < 3; ++f) cInputState::UpdateRunList(list, 1, 1, 1);
  EXPECT_EQ(list.front(), (InputRun{1, INT32_MAX}));
  cInputState::UpdateRunList(list, 0, 1, 1);
  EXPECT_EQ(Newest(list, 2), (std::vector<InputRun>{{0, 1}, {1, INT32_MAX}}));
}

TEST(InputRunListTest, NormalizeEmptiesEveryListToThirtyTwoRuns) {
  cInputState input = KeyHistory({{L | U, 3, 5}, {0, 0, 2}});
  input.vecDirRuns[4].resize(3);
  input.vecButtonRuns[8].resize(40);
  input.NormalizeRunLists();
  for (int key = 0; key < cInputState::kKeyCount; ++key)
    EXPECT_EQ(static_cast<const std::vector<InputRun>&>(input.KeyRuns(key)), std::vector<InputRun>(32)) << key;
}

TEST(InputRunListTest, ActiveDirCodeIsTheFirstPressedDirectionList) {
  const struct {
    std::uint16_t dirs;
    int code;
  } cases[] = {
      {0, 0},     {L, 1},     {R, 2},     {U, 3},     {D, 4},         {U | L, 5},
      {D | L, 6}, {U | R, 7}, {D | R, 8}, {L | R, 9}, {U | D | L | R, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyHistory({Dirs(c.dirs, 2)}).ActiveDirCode(), c.code) << c.dirs;
  // Only the newest run counts: a released direction gives "none".
  EXPECT_EQ(KeyHistory({Dirs(R, 4), Dirs(0, 1)}).ActiveDirCode(), 0);
}

TEST(InputRunListTest, AKeyOutsideTheNineteenIsReportedAndGivesACopy) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  cInputState input = KeyHistory({Dirs(L, 2)});
  InputRunList& bad = input.KeyRuns(19);
  EXPECT_EQ(bad.front(), (InputRun{1, 2})) << "a copy of button list 0 (\"no button\")";
  bad.front() = {1, 99};
  EXPECT_EQ(input.KeyRuns(10).front(), (InputRun{1, 2}));
  input.KeyRuns(-1);
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[9] ( 9 , 16 )\nerr V[-1] ( 10 , 16 )\n");
}

}  // namespace
