// Fire commands: the direction tables, each formation's layout and its
// origins, aiming, the clone volleys with their angle offsets and random
// spread, and the object cap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/log.h"
#include "data/command_params.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/fire.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// These two go into expected values compared with EXPECT_EQ, which is exact for doubles, so
// rounding either literal to fewer digits can fail the tests. kK is the sine and cosine of 45
// degrees, the size of both components of a diagonal unit vector.
constexpr double kPi = 3.141592653589793;
constexpr double kK = 0.7071067811865476;

double Cos(double degrees) { return std::cos(degrees * kPi / 180); }
double Sin(double degrees) { return std::sin(degrees * kPi / 180); }

// A 32 x 32 drawing rectangle at (x, y) on the screen.
void Box(cGameObj& o, int x, int y) {
  // X2 and Y2 are inclusive, hence 31 and not 32: a box at 100 covers 100 to 131, and the first
  // free dot to its right is 132.
  o.geom.nScrX1 = x;
  o.geom.nScrY1 = y;
  o.geom.nRectW = o.geom.nRectH = 32;
  o.geom.nScrX2 = x + 31;
  o.geom.nScrY2 = y + 31;
}

// Scroll 0; the firer's screen rectangle is (100, 200)-(131, 231), the
// target's (300, 100)-(331, 131); objects are 16 x 16 at 5 dots a frame.
class Fire : public ::testing::Test, public WorldFixture {
 protected:
  // Both references are held for the whole test while further characters are added, so CharaList
  // must not move its elements when it grows.
  cChara& firer = world.CharaList.emplace_back();
  cChara& target = world.CharaList.emplace_back();
  cFlowRun run;
  cEdShot block;

  void SetUp() override {
    Box(firer, 100, 200);
    Box(target, 300, 100);
    firer.bFacingRight = 1;
    block.nCount = 1;
    block.nSpeed = 50;
  }

  // Stands in for the values FireVolleys would work out from the block. The speed of 5.0 matches
  // SetUp's nSpeed of 50, which converts at 0.1 dots a unit.
  static cShotSpawn Spawn(int code, int size = 16) {
    cShotSpawn sp;
    sp.nDir = code;
    sp.nW = sp.nH = size;
    sp.dSpeed = 5.0;
    return sp;
  }

  // Lays out one volley directly, so direction, speed, angle and offsets come from the caller's
  // spawn and no clone or spread handling takes part.
  std::vector<cShotSpawn> Volley(cShotSpawn sp) {
    std::vector<cShotSpawn> out;
    RunFormation(world, firer, block, sp, [&](cShotSpawn& one) { out.push_back(one); });
    return out;
  }

  // Takes the full path instead: direction, speed, angle and offsets all come from the block, the
  // run and the firer's facing.
  std::vector<cShotSpawn> Fired() {
    std::vector<cShotSpawn> out;
    FireVolleys(world, firer, run, block, [&](cShotSpawn& one) { out.push_back(one); });
    return out;
  }

  static double Scaled(double unit) { return unit == 0 ? 0.0 : unit * 5.0; }
};

// Angles run from 0 for left through 90 for up and 180 for right to 270 for down, because a
// velocity is (-cos, -sin) and screen y grows downward. Code 8 at 45 degrees therefore travels up
// and left. The expected velocities in the later tests rely on this convention.
TEST_F(Fire, DirectionAnglesAndCodes) {
  const double angles[12] = {0, 0, 0, 180, 0, 0, 90, 270, 45, 315, 135, 225};
  for (int code = 0; code < 12; ++code) {
    EXPECT_EQ(DirectionAngle(code), angles[code]) << code;
    EXPECT_EQ(DirectionAngleInt(code), static_cast<int>(angles[code])) << code;
  }
  // A code outside the table must yield 0 and not read past either end.
  EXPECT_EQ(DirectionAngle(12), 0.0);
  EXPECT_EQ(DirectionAngle(-1), 0.0);

  // Options 0, 1, 4 and 5 depend on the facing: 0 is forward, so 3 facing right and 2 facing left,
  // and 1 is its reverse. Options 8, 11 and 13 come through unchanged. Option 12 takes the
  // direction stored in the run, and 0 or 9 there falls back to the facing unless an old replay is
  // playing.
  const struct {
    int option, right, input, playback, code;
  } cases[] = {
      {0, 1, 0, 0, 3},    {0, 0, 0, 0, 2},  {1, 1, 0, 0, 2},  {1, 0, 0, 0, 3}, {4, 1, 0, 0, 7},
      {4, 0, 0, 0, 6},    {5, 1, 0, 0, 6},  {5, 0, 0, 0, 7},  {8, 0, 0, 0, 8}, {11, 1, 0, 0, 11},
      {12, 1, 5, 0, 8},   {12, 1, 0, 0, 3}, {12, 0, 9, 0, 2},  // rule B in normal play
      {12, 0, 9, 700, 0},                                      // an old replay keeps rule A
      {13, 1, 0, 0, 13},
  };
  for (const auto& c : cases) {
    block.nDirection = static_cast<std::int8_t>(c.option);
    firer.bFacingRight = c.right;
    run.nStartDir = c.input;
    world.m_nPlaybackVersion = c.playback;
    EXPECT_EQ(DirectionCodeFor(world, block, firer, run), c.code) << c.option << " " << c.right << " " << c.input;
    // The overload without a world argument has to agree, including on the playback version set
    // just above.
    EXPECT_EQ(DirectionCodeFor(block, firer, run), c.code) << "the current world";
  }
}

