// Player characters: set-up sizes and boxes, the hit-box display, the
// camera probes, the steps, the flow walk with its deferred flow changes,
// the key-controlled jump and an item's command list.
#include "world/player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// A flow engine that steps flows by a script and records what the player
// asks of it.
class ScriptedFlowEngine : public RecordingFlowEngine {
 public:
  // One line per call in call order, so a test can compare the whole sequence, including where the
  // walk begins and ends.
  std::vector<std::string> log;
  std::vector<int> changeImmediate;
  std::vector<int> itemResults;  // per item command, in order
  std::vector<int> itemKillsAt;  // command index at which HP drops to 0
  // Null means that nothing is deferred.
  cPlayer* pDeferOn = nullptr;   // the step of run 0 defers a change here
  int nKillOnStep = -1;          // run index whose step kills the player
  int nResizeOnStep = -1;        // run index whose step resizes the run vector
  std::size_t nResizeTo = 0;
  std::vector<int> finishRuns;  // run indexes whose step reports the end

  // The effects come in a fixed order: log, defer, kill, resize, and then the answer. One step can
  // therefore resize the runs and still report its own end.
  int StepFlow(cCharaBase& chara, cFlowRun& run) override {
    log.push_back("step " + std::to_string(run.nIndex));
    if (run.nIndex == 0 && pDeferOn) pDeferOn->DeferFlowChange(cFlowCommand());
    if (run.nIndex == nKillOnStep) chara.m_nHp = 0;
    const int index = run.nIndex;  // run may not outlive a resize
    // May move or destroy the element that run refers to, so the code below uses the saved index
    // alone.
    if (index == nResizeOnStep) chara.m_FlowRuns.resize(nResizeTo);
    for (int i : finishRuns)
      if (i == index) return 1;
    return 0;
  }
  void ChangeFlow(cCharaBase&, const cFlowCommand&, int immediate) override {
    log.push_back("change");
    changeImmediate.push_back(immediate);
  }
  void ApplyItemParamChanges(cFlowCommand& command, cPlayer&) override {
    log.push_back("arrange " + std::to_string(command.nKind));
  }
  // Any kill happens before the result is returned, so the caller sees both together. Commands
  // past the end of itemResults report 0, meaning go on.
  int RunItemCommand(cPlayer& player, cFlowCommand& command) override {
    const int i = static_cast<int>(itemCalls++);
    log.push_back("item " + std::to_string(command.nKind));
    for (int k : itemKillsAt)
      if (k == i) player.m_nHp = 0;
    return i < static_cast<int>(itemResults.size()) ? itemResults[static_cast<std::size_t>(i)] : 0;
  }
  void BeginFlowWalk(cCharaBase&) override { log.push_back("begin"); }
  void EndFlowWalk() override { log.push_back("end"); }

 private:
  // Counts over the engine's whole life and is not reset, so a test that needs command indexes
  // from 0 has to use a fresh engine.
  std::size_t itemCalls = 0;
};

class PlayerTest : public ::testing::Test {
 protected:
  WorldFixture f;
  ScriptedFlowEngine flow;
  cStage stage;
  // Setup keeps a pointer to element 0, so this vector must not grow or be replaced while a player
  // is in use. Tests change the keys in place.
  std::vector<PlayerInput> inputs = std::vector<PlayerInput>(1);

  void SetUp() override {
    f.world.m_Services.pFlow = &flow;
    // An empty field of 20 by 15 cells, which is 640 x 480 dots or one screen.
    LoadRows(std::vector<std::string>(15, std::string(20, '.')));
  }

  void LoadRows(const std::vector<std::string>& rows, GridOptions options = {}) {
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, options, &error)) << error;
    f.Load(stage);
    // A new stage can leave the scroll positions outside its range, so both axes are brought back
    // in before a player is added.
    f.world.ScrollX.Clamp();
    f.world.ScrollY.Clamp();
  }

  // Setup takes its sizes from the stage as it stands at this call, so a test sets the stage
  // fields first. After Players.clear() the returned reference is dead, which is why the loops
  // fetch a new player for each case.
  cPlayer& AddPlayer(cCharaData def = GridHero(), double x = 400, double y = 400) {
    f.world.Players.emplace_back();
    cPlayer& p = f.world.Players.back();
    p.Setup(0, def, x, y, nullptr, stage, inputs);
    // Written again after Setup so that the arithmetic in the tests starts from exactly these
    // coordinates.
    p.dX = x;
    p.dY = y;
    return p;
  }

  // With commands 0 the flow is empty, the case in which the walk stops a run without stepping it.
  static cFlow FlowOfTrigger(int trigger, int commands = 1) {
    cFlow flow;
    flow.nTrigger = static_cast<std::int8_t>(trigger);
    flow.vecCommands.assign(static_cast<std::size_t>(commands), cFlowCommand());
    return flow;
  }
};

