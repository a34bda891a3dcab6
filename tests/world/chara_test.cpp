// Stage characters: set-up from the stage's character settings, tile
// placement, steps, the flow walk, the jump command, waking and the held
// item's icon.
#include "world/chara.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numeric.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// Ten tiles of 32 dots, the border between the world's edge and the stage's first tile: stage tile
// 0 starts at world dot 320.
constexpr int kMarginDots = 320;

// A comparable, printable copy of a box's four numbers, so one EXPECT_EQ checks a whole rectangle
// and a failure shows both.
struct Box {
  int nOffX, nOffY, nW, nH;
  bool operator==(const Box&) const = default;
};

// Current reads the values after giant scaling, Base the unscaled ones that every rescale starts
// from.
Box Current(const cHitBox& b) { return {b.nOffX, b.nOffY, b.nW, b.nH}; }
Box Base(const cHitBox& b) { return {b.nBaseOffX, b.nBaseOffY, b.nBaseW, b.nBaseH}; }

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "{" << b.nOffX << "," << b.nOffY << "," << b.nW << "," << b.nH << "}";
}

// The narrow casts match the definition's int8 fields. A giant scale of 0 can be passed on
// purpose, to see Setup mend it.
cCharaData Def(int moveMode = 0, int giant = 1) {
  cCharaData d;
  d.nMoveMode = static_cast<std::int8_t>(moveMode);
  d.nGiantScale = static_cast<std::int8_t>(giant);
  d.nMaxHP = 5;
  return d;
}

// The one command matters: the walk stops a running flow that has none instead of stepping it.
cFlow FlowWithTrigger(int trigger) {
  cFlow f;
  f.nTrigger = static_cast<std::int8_t>(trigger);
  cFlowCommand wait;
  wait.nKind = 1;
  wait.nDuration = 5;
  f.vecCommands = {wait};
  return f;
}

// A 20 x 15 stage with the new stage's box settings, one sub-step a frame.
class CharaTest : public ::testing::Test, public WorldFixture {
 protected:
  cStage stage;

  // The stage is empty, so no tile gets in the way of a step. With both scroll positions at the
  // margin, the view's top left corner is stage tile (0, 0).
  void SetUp() override {
    std::vector<std::string> rows(15, std::string(20, '.'));
    ASSERT_TRUE(BuildGridStage(stage, rows, {}));
    Load(stage);
    world.ScrollX.dPos = world.ScrollY.dPos = kMarginDots;
  }

  // The definition comes by value because Setup writes a mended giant scale back into the one it
  // is given; the caller's own stays as it was.
  void Make(cChara& c, cCharaData def, const cItem* held = nullptr, int key = 3) {
    c.Setup(key, def, held, 0, 0, 0, nullptr, stage);
  }
};

// ---- set-up ----

TEST_F(CharaTest, SetupSizesDrawingRectangleAndBoxesFromTheStage) {
  // The position is the corner of the body rectangle, nOffX and nOffY dots into the 32-dot cell,
  // and hit boxes are measured from that corner. Walking: a 16 x 24 body on the cell's bottom has
  // offsets (32 - 16) / 2 = 8 and 32 - 24 = 8. The 30 x 30 attack box is centred in the cell, so
  // it starts at 1 - 8 = -7 on both axes. A giant multiplies all of these, and a block character
  // takes the whole cell whatever its nBlockHitBox.
  struct Case {
    const char* name;
    int nMoveMode, nBlockHitBox, bBlockChara, nGiant;
    int nOffX, nOffY, nHitW, nHitH;
    Box body, attack;
  };
  // New-stage settings: body 16x24 feet-aligned, flying 16x16 centred; hit
  // box 12x24 feet-aligned, flying 12x16 centred; attack 30x30; the
  // computer's shot box 16x16.
  const Case cases[] = {
      {"walking", 0, 0, 0, 1, 8, 8, 16, 24, {2, 0, 12, 24}, {-7, -7, 30, 30}},
      {"flying", 2, 0, 0, 1, 8, 8, 16, 16, {2, 0, 12, 16}, {-7, -7, 30, 30}},
      {"body is the attack box", 0, 1, 0, 1, 8, 8, 16, 24, {-7, -7, 30, 30}, {-7, -7, 30, 30}},
      {"body is the shot box", 0, 2, 0, 1, 8, 8, 16, 24, {0, 0, 16, 16}, {-7, -7, 30, 30}},
      {"body is the cell", 0, 3, 0, 1, 8, 8, 16, 24, {-8, -8, 32, 32}, {-7, -7, 30, 30}},
      {"giant", 0, 0, 0, 2, 16, 16, 32, 48, {4, 0, 24, 48}, {-14, -14, 60, 60}},
      {"block character", 0, 2, 1, 1, 0, 0, 32, 32, {0, 0, 32, 32}, {0, 0, 32, 32}},
      {"giant block character", 2, 0, 1, 2, 0, 0, 64, 64, {0, 0, 64, 64}, {0, 0, 64, 64}},
  };
  for (const Case& k : cases) {
    cCharaData d = Def(k.nMoveMode, k.nGiant);
    d.nBlockHitBox = static_cast<std::int8_t>(k.nBlockHitBox);
    d.bBlockChara = static_cast<std::int8_t>(k.bBlockChara);
    cChara c;
    Make(c, d);
    EXPECT_EQ(c.geom.nOffX, k.nOffX) << k.name;
    EXPECT_EQ(c.geom.nOffY, k.nOffY) << k.name;
    EXPECT_EQ(c.nHitW, k.nHitW) << k.name;
    EXPECT_EQ(c.nHitH, k.nHitH) << k.name;
    EXPECT_EQ(c.geom.nRectW, 32 * k.nGiant) << k.name;
    EXPECT_EQ(Current(c.m_BodyBox), k.body) << k.name;
    EXPECT_EQ(Current(c.m_AttackBox), k.attack) << k.name;
  }
}