TEST_F(Fire, OneStraightShotFacingRightStartsPastTheRightEdge) {
  block.nFormation = 0;
  block.nDirection = 0;
  block.bMirrorAngle = 0;  // a mirrored 0 would be 360, an angled volley
  const std::vector<cShotSpawn> shots = Fired();
  ASSERT_EQ(shots.size(), 1u);
  // Option 0 facing right gives code 3, and the firer's last column is 131.
  EXPECT_EQ(shots[0].nX, 132) << "one dot right of the firer's right edge";
  EXPECT_EQ(shots[0].nY + shots[0].nH / 2, 200 + 16) << "vertically centred";
  EXPECT_EQ(shots[0].dVX, 50 * 0.1);
  EXPECT_EQ(shots[0].dVY, 0.0);
  EXPECT_EQ(shots[0].nW, 16);
}

// Three objects, a gap of one half block (16 dots).
TEST_F(Fire, LineOriginCentresALineAcrossEachDirection) {
  const struct {
    int code, x, y, stepX, stepY;
    double ux, uy;
  } cases[] = {
      {2, 85, 176, 0, 32, -1, 0},      {3, 132, 176, 0, 32, 1, 0},      {6, 76, 184, 32, 0, 0, -1},
      {7, 76, 232, 32, 0, 0, 1},       {8, 68, 213, 32, -32, -kK, -kK}, {9, 68, 201, 32, 32, -kK, kK},
      {10, 101, 168, 32, 32, kK, -kK}, {11, 101, 246, 32, -32, kK, kK},
  };
  // Size 16 plus gap 16 makes a pitch of 32, so three objects span 80 dots. Centred on the firer's
  // middle at 216, the line for code 3 starts at 216 - 40 = 176. Each step is at right angles to
  // the travel.
  block.nCount = 3;
  block.nFormParam[0] = 1;
  for (const auto& c : cases) {
    // The origin is checked alone first, then the same numbers are checked through RunFormation,
    // which must place object i at the origin plus i steps. That way a failure shows which of the
    // two is off.
    cShotSpawn sp = Spawn(c.code);
    LineOrigin(world, firer, block, sp);
    EXPECT_EQ(sp.nOrgX, c.x) << c.code;
    EXPECT_EQ(sp.nOrgY, c.y) << c.code;
    EXPECT_EQ(sp.nStepX, c.stepX) << c.code;
    EXPECT_EQ(sp.nStepY, c.stepY) << c.code;
    EXPECT_EQ(sp.dVX, Scaled(c.ux)) << c.code;
    EXPECT_EQ(sp.dVY, Scaled(c.uy)) << c.code;

    block.nFormation = 0;
    const std::vector<cShotSpawn> line = Volley(Spawn(c.code));
    ASSERT_EQ(line.size(), 3u) << c.code;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(line[i].nX, c.x + i * c.stepX) << c.code << " " << i;
      EXPECT_EQ(line[i].nY, c.y + i * c.stepY) << c.code << " " << i;
      EXPECT_EQ(line[i].dVX, Scaled(c.ux)) << c.code;
    }
  }
}

// The horizontal part of the direction picks the side, whatever the facing: code 2 facing right
// still stacks at 85. Only the vertical codes 6 and 7 use the facing, giving 132 facing right and
// 85 facing left.
TEST_F(Fire, StackOriginStandsOnTheFirersFeet) {
  const struct {
    int code, right, x;
  } cases[] = {{2, 1, 85}, {3, 0, 132}, {6, 1, 132}, {6, 0, 85},   {7, 1, 132},
               {7, 0, 85}, {8, 1, 85},  {9, 1, 85},  {10, 0, 132}, {11, 0, 132}};
  block.nCount = 3;
  block.nFormParam[0] = 1;
  block.nFormation = 1;
  for (const auto& c : cases) {
    firer.bFacingRight = c.right;
    const std::vector<cShotSpawn> stack = Volley(Spawn(c.code));
    ASSERT_EQ(stack.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(stack[i].nX, c.x) << c.code << " " << c.right;
      // A 16-dot object at 216 ends on row 231, the firer's last row. Later ones go up by 32 each.
      EXPECT_EQ(stack[i].nY, 216 - 32 * i) << "the first one's bottom is the firer's";
    }
  }
}

// For a diagonal the object's centre lies one dot outside the firer's corner. Code 8 at (91, 191)
// has its centre at (99, 199), next to the corner (100, 200).
TEST_F(Fire, SpreadOriginIsOnePointInFront) {
  const struct {
    int code, x, y;
  } cases[] = {{2, 85, 208}, {3, 132, 208}, {6, 108, 184},  {7, 108, 232},
               {8, 91, 191}, {9, 91, 224},  {10, 124, 191}, {11, 124, 224}};
  for (const auto& c : cases) {
    cShotSpawn sp = Spawn(c.code);
    SpreadOrigin(world, firer, block, sp);
    EXPECT_EQ(sp.nOrgX, c.x) << c.code;
    EXPECT_EQ(sp.nOrgY, c.y) << c.code;
    // The origin cannot set a velocity here, since each object of the fan gets its own from its
    // angle.
    EXPECT_EQ(sp.dVX, 0.0) << "no velocity";
  }
}

