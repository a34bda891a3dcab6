// Object physics: keeping and probing, the screen rectangle, moves with the
// speed limit, gravity per sub-step, friction, knock-back speeds, velocities
// toward a point, the block-map corner test, condition ranges and the
// target search.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/flow_run.h"
#include "world/game_object.h"
#include "world/world.h"

namespace {

// 20 x 15 blocks: x base 320, end 960, map 1280; y base 320, end 800, map 1120.
std::vector<std::string> OpenRows(int w = 20, int h = 15) {
  // The rows hold only '.', so a test that adds no blocks gets empty ground. Ten blocks of margin
  // lie on each side: 10 + 20 + 10 columns of 32 pixels make the map width of 1280.
  return std::vector<std::string>(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
}

// Objects and free functions under test are given no world argument, yet their results follow the
// level, gravity and scroll loaded here. Load therefore has to run before they are called, and a
// test may call it again to switch to another level.
class Physics : public ::testing::Test {
 protected:
  WorldFixture f;
  cStage stage;

  // A failed ASSERT in this helper leaves only the helper, not the calling test, so the test body
  // would still run on after a stage that did not build.
  void Load(const std::vector<std::string>& rows, GridOptions options = {}) {
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, options, &error)) << error;
    f.Load(stage);
    f.world.ScrollX.Clamp();  // the view at its left and top limits: 320, 320
    f.world.ScrollY.Clamp();
  }
  // Scroll columns / rows 2..5 on both axes: min 384, max 512.
  void NarrowLimits() {
    // The last column counts in full: the minimum is 320 + 2 * 32 = 384 and the maximum is 320 + 6
    // * 32 = 512, the far edge of column 5.
    f.world.ScrollX.SetLimits(2, 5, 1, 1);
    f.world.ScrollY.SetLimits(2, 5, 1, 1);
  }
  // Sets the current and the base size alike, so that scaling starts from a consistent box. The
  // far edges and the block coordinates are not filled in here; a clamp or move call does that, or
  // the test writes them by hand.
  static cGameObj Box(int w, int h) {
    cGameObj obj;
    obj.nHitW = obj.nBaseHitW = w;
    obj.nHitH = obj.nBaseHitH = h;
    return obj;
  }
};

// Growing from 16 to 32 pixels moves the left edge back by half the gain, 500 - 8 = 492, and the
// inclusive right edge becomes 492 + 32 - 1 = 523. The second call passes the two scales swapped
// and must land on 500 again, without drift.
TEST_F(Physics, GiantScaleKeepsTheHorizontalCentreBothWays) {
  Load(OpenRows());
  cGameObj obj = Box(16, 16);
  obj.dX = 500;
  obj.SetGiantScale(2, 1);
  EXPECT_EQ(obj.dX, 492.0);
  EXPECT_EQ(obj.nHitW, 32);
  EXPECT_EQ(obj.dX2, 523.0);
  obj.SetGiantScale(1, 2);
  EXPECT_EQ(obj.dX, 500.0);
  EXPECT_EQ(obj.nHitW, 16);
}

// The mode picks the bounds that hold the object, and the result tells how far out it is. In mode
// 2, 3 means pushed back at the map edge, 2 outside the stage, 1 outside the scroll limits and 0
// inside them. A push at the stage edge in mode 1 reports 0, although 320 is still left of the
// scroll minimum of 384.
TEST_F(Physics, ClampXByModeMovesAndReports) {
  Load(OpenRows());
  NarrowLimits();
  struct Case {
    int mode;
    double x, expectX;
    int result;
  };
  // clang-format off
  const Case cases[] = {
      {0, 300, 384, 0},  {0, 500, 496, 0},   {0, 400, 400, 0},                                  // scroll limits
      {1, 300, 320, 0},  {1, 950, 944, 0},   {1, 350, 350, 1}, {1, 500, 500, 1}, {1, 400, 400, 0},  // stage
      {2, -5, 0, 3},     {2, 1270, 1264, 3}, {2, 100, 100, 2}, {2, 950, 950, 2},                    // map
      {2, 350, 350, 1},  {2, 500, 500, 1},   {2, 400, 400, 0}, {7, -40, -40, 0}};
  // clang-format on
  for (const Case& c : cases) {
    // A fresh object for each case, so the right edge checked below must have been written by this
    // call, even in mode 7, which moves nothing.
    cGameObj obj = Box(16, 16);
    obj.dX = c.x;
    EXPECT_EQ(obj.ClampX(c.mode), c.result) << "mode " << c.mode << " x " << c.x;
    EXPECT_EQ(obj.dX, c.expectX) << "mode " << c.mode << " x " << c.x;
    EXPECT_EQ(obj.dX2, c.expectX + 15) << "mode " << c.mode << " x " << c.x;
  }
}

// The vertical codes tell the sides apart: 1, 2 and 3 at the top become 4, 5 and 6 at the bottom.
// With a height of 24, y 1110 would end past 1120, so it is set to 1096 with code 6. The margin is
// 320 pixels high: a box of 319 is still pushed into the map, while one of 330 keeps its place and
// reports 0.
TEST_F(Physics, ClampYByModeAndTallObjectsAreNotPushedIntoTheMap) {
  Load(OpenRows());
  NarrowLimits();
  struct Case {
    int mode, h;
    double y, expectY;
    int result;
  };
  // clang-format off
  const Case cases[] = {
      {2, 24, -3, 0, 3},     {2, 24, 1110, 1096, 6}, {2, 24, 100, 100, 2}, {2, 24, 790, 790, 5},
      {2, 24, 350, 350, 1},  {2, 24, 500, 500, 4},   {2, 24, 400, 400, 0}, {1, 24, 350, 350, 1},
      {1, 24, 500, 500, 4},  {1, 24, 300, 320, 0},   {0, 24, 300, 384, 0},
      {2, 330, -10, -10, 0}, {2, 330, 1000, 1000, 0},  // at least the margin's height
      {2, 319, -10, 0, 3}};
  // clang-format on
  for (const Case& c : cases) {
    cGameObj obj = Box(16, c.h);
    obj.dY = c.y;
    EXPECT_EQ(obj.ClampY(c.mode), c.result) << "mode " << c.mode << " y " << c.y << " h " << c.h;
    EXPECT_EQ(obj.dY, c.expectY) << "mode " << c.mode << " y " << c.y << " h " << c.h;
    EXPECT_EQ(obj.dY2, c.expectY + c.h - 1);
  }
}

// The fraction is cut toward zero first and the division by 32 then rounds down. So -0.5 becomes 0
// and lies in block 0, where rounding down at once would give -1, while -33 goes to block -2.
TEST_F(Physics, BlockCoordinatesTruncateThenShiftArithmetically) {
  Load(OpenRows());
  const struct {
    double x;
    int block;
  } cases[] = {{-33.0, -2}, {-1.0, -1}, {-0.5, 0}, {31.9, 0}, {32.0, 1}, {1000.7, 31}};
  for (const auto& c : cases) {
    cGameObj obj = Box(1, 1);
    obj.dX = c.x;
    obj.dY = c.x;
    // Clamping is also what refreshes the block coordinates, so it is called here only for that
    // effect.
    obj.ClampX(9);  // a mode that keeps nothing
    obj.ClampY(9);
    EXPECT_EQ(obj.nBlkX1, c.block) << c.x;
    EXPECT_EQ(obj.nBlkY1, c.block) << c.x;
  }
}