// Scaling has to start from the base each time. If scale 3 were written into the base, a body
// width of 12 would become 36 and ScaleRects(1) could not bring it back.
TEST_F(CharaTest, GiantRescaleKeepsTheBaseBoxes) {
  cChara c;
  Make(c, Def(0, 3));
  EXPECT_EQ(Base(c.m_BodyBox), (Box{2, 0, 12, 24}));
  EXPECT_EQ(Base(c.m_AttackBox), (Box{-7, -7, 30, 30}));
  c.ScaleRects(1);
  EXPECT_EQ(Current(c.m_BodyBox), (Box{2, 0, 12, 24}));
}

TEST_F(CharaTest, SetupTakesDefinitionKeyAnimationAndFlows) {
  cCharaData d = Def(0, 0);
  d.nGroup = 4;
  d.nFacing = 1;
  d.vecFlows = {FlowWithTrigger(0), FlowWithTrigger(3)};
  cChara c;
  // Called directly and not through Make, whose copy of the definition would hide the mended scale
  // from the next check. The height of 24 further down shows that scale 1 was also used for the
  // sizes.
  c.Setup(9, d, nullptr, 0, 0, 0, nullptr, stage);
  EXPECT_EQ(d.nGiantScale, 1) << "a zero scale is mended in the definition given";
  EXPECT_EQ(c.m_Def.nGiantScale, 1);
  EXPECT_EQ(c.nHitH, 24);
  EXPECT_EQ(c.nKey, 9);
  EXPECT_EQ(c.nCtrl, 1);
  EXPECT_EQ(c.nGroup, 4);
  EXPECT_EQ(c.bFacingRight, 1);
  EXPECT_EQ(c.anime.nAnime, 1) << "walking starts with animation 1";
  EXPECT_EQ(c.m_FlowRuns.size(), 2u);
  EXPECT_EQ(c.m_bWoken, 0);

  cChara flyer;
  Make(flyer, Def(1));
  EXPECT_EQ(flyer.anime.nAnime, 0) << "flying starts with animation 0";
}

TEST_F(CharaTest, SetupCopiesTheHeldItemOrLeavesNoneEvenOnAReusedObject) {
  cItemDef idef;
  idef.nGraphic = 7;
  cItem item;
  item.Setup(5, idef, 1, stage);
  cChara c;
  Make(c, Def(), &item);
  // The character answers with its own copy, not the caller's item, so the item passed to Setup
  // need not be the one it later works on.
  EXPECT_EQ(c.GetHeldItem(), &c.m_HeldItem);
  EXPECT_EQ(c.m_HeldItem.nKey, 5);
  EXPECT_EQ(c.m_HeldItem.nGraphic, 7);
  EXPECT_EQ(c.m_HeldItem.bPresent, 1);
  EXPECT_EQ(c.m_HeldItem.bHeld, 1);

  // The same object is set up again without an item. Whatever the earlier set-up left in
  // m_HeldItem must be gone, or the character would still seem to hold item 5.
  Make(c, Def());
  EXPECT_EQ(c.m_HeldItem.bPresent, 0);
  EXPECT_EQ(c.m_HeldItem.nGraphic, 0);

  Make(c, Def(), &item);
  cChara second(c);
  EXPECT_EQ(second.m_HeldItem.nKey, 5) << "a copy carries the held item";
  EXPECT_EQ(second.m_HeldItem.bPresent, 1);
}

TEST_F(CharaTest, WakeRangeKindGivesTheIgnoredAxes) {
  // Each row is {ignore x, ignore y}. The kind works as two bits: 1 ignores y, 2 ignores x, and 3
  // ignores both.
  const int expected[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int kind = 0; kind < 4; ++kind) {
    cCharaData d = Def();
    d.nActiveRange = static_cast<std::int8_t>(kind);
    cChara c;
    Make(c, d);
    EXPECT_EQ(c.m_bWakeIgnoreX, expected[kind][0]) << kind;
    EXPECT_EQ(c.m_bWakeIgnoreY, expected[kind][1]) << kind;
  }
}