// The first angle is the direction's minus step * (count - 1) / 2. Four objects 10 degrees apart
// around 0 start at -15, three around 180 start at 170, and a single one flies along the axis
// whatever the step.
TEST_F(Fire, SpreadFansOutAroundTheDirection) {
  const struct {
    int code, count, step;
    std::vector<double> angles;
  } cases[] = {
      {2, 4, 10, {-15, -5, 5, 15}},  // even: no object on the axis
      {3, 3, 10, {170, 180, 190}},
      {6, 1, 30, {90}},
  };
  block.nFormation = 2;
  for (const auto& c : cases) {
    block.nCount = static_cast<std::int8_t>(c.count);
    block.nFormParam[0] = static_cast<std::int16_t>(c.step);
    // Works out the shared starting point separately, so the fan is checked only for keeping every
    // object on it.
    cShotSpawn origin = Spawn(c.code);
    SpreadOrigin(world, firer, block, origin);
    const std::vector<cShotSpawn> fan = Volley(Spawn(c.code));
    ASSERT_EQ(fan.size(), c.angles.size()) << c.code;
    for (std::size_t i = 0; i < fan.size(); ++i) {
      EXPECT_EQ(fan[i].nX, origin.nOrgX);
      EXPECT_EQ(fan[i].nY, origin.nOrgY);
      EXPECT_EQ(fan[i].dVX, -Cos(c.angles[i]) * 5.0) << c.code << " " << i;
      EXPECT_EQ(fan[i].dVY, -Sin(c.angles[i]) * 5.0) << c.code << " " << i;
    }
  }
}

TEST_F(Fire, BurstSpreadsEvenlyFromTheCentre) {
  block.nFormation = 4;
  block.nCount = 8;
  const std::vector<cShotSpawn> burst = Volley(Spawn(3));
  ASSERT_EQ(burst.size(), 8u);
  // The first object flies along the direction, 180 for code 3, and the rest follow at 45 degrees.
  // All start with their centre on the firer's centre, so the corner is (116 - 8, 216 - 8).
  double angle = 180;
  for (const cShotSpawn& one : burst) {
    EXPECT_EQ(one.nX, 108);
    EXPECT_EQ(one.nY, 208);
    EXPECT_EQ(one.dVX, -Cos(angle) * 5.0) << angle;
    EXPECT_EQ(one.dVY, -Sin(angle) * 5.0) << angle;
    angle += 360.0 / 8;
  }
}

TEST_F(Fire, SurroundRingsTheTargetAndMovesInward) {
  block.nFormation = 5;
  block.nCount = 4;
  block.nFormParam[0] = 2;  // radius 2 half blocks
  firer.m_Targets[0] = &target;
  cShotSpawn sp = Spawn(2);
  sp.nOffX = 3;
  const std::vector<cShotSpawn> ring = Volley(sp);
  ASSERT_EQ(ring.size(), 4u);
  // Top left corner of an object centred on the target, moved by the spawn's X offset of 3, which
  // shifts the whole ring.
  const int cx = 300 + 16 - 8 + 3, cy = 100 + 16 - 8;
  // The radius is 2 * 16 = 32 dots, but the left and upper objects come out at 31. The table holds
  // that uneven result on purpose of exact positions, so a change in rounding shows up here.
  const int offsets[4][2] = {{32, 0}, {0, 32}, {-31, 0}, {0, -31}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ring[i].nX - cx, offsets[i][0]) << i;
    EXPECT_EQ(ring[i].nY - cy, offsets[i][1]) << i;
    // Position uses +cos and +sin of the same angle and velocity uses the negated pair, which is
    // what sends each object back through the centre.
    EXPECT_EQ(ring[i].dVX, -Cos(90.0 * i) * 5.0) << i;
    EXPECT_EQ(ring[i].dVY, -Sin(90.0 * i) * 5.0) << i;
  }
  EXPECT_LT(ring[0].dVX, 0) << "the object right of the centre moves left";
  EXPECT_LT(ring[1].dVY, 0) << "the object below moves up";
}

// Reference 0 reads the firer's target slot, 1 the first player, 2 the firer itself, and 3 gives
// null even with a slot and a player set. With a null target, formations 3 and 5 must fire nothing
// at all.
TEST_F(Fire, TargetFormationsFireOnlyWithATarget) {
  const struct {
    int ref;
    bool slotSet, player;
    const cCharaBase* expected;
  } cases[] = {
      {0, false, false, nullptr}, {0, true, false, &target}, {1, false, false, nullptr},
      {1, false, true, nullptr},  {2, false, false, &firer}, {3, true, true, nullptr},
  };
  block.nCount = 2;
  // One object per row, so formation 3 makes as many objects as nCount and both formations can
  // share the expected 2.
  block.nFormParam[1] = 1;
  for (const auto& c : cases) {
    block.nFormRef = static_cast<std::int8_t>(c.ref);
    firer.m_Targets[0] = c.slotSet ? &target : nullptr;
    world.Players.clear();
    if (c.player) world.Players.emplace_back();
    // The player is created anew for each case, so its address cannot stand in the table and is
    // filled in here.
    const cCharaBase* expected = c.ref == 1 && c.player ? &world.Players.front() : c.expected;
    EXPECT_EQ(FormationTarget(world, firer, block), expected) << c.ref;
    for (int formation : {3, 5}) {
      block.nFormation = static_cast<std::int8_t>(formation);
      EXPECT_EQ(Volley(Spawn(3)).size(), expected ? 2u : 0u) << c.ref << " " << formation;
    }
  }
  block.nFormation = 6;
  EXPECT_TRUE(Volley(Spawn(3)).empty()) << "no seventh formation";
}

