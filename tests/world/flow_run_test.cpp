// Character flow storage: loop unrolling, installing flows with their
// command runs and lead-in animations, removal and re-linking, and what
// unrolling may take.
#include "world/flow_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/command_labels.h"
#include "data/database.h"
#include "data/param_blocks.h"
#include "tests/support/peak_probe.h"
#include "tests/support/stage_grid.h"
#include "tests/support/stage_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/chara_base.h"
#include "world/world.h"

namespace {

constexpr int kWait = 1;
constexpr int kLine = 2;
constexpr int kCircle = 4;
constexpr int kHoming = 6;
constexpr int kCancel = 8;
constexpr int kJump = 10;
constexpr int kSword = 12;
constexpr int kVanish = 24;
constexpr int kLoop = 39;
constexpr int kItemLoop = 24;

// A wait command labelled by a letter (kept in its sound field).
cFlowCommand Labelled(char label) {
  cFlowCommand c;
  c.nKind = kWait;
  c.nSound = label;
  return c;
}

cFlowCommand Loop(std::vector<std::int32_t> params, int family = 0) {
  cFlowCommand c;
  c.nFamily = static_cast<std::int8_t>(family);
  c.nKind = static_cast<std::int8_t>(family == 0 ? kLoop : kItemLoop);
  c.vecParams = std::move(params);
  return c;
}

// "A L3,2 B" : letters are labelled commands, Lr,n a loop, lr,n an item
// loop, V a 消滅 command (character kind 24) with parameters 3, 1, H a
// command labelled H holding a sub-flow of three commands.
std::vector<cFlowCommand> Parse(const std::string& text) {
  std::vector<cFlowCommand> list;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == 'L' || c == 'l') {
      const std::size_t end = text.find(' ', i);
      const std::string body = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      std::vector<std::int32_t> params;
      std::size_t at = 0;
      while (at <= body.size() && !body.empty()) {
        const std::size_t comma = body.find(',', at);
        params.push_back(std::stoi(body.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      list.push_back(Loop(params, c == 'L' ? 0 : 1));
      i = end == std::string::npos ? text.size() : end;
    } else if (c == 'H') {
      cFlowCommand h = Labelled('H');
      h.vecSubFlows.resize(1);
      h.vecSubFlows[0].vecCommands.assign(3, Labelled('s'));
      list.push_back(h);
      ++i;
    } else if (c == 'V') {
      cFlowCommand v;
      v.nKind = kVanish;
      v.vecParams = {3, 1, 0};
      list.push_back(v);
      ++i;
    } else {
      list.push_back(Labelled(c));
      ++i;
    }
  }
  return list;
}

std::string Labels(const std::vector<cFlowCommand>& list) {
  std::string s;
  for (const cFlowCommand& c : list) {
    if (c.nKind == kWait)
      s += static_cast<char>(c.nSound);
    else if (c.nKind == kVanish && c.nFamily == 0)
      s += 'V';
    else
      s += '?';
  }
  return s;
}

TEST(LoopUnrollingTest, LoopsAreUnrolledInPlace) {
  const struct {
    const char* list;
    const char* expected;
    int loops;
  } cases[] = {
      {"A L3,2 B C D", "ABCBCBCD", 1},
      {"L2,5 B C", "BCBC", 1},     // the block stops at the end of the list
      {"A L3,1", "A", 1},          // nothing follows: only the loop goes
      {"L2,2 L2,1 B", "BBBB", 3},  // a nested loop is copied, then each copy unrolled
      {"L2,1 A L3,1 B", "AABBB", 2},
      {"A L1,2 B C", "ABC", 1},  // R <= 1 leaves the block once
      {"A L0,2 B C", "ABC", 1},
      {"A L-4,2 B C", "ABC", 1},
      {"A L3,0 B", "AB", 1},  // F <= 0 only removes the loop
      {"A L3,-2 B", "AB", 1},
      {"A l3,1 B", "ABBB", 1},  // item family ループ is kind 24
      {"V A", "VA", 0},         // character kind 24 is 消滅, no loop
      {"A B", "AB", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    std::vector<cFlowCommand> list = Parse(c.list);
    EXPECT_EQ(ExpandLoopCommands(list), c.loops) << c.list;
    EXPECT_EQ(Labels(list), c.expected) << c.list;
  }
}

TEST(LoopUnrollingTest, FirstLoopOnlyAndResult) {
  std::vector<cFlowCommand> list = Parse("L2,1 A L2,1 B");
  EXPECT_EQ(ExpandFirstLoop(list), 1);
  EXPECT_EQ(Labels(list), "AA?B");
  EXPECT_EQ(ExpandFirstLoop(list), 1);
  EXPECT_EQ(Labels(list), "AABB");
  EXPECT_EQ(ExpandFirstLoop(list), 0);
}

TEST(LoopUnrollingTest, AHugeRepeatCountIsCutAndReported) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  std::vector<cFlowCommand> list = Parse("A L2147483647,2 B C D");
  EXPECT_EQ(ExpandLoopCommands(list), 1);
  // The list stays within 65536 commands: A, 32767 pairs, D.
  EXPECT_EQ(list.size(), 1u + 2 * 32767 + 1);
  EXPECT_EQ(Labels(list).substr(0, 5), "ABCBC");
  EXPECT_EQ(Labels(list).substr(list.size() - 3), "BCD");
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "loop of 2147483647 repeats cut to 32767\n");
}

// Unrolling them all gives what unrolling the first one over and over
// gives, however the blocks of copied loops reach into the next copies.
TEST(LoopUnrollingTest, AllAtOnceIsTheFirstOneRepeated) {
  for (const char* text : {"A L3,2 B C D", "L2,3 A L2,2 B", "L2,2 A L2,1 B C", "L2,1 L1,1 A l2,2 B",
                           "H L3,2 H A L2,9 B", "L3,2 L2,1 A B L2,3 C"}) {
    std::vector<cFlowCommand> once = Parse(text);
    std::vector<cFlowCommand> stepwise = Parse(text);
    int steps = 0;
    while (ExpandFirstLoop(stepwise)) ++steps;
    EXPECT_EQ(ExpandLoopCommands(once), steps) << text;
    EXPECT_EQ(Labels(once), Labels(stepwise)) << text;
  }
}

// Commands with those of their sub-flows, at every depth.
std::int64_t DeepCount(const std::vector<cFlow>& flows);
std::int64_t DeepCount(const std::vector<cFlowCommand>& list) {
  std::int64_t n = 0;
  for (const cFlowCommand& c : list) n += 1 + DeepCount(c.vecSubFlows);
  return n;
}
std::int64_t DeepCount(const std::vector<cFlow>& flows) {
  std::int64_t n = 0;
  for (const cFlow& f : flows) n += DeepCount(f.vecCommands);
  return n;
}

// A command weighs what its copy copies, its sub-flows' commands included;
// loops copying loops stop once the list has copied as much as it may hold,
// where a loop repeating another one twice would go on for ever. The list
// reports its first cut only.
TEST(LoopUnrollingTest, CutsCountDeepCommandsAndEveryCopyMade) {
  const struct {
    const char* list;
    int fromFirstLoop;  // 1: ExpandFirstLoop once, else ExpandLoopCommands
    std::size_t size;
    std::int64_t deep;
    const char* report;
  } cases[] = {
      // A, H and 16382 more copies of H: 1 + 16383 × 4 = 65533 commands.
      {"A L2147483647,1 H", 0, 16384, 65533, "loop of 2147483647 repeats cut to 16383\n"},
      {"A L2147483647,1 H", 1, 16384, 65533, "loop of 2147483647 repeats cut to 16383\n"},
      {"L2,1 L2,1 A", 0, 1, 1, "loop of 2 repeats cut to 1\n"},
      {"L3,1 L3,1 A", 0, 1, 1, "loop of 3 repeats cut to 1\n"},
      {"L3,1 L3,1 L2,1 A B", 0, 2, 2, "loop of 3 repeats cut to 1\n"},
      // A, 65533 B, and C twice where the list is full.
      {"A L70000,1 B L70000,1 C", 0, 65536, 65536, "loop of 70000 repeats cut to 65533\n"},
  };
  for (const auto& c : cases) {
    ScopedGameFolder folder;
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    std::vector<cFlowCommand> list = Parse(c.list);
    if (c.fromFirstLoop)
      ExpandFirstLoop(list);
    else
      ExpandLoopCommands(list);
    EXPECT_EQ(list.size(), c.size) << c.list;
    EXPECT_EQ(DeepCount(list), c.deep) << c.list;
    EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), c.report) << c.list;
  }
}