// ---- placement ----

TEST_F(CharaTest, PlaceAtTileKeepsAGiantOnTheTileBottomAndCentre) {
  // Giant 2 on tile (3, 5): the tile's corner is (416, 480), and the 64-dot cell must share its
  // centre x 432 and bottom 512, so the cell starts at (400, 448). With body offsets of 16 the
  // position's whole part is (416, 464).
  for (int giant : {1, 2, 3}) {
    cChara c;
    Make(c, Def(0, giant));
    c.PlaceAtTile(3, 5);
    const int tileLeft = (3 + 10) * 32, tileTop = (5 + 10) * 32;
    const int cellLeft = DoubleToInt32(c.dX) - c.geom.nOffX;
    const int cellTop = DoubleToInt32(c.dY) - c.geom.nOffY;
    EXPECT_EQ(cellLeft + c.geom.nRectW / 2, tileLeft + 16) << giant;
    EXPECT_EQ(cellTop + c.geom.nRectH, tileTop + 32) << giant;
    EXPECT_EQ(c.dX - DoubleToInt32(c.dX), 0.5) << "the half dot stays";
    // The far edges are inclusive, hence the minus one. They and the hit boxes must already fit
    // the new place when PlaceAtTile returns, with no step in between.
    EXPECT_EQ(c.dY2, c.dY + c.nHitH - 1) << "probed";
    EXPECT_EQ(c.m_BodyBox.dLeft, DoubleToInt32(c.dX) + c.m_BodyBox.nOffX);
  }
}

TEST_F(CharaTest, HitBoxesFollowTheIntegerPosition) {
  cChara c;
  Make(c, Def());
  // The fraction is cut off before the offset is added: 400.75 gives 400, the body's left edge is
  // 400 + 2 = 402 and its inclusive right edge 402 + 12 - 1 = 413. The attack box's bottom is 500
  // - 7 + 30 - 1 = 522.
  c.dX = 400.75;
  c.dY = 500.5;
  c.UpdateHitBoxX();
  c.UpdateHitBoxY();
  EXPECT_EQ(c.m_BodyBox.dLeft, 402);
  EXPECT_EQ(c.m_BodyBox.dRight, 413);
  EXPECT_EQ(c.m_BodyBox.dTop, 500);
  EXPECT_EQ(c.m_BodyBox.dBottom, 523);
  EXPECT_EQ(c.m_AttackBox.dLeft, 393);
  EXPECT_EQ(c.m_AttackBox.dBottom, 522);
}

TEST_F(CharaTest, APositionOutsideTheInt32RangePlacesTheBoxesAsThe32BitGameDoes) {
  // A fuzzed stage threw a character until its position left the int32
  // range: the truncation gives INT32_MIN, and the box offsets wrap it.
  cChara c;
  Make(c, Def());
  // The literal edges below are worked out from this offset, so the test stops here if it differs.
  ASSERT_EQ(c.m_AttackBox.nOffX, -7);
  c.dX = -3e12;
  c.dY = 1e12;
  c.UpdateHitBoxX();
  c.UpdateHitBoxY();
  // INT32_MIN - 7 wraps round to 2147483641. Only the near edge wraps: the far edge is added in
  // double and may pass the int32 maximum, here 2147483641 + 29 = 2147483670.
  EXPECT_EQ(c.m_AttackBox.dLeft, 2147483641.0);
  EXPECT_EQ(c.m_AttackBox.dRight, 2147483641.0 + c.m_AttackBox.nW - 1);
  EXPECT_EQ(c.m_BodyBox.dLeft, WrapAdd32(INT32_MIN, c.m_BodyBox.nOffX));
  EXPECT_EQ(c.m_AttackBox.dTop, WrapAdd32(INT32_MIN, c.m_AttackBox.nOffY));
  EXPECT_EQ(c.m_BodyBox.dBottom, c.m_BodyBox.dTop + c.m_BodyBox.nH - 1);
}

// ---- steps ----