// ---- input ----

TEST(PlayerInput, NewestRunsFollowTheBits) {
  // Index 0 is set when no direction is held and 10 when no button is; 9 is set for any direction.
  // Button bit n goes to 11 + n, so 0x80 sets 18 and 0x05 sets 11 and 13. Left and right together
  // cancel out to no single direction, yet 9 stays set.
  struct Case {
    std::uint16_t dirs, buttons;
    std::vector<int> pressed;  // indexes that are 1
  } cases[] = {
      {0, 0, {0, 10}},
      {PlayerInput::kLeft, 0, {1, 9, 10}},
      {PlayerInput::kUp | PlayerInput::kRight, 1, {7, 9, 11}},
      {PlayerInput::kDown | PlayerInput::kLeft, 0x80, {6, 9, 18}},
      {PlayerInput::kLeft | PlayerInput::kRight, 0x05, {9, 11, 13}},
  };
  for (const Case& c : cases) {
    PlayerInput in;
    in.nDirBits = c.dirs;
    in.nButtonBits = c.buttons;
    tNewestKeyRuns want{};
    for (int i : c.pressed) want[static_cast<std::size_t>(i)] = 1;
    EXPECT_EQ(in.NewestRuns(), want) << c.dirs << " " << c.buttons;
  }
}

// ---- set-up and sizes ----

TEST_F(PlayerTest, SetupSizesTheBodyFromTheWalkingOrFlyingSettings) {
  // The walking body stands on the cell's bottom: x (32 - 16) / 2 = 8, y 32 - 24 = 8. The flying
  // body is centred both ways: x (32 - 20) / 2 = 6, y (32 - 15) / 2 = 8.5, cut to 8.
  stage.nPlayerBodyW = 16, stage.nPlayerBodyH = 24, stage.bPlayerBodyBottom = 1;
  stage.nPlayerFlyBodyW = 20, stage.nPlayerFlyBodyH = 15, stage.bPlayerFlyBodyBottom = 0;
  struct Case {
    int moveMode, offX, offY, w, h, flyWait;
  } cases[] = {{0, 8, 8, 16, 24, 0}, {2, 6, 8, 20, 15, 2}};
  for (const Case& c : cases) {
    cCharaData def = GridHero();
    def.nMoveMode = static_cast<std::int8_t>(c.moveMode);
    // A scale of 0 would wipe out each size it multiplies; Setup raises it to 1, as checked below.
    def.nGiantScale = 0;
    cPlayer& p = AddPlayer(def);
    EXPECT_EQ(p.m_Def.nGiantScale, 1);
    EXPECT_EQ(p.bFlying, c.moveMode != 0);
    EXPECT_EQ(p.geom.nOffX, c.offX);
    EXPECT_EQ(p.geom.nOffY, c.offY);
    EXPECT_EQ(p.nHitW, c.w);
    EXPECT_EQ(p.nHitH, c.h);
    EXPECT_EQ(p.geom.nRectW, 32);
    EXPECT_EQ(p.m_nFlyChangeWait, c.flyWait);
    EXPECT_EQ(p.m_bMayRise, 1);
    EXPECT_EQ(p.m_dFloorAccelBase, 4.0);
    EXPECT_EQ(p.m_pInput, &inputs[0]);
    f.world.Players.clear();
  }
}