TEST(LoopUnrollingTest, CopiesAreIndependentCommands) {
  std::vector<cFlowCommand> list = Parse("L3,1 A");
  NewEdMove(list[1].pMove);
  list[1].pMove->nSpeed = 40;
  ExpandLoopCommands(list);
  ASSERT_EQ(list.size(), 3u);
  list[0].pMove->nSpeed = 1;
  EXPECT_EQ(list[1].pMove->nSpeed, 40);
  EXPECT_NE(list[1].pMove.get(), list[2].pMove.get());
}

TEST(LoopUnrollingTest, MissingParametersAreReportedAndParameterZeroServes) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  std::vector<cFlowCommand> list = Parse("L2 A B C");
  ExpandLoopCommands(list);
  EXPECT_EQ(Labels(list), "ABABC");
  std::vector<cFlowCommand> bare = Parse("L A");
  ExpandLoopCommands(bare);
  EXPECT_EQ(Labels(bare), "A");
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[1] ( 1 , 4 )\nerr V[0] ( 0 , 4 )\nerr V[1] ( 0 , 4 )\n");
}

// ---------------------------------------------------------------------------
// Installation on a character.

cFlowCommand Timed(int time, int kind = kWait) {
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.nDuration = static_cast<std::int16_t>(time);
  return c;
}

cFlowCommand Moving(int kind, int time) {
  cFlowCommand c = Timed(time, kind);
  NewEdMove(c.pMove);
  return c;
}

cFlow FlowOf(std::vector<cFlowCommand> commands, int id = 0) {
  cFlow f;
  f.nFlowId = static_cast<std::int8_t>(id);
  f.vecCommands = std::move(commands);
  return f;
}

std::string FlowIds(const std::vector<cFlow>& flows) {
  std::string s;
  for (const cFlow& f : flows) s += static_cast<char>('0' + f.nFlowId);
  return s;
}

class FlowStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.m_nSubSteps = 1;
    chara.m_FlowFlagClears.assign(cCharaBase::kFlowGroups, 0);
  }

  // Every run state points at its own flow, key conditions and commands.
  void ExpectLinked() { ExpectLinkedOf(chara); }
  static void ExpectLinkedOf(cCharaBase& c) {
    std::vector<cFlow>& flows = c.m_Def.vecFlows;
    ASSERT_EQ(c.m_FlowRuns.size(), flows.size());
    for (std::size_t i = 0; i < flows.size(); ++i) {
      const cFlowRun& state = c.m_FlowRuns[i];
      EXPECT_EQ(state.nIndex, static_cast<int>(i));
      EXPECT_EQ(state.pFlow, &flows[i]);
      ASSERT_EQ(state.vecKeyConds.size(), flows[i].vecKeyConds.size());
      for (std::size_t j = 0; j < state.vecKeyConds.size(); ++j)
        EXPECT_EQ(state.vecKeyConds[j], &flows[i].vecKeyConds[j]);
      ASSERT_EQ(state.vecCmdRuns.size(), flows[i].vecCommands.size());
      for (std::size_t j = 0; j < state.vecCmdRuns.size(); ++j)
        EXPECT_EQ(state.vecCmdRuns[j].pCmd, &flows[i].vecCommands[j]);
    }
  }

  // Installs one flow of these commands as the character's only flow.
  cFlowRun& InstallOne(std::vector<cFlowCommand> commands) {
    chara.m_Def.vecFlows = {FlowOf(std::move(commands))};
    InsertFlows(chara, chara.m_Def.vecFlows, 0, -1);
    return chara.m_FlowRuns.at(0);
  }

  // Animation 1 gets frames of these durations (1/10 s); hold marks the
  // first holding frame (-1 none).
  void SetAnime(std::vector<int> tenths, int hold) {
    records.database.vecAnimes.resize(2);
    cAnime& anime = records.database.vecAnimes[1];
    anime.vecFrames.clear();
    for (std::size_t i = 0; i < tenths.size(); ++i) {
      cAnimeFrame frame;
      frame.nDuration = tenths[i];
      frame.bHold = static_cast<int>(i) == hold ? 1 : 0;
      anime.vecFrames.push_back(frame);
    }
  }

  StageRecords records;
  World world{records.Sources()};
  WorldScope scope{world};
  cChara chara;
};