TEST_F(CharaTest, StepResultsAreRenamedByMovementKind) {
  // The map is 35 rows (1120 dots); the stage ends at 800.
  struct Case {
    // Bottom edges decide the lower cases: a walker is 24 dots high, so from 790 it reaches past
    // 800, and from 1100 past 1120. A walker gets 7 for both, while a flyer gets 5 below the stage
    // but 8 outside the map at either end. Above the map a walker gets 3.
    const char* name;
    int nMoveMode;
    double dY, dVY;
    int nResult;
  };
  const Case cases[] = {
      {"walking, below the stage", 0, 790, 1, 7}, {"walking, out of the map", 0, 1100, 1, 7},
      {"walking, above the map", 0, 2, -5, 3},    {"walking, inside", 0, 500, 1, 0},
      {"flying, below the stage", 1, 790, 1, 5},  {"flying, out of the map", 1, 1110, 1, 8},
      {"flying, above the map", 1, 2, -5, 8},
  };
  for (const Case& k : cases) {
    cChara c;
    Make(c, Def(k.nMoveMode));
    c.dX = 500;
    c.dY = k.dY;
    c.dVY = k.dVY;
    EXPECT_EQ(c.StepY(), k.nResult) << k.name;
  }
  cChara c;
  Make(c, Def());
  c.dY = 500;
  // From 2 a speed of -5 leads to -3, outside the map. The second position, 100, is inside the map
  // but left of the stage, which starts at 320.
  c.dX = 2;
  c.dVX = -5;
  EXPECT_EQ(c.StepX(), 4) << "out of the map on x";
  c.dX = 100;
  c.dVX = 1;
  EXPECT_EQ(c.StepX(), 2) << "in the margin";
}

TEST_F(CharaTest, StepXTakesKnockBackOverOwnAcceleration) {
  cChara c;
  Make(c, Def());
  c.dX = 500;
  c.dY = 500;
  // Friction comes off the acceleration first, then the acceleration goes into the speed, then the
  // speed into the position: 2 - 0.5 = 1.5, 1 + 1.5 = 2.5, 500 + 2.5 = 502.5. In another order the
  // speed would be 3.
  c.dFriction = 0.5;
  c.dAX = 2;
  c.dVX = 1;
  c.bFrictionX = 1;
  c.StepX();
  EXPECT_EQ(c.dAX, 1.5);
  EXPECT_EQ(c.dVX, 2.5);
  EXPECT_EQ(c.dX, 502.5);
  // Knock-back replaces the speed and is not added to it: the speed is exactly -3, the
  // acceleration stays at 1.5, and x goes from 502.5 to 499.5.
  c.m_dKnockX = -3;
  c.StepX();
  EXPECT_EQ(c.dVX, -3);
  EXPECT_EQ(c.dAX, 1.5) << "no friction while knocked back";
  EXPECT_EQ(c.dX, 499.5);
}

// ---- flow walk ----

// Steps flows by script: per flow index, what StepFlow answers and what it
// does to the character.
class ScriptedFlowEngine : public RecordingFlowEngine {
 public:
  // One digit for each step, in order, so the log holds flow indexes 0 to 9 only.
  std::string stepped;
  // One answer per flow index, 1 meaning finished. It must be as long as the character's flow
  // list, since StepFlow indexes it unchecked.
  std::vector<int> results = {0, 0, 0};
  // The flow index at which each effect happens; -1 matches no flow.
  int nKillAt = -1, nVanishAt = -1, nMoveAt = -1;
  int nBegins = 0, nEnds = 0;
  const cCharaBase* pActor = nullptr;

  // The effects take place before the answer is returned, so the walk finds the character already
  // dead, vanished or moved when it looks at it after the step.
  int StepFlow(cCharaBase& chara, cFlowRun& run) override {
    stepped += static_cast<char>('0' + run.nIndex);
    EXPECT_EQ(pActor, &chara) << "stepped while it is the current actor";
    if (run.nIndex == nKillAt) chara.m_nHp = 0;
    if (run.nIndex == nVanishAt) chara.m_bVanish = 1;
    if (run.nIndex == nMoveAt) chara.m_bMoved = 1;
    return results[static_cast<std::size_t>(run.nIndex)];
  }
  // The actor is known only between this call and EndFlowWalk, so a flow stepped outside the pair
  // fails the check in StepFlow.
  void BeginFlowWalk(cCharaBase& actor) override {
    ++nBegins;
    pActor = &actor;
  }
  void EndFlowWalk() override {
    ++nEnds;
    pActor = nullptr;
  }
};

class CharaFlowWalkTest : public CharaTest {
 protected:
  ScriptedFlowEngine scripted;
  cChara c;

  // The scripted engine goes in after the base set-up has loaded the world. The runs are started
  // by hand, so all three can be stepped whatever their triggers. Only flow 1 has trigger 3, the
  // one a death run steps.
  void SetUp() override {
    CharaTest::SetUp();
    world.m_Services.pFlow = &scripted;
    cCharaData d = Def();
    d.vecFlows = {FlowWithTrigger(0), FlowWithTrigger(3), FlowWithTrigger(0)};
    Make(c, d);
    for (cFlowRun& run : c.m_FlowRuns) run.bRunning = 1;
  }
};