TEST_F(Fire, OriginsAddTheOffsetsExceptRotate) {
  block.nCount = 1;
  // Runs one origin function on two spawns that differ only in their offsets and returns how far
  // the result moved. It takes any callable because the origin functions have different
  // parameters.
  auto shifted = [&](auto origin) {
    cShotSpawn plain = Spawn(3), moved = Spawn(3);
    moved.nOffX = 5;
    moved.nOffY = -7;
    origin(plain);
    origin(moved);
    return std::pair{moved.nOrgX - plain.nOrgX, moved.nOrgY - plain.nOrgY};
  };
  const std::pair<int, int> added{5, -7}, none{0, 0};
  EXPECT_EQ(shifted([&](cShotSpawn& sp) { LineOrigin(world, firer, block, sp); }), added);
  EXPECT_EQ(shifted([&](cShotSpawn& sp) { StackOrigin(world, firer, block, sp); }), added);
  EXPECT_EQ(shifted([&](cShotSpawn& sp) { SpreadOrigin(world, firer, block, sp); }), added);
  EXPECT_EQ(shifted([&](cShotSpawn& sp) { CentreOrigin(world, firer, sp); }), added);
  EXPECT_EQ(shifted([&](cShotSpawn& sp) { ThunderOrigin(world, target, block, sp); }), added);
  // RotateOrigin leaves the offsets to its caller; the rotating line test below shows them added
  // to the finished position. Adding them here as well would count them twice.
  EXPECT_EQ(shifted([&](cShotSpawn& sp) { RotateOrigin(world, firer, sp, 0); }), none);
}

// The object's centre sits 24 dots from the firer's centre, half of 32 plus half of 16. At angle 0
// the corner is 108 - 24 = 84, one dot further out than the 85 of the unrotated origins. The spawn
// is reused, so every call must overwrite the previous origin.
TEST_F(Fire, RotateOriginSitsBesideTheFirerInTheDirection) {
  cShotSpawn sp = Spawn(2);
  RotateOrigin(world, firer, sp, 0);
  EXPECT_EQ(sp.nOrgX, 84) << "just left";
  EXPECT_EQ(sp.nOrgY, 208) << "at mid height";
  RotateOrigin(world, firer, sp, 90);
  EXPECT_EQ(sp.nOrgX, 108);
  EXPECT_EQ(sp.nOrgY, 184) << "just above";
  RotateOrigin(world, firer, sp, 180);
  EXPECT_EQ(sp.nOrgX, 132) << "just right";
  RotateOrigin(world, firer, sp, 270);
  EXPECT_EQ(sp.nOrgY, 232) << "just below";
}

TEST_F(Fire, RotatingLineCrossesTheTravelCentredOnTheRotatedPoint) {
  block.nFormation = 0;
  block.bFormOption = 1;
  block.nCount = 3;
  block.nFormParam[0] = 1;
  const struct { int angle, stepX, stepY; } cases[] = {{90, 32, 0}, {180, 0, -32}, {270, -32, 0}};
  for (const auto& c : cases) {
    // Code 2 has angle 0, so nAngle alone is the travel angle.
    cShotSpawn sp = Spawn(2);
    sp.nAngle = c.angle;
    sp.nOffX = 4;
    const std::vector<cShotSpawn> line = Volley(sp);
    cShotSpawn centre = Spawn(2);
    RotateOrigin(world, firer, centre, c.angle);
    ASSERT_EQ(line.size(), 3u);
    // The step turns with the travel: moving up, the line runs to the right, and moving right, it
    // runs upward. The sign fixes which end is fired first.
    EXPECT_EQ(line[1].nX - line[0].nX, c.stepX) << c.angle;
    EXPECT_EQ(line[1].nY - line[0].nY, c.stepY) << c.angle;
    // With three objects the middle one must lie on the rotated point, plus the X offset that
    // RotateOrigin itself ignores.
    EXPECT_EQ(line[1].nX, centre.nOrgX + 4) << c.angle;
    EXPECT_EQ(line[1].nY, centre.nOrgY) << c.angle;
    EXPECT_EQ(line[0].dVX, -Cos(c.angle) * 5.0);
    EXPECT_EQ(line[0].dVY, -Sin(c.angle) * 5.0);
  }
}