TEST_F(FlowStoreTest, SetUpInstallBuildsOneStatePerFlowWithFreshKeys) {
  cFlow keyed = FlowOf({Timed(1), Timed(2)}, 1);
  keyed.vecKeyConds.resize(2);
  chara.m_Def.vecFlows = {keyed, FlowOf({Timed(3)}, 2), FlowOf(Parse("L2,1 A"), 3)};
  chara.m_nNextFlowKey = 5;
  EXPECT_EQ(InsertFlows(chara, chara.m_Def.vecFlows, 0, -1), 3);
  ExpectLinked();
  EXPECT_EQ(Labels(chara.m_Def.vecFlows[2].vecCommands), "AA");  // unrolled in the definition copy
  for (int i = 0; i < 3; ++i) {
    const cFlowRun& state = chara.m_FlowRuns[static_cast<std::size_t>(i)];
    EXPECT_EQ(state.nKey, 5 + i);
    EXPECT_EQ(state.nEdgeResult, 0);  // set-up flows never count as pressed
    EXPECT_EQ(state.bRunning + state.bPaused + state.bStoppedForEver + state.bDeleteRequest, 0);
  }
  EXPECT_EQ(chara.m_nNextFlowKey, 8);

  // A second set-up replaces the states; keys go on counting.
  chara.m_FlowRuns[0].bRunning = 1;
  chara.m_Def.vecFlows.pop_back();
  EXPECT_EQ(InsertFlows(chara, chara.m_Def.vecFlows, 0, -1), 2);
  ExpectLinked();
  EXPECT_EQ(chara.m_FlowRuns[0].bRunning, 0);
  EXPECT_EQ(chara.m_FlowRuns[0].nKey, 8);
}

TEST_F(FlowStoreTest, AddedFlowsGoWhereTheIndexSays) {
  const struct {
    int index;
    const char* order;
    int newAt;
  } cases[] = {{-1, "129", 2}, {0, "912", 0}, {1, "192", 1}, {2, "129", 2}, {7, "129", 2}, {-3, "129", 2}};
  for (const auto& c : cases) {
    chara.m_FlowRuns.clear();
    chara.m_nNextFlowKey = 0;
    chara.m_Def.vecFlows = {FlowOf({Timed(1)}, 1), FlowOf({Timed(2)}, 2)};
    InsertFlows(chara, chara.m_Def.vecFlows, 0, -1);
    chara.m_FlowRuns[1].bRunning = 1;
    chara.m_FlowRuns[1].nSubStep = 7;
    std::vector<cFlow> source = {FlowOf(Parse("L3,1 A"), 9)};
    EXPECT_EQ(InsertFlows(chara, source, 1, c.index), 1) << c.index;
    EXPECT_EQ(FlowIds(chara.m_Def.vecFlows), c.order) << c.index;
    ExpectLinked();
    const std::size_t at = static_cast<std::size_t>(c.newAt);
    EXPECT_EQ(chara.m_FlowRuns[at].nKey, 2) << c.index;
    EXPECT_EQ(Labels(chara.m_Def.vecFlows[at].vecCommands), "AAA") << c.index;
    // The running flow moved with its state.
    const std::size_t second = std::string(c.order).find('2');
    EXPECT_EQ(chara.m_FlowRuns[second].bRunning, 1) << c.index;
    EXPECT_EQ(chara.m_FlowRuns[second].nSubStep, 7) << c.index;
    EXPECT_EQ(chara.m_FlowRuns[second].nKey, 1) << c.index;
    // The source was unrolled too; the installed flow is a copy of it.
    EXPECT_EQ(Labels(source[0].vecCommands), "AAA");
    EXPECT_NE(chara.m_FlowRuns[at].pFlow, &source[0]);
  }
}

TEST_F(FlowStoreTest, AddedFlowsStartWithTheirKeyEdgeAlreadySeen) {
  std::vector<cFlow> source = {FlowOf({Timed(1)}, 1), FlowOf({Timed(1)}, 2)};
  source[0].bKeyLevel = 0;
  source[1].bKeyLevel = 1;
  InsertFlows(chara, source, 1, -1);
  EXPECT_EQ(chara.m_FlowRuns[0].nEdgeResult, 1);
  EXPECT_EQ(chara.m_FlowRuns[1].nEdgeResult, 0);
}

TEST_F(FlowStoreTest, AnEmptySourceAddsNothing) {
  chara.m_Def.vecFlows = {FlowOf({Timed(1)}, 1)};
  InsertFlows(chara, chara.m_Def.vecFlows, 0, -1);
  std::vector<cFlow> none;
  EXPECT_EQ(InsertFlows(chara, none, 1, 0), 0);
  EXPECT_EQ(FlowIds(chara.m_Def.vecFlows), "1");
  ExpectLinked();
  EXPECT_EQ(chara.m_nNextFlowKey, 1);
}

// The flow-change command installs the sub-flows it carries, and it is itself
// inside one of the character's flows: growing the flow list moves it.
TEST_F(FlowStoreTest, SubFlowsOfTheCharactersOwnCommandInstallSafely) {
  cFlowCommand change = Timed(1);
  change.vecSubFlows = {FlowOf(Parse("L2,1 A"), 7), FlowOf({Timed(4)}, 8)};
  chara.m_Def.vecFlows = {FlowOf({change}, 1)};
  chara.m_Def.vecFlows.shrink_to_fit();
  InsertFlows(chara, chara.m_Def.vecFlows, 0, -1);
  EXPECT_EQ(InsertFlows(chara, chara.m_Def.vecFlows[0].vecCommands[0].vecSubFlows, 1, 0), 2);
  EXPECT_EQ(FlowIds(chara.m_Def.vecFlows), "781");
  ExpectLinked();
  const std::vector<cFlow>& kept = chara.m_Def.vecFlows[2].vecCommands[0].vecSubFlows;
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(Labels(kept[0].vecCommands), "AA");
  EXPECT_EQ(Labels(chara.m_Def.vecFlows[0].vecCommands), "AA");
}