// Above level 10 the sub-step count n is the level minus 10, and the limit is 60 / n; the lower
// levels tested here allow 6. The capped speed is written back to the object as well as used for
// the move: at level 12 a speed of 40 becomes 30 and x goes from 500 to 530.
TEST_F(Physics, MoveClampsTheSpeedToTheStageLimit) {
  // Level 1: 6 a sub-step; level 12: 60 a frame over 2 sub-steps; level 19: 60 / 9.
  const struct {
    int level;
    double v, expect;
  } cases[] = {{1, 10, 6}, {1, -7.5, -6}, {1, 2.5, 2.5}, {3, 9, 6}, {12, 40, 30}, {12, -31, -30}, {19, 100, 60.0 / 9}};
  for (const auto& c : cases) {
    GridOptions options;
    options.nLevel = c.level;
    Load(OpenRows(), options);
    cGameObj obj = Box(16, 16);
    obj.dX = 500;
    obj.dY = 500;
    obj.dVX = obj.dVY = c.v;
    EXPECT_EQ(obj.MoveX(2), 0);
    EXPECT_EQ(obj.MoveY(2), 0);
    EXPECT_EQ(obj.dVX, c.expect) << "level " << c.level;
    EXPECT_EQ(obj.dX, 500 + c.expect) << "level " << c.level;
    EXPECT_EQ(obj.dY, 500 + c.expect) << "level " << c.level;
  }
}

// On x, 2 - 5 = -3 is pushed back to 0 and gives 3. On y, 790 + 1 = 791 ends at 806, below the
// stage end of 800 but within the map, and gives 5.
TEST_F(Physics, MovePassesOnOnlyTheClampCodesOfItsAxis) {
  Load(OpenRows());
  cGameObj obj = Box(16, 16);
  obj.dX = 2;
  obj.dVX = -5;
  EXPECT_EQ(obj.MoveX(2), 3);
  obj.dY = 790;
  obj.dVY = 1;
  EXPECT_EQ(obj.MoveY(2), 5);
}

// A speed is added to the position once per sub-step and gravity is added to the speed just as
// often, so both scale with n. At level 3, and at level 13 with its n of 3, 0.9 becomes 0.9 / 9 =
// 0.1. Level 10 still counts as n = 10, giving 0.4 / 100.
TEST_F(Physics, GravityIsTheStageGravityOverNSquaredPerSubStep) {
  const struct {
    int level;
    double gravity;
  } cases[] = {{1, 1.0}, {3, 0.9}, {13, 0.9}, {10, 0.4}};
  for (const auto& c : cases) {
    GridOptions options;
    options.nLevel = c.level;
    options.dGravity = c.gravity;
    Load(OpenRows(), options);
    const double n = c.level > 10 ? c.level - 10 : c.level;
    cGameObj walker = Box(16, 16);
    cGameObj flyer = Box(16, 16);
    flyer.bFlying = 1;
    walker.ApplyGravity();
    walker.ApplyGravity();
    flyer.ApplyGravity();
    const double g = c.gravity / (n * n);
    // Compared exactly against g + g, the same sum that two calls build up from zero; 2 sub-steps
    // must not be folded into some other arithmetic.
    EXPECT_EQ(walker.dVY, g + g) << "level " << c.level;
    EXPECT_EQ(flyer.dVY, 0.0);
  }
}

// Friction works on the speed passed by reference and never carries it through zero: 0.5 less 1
// ends at 0, not at -0.5. With the switch off, the speed stays as it was.
TEST_F(Physics, FrictionStopsAtZeroAndOnlyWhenEnabled) {
  Load(OpenRows());
  const struct {
    double v;
    int enabled;
    double expect;
  } cases[] = {{3, 1, 2}, {0.5, 1, 0}, {-3, 1, -2}, {-0.5, 1, 0}, {0, 1, 0}, {3, 0, 3}};
  for (const auto& c : cases) {
    cGameObj obj;
    obj.dFriction = 1;
    double v = c.v;
    obj.ApplyFriction(v, c.enabled);
    EXPECT_EQ(v, c.expect) << c.v;
  }
}

// The place where fractions are cut depends on flying, on a moving scroll and on synchronisation,
// and it shows as a shift of one pixel. At x 100.5, left of the view, a walker gets -222 and a
// flyer under a resting scroll gets -223, while both get 177 at x 500.2. Merging the forms would
// make sprites jump by a pixel.
TEST_F(Physics, ScreenRectangleUsesTheFormOfItsMotion) {
  Load(OpenRows(40, 30));
  struct Case {
    int flying, moving, sync;
    double x;
    int expectX;
    double y;
    int expectY;
  };
  // sx 320.7, sy 330.2, offsets 3 and 2.
  const Case cases[] = {
      {0, 0, 0, 500.2, 177, 400.5, 68},  {0, 0, 0, 100.5, -222, 400.5, 68}, {1, 0, 0, 500.2, 177, 400.5, 68},
      {1, 0, 0, 100.5, -223, 400.5, 68}, {1, 1, 1, 500.2, 176, 400.5, 69},  {1, 1, 1, 100.5, -223, 400.5, 69},
      {1, 1, 0, 500.2, 177, 400.5, 69},  {1, 1, 0, 100.5, -222, 400.5, 69}, {0, 1, 0, 500.2, 177, 400.5, 68}};
  for (const Case& c : cases) {
    for (cScrollAxis* axis : {&f.world.ScrollX, &f.world.ScrollY}) {
      axis->dSpeed = c.moving ? 0.5 : 0.0;
      axis->bAtLimit = 0;
    }
    // Written after Load, which clamps both axes, so these fractional positions are what the
    // rectangle is computed from.
    f.world.ScrollX.dPos = 320.7;
    f.world.ScrollY.dPos = 330.2;
    cGameObj obj;
    obj.bFlying = c.flying;
    obj.bScrollSync = c.sync;
    obj.dX = c.x;
    obj.dY = c.y;
    obj.geom.nOffX = 3;
    obj.geom.nOffY = 2;
    obj.geom.nRectW = 20;
    obj.geom.nRectH = 30;
    obj.UpdateHitRect();
    EXPECT_EQ(obj.geom.nScrX1, c.expectX) << c.flying << c.moving << c.sync << " x " << c.x;
    EXPECT_EQ(obj.geom.nScrY1, c.expectY) << c.flying << c.moving << c.sync;
    // The far corner is inclusive: a width of 20 adds 19 and a height of 30 adds 29.
    EXPECT_EQ(obj.geom.nScrX2, c.expectX + 19);
    EXPECT_EQ(obj.geom.nScrY2, c.expectY + 29);
  }
}