TEST_F(Fire, AngleOffsetTurnsTheVelocityOfEveryFormation) {
  const struct {
    int formation, angled, code;
  } cases[] = {{0, 1, 3}, {1, 1, 3}, {2, 1, 3}, {3, 1, 3}, {3, 0, 3}, {4, 1, 3}};
  // Formation 3 needs a target, and reference 2 supplies the firer, so no slot has to be filled.
  // One object per row keeps every volley at a single object.
  block.nFormRef = 2;
  block.nFormParam[1] = 1;
  for (const auto& c : cases) {
    block.nFormation = static_cast<std::int8_t>(c.formation);
    cShotSpawn sp = Spawn(c.code);
    sp.nAngle = c.angled ? 30 : 0;
    const std::vector<cShotSpawn> v = Volley(sp);
    ASSERT_EQ(v.size(), 1u);
    const double angle = 180 + sp.nAngle;
    // Without an offset the velocity must be exactly (5, 0) from the direction's own vector. Going
    // through the angle would leave a tiny non-zero Y, since the computed sine of 180 degrees is
    // not exactly 0.
    EXPECT_EQ(v[0].dVX, c.angled ? -Cos(angle) * 5.0 : 5.0) << c.formation;
    EXPECT_EQ(v[0].dVY, c.angled ? -Sin(angle) * 5.0 : 0.0) << c.formation;
  }
}

// Aiming starts at the firer's centre (116, 216), and a target at (300, 200) has its centre at
// (316, 216), straight to the right. A target straight to the left gives 360, whereas no target
// while facing left gives 0; the two mean the same direction but are different integers.
TEST_F(Fire, AimAngleLooksAtTheSlotsCharacter) {
  const struct {
    bool hasTarget;
    int right, x, y, angle;
  } cases[] = {
      {false, 1, 0, 0, 180},    {false, 0, 0, 0, 0},        // no target: the facing
      {true, 0, 300, 200, 180}, {true, 0, 100, 0, 90},      // right, above
      {true, 0, 100, 400, 270}, {true, 1, -100, 200, 360},  // below, left
  };
  block.nAimSlot = 2;
  for (const auto& c : cases) {
    firer.bFacingRight = c.right;
    firer.m_Targets[2] = c.hasTarget ? &target : nullptr;
    Box(target, c.x, c.y);
    cShotSpawn sp = Spawn(3);
    EXPECT_EQ(AimAngle(world, 116, 216, firer, block, sp), c.angle) << c.x << " " << c.y;
    EXPECT_EQ(sp.dSpeed, 5.0) << "plain aiming keeps the speed";
  }
}

TEST_F(Fire, AimAngleAtABadSlotReportsAndUsesSlotZero) {
  // The folder has to exist before logging starts, so the log is written where the test later
  // reads it.
  ScopedGameFolder folder;
  ErrorLogInit(1, "EC_Game.txt");
  firer.m_Targets[0] = &target;
  Box(target, 116 - 16 + 200, 200);
  block.nAimSlot = 7;
  cShotSpawn sp = Spawn(3);
  const int angle = AimAngle(world, 116, 216, firer, block, sp);
  // Logging is switched off before the file is read and before the folder goes away.
  ErrorLogInit(0, "EC_Game.txt");
  EXPECT_EQ(angle, 180);
  EXPECT_NE(ReadText(folder.File("EC_Game.txt")).find("err V[7] ( 4 , 4 )"), std::string::npos);
}

TEST_F(Fire, AimingAheadOfAScreenSyncedTargetSetsTheSpeed) {
  // From (116, 216) to the target's centre (316, 116); the screen moves
  // right 2 dots a sub-step, so the aim leads it.
  firer.m_Targets[0] = &target;
  target.bScrollSync = 1;
  // The direct line rises 100 over 200 dots, about 26.6 degrees, so the angle is 153. Drifting
  // right at 2 against a shot speed of 5 turns the meeting course by about 10.3 degrees, close to
  // 163.7, tabled as 163. The lead applies only if the target follows the screen, the shot does
  // not, and the screen is moving.
  const struct {
    int blockSync;
    double scroll;
    int angle;
    bool setsSpeed;
  } cases[] = {{0, 2.0, 163, true}, {1, 2.0, 153, false}, {0, 0.0, 153, false}};
  for (const auto& c : cases) {
    block.bScrollSync = static_cast<std::int8_t>(c.blockSync);
    world.ScrollX.dSpeed = c.scroll;
    cShotSpawn sp = Spawn(3);
    // Differs from the block's own 5.0 so that a replaced speed can be told from one left alone.
    sp.dSpeed = 9.0;
    EXPECT_EQ(AimAngle(world, 116, 216, firer, block, sp), c.angle) << c.blockSync << " " << c.scroll;
    if (c.setsSpeed)
      EXPECT_EQ(sp.dSpeed, 50 * 0.1) << "the block's own speed, led";
    else
      EXPECT_EQ(sp.dSpeed, 9.0);
  }
}