TEST_F(FlowStoreTest, BudgetsAndSpeedsScaleWithCloneAndSubSteps) {
  const struct {
    int time, timeAdd, clone, b;
    int speed, speedAdd, second, secondSpeed;
    std::int32_t budget;
    double dSpeed, dSpeed2;
  } cases[] = {
      {10, 5, 2, 2, 10, 0, 0, 0, 240, 10 * 0.1 / 2, 0.0},  // (5 × 2 + 10) × 2 × 6
      {0, 0, 0, 1, 3, 0, 1, 7, 0, 0.30000000000000004, 0.7000000000000001},
      {7, 0, 3, 3, 25, 5, 0, 9, 126, 40 * 0.1 / 3, 0.0},
      {10, -3, 2, 1, 10, -10, 1, -20, 24, -10 * 0.1 / 1, -20 * 0.1 / 1},
  };
  for (const auto& c : cases) {
    world.m_nSubSteps = c.b;
    chara.nClone = static_cast<std::int16_t>(c.clone);
    cFlowCommand move = Moving(kLine, c.time);
    move.nDurationAdd = static_cast<std::int16_t>(c.timeAdd);
    move.pMove->nSpeed = static_cast<std::int16_t>(c.speed);
    move.pMove->nSpeedAdd = static_cast<std::int16_t>(c.speedAdd);
    move.pMove->bAccel = static_cast<std::int8_t>(c.second);
    move.pMove->nMaxSpeed = static_cast<std::int16_t>(c.secondSpeed);
    move.pMove->nDirection = 3;
    cFlowCommand plain = Timed(c.time);
    plain.nDurationAdd = static_cast<std::int16_t>(c.timeAdd);
    cFlowRun& state = InstallOne({move, plain});
    const cFlowCmdRun& run = state.vecCmdRuns[0];
    EXPECT_EQ(run.nBudget, c.budget) << c.time;
    EXPECT_EQ(run.dSpeed, c.dSpeed) << c.time;
    EXPECT_EQ(run.dSpeed2, c.dSpeed2) << c.time;
    EXPECT_EQ(run.nMoveByte, 3);
    // Without a movement block only the budget is set.
    EXPECT_EQ(state.vecCmdRuns[1].nBudget, c.budget);
    EXPECT_EQ(state.vecCmdRuns[1].dSpeed, 0.0);
  }
}

TEST_F(FlowStoreTest, StraightMovementsDeriveSpeedOrTime) {
  const struct {
    int kind, mode, unit, distance, distanceAdd, clone, speed, compat695;
    std::int32_t budget;
    double dSpeed;
  } cases[] = {
      {kLine, 0, 0, 4, 0, 0, 20, 0, 60, 2.0},         // time and speed given
      {kLine, 1, 0, 4, 0, 0, 20, 0, 60, 64.0 / 60},   // time and distance: 4 hbl
      {3, 1, 1, 30, 0, 0, 20, 0, 60, 30.0 / 60},      // distance in dots
      {5, 1, 0, 4, 2, 3, 20, 0, 60, 160.0 / 60},      // (4 + 2 × 3) hbl
      {7, 2, 0, 4, 0, 0, 20, 0, 32, 2.0},             // speed and distance
      {kLine, 2, 0, -5, 0, 0, 30, 0, 26, 30 * 0.1},   // -80 / 3 truncated, made positive
      {kLine, 2, 0, -5, 0, 0, 30, 1, -26, 30 * 0.1},  // kept negative by the switch
      {kLine, 2, 1, 7, 0, 0, 0, 0, INT32_MIN, 0.0},   // no speed: the x86 conversion
      {kCancel, 2, 0, 4, 0, 0, 20, 0, 60, 2.0},       // 移動の無効化 has no initialiser
  };
  for (const auto& c : cases) {
    world.m_Compat.bCompat695 = c.compat695;
    chara.nClone = static_cast<std::int16_t>(c.clone);
    cFlowCommand move = Moving(c.kind, 10);
    move.pMove->nTimeMode = static_cast<std::int8_t>(c.mode);
    move.pMove->nDistanceUnit = static_cast<std::int8_t>(c.unit);
    move.pMove->nDistance = static_cast<std::int16_t>(c.distance);
    move.pMove->nDistanceAdd = static_cast<std::int16_t>(c.distanceAdd);
    move.pMove->nSpeed = static_cast<std::int16_t>(c.speed);
    move.nDurationAdd = 0;
    const cFlowCmdRun& run = InstallOne({move}).vecCmdRuns[0];
    EXPECT_EQ(run.nBudget, c.budget) << c.kind << " mode " << c.mode;
    EXPECT_EQ(run.dSpeed, c.dSpeed) << c.kind << " mode " << c.mode;
  }
}

TEST_F(FlowStoreTest, HomingValueScalesWithCloneAndSubSteps) {
  world.m_nSubSteps = 2;
  chara.nClone = 2;
  cFlowCommand move = Moving(kHoming, 10);
  move.pMove->nAmount = 3;
  move.pMove->nAmountAdd = 2;
  move.pMove->nTimeMode = 1;
  move.pMove->nDistance = 3;
  const cFlowCmdRun& run = InstallOne({move}).vecCmdRuns[0];
  EXPECT_EQ(run.dHoming, 14.0);  // (2 × 2 + 3) × 2
  EXPECT_EQ(run.dSpeed, 48.0 / 120);
}

