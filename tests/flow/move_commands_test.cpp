/*
 * Checks what the movement flow commands do to a character: the velocity they add, the facing and
 * flags they leave, and how many sub-steps they last. MoveTest installs one command on a character
 * and calls its executor directly; SubStep then also moves the character by the velocity, while a
 * bare ExecCmdRun leaves it in place so that a single result can be read. Install has to come
 * first in each case, because it renews the flowRun and run pointers through which tests preset or
 * read the work area. MoveFrames instead plays commands through whole engine frames and compares
 * positions.
 */
#include "flow/move_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "data/command_params.h"
#include "data/flow_data.h"
#include "data/system_data.h"
#include "tests/flow/engine_fixture.h"
#include "tests/flow/flow_fixture.h"
#include "tests/support/stage_grid.h"
#include "world/flow_run.h"

namespace {

constexpr double kK = 0.7071067811865476;  // 1 / sqrt 2

double Rad(double degrees) { return degrees * std::numbers::pi / 180; }

// MoveCmd writes these numbers into nKind. The direction options below them go into nDirection,
// where circle commands give 0 to 3 a different meaning, the sense of rotation.
constexpr int kStraight = 2, kGroundTurn = 3, kCircle = 4, kCharge = 5, kHoming = 6, kAvoid = 7, kCancel = 8, kTurn = 9;
// Direction options.
constexpr int kFront = 0, kBack = 1, kLeft = 2, kRight = 3, kFrontY = 4, kUp = 6, kDown = 7, kUpLeft = 8, kDownLeft = 9,
              kInputDir = 12;

// A movement command of `kind` with a block made by `edit`; speeds are
// stored ×10 per frame.
template <class Edit>
cFlowCommand MoveCmd(int kind, int tenths, Edit edit, bool zeroTime = false) {
  // The duration counts tenths of a second, so one unit is 6 frames or 12 sub-steps at two a
  // frame. Each call makes its own move block before `edit` runs, so a change made for one command
  // never reaches another.
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.nDuration = static_cast<std::int16_t>(tenths);
  c.bParallel = zeroTime ? 1 : 0;
  c.pMove = std::make_shared<cEdMove>();
  edit(*c.pMove);
  return c;
}
// For commands that need nothing in their move block, such as cancel and turn; the block still
// exists, with its default values.
cFlowCommand MoveCmd(int kind, int tenths) {
  return MoveCmd(kind, tenths, [](cEdMove&) {});
}

// Keeps the program's system data switches as they were.
class SwitchScope {
 public:
  // Copies the whole structure rather than single switches, so a test may change any of them
  // without naming it here. The destructor puts the copy back even when a test body returns early.
  SwitchScope() : m_Saved(g_SystemData) {}
  ~SwitchScope() { g_SystemData = m_Saved; }
  SwitchScope(const SwitchScope&) = delete;
  SwitchScope& operator=(const SwitchScope&) = delete;

 private:
  cSystemData m_Saved;
};

// Calls the executors on `self` (and `target` in its slot 1) of a world
// with a 20 x 15 block map at two sub-steps a frame. The view starts at the
// map's top-left stage corner (320, 320); self's 32 x 32 rectangle is on
// the screen at (64, 64), its centre at world (400, 400).
class MoveTest : public FlowFixture {
 protected:
  // A fixture object lives for one test, so the switches come back after each test body, though
  // not between the cases of a loop. A loop that depends on a switch therefore sets it for each
  // case.
  SwitchScope switchScope;
  // Both point into the run list of the character last given to Install and are null before that.
  // Fetch them anew after each Install instead of keeping copies.
  cFlowRun* flowRun = nullptr;
  cFlowCmdRun* run = nullptr;

  // Uses EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
  // be used in a constructor. With the scroll at 320, a world position of 384 shows at 64 on the
  // screen.
  MoveTest() {
    std::vector<std::string> rows(15, std::string(20, '.'));
    std::string error;
    GridOptions o;
    o.nLevel = kSubSteps;
    EXPECT_TRUE(BuildGridStage(records.stage, rows, o, &error)) << error;
    Load(records.stage);
    world.ScrollX.dPos = world.ScrollY.dPos = 320;
    for (cCharaBase* c : {&self, &target}) {
      c->geom.nRectW = c->geom.nRectH = 32;
      c->nHitW = c->nHitH = 32;
    }
    Place(self, 384, 384);
    Place(target, 384, 384);
  }

  // World position of the top-left corner, screen rectangle from it.
  void Place(cCharaBase& c, double x, double y) {
    // The far corner is inclusive: a 32-dot rectangle at 384 ends at 415. Shifting right by 5
    // divides by the block size of 32, so 384 and 415 both give column 12, whereas x = 496 spans
    // columns 15 and 16. The hit rectangle is refreshed last, from the finished position.
    c.dX = x;
    c.dY = y;
    c.dX2 = x + 31;
    c.dY2 = y + 31;
    c.nBlkX1 = static_cast<int>(x) >> 5;
    c.nBlkX2 = static_cast<int>(c.dX2) >> 5;
    c.UpdateHitRect();
  }
  // The target with its screen centre at (x, y).
  void TargetAt(int x, int y) {
    // Sets just the screen corner, half of 32 dots from the centre; the world position stays
    // behind. This is enough for aiming tests, whose expected velocities follow from the screen
    // centres. Self's own centre is at (80, 80) after the constructor.
    target.geom.nScrX1 = x - 16;
    target.geom.nScrY1 = y - 16;
  }

  // Installs the command as the one command of self's only flow and
  // starts it, as the flow walk does.
  cFlowCmdRun& Install(const cFlowCommand& command, cCharaBase& c) {
    // The order matters: the definition must hold the flow before InsertFlows builds runs from it,
    // and the pointers can be taken only from those runs. ResetCmdRun is given just the engine and
    // the run, so the context naming the character and its flow run is filled in before it.
    cFlow flow;
    flow.vecCommands = {command};
    c.m_Def.vecFlows = {flow};
    InsertFlows(c, c.m_Def.vecFlows, 0, 0);
    flowRun = &c.m_FlowRuns.at(0);
    run = &flowRun->vecCmdRuns.at(0);
    engine.Context() = {&c, flowRun, nullptr};
    ResetCmdRun(engine, *run);
    return *run;
  }
  cFlowCmdRun& Install(const cFlowCommand& command) { return Install(command, self); }