TEST_F(CharaFlowWalkTest, StepsInOrderAndEndsWhenHpOrVanishingSaySo) {
  // Zero hit points end the walk at once, except after the trigger 3 flow: killed by flow 1, the
  // walk still steps flow 2 and then answers 1. Vanishing ends it after the step in which it
  // happens.
  struct Case {
    const char* name;
    int bDeathRun, nKillAt, nVanishAt;
    const char* stepped;
    int nResult;
  };
  const Case cases[] = {
      {"all flows", 0, -1, -1, "012", 0},
      {"death run: trigger 3 only", 1, -1, -1, "1", 0},
      {"killed by flow 0", 0, 0, -1, "0", 1},
      {"killed by the death flow: the walk goes on", 0, 1, -1, "012", 1},
      {"killed in a death run", 1, 1, -1, "1", 1},
      {"vanished", 0, -1, 0, "0", 1},
      {"vanished in a death run", 1, -1, 1, "1", 1},
  };
  for (const Case& k : cases) {
    // Assigning keeps the engine's address, which the world's services point to, and resets its
    // log and script. That is why the kill and vanish indexes are set after it. SetUp then builds
    // the character anew, as the last case may have left it dead.
    scripted = ScriptedFlowEngine{};
    SetUp();
    scripted.nKillAt = k.nKillAt;
    scripted.nVanishAt = k.nVanishAt;
    EXPECT_EQ(c.RunFlowWalk(k.bDeathRun), k.nResult) << k.name;
    EXPECT_EQ(scripted.stepped, k.stepped) << k.name;
    // Begin and end stay paired even when the walk stops early; otherwise a dead character would
    // remain the current actor.
    EXPECT_EQ(scripted.nBegins, 1) << k.name;
    EXPECT_EQ(scripted.nEnds, 1) << k.name;
    EXPECT_EQ(scripted.pActor, nullptr) << k.name;
  }
}

TEST_F(CharaFlowWalkTest, SkipsPausedStopsFinishedAndEmptyFlows) {
  c.m_FlowRuns[0].bPaused = 1;
  c.m_FlowRuns[2].bStoppedForEver = 1;
  // Flow 1 answers that it has finished. Being paused only skips flow 0, which goes on running;
  // flow 2 is stopped for good and is not stepped.
  scripted.results = {0, 1, 0};
  EXPECT_EQ(c.RunFlows(), 0);
  EXPECT_EQ(scripted.stepped, "1");
  EXPECT_EQ(c.m_FlowRuns[1].bRunning, 0) << "a finished flow stops";
  EXPECT_EQ(c.m_FlowRuns[0].bRunning, 1);

  // By now flow 1 has finished and flow 2 is stopped for good, so flow 0 is the only candidate,
  // and the empty log shows it is stopped without a step.
  c.m_FlowRuns[0].bPaused = 0;
  c.m_FlowRuns[0].vecCmdRuns.clear();
  scripted.stepped.clear();
  c.RunFlows();
  EXPECT_EQ(c.m_FlowRuns[0].bRunning, 0) << "a running flow without commands stops";
  EXPECT_EQ(scripted.stepped, "");
}

TEST_F(CharaFlowWalkTest, CarriesOutPendingRemovalsAndFlagClearsAtTheEnd) {
  // Removing a run during the walk would shift the indexes of those behind it. The requests are
  // only marks until the last flow has been stepped, and then the run and its definition entry go
  // together, so the two lists keep matching indexes.
  c.m_FlowRuns[0].bDeleteRequest = 1;
  c.m_FlowRuns[2].bDeleteRequest = 1;
  c.m_bFlowRemovePending = 1;
  // Both flags are set but only flag 4 is marked for clearing, so flag 3 must survive. The clear
  // mark itself is used up, or it would wipe the flag again later.
  c.m_FlowFlags[3] = c.m_FlowFlags[4] = 1;
  c.m_FlowFlagClears[4] = 1;
  c.m_bFlagClearPending = 1;
  c.RunFlows();
  EXPECT_EQ(scripted.stepped, "012") << "removal waits for the end of the walk";
  ASSERT_EQ(c.m_FlowRuns.size(), 1u);
  EXPECT_EQ(c.m_Def.vecFlows[0].nTrigger, 3);
  EXPECT_EQ(c.m_bFlowRemovePending, 0);
  EXPECT_EQ(c.m_FlowFlags[3], 1);
  EXPECT_EQ(c.m_FlowFlags[4], 0);
  EXPECT_EQ(c.m_FlowFlagClears[4], 0);
  EXPECT_EQ(c.m_bFlagClearPending, 0);
}

TEST_F(CharaFlowWalkTest, ResetsMotionSwitchesAndPicksTheRestingAnimation) {
  c.m_bMoveCancelled = 1;
  c.bFrictionX = c.bFrictionY = 0;
  c.m_nFlyChangeWait = 2;
  c.anime.nAnime = 5;
  c.RunFlows();
  EXPECT_EQ(c.m_bMoveCancelled, 0);
  EXPECT_EQ(c.bFrictionX, 1);
  EXPECT_EQ(c.bFrictionY, 1);
  EXPECT_EQ(c.m_nFlyChangeWait, 1);
  EXPECT_EQ(c.anime.nAnime, 0) << "unmoved walker rests";

  c.anime.nAnime = 5;
  // The last flow sets the moved mark, so the resting animation can only be chosen correctly after
  // all flows have been stepped.
  scripted.nMoveAt = 2;
  c.RunFlows();
  EXPECT_EQ(c.anime.nAnime, 5) << "a moved character keeps its animation";
  EXPECT_EQ(c.m_nFlyChangeWait, 0);
}