TEST_F(FlowStoreTest, CircleMovementsMirrorScaleAndDerive) {
  const struct {
    int facing, mirror1, mirror2, rotation;
    int radius, radiusAdd, mode, speed;
    int moveByte;
    double dRadius, dStart, dEnd, dSpeed;
    std::int32_t budget;
  } cases[] = {
      // Start 30, end 90 (per clone 0), 2 sub-steps, clone 1, time 10 (120 sub-steps).
      {0, 1, 0, 0, 5, 10, 0, 10, 0, 480.0, 60.0, 180.0, 120.0 / 120 / 2, 120},
      {1, 1, 0, 0, 5, 0, 0, 10, 1, 160.0, 420.0, 540.0, 120.0 / 120 / 2, 120},  // + 180, flipped
      {1, 1, 1, 0, 5, 0, 0, 10, 0, 160.0, 420.0, 540.0, 120.0 / 120 / 2, 120},  // flipped twice
      {1, 0, 1, 1, 5, 0, 0, 10, 0, 160.0, 60.0, 180.0, 120.0 / 120 / 2, 120},
      {0, 1, 0, 0, 25, 0, 0, 10, 0, 640.0, 60.0, 180.0, 120.0 / 120 / 2, 120},  // radius capped at 20
      {0, 1, 0, 0, -3, 0, 0, 10, 0, 0.0, 60.0, 180.0, 120.0 / 120 / 2, 120},
      {0, 1, 0, 0, 5, 0, 1, 5, 0, 160.0, 60.0, 180.0, 5 * 0.1 / 2, 240},        // budget = 120 / 0.25 / 2
      {0, 1, 0, 0, 5, 0, 1, -5, 0, 160.0, 60.0, 180.0, -5 * 0.1 / 2, 240},      // made non-negative
      {0, 1, 0, 0, 5, 0, 2, 10, 0, 160.0, 60.0, 180.0, 10 * 0.1 / 2, 120},      // other modes: nothing
      {1, 1, 1, 2, 5, 0, 0, 10, 2, 160.0, 420.0, 540.0, 120.0 / 120 / 2, 120},  // senses 2 and 3 follow
      {1, 1, 0, 3, 5, 0, 0, 10, 3, 160.0, 420.0, 540.0, 120.0 / 120 / 2, 120},  // the facing, never swapped
  };
  for (const auto& c : cases) {
    world.m_nSubSteps = 2;
    chara.nClone = 1;
    chara.m_Def.nFacing = static_cast<std::int8_t>(c.facing);
    cFlowCommand move = Moving(kCircle, 10);
    cEdMove& m = *move.pMove;
    m.bMirrorX = static_cast<std::int8_t>(c.mirror1);
    m.bMirrorY = static_cast<std::int8_t>(c.mirror2);
    m.nDirection = static_cast<std::int8_t>(c.rotation);
    m.nAngle = 30;
    m.nDistance = 90;
    m.nAmount = static_cast<std::int16_t>(c.radius);
    m.nAmountAdd = static_cast<std::int16_t>(c.radiusAdd);
    m.nTimeMode = static_cast<std::int8_t>(c.mode);
    m.nSpeed = static_cast<std::int16_t>(c.speed);
    const cFlowCmdRun& run = InstallOne({move}).vecCmdRuns[0];
    EXPECT_EQ(run.nMoveByte, c.moveByte) << c.facing << c.mirror1 << c.mirror2;
    EXPECT_EQ(run.dRadius, c.dRadius) << c.radius;
    EXPECT_EQ(run.dStartAngle, c.dStart);
    EXPECT_EQ(run.dEndAngle, c.dEnd);
    EXPECT_EQ(run.dSpeed, c.dSpeed) << "mode " << c.mode;
    EXPECT_EQ(run.nBudget, c.budget) << "mode " << c.mode;
  }
}

TEST_F(FlowStoreTest, CircleSpanIsTheDistanceBetweenTheAngles) {
  world.m_nSubSteps = 1;
  cFlowCommand move = Moving(kCircle, 5);  // 30 sub-steps
  move.pMove->nAngle = 200;
  move.pMove->nDistance = 20;
  EXPECT_EQ(InstallOne({move}).vecCmdRuns[0].dSpeed, 180.0 / 30 / 1);
  // The way round comes from the stored angles: with the clone's increase
  // the start passes the end, and the span turns negative.
  chara.nClone = 1;
  move.pMove->nAngle = 30;
  move.pMove->nAngleAdd = 100;
  move.pMove->nDistance = 90;
  EXPECT_EQ(InstallOne({move}).vecCmdRuns[0].dSpeed, -40.0 / 30 / 1);
}

TEST_F(FlowStoreTest, ABudgetOfZeroDividesAsOneSubStep) {
  world.m_nSubSteps = 1;
  for (const int kind : {kLine, kCircle}) {
    cFlowCommand move = Moving(kind, 0);
    move.pMove->nTimeMode = kind == kCircle ? 0 : 1;
    move.pMove->nDistanceUnit = 1;
    move.pMove->nDistance = 90;
    move.pMove->nAmount = 5;
    const cFlowCmdRun& run = InstallOne({move}).vecCmdRuns[0];
    EXPECT_EQ(run.nBudget, 0) << kind;
    EXPECT_EQ(run.dSpeed, 90.0) << kind;  // not infinite
  }
}

TEST_F(FlowStoreTest, JumpsTakeTheirSpeedAndTimeFromTheHeight) {
  world.m_nSubSteps = 1;
  world.m_dGravity = 1.0;
  chara.nCtrl = 1;
  cFlowCommand jump = Timed(50, kJump);
  jump.vecParams = {0, 0, 3, 0, 0};
  cFlowRun& state = InstallOne({jump});
  const cFlowCmdRun& run = state.vecCmdRuns[0];
  EXPECT_EQ(run.dSpeed, (-1.0 - std::sqrt(1.0 * (1.0 + 8 * 48))) / 2);
  EXPECT_EQ(run.dSpeed, chara.JumpSpeedForHbl(3));
  // 11 sub-steps to the apex: 11 / 1 / 6 + 1 = 2 tenths, written into the command.
  EXPECT_EQ(run.pCmd->nDuration, 2);
  EXPECT_EQ(run.nBudget, 12);
}

TEST_F(FlowStoreTest, AJumpHeightIsASignedByteAndBelowZeroCountsAsZero) {
  world.m_nSubSteps = 1;
  world.m_dGravity = 1.0;
  chara.nCtrl = 1;
  const double zero = [&] {
    cFlowCommand jump = Timed(50, kJump);
    jump.vecParams = {0, 0, 0, 0, 0};
    return InstallOne({jump}).vecCmdRuns[0].dSpeed;
  }();
  for (const int stored : {256, -3, 200}) {  // bytes 0, -3 and -56
    cFlowCommand jump = Timed(50, kJump);
    jump.vecParams = {0, 0, stored, 0, 0};
    EXPECT_EQ(InstallOne({jump}).vecCmdRuns[0].dSpeed, zero) << stored;
  }
  cFlowCommand jump = Timed(50, kJump);
  jump.vecParams = {0, 0, 259, 0, 0};  // byte 3
  EXPECT_EQ(InstallOne({jump}).vecCmdRuns[0].dSpeed, chara.JumpSpeedForHbl(3));
}