  // One sub-step as the flow walk runs it: the velocity starts from 0, the
  // command adds to it, the character moves by it.
  FlowExec SubStep(cCharaBase& c) {
    // Executors add to the velocity, so last sub-step's share has to go first or speeds would pile
    // up. A walker's vertical velocity is left alone, as it does not come from its walking.
    c.dVX = 0;
    if (c.bFlying) c.dVY = 0;
    const FlowExec result = ExecCmdRun(engine, c, *flowRun, 0);
    Place(c, c.dX + c.dVX, c.dY + c.dVY);
    return result;
  }
  FlowExec SubStep() { return SubStep(self); }
  // Sub-steps until the command finishes; how many it took (at most limit).
  int RunOut(int limit) {
    // The count includes the sub-step that reports the finish, so a command that ends at once
    // gives 1. Running past the limit gives -1, which no real count can equal.
    for (int i = 1; i <= limit; ++i)
      if (SubStep() == FlowExec::kFinished) return i;
    return -1;
  }
  static void Fly(cCharaBase& c) { c.bFlying = 1; }
  // Column and row count blocks from the world's origin, not from the map's corner: the top of row
  // 20 is at y = 640. A new block object is put into the cell, so no other cell is changed.
  void Ground(int col, int row) { world.EditCellAt(col, row)->Set(std::make_shared<const cBlockData>(GridBlock(1))); }
};

// ---- direction, angle and facing of the straight move ----

struct DirectionCase {
  const char* name;
  int option;
  int angle;
  bool flying;
  bool defRight;   // the definition faces right
  bool faceRight;  // the current facing
  int inputDir;    // the flow's start direction (option 12)
  double vx, vy;   // velocity per sub-step at speed 1
  bool turnsRight;
};

// Angles turn clockwise on a screen whose y grows downward: right at 45 goes down-right, left at
// 90 goes up. A definition that faces right mirrors the angle, 360 - 90 = 270, and left then goes
// down; the current facing has no part in that. A walker loses the vertical share, so down-left
// from the table keeps 1/sqrt 2 along x, while the same direction taken from the input walks at
// full speed.
TEST_F(MoveTest, StraightMoveTakesItsVelocityFromDirectionAngleAndMirror) {
  const DirectionCase cases[] = {
      {"left", kLeft, 0, false, false, false, 0, -1, 0, false},
      {"down needs flying", kDown, 0, false, false, false, 0, 0, 0, false},
      {"down flying", kDown, 0, true, false, false, 0, 0, 1, false},
      {"down-left walks at 1/sqrt2", kDownLeft, 0, false, false, false, 0, -kK, 0, false},
      {"down-left flying", kDownLeft, 0, true, false, false, 0, -kK, kK, false},
      {"up flying", kUp, 0, true, false, false, 0, 0, -1, false},
      {"front by the current facing", kFront, 0, false, false, true, 0, 1, 0, true},
      {"back by the current facing", kBack, 0, false, false, true, 0, -1, 0, false},
      {"front-Y facing right is down", kFrontY, 0, true, false, true, 0, 0, 1, true},
      {"right at 45 degrees", kRight, 45, true, false, false, 0, kK, kK, true},
      {"left at 90 is up", kLeft, 90, true, false, false, 0, -std::cos(Rad(90)), -1, false},
      {"mirrored 90 becomes 270", kLeft, 90, true, true, false, 0, -std::cos(Rad(270)), 1, false},
      {"no mirror by the current facing", kLeft, 90, true, false, true, 0, -std::cos(Rad(90)), -1, false},
      {"input down-left flying", kInputDir, 0, true, false, false, 6, -kK, kK, false},
      {"input down-left walking is left", kInputDir, 0, false, false, false, 6, -1, 0, false},
      {"an option beyond the table is a code without velocity", 20, 0, true, false, false, 0, 0, 0, false},
  };
  for (const DirectionCase& c : cases) {
    self.bFlying = c.flying;
    self.m_Def.nFacing = c.defRight;
    self.m_Def.bFixedFacing = 0;
    self.bFacingRight = c.faceRight;
    // ExecCmdRun is called without SubStep here, so the velocity of the previous case has to be
    // cleared by hand.
    self.dVX = self.dVY = 0;
    Install(MoveCmd(kStraight, 10, [&](cEdMove& m) {
      m.nDirection = static_cast<std::int8_t>(c.option);
      m.nAngle = static_cast<std::int16_t>(c.angle);
      m.nSpeed = 20;  // 1 dot per sub-step at 2 sub-steps a frame
    }));
    // Set after Install, which replaces the flow run, and before the executor reads it for option
    // 12.
    flowRun->nStartDir = c.inputDir;
    ExecCmdRun(engine, self, *flowRun, 0);
    // A tolerance is needed because the cosine of 90 degrees in radians is a tiny number rather
    // than exactly 0.
    EXPECT_NEAR(self.dVX, c.vx, 1e-12) << c.name;
    EXPECT_NEAR(self.dVY, c.vy, 1e-12) << c.name;
    EXPECT_EQ(self.bFacingRight != 0, c.turnsRight) << c.name;
    EXPECT_EQ(self.m_bMoved, 1) << c.name;
    EXPECT_EQ(self.anime.nAnime, c.flying ? 3 : 1) << c.name << ": the move animation";
  }
}

// Each case sets out to the left, is turned to the right from outside, and then runs twice more. A
// reversal gives -1, 1, 1: the third sub-step shows that the move remembers the facing it has
// already answered and does not flip again while that facing lasts.
TEST_F(MoveTest, StraightMoveReversesWithAFixedFacingTurn) {
  struct Case {
    const char* name;
    int specMode;
    bool followTurn;
    bool anyModeSwitch;
    double vxAfterTurn;
  } cases[] = {
      {"by direction", 0, true, false, 1},
      {"follow-turn off", 0, false, false, -1},
      {"by target point keeps its way", 1, true, false, -1},
      {"by target point under the old switch", 1, true, true, 1},
  };
  for (const Case& c : cases) {
    // Written in each case, since the last one turns it on and the fixture restores it only at the
    // end of the test.
    g_SystemData.bCompat783 = c.anyModeSwitch;
    self.bFacingRight = 0;
    Install(MoveCmd(kStraight, 10, [&](cEdMove& m) {
      m.nSpecMode = static_cast<std::int8_t>(c.specMode);
      m.nDirection = kLeft;
      m.nCoordMode = 1;
      // Ten blocks are 320 dots, far beyond the three sub-steps of one dot taken here, so the move
      // cannot arrive while it is watched. The cases that go by direction do not use the point.
      m.nTargetX_bl = -10;
      m.bEndOnArrival = 0;
      m.bFollowTurn = c.followTurn;
      m.nSpeed = 20;
    }));
    SubStep();
    EXPECT_DOUBLE_EQ(self.dVX, -1) << c.name;
    // Changed between two sub-steps, as a command running beside the move would do it.
    self.bFacingRight = 1;  // a turn command, say
    SubStep();
    EXPECT_DOUBLE_EQ(self.dVX, c.vxAfterTurn) << c.name;
    SubStep();
    EXPECT_DOUBLE_EQ(self.dVX, c.vxAfterTurn) << c.name << ": reverses once per turn";
  }
}

// Locking x removes its share without speeding up y, which stays at 1/sqrt 2. With the old switch
// on, the lock has no effect and both shares remain.
TEST_F(MoveTest, StraightMoveLocksAxesUnlessTheOldSwitchIsOn) {
  Fly(self);
  for (int old : {0, 1}) {
    g_SystemData.bCompat773 = old;
    Install(MoveCmd(kStraight, 10, [](cEdMove& m) {
      m.nDirection = kUpLeft;
      m.bLockX = 1;
      m.nSpeed = 20;
    }));
    SubStep();
    EXPECT_DOUBLE_EQ(self.dVX, old ? -kK : 0) << old;
    EXPECT_DOUBLE_EQ(self.dVY, -kK) << old;
  }
}

// ---- target points ----

struct TargetCase {
  const char* name;
  int mode;
  int blX, blY, dotX, dotY;
  bool defRight;
  // Zero leaves both axes in use, no lock and no stop near the target.
  int edits;  // kUseXOff, kLockX, kStop
  double vx, vy;
  // Includes the first call, so a move that ends at once counts 1.
  int subSteps;  // until the command ends
};
// Separate bits, so that one number in a case could combine several options.
constexpr int kUseXOff = 1, kLockX = 2, kStop = 4;

TEST_F(MoveTest, TargetPointInEachCoordinateModeEndsOnArrival) {
  // Self's centre is (400, 400) in the world; each case's target lies
  // (96, 128) from it (160 dots at 10 dots a sub-step: 16 sub-steps).
  self.m_dStartX = self.m_dStartY = 336;
  world.ScrollX.dPos = 352;  // screen (32, 64): mode 3 differs from mode 2
  Place(self, 384, 384);
  const TargetCase cases[] = {
      {"from the placement point", 0, 5, 6, 0, 0, false, 0, 6, 8, 16},
      {"relative", 1, 3, 4, 0, 0, false, 0, 6, 8, 16},
      {"stage coordinates", 2, 5, 6, 0, 0, false, 0, 6, 8, 16},
      {"screen coordinates", 3, 4, 6, 0, 0, false, 0, 6, 8, 16},
      {"blocks and dots", 1, 2, 4, 32, 0, false, 0, 6, 8, 16},
      {"mirrored by the definition", 1, 3, 4, 0, 0, true, 0, -6, 8, 16},
      {"x not used", 1, 3, 4, 0, 0, false, kUseXOff, 0, 10, 12},
      {"x locked keeps the distance", 1, 3, 4, 0, 0, false, kLockX, 0, 8, 16},
      {"an unknown mode goes nowhere", 4, 3, 4, 0, 0, false, 0, 0, 0, 1},
      {"within one sub-step with stop", 1, 0, 0, 3, 4, false, kStop, 0, 0, 1},
      {"within one sub-step without stop", 1, 0, 0, 3, 4, false, 0, 6, 8, 1},
  };
  // Block counts become dots by 32. The placement point gives 336 + 5 × 32 = 496, which is 96
  // right of 400. Stage blocks are met at their centre, 320 + 5 × 32 + 16 = 496, and screen blocks
  // too, from the scroll: 352 + 4 × 32 + 16 = 496. With x unused the way is 128 dots, and 12.8
  // sub-steps are cut to 12; with x locked it stays 160 dots and 16 sub-steps, though just y
  // moves.
  for (const TargetCase& c : cases) {
    Fly(self);
    self.m_Def.nFacing = c.defRight;
    Install(MoveCmd(kStraight, 100, [&](cEdMove& m) {
      m.nSpecMode = 1;
      m.nCoordMode = static_cast<std::int8_t>(c.mode);
      m.nTargetX_bl = static_cast<std::int16_t>(c.blX);
      m.nTargetY_bl = static_cast<std::int16_t>(c.blY);
      m.nTargetX_dot = static_cast<std::int16_t>(c.dotX);
      m.nTargetY_dot = static_cast<std::int16_t>(c.dotY);
      m.bUseX = (c.edits & kUseXOff) ? 0 : 1;
      m.bLockX = (c.edits & kLockX) ? 1 : 0;
      m.bStopNearTarget = (c.edits & kStop) ? 1 : 0;
      // Ten dots a sub-step. A target at (3, 4) is 5 dots away, less than one sub-step: with the
      // stop option the character stays put, without it the full (6, 8) is taken and overshoots.
      m.nSpeed = 200;
    }));
    self.dVX = self.dVY = 0;
    ExecCmdRun(engine, self, *flowRun, 0);
    EXPECT_DOUBLE_EQ(self.dVX, c.vx) << c.name;
    EXPECT_DOUBLE_EQ(self.dVY, c.vy) << c.name;
    int steps = 1;
    // Self never moves in this loop, so the count rests on the distance found at the start and not
    // on measuring again. The command's own 10 seconds are 1200 sub-steps; the cap of 1000 lies
    // below that, so a move that ignored its arrival would show up as 1000.
    while (run->nFramesLeft > 0 && steps < 1000) {
      ExecCmdRun(engine, self, *flowRun, 0);
      ++steps;
    }
    EXPECT_EQ(steps, c.subSteps) << c.name;
  }
}

// ---- inertia, turning and animation of ApplyMotion ----

TEST_F(MoveTest, InertialMotionAccumulatesPerSecondAndBrakesAtTheReverseRate) {
  // The rate is per second and a second has 120 sub-steps. A push along the inertia adds 1 / 120,
  // one against it takes off 2 / 120 at a reverse rate of 2. From 0.095 the sum would be about
  // 0.1033, which the limit cuts to 0.1.
  struct Case {
    const char* name;
    double inertia, v, rate;
    double expected;
    int friction;  // after
  } cases[] = {
      {"from rest", 0, 1, 2, 1.0 / 120, 0},
      {"along", 0.05, 1, 2, 0.05 + 1.0 / 120, 0},
      {"against at the rate", 0.05, -1, 2, 0.05 - 2.0 / 120, 1},
      {"capped", 0.095, 1, 2, 0.1, 0},
      {"capped below", -0.095, -1, 2, -0.1, 0},
      {"no push keeps it", 0.05, 0, 2, 0.05, 0},
  };
  cEdMove move;
  move.bAccel = 1;
  cFlowCmdRun r;
  // The limit holds for both signs, as the two capped cases show.
  r.dSpeed2 = 0.1;
  for (const Case& c : cases) {
    move.dReverseRate = c.rate;
    self.dAX = c.inertia;
    self.dVX = 0;
    // Both flags start raised, so a 0 afterwards proves that the call cleared it. A flag stays up
    // only on an axis whose push works against its inertia.
    self.bFrictionX = self.bFrictionY = 1;
    ApplyMotion(self, c.v, 0, 0, r, move, 0);
    EXPECT_DOUBLE_EQ(self.dAX, c.expected) << c.name;
    EXPECT_EQ(self.bFrictionX, c.friction) << c.name;
    EXPECT_EQ(self.bFrictionY, 0) << c.name << ": y had no push against it";
    EXPECT_EQ(self.dVX, 0) << c.name << ": inertial motion leaves the velocity";
  }
}

// The code says which way to turn: 2 is right and 0 asks for no turn. A fixed facing blocks the
// turn unless it is forced, and keeping the facing wins even over force.
TEST_F(MoveTest, ApplyMotionTurnsUnlessTheFacingIsFixedOrKept) {
  struct Case {
    int fixed, force, keep, code;
    bool right;
  } cases[] = {
      {0, 0, 0, 2, true},  {1, 0, 0, 2, false}, {1, 1, 0, 2, true},
      {0, 0, 1, 2, false}, {0, 1, 1, 2, false}, {0, 0, 0, 0, false},
  };
  cFlowCmdRun r;
  for (const Case& c : cases) {
    cEdMove move;
    move.bKeepFacing = static_cast<std::int8_t>(c.keep);
    self.m_Def.bFixedFacing = static_cast<std::int8_t>(c.fixed);
    self.bFacingRight = 0;
    ApplyMotion(self, 1, 0, c.code, r, move, c.force);
    // The four digits printed on failure are the case's columns in order, such as 1102 for a
    // forced turn with a fixed facing.
    EXPECT_EQ(self.bFacingRight != 0, c.right) << c.fixed << c.force << c.keep << c.code;
  }
  cEdMove own;
  own.bOwnAnime = 1;
  // The moved flag is cleared and the animation given a number of its own, so that any write by
  // ApplyMotion would be noticed.
  self.m_bMoved = 0;
  self.anime.nAnime = 7;
  ApplyMotion(self, 1, 0, 0, r, own, 0);
  EXPECT_EQ(self.m_bMoved, 0) << "a command with its own animation shows no move animation";
  EXPECT_EQ(self.anime.nAnime, 7);
}

// ---- ground turn ----

struct GroundCase {
  const char* name;
  bool groundLeft, groundRight;
  // A turn at a ledge shows in the facing at once, but this sub-step still walks the old way: -1
  // while already facing right. A turn on request comes before the walk, so the velocity is
  // already 1.
  int speed;
  int ignoreSignSwitch;
  bool turnRequest;
  // The carrier's move is added to the walk: 1 - 3 when it went along the old facing, and twice, 1
  // + 2 × 3, when it went against it.
  double carrierMove;  // the carrier's move since last seen (none: NaN)
  double knockX;
  double vx;
  bool right;
};

TEST_F(MoveTest, GroundTurnWalksTurnsAtLedgesAndOnRequest) {
  // NaN stands for no carrier because zero and negative moves are real values. It never equals
  // itself, so the tests below have to use isnan.
  const double kNoCarrier = std::nan("");
  const GroundCase cases[] = {
      {"ground on both sides", true, true, 20, 0, false, kNoCarrier, 0, -1, false},
      {"no ground at all", false, false, 20, 0, false, kNoCarrier, 0, -1, false},
      {"ledge on the right, facing left", true, false, 20, 0, false, kNoCarrier, 0, -1, false},
      {"ledge on the left turns right", false, true, 20, 0, false, kNoCarrier, 0, -1, true},
      {"negative speed turns the other way", false, true, -20, 0, false, kNoCarrier, 0, 1, false},
      {"unless the old switch is on", false, true, -20, 1, false, kNoCarrier, 0, 1, true},
      {"turn request", true, true, 20, 0, true, kNoCarrier, 0, 1, true},
      {"carrier moved against the old facing: twice", true, true, 20, 0, true, 3, 0, 1 + 6, true},
      {"carrier moved along the old facing: once", true, true, 20, 0, true, -3, 0, 1 - 3, true},
      {"knocked back: walks on, no turn", false, true, 20, 0, true, kNoCarrier, 2, -1, false},
  };
  cChara& carrier = world.CharaList.emplace_back();
  // The walker names its carrier by this key and not by a pointer, so it has to match
  // m_nOnCharaKey below.
  carrier.nKey = 77;
  for (const GroundCase& c : cases) {
    // With a speed of -20 the character faces left but walks right, so a ledge on the left is
    // behind it and causes no turn. With the switch on, the sign is ignored and the same ledge
    // turns it.
    g_SystemData.bCompat805 = c.ignoreSignSwitch;
    // Loading the stage again removes the ground laid by the previous case; otherwise the case
    // without ground would find blocks on both sides. The view is then put back to the map's
    // corner.
    Load(records.stage);
    world.ScrollX.dPos = world.ScrollY.dPos = 320;
    // Feet on row 20's top, probes on columns 15 and 16.
    Place(self, 15 * 32 + 16, 20 * 32 - 32);
    if (c.groundLeft) Ground(15, 20);
    if (c.groundRight) Ground(16, 20);
    self.bFacingRight = 0;
    self.m_bLandedOnChara = c.turnRequest;
    self.m_bOnChara = !std::isnan(c.carrierMove);
    self.m_nOnCharaKey = 77;
    // Holds where the carrier was last seen. Its move is the difference from there, so placing it
    // at 100 + 3 makes a move of 3.
    self.m_Rect.x1 = 100;
    carrier.dX = 100 + (std::isnan(c.carrierMove) ? 0 : c.carrierMove);
    self.m_dKnockX = c.knockX;
    Install(MoveCmd(kGroundTurn, 10, [&](cEdMove& m) { m.nSpeed = static_cast<std::int16_t>(c.speed); }));
    self.dVX = 0;
    ExecCmdRun(engine, self, *flowRun, 0);
    EXPECT_DOUBLE_EQ(self.dVX, c.vx) << c.name;
    EXPECT_EQ(self.bFacingRight != 0, c.right) << c.name;
    // A request is used up by the turn it causes. While a knock-back is under way it is neither
    // answered nor cleared, so it waits for a later sub-step.
    EXPECT_EQ(self.m_bLandedOnChara, c.turnRequest && c.knockX == 0 ? 0 : c.turnRequest) << c.name;
  }
  // The run of the last case is still installed; only the flying state differs.
  Fly(self);
  self.dVX = 0;
  ExecCmdRun(engine, self, *flowRun, 0);
  EXPECT_EQ(self.dVX, 0) << "a flyer does not walk";
}

// ---- circle ----

TEST_F(MoveTest, CircleRunsRoundItsRadiusInEitherSense) {
  // Both senses set out to the left. Clockwise starts at the bottom of its circle and is 32 up
  // after a quarter; counter-clockwise starts at the top and is 32 down. Options 2 and 3 take the
  // sense from the facing, each the opposite of the other.
  struct Case {
    const char* name;
    int option;
    bool faceRight;
    int timeMode;
    bool flying;
    double quarterX, quarterY;  // after 90 sub-steps (1 degree each)
  } cases[] = {
      {"clockwise", 0, false, 0, true, -32, -32},
      {"counter-clockwise", 1, false, 0, true, -32, 32},
      {"by facing right: counter-clockwise", 2, true, 0, true, -32, 32},
      {"by facing left: counter-clockwise", 3, false, 0, true, -32, 32},
      {"speed given", 0, false, 1, true, -32, -32},
      {"walking: x only", 0, false, 0, false, -32, 0},
  };
  for (const Case& c : cases) {
    self.bFlying = c.flying;
    self.bFacingRight = c.faceRight;
    self.dVX = self.dVY = 0;
    Place(self, 384, 384);
    // Radius 2 hbl, from 0 to 360 degrees in 3 s or at 1 degree a sub-step.
    Install(MoveCmd(kCircle, 30, [&](cEdMove& m) {
      m.nDirection = static_cast<std::int8_t>(c.option);
      // The radius counts half blocks of 16 dots, so 2 makes 32 dots. The distance is the end
      // angle and nAngle, left at 0 here, the start angle.
      m.nAmount = 2;
      m.nDistance = 360;
      m.nTimeMode = static_cast<std::int8_t>(c.timeMode);
      m.nSpeed = 20;
    }));
    // Both time modes come to the same budget: 3 seconds are 30 × 12 = 360 sub-steps, and 360
    // degrees at 1 degree a sub-step are 360 as well.
    EXPECT_EQ(run->nBudget, 360) << c.name;
    for (int i = 0; i < 90; ++i) SubStep();
    // One sub-step of the discrete sum is at most 32 × pi / 180 dots off the circle.
    EXPECT_NEAR(self.dX - 384, c.quarterX, 0.56) << c.name;
    EXPECT_NEAR(self.dY - 384, c.quarterY, 0.56) << c.name;
    // The small errors of the separate steps cancel over a full turn, so the end can be checked
    // far more tightly than the quarter.
    for (int i = 90; i < 360; ++i) SubStep();
    EXPECT_NEAR(self.dX, 384, 1e-9) << c.name << ": back at the start";
    EXPECT_NEAR(self.dY, 384, 1e-9) << c.name;
  }
}

// The two cases stand still in different ways. Without a radius the command returns before it
// marks any movement; with equal start and end angles it runs on at speed 0 for its whole time, 1
// × 12 sub-steps, and shows the move animation.
TEST_F(MoveTest, CircleWithoutRadiusOrSpanStandsStill) {
  Fly(self);
  Install(MoveCmd(kCircle, 10, [](cEdMove& m) { m.nDistance = 360; }));
  self.m_bMoved = 0;
  SubStep();
  EXPECT_EQ(self.dVX, 0);
  EXPECT_EQ(self.m_bMoved, 0) << "radius 0 does nothing at all";
  Install(MoveCmd(kCircle, 1, [](cEdMove& m) {
    m.nAmount = 2;
    m.nAngle = m.nDistance = 90;
  }));
  EXPECT_EQ(run->dSpeed, 0);
  EXPECT_EQ(RunOut(100), 12) << "the budget runs out";
  EXPECT_EQ(self.dX, 384);
  EXPECT_EQ(self.m_bMoved, 1);
}

// ---- charge ----

TEST_F(MoveTest, ChargeAimsOnceAtWhereTheTargetWas) {
  // The offset (96, -128) is 160 dots long, so 10 dots a sub-step split into 6 and -8. A walker
  // spends all 10 along x instead.
  struct Case {
    const char* name;
    bool flying;
    int angle;
    int fromYSwitch;
    double vx, vy;
  } cases[] = {
      {"flying straight at it", true, 0, 0, 6, -8},
      {"walking along x", false, 0, 0, 10, 0},
      // atan2(-8, 6) is -53.13 degrees: t = trunc(126.87) + 45.
      {"rotated 45", true, 45, 0, -std::cos(Rad(126 + 45)) * 10, -std::sin(Rad(126 + 45)) * 10},
      // atan2(6, -8) is 143.13 degrees: t = trunc(233.13) + 45.
      {"rotated 45 from y", true, 45, 1, std::cos(Rad(233 + 45)) * 10, -std::sin(Rad(233 + 45)) * 10},
  };
  for (const Case& c : cases) {
    // The switch swaps the arguments of the arc tangent, and with a rotation the result differs
    // widely: about (9.9, -1.6) without it and (1.4, 9.9) with it.
    g_SystemData.bCompat728 = c.fromYSwitch;
    self.bFlying = c.flying;
    Place(self, 384, 384);
    TargetAt(80 + 96, 80 - 128);  // (96, -128) from self's centre
    Install(MoveCmd(kCharge, 10, [&](cEdMove& m) {
      m.nAngle = static_cast<std::int16_t>(c.angle);
      m.nSpeed = 200;
    }));
    self.dVX = self.dVY = 0;
    SubStep();
    EXPECT_NEAR(self.dVX, c.vx, 1e-12) << c.name;
    EXPECT_NEAR(self.dVY, c.vy, 1e-12) << c.name;
    // Moves the target far away. The same velocity afterwards shows that the aim is kept in the
    // run and not taken again.
    TargetAt(0, 0);
    SubStep();
    EXPECT_NEAR(self.dVX, c.vx, 1e-12) << c.name << ": the aim stays";
  }
}

TEST_F(MoveTest, ChargeAtAnEmptySlotStandsAndAtADeadTargetKeepsItsOldVelocity) {
  // An empty slot and a dead target both prevent aiming, but only the empty slot clears the
  // velocity held in the run.
  self.m_Targets[0] = nullptr;
  Install(MoveCmd(kCharge, 10, [](cEdMove& m) { m.nSpeed = 200; }));
  // Planted so that the 0 on the second sub-step proves it was cleared and had not merely been 0
  // from the start.
  run->dVX = 5;
  self.m_bMoved = 0;
  SubStep();
  EXPECT_EQ(self.dVX, 0);
  EXPECT_EQ(self.m_bMoved, 0) << "the first sub-step ends without motion";
  SubStep();
  EXPECT_EQ(self.dVX, 0);
  EXPECT_EQ(self.m_bMoved, 1) << "the move animation plays from the second sub-step";

  self.m_Targets[0] = &target;
  target.m_bDead = 1;
  Install(MoveCmd(kCharge, 10, [](cEdMove& m) { m.nSpeed = 200; }));
  run->dVX = 5;  // left from an earlier start of this run
  SubStep();
  EXPECT_EQ(self.dVX, 0);
  SubStep();
  EXPECT_EQ(self.dVX, 5) << "reset keeps the work area's velocity";
}

// ---- homing ----

TEST_F(MoveTest, HomingLagsBehindTheTargetByItsDelay) {
  // Delay 2 frames = 4 sub-steps; the target runs from right of self to
  // its left, 60 dots a sub-step.
  Install(MoveCmd(kHoming, 10, [](cEdMove& m) {
    // The delay is given in frames and kept in sub-steps: 2 × 2 = 4.
    m.nAmount = 2;
    m.nSpeed = 20;
  }));
  EXPECT_EQ(run->dHoming, 4);
  std::vector<double> vx;
  for (int n = 0; n < 10; ++n) {
    // The target passes self's centre at 80 between sub-steps 3 (120) and 4 (60). Homing without
    // delay would turn at sub-step 4, so the turn at 8 is the delay at work.
    TargetAt(300 - 60 * n, 80);
    self.dVX = 0;
    ExecCmdRun(engine, self, *flowRun, 0);  // self stays where it is
    vx.push_back(self.dVX);
  }
  // Re-aims at sub-steps 0, 4 and 8; at 4 at the point of sub-step 0 (300,
  // still right), at 8 at that of sub-step 4 (60, left).
  EXPECT_EQ(vx, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, -1, -1}));
}

