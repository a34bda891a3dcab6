// Triggers and condition lists: which idle flows a raised trigger starts
// (fired and started marks under the three switch settings, groups, ID
// filters, retargeting), condition lists with their modes and latches, and
// the level and edge modes of key sequences.
#include "flow/flow_triggers.h"

#include "tests/flow/engine_fixture.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

constexpr int kOpTrigger = 22;  // never raised by the world

using TriggerTest = EngineTest;

TEST_F(TriggerTest, AFlowStartsAtMostOncePerFrameAndAgainInTheNext) {
  Build({Flow(kOpTrigger, {Wait(0)})});
  cFlowRun& run = Actor().m_FlowRuns.at(0);
  engine->FireFlowsByTrigger(Actor(), kOpTrigger, nullptr, 0);
  EXPECT_EQ(run.bRunning, 1);
  run.Stop(Actor());
  engine->FireFlowsByTrigger(Actor(), kOpTrigger, nullptr, 0);
  EXPECT_EQ(run.bRunning, 0) << "started (and fired) this frame";
  engine->ResetFlowTriggers(Actor());
  engine->FireFlowsByTrigger(Actor(), kOpTrigger, nullptr, 0);
  EXPECT_EQ(run.bRunning, 1) << "a new frame";
}

TEST_F(TriggerTest, TheFilterPicksTheFlowIdAndTheTriggerMustMatch) {
  Build({Flow(kOpTrigger, {Wait(1)}, 0, 1), Flow(kOpTrigger, {Wait(1)}, 0, 2), Flow(9, {Wait(1)}, 0, 2)});
  engine->FireFlowsByTrigger(Actor(), kOpTrigger, nullptr, 2);
  const std::vector<cFlowRun>& runs = Actor().m_FlowRuns;
  EXPECT_EQ(runs.at(0).bRunning, 0);
  EXPECT_EQ(runs.at(1).bRunning, 1);
  EXPECT_EQ(runs.at(2).bRunning, 0);
}

TEST_F(TriggerTest, EachTriggerStartsOnlyItsOwnFlows) {
  std::vector<cFlow> flows;
  for (int t = 0; t <= 22; ++t) flows.push_back(Flow(t, {Wait(1)}));
  Build(flows);
  cChara& actor = Actor();
  for (int t = 1; t <= 22; ++t) {
    SCOPED_TRACE(t);
    for (cFlowRun& run : actor.m_FlowRuns) run.Stop(actor);
    engine->ResetFlowTriggers(actor);
    engine->FireFlowsByTrigger(actor, t, nullptr, 0);
    // (A stage-start flow stops again at once: its start mark shows it.)
    for (int i = 0; i <= 22; ++i) EXPECT_EQ(actor.m_FlowRuns.at(static_cast<std::size_t>(i)).bStarted, i == t) << i;
  }
}

TEST_F(TriggerTest, ANestedStartGivesTheOuterCommandItsContextBack) {
  Build({Flow(kOpTrigger, {VarOp(1, 1, 1, 0, true)})}, {Flow(22, {Wait(1)})});
  cFlowRun& heroRun = Hero().m_FlowRuns.at(0);
  const ExecContext outer{&Hero(), &heroRun, &heroRun.vecCmdRuns.at(0)};
  engine->Context() = outer;
  engine->FireFlowsByTrigger(Actor(), kOpTrigger, nullptr, 0);
  EXPECT_EQ(Actor().m_FlowRuns.at(0).bRunning, 1);
  EXPECT_EQ(engine->Context(), outer);
}

TEST_F(TriggerTest, OnlyOneAlwaysFlowOfAGroupRunsAtATime) {
  // Two 常時 flows of group 3 and one of no group: the second of the group
  // is held off while the first runs.
  Build({Flow(0, {VarOp(1, 1, 1, 1)}, 3), Flow(0, {VarOp(2, 1, 1, 1)}, 3), Flow(0, {VarOp(3, 1, 1, 0)})});
  Steps(6);
  EXPECT_EQ(Var(Actor(), 1), 6);
  EXPECT_EQ(Var(Actor(), 2), 0) << "held off by its group";
  EXPECT_EQ(Var(Actor(), 3), 6) << "no group, started every frame";
  Step();
  EXPECT_EQ(Var(Actor(), 1), 7) << "released at the end of the walk that stopped it; first in line again";
  EXPECT_EQ(Var(Actor(), 2), 0);
}