// A flow-change command's own sub-flow takes the jump's time; the flow
// installed is the copy taken before that, so only a later installation
// carries the written time.
TEST_F(FlowStoreTest, AnAddedJumpWritesItsTimeIntoTheSourceFlow) {
  chara.nCtrl = 1;
  SetAnime({5}, -1);  // 30 frames of lead
  cFlowCommand jump = Timed(50, kJump);
  jump.vecParams = {0, 0, 3, 0, 0};
  jump.nAnime = 1;
  std::vector<cFlow> source = {FlowOf({Timed(20), jump}, 4)};
  const struct {
    std::int16_t nInstalledTime;
    std::int32_t nTime6;
  } installs[] = {{50, 300}, {2, 12}};
  for (std::size_t i = 0; i < std::size(installs); ++i) {
    ASSERT_EQ(InsertFlows(chara, source, 1, -1), 1);
    ExpectLinked();
    EXPECT_EQ(source[0].vecCommands[1].nDuration, 2) << i;
    const cFlowRun& state = chara.m_FlowRuns[i];
    EXPECT_EQ(state.vecCmdRuns[1].pCmd->nDuration, installs[i].nInstalledTime) << i;
    EXPECT_EQ(state.vecCmdRuns[1].nBudget, 12) << i;
    EXPECT_EQ(state.vecFrameEvents, (std::vector<FlowFrameEvent>{{120 - 30, 1, 0, 30, installs[i].nTime6, 0}})) << i;
  }
}

TEST_F(FlowStoreTest, LeadInAnimationsStartAheadOfTheirCommands) {
  auto straight = [](int budget) {  // a movement lasting `budget` sub-steps at 1 sub-step per frame
    cFlowCommand c = Moving(kLine, 0);
    c.pMove->nTimeMode = 2;
    c.pMove->nDistanceUnit = 1;
    c.pMove->nDistance = static_cast<std::int16_t>(budget);
    c.pMove->nSpeed = 10;
    return c;
  };
  auto animated = [](int kind, int time) {
    cFlowCommand c = Timed(time, kind);
    c.nAnime = 1;
    return c;
  };
  cFlowCommand parallel = Timed(100);
  parallel.bParallel = 1;
  cFlowCommand leadOff = Moving(kLine, 2);
  leadOff.nAnime = 1;
  cFlowCommand leadOn = leadOff;
  leadOn.pMove->bOwnAnime = 1;
  const struct {
    const char* name;
    int b;
    std::vector<cFlowCommand> commands;
    std::vector<FlowFrameEvent> events;
  } cases[] = {
      // 60 frames of lead before the third command; 30 + 40 before it: 70 - 60.
      {"fits", 1, {Timed(5), straight(40), animated(kWait, 3)}, {{10, 1, 0, 60, 18, 1}}},
      {"sword", 1, {Timed(10), animated(kSword, 2)}, {{0, 1, 0, 60, 12, 0}}},
      {"parallel adds nothing", 1, {parallel, Timed(5), animated(kWait, 1)}, {{0, 1, 30, 30, 6, 1}}},
      {"first command", 1, {animated(kWait, 1)}, {{0, 1, 60, 0, 6, 1}}},
      {"two sub-steps", 2, {Timed(5), animated(kWait, 1)}, {{0, 1, 30, 30, 6, 1}}},
      {"two sub-steps, fits", 2, {Timed(10), animated(kWait, 1)}, {{0, 1, 0, 60, 6, 1}}},
      {"lead-in switch off", 1, {Timed(20), leadOff}, {}},
      {"lead-in switch on", 1, {Timed(20), leadOn}, {{60, 1, 0, 60, 12, 1}}},
      {"no animation", 1, {Timed(20), Timed(2)}, {}},
  };
  SetAnime({5, 5}, -1);
  for (const auto& c : cases) {
    world.m_nSubSteps = c.b;
    EXPECT_EQ(InstallOne(c.commands).vecFrameEvents, c.events) << c.name;
  }
}

TEST_F(FlowStoreTest, LeadStopsAtTheFirstHoldingFrame) {
  const struct {
    std::vector<int> tenths;
    int hold;
    int lead;
  } cases[] = {{{2, 3, 4}, 1, 12}, {{2, 3, 4}, 0, 0}, {{2, 3, 4}, -1, 54}, {{}, -1, 0}};
  for (const auto& c : cases) {
    SetAnime(c.tenths, c.hold);
    cFlowCommand animated = Timed(1);
    animated.nAnime = 1;
    const cFlowRun& state = InstallOne({Timed(100), animated});
    ASSERT_EQ(state.vecFrameEvents.size(), 1u);
    EXPECT_EQ(state.vecFrameEvents[0].nLead, c.lead) << c.hold;
    EXPECT_EQ(state.vecFrameEvents[0].nStart, 600 - c.lead) << c.hold;
  }
}

TEST_F(FlowStoreTest, WithoutADatabaseNoAnimationLeadsIn) {
  SetAnime({2, 3, 4}, -1);
  world.m_Sources.pDatabase = nullptr;
  cFlowCommand animated = Timed(1);
  animated.nAnime = 1;
  const cFlowRun& state = InstallOne({Timed(100), animated});
  ASSERT_EQ(state.vecFrameEvents.size(), 1u);
  EXPECT_EQ(state.vecFrameEvents[0].nLead, 0);
  EXPECT_EQ(state.vecFrameEvents[0].nStart, 600);
}

TEST_F(FlowStoreTest, OnlyNewStatesGetLeadIns) {
  SetAnime({1}, -1);
  cFlowCommand animated = Timed(1);
  animated.nAnime = 1;
  InstallOne({Timed(5), animated});
  std::vector<cFlow> source = {FlowOf({Timed(5), animated}, 4)};
  InsertFlows(chara, source, 1, 0);
  EXPECT_EQ(chara.m_FlowRuns[0].vecFrameEvents.size(), 1u);
  EXPECT_EQ(chara.m_FlowRuns[1].vecFrameEvents.size(), 1u);
}