// With a delay of 0 the aim is renewed in each sub-step. While the slot is empty the command's
// time stands still, so the character does not lose any of it by waiting.
TEST_F(MoveTest, HomingWithoutDelayFollowsAndWaitsForItsTarget) {
  Fly(self);
  Install(MoveCmd(kHoming, 10, [](cEdMove& m) { m.nSpeed = 200; }));
  TargetAt(80 - 96, 80 + 128);
  SubStep();
  EXPECT_DOUBLE_EQ(self.dVX, -6);
  EXPECT_DOUBLE_EQ(self.dVY, 8);
  EXPECT_EQ(run->nElapsed, 1);
  // Just the sign of the velocity is checked after this, since the rounded screen position makes
  // the exact split depend on fractions.
  TargetAt(80 + 96, 80 - 128 + 32);  // self moved (-6, 8) and rounds its screen position
  SubStep();
  EXPECT_GT(self.dVX, 0) << "re-aimed every sub-step";
  self.m_Targets[0] = nullptr;
  self.m_bMoved = 0;
  SubStep();
  EXPECT_EQ(self.dVX, 0);
  EXPECT_EQ(self.m_bMoved, 0);
  EXPECT_EQ(run->nElapsed, 2) << "an empty slot is not counted";

  self.m_Targets[0] = &target;
  self.bFlying = 0;
  // A walker can move along x alone, so this lock leaves it no axis at all and its time does not
  // count either.
  Install(MoveCmd(kHoming, 10, [](cEdMove& m) { m.bLockX = 1; }));
  SubStep();
  EXPECT_EQ(self.m_bMoved, 0) << "a walker locked on x does nothing";
  EXPECT_EQ(run->nElapsed, 0);
}

