// Summon commands make one volley when they start and another every 1/10 s
// of their time; the flow operation acts on the flow running it, on the
// character's other flows or on the flows with one ID of the character or
// of a target, behind its condition list, and a flow that acts on itself
// goes no further in that sub-step.
#include "flow/summon_commands.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/flow/engine_fixture.h"
#include "world/flow_run.h"

namespace engine_test {
namespace {

constexpr int kNoTrigger = 22;  // started only by a flow operation (or by hand here)
constexpr int kStageStart = 21;
constexpr int kRunnerId = 9;

enum Op { kStart, kEnd, kPause, kResume, kDelete, kStopForever, kBadOp };

cFlowCommand FlowOp(int op, int scope, int id = 0, int object = 0, bool zeroTime = false) {
  cFlowCommand c;
  c.nKind = 16;
  c.vecParams = {op, scope, id, object};
  c.bParallel = zeroTime ? 1 : 0;
  return c;
}

cFlowCommand ZeroTimeOp(int var) { return VarOp(var, 1, 1, 0, true); }

cFlowRun* RunWithId(cCharaBase& c, int id) {
  for (cFlowRun& run : c.m_FlowRuns)
    if (run.pFlow && run.pFlow->nFlowId == id) return &run;
  return nullptr;
}

std::vector<int> FlowIds(const cCharaBase& c) {
  std::vector<int> ids;
  for (const cFlow& flow : c.m_Def.vecFlows) ids.push_back(flow.nFlowId);
  return ids;
}

using FlowOpTest = EngineTest;

// ---- operations on another flow, of the actor itself and of its target ----

// What became of flow B (ID 2, adding 1 to variable 1 for 6 sub-steps) when
// the runner acted on it in its third sub-step; its animation: -1 gone, 0
// running, 1 paused.
struct Outcome {
  int nVarAtAct, nVarFinal;
  bool bPresent;
  int bRunning, bPaused, bForever;
  int nAnime;
};
struct OtherFlowCase {
  const char* name;
  int op;
  bool bPausedFirst;
  Outcome own;    // B is the actor's, after the runner in its list
  Outcome other;  // B is the hero's, which steps before the actor
};

int AnimeState(const cCharaBase& c, std::int32_t key) {
  for (const cAnimeRun& anime : c.m_AnimeRuns)
    if (anime.nFlowKey == key) return anime.bPaused ? 1 : 0;
  return -1;
}

TEST_F(FlowOpTest, EachOperationOnAFlowOfItsOwnCharacterAndOfATarget) {
  const OtherFlowCase cases[] = {
      // Restarted, it runs its 6 sub-steps again from the start.
      {"start", kStart, false, {3, 8, true, 1, 0, 0, -1}, {3, 9, true, 1, 0, 0, -1}},
      {"end", kEnd, false, {2, 2, true, 0, 0, 0, -1}, {3, 3, true, 0, 0, 0, -1}},
      {"pause", kPause, false, {2, 2, true, 1, 1, 0, 1}, {3, 3, true, 1, 1, 0, 1}},
      {"resume", kResume, true, {3, 6, true, 1, 0, 0, 0}, {2, 6, true, 1, 0, 0, 0}},
      // Own: still stepped in that sub-step, gone at the end of the walk.
      // A target's: gone at once.
      {"delete", kDelete, false, {3, 3, false, 0, 0, 0, -1}, {3, 3, false, 0, 0, 0, -1}},
      {"stop forever", kStopForever, false, {2, 2, true, 1, 0, 1, -1}, {3, 3, true, 1, 0, 1, -1}},
      {"no such operation", kBadOp, false, {3, 6, true, 1, 0, 0, 0}, {3, 6, true, 1, 0, 0, 0}},
  };
  for (const OtherFlowCase& c : cases) {
    for (const bool onHero : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (onHero ? " on the target" : " on its own flow"));
      const cFlow b = Flow(kNoTrigger, {VarOp(1, 1, 1, 1)}, 0, 2);
      const cFlow runner = Flow(kNoTrigger, {FlowOp(c.op, 2, 2, onHero ? 1 : 0), VarOp(2, 1, 1, 0)}, 0, kRunnerId);
      engine.reset();
      if (onHero)
        Build({runner}, {b});
      else
        Build({runner, b});
      cCharaBase& owner = onHero ? static_cast<cCharaBase&>(Hero()) : Actor();
      Actor().SetTargetSlot(0, &Hero(), 1);
      engine->FireFlowsByTrigger(owner, kNoTrigger, nullptr, 2);
      Steps(2);
      cFlowRun* run = RunWithId(owner, 2);
      ASSERT_TRUE(run);
      cAnimeRun anime;
      anime.nFlowKey = run->nKey;
      anime.nValue1 = 4;
      if (c.bPausedFirst) {
        run->Pause();
        anime.bPaused = 1;
      }
      owner.m_AnimeRuns.push_back(anime);
      engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, kRunnerId);
      Step();
      const Outcome& want = onHero ? c.other : c.own;
      EXPECT_EQ(Var(owner, 1), want.nVarAtAct);
      run = RunWithId(owner, 2);
      ASSERT_EQ(run != nullptr, want.bPresent);
      if (run) {
        EXPECT_EQ(run->bRunning, want.bRunning);
        EXPECT_EQ(run->bPaused, want.bPaused);
        EXPECT_EQ(run->bStoppedForEver, want.bForever);
        EXPECT_EQ(AnimeState(owner, run->nKey), want.nAnime);
      } else {
        EXPECT_TRUE(owner.m_AnimeRuns.empty()) << "the removal ends its animations";
      }
      EXPECT_EQ(owner.m_bFlowRemovePending, 0);
      Steps(12);
      EXPECT_EQ(Var(owner, 1), want.nVarFinal);
      EXPECT_EQ(Var(Actor(), 2), 1) << "the runner goes on";
    }
  }
}