// Target centre (316, 116) on the screen; one half block between objects.
TEST_F(Fire, ThunderRowsEnterFromTheEdgeBehindTheTravel) {
  const struct {
    int code, tight, perRow, x, y, stepX, stepY, rowX, rowY;
  } cases[] = {
      {3, 1, 3, 0, 76, 16, 0, 0, 32},    {3, 0, 3, 0, 76, 32, 0, 0, 32},      {2, 1, 3, 624, 76, -16, 0, 0, 32},
      {7, 0, 2, 292, 0, 0, 32, 32, 0},   {6, 1, 1, 308, 464, 0, -16, 0, 0},   {11, 1, 3, 178, 22, 11, 11, 22, -22},
      {11, 0, 1, 200, 0, 22, 22, 0, 0},  {8, 1, 1, 624, 424, -11, -11, 0, 0}, {9, 1, 3, 394, -22, -11, 11, 22, 22},
      {10, 0, 1, 0, 416, 22, -22, 0, 0},
  };
  block.nFormParam[0] = 1;
  block.nFormParam[2] = 2;
  for (const auto& c : cases) {
    // With the flag set, rows follow each other at 16 dots, otherwise at 32; diagonals use 11 and
    // 22, the same distances times 0.707 without the fraction. The spacing inside a row does not
    // change.
    world.m_Compat.bCompat555 = c.tight;
    block.nFormParam[1] = static_cast<std::int16_t>(c.perRow);
    cShotSpawn sp = Spawn(c.code);
    ThunderOrigin(world, target, block, sp);
    EXPECT_EQ(sp.nOrgX, c.x) << c.code << " " << c.tight;
    EXPECT_EQ(sp.nOrgY, c.y) << c.code << " " << c.tight;
    EXPECT_EQ(sp.nStepX, c.stepX) << c.code << " " << c.tight;
    EXPECT_EQ(sp.nStepY, c.stepY) << c.code << " " << c.tight;
    // nRowStep separates neighbours within one row, while nStep leads from one row to the next. A
    // row of one object has no inner step, hence the zeros.
    EXPECT_EQ(sp.nRowStepX, c.rowX) << c.code;
    EXPECT_EQ(sp.nRowStepY, c.rowY) << c.code;
  }
}

TEST_F(Fire, ThunderFiresRowByRowAcrossTheTarget) {
  block.nFormation = 3;
  block.nFormRef = 0;
  firer.m_Targets[0] = &target;
  block.nCount = 2;
  block.nFormParam[0] = 1;
  block.nFormParam[1] = 3;
  block.nFormParam[2] = 2;
  world.m_Compat.bCompat555 = 1;
  const std::vector<cShotSpawn> v = Volley(Spawn(3));
  // nCount is the number of rows here, and the second parameter the objects in each, so 2 * 3
  // objects are made.
  ASSERT_EQ(v.size(), 6u);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 3; ++i) {
      // Objects arrive row by row: index 4 is row 1, object 1, at (16, 108).
      const cShotSpawn& one = v[static_cast<std::size_t>(row * 3 + i)];
      EXPECT_EQ(one.nX, 16 * row) << row << " " << i;
      EXPECT_EQ(one.nY, 76 + 32 * i) << row << " " << i;
      EXPECT_EQ(one.dVX, 5.0);
    }
}

// The diagonal's start is on whichever screen edge it meets first; an even
// row count centres by another half of the row gap.
TEST_F(Fire, ThunderDiagonalsStartWhereTheDiagonalLeavesTheScreen) {
  const struct {
    int code, targetX, targetY, tight, perRow, x, y, stepX, stepY, rowX, rowY;
  } cases[] = {
      {8, 500, 400, 0, 2, 553, 475, -22, -22, 22, -22},  // meets the bottom edge
      {8, 500, 400, 1, 1, 564, 464, -11, -11, 0, 0},
      {9, 500, 400, 1, 2, 613, 281, -11, 11, 22, 22},  // meets the right edge
      {9, 300, 100, 0, 2, 405, -11, -22, 22, 22, 22},
      {10, 500, 400, 0, 3, 430, 442, 22, -22, 22, 22},  // meets the bottom edge
      {11, 50, 400, 1, 2, -11, 361, 11, 11, 22, -22},   // meets the left edge
  };
  block.nFormParam[0] = 1;
  block.nFormParam[2] = 2;
  for (const auto& c : cases) {
    // For a target at (500, 400) and code 8, the centred object's corner is (508, 408). Going back
    // down and right, it reaches the bottom limit 464 after 56 dots, long before the right limit
    // 624, so a single object starts at (564, 464).
    Box(target, c.targetX, c.targetY);
    world.m_Compat.bCompat555 = c.tight;
    block.nFormParam[1] = static_cast<std::int16_t>(c.perRow);
    cShotSpawn sp = Spawn(c.code);
    ThunderOrigin(world, target, block, sp);
    EXPECT_EQ(std::tie(sp.nOrgX, sp.nOrgY, sp.nStepX, sp.nStepY, sp.nRowStepX, sp.nRowStepY),
              std::tie(c.x, c.y, c.stepX, c.stepY, c.rowX, c.rowY))
        << c.code << " at " << c.targetX << "," << c.targetY << " tight " << c.tight << " rows of " << c.perRow;
  }
}