// ---- screen-out avoiding ----

struct AvoidCase {
  const char* name;
  int option;
  bool faceRight;
  int x, y;  // screen position of the 32 x 32 rectangle
  // Dots per sub-step to the right; it widens the band at the edge and is added to the push along
  // x.
  double scrollX;
  // A corner pushes with full speed on each axis, not with 1/sqrt 2.
  double vx, vy;
};

TEST_F(MoveTest, AvoidingScreenOutPushesBackFromTheNamedEdges) {
  const AvoidCase cases[] = {
      {"left side beyond 608", kLeft, false, 609, 100, 0, -1, 0},
      {"left side at 608", kLeft, false, 608, 100, 0, 0, 0},
      {"right side before 0", kRight, false, -1, 100, 0, 1, 0},
      {"right side at 0", kRight, false, 0, 100, 0, 0, 0},
      {"front when facing right is right", kFront, true, -1, 100, 0, 1, 0},
      {"up-left corner", kUpLeft, false, 609, 449, 0, -1, -1},
      {"down", kDown, false, 100, -1, 0, 0, 1},
      {"other sides are ignored", kRight, false, 609, 449, 0, 0, 0},
      {"scrolling right by 2: band 3", kLeft, false, 606, 100, 2, 1, 0},
      {"scrolling right by 2: outside the band", kLeft, false, 605, 100, 2, 0, 0},
      {"scrolling left by 1: no band", kLeft, false, 608, 100, -1, 0, 0},
      {"scrolling: the near side rides the scroll", kRight, false, 2, 100, 2, 3, 0},
      {"scrolling: the vertical band is 1", kUp, false, 100, 448, 2, 0, -1},
  };
  // The limits are the 640 x 480 view less the rectangle: 608 across and 448 down. The option
  // names the way of the push, so left guards the right edge. At a scroll speed of 2 the band is 2
  // + 1 = 3: x = 606 is past 605 and gets -1 + 2 = 1, while 605 itself is still outside. On the
  // other side x = 2 gets 1 + 2 = 3.
  for (const AvoidCase& c : cases) {
    Fly(self);
    self.bFacingRight = c.faceRight;
    world.ScrollX.dSpeed = c.scrollX;
    world.ScrollX.bAtLimit = 0;
    // Both extents are larger than the view, so there is room to scroll on either axis.
    world.ScrollX.nExtent = 640 + 3200;
    world.ScrollY.nExtent = 480 + 3200;
    Install(MoveCmd(kAvoid, 10, [&](cEdMove& m) {
      m.nDirection = static_cast<std::int8_t>(c.option);
      m.nSpeed = 20;
    }));
    // Written straight into the screen position after Install. SubStep is not used here, as it
    // would call Place and work from the world position again.
    self.geom.nScrX1 = c.x;
    self.geom.nScrY1 = c.y;
    self.dVX = self.dVY = 0;
    ExecCmdRun(engine, self, *flowRun, 0);
    EXPECT_DOUBLE_EQ(self.dVX, c.vx) << c.name;
    EXPECT_DOUBLE_EQ(self.dVY, c.vy) << c.name;
  }
  // The scroll speed of 2 remains from the last case. At 606 it would push if the scroll counted,
  // so a result of 0 shows that the limit removes the band.
  world.ScrollX.bAtLimit = 1;
  self.geom.nScrX1 = 606;
  Install(MoveCmd(kAvoid, 10, [](cEdMove& m) {
    m.nDirection = kLeft;
    m.nSpeed = 20;
  }));
  self.dVX = 0;
  ExecCmdRun(engine, self, *flowRun, 0);
  EXPECT_EQ(self.dVX, 0) << "a scroll at its limit counts as static";
}