TEST_F(CharaTest, FlowWalkStartsFromTheScrollSpeedWhenSynchronised) {
  world.ScrollX.dSpeed = 1.5;
  world.ScrollY.dSpeed = -0.5;
  // A synchronised flyer takes the scroll speed on both axes, a walker only on x, keeping its own
  // fall speed of 9. Without synchronising, or under bCompat214, the speeds that would have been
  // taken start at 0. The character has no flows, so nothing else changes them.
  struct Case {
    int bCompat214, bSync, nMoveMode;
    double dVX, dVY;
  };
  const Case cases[] = {
      {0, 1, 1, 1.5, -0.5}, {0, 1, 0, 1.5, 9}, {0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 0, 0, 9},
  };
  for (const Case& k : cases) {
    world.m_Compat.bCompat214 = k.bCompat214;
    cChara c;
    Make(c, Def(k.nMoveMode));
    c.bScrollSync = k.bSync;
    c.dVX = c.dVY = 9;
    c.RunFlows();
    EXPECT_EQ(c.dVX, k.dVX) << k.bCompat214 << k.bSync << k.nMoveMode;
    EXPECT_EQ(c.dVY, k.dVY) << k.bCompat214 << k.bSync << k.nMoveMode;
  }
}

// ---- jump ----

TEST_F(CharaTest, JumpCommandStartsWaitsGivesUpAndEndsOnLanding) {
  // A jump starts only when the character is not falling, not jump-locked and has an air count of
  // 0. An expected dVY of 0 means no jump started, and nFramesLeft of 0 that the command is over.
  // Giving up also sets the jumped mark. Under bCompat749 the command neither gives up nor reads
  // that mark, and the sound mode does not silence it off screen.
  struct Case {
    const char* name;
    int bCompat749, bFalling, bJumpLock, nAirCount, bJumped, nElapsed, bStanding, nSoundMode, bOnScreen;
    double dVY;
    int bJumpedAfter, nFramesLeft, nSounds;
  };
  const Case cases[] = {
      {"jumps", 0, 0, 0, 0, 0, 0, 1, 0, 0, -7, 1, 10, 1},
      {"falling: waits", 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 10, 0},
      {"jump-locked: waits", 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 10, 0},
      {"in the air: waits", 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 10, 0},
      {"falling for 4 frames: gives up", 0, 1, 1, 0, 0, 4, 0, 0, 0, 0, 1, 0, 0},
      {"jumped, still in the air", 0, 0, 0, 3, 1, 9, 0, 0, 0, 0, 1, 10, 0},
      {"jumped, landed: ends", 0, 0, 1, 0, 1, 9, 1, 0, 0, 0, 1, 0, 0},
      {"off screen, sound mode 1: silent", 0, 0, 0, 0, 0, 0, 1, 1, 0, -7, 1, 10, 0},
      {"on screen, sound mode 1", 0, 0, 0, 0, 0, 0, 1, 1, 1, -7, 1, 10, 1},
      {"old: falling does nothing", 1, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 10, 0},
      {"old: sound whatever the screen", 1, 0, 0, 0, 0, 0, 1, 1, 0, -7, 1, 10, 1},
      {"old: the jumped mark is not read", 1, 0, 0, 0, 1, 0, 1, 0, 0, -7, 1, 10, 1},
  };
  cFlowCommand command;
  command.nKind = 10;
  command.nSound = 12;
  for (const Case& k : cases) {
    world.m_Compat.bCompat749 = k.bCompat749;
    sound.requests.clear();
    cChara c;
    Make(c, Def());
    c.m_bFalling = k.bFalling;
    c.m_bJumpLock = k.bJumpLock;
    c.m_nAirCount = k.nAirCount;
    c.m_bOnChara = k.bStanding;
    c.bOnScreen = k.bOnScreen;
    command.nSoundMode = static_cast<std::int8_t>(k.nSoundMode);
    cFlowCmdRun run;
    run.pCmd = &command;
    run.dSpeed = -7;
    run.nFramesLeft = 10;
    run.bJumped = k.bJumped;
    run.nElapsed = k.nElapsed;
    // Starting from 0 makes a speed of -7 proof that this call began the jump.
    c.dVY = 0;
    c.Jump(run);
    EXPECT_EQ(c.dVY, k.dVY) << k.name;
    EXPECT_EQ(run.bJumped, k.bJumpedAfter) << k.name;
    EXPECT_EQ(run.nFramesLeft, k.nFramesLeft) << k.name;
    EXPECT_EQ(static_cast<int>(sound.requests.size()), k.nSounds) << k.name;
    const bool started = k.dVY != 0;
    EXPECT_EQ(c.m_bJumping, started ? 1 : 0) << k.name;
    EXPECT_EQ(c.m_bJumpTop, started ? 1 : 0) << k.name;
    if (started) {
      EXPECT_EQ(c.m_bOnChara, 0) << k.name;
    }
    // Both ways of ending the command start with the lock set in their cases, so this shows that
    // ending releases it and the next jump is not held back.
    if (k.nFramesLeft == 0) {
      EXPECT_EQ(c.m_bJumpLock, 0) << k.name;
    }
  }
  // The log is cleared at the start of each case, so this is the request of the last one; its
  // number 12 comes from the command.
  EXPECT_EQ(sound.requests.back(), (SoundRequest{SoundRequest::kDatabase, 12, 0}));
}