// The speed is nonzero, but the limit flag overrides it: y gives 68 as under a resting scroll,
// where a flyer under a moving one gets 69 from the same numbers.
TEST_F(Physics, ScrollAtItsLimitDoesNotCountAsMoving) {
  Load(OpenRows(40, 30));
  f.world.ScrollY.dSpeed = 0.5;
  f.world.ScrollY.bAtLimit = 1;
  f.world.ScrollY.dPos = 330.2;
  cGameObj obj;
  obj.bFlying = 1;
  obj.dY = 400.5;
  obj.geom.nOffY = 2;
  obj.UpdateHitRect();
  EXPECT_EQ(obj.geom.nScrY1, 68);
}

// The on-screen flag is tested ahead of every edge rule, so an object at -100 with all sides
// enabled still counts as active.
TEST_F(Physics, OutOfActiveAreaNeverForOnScreenObjects) {
  Load(OpenRows());
  cScreenOutRule all;
  all.bLeft = all.bRight = all.bTop = all.bBottom = 1;
  cGameObj obj = Box(16, 16);
  obj.dX = -100;  // even past the map edge
  obj.dX2 = -85;
  obj.bOnScreen = 1;
  EXPECT_EQ(obj.IsOutOfActiveArea(all), 0);

  cScreenOutRule leftOnly;
  leftOnly.bLeft = 1;
  leftOnly.nMarginLeft = 1;
  // The view starts at 320 and the margin of one block puts the line at 288. The right edge
  // decides: x 273 ends at 288 and is out, x 274 ends at 289 and is not. At 1264 the last pixel is
  // 1279, so the map edge puts the object out although only the left rule is set.
  const struct {
    double x;
    int out;
  } cases[] = {{273, 1}, {274, 0}, {0, 1}, {500, 0}, {1264, 1}};  // 288 against the right edge; map edges
  for (const auto& c : cases) {
    cGameObj o = Box(16, 16);
    o.bOnScreen = 0;
    o.dX = c.x;
    o.dX2 = c.x + 15;
    o.dY = 400;
    o.dY2 = 415;
    EXPECT_EQ(o.IsOutOfActiveArea(leftOnly), c.out) << c.x;
  }
}

// Both ends of the box must lie inside and the end is inclusive: the stage ends at 960, so a right
// edge of 959 passes and 960 fails. Argument 1 asks for the whole map, where x 100 is inside
// although it lies left of the stage.
TEST_F(Physics, InsideStageWholeMapOrStageProper) {
  Load(OpenRows());
  cGameObj obj = Box(16, 16);
  obj.dX = 100;
  obj.dX2 = 115;
  obj.dY = 400;
  obj.dY2 = 415;
  EXPECT_TRUE(obj.IsInsideStage(1));
  EXPECT_FALSE(obj.IsInsideStage(0));
  obj.dX = 944;
  obj.dX2 = 959;
  EXPECT_TRUE(obj.IsInsideStage(0));
  obj.dX2 = 960;
  EXPECT_FALSE(obj.IsInsideStage(0));
}

// A distance counts half blocks of 16 pixels. Four of them are 64 pixels, and the start speed v
// whose falling series v + (v - 1) + ... covers them solves v * (v + 1) = 128, hence (sqrt(513) -
// 1) / 2.
TEST_F(Physics, ImpactSpeedCoversTheDistanceAxisByAxis) {
  Load(OpenRows());
  double vx = 9, vy = 9;
  ImpactSpeed(vx, vy, 4, 1, 0);
  EXPECT_EQ(vx, (std::sqrt(513.0) - 1) / 2);  // about 10.82
  EXPECT_EQ(vy, 0.0);

  // Distance 0 leaves both speeds as they were, whereas a zero direction overwrites them with 0.
  // Callers rely on the difference to keep a running speed.
  vx = vy = 9;
  ImpactSpeed(vx, vy, 0, 1, 0);
  EXPECT_EQ(vx, 9.0);
  ImpactSpeed(vx, vy, 4, 0, 0);
  EXPECT_EQ(vx, 0.0);
  EXPECT_EQ(vy, 0.0);

  GridOptions two;
  two.nLevel = 2;
  Load(OpenRows(), two);
  ImpactSpeed(vx, vy, 4, -1, 1);  // 2 half blocks each way at n = 2
  // Each axis takes 2 of the 4 half blocks; 128 is 8 * 16 pixels, and n = 2 enters both under the
  // root and in the divisor. The sign comes from the direction.
  const double each = (std::sqrt(1 + 128 * 2.0 * 2) - 1) / (2 * 2.0);
  EXPECT_EQ(vx, -each);
  EXPECT_EQ(vy, each);
}

TEST_F(Physics, ImpactSpeedSharesTheDistanceByAFractionalDirection) {
  // The direction is a velocity: fractions count, and the distance is
  // shared in their proportion (n = 1).
  Load(OpenRows());
  // Each axis gets the distance times its part of |dirX| + |dirY|. For 1.5 and -0.5 with distance
  // 4 that is 3 and -1 half blocks, hence the roots of 1 + 128 * 3 and 1 + 128. A negative
  // distance turns the direction round: -8 with -0.25 and 0.75 gives 2 and -6.
  const struct {
    double dirX, dirY;
    int distance;
    double vx, vy;
  } cases[] = {
      {0.5, 0, 4, (std::sqrt(513.0) - 1) / 2, 0},                                  // a slow shot pushes fully
      {1.5, -0.5, 4, (std::sqrt(385.0) - 1) / 2, -(std::sqrt(129.0) - 1) / 2},     // 3 and -1 half blocks
      {-0.25, 0.75, -8, (std::sqrt(257.0) - 1) / 2, -(std::sqrt(769.0) - 1) / 2},  // 2 and -6
      {0.4, -0.4, 0, 9, 9},                                                        // distance 0 writes nothing
      {0.0, -0.0, 4, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts from 9 so that a speed left alone can be told from one set to 0.
    double vx = 9, vy = 9;
    ImpactSpeed(vx, vy, c.distance, c.dirX, c.dirY);
    EXPECT_EQ(vx, c.vx) << c.dirX << " " << c.dirY << " " << c.distance;
    EXPECT_EQ(vy, c.vy) << c.dirX << " " << c.dirY << " " << c.distance;
  }
}

// The value is taken from the accumulator before it advances: the speed uses 359, and only then
// does 359 + 2 = 361 wrap to 1 with n = 1. The acceleration starts from that 1 plus its phase of
// 5. The products are written in a fixed order because the doubles are compared exactly.
TEST_F(Physics, WaveAccumulatorWrapsAtThreeSixtyTimesN) {
  Load(OpenRows());
  double acc = 359;
  const double k = 90 * 3.141592653589793 / 180;
  const double v = WaveStep(10, 90, acc, 2, 0);
  EXPECT_EQ(acc, 1.0);
  EXPECT_EQ(v, 10 * k * std::cos(k * 359.0) / 1);
  const double a = WaveAccel(10, 90, acc, 2, 5);
  EXPECT_EQ(acc, 3.0);
  EXPECT_EQ(a, -(k * std::sin(k * (1.0 + 5)) * k * 10) / 1);
  EXPECT_EQ(PerSecondToPerStep(120), 2.0);
}

// Covers a negative speed, the target's own point, a normal aim and the last step. The result is 1
// on arrival, also when one step reaches the point: distance 5 at speed 5 arrives, distance 50
// does not. Facing is 1 for left, 2 for right and 0 for none.
TEST_F(Physics, VelocityTowardPointAimsFleesAndArrives) {
  Load(OpenRows());
  double vx = 0, vy = 0;
  int facing = -1;
  // Fleeing from a point to the upper right.
  EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, nullptr, 100, 100, 200, 50, -2, 0, 0, 1), 0);
  // The flight runs along the diagonal, 2 / sqrt(2) on each axis, and not along the line from the
  // point, which would give about -1.79 and 0.89.
  EXPECT_EQ(vx, -1.4142135623730951);
  EXPECT_EQ(vy, 1.4142135623730951);
  EXPECT_EQ(facing, 1);

  EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, nullptr, 100, 100, 100, 100, 3, 0, 0, 1), 1);
  EXPECT_EQ(vx, 0.0);
  EXPECT_EQ(vy, 0.0);
  EXPECT_EQ(facing, 0);

  EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, nullptr, 0, 0, 30, 40, 5, 0, 0, 1), 0);
  EXPECT_EQ(vx, 3.0);
  EXPECT_EQ(vy, 4.0);
  EXPECT_EQ(facing, 2);
  EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, nullptr, 0, 0, 3, 4, 5, 0, 0, 1), 1);
}