// ---- cancel, turn and the draw-position holds ----

TEST_F(MoveTest, CancelStopsAllMotionForTheSubStep) {
  // Velocity, inertia and knock-back all start non-zero, so each one has to be cleared by the
  // command itself. The command runs although its duration is 0.
  self.dVX = self.dVY = self.dAX = self.dAY = 3;
  self.m_dKnockX = self.m_dKnockY = 2;
  // The first two entries are the holds and get cleared; the last two are not touched, which 50
  // and 60 make visible.
  self.m_MoveState = {1, 1, 50, 60};
  Install(MoveCmd(kCancel, 0));
  ExecCmdRun(engine, self, *flowRun, 0);
  for (double v : {self.dVX, self.dVY, self.dAX, self.dAY, self.m_dKnockX, self.m_dKnockY}) EXPECT_EQ(v, 0);
  EXPECT_EQ(self.m_bMoveCancelled, 1);
  EXPECT_EQ(self.m_MoveState, (std::array<std::int32_t, 4>{0, 0, 50, 60}));
}

TEST_F(MoveTest, EveryMovementCommandClearsTheDrawHoldsAndTheFrameDoesToo) {
  // The turn command is not among these kinds. Amount 1 gives the circle a radius, so it does not
  // stop at its check for zero.
  for (int kind : {kStraight, kGroundTurn, kCircle, kCharge, kHoming, kAvoid, kCancel}) {
    self.bFlying = kind == kCircle;
    Install(MoveCmd(kind, 10, [](cEdMove& m) { m.nAmount = 1; }));
    self.m_MoveState = {1, 1, 50, 60};
    SubStep();
    EXPECT_EQ(self.m_MoveState, (std::array<std::int32_t, 4>{0, 0, 50, 60})) << kind;
  }
  self.m_MoveState = {1, 1, 50, 60};
  ClearFrameMoveFlags(self);
  EXPECT_EQ(self.m_MoveState, (std::array<std::int32_t, 4>{0, 0, 50, 60}));
}