// Where a formula truncates the scroll first, its fraction is lost; the
// rotating origin keeps it.
TEST_F(Fire, OriginsTruncateTheScrollWhereTheyShould) {
  // The fraction of .75 makes the order of adding and truncating visible. Rotated to 135 degrees,
  // the corner is about 124.97, and adding 1000.75 gives 1125; truncating the scroll first would
  // give 1124.
  world.ScrollX.dPos = 1000.75;
  world.ScrollY.dPos = 2000.75;
  block.nCount = 3;
  block.nFormParam[0] = 1;
  enum { kLine, kSpread, kRotate, kCentre };
  const struct {
    int origin, codeOrAngle, x, y;
  } cases[] = {
      {kLine, 2, 1085, 2176},    {kLine, 8, 1068, 2213},   {kLine, 9, 1068, 2201},     {kLine, 10, 1101, 2168},
      {kLine, 11, 1101, 2246},   {kSpread, 8, 1091, 2191}, {kSpread, 9, 1091, 2224},   {kSpread, 10, 1124, 2191},
      {kSpread, 11, 1124, 2224}, {kRotate, 0, 1084, 2208}, {kRotate, 135, 1125, 2191}, {kRotate, 200, 1131, 2216},
      {kCentre, 3, 1108, 2208},
  };
  for (const auto& c : cases) {
    // For the rotating origin the table column holds an angle, not a direction code, so a fixed
    // code is used.
    cShotSpawn sp = Spawn(c.origin == kRotate ? 2 : c.codeOrAngle);
    switch (c.origin) {
      case kLine: LineOrigin(world, firer, block, sp); break;
      case kSpread: SpreadOrigin(world, firer, block, sp); break;
      case kRotate: RotateOrigin(world, firer, sp, c.codeOrAngle); break;
      default: CentreOrigin(world, firer, sp); break;
    }
    EXPECT_EQ(sp.nOrgX, c.x) << c.origin << " " << c.codeOrAngle;
    EXPECT_EQ(sp.nOrgY, c.y) << c.origin << " " << c.codeOrAngle;
  }
}

// The target's centre is (316, 116); one object fired right. Lines and
// stacks aim from their origin's centre, a rotating fan from the firer's
// centre first and then from the rotated point; 落雷, 爆発 and 包囲 do not aim.
TEST_F(Fire, AimFlagTurnsTheAimingFormationsTowardTheTarget) {
  const struct {
    int formation, rotate, x, y;
    double angle;  // of the velocity; -1: the direction's own (s, 0)
  } cases[] = {
      {0, 0, 132, 208, 150}, {1, 0, 132, 216, 148}, {1, 1, 132, 216, 148}, {2, 0, 132, 208, 150},
      {2, 1, 129, 197, 154}, {3, 0, 0, 108, -1},    {4, 0, 108, 208, 180}, {5, 0, 277, 108, 180},
  };
  firer.m_Targets[0] = &target;
  block.bAim = 1;
  block.nFormRef = 0;
  block.nFormParam[0] = 2;
  block.nFormParam[1] = 1;
  // For formation 0 the origin's centre is (140, 216), 176 dots left of and 100 below the target,
  // which gives 150. The rotating fan first aims at 153 from the firer's centre, and aiming again
  // from the centre of the object at (129, 197) gives 154.
  for (const auto& c : cases) {
    block.nFormation = static_cast<std::int8_t>(c.formation);
    block.bFormOption = static_cast<std::int8_t>(c.rotate);
    const std::vector<cShotSpawn> v = Volley(Spawn(3));
    ASSERT_EQ(v.size(), 1u) << c.formation;
    EXPECT_EQ(v[0].nX, c.x) << c.formation << " " << c.rotate;
    EXPECT_EQ(v[0].nY, c.y) << c.formation << " " << c.rotate;
    EXPECT_EQ(v[0].dVX, c.angle < 0 ? 5.0 : -Cos(c.angle) * 5.0) << c.formation << " " << c.rotate;
    EXPECT_EQ(v[0].dVY, c.angle < 0 ? 0.0 : -Sin(c.angle) * 5.0) << c.formation << " " << c.rotate;
  }
}

// Computer characters are drawn where they stand before the volley is laid
// out: the firer and the characters of both named slots, once each.
TEST_F(Fire, FireRefreshesTheRectanglesOfComputerCharactersOnly) {
  cChara& other = world.CharaList.emplace_back();
  const struct {
    int firerCtrl, aimedCtrl, followedCtrl, followedSlot;
  } cases[] = {{0, 0, 0, 2}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 0, 1, 2}, {1, 1, 1, 1}};
  block.nFormation = 0;
  block.nDirection = 0;
  block.bMirrorAngle = 0;
  block.nAimSlot = 1;
  for (const auto& c : cases) {
    cChara* const charas[] = {&firer, &target, &other};
    const int ctrls[] = {c.firerCtrl, c.aimedCtrl, c.followedCtrl};
    for (int i = 0; i < 3; ++i) {
      // The boxes are set again for every case, since a refresh in an earlier case would otherwise
      // still show. The world positions 50, 60 and 70 differ from the boxes' left edges, so a
      // refreshed rectangle is easy to tell.
      Box(*charas[i], 100 + 200 * i, 200);
      charas[i]->nCtrl = ctrls[i];
      charas[i]->dX = 50 + 10 * i;
      charas[i]->dY = 60;
    }
    firer.m_Targets = {nullptr, &target, nullptr, nullptr};
    // In the last case both slots name the target, so the third character is named by none and
    // must keep its 500 although it is computer controlled.
    firer.m_Targets[static_cast<std::size_t>(c.followedSlot)] = c.followedSlot == 1 ? &target : &other;
    block.nTargetSlot = static_cast<std::int8_t>(c.followedSlot);
    const std::vector<cShotSpawn> shots = Fired();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(firer.geom.nScrX1, c.firerCtrl ? 50 : 100);
    EXPECT_EQ(shots[0].nX, firer.geom.nScrX2 + 1) << "laid out from the refreshed rectangle";
    EXPECT_EQ(target.geom.nScrX1, c.aimedCtrl ? 60 : 300) << "the aiming slot's character";
    const bool otherNamed = c.followedSlot == 2;
    EXPECT_EQ(other.geom.nScrX1, otherNamed && c.followedCtrl ? 70 : 500) << "the shot target slot's character";
  }
}