// ---------------------------------------------------------------------------
// Stopping and removal.

class FlowRemovalTest : public FlowStoreTest {
 protected:
  // Flows with IDs 1, 2, 1, 3; the second is running in group 5 and has an
  // extra animation, as has the fourth.
  void SetUp() override {
    FlowStoreTest::SetUp();
    Build();
  }
  void Build() {
    chara.m_nNextFlowKey = 0;
    chara.m_AnimeRuns.clear();
    chara.m_FlowFlagClears.assign(cCharaBase::kFlowGroups, 0);
    chara.m_Def.vecFlows = {FlowOf({Timed(1)}, 1), FlowOf({Timed(1), Timed(2)}, 2), FlowOf({Timed(1)}, 1),
                            FlowOf({Timed(1)}, 3)};
    chara.m_Def.vecFlows[1].nGroup = 5;
    InsertFlows(chara, chara.m_Def.vecFlows, 0, -1);
    cFlowRun& running = chara.m_FlowRuns[1];
    running.bRunning = 1;
    running.vecCmdRuns[0].nFramesLeft = 4;
    running.vecCmdRuns[1].nFramesLeft = 9;
    running.vecParamChanges.resize(2);
    for (int key : {1, 3, 1}) {
      cAnimeRun anime;
      anime.nFlowKey = key;
      chara.m_AnimeRuns.push_back(anime);
    }
  }
  std::vector<int> AnimeKeys() const {
    std::vector<int> keys;
    for (const cAnimeRun& a : chara.m_AnimeRuns) keys.push_back(a.nFlowKey);
    return keys;
  }
};

TEST_F(FlowRemovalTest, StopEndsARunningFlowAndAsksForItsGroupClear) {
  cFlowRun& running = chara.m_FlowRuns[1];
  EXPECT_EQ(running.Stop(chara), 1);
  EXPECT_EQ(running.bRunning, 0);
  EXPECT_TRUE(running.vecParamChanges.empty());
  EXPECT_EQ(running.vecCmdRuns[0].nFramesLeft, 0);
  EXPECT_EQ(running.vecCmdRuns[1].nFramesLeft, 0);
  EXPECT_EQ(chara.m_FlowFlagClears[5], 1);
  EXPECT_EQ(chara.m_bFlagClearPending, 1);
  // Not running (again): nothing changes.
  chara.m_bFlagClearPending = 0;
  running.vecCmdRuns[0].nFramesLeft = 3;
  EXPECT_EQ(running.Stop(chara), 0);
  EXPECT_EQ(running.vecCmdRuns[0].nFramesLeft, 3);
  EXPECT_EQ(chara.m_bFlagClearPending, 0);
}

TEST_F(FlowRemovalTest, StoppingAFlowWithoutGroupRequestsNoClear) {
  chara.m_FlowRuns[0].bRunning = 1;
  EXPECT_EQ(chara.m_FlowRuns[0].Stop(chara), 1);
  EXPECT_EQ(chara.m_bFlagClearPending, 0);
  EXPECT_EQ(chara.m_FlowFlagClears, std::vector<std::uint8_t>(cCharaBase::kFlowGroups, 0));
}

TEST_F(FlowRemovalTest, RemoveFlowTakesTheFlowItsStateAndItsAnimations) {
  RemoveFlow(chara, 1);
  EXPECT_EQ(FlowIds(chara.m_Def.vecFlows), "113");
  ExpectLinked();
  EXPECT_EQ(chara.m_FlowRuns[1].nKey, 2);
  EXPECT_EQ(AnimeKeys(), (std::vector<int>{3}));
  EXPECT_EQ(chara.m_FlowFlagClears[5], 1);
}

TEST_F(FlowRemovalTest, RemoveFlowOutOfRangeReportsAndKeepsEverything) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  RemoveFlow(chara, 4);
  RemoveFlow(chara, -1);
  EXPECT_EQ(FlowIds(chara.m_Def.vecFlows), "1213");
  ExpectLinked();
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[4] ( 4 , 104 )\nerr V[-1] ( 4 , 104 )\n");
}

TEST_F(FlowRemovalTest, RemoveFlowsByIdRemovesEveryMatch) {
  const struct {
    int id;
    int result;
    const char* left;
  } cases[] = {{1, 0, "23"}, {3, 3, "121"}, {2, 1, "113"}, {6, -1, "1213"}};
  for (const auto& c : cases) {
    Build();
    EXPECT_EQ(RemoveFlowsById(chara, c.id), c.result) << c.id;
    EXPECT_EQ(FlowIds(chara.m_Def.vecFlows), c.left) << c.id;
    ExpectLinked();
  }
}

TEST_F(FlowRemovalTest, RemoveFlowsByIdZeroClearsEverything) {
  EXPECT_EQ(RemoveFlowsById(chara, 0), 0);
  EXPECT_TRUE(chara.m_Def.vecFlows.empty());
  EXPECT_TRUE(chara.m_FlowRuns.empty());
  EXPECT_TRUE(chara.m_AnimeRuns.empty());
  EXPECT_EQ(chara.m_FlowFlagClears[5], 1);  // the running one was stopped
  EXPECT_EQ(RemoveFlowsById(chara, 0), 0);  // and again on no flows
  EXPECT_EQ(RemoveFlowsById(chara, 4), -1);
}

TEST_F(FlowRemovalTest, AppendedStatesPointAtTheCopysOwnFlows) {
  cChara copy;
  copy.m_Def.vecFlows = chara.m_Def.vecFlows;
  AppendFlowStates(copy, chara.m_FlowRuns);
  ExpectLinkedOf(copy);
  EXPECT_EQ(copy.m_FlowRuns[1].bRunning, 1);
  EXPECT_EQ(copy.m_FlowRuns[3].nKey, 3);
}

// ---------------------------------------------------------------------------
// Memory: a loop's repeat count is a number the file states, so the commands
// the unrolled lists hold stay within fixed bounds however large the counts
// are, however deep the copied commands and however many characters install
// them. The program counts its allocations (tests/support/peak_probe.h).

constexpr std::int32_t kHuge = 2147483647;
constexpr int kItemGameWait = 3;