struct TurnCase {
  const char* name;
  // Goes into the command's first parameter: 0 and 1 name a side, 2 and 3 go by target 1, 10 and
  // 11 by the side of the last block hit.
  int value;
  int targetX;  // screen centre x of target 1; 0: slot empty
  // 0 is left, 1 is right and -1 means that no block has been hit yet.
  int lastHitSide;
  bool startRight;
  bool right;
};

TEST_F(MoveTest, TurnFacesByItsParameter) {
  const TurnCase cases[] = {
      {"left", 0, 100, -1, true, false},
      {"right", 1, 100, -1, false, true},
      {"toward target 1 on the right", 2, 200, -1, false, true},
      {"toward target 1 on the left", 2, 20, -1, true, false},
      {"toward target 1 at the same x", 2, 80, -1, true, false},
      {"away from target 1 on the right", 3, 200, -1, true, false},
      {"away from target 1 on the left", 3, 20, -1, false, true},
      {"toward an empty slot keeps it", 2, 0, -1, true, true},
      {"toward the last block hit: left", 10, 100, 0, true, false},
      {"toward the last block hit: right", 10, 100, 1, false, true},
      {"away from the last block hit", 11, 100, 1, true, false},
      {"no block hit yet keeps it", 10, 100, -1, true, true},
      {"a value beyond the table keeps it", 12, 100, -1, true, true},
  };
  // Self's screen centre is at x = 80. A target at exactly 80 counts as being on the left. Where a
  // case expects no change it starts facing right, so that falling back to left would be seen.
  for (const TurnCase& c : cases) {
    cFlowCommand turn = MoveCmd(kTurn, 10);
    turn.vecParams = {c.value};
    self.m_Targets[0] = c.targetX ? &target : nullptr;
    TargetAt(c.targetX, 80);
    self.m_nLastHitSide = c.lastHitSide;
    self.bFacingRight = c.startRight;
    Install(turn);
    SubStep();
    EXPECT_EQ(self.bFacingRight != 0, c.right) << c.name;
  }
}