// The plain aim at (30, 40) with speed 5 is (3, 4). The x scroll of 0.5 is then taken off, giving
// 2.5, or added under bCompat214, giving 3.5. The y axis has no scroll speed here and keeps its 4.
TEST_F(Physics, VelocityTowardPointCompensatesAMovingScroll) {
  Load(OpenRows(40, 15));
  f.world.ScrollX.dSpeed = 0.5;
  f.world.ScrollX.bAtLimit = 0;
  cGameObj still;
  double vx = 0, vy = 0;
  int facing = 0;
  VelocityTowardPoint(vx, vy, facing, &still, 0, 0, 30, 40, 5, 0, 0, 0);
  EXPECT_EQ(vx, 2.5);  // the target does not scroll: subtract
  EXPECT_EQ(vy, 4.0);
  f.world.m_Compat.bCompat214 = 1;
  VelocityTowardPoint(vx, vy, facing, &still, 0, 0, 30, 40, 5, 0, 0, 0);
  EXPECT_EQ(vx, 3.5);  // the old rule adds
  f.world.m_Compat.bCompat214 = 0;
  VelocityTowardPoint(vx, vy, facing, &still, 0, 0, 30, 40, 5, 0, 0, 0);
  f.world.ScrollX.bAtLimit = 1;  // at its limit the scroll is not moving
  VelocityTowardPoint(vx, vy, facing, &still, 0, 0, 30, 40, 5, 0, 0, 0);
  EXPECT_EQ(vx, 3.0);
}

// Nothing can meet this target: with vx = 50 + 10 * vy and a speed of 1, the quadratic for vy has
// the discriminant 1000 * 1000 - 4 * 101 * 2499 = -9596. A bare square root of it would put NaN
// into the speeds and from there into the position.
TEST_F(Physics, AimAheadStaysFiniteWhenTheTargetOutrunsTheObject) {
  Load(OpenRows(40, 15));
  f.world.ScrollX.dSpeed = 50;
  f.world.ScrollX.bAtLimit = 0;
  cGameObj synced;
  synced.bScrollSync = 1;
  double vx = 0, vy = 0;
  int facing = 0;
  VelocityTowardPoint(vx, vy, facing, &synced, 0, 0, 100, 10, 1, 0, 0, 0);
  EXPECT_TRUE(std::isfinite(vx));
  EXPECT_TRUE(std::isfinite(vy));
}

// A target that scrolls with the screen, chased by an object that does not:
// the object aims where the target will be when it gets there. The x scroll
// moves 0.5 a sub-step.
class AimAhead : public Physics {
 protected:
  cGameObj synced;
  // Runs Load itself, so tests on this fixture start with the scroll already moving. A further
  // Load would reset the view position and need this setup again.
  void SetUp() override {
    Load(OpenRows(40, 15));
    f.world.ScrollX.dSpeed = 0.5;
    f.world.ScrollX.bAtLimit = 0;
    synced.bScrollSync = 1;
  }
};

TEST_F(AimAhead, ToTheRightAndDownItMeetsTheTargetAtItsOwnSpeed) {
  const struct { int toX, toY; } cases[] = {{30, 40}, {60, 20}};  // mostly vertical, mostly horizontal
  for (const auto& c : cases) {
    double vx = 0, vy = 0;
    int facing = -1;
    EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, &synced, 0, 0, c.toX, c.toY, 5, 0, 0, 0), 0);
    EXPECT_EQ(facing, 2) << c.toX;
    EXPECT_NEAR(std::hypot(vx, vy), 5.0, 1e-12) << c.toX;
    // Checked through the meeting point and not through fixed speeds: after T sub-steps the object
    // is at T * vx and the target has drifted from toX by 0.5 * T.
    const double T = c.toY / vy;  // after T sub-steps both are at one place
    EXPECT_NEAR(T * vx, c.toX + T * 0.5, 1e-9) << c.toX;
  }
  // The first case exactly: W = 1.5625, Y = -0.75, R / D - V^2 = 0.25 - 25.
  double vx = 0, vy = 0;
  int facing = 0;
  VelocityTowardPoint(vx, vy, facing, &synced, 0, 0, 30, 40, 5, 0, 0, 0);
  // The meeting needs vx = 0.5 + 0.75 * vy, and a total speed of 5 turns this into 1.5625 * vy^2 +
  // 0.75 * vy - 24.75 = 0. The discriminant is 0.5625 + 6.25 * 24.75 = 155.25, and vy comes to
  // about 3.75.
  const double u = (-0.75 + std::sqrt(155.25)) / 3.125;
  const double T = -40 / (0 - u);
  EXPECT_EQ(vy, u);
  EXPECT_EQ(vx, (30 + T * 0.5) / T);
}

TEST_F(AimAhead, TowardTheLeftTheLargerRootIsNegated) {
  // Not the exact meeting speed (that would be the other root): the game's
  // own choice, which replays keep. W = 1.5625, Y = 0.5625, R / P = 0.140625.
  double vx = 0, vy = 0;
  int facing = 0;
  EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, &synced, 0, 0, -40, 30, 5, 0, 0, 0), 0);
  // Here the equation is solved for vx, whose exact answer would be the negative root, about
  // -3.81. The larger root, about 4.17, is used with its sign turned, so the total speed comes to
  // about 5.45 instead of 5. Replacing it with the exact root would break recorded replays.
  const double u = (0.5625 + std::sqrt(155.6875)) / 3.125;
  const double T = 40 / (0.5 + u);
  EXPECT_EQ(vx, -u);
  EXPECT_EQ(vy, 30 / T);
  EXPECT_EQ(facing, 1);
}