// Box offsets count from the body rectangle, not from the cell, so the body's own offset of 8 is
// taken off each time. The 12 x 8 attack box gets 16 - 6 - 8 = 2 across and 16 - 4 - 8 = 4 down.
TEST_F(PlayerTest, BodyBoxSourceAndCentredAttackAndPickupBoxes) {
  stage.nPlayerHitW = 10, stage.nPlayerHitH = 20, stage.bPlayerHitBottom = 1;
  stage.nPlayerAttackW = 12, stage.nPlayerAttackH = 8;
  stage.nPlayerPickupW = 6, stage.nPlayerPickupH = 4;
  stage.nPlayerShotW = 14, stage.nPlayerShotH = 2;
  // Walking body 16 x 24 bottom-aligned: drawing offsets 8, 8.
  struct Case {
    // 0 takes the hit size, 1 the attack size, 2 the shot size and 3 the whole 32 x 32 cell. The
    // whole cell reaches past the body on each side, so its offsets are -8.
    int source, offX, offY, w, h;
  } cases[] = {
      {0, 16 - 8 - 5, 32 - 8 - 20, 10, 20},
      {1, 16 - 8 - 6, 16 - 8 - 4, 12, 8},
      {2, 16 - 8 - 7, 16 - 8 - 1, 14, 2},
      {3, 16 - 8 - 16, 16 - 8 - 16, 32, 32},
  };
  for (const Case& c : cases) {
    cCharaData def = GridHero();
    def.nBlockHitBox = static_cast<std::int8_t>(c.source);
    cPlayer& p = AddPlayer(def);
    EXPECT_EQ(p.m_BodyBox.nOffX, c.offX) << c.source;
    EXPECT_EQ(p.m_BodyBox.nOffY, c.offY) << c.source;
    EXPECT_EQ(p.m_BodyBox.nW, c.w) << c.source;
    EXPECT_EQ(p.m_BodyBox.nH, c.h) << c.source;
    EXPECT_EQ(p.m_AttackBox.nOffX, 16 - 6 - 8);
    EXPECT_EQ(p.m_AttackBox.nOffY, 16 - 4 - 8);
    EXPECT_EQ(p.m_PickupBox.nOffX, 16 - 3 - 8);
    EXPECT_EQ(p.m_PickupBox.nOffY, 16 - 2 - 8);
    f.world.Players.clear();
  }
}

// Each box keeps unscaled base values and derives the scaled ones from them, so applying a scale
// again does not multiply it twice.
TEST_F(PlayerTest, GiantScaleScalesBoxesFromTheirBases) {
  cCharaData def = GridHero();
  def.nGiantScale = 2;
  cPlayer& p = AddPlayer(def);
  EXPECT_EQ(p.nHitW, 32);
  EXPECT_EQ(p.m_AttackBox.nW, 2 * p.m_AttackBox.nBaseW);
  EXPECT_EQ(p.m_PickupBox.nOffX, 2 * p.m_PickupBox.nBaseOffX);
  EXPECT_EQ(p.m_BodyBox.nH, 2 * p.m_BodyBox.nBaseH);
  // The edges are worked out from position, offset and size, one axis per call, so both calls are
  // needed before they are read.
  p.UpdateHitBoxX();
  p.UpdateHitBoxY();
  const int x = static_cast<int>(p.dX), y = static_cast<int>(p.dY);
  EXPECT_EQ(p.m_PickupBox.dLeft, x + p.m_PickupBox.nOffX);
  // Right and bottom edges are inclusive, hence the - 1.
  EXPECT_EQ(p.m_PickupBox.dRight, x + p.m_PickupBox.nOffX + p.m_PickupBox.nW - 1);
  EXPECT_EQ(p.m_AttackBox.dBottom, y + p.m_AttackBox.nOffY + p.m_AttackBox.nH - 1);
}

TEST_F(PlayerTest, FlyingToWalkingStopsTheMotion) {
  cCharaData def = GridHero();
  def.nMoveMode = 2;
  cPlayer& p = AddPlayer(def);
  // Setup leaves a wait of 2 for a flying player. Clearing it makes a fresh wait visible.
  p.m_nFlyChangeWait = 0;
  p.dVX = p.dVY = p.dAX = p.dAY = 1.5;
  // Asking for the mode already in force must leave both wait and motion alone. A real change
  // starts the wait again and clears speed and acceleration.
  p.SetFlying(2, 0);  // no change
  EXPECT_EQ(p.m_nFlyChangeWait, 0);
  EXPECT_EQ(p.dVX, 1.5);
  p.SetFlying(0, 0);
  EXPECT_EQ(p.m_nFlyChangeWait, 2);
  EXPECT_EQ(p.dVX, 0);
  EXPECT_EQ(p.dAY, 0);
  EXPECT_EQ(p.m_Def.nMoveMode, 0);
}

// ---- hit-box display ----

