// Running flows: command runs take their budgets in sub-steps, zero-time
// commands let the next one start in the same sub-step and keep running
// beside it, a flow ends with its last command, stage-start flows run their
// zero-time commands at once, and the frame events start their animations
// once per step count.
#include "flow/flow_step.h"

#include "tests/flow/engine_fixture.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

using StepTest = EngineTest;

// Variables 1..4 of the actor after each frame.
using VarTrace = std::vector<std::array<std::int32_t, 4>>;

VarTrace TraceVars(EngineTest& t, cChara& actor, int frames) {
  VarTrace trace;
  for (int f = 0; f < frames; ++f) {
    t.Step();
    trace.push_back({actor.m_CharaVars[1], actor.m_CharaVars[2], actor.m_CharaVars[3], actor.m_CharaVars[4]});
  }
  return trace;
}

struct WalkCase {
  const char* name;
  std::vector<cFlowCommand> commands;
  int subSteps;
  VarTrace want;
};

TEST_F(StepTest, CommandsTakeTheirBudgetsAndTheWalkAdvancesAsTheirKindsSay) {
  const WalkCase cases[] = {
      // 1/10 s is 6 sub-steps; the next command starts on the sub-step after
      // it, and the flow, ended by its last command, starts again at once.
      {"blocking then a zero-budget command",
       {VarOp(1, 1, 1, 1), VarOp(2, 1, 1, 0)},
       1,
       {{1, 0, 0, 0},
        {2, 0, 0, 0},
        {3, 0, 0, 0},
        {4, 0, 0, 0},
        {5, 0, 0, 0},
        {6, 0, 0, 0},
        {6, 1, 0, 0},
        {7, 1, 0, 0}}},
      // Two sub-steps a frame: 12 runs; the restart happens in the second
      // sub-step of the frame in which the flow ended.
      {"two sub-steps a frame",
       {VarOp(1, 1, 1, 1), VarOp(2, 1, 1, 0)},
       2,
       {{2, 0, 0, 0}, {4, 0, 0, 0}, {6, 0, 0, 0}, {8, 0, 0, 0}, {10, 0, 0, 0}, {12, 0, 0, 0}, {13, 1, 0, 0}}},
      // A zero-time command keeps running beside the ones after it.
      {"zero-time beside blocking",
       {VarOp(1, 1, 1, 1, true), VarOp(2, 1, 1, 1), VarOp(3, 1, 1, 0)},
       1,
       {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}, {4, 4, 0, 0}, {5, 5, 0, 0}, {6, 6, 0, 0}, {6, 6, 1, 0}}},
      // Three zero-time commands and a blocking one start in one sub-step.
      {"three zero-time and a blocking one",
       {VarOp(1, 1, 1, 0, true), VarOp(2, 1, 1, 0, true), VarOp(3, 1, 1, 0, true), VarOp(4, 1, 1, 1)},
       1,
       {{1, 1, 1, 1}, {1, 1, 1, 2}}},
      // A wait of 0 ends in its sub-step; its successor runs on the next.
      {"a wait of 0", {Wait(0), VarOp(1, 1, 1, 0)}, 1, {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    Build({Flow(0, c.commands)}, {}, c.subSteps);
    EXPECT_EQ(TraceVars(*this, Actor(), static_cast<int>(c.want.size())), c.want);
  }
}

TEST_F(StepTest, ALastZeroTimeCommandEndsTheFlowWhileEarlierOnesStillRun) {
  Build({Flow(0, {VarOp(1, 1, 1, 1, true), VarOp(2, 1, 1, 0, true)})});
  Step();
  const cFlowRun& run = Actor().m_FlowRuns.at(0);
  EXPECT_EQ(run.bRunning, 0) << "stopped by its last command";
  EXPECT_EQ(run.vecCmdRuns.at(0).nFramesLeft, 0) << "the unfinished one stopped with it";
  EXPECT_EQ(Var(Actor(), 1), 1);
  EXPECT_EQ(Var(Actor(), 2), 1);
}

TEST_F(StepTest, PendingChangesGoWithTheNextCommandStartAndWithStop) {
  Build({Flow(22, {Wait(1), Wait(1)})});
  cFlowRun& run = Actor().m_FlowRuns.at(0);
  engine->FireFlowsByTrigger(Actor(), 22, nullptr, 0);
  ASSERT_EQ(run.bRunning, 1);
  run.vecParamChanges.push_back({11, 0, 0, 0, 1});  // aimed at a kind no command here has
  Step();
  EXPECT_TRUE(run.vecParamChanges.empty()) << "the first command's start empties the list";
  run.vecParamChanges.push_back({11, 0, 0, 0, 1});
  run.Stop(Actor());
  EXPECT_TRUE(run.vecParamChanges.empty());
}

TEST_F(StepTest, PausedFlowsWaitAndStoppedForeverOnesNeverStartAgain) {
  Build({Flow(0, {VarOp(1, 1, 1, 1)}, 3)});
  Step();
  cFlowRun& run = Actor().m_FlowRuns.at(0);
  run.Pause();
  Steps(3);
  EXPECT_EQ(Var(Actor(), 1), 1) << "a paused flow is not stepped";
  EXPECT_EQ(run.nSubStep, 1) << "nor does its step count move";
  run.Resume();
  Step();
  EXPECT_EQ(Var(Actor(), 1), 2);
  run.StopForever(Actor());
  EXPECT_EQ(run.bRunning, 1) << "stays marked running";
  Steps(10);
  EXPECT_EQ(Var(Actor(), 1), 2);
  EXPECT_EQ(Actor().m_FlowFlags.at(3), 0) << "its group was released at the end of the walk";
}

TEST_F(StepTest, StageStartFlowsRunTheirZeroTimeCommandsOfTheLaterKindsAtOnce) {
  // Kind 22 zero-time runs; the blocking one and the zero-time wait (kind 1)
  // never do; the flow is stopped afterwards.
  Build({Flow(21, {VarOp(1, 1, 5, 0, true), VarOp(2, 1, 1, 1), Wait(0), VarOp(3, 1, 7, 0, true)})});
  cChara& actor = Actor();
  EXPECT_EQ(Var(actor, 1), 5);
  EXPECT_EQ(Var(actor, 2), 0);
  EXPECT_EQ(Var(actor, 3), 7);
  EXPECT_EQ(actor.m_FlowRuns.at(0).bRunning, 0);
  Steps(3);
  EXPECT_EQ(Var(actor, 1), 5) << "raised once, at the stage start";
}

TEST_F(StepTest, FrameEventsStartTheirAnimationOncePerStepCount) {
  Build({Flow(0, {Wait(1), Wait(1)})});
  cFlowRun& run = Actor().m_FlowRuns.at(0);
  FlowFrameEvent e;
  e.nStart = 2;
  e.nLead = 4;
  e.nTime6 = 6;
  run.vecFrameEvents = {e};
  Actor().m_AnimeRuns.clear();
  Steps(2);
  EXPECT_TRUE(Actor().m_AnimeRuns.empty());
  Step();  // the walk of frame 3 begins at step count 2
  ASSERT_EQ(Actor().m_AnimeRuns.size(), 1u);
  const cAnimeRun& extra = Actor().m_AnimeRuns.front();
  EXPECT_EQ(extra.nFlowKey, run.nKey);
  EXPECT_EQ(extra.nValue1, 4);
  EXPECT_EQ(extra.nValue2, 6);
  // A step count that did not move (a step that ended early) fires nothing
  // again.
  run.nSubStep = 2;
  RunFlowFrameEvents(Actor());
  EXPECT_EQ(Actor().m_AnimeRuns.size(), 1u);
}

}  // namespace
}  // namespace engine_test