// Standing on the target reports no arrival in the aim-ahead path and leaves the facing at -1, but
// both speeds are still zeroed. Passing 1 for the object's own synchronisation takes the plain
// path, which reports 1 and sets the facing to 0.
TEST_F(AimAhead, EarlyReturnLeavesTheFacingAndReportsNoArrival) {
  double vx = 9, vy = 9;
  int facing = -1;
  // From the target's own point: D = 0 ends the aim before the facing.
  EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, &synced, 50, 50, 50, 50, 3, 0, 0, 1), 0);
  EXPECT_EQ(vx, 0.0);
  EXPECT_EQ(vy, 0.0);
  EXPECT_EQ(facing, -1);
  // Both synchronised: no aim-ahead, plain arrival.
  EXPECT_EQ(VelocityTowardPoint(vx, vy, facing, &synced, 50, 50, 50, 50, 3, 1, 0, 1), 1);
  EXPECT_EQ(facing, 0);
}

// Each function sets its own axis and zeroes the other. Arrival is stricter than in
// VelocityTowardPoint: a distance of 3 at speed 3 is not yet an arrival here. On arrival in x the
// speed is still written, not cleared.
TEST_F(Physics, SingleAxisSpeedsAndArrival) {
  Load(OpenRows());
  double vx = 9, vy = 9;
  int facing = 0;
  EXPECT_EQ(SpeedTowardX(vx, vy, facing, nullptr, 100, 100, 3, 0, 1), 1);
  EXPECT_EQ(vx, -3.0);  // a tie counts as "from the right"
  EXPECT_EQ(facing, 1);
  EXPECT_EQ(vy, 0.0);
  EXPECT_EQ(SpeedTowardX(vx, vy, facing, nullptr, 100, 103, 3, 0, 1), 0);
  EXPECT_EQ(facing, 2);
  EXPECT_EQ(SpeedTowardY(vx, vy, facing, nullptr, 100, 90, 3, 0, 1), 0);
  EXPECT_EQ(vy, -3.0);
  EXPECT_EQ(vx, 0.0);
  // The vertical function resets the facing, which was 2 after the call before.
  EXPECT_EQ(facing, 0);
}

// The step is written into the run, not into the object's own speed. The offsets 7 and -4 do not
// bend the step toward (30, 40); they count only in RelativeMovePoint.
TEST_F(Physics, StepTowardPointWritesTheRunAndRelativeTargetsHonourTheLocks) {
  Load(OpenRows());
  cFlowCommand command;
  command.pMove = std::make_shared<cEdMove>();
  cFlowCmdRun run;
  run.pCmd = &command;
  run.dSpeed = 5;
  run.nOffsetX = 7;
  run.nOffsetY = -4;
  cGameObj obj;
  obj.geom.nScrX1 = 0;
  obj.geom.nScrY1 = 0;
  EXPECT_EQ(obj.StepTowardPoint(run, nullptr, 30, 40, 0, 0), 0);
  EXPECT_EQ(run.dVX, 3.0);
  EXPECT_EQ(run.dVY, 4.0);
  EXPECT_EQ(run.nFacing, 2);

  obj.geom.nScrX1 = 100;
  obj.geom.nScrY1 = 50;
  obj.geom.nRectW = 20;
  obj.geom.nRectH = 10;
  // The free point is the centre of the rectangle plus the offset: 100 + 10 + 7 = 117 and 50 + 5 -
  // 4 = 51. A locked axis is left unwritten, seen by the -1 that stays. With both locks set, x is
  // written all the same and only y stays.
  const struct {
    int lockX, lockY, x, y;
  } cases[] = {{0, 0, 117, 51}, {0, 1, 117, -1}, {1, 0, -1, 51}, {1, 1, 117, -1}};
  for (const auto& c : cases) {
    command.pMove->bLockX = static_cast<std::int8_t>(c.lockX);
    command.pMove->bLockY = static_cast<std::int8_t>(c.lockY);
    int x = -1, y = -1;
    obj.RelativeMovePoint(x, y, run);
    EXPECT_EQ(x, c.x) << c.lockX << c.lockY;
    EXPECT_EQ(y, c.y) << c.lockX << c.lockY;
  }
}

// Condition blocks A..D around tile (1, 1)-(2, 2), so a probe shows in the
// flow engine's log which cells it looked at.
class CornerProbe : public Physics {
 protected:
  // The condition on each block sends the probe to the fake flow engine, which logs the cell and
  // answers with nAppearanceResult. Without a condition there would be no log to read the probe
  // order from.
  void SetUp() override {
    GridOptions options;
    cBlockData conditional = GridBlock(1);
    conditional.vecConds.push_back(cCond());
    for (char c : std::string("ABCD")) options.legend.blocks[c] = conditional;
    Load({"....", ".AB.", ".CD.", "...."}, options);
  }
  // The clamp calls with mode 9 leave the position alone but compute the far edges and block
  // coordinates that the corner test reads.
  cGameObj Probe(double x, double y) {
    cGameObj obj = Box(32, 32);
    obj.dX = x;
    obj.dY = y;
    obj.ClampX(9);
    obj.ClampY(9);
    return obj;
  }
  // Adds the ten margin blocks, so that tests can name cells by their place in the drawn rows.
  const cMapCell* Cell(int tileX, int tileY) { return f.world.CellAt(tileX + 10, tileY + 10); }
};

// The box spans pixels 368 to 399, across the line between columns 11 and 12 at 384. The order
// runs down the left column and then down the right one. Since each look can evaluate conditions,
// the order and the early stop are behaviour to keep.
TEST_F(CornerProbe, CornersInOrderAndTheFirstHitStops) {
  const cGameObj obj = Probe(368, 368);  // columns and rows 11 and 12
  f.flow.nAppearanceResult = 0;
  EXPECT_EQ(obj.HitsBlockAtCorners(), 0);
  const std::vector<const cMapCell*> order = {Cell(1, 1), Cell(1, 2), Cell(2, 1), Cell(2, 2)};
  EXPECT_EQ(f.flow.appearanceChecks, order);

  f.flow.appearanceChecks.clear();
  f.flow.nAppearanceResult = 1;
  EXPECT_EQ(obj.HitsBlockAtCorners(), 1);
  EXPECT_EQ(f.flow.appearanceChecks.size(), 1u);
}

// A block whose pass-through number equals the object's group does not stop it. Cells beyond the
// map are null and count as empty: -100 gives block -4, and the map has 10 + 4 + 10 = 24 columns,
// so column 23 is the last.
TEST_F(CornerProbe, PassThroughGroupAndCellsOutsideTheMapReadEmpty) {
  cBlockMap& map = f.world.MapCells;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(map.size()); ++i)
    if (map[i].nGraphic) map.Edit(i).nPassThrough = 3;
  cGameObj obj = Probe(368, 368);
  obj.nGroup = 3;
  EXPECT_EQ(obj.HitsBlockAtCorners(), 0);
  const cGameObj outside = Probe(-100, -100);
  EXPECT_EQ(outside.HitsBlockAtCorners(), 0);
  EXPECT_EQ(f.world.CellAt(-1, 5), nullptr);
  EXPECT_EQ(f.world.CellAt(24, 5), nullptr);  // filler column, not the next row
}