// Two clones make three volleys, and each value grows by its own addend: the angle goes 10, 30,
// 50. Mirroring turns it into 360 minus the angle only when facing right, while the X offset is
// negated when facing right with or without mirroring.
TEST_F(Fire, CloneVolleysStepTheirValuesAndMirrorTheAngle) {
  const struct {
    int mirror, right;
    int angles[3], offX[3];
  } cases[] = {
      {1, 1, {350, 330, 310}, {-5, -8, -11}},
      {1, 0, {10, 30, 50}, {5, 8, 11}},
      {0, 1, {10, 30, 50}, {-5, -8, -11}},
  };
  block.nCloneCount = 2;
  block.nAngleShift = 10;
  block.nAngleShiftAdd = 20;
  block.nShiftX = 5;
  block.nShiftXAdd = 3;
  block.nSpeedAdd = 2;
  block.nRange = 10;
  block.nRangeAdd = 3;
  block.nLife = 20;
  block.nLifeAdd = 1;
  for (const auto& c : cases) {
    block.bMirrorAngle = static_cast<std::int8_t>(c.mirror);
    firer.bFacingRight = c.right;
    const std::vector<cShotSpawn> v = Fired();
    ASSERT_EQ(v.size(), 3u);
    // The speed is summed step by step, because adding 0.2 twice need not give the same double as
    // one multiplication, and the comparison is exact.
    double speed = 50 * 0.1;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v[i].nClone, i);
      EXPECT_EQ(v[i].nAngle, c.angles[i]) << c.mirror << " " << c.right << " " << i;
      EXPECT_EQ(v[i].nOffX, c.offX[i]) << i;
      EXPECT_EQ(v[i].dSpeed, speed) << i;
      EXPECT_EQ(v[i].nRange, 10 + 3 * i);
      EXPECT_EQ(v[i].nLife, 20 + i);
      speed += 2 * 0.1;
    }
    EXPECT_EQ(v[1].nX - v[0].nX, c.offX[1] - c.offX[0]) << "the offset moves the origin";
  }
}

TEST_F(Fire, SpreadDrawsFromTheWorldGeneratorAfterEveryVolley) {
  world.m_Rng.Seed(1234);
  // A second generator with the same seed predicts each draw, so both the values and the number of
  // draws are checked.
  GameRandom expected;
  expected.Seed(1234);
  firer.bFacingRight = 0;
  block.nCloneCount = 1;
  block.nAngleShift = 10;
  block.nAngleShiftAdd = 20;
  block.nSpread = 5;
  const std::vector<cShotSpawn> v = Fired();
  ASSERT_EQ(v.size(), 2u);
  // A spread of 5 covers -5 to 5, which is 11 values. The second volley starts from 30 and not
  // from the first one's random result, so the spread does not build up.
  EXPECT_EQ(v[0].nAngle, 10 - 5 + expected.Next() % 11);
  EXPECT_EQ(v[1].nAngle, 30 - 5 + expected.Next() % 11);
  // The draw after the last volley is not used by any object but still moves the generator on.
  // Leaving it out would change every later random number in the world.
  expected.Next();
  EXPECT_EQ(world.m_Rng.State(), expected.State());

  // A span of one still draws once; the ends may come in either order.
  EXPECT_EQ(WorldRandomRange(world, 3, 3), 3);
  expected.Next();
  EXPECT_EQ(world.m_Rng.State(), expected.State());
  EXPECT_EQ(WorldRandomRange(world, 5, -5), -5 + expected.Next() % 11);
  EXPECT_EQ(world.m_Rng.State(), expected.State());
}

TEST_F(Fire, OneCommandMakesAtMostTheCap) {
  ScopedGameFolder folder;
  ErrorLogInit(1, "EC_Game.txt");
  block.nFormation = 3;
  block.nFormRef = 2;
  // The first volley makes 12000 objects and the second may add only 4384 before the cap of 16384
  // stops it, so the cap counts over the whole command and not per volley.
  block.nCount = 120;
  block.nFormParam[1] = 100;  // 12000 a volley
  block.nCloneCount = 1;
  int made = 0;
  FireVolleys(world, firer, run, block, [&](cShotSpawn&) { ++made; });
  ErrorLogInit(0, "EC_Game.txt");
  EXPECT_EQ(made, kVolleyObjectCap);
  const std::string log = ReadText(folder.File("EC_Game.txt"));
  const std::size_t at = log.find("Volley cap 16384");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find("Volley cap", at + 1), std::string::npos) << "logged once";
}

}  // namespace