// A command of the family and kind with its parameter list at the kind's
// length.
cFlowCommand Command(int family, int kind) {
  cFlowCommand c;
  c.nFamily = static_cast<std::int8_t>(family);
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams.assign(static_cast<std::size_t>(CommandParamCount(family, kind)), 0);
  return c;
}

// A huge loop over one wait.
cFlow HugeLoop() { return FlowOf({Loop({kHuge, 1}), Command(0, kCmdWait)}); }

// A command of the family holding one sub-flow: a huge loop and 63 waits.
cFlowCommand Holding(int family, int kind) {
  cFlowCommand c = Command(family, kind);
  cFlow sub = HugeLoop();
  sub.vecCommands.resize(64, Command(0, kCmdWait));
  c.vecSubFlows = {sub};
  return c;
}

// Every command the world's characters and items hold, sub-flows included.
std::int64_t WorldCommands(World& w) {
  std::int64_t n = 0;
  for (cPlayer& p : w.Players) n += DeepCount(p.m_Def.vecFlows);
  for (cChara& c : w.CharaList) n += DeepCount(c.m_Def.vecFlows) + DeepCount(c.m_HeldItem.m_Def.vecCommands);
  for (cItem& i : w.ItemList) n += DeepCount(i.m_Def.vecCommands);
  return n;
}

// What the flow-change command does for each of an item's commands when the
// hero takes it: the command's sub-flows are installed on the hero.
void TakeItem(cPlayer& hero, const cItem& item) {
  for (const cFlowCommand& c : item.m_Def.vecCommands) {
    if (c.nFamily != 1 || c.nKind != kItemCmdChangeFlow) continue;
    std::vector<cFlow> flows = c.vecSubFlows;
    InsertFlows(hero, flows, 1, -1);
  }
}

// Placed characters with these flows, and a placed item (taken by the hero
// once the stage is built) or an item each placement holds.
struct MemoryCase {
  const char* name;
  std::vector<cFlow> flows;
  int placements;
  int copies;  // extra copies of each placement
  std::vector<cFlowCommand> item;
  bool held;
  std::int64_t commands;  // what the world's characters and items hold
};

// Unrolled, a list holds at most 65536 commands, and the world's lists
// together 131072 besides what the file itself holds; between them, the
// characters and items take their full share in turn.
std::vector<MemoryCase> MemoryCases() {
  const cFlowCommand wait = Command(0, kCmdWait);
  return {
      {"a huge loop", {HugeLoop()}, 1, 0, {}, false, 65536},
      // The waits it copies weigh 65 each: 1008 of them, 15 commands short.
      {"a huge loop over a command holding a huge loop",
       {FlowOf({Loop({kHuge, 1}), Holding(0, kCmdWait)})},
       1,
       0,
       {},
       false,
       65520},
      // The item's list as above; the first flow change installs the whole
      // 65536 on the hero, the 1007 others their 63 waits.
      {"an item's huge loop over flow changes holding a huge loop",
       {},
       0,
       0,
       {Loop({kHuge, 1}, 1), Holding(1, kItemCmdChangeFlow)},
       false,
       65520 + 65536 + 1007 * 63},
      {"4 instances of a huge loop", {HugeLoop()}, 1, 3, {}, false, 131072},
      // The second takes what is left, the loop commands it was charged
      // for included; the others keep their wait once.
      {"1024 instances of a huge loop", {HugeLoop()}, 8, 127, {}, false, 65536 + 65534 + 1022},
      // The 128 holders of the first placement share 131072, 1024 each; the
      // 896 others hold the item's one command.
      {"1024 holders of an item's huge loop",
       {FlowOf({wait})},
       8,
       127,
       {Loop({kHuge, 1}, 1), Command(1, kItemGameWait)},
       true,
       1024 + 128 * 1024 + 896},
      // An ordinary loop is unrolled in full however many install it.
      {"1024 instances of an ordinary loop", {FlowOf({Loop({10, 3}), wait, wait, wait})}, 8, 127, {}, false, 1024 * 30},
  };
}

// The stage file of the case, as read back.
std::string StageBytes(const MemoryCase& c) {
  cCharaData chara;
  chara.nGraphic = 2;
  chara.nCopies = static_cast<std::int8_t>(c.copies);
  chara.nPlacement = c.held ? 0 : -1;
  chara.vecFlows = c.flows;
  cItemDef item;
  item.nGraphic = 1;
  item.vecCommands = c.item;
  GridOptions o;
  o.legend.charas['C'] = chara;
  o.legend.items['I'] = item;
  const std::string row =
      ".P" + std::string(static_cast<std::size_t>(c.placements), 'C') + (c.item.empty() ? "" : "I") + ".";
  cStage stage;
  EXPECT_TRUE(BuildGridStage(stage, {std::string(row.size(), '.'), row, std::string(row.size(), '#')}, o));
  DataFile file = DataFile::ForWriting("");
  stage.Write(file);
  return file.Bytes();
}

// What a stage start and the hero's taking the free item allocate at most:
// a few tens of MiB, where the repeat counts ask for gigabytes or more.
constexpr std::int64_t kMaxPeak = 64 << 20;

TEST(FlowRunMemoryTest, HugeLoopsStayWithinFixedBounds) {
  for (const MemoryCase& c : MemoryCases()) {
    SCOPED_TRACE(c.name);
    WorldFixture f;
    const std::string bytes = StageBytes(c);
    DataFile file = DataFile::ForReading(bytes);
    f.records.stage.Read(file);
    ASSERT_FALSE(file.IsBroken());
    CopySettingsInto(f.records.snapshot, f.records.stage);
    // A stage started again starts with the whole budget again.
    for (int start = 0; start < 2; ++start) {
      std::int64_t peak = 0;
      {
        const PeakProbe probe;
        f.world.SetStage(0, 1);
        if (!c.item.empty() && !c.held) {
          ASSERT_EQ(f.world.ItemList.size(), 1u);
          TakeItem(f.world.Hero(), f.world.ItemList.front());
        }
        peak = probe.Peak();
      }
      ASSERT_EQ(f.world.CharaList.size(), static_cast<std::size_t>(c.placements * (c.copies + 1)));
      EXPECT_EQ(WorldCommands(f.world), c.commands) << "start " << start;
      EXPECT_LE(peak, kMaxPeak) << "start " << start << ", a file of " << bytes.size() + 4 << " bytes";
    }
  }
}

}  // namespace