TEST_F(PlayerTest, PartsAreSortedLargestFirstWithTheirColours) {
  // Kind 1, the body box, covers 900 dots against 384 for kind 0, the rectangle, so it comes
  // first. Drawn in this order, a large part cannot cover a smaller one.
  stage.nPlayerHitW = 30, stage.nPlayerHitH = 30;  // body box larger than the 16 x 24 rectangle
  stage.nPlayerHitShow = 2, stage.nPlayerHitColour = 3;
  stage.nPlayerPickupShow = 1, stage.nPlayerPickupColour = 7;
  cPlayer& p = AddPlayer();
  ASSERT_EQ(p.m_Parts.size(), 4u);
  std::vector<int> kinds;
  for (const PlayerPart& part : p.m_Parts) kinds.push_back(part.nKind);
  EXPECT_EQ(kinds, (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(p.m_Parts[0].nMode, 2);
  // Colours are 208 + 4 * choice: choice 3 gives 220 and choice 7 gives 236.
  EXPECT_EQ(p.m_Parts[0].nColour, 208 + 12);
  EXPECT_EQ(p.m_Parts[2].nMode, 1);
  EXPECT_EQ(p.m_Parts[2].nColour, 208 + 28);
  EXPECT_EQ(p.m_Parts[1].nColour, 208);
}

// ---- camera, screen rectangle, steps ----

TEST_F(PlayerTest, ProbeMapXCentresTheViewWithinTheAxis) {
  // A map 40 cells wide leaves room to scroll; at 20 cells the view would fill it.
  LoadRows(std::vector<std::string>(15, std::string(40, '.')));
  cPlayer& p = AddPlayer();
  cScrollAxis& ax = f.world.ScrollX;
  struct Case {
    double x;
    // Half the view less half the 16-dot body puts the player in the middle: 700.25 - 312 =
    // 388.25, with the fraction kept. Near either end the view stops at the axis limit.
    double scroll;
  } cases[] = {
      {700.25, 700.25 - (320 - 8)},
      {100, static_cast<double>(ax.nMin)},
      {ax.nMax - 10.0, ax.nMax - 640.0},
  };
  for (const Case& c : cases) {
    p.dX = c.x;
    p.ProbeMapX();
    EXPECT_EQ(ax.dPos, c.scroll) << c.x;
  }
  // An axis that scrolls by itself is not moved by the player.
  ax.bAuto = 1;
  ax.dPos = 400;
  p.dX = 700;
  p.ProbeMapX();
  EXPECT_EQ(ax.dPos, 400);
}

TEST_F(PlayerTest, ScreenRectTruncatesByTheAxisKind) {
  cPlayer& p = AddPlayer();
  // Without automatic scrolling the whole difference is cut once: 400.7 - 320.5 - 8 = 72.2 becomes
  // 72. With it, position and scroll are cut separately before the subtraction.
  p.dX = 400.7;
  f.world.ScrollX.dPos = 320.5;
  p.UpdateScreenRect();
  EXPECT_EQ(p.geom.nScrX1, static_cast<int>(400.7 - 320.5 - 8));  // 72
  f.world.ScrollX.bAuto = 1;
  p.UpdateScreenRect();
  EXPECT_EQ(p.geom.nScrX1, 400 - 320 - 8);
  EXPECT_EQ(p.geom.nScrX2, p.geom.nScrX1 + 31);
}

// Knockback takes the place of the acceleration: 2.5 wins over 1. Otherwise the acceleration is
// added to the speed, and the result is held to 6, as 5 + 3 shows.
TEST_F(PlayerTest, StepXKnockbackFloorsAndTheLimit) {
  struct Case {
    double knock, ax, vx;
    int floorEffect;
    double floorValue;
    // With floor value 2.0 the acceleration 1 grows by (2 - 1) * 4 / 60 to about 1.067. With -100
    // it would come to about -5.7, a push backwards, so it is held at 0.
    double wantVX;
  } cases[] = {
      {2.5, 1, 0, 0, 0, 2.5},
      {0, 1, 0.5, 0, 0, 1.5},
      {0, 1, 0.5, 3, 2.0, 0.5 + (1 + (2.0 - 1) * (4.0 / 1 / 60))},
      {0, -1, 0, 3, 0.5, -1 - (0.5 - 1) * (4.0 / 1 / 60)},
      {0, 1, 0, 3, -100.0, 0},  // the floor may stop, never reverse
      {0, 3, 5, 0, 0, 6},
  };
  for (const Case& c : cases) {
    cPlayer& p = AddPlayer();
    // Friction would change the speed as well and blur the expected values.
    p.dFriction = 0;
    p.m_dKnockX = c.knock;
    p.dAX = c.ax;
    p.dVX = c.vx;
    p.m_nFloorEffect = c.floorEffect;
    p.m_nFloorEffectSteps = c.floorEffect ? 1 : 0;
    p.m_dFloorValue = c.floorValue;
    EXPECT_EQ(p.StepX(), 0);
    EXPECT_EQ(p.dVX, c.wantVX) << c.ax << " " << c.floorEffect;
    EXPECT_EQ(p.dX, 400 + c.wantVX);
    f.world.Players.clear();
  }
}

// A walking player who drops out gets 7, whether past the stage's end or past the map's, while
// leaving at the top gives 3. A flying player at the same low position gets 0.
TEST_F(PlayerTest, StepYRenamesOnlyAWalkingPlayersFallOutOfTheStage) {
  // The map is 35 rows (1120 dots); the stage ends at 800.
  struct Case {
    const char* name;
    int moveMode;
    double y, vy;
    int result;
  } cases[] = {
      {"walking, below the stage", 0, 790, 1, 7}, {"walking, out of the map", 0, 1100, 1, 7},
      {"walking, above the map", 0, 2, -5, 3},    {"walking, inside", 0, 500, 1, 0},
      {"flying, below the stage", 2, 790, 1, 0},  // kept on the screen, never 8
  };
  for (const Case& c : cases) {
    cCharaData def = GridHero();
    def.nMoveMode = static_cast<std::int8_t>(c.moveMode);
    cPlayer& p = AddPlayer(def, 400, c.y);
    p.dVY = c.vy;
    EXPECT_EQ(p.StepY(), c.result) << c.name;
    f.world.Players.clear();
  }
}

// ---- flow walk ----

TEST_F(PlayerTest, DeferredFlowChangeWaitsForTheEndOfTheWalk) {
  // A change during the walk could replace the runs being walked. It is therefore queued: step 1
  // still runs on the old flows, and the change comes after the walk has ended.
  cCharaData def = GridHero();
  def.vecFlows = {FlowOfTrigger(0), FlowOfTrigger(0)};
  cPlayer& p = AddPlayer(def);
  for (cFlowRun& run : p.m_FlowRuns) run.bRunning = 1;
  flow.pDeferOn = &p;
  // Drops whatever was logged during set-up, so that the comparison covers the walk alone.
  flow.log.clear();
  EXPECT_EQ(p.RunFlows(), 0);
  EXPECT_EQ(flow.log, (std::vector<std::string>{"begin", "step 0", "step 1", "end", "change"}));
  EXPECT_EQ(flow.changeImmediate, (std::vector<int>{1}));
  // The queue has to be empty again, or the next walk would repeat the change.
  EXPECT_TRUE(p.m_DeferredFlowCmds.empty());
}

// With deathRun set, only flows with the died trigger are stepped. In a normal walk, HP 0 after an
// ordinary flow ends it at once, but after a died flow the remaining runs still get their step.
// Both return 1.
TEST_F(PlayerTest, DeathRunAndDeathEndTheWalk) {
  struct Case {
    int deathRun, killOn, result;
    std::vector<std::string> steps;
  } cases[] = {
      {0, -1, 0, {"step 0", "step 1", "step 2"}},
      {1, -1, 0, {"step 1"}},                     // only the died flow
      {0, 0, 1, {"step 0"}},                      // HP 0: the walk ends at once
      {0, 1, 1, {"step 0", "step 1", "step 2"}},  // a died flow does not end it
  };
  for (const Case& c : cases) {
    cCharaData def = GridHero();
    def.vecFlows = {FlowOfTrigger(0), FlowOfTrigger(kTrigDied), FlowOfTrigger(0)};
    cPlayer& p = AddPlayer(def);
    // With all runs started, any run that is not stepped was left out by the walk itself.
    for (cFlowRun& run : p.m_FlowRuns) run.bRunning = 1;
    flow.nKillOnStep = c.killOn;
    flow.log.clear();
    EXPECT_EQ(p.RunFlowWalk(c.deathRun), c.result);
    std::vector<std::string> steps;
    for (const std::string& s : flow.log)
      if (s.rfind("step", 0) == 0) steps.push_back(s);
    EXPECT_EQ(steps, c.steps) << c.deathRun << " " << c.killOn;
    // The end call must also come when the walk is cut short, to match the begin call.
    EXPECT_EQ(flow.log.back(), "end");
    f.world.Players.clear();
  }
}

// Run 0 was never started. Run 1 is stopped without a step, run 2 stays running because a pause is
// no end, and run 3 is stopped because its step reports the end.
TEST_F(PlayerTest, WalkSkipsIdleStopsEmptyAndFinishedRuns) {
  cCharaData def = GridHero();
  def.vecFlows = {FlowOfTrigger(0), FlowOfTrigger(0, 0), FlowOfTrigger(0), FlowOfTrigger(0)};
  cPlayer& p = AddPlayer(def);
  p.m_FlowRuns[1].bRunning = 1;  // no commands: stopped
  p.m_FlowRuns[2].bRunning = 1;  // paused: skipped
  p.m_FlowRuns[2].bPaused = 1;
  p.m_FlowRuns[3].bRunning = 1;  // finishes
  flow.finishRuns = {3};
  flow.log.clear();
  p.RunFlows();
  EXPECT_EQ(flow.log, (std::vector<std::string>{"begin", "step 3", "end"}));
  EXPECT_EQ(p.m_FlowRuns[1].bRunning, 0);
  EXPECT_EQ(p.m_FlowRuns[2].bRunning, 1);
  EXPECT_EQ(p.m_FlowRuns[3].bRunning, 0);
}

// Another player's flow changes apply at once, inside the step: the walk
// must stop the finished flow where it now is, and not run off the end.
TEST_F(PlayerTest, WalkSurvivesAStepThatGrowsOrEmptiesTheRunVector) {
  struct Case {
    // At 256 the added runs are idle, so only step 1 follows. At 0 no run is left, and the walk
    // has to check the size again before it goes on.
    std::size_t resizeTo;
    std::vector<std::string> steps;
  } cases[] = {{256, {"step 0", "step 1"}}, {0, {"step 0"}}};
  for (const Case& c : cases) {
    cCharaData def = GridHero();
    def.vecFlows = {FlowOfTrigger(0), FlowOfTrigger(0)};
    cPlayer& p = AddPlayer(def);
    // Asks for no spare room, so that growing to 256 has to move the elements and a kept reference
    // would dangle.
    p.m_FlowRuns.shrink_to_fit();
    for (cFlowRun& run : p.m_FlowRuns) run.bRunning = 1;
    flow.nResizeOnStep = 0;
    flow.nResizeTo = c.resizeTo;
    flow.finishRuns = {0};
    flow.log.clear();
    EXPECT_EQ(p.RunFlows(), 0);
    std::vector<std::string> steps;
    for (const std::string& s : flow.log)
      if (s.rfind("step", 0) == 0) steps.push_back(s);
    EXPECT_EQ(steps, c.steps) << c.resizeTo;
    // Has to hold before run 0 is read below.
    ASSERT_EQ(p.m_FlowRuns.size(), c.resizeTo);
    if (c.resizeTo) {
      EXPECT_EQ(p.m_FlowRuns[0].bRunning, 0) << "the finished flow is stopped in the moved vector";
    }
    f.world.Players.clear();
  }
}

// Normally sync decides whether the scroll speed is taken or 0. With bCompat214 set, flying
// decides instead: a flying player takes it even without sync, and a walking one gets 0 even with
// it.
TEST_F(PlayerTest, WalkSetsTheBaseSpeedsAndResetsTheJump) {
  struct Case {
    int compat214, flying, sync;
    double wantVX, wantVY;
  } cases[] = {
      {0, 0, 1, 1.5, 9}, {0, 2, 1, 1.5, 2.5}, {0, 2, 0, 0, 0}, {0, 0, 0, 0, 9}, {1, 2, 0, 1.5, 2.5}, {1, 0, 1, 0, 9},
  };
  for (const Case& c : cases) {
    f.world.m_Compat.bCompat214 = c.compat214;
    cCharaData def = GridHero();
    def.nMoveMode = static_cast<std::int8_t>(c.flying);
    cPlayer& p = AddPlayer(def);
    f.world.ScrollX.dSpeed = 1.5;
    f.world.ScrollY.dSpeed = 2.5;
    f.world.ScrollX.bAtLimit = f.world.ScrollY.bAtLimit = 0;
    p.bScrollSync = c.sync;
    // A 9 in the result shows an untouched speed. Walking leaves the vertical speed alone, since
    // that belongs to jump and fall.
    p.dVX = p.dVY = 9;
    // The next three fields hold left-over jump state, and a walk must put each back to its
    // resting value. The fly wait only counts down by one.
    p.m_nJumpHold = 3;
    p.m_bMayRise = 0;
    p.m_bJumpLock = 1;
    p.m_nFlyChangeWait = 2;
    p.RunFlows();
    EXPECT_EQ(p.dVX, c.wantVX) << c.compat214 << c.flying << c.sync;
    EXPECT_EQ(p.dVY, c.wantVY) << c.compat214 << c.flying << c.sync;
    EXPECT_EQ(p.m_nJumpHold, 0);
    EXPECT_EQ(p.m_bMayRise, 1);
    EXPECT_EQ(p.m_bJumpLock, 0);
    EXPECT_EQ(p.m_nFlyChangeWait, 1);
    f.world.Players.clear();
  }
}

// ---- jump ----

class PlayerJump : public PlayerTest {
 protected:
  // Runs hold plain pointers to this key and to the command below, so both live in the fixture and
  // outlast the player.
  cKeyCondition key;
  cFlowCommand command;
  cFlowRun flowRun;

  // A flow of one jump command with a key condition on button 1.
  cPlayer& JumpingPlayer(int kind, int budget, double speed) {
    cPlayer& p = AddPlayer();
    p.m_bFalling = 0;
    key.vecKeyStates.assign(cKeyCondition::kKeyCount, 0);
    // Index 11 is the first button, the same index that NewestRuns sets for button bit 0.
    key.vecKeyStates[11] = 1;
    key.nMode = 0;
    command.vecParams = {kind, 40, 6, 10, 2};
    command.nSound = 5;
    // Starts from a blank run, since a table test calls this helper once per case.
    flowRun = cFlowRun();
    flowRun.vecKeyConds = {&key};
    flowRun.vecCmdRuns.resize(1);
    flowRun.vecCmdRuns[0].pCmd = &command;
    flowRun.vecCmdRuns[0].nBudget = budget;
    flowRun.vecCmdRuns[0].dSpeed = speed;
    // Stores a copy, so tests read the state through Run() and not from flowRun.
    p.m_FlowRuns.push_back(flowRun);
    return p;
  }
  // Takes the last run, where JumpingPlayer put it. The reference holds until the runs change.
  cFlowCmdRun& Run(cPlayer& p) { return p.m_FlowRuns.back().vecCmdRuns[0]; }
  // One sub-step of the jump command with button 1 held or not, then gravity.
  void SubStep(cPlayer& p, bool held) {
    inputs[0].nButtonBits = held ? 1 : 0;
    // Jump acts once per sub-step and this flag marks it as done. Clearing it starts a new
    // sub-step.
    p.m_bJumpHandled = 0;
    p.Jump(Run(p));
    p.dVY += 1.0;
  }
};

// The first sub-step sets the speed to -20, and four times gravity makes it -16. Release
// multiplies that once by 0.3 to -4.8, then gravity gives -3.8. The second release finds the top
// flag set and only gravity acts. The sound plays once, at the start.
TEST_F(PlayerJump, ReleasingEarlyCutsTheRiseOnce) {
  cPlayer& p = JumpingPlayer(1, 10, -20);
  for (int i = 0; i < 4; ++i) SubStep(p, true);
  EXPECT_EQ(Run(p).bJumped, 1);
  EXPECT_EQ(p.dVY, -16);
  SubStep(p, false);
  EXPECT_EQ(p.dVY, -16 * 0.3 + 1);
  EXPECT_EQ(p.m_bJumpTop, 1);
  SubStep(p, false);
  EXPECT_EQ(p.dVY, -16 * 0.3 + 2);
  EXPECT_EQ(f.sound.requests, (std::vector<SoundRequest>{{SoundRequest::kDatabase, 5, 0}}));
}

// Ten held sub-steps use up the budget of 10, and the speed goes from -20 to -10. The rise is
// already over, so the later release brings no cut, just gravity.
TEST_F(PlayerJump, HoldingForTheBudgetEndsTheRiseWithoutACut) {
  cPlayer& p = JumpingPlayer(1, 10, -20);
  for (int i = 0; i < 10; ++i) SubStep(p, true);
  EXPECT_EQ(p.m_bJumpTop, 1);
  EXPECT_EQ(p.m_bMayRise, 0);
  EXPECT_EQ(p.dVY, -10);
  SubStep(p, false);
  EXPECT_EQ(p.dVY, -9);
}

// No button is set here, so kind 0 jumps without asking for the key. Jump is called directly and
// adds no gravity, which leaves exactly -7 or an untouched 0.
TEST_F(PlayerJump, OnlyOncePerSubStepAndNeverWhileFallingOrFlying) {
  struct Case {
    int falling, flying, handled;
    int jumps;
  } cases[] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    cPlayer& p = JumpingPlayer(0, 10, -7);
    p.m_bFalling = c.falling;
    p.bFlying = c.flying;
    p.m_bJumpHandled = c.handled;
    p.Jump(Run(p));
    EXPECT_EQ(Run(p).bJumped, c.jumps) << c.falling << c.flying << c.handled;
    EXPECT_EQ(p.dVY, c.jumps ? -7 : 0);
    f.world.Players.clear();
  }
}

// Acceleration 4 gives height 6 and 1 gives 2; 2.5 lies halfway and gives 4. The sign does not
// matter, so both directions jump alike. Heights count in units of 16 dots.
TEST_F(PlayerJump, KindTwoHeightFollowsTheHorizontalSpeed) {
  struct Case {
    double ax;
    int height;
  } cases[] = {{4, 6}, {-2.5, 4}, {1, 2}};
  for (const Case& c : cases) {
    cPlayer& p = JumpingPlayer(2, 10, 0);
    p.dAX = c.ax;
    SubStep(p, true);
    EXPECT_EQ(Run(p).dSpeed, JumpSpeedForHeight(c.height * 16, 0)) << c.ax;
    f.world.Players.clear();
  }
}

TEST_F(PlayerJump, RidingJumpStartsOnlyOnTheLastSubStep) {
  // This stage has two sub-steps, so sub-step 1 is refused and sub-step 2 is the last.
  LoadRows(std::vector<std::string>(15, std::string(20, '.')), GridOptions{2, 1.0, {}});
  struct Case {
    int subStep;
    int jumped;
    // The factor is a float widened to double. The comparison is exact, and a plain 1.02 would
    // differ in the last digits.
    double vy;
  } cases[] = {{1, 0, 0}, {2, 1, -7 * static_cast<double>(1.02f)}};
  for (const Case& c : cases) {
    cPlayer& p = JumpingPlayer(0, 10, -7);
    p.m_bOnChara = 1;
    f.world.m_nSubStep = c.subStep;
    p.Jump(Run(p));
    EXPECT_EQ(Run(p).bJumped, c.jumped) << c.subStep;
    EXPECT_EQ(p.dVY, c.vy) << c.subStep;
    // A jump lets go of the ridden character; a refused one keeps the hold.
    EXPECT_EQ(p.m_bOnChara, c.jumped ? 0 : 1);
    f.world.Players.clear();
  }
}

// ---- items ----

TEST_F(PlayerTest, TakenItemsAreForgottenByKey) {
  cPlayer& p = AddPlayer();
  // Key 4 is listed twice, so forgetting it must remove each copy; one left behind would still
  // block the item.
  p.m_TakenItems = {4, 7, 4};
  EXPECT_EQ(p.MayTakeItem(4), 0);
  EXPECT_EQ(p.MayTakeItem(5), 1);
  p.ForgetTakenItem(4);
  EXPECT_EQ(p.MayTakeItem(4), 1);
  EXPECT_EQ(p.m_TakenItems, (std::list<std::int32_t>{7}));
}

// A result other than 0 is passed on and ends the list. A death ends it too and gives 2, although
// the command itself reported 0.
TEST_F(PlayerTest, ItemCommandListStopsOnDeathOrAResult) {
  struct Case {
    std::vector<int> results;
    std::vector<int> killsAt;
    int want;
    int ran;
  } cases[] = {
      {{}, {}, 0, 3},
      {{}, {1}, 2, 2},     // the second command kills: the third never runs
      {{0, 1}, {}, 1, 2},  // a stage clear ends the list
  };
  for (const Case& c : cases) {
    // A new engine for each case, since the call counter has to start at 0 for the scripted
    // indexes to fit.
    ScriptedFlowEngine local;
    f.world.m_Services.pFlow = &local;
    local.itemResults = c.results;
    local.itemKillsAt = c.killsAt;
    cPlayer& p = AddPlayer();
    // HP must be above 0 at the start, so that only a scripted kill can end the list.
    p.m_nHp = 10;
    std::vector<cFlowCommand> commands(3);
    commands[0].nKind = 7;
    commands[1].nKind = 23;  // アレンジ: no pending changes applied to it
    commands[2].nKind = 20;
    EXPECT_EQ(p.RunItemCommands(commands), c.want);
    int ran = 0;
    for (const std::string& s : local.log) ran += s.rfind("item", 0) == 0;
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(local.log[0], "arrange 7");
    // Each command is normally logged as arrange and then item. Kind 23 has no arrange line, so
    // its item line directly follows the two lines of kind 7.
    EXPECT_EQ(local.log[2], "item 23");
    // Points the world back to the fixture's engine before the local one is destroyed.
    f.world.m_Services.pFlow = &flow;
    f.world.Players.clear();
  }
}

// ---- copies ----

TEST_F(PlayerTest, CopiesTakeThePlayerMembers) {
  cPlayer& p = AddPlayer();
  p.m_TakenItems = {3};
  p.m_nJumpHold = 5;
  p.m_PickupBox.nW = 9;
  cPlayer copy(p);
  EXPECT_EQ(copy.m_TakenItems, p.m_TakenItems);
  EXPECT_EQ(copy.m_nJumpHold, 5);
  EXPECT_EQ(copy.m_PickupBox, p.m_PickupBox);
  // The copy shares the input and does not get one of its own, so both players read the same keys.
  EXPECT_EQ(copy.m_pInput, p.m_pInput);
  EXPECT_EQ(copy.m_Parts, p.m_Parts);
  // Assignment is checked apart from the copy constructor, as a member could be left out of either
  // one.
  cPlayer other;
  other = p;
  EXPECT_EQ(other.m_nJumpHold, 5);
  EXPECT_EQ(other.m_Targets, std::vector<cCharaBase*>(4, nullptr));
}

}  // namespace