// ---- the flow running the command ----

struct SelfCase {
  const char* name;
  int op;
  bool bZeroTime;
  std::vector<std::array<int, 3>> trace;  // variables 1..3 after each frame
  int bRunning, bPaused, bForever;
  bool bPresent;
};

// The runner: variable 1 (a command of its own sub-step), the operation,
// then variable 2 (zero-time, so without the abort it runs in the same
// sub-step) and variable 3.
TEST_F(FlowOpTest, ActingOnTheFlowBeingSteppedEndsItsStepAtOnce) {
  const SelfCase cases[] = {
      {"no such operation", kBadOp, true, {{1, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, 0, 0, true},
      // Restarted from its first command on the next sub-step; the operation
      // itself counts as done in the new start, so the flow runs through once.
      {"start", kStart, false, {{1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 1}}, 0, 0, 0, true},
      {"end", kEnd, true, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 0, 0, 0, true},
      {"pause", kPause, true, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 1, 1, 0, true},
      {"resume leaves it going", kResume, true, {{1, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, 0, 0, true},
      {"delete", kDelete, true, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 0, 0, 0, false},
      {"stop forever", kStopForever, true, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 1, 0, 1, true},
  };
  for (const SelfCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    Build({Flow(kNoTrigger, {VarOp(1, 1, 1, 0), FlowOp(c.op, 0, 0, 0, c.bZeroTime), ZeroTimeOp(2), VarOp(3, 1, 1, 0)},
                0, kRunnerId)});
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    std::vector<std::array<int, 3>> trace;
    for (std::size_t i = 0; i < c.trace.size(); ++i) {
      Step();
      trace.push_back({Var(Actor(), 1), Var(Actor(), 2), Var(Actor(), 3)});
    }
    EXPECT_EQ(trace, c.trace);
    const cFlowRun* run = RunWithId(Actor(), kRunnerId);
    ASSERT_EQ(run != nullptr, c.bPresent);
    if (!run) continue;
    EXPECT_EQ(run->bRunning, c.bRunning);
    EXPECT_EQ(run->bPaused, c.bPaused);
    EXPECT_EQ(run->bStoppedForEver, c.bForever);
  }
}

// ---- which flows a scope takes ----

struct ScopeCase {
  const char* name;
  int scope, id;
  std::array<int, 4> running;  // the runner (ID 5) and flows of IDs 5, 0, 7
  int nRunnerGoesOn;
};

TEST_F(FlowOpTest, ScopesTakeThisFlowTheOthersOrTheFlowsWithTheId) {
  const ScopeCase cases[] = {
      {"the others, also one with the runner's ID", 1, 0, {1, 0, 0, 0}, 1},
      {"ID 5 includes the runner", 2, 5, {0, 0, 1, 1}, 0},
      {"ID 0 matches no flow", 2, 0, {1, 1, 1, 1}, 1},
      {"ID 7", 2, 7, {1, 1, 1, 0}, 1},
      {"ID past the byte range", 2, 5 + 256, {1, 1, 1, 1}, 1},
      {"no such scope", 3, 5, {1, 1, 1, 1}, 1},
      {"negative scope", -1, 5, {1, 1, 1, 1}, 1},
  };
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    Build({Flow(kNoTrigger, {FlowOp(kEnd, c.scope, c.id), VarOp(2, 1, 1, 0)}, 0, 5), Flow(kNoTrigger, {Wait(5)}, 0, 5),
           Flow(kNoTrigger, {Wait(5)}, 0, 0), Flow(kNoTrigger, {Wait(5)}, 0, 7)});
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    Step();
    std::array<int, 4> running{};
    for (std::size_t i = 0; i < running.size(); ++i) running[i] = Actor().m_FlowRuns.at(i).bRunning;
    EXPECT_EQ(running, c.running);
    Step();
    EXPECT_EQ(Var(Actor(), 2), c.nRunnerGoesOn);
  }
}

TEST_F(FlowOpTest, DeletingATargetsFlowsRemovesEveryOneWithTheIdAtOnce) {
  const struct {
    int id;
    std::vector<int> left;
  } cases[] = {{3, {4}}, {4, {3, 3, 3}}, {0, {3, 3, 4, 3}}, {8, {3, 3, 4, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    engine.reset();
    const cFlow f3 = Flow(kNoTrigger, {Wait(5)}, 0, 3);
    Build({Flow(kNoTrigger, {FlowOp(kDelete, 2, c.id, 1), Wait(1)}, 0, kRunnerId)},
          {f3, f3, Flow(kNoTrigger, {Wait(5)}, 0, 4), f3});
    Actor().SetTargetSlot(0, &Hero(), 1);
    engine->FireFlowsByTrigger(Hero(), kNoTrigger, nullptr, 0);
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    Step();  // the hero's walk comes before the actor's: nothing is pending there
    EXPECT_EQ(FlowIds(Hero()), c.left);
    ASSERT_EQ(Hero().m_FlowRuns.size(), c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_EQ(Hero().m_FlowRuns[i].pFlow, &Hero().m_Def.vecFlows[i]) << "re-linked";
      EXPECT_EQ(Hero().m_FlowRuns[i].bRunning, 1);
    }
    EXPECT_EQ(Hero().m_bFlowRemovePending, 0);
  }
}

TEST_F(FlowOpTest, AnEmptyTargetSlotMakesTheCommandDoNothingWhateverTheScope) {
  const struct {
    int scope, object;
    int nRunnerGoesOn, bOtherRunning;
  } cases[] = {
      {0, 2, 1, 1},
      {1, 2, 1, 1},
      {2, 2, 1, 1},
      // The hero in slot 1 has no flow with the ID; 5 names no object, so
      // the character itself.
      {2, 1, 1, 1},
      {2, 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scope " << c.scope << " object " << c.object);
    engine.reset();
    Build({Flow(kNoTrigger, {FlowOp(kEnd, c.scope, kRunnerId, c.object), VarOp(2, 1, 1, 0)}, 0, kRunnerId),
           Flow(kNoTrigger, {Wait(5)}, 0, kRunnerId)});
    Actor().SetTargetSlot(0, &Hero(), 1);
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    Steps(2);
    EXPECT_EQ(Var(Actor(), 2), c.nRunnerGoesOn);
    EXPECT_EQ(Actor().m_FlowRuns.at(1).bRunning, c.bOtherRunning);
  }
}

TEST_F(FlowOpTest, TheConditionListGatesTheOperation) {
  const cCond holds = VarCond(3, 4, 0, 1), fails = VarCond(3, 4, 0, 2);
  const struct {
    const char* name;
    bool bList;
    int bEnabled, nMode;
    std::vector<cCond> conds;
    bool bActs;
  } cases[] = {
      {"no list", false, 0, 0, {}, true},
      {"switched off", true, 0, 0, {fails}, true},
      {"all hold", true, 1, 0, {holds, holds}, true},
      {"one of all fails", true, 1, 0, {holds, fails}, false},
      {"one of any holds", true, 1, 1, {fails, holds}, true},
      {"none of any holds", true, 1, 1, {fails}, false},
      {"no such mode", true, 1, 2, {holds}, false},
      {"an empty list holds", true, 1, 0, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowCommand op = FlowOp(kEnd, 0);
    if (c.bList) {
      op.pConds = std::make_shared<cCondList>();
      op.pConds->bEnabled = static_cast<std::int8_t>(c.bEnabled);
      op.pConds->nMode = static_cast<std::int8_t>(c.nMode);
      op.pConds->vecConds = c.conds;
    }
    engine.reset();
    Build({Flow(kNoTrigger, {op, VarOp(2, 1, 1, 0)})});
    Actor().m_CharaVars[4] = 1;
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    Steps(2);
    EXPECT_EQ(Var(Actor(), 2), c.bActs ? 0 : 1);
  }
}

// ---- starting another character's flows: the context ----

// A target's stage-start flow runs its zero-time commands, and a target's
// grouped flow takes its group marks, on the character whose command
// started them; that command's flow then goes on in its own context.
TEST_F(FlowOpTest, StartingATargetsFlowKeepsTheStartersContext) {
  cFlow grouped = Flow(0, {Wait(5)}, 3, 5);
  grouped.vecConds = {VarCond(3, 8, 0, 99)};  // never starts by itself
  Build({Flow(kNoTrigger, {FlowOp(kStart, 2, 4, 1, true), FlowOp(kStart, 2, 5, 1, true), ZeroTimeOp(6), Wait(1)}, 0,
              kRunnerId)},
        {Flow(kStageStart, {ZeroTimeOp(5)}, 0, 4), grouped});
  ASSERT_EQ(Var(Hero(), 5), 1) << "ran at the stage start";
  Actor().SetTargetSlot(0, &Hero(), 1);
  engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
  Step();
  EXPECT_EQ(Var(Actor(), 5), 1);
  EXPECT_EQ(Var(Hero(), 5), 1);
  EXPECT_EQ(Var(Actor(), 6), 1);
  EXPECT_EQ(Var(Hero(), 6), 0);
  EXPECT_EQ(RunWithId(Hero(), 4)->bRunning, 0) << "stopped after its commands";
  EXPECT_EQ(RunWithId(Hero(), 5)->bRunning, 1);
  EXPECT_EQ(Actor().m_FlowFlags.at(3), 1);
  EXPECT_EQ(Hero().m_FlowFlags.at(3), 0);
  EXPECT_EQ(engine->Context(), ExecContext{});
}

// A stage-start flow restarting itself, or two restarting each other, in
// their start pass: each pass runs once and ends at the restart.
TEST_F(FlowOpTest, StageStartFlowsThatRestartThemselvesRunOnce) {
  Build({Flow(kStageStart, {ZeroTimeOp(1), FlowOp(kStart, 0, 0, 0, true), ZeroTimeOp(2)})});
  EXPECT_EQ(Var(Actor(), 1), 1);
  EXPECT_EQ(Var(Actor(), 2), 0);
  EXPECT_EQ(Actor().m_FlowRuns.at(0).bRunning, 0);

  engine.reset();
  // A starts B; B's restart of A ends A's pass, B's own goes on.
  Build({Flow(kStageStart, {ZeroTimeOp(1), FlowOp(kStart, 2, 2, 0, true), ZeroTimeOp(3)}, 0, 1),
         Flow(kStageStart, {ZeroTimeOp(2), FlowOp(kStart, 2, 1, 0, true), ZeroTimeOp(4)}, 0, 2)});
  EXPECT_EQ((std::array<int, 4>{Var(Actor(), 1), Var(Actor(), 2), Var(Actor(), 3), Var(Actor(), 4)}),
            (std::array<int, 4>{1, 1, 0, 1}));
  for (const cFlowRun& run : Actor().m_FlowRuns) EXPECT_EQ(run.bRunning, 0);
}

// ---- the animations of a flow ----

TEST(FlowAnimes, PausingRemovesTheSpentOnesAndResumingLeavesTheOthersKeys) {
  cCharaBase c;
  const struct {
    std::int32_t key;
    std::int16_t v1, v2;
  } animes[] = {{7, 3, 0}, {7, 0, 0}, {7, 2, -2}, {7, -1, 4}, {8, 0, 0}};
  for (const auto& a : animes) {
    cAnimeRun run;
    run.nFlowKey = a.key;
    run.nValue1 = a.v1;
    run.nValue2 = a.v2;
    c.m_AnimeRuns.push_back(run);
  }
  c.PauseFlowAnimes(7);
  std::vector<std::array<int, 3>> left;
  for (const cAnimeRun& a : c.m_AnimeRuns) left.push_back({a.nFlowKey, a.nValue1, a.bPaused});
  EXPECT_EQ(left, (std::vector<std::array<int, 3>>{{7, 3, 1}, {7, -1, 1}, {8, 0, 0}}));
  c.m_AnimeRuns.back().bPaused = 1;
  c.ResumeFlowAnimes(7);
  std::vector<int> paused;
  for (const cAnimeRun& a : c.m_AnimeRuns) paused.push_back(a.bPaused);
  EXPECT_EQ(paused, (std::vector<int>{0, 0, 1}));
}

// ---- summons ----

using SummonTest = EngineTest;

constexpr int kSummonBlock = 13, kSummonChara = 14, kSummonItem = 15;
// The stage's cells start 10 cells into the map: the actor (stage column 8,
// row 7) has its top-left corner here, and the cell left of it is map cell
// (17, 17).
constexpr int kActorX = (8 + 10) * 32, kActorY = (7 + 10) * 32;
constexpr int kLeftCol = 17, kRow = 17;

cFlowCommand Summon(int kind, const cEdShot& block, int tenths) {
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.pShot = std::make_shared<cEdShot>(block);
  c.nDuration = static_cast<std::int16_t>(tenths);
  c.nSound = 4;
  c.nSoundMode = 0;
  return c;
}

cEdShot SummonBlock(int index) {
  cEdShot b;
  b.nCount = 1;
  b.nSummonPalette = 1;  // the stage's palette
  b.nSummonNo = static_cast<std::int16_t>(index);
  return b;
}

// Frames (from 1) after which the number of objects went up, and by how much.
using Growth = std::vector<std::array<int, 2>>;

TEST_F(SummonTest, ASummonMakesAVolleyAtItsStartAndEveryTenthOfASecond) {
  const struct {
    const char* name;
    int tenths, subSteps;
    bool bBlock;
    Growth want;
  } cases[] = {
      {"time 0", 0, 1, true, {{1, 1}}},
      {"time 5", 5, 1, true, {{1, 1}, {7, 1}, {13, 1}, {19, 1}, {25, 1}}},
      {"time 5, two sub-steps a frame", 5, 2, true, {{1, 1}, {7, 1}, {13, 1}, {19, 1}, {25, 1}}},
      {"time 2, no shot block", 2, 1, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowCommand summon = Summon(kSummonItem, SummonBlock(0), c.tenths);
    if (!c.bBlock) summon.pShot.reset();
    engine.reset();
    Build({Flow(kNoTrigger, {summon})}, {}, c.subSteps);
    stage.vecPaletteItems.assign(1, cItemDef());
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    sound.requests.clear();
    Growth growth;
    std::size_t before = 0;
    for (int frame = 1; frame <= 36; ++frame) {
      Step();
      const std::size_t now = world.ItemList.size();
      if (now != before) growth.push_back({frame, static_cast<int>(now - before)});
      before = now;
    }
    EXPECT_EQ(growth, c.want);
    EXPECT_EQ(sound.requests.size(), c.want.size()) << "the command's sound with each volley";
    for (const SoundRequest& r : sound.requests) EXPECT_EQ(r.nNumber, 4);
  }
}

// Three characters 16 dots apart across the direction the summoner faces,
// one volley however many clones the block names; their side and facing by
// the block's options.
TEST_F(SummonTest, CharactersComeInOneVolleyWithTheSideAndFacingAsked) {
  const struct {
    const char* name;
    int side, reverse, facingRight;
    int group, facing, x;
  } cases[] = {
      // Just left of the summoner (one dot in) or just right of it.
      {"the definition's side, facing left", 0, 0, 0, 5, 0, kActorX + 1 - 32},
      {"the summoner's side, facing right", 1, 0, 1, 3, 1, kActorX + 32},
      {"the block's side, reversed", 2, 1, 0, 6, 1, kActorX + 1 - 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cEdShot block = SummonBlock(0);
    block.nCount = 3;
    block.nFormParam[0] = 1;
    block.nCloneCount = 2;
    block.nSummonSide = static_cast<std::int8_t>(c.side);
    block.nSide = 6;
    block.bReverseFacing = static_cast<std::int8_t>(c.reverse);
    engine.reset();
    Build({Flow(kNoTrigger, {Summon(kSummonChara, block, 0)})});
    cCharaData def = ActorDef({});
    def.nOperator = 1;
    def.nGroup = 5;
    def.nMoveMode = 1;  // flies: stays where it was put
    stage.vecPaletteCharas.assign(1, def);
    Actor().nGroup = 3;
    Actor().bFacingRight = c.facingRight;
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    Step();
    ASSERT_EQ(world.CharaList.size(), 4u);
    std::vector<std::array<int, 4>> made;
    for (auto it = std::next(world.CharaList.begin()); it != world.CharaList.end(); ++it)
      made.push_back({static_cast<int>(it->dX - it->geom.nOffX), static_cast<int>(it->dY - it->geom.nOffY),
                      it->m_Def.nGroup, it->m_Def.nFacing});
    // 32 dots each with 16 between, centred on the summoner's middle row.
    const std::vector<std::array<int, 4>> want = {{c.x, kActorY - 48, c.group, c.facing},
                                                  {c.x, kActorY, c.group, c.facing},
                                                  {c.x, kActorY + 48, c.group, c.facing}};
    EXPECT_EQ(made, want);
  }
}

// The cell left of the summoner under each mode; a
// toggle volley changes a cell once however many of its objects fall in it.
TEST_F(SummonTest, BlockSummonsPlaceEraseOrToggleTheCell) {
  const struct {
    const char* name;
    int mode, formation, count, tenths;
    bool bBlockFirst;
    std::array<int, 2> hit;  // the cell's hit after frames 1 and 7
  } cases[] = {
      {"place", 0, 0, 1, 0, false, {2, 2}},
      {"erase", 1, 0, 1, 0, true, {0, 0}},
      {"toggle, two objects in the cell, twice", 2, 4, 2, 2, false, {2, 0}},
      {"toggle an existing block", 2, 4, 1, 0, true, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cEdShot block = SummonBlock(0);
    block.nBlockSummonMode = static_cast<std::int8_t>(c.mode);
    block.nFormation = static_cast<std::int8_t>(c.formation);
    block.nCount = static_cast<std::int8_t>(c.count);
    if (c.formation == 4) block.nShiftX = -32;  // the burst starts on the summoner's centre
    engine.reset();
    Build({Flow(kNoTrigger, {Summon(kSummonBlock, block, c.tenths)})});
    stage.vecPaletteBlocks.assign(1, GridBlock(2));
    if (c.bBlockFirst) world.EditCellAt(kLeftCol, kRow)->Set(std::make_shared<const cBlockData>(GridBlock(1)));
    engine->FireFlowsByTrigger(Actor(), kNoTrigger, nullptr, 0);
    Step();
    std::array<int, 2> hit{world.CellAt(kLeftCol, kRow)->nHit, 0};
    Steps(6);
    hit[1] = world.CellAt(kLeftCol, kRow)->nHit;
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(world.CellAt(kLeftCol - 1, kRow)->nHit, 0);
    EXPECT_EQ(world.CellAt(kLeftCol + 1, kRow)->nHit, 0);
  }
}

}  // namespace
}  // namespace engine_test