TEST_F(TriggerTest, FiredMarksFollowTheSwitches) {
  // Flow 0 waits for variable 5, which flow 1 sets in the first sub-step's
  // walk; with two sub-steps flow 0 is offered again in the second one.
  struct Case {
    const char* name;
    FlowSwitches sw;
    int wantAfterFrame1;
  } cases[] = {
      {"late mark (both off): the failed offer used up the frame", {0, 0, 0}, 0},
      {"no mark: offered again and started", {1, 0, 0}, 1},
      {"early mark: used up as well", {0, 1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switches = c.sw;
    engine.reset();
    cFlow waiting = Flow(0, {VarOp(1, 1, 1, 0)});
    waiting.vecConds = {VarCond(3, 5, 0, 1)};
    Build({waiting, Flow(0, {VarOp(5, 0, 1, 0)})}, {}, 2);
    Step();
    EXPECT_EQ(Var(Actor(), 1), c.wantAfterFrame1);
    Step();
    EXPECT_EQ(Var(Actor(), 1), c.wantAfterFrame1 + 1) << "a frame later it starts once: its start marks the frame";
  }
}

TEST_F(TriggerTest, AnEarlyMarkIsTakenEvenWhileTheFlowRuns) {
  // The flow ends in the first sub-step of frame 7; only without the early
  // mark can it start again in the second.
  for (const int early : {0, 1}) {
    SCOPED_TRACE(early);
    switches = FlowSwitches{0, early, 0};
    engine.reset();
    Build({Flow(0, {VarOp(1, 1, 1, 1), VarOp(2, 1, 1, 0)})}, {}, 2);
    Steps(7);
    EXPECT_EQ(Var(Actor(), 1), early ? 12 : 13);
  }
}

TEST_F(TriggerTest, ARetargetingFlowTakesTheOtherPartyOnlyWhenItStarts) {
  cFlow holds = Flow(kOpTrigger, {Wait(1)});
  holds.bRetarget = 1;
  holds.nTargetSlot = 2;
  cFlow fails = holds;
  fails.vecConds = {VarCond(3, 1, 0, 99)};
  Build({fails});
  cChara& actor = Actor();
  engine->FireFlowsByTrigger(actor, kOpTrigger, &Hero(), 0);
  EXPECT_EQ(actor.m_Targets.at(2), nullptr) << "conditions failed: the slot is as it was";
  EXPECT_TRUE(std::none_of(Hero().m_BackRefs.begin(), Hero().m_BackRefs.end(),
                           [&](const CharaRefPair& r) { return r.pReferrer == &actor && r.nSlot == 2; }));
  actor.m_Def.vecFlows.at(0).vecConds.clear();
  engine->ResetFlowTriggers(actor);
  engine->FireFlowsByTrigger(actor, kOpTrigger, &Hero(), 0);
  EXPECT_EQ(actor.m_Targets.at(2), &Hero());
  EXPECT_EQ(actor.m_FlowRuns.at(0).bRunning, 1);
  EXPECT_TRUE(std::any_of(Hero().m_BackRefs.begin(), Hero().m_BackRefs.end(),
                          [&](const CharaRefPair& r) { return r.pReferrer == &actor && r.nSlot == 2; }));
}

TEST_F(TriggerTest, ConditionListsByMode) {
  Build({});
  cChara& actor = Actor();
  actor.m_CharaVars[1] = -6;
  world.m_StageVars[2] = 4;
  save.vecCommonVars[3] = 7;
  const cCond yes = VarCond(3, 1, 6, 3);  // -6 divisible by 3
  const cCond no = VarCond(2, 2, 4, 4);   // 4 > 4
  struct Case {
    std::vector<cCond> conds;
    int mode;
    bool want;
  } cases[] = {
      {{}, 0, true},
      {{}, 1, false},
      {{yes, no}, 0, false},
      {{yes, yes}, 0, true},
      {{no, yes}, 1, true},
      {{no, no}, 1, false},
      {{yes}, 2, false},
      {{VarCond(1, 3, 0, 7)}, 0, true},
      {{VarCond(1, 3, 7, 0)}, 0, false},  // not divisible by 0: never
      {{VarCond(1, 3, 6, 0)}, 0, true},   // divisible by 0: always
      {{VarCond(9, 3, 0, 7)}, 0, false},  // no such kind
  };
  for (auto& c : cases) EXPECT_EQ(CheckConditions(*engine, c.conds, c.mode, actor), c.want) << c.mode;
}

TEST_F(TriggerTest, AOnceLatchKeepsABlockPresentAfterItsConditionFails) {
  Build({});
  for (const int once : {0, 1}) {
    SCOPED_TRACE(once);
    cBlockData block = GridBlock(1);
    block.vecConds = {VarCond(1, 1, 0, 1)};
    block.bAppearOnce = static_cast<std::int8_t>(once);
    cMapCell cell;
    cell.Set(std::make_shared<const cBlockData>(block));
    save.vecCommonVars[1] = 0;
    EXPECT_EQ(engine->CheckBlockAppearance(cell), 0);
    save.vecCommonVars[1] = 1;
    EXPECT_EQ(engine->CheckBlockAppearance(cell), 1);
    save.vecCommonVars[1] = 0;
    EXPECT_EQ(engine->CheckBlockAppearance(cell), once);
  }
}

// The hero's flow: button 1 pressed (any length) adds 1 to variable 1.
cFlow ButtonFlow(int level) {
  cFlow f = Flow(0, {VarOp(1, 1, 1, 0)});
  cKeyCondition button1;
  button1.vecKeyStates.assign(cKeyCondition::kKeyCount, 0);
  button1.vecKeyStates[11] = 1;
  button1.bAnyLength = 1;
  f.vecKeyConds = {button1};
  f.bKeyLevel = static_cast<std::int8_t>(level);
  return f;
}

TEST_F(TriggerTest, EdgeModeStartsOncePerPressLevelModeEveryFrame) {
  const std::uint16_t kButton1 = 1;
  for (const int level : {0, 1}) {
    SCOPED_TRACE(level);
    engine.reset();
    Build({}, {ButtonFlow(level)});
    for (int f = 0; f < 3; ++f) Step(0, kButton1);
    EXPECT_EQ(Var(Hero(), 1), level ? 3 : 1);
    Step();
    Step(0, kButton1);
    EXPECT_EQ(Var(Hero(), 1), level ? 4 : 2) << "released and pressed again";
  }
}

TEST_F(TriggerTest, AStartedFlowRecordsThePadsDirection) {
  Build({}, {Flow(0, {Wait(1)})});
  Step(cInputState::kLeft);
  EXPECT_EQ(Hero().m_FlowRuns.at(0).nStartDir, 1);
}

}  // namespace
}  // namespace engine_test