// While the slot is empty the turn neither sounds nor counts, so its rhythm begins with the first
// sub-step that finds a target. A tenth of a second is 12 sub-steps, hence the second act at index
// 12 and two sounds in 13 sub-steps.
TEST_F(MoveTest, TurnActsEveryTenthOfASecondAndWaitsForAnEmptySlot) {
  cFlowCommand turn = MoveCmd(kTurn, 10);
  turn.vecParams = {2};
  turn.nSound = 4;
  self.m_Targets[0] = nullptr;
  Install(turn);
  for (int i = 0; i < 3; ++i) SubStep();
  EXPECT_TRUE(sound.requests.empty()) << "no sound while the slot is empty";
  EXPECT_EQ(run->nElapsed, 0) << "nor a count";
  self.m_Targets[0] = &target;
  TargetAt(200, 80);
  std::vector<int> facings;
  for (int i = 0; i < 13; ++i) {
    SubStep();
    facings.push_back(self.bFacingRight);
    // Undone after each sub-step, so a 1 in the list means that the command acted in that very
    // sub-step and not earlier.
    self.bFacingRight = 0;  // turned away again by someone else
  }
  // Acts on the first sub-step and then every 6 × 2 sub-steps.
  EXPECT_EQ(facings, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  const SoundRequest turnSound{SoundRequest::kDatabase, 4, 0};
  EXPECT_EQ(sound.requests, (std::vector<SoundRequest>{turnSound, turnSound}));

  // The target still stands on the right, so an acting turn would set 1. The fixture's characters
  // have a fixed facing otherwise, and the turn tests above depend on it.
  self.m_Def.bFixedFacing = 0;
  Install(turn);
  SubStep();
  EXPECT_EQ(self.bFacingRight, 0) << "without a fixed facing the movement turns the character";
}

// ---- the real engine: positions after whole frames ----

using engine_test::EngineTest;
using engine_test::Flow;
using engine_test::Wait;

struct FrameCase {
  const char* name;
  cFlowCommand command;
  int frames;
  // Negative is left. The stage scale is one dot per unit, as in MoveTest.
  double dx;  // the actor's horizontal move
};

class MoveFrames : public EngineTest {};

TEST_F(MoveFrames, EachKindAndTimeModeMovesTheActorByWholeSubSteps) {
  // Two sub-steps a frame; speed 20 is one dot a sub-step; the hero stands
  // six blocks to the actor's left.
  auto straight = [](int mode, int tenths, int speed, int distance, int unit) {
    // Mode 0 takes time and speed, mode 1 time and distance, mode 2 speed and distance. In mode 1
    // the speed is worked out: 3 half blocks are 48 dots, over 12 sub-steps 4 dots each. In mode 2
    // the time is: 32 dots at 1 dot take 32 sub-steps, which fit into the 40 of 20 frames but not
    // into the 10 of 5.
    return MoveCmd(kStraight, tenths, [=](cEdMove& m) {
      m.nDirection = kLeft;
      m.nTimeMode = static_cast<std::int8_t>(mode);
      m.nSpeed = static_cast<std::int16_t>(speed);
      m.nDistance = static_cast<std::int16_t>(distance);
      m.nDistanceUnit = static_cast<std::int8_t>(unit);
    });
  };
  // clang-format off
  const FrameCase cases[] = {
      {"time and speed: 12 sub-steps at 1", straight(0, 1, 20, 0, 0), 20, -12},
      {"time and distance: 48 dots in 12 sub-steps", straight(1, 1, 20, 3, 0), 20, -48},
      {"speed and distance: 2 hbl at 1", straight(2, 0, 20, 2, 0), 20, -32},
      {"speed and distance in dots", straight(2, 0, 20, 10, 1), 20, -10},
      {"speed and distance, cut by the frames", straight(2, 0, 20, 2, 0), 5, -10},
      {"negative time of speed and distance turns positive", straight(2, 0, -20, 2, 0), 20, 32},
      {"ground turn along the facing", MoveCmd(kGroundTurn, 1, [](cEdMove& m) { m.nSpeed = 20; }), 20, -12},
      {"charge at the hero", MoveCmd(kCharge, 1, [](cEdMove& m) { m.nSpeed = 40; }), 20, -24},
      {"homing on the hero", MoveCmd(kHoming, 1, [](cEdMove& m) { m.nSpeed = 40; }), 20, -24},
      {"avoiding inside the view stands", MoveCmd(kAvoid, 1, [](cEdMove& m) { m.nSpeed = 40; }), 20, 0},
      {"charge, speed and distance: 3 hbl at 2", MoveCmd(kCharge, 0, [](cEdMove& m) {
         m.nTimeMode = 2;
         // Two dots a sub-step cover the 48 dots in 24 sub-steps, well before the 20 frames are
         // over. The hero is 192 dots away, so the charge ends by its distance and not by reaching
         // him.
         m.nSpeed = 40;
         m.nDistance = 3;
       }), 20, -48},
      {"homing, time and distance: 3 hbl in 12 sub-steps", MoveCmd(kHoming, 1, [](cEdMove& m) {
         m.nTimeMode = 1;
         m.nDistance = 3;
       }), 20, -48},
      {"homing delay of a frame: the same way to a standing hero", MoveCmd(kHoming, 1, [](cEdMove& m) {
         m.nAmount = 1;
         m.nSpeed = 40;
       }), 20, -24},
  };
  // clang-format on
  for (const FrameCase& c : cases) {
    // Builds a new world for each case, so the starting position is read only afterwards. The long
    // wait behind the command keeps the flow busy without moving the actor, and extra frames leave
    // the result as it is.
    Build({Flow(0, {c.command, Wait(1000)})}, {}, 2);
    const double x0 = Actor().dX;
    for (int i = 0; i < c.frames; ++i) Step();
    EXPECT_DOUBLE_EQ(Actor().dX - x0, c.dx) << c.name;
  }
}

TEST_F(MoveFrames, ZeroTimeMovesRunningTogetherAddTheirVelocities) {
  // A zero-time command lets the next one start beside it in the same frame and still runs for its
  // own duration. The second is an ordinary command, so the wait does not start until it has
  // ended.
  auto left = [](int speed, bool zeroTime) {
    return MoveCmd(
        kStraight, 1,
        [=](cEdMove& m) {
          m.nDirection = kLeft;
          m.nSpeed = static_cast<std::int16_t>(speed);
        },
        zeroTime);
  };
  Build({Flow(0, {left(20, true), left(40, false), Wait(1000)})}, {}, 2);
  const double x0 = Actor().dX;
  Step();
  EXPECT_DOUBLE_EQ(Actor().dX - x0, -6) << "1 + 2 dots in each of two sub-steps";
}

}  // namespace