// A length of 21 from 100 spans 100 to 120 with its centre at 110. A distance before counts back
// from the start, one after counts on from the end, and an end without a distance stays at the
// centre. The whole flag changes this only when no distance is given. For length -3, half is cut
// toward zero to -1, hence 99.
TEST(ConditionRange, EndsByBeforeAfterAndWhole) {
  const struct {
    int length, before, after, whole, lo, hi;
  } cases[] = {{21, 5, 0, 0, 95, 110}, {21, 0, 0, 0, 110, 110}, {21, 0, 0, 1, 100, 120}, {21, 0, 7, 0, 110, 127},
               {21, 3, 7, 1, 97, 127}, {21, 3, 0, 1, 97, 110},  {-3, 0, 0, 0, 99, 99}};
  for (const auto& c : cases) {
    int lo = 0, hi = 0;
    ConditionRange(100, c.length, c.before, c.after, c.whole, lo, hi);
    EXPECT_EQ(lo, c.lo) << c.length << " " << c.before << " " << c.after << " " << c.whole;
    EXPECT_EQ(hi, c.hi) << c.length << " " << c.before << " " << c.after << " " << c.whole;
  }
}

// The other's ends are drawn in by 5, to 95 and 108, so the point range at 110 misses it. In the
// vertical test the lower end stays at 113 when offset plus hit height, 10 + 20, equals the
// drawing height of 30; then 110 is inside. A drawing height of 31 or bCompat733 brings the 108
// back.
TEST_F(Physics, RangeOverlapsVerticalBottomEndUnlessCompat733) {
  Load(OpenRows());
  cGameObj other;
  other.nHitH = 20;
  other.geom.nOffY = 10;
  other.geom.nRectH = 30;  // the hit box reaches the bottom of the drawing
  // Range [110, 110]; the other reaches 90 + 5 .. 113 - 5.
  EXPECT_TRUE(RangeOverlaps(100, 21, 90, 113, 5, 0, 0, 0, 1, other));   // bottom end 113
  EXPECT_FALSE(RangeOverlaps(100, 21, 90, 113, 5, 0, 0, 0, 0, other));  // horizontal: 108
  f.world.m_Compat.bCompat733 = 1;
  EXPECT_FALSE(RangeOverlaps(100, 21, 90, 113, 5, 0, 0, 0, 1, other));
  f.world.m_Compat.bCompat733 = 0;
  other.geom.nRectH = 31;  // the hit box ends above the drawing's bottom
  EXPECT_FALSE(RangeOverlaps(100, 21, 90, 113, 5, 0, 0, 0, 1, other));
  EXPECT_TRUE(RangeOverlaps(100, 21, 60, 130, 5, 0, 0, 0, 0, other));
}

// Comparison 6 asks for divisibility and 7 for its opposite. A divisor of 0 must not reach the
// remainder operator and counts as divisible. INT_MIN with -1 needs the same care, because that
// remainder overflows in C++. Codes outside 0 to 7 give false.
TEST(CompareForTarget, EightComparisonsAndSafeDivisibility) {
  const struct {
    int variable, value, comparison;
    bool result;
  } cases[] = {{5, 5, 0, true},       {5, 4, 0, false}, {5, 4, 1, true},  {5, 5, 2, true}, {4, 5, 2, false},
               {5, 5, 3, true},       {6, 5, 3, false}, {6, 5, 4, true},  {5, 6, 5, true}, {-6, 3, 6, true},
               {7, 3, 6, false},      {7, 0, 6, true},  {7, 0, 7, false}, {7, 3, 7, true}, {INT_MIN, -1, 6, true},
               {INT_MIN, 7, 7, true}, {1, 1, 8, false}, {1, 1, -1, false}};
  for (const auto& c : cases)
    EXPECT_EQ(CompareForTarget(c.variable, c.value, c.comparison), c.result)
        << c.variable << " " << c.value << " " << c.comparison;
}

// Characters at screen centres for the target search.
class TargetSearch : public Physics {
 protected:
  // A std::list keeps its elements in place as it grows, so the pointers gathered in the second
  // list stay valid while more characters are added.
  std::list<cChara> charas;
  std::list<cCharaBase*> list;

  void SetUp() override { Load(OpenRows()); }
  // The rectangle is 10 by 10, so the corner lies 5 before the wanted centre on both axes.
  cChara& Add(int key, int cx, int cy, int present, int onScreen) {
    cChara& c = charas.emplace_back();
    c.nKey = key;
    c.geom.nRectW = 10;
    c.geom.nRectH = 10;
    c.geom.nScrX1 = cx - 5;
    c.geom.nScrY1 = cy - 5;
    c.bPresent = present;
    c.bOnScreen = onScreen;
    list.push_back(&c);
    return c;
  }
  static int KeyOf(const cCharaBase* c) { return c ? c->nKey : -1; }
};