TEST_F(CharaTest, GivingUpCountsFramesOfSubSteps) {
  world.m_nSubSteps = 3;
  cFlowCommand command;
  cChara c;
  Make(c, Def());
  c.m_bFalling = 1;
  cFlowCmdRun run;
  run.pCmd = &command;
  run.nFramesLeft = 10;
  // nElapsed counts sub-steps. At 3 a frame the limit of 4 frames is 12 sub-steps, so 11 must
  // still wait.
  run.nElapsed = 11;
  c.Jump(run);
  EXPECT_EQ(run.nFramesLeft, 10) << "11 sub-steps are not yet 4 frames";
  run.nElapsed = 12;
  c.Jump(run);
  EXPECT_EQ(run.nFramesLeft, 0);
}

// ---- waking ----

TEST_F(CharaTest, WakeRangeTestsOnlyTheAxesNotIgnored) {
  // The view shows world x 320..959, y 320..799.
  struct Case {
    // At y 40 the character ends at 63, far above the view's top at 320; at x 1200 it is right of
    // the view's last column, 959. Each kind forgives only its own axis, so kind 2 still fails at
    // y 40.
    int nKind;
    double dX, dY;
    int nResult;
  };
  const Case cases[] = {
      {0, 500, 500, 1},  {0, 500, 40, 0},  // far above
      {1, 500, 40, 1},                     // kind 1 ignores the vertical axis
      {1, 1200, 500, 0}, {2, 1200, 500, 1}, {2, 500, 40, 0}, {3, 2000, 20, 1},
  };
  for (const Case& k : cases) {
    cCharaData d = Def();
    d.nActiveRange = static_cast<std::int8_t>(k.nKind);
    d.bWakeByGroup = 1;
    d.nWakeGroup = 7;
    cChara c;
    Make(c, d);
    c.dX = k.dX;
    c.dY = k.dY;
    // The far corner is set by hand along with the near one, inclusive for a 16 x 24 body, since
    // no step runs here to derive it.
    c.dX2 = k.dX + 15;
    c.dY2 = k.dY + 23;
    tWakeGroupFlags flags{};
    EXPECT_EQ(c.TestWakeRange(flags), k.nResult) << k.nKind << " " << k.dX << "," << k.dY;
    EXPECT_EQ(c.m_bInWakeRange, k.nResult);
    EXPECT_EQ(flags[7], k.nResult) << "the group is marked when in range";
  }
}