// Character 3 stands exactly on the search point but is not present, so no range picks it. Range 0
// takes the on-screen character 2 although 1 is nearer, and falls back to 1 once 2 is filtered
// out. Range 2 has no such fallback, and range 3 finds nobody.
TEST_F(TargetSearch, RangesPreferOnScreenAndFallBackToOffScreen) {
  Add(1, 100, 100, 1, 0);
  Add(2, 300, 300, 1, 1);
  Add(3, 90, 90, 0, 0);
  TargetFilter none;
  TargetFilter notTwo;
  notTwo.bExcludeKey = 1;
  notTwo.nKey = 2;
  const struct {
    int range;
    const TargetFilter* filter;
    int key;
  } cases[] = {{0, &none, 2}, {0, &notTwo, 1}, {1, &none, 1}, {2, &none, 2}, {2, &notTwo, -1}, {3, &none, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(KeyOf(FindTarget(90, 90, list, c.range, *c.filter)), c.key) << "range " << c.range;
}

// Both stand 10 pixels away, so only the list order decides. Reversing the list turns the answer
// round, which a comparison accepting equal distances would get wrong.
TEST_F(TargetSearch, EqualDistanceTheEarlierWins) {
  Add(1, 110, 100, 1, 1);
  Add(2, 100, 110, 1, 1);
  EXPECT_EQ(KeyOf(FindTarget(100, 100, list, 2, {})), 1);
  list.reverse();
  EXPECT_EQ(KeyOf(FindTarget(100, 100, list, 2, {})), 2);
}

// Each case changes a fresh copy of the character and a fresh filter, so one change cannot leak
// into the next. The invincibility switches match one level each: excluding level 1 still lets
// level 2 through. Variable 3 holds 12, which is divisible by 4 but not greater than 12.
TEST_F(TargetSearch, FiltersExcludeByIdDeathInvincibilityBlockAndVariables) {
  cChara& c = Add(5, 100, 100, 1, 1);
  c.m_Def.nCharaId = 4;
  c.m_CharaVars[3] = 12;
  struct Case {
    const char* name;
    void (*change)(cChara&, TargetFilter&);
    bool passes;
  };
  const Case cases[] = {
      {"no filter", [](cChara&, TargetFilter&) {}, true},
      {"id matches", [](cChara&, TargetFilter& f) { f.bIdFilter = 1, f.nId = 4; }, true},
      {"id differs", [](cChara&, TargetFilter& f) { f.bIdFilter = 1, f.nId = 3; }, false},
      {"dead", [](cChara& ch, TargetFilter&) { ch.m_bDead = 1; }, false},
      {"key", [](cChara&, TargetFilter& f) { f.bExcludeKey = 1, f.nKey = 5; }, false},
      {"other key", [](cChara&, TargetFilter& f) { f.bExcludeKey = 1, f.nKey = 6; }, true},
      {"inv 1", [](cChara& ch, TargetFilter& f) { ch.m_Def.nInvincible = 1, f.bExcludeInv1 = 1; }, false},
      {"inv 2 kept by inv 1", [](cChara& ch, TargetFilter& f) { ch.m_Def.nInvincible = 2, f.bExcludeInv1 = 1; }, true},
      {"inv 2", [](cChara& ch, TargetFilter& f) { ch.m_Def.nInvincible = 2, f.bExcludeInv2 = 1; }, false},
      {"block chara", [](cChara& ch, TargetFilter& f) { ch.m_Def.bBlockChara = 1, f.bExcludeBlockChara = 1; }, false},
      {"var divisible",
       [](cChara&, TargetFilter& f) { f.bVarTest = 1, f.nVarIndex = 3, f.nValue = 4, f.nComparison = 6; }, true},
      {"var >", [](cChara&, TargetFilter& f) { f.bVarTest = 1, f.nVarIndex = 3, f.nValue = 12, f.nComparison = 4; },
       false},
  };
  for (const Case& k : cases) {
    cChara copy;
    copy.m_Def = c.m_Def;
    copy.m_CharaVars = c.m_CharaVars;
    copy.nKey = c.nKey;
    TargetFilter filter;
    k.change(copy, filter);
    EXPECT_EQ(TargetPasses(copy, filter), k.passes) << k.name;
  }
  EXPECT_EQ(KeyOf(FindFirstChara(list, {})), 5);
}

// The first search takes list order and accepts the off-screen character 1. For the nearest one,
// the on-screen setting rules 1 out, invincibility rules out 2 and absence rules out 3, so nothing
// is found until the setting is cleared or 1 comes on screen.
TEST_F(TargetSearch, FirstCharaIgnoresPresenceNearestToPointFollowsTheStageSetting) {
  cChara& off = Add(1, 100, 100, 1, 0);
  cChara& inv = Add(2, 101, 101, 1, 1);
  inv.m_Def.nInvincible = 2;  // never a nearest target
  Add(3, 0, 0, 0, 0);
  EXPECT_EQ(KeyOf(FindFirstChara(list, {})), 1);
  f.world.m_bOnScreenTargets = 1;
  EXPECT_EQ(KeyOf(FindNearestToPoint(100, 100, list)), -1);
  f.world.m_bOnScreenTargets = 0;
  EXPECT_EQ(KeyOf(FindNearestToPoint(100, 100, list)), 1);
  off.bOnScreen = 1;
  f.world.m_bOnScreenTargets = 1;
  cGameObj self;
  self.geom.nScrX1 = 300;
  EXPECT_EQ(KeyOf(self.FindNearestToCentre(list)), 1);
}

// The walk starts at the back, skips the null entry and the one with number 1, and meets character
// 3 first. With the last flag at 0 the group must match too, giving 2, and then 1 once 2 is dead.
// With the flag at 1 the group 7, which nobody has, is ignored.
TEST_F(TargetSearch, ChildSearchWalksBackReferencesNewestFirst) {
  cChara& a = Add(1, 0, 0, 1, 1);
  cChara& b = Add(2, 0, 0, 1, 1);
  cChara& c = Add(3, 0, 0, 1, 1);
  a.nGroup = 2;
  b.nGroup = 2;
  c.nGroup = 5;
  const std::vector<CharaRefPair> refs = {{&a, 4}, {&b, 4}, {&c, 4}, {&a, 1}, {nullptr, 4}};
  EXPECT_EQ(KeyOf(FindChildChara(refs, 4, 0, 1, {})), 3);
  EXPECT_EQ(KeyOf(FindChildChara(refs, 4, 2, 0, {})), 2);
  b.m_bDead = 1;
  EXPECT_EQ(KeyOf(FindChildChara(refs, 4, 2, 0, {})), 1);
  EXPECT_EQ(KeyOf(FindChildChara(refs, 1, 7, 1, {})), 1);
  EXPECT_EQ(KeyOf(FindChildChara(refs, 0, 0, 1, {})), -1);
}

// In this table only surface 6 changes, to 24, and only in DirectDraw mode with variant 0 or 1.
// Variant 2 keeps 6, and so does any variant tried outside that mode.
TEST_F(Physics, GraphicVariantsOnlyInDirectDrawMode) {
  Load(OpenRows());
  f.screens.ddSurfaces = {5, 24};
  const struct {
    bool dd;
    int surface, variant, result;
  } cases[] = {{false, 6, 0, 6}, {false, 6, 1, 6}, {true, 6, 0, 24}, {true, 5, 0, 5},
               {true, 6, 1, 24}, {true, 7, 1, 7},  {true, 6, 2, 6}};
  for (const auto& c : cases) {
    f.screens.bDirectDraw = c.dd;
    EXPECT_EQ(GraphicIndexRemap(c.surface, c.variant), c.result) << c.dd << " " << c.surface << " " << c.variant;
  }
}

// The generator steps its state by state * 214013 + 2531011 and returns bits 16 to 30. From seed 1
// the state becomes 2745024, and its upper part is 41. Any other generator would change every run
// that draws from it.
TEST(GameRandom, TheGamesGeneratorSequence) {
  const struct {
    std::uint32_t seed;
    int values[4];
  } cases[] = {{1, {41, 18467, 6334, 26500}}, {0, {38, 7719, 21238, 2437}}, {12345, {7584, 19164, 25795, 22125}}};
  for (const auto& c : cases) {
    GameRandom rng;
    rng.Seed(c.seed);
    for (int v : c.values) EXPECT_EQ(rng.Next(), v) << "seed " << c.seed;
  }
}

// A walled stage with a few ledges: 30 x 20 blocks.
std::vector<std::string> WalledRows() {
  // The ledges lie in row 8, columns 5 to 14, and in row 13, columns 14 to 25. Each replacement is
  // as long as what it replaces, so the rows stay 30 wide.
  std::vector<std::string> rows = OpenRows(30, 20);
  for (std::string& r : rows) r.front() = r.back() = '#';
  rows.front() = rows.back() = std::string(30, '#');
  rows[8].replace(5, 10, std::string(10, '#'));
  rows[13].replace(14, 12, std::string(12, '#'));
  return rows;
}

// One axis of a move; a move into a block is undone and bounces back.
// Returns 1 on a bounce.
int MoveOrBounce(cGameObj& o, bool vertical) {
  // The position before the move must be free of blocks, since undoing the move only brings the
  // object back there. An object that starts inside a block would stay stuck and count a bounce at
  // each call.
  const double before = vertical ? o.dY : o.dX;
  vertical ? o.MoveY(2) : o.MoveX(2);
  if (!o.HitsBlockAtCorners()) return 0;
  (vertical ? o.dY : o.dX) = before;
  // Putting the coordinate back leaves the far edge and the block coordinates of the failed move.
  // Clamping again recomputes them; without it the next axis would probe the wrong cells.
  vertical ? o.ClampY(2) : o.ClampX(2);
  double& v = vertical ? o.dVY : o.dVX;
  // The move may already have cut the speed to the stage limit, so half of the cut speed is what
  // bounces back.
  v = -v * 0.5;
  return 1;
}

// The state the physics operations write.
void AppendState(std::vector<double>& trace, const cGameObj& o) {
  // The order of the values is part of the pinned hashes, so adding or moving a field changes them
  // all. The integers fit into a double without loss.
  trace.insert(trace.end(), {o.dX, o.dY, o.dX2, o.dY2, o.dVX, o.dVY});
  for (int v : {o.nBlkX1, o.nBlkY1, o.nBlkX2, o.nBlkY2, o.geom.nScrX1, o.geom.nScrY1, o.geom.nScrX2, o.geom.nScrY2})
    trace.push_back(v);
}

// Objects thrown with random speeds and stepped under gravity on a grid
// stage, one step at a time.
class ThrowRun {
 public:
  ThrowRun(std::uint32_t seed, const std::vector<std::string>& rows) : m_Objects(8) {
    GridOptions options;
    options.nLevel = 13;
    options.dGravity = 0.7;
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(BuildGridStage(m_Stage, rows, options));
    f.Load(m_Stage);
    f.world.ScrollX.SetAutoScroll(1, 7, f.world.m_dStepFactor);
    // Seeding comes after loading and before the first draw. The draws below follow one another in
    // separate statements, five to an object, so their order is fixed; moving one would give every
    // later object another start.
    f.world.m_Rng.Seed(seed);
    for (cGameObj& o : m_Objects) {
      o.nHitW = o.nBaseHitW = 16;
      o.nHitH = o.nBaseHitH = 16;
      // Starts span x 360 to 919 and y 360 to 559. With a size of 16 the lowest pixel is 574,
      // above the first ledge at 576, and the walls end at 351, so no object starts inside a block
      // of the walled stage.
      o.dX = 360 + f.world.m_Rng.Next() % 560;
      o.dY = 360 + f.world.m_Rng.Next() % 200;
      o.dVX = (f.world.m_Rng.Next() % 200 - 100) * 0.1 / 3;
      o.dVY = -(f.world.m_Rng.Next() % 100) * 0.1;
      o.dFriction = 0.01;
      o.bFlying = f.world.m_Rng.Next() % 2;
      // Fills in the far edges and block coordinates before the first step uses them.
      o.ClampX(2);
      o.ClampY(2);
    }
  }

  // The scroll moves first, so the screen rectangles at the end use this step's view. Speeds
  // change before positions, and x is resolved before y, so that a bounce on one axis is not
  // blamed on the other. Swapping any of these gives other traces.
  void Step() {
    f.world.ScrollX.Advance();
    for (cGameObj& o : m_Objects) {
      o.ApplyFriction(o.dVX, 1);
      o.ApplyGravity();
      m_nBounces += MoveOrBounce(o, false);
      m_nBounces += MoveOrBounce(o, true);
      o.UpdateHitRect();
    }
  }

  std::vector<double> Trace() const {
    // The scroll position and the generator state lead the trace. Steps draw no numbers
    // themselves, so a state that moves on would reveal a draw made inside the physics.
    std::vector<double> trace = {f.world.ScrollX.dPos, static_cast<double>(f.world.m_Rng.State())};
    for (const cGameObj& o : m_Objects) AppendState(trace, o);
    return trace;
  }
  int Bounces() const { return m_nBounces; }

 private:
  WorldFixture f;
  cStage m_Stage;
  std::vector<cGameObj> m_Objects;
  int m_nBounces = 0;
};

// Level 13 has 3 sub-steps a frame, so 300 steps are 100 frames. The last pinned hash belongs to
// this count.
constexpr int kThrowSteps = 300;

// Builds a new run for each call, so a repeat starts from the seed and not from where the last run
// ended.
std::vector<double> ThrowAndStep(std::uint32_t seed, const std::vector<std::string>& rows, int* bounces) {
  ThrowRun run(seed, rows);
  for (int step = 0; step < kThrowSteps; ++step) run.Step();
  *bounces = run.Bounces();
  return run.Trace();
}

// FNV-1a over the bit patterns of the trace.
std::uint64_t TraceHash(const std::vector<double>& trace) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (double v : trace) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
      // Bytes are taken from the low end by shifting, so the result does not depend on the byte
      // order of the machine. Hashing bits is stricter than comparing doubles: 0.0 and -0.0 give
      // different hashes.
      h ^= (u >> (8 * i)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

TEST(Determinism, SameStageSameSeedSameStates) {
  const std::vector<std::string> stages[] = {OpenRows(30, 20), WalledRows()};
  for (const std::vector<std::string>& rows : stages) {
    int bounces = 0, again = 0;
    const std::vector<double> first = ThrowAndStep(77, rows, &bounces);
    EXPECT_EQ(ThrowAndStep(77, rows, &again), first);
    EXPECT_EQ(again, bounces);
    // Another seed has to give another trace; otherwise the equality above would also hold for a
    // trace that ignores the motion.
    EXPECT_NE(ThrowAndStep(78, rows, &again), first);
  }
  int bounces = 0;
  ThrowAndStep(77, WalledRows(), &bounces);
  EXPECT_GT(bounces, 0);  // the walls were met, so the map probes took part
}

// The traces of this code at fixed steps: a change in the order of the
// arithmetic or of the moves fails here even where a run still repeats
// itself. A deliberate change of the physics recomputes these.
TEST(Determinism, ThrowTracesMatchTheirPinnedHashes) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::uint64_t hashes[3];  // after steps 1, 150 and 300
    int bounces;
  };
  // Both stages share the hash after step 1, because no object has met a block by then, and part
  // later. The open stage has no blocks, so its bounce count must be 0.
  const Case cases[] = {
      {"open", OpenRows(30, 20), {0xb80c1b3557b4f938ull, 0x1c8b10857a967ee2ull, 0x05b1326311a77ba5ull}, 0},
      {"walled", WalledRows(), {0xb80c1b3557b4f938ull, 0xe2043e0a769a1bccull, 0x0f9ddb3df6ee8782ull}, 227},
  };
  constexpr int kCheckSteps[3] = {1, 150, kThrowSteps};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowRun run(77, c.rows);
    int step = 0;
    for (int i = 0; i < 3; ++i) {
      // The step count carries over between checkpoints: 1 step, then 149 more, then 150 more.
      while (step < kCheckSteps[i]) {
        run.Step();
        ++step;
      }
      EXPECT_EQ(TraceHash(run.Trace()), c.hashes[i]) << "after step " << step;
    }
    EXPECT_EQ(run.Bounces(), c.bounces);
  }
}

}  // namespace