TEST_F(CharaTest, UpdateAwakeActsInRangeByGroupOrToFinishAJumpOrFall) {
  // Out of range, the group flag counts only for a character that wakes by group. A walker may
  // finish a jump, but a fall keeps it acting only if it had been awake before, so one that never
  // woke hangs asleep even with m_bFalling set.
  struct Case {
    const char* name;
    int bInRange, bByGroup, bGroupFlag, nMoveMode, bJumping, bWoken, bFalling;
    int nResult;
  };
  const Case cases[] = {
      {"in range", 1, 0, 0, 0, 0, 0, 0, 1},
      {"group flag set", 0, 1, 1, 0, 0, 0, 0, 1},
      {"group flag set, not by group", 0, 0, 1, 0, 0, 0, 0, 0},
      {"asleep", 0, 1, 0, 0, 0, 0, 0, 0},
      {"finishing a jump", 0, 0, 0, 0, 1, 0, 0, 1},
      {"flyer never finishes a jump", 0, 0, 0, 1, 1, 0, 0, 0},
      {"was awake and falls", 0, 0, 0, 0, 0, 1, 1, 1},
      {"never woke, falls", 0, 0, 0, 0, 0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    cCharaData d = Def(k.nMoveMode);
    d.bWakeByGroup = static_cast<std::int8_t>(k.bByGroup);
    d.nWakeGroup = 59;
    cChara c;
    Make(c, d);
    c.m_bInWakeRange = k.bInRange;
    c.m_bJumping = k.bJumping;
    c.m_bWoken = k.bWoken;
    c.m_bFalling = k.bFalling;
    tWakeGroupFlags flags{};
    flags[59] = static_cast<std::uint8_t>(k.bGroupFlag);
    EXPECT_EQ(c.UpdateAwake(flags), k.nResult) << k.name;
    // The woken mark outlasts the call because the fall rule reads it on later ones.
    EXPECT_EQ(c.m_bWoken, k.nResult || k.bWoken) << k.name;
  }
}

TEST_F(CharaTest, WakeModeOneKeepsACharacterAwakeOffScreen) {
  for (int mode : {0, 1}) {
    cCharaData d = Def();
    d.nWakeMode = static_cast<std::int8_t>(mode);
    cChara c;
    Make(c, d);
    c.PlaceAtTile(5, 5);
    tWakeGroupFlags flags{};
    ASSERT_EQ(c.TestWakeRange(flags), 1);
    ASSERT_EQ(c.UpdateAwake(flags), 1);
    world.ScrollX.dPos += 2000;  // the view leaves it
    // A woken walker that falls stays awake for that reason alone, which would hide the difference
    // between the two modes.
    c.m_bFalling = 0;
    EXPECT_EQ(c.TestWakeRange(flags), mode) << mode;
    EXPECT_EQ(c.UpdateAwake(flags), mode) << mode;
    // Both rounds share one world, so the view must return before the next character is tested.
    world.ScrollX.dPos -= 2000;
  }
}

TEST_F(CharaTest, WakeGroupOutsideTheFlagsNeitherMarksNorWakes) {
  cCharaData d = Def();
  d.bWakeByGroup = 1;
  // The first index past the flags. Such a group must neither write nor read beyond the array,
  // while the range test itself still works.
  d.nWakeGroup = kWakeGroups;
  cChara c;
  Make(c, d);
  c.PlaceAtTile(5, 5);
  tWakeGroupFlags flags{};
  EXPECT_EQ(c.TestWakeRange(flags), 1);
  EXPECT_EQ(flags, tWakeGroupFlags{});
  // With range and fall ruled out only the group could wake the character, and every flag is set,
  // so reading any valid entry by mistake would show.
  c.m_bInWakeRange = 0;
  c.m_bFalling = 0;
  flags.fill(1);
  EXPECT_EQ(c.UpdateAwake(flags), 0);
}

// ---- held item icon ----

TEST_F(CharaTest, HeldItemIconIsAbsentSixtyFourFramesThenShownThirtyTwo) {
  cItemDef idef;
  cItem item;
  item.Setup(1, idef, 1, stage);
  cChara c;
  Make(c, Def(), &item);
  c.bOnScreen = 1;
  std::string pattern;
  // 192 frames are two full cycles of 64 + 32 = 96, so the counter must be back at 0 afterwards.
  for (int frame = 0; frame < 192; ++frame) pattern += c.StepHeldItemIcon() ? '#' : '.';
  const std::string cycle = std::string(64, '.') + std::string(32, '#');
  EXPECT_EQ(pattern, cycle + cycle);
  EXPECT_EQ(c.m_nItemIconCount, 0);

  c.geom.nScrX1 = 100;
  c.geom.nScrY1 = 200;
  int x = 0, y = 0;
  // The icon stands 8 dots right of the drawing rectangle's screen corner and 16 above it: 100 + 8
  // = 108 and 200 - 16 = 184.
  c.HeldItemIconAt(x, y);
  EXPECT_EQ(x, 108);
  EXPECT_EQ(y, 184);
}

TEST_F(CharaTest, HeldItemIconDoesNotCountWhileNotShown) {
  cItemDef idef;
  cItem item;
  item.Setup(1, idef, 1, stage);
  struct Case {
    const char* name;
    int bHeld, bOnScreen, bTransparent, bNotDrawn;
  };
  const Case cases[] = {
      {"no item", 0, 1, 0, 0}, {"off screen", 1, 0, 0, 0}, {"transparent", 1, 1, 1, 0}, {"item not drawn", 1, 1, 0, 1}};
  for (const Case& k : cases) {
    // Set before Make, because Setup copies the item and a later change would not reach the
    // character.
    item.m_Def.bNotDrawn = static_cast<std::int8_t>(k.bNotDrawn);
    cCharaData d = Def();
    d.bTransparent = static_cast<std::int8_t>(k.bTransparent);
    cChara c;
    Make(c, d, k.bHeld ? &item : nullptr);
    c.bOnScreen = k.bOnScreen;
    // 70 lies in the shown part of the cycle, past the 64 absent frames, so the answer 0 comes
    // from the condition and not from the count. The count must also stand still, so the cycle
    // resumes where it stopped.
    c.m_nItemIconCount = 70;
    EXPECT_EQ(c.StepHeldItemIcon(), 0) << k.name;
    EXPECT_EQ(c.m_nItemIconCount, 70) << k.name;
  }
}

}  // namespace
