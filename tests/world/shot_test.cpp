// Shots: set-up from the firer and the spawn record, the ten movement
// kinds, lifetime and range, stopping at the range, acceleration, moving
// and keeping, the block test, and the world's shot lists with the links
// between shots and characters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "tests/support/temp_folder.h"
#include "tests/world/shot_fixture.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------------------
// Set-up

TEST_F(Shots, SetupTakesFacingBoxAndGroupFromTheFirer) {
  // clang-format off
  struct Case {
    double vx;
    int ownerRight, ownerCtrl, ownerSide;
    int wantRight, wantGroup, wantBoxX1, wantBoxY1, wantBoxW, wantBoxH;
  } cases[] = {
      {2, 0, 0, 0, 1, 3, 404, 405, 8, 6},    // moving right; the player's box, centred in 16 x 16
      {-2, 1, 0, 0, 0, 3, 404, 405, 8, 6},   // moving left
      {0, 1, 0, 0, 1, 3, 404, 405, 8, 6},    // standing: the firer's facing
      {0, 0, 0, 0, 0, 3, 404, 405, 8, 6},
      {2, 0, 1, 0, 1, 3, 402, 403, 12, 10},  // a computer firer's box
      {2, 0, 0, 1, 1, 5, 404, 405, 8, 6},    // the firer's group
  };
  // clang-format on
  for (const Case& c : cases) {
    cPlayer& owner = Hero();
    owner.bFacingRight = c.ownerRight;
    owner.nCtrl = c.ownerCtrl;
    owner.nGroup = 5;
    cEdShot block = Block(0, 20);
    block.nSide = 3;
    block.bOwnerSide = static_cast<std::int8_t>(c.ownerSide);
    cShot shot;
    shot.Setup(9, owner, kShotKindShot, block, Spawn(c.vx, 0));
    SCOPED_TRACE(c.vx);
    EXPECT_EQ(shot.bFacingRight, c.wantRight);
    EXPECT_EQ(shot.nGroup, c.wantGroup);
    EXPECT_EQ(shot.shot.nSide, c.wantGroup);
    EXPECT_EQ(shot.HitBox(), (cDblRect{double(c.wantBoxX1), double(c.wantBoxY1), double(c.wantBoxX1 + c.wantBoxW - 1),
                                       double(c.wantBoxY1 + c.wantBoxH - 1)}));
    EXPECT_EQ(shot.nKey, 9);
    EXPECT_EQ(shot.nOwnerKey, 0);
    EXPECT_EQ(shot.bIsShot, 1);
    EXPECT_EQ(shot.bFlying, 1);
    EXPECT_EQ(shot.anime.nAnime, 1) << "a shot shows its two columns in turn";
    EXPECT_EQ(shot.pOwner, &owner);
    EXPECT_EQ(shot.dVX, 0.0);
    EXPECT_EQ(shot.dOwnVX, c.vx);
  }
}

TEST_F(Shots, SetupScalesAroundTheCentreAndFixesScaleZero) {
  struct Case {
    int scale;
    int wantScale;
    double wantX, wantY;
    int wantHitW, wantBoxW, wantBoxOffX;
  } cases[] = {
      {0, 1, 400, 400, 16, 8, 4},  // 0 counts as 1, also in the command's block
      {1, 1, 400, 400, 16, 8, 4},
      {3, 3, 400, 400, 48, 24, 12},  // the spawn position is set after scaling
  };
  for (const Case& c : cases) {
    cEdShot block = Block(0, 20);
    block.nGiantScale = static_cast<std::int8_t>(c.scale);
    cShot shot;
    shot.Setup(7, Hero(), kShotKindShot, block, Spawn(2, 0));
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(block.nGiantScale, c.wantScale);
    EXPECT_EQ(shot.shot.nGiantScale, c.wantScale);
    EXPECT_EQ(shot.dX, c.wantX);
    EXPECT_EQ(shot.dY, c.wantY);
    EXPECT_EQ(shot.nHitW, c.wantHitW);
    EXPECT_EQ(shot.nBoxW, c.wantBoxW);
    EXPECT_EQ(shot.nBoxOffX, c.wantBoxOffX);
    EXPECT_EQ(shot.dBoxX1, 400.0 + c.wantBoxOffX);
  }
  // A shot that grows later keeps its vertical centre.
  cShot shot;
  SetupShot(shot, Block(0, 20), Spawn(2, 0));
  shot.SetGiantScale(3, 1);
  EXPECT_EQ(shot.dY, 384.0);
  EXPECT_EQ(shot.dX, 384.0);
  EXPECT_EQ(shot.dY2, 431.0);
  EXPECT_EQ(shot.nBoxH, 18);
  shot.ClampY(2);
  EXPECT_EQ(shot.dBoxY1, 384.0 + 15);
}

TEST_F(Shots, SetupTakesTheTargetSlotAndTheNotification) {
  cPlayer& owner = Hero();
  cChara& second = AddChara(3, 1, 100, 100);
  owner.m_Targets[2] = &second;
  cEdShot block = Block(3, 20);
  block.nTargetSlot = 2;
  block.bNotifyOwner = 1;
  block.nNotifyFlowId = 6;
  cShot shot;
  SetupShot(shot, block, Spawn(2, 0));
  EXPECT_EQ(shot.pTarget, &second);
  EXPECT_EQ(shot.nNotifyOwner, 1);
  EXPECT_EQ(shot.byNotifyValue, 6);
  EXPECT_EQ(shot.bErased, 0);

  for (int slot : {-1, 4, 100}) {  // a slot the firer lacks: no target
    block.nTargetSlot = static_cast<std::int8_t>(slot);
    cShot other;
    SetupShot(other, block, Spawn(2, 0));
    EXPECT_EQ(other.pTarget, nullptr) << slot;
  }
  owner.m_Targets[2] = nullptr;
}

// ---------------------------------------------------------------------------
// Acceleration

TEST_F(Shots, AimAccelSharesTheAccelerationAlongTheDirection) {
  cShot shot;
  shot.dAccel = 6;
  struct Case {
    double dirX, dirY, wantX, wantY;
  } cases[] = {
      {3, 4, 3.0 / 5 * 6 / 1 / 60, 4.0 / 5 * 6 / 1 / 60},
      {-3, 4, -3.0 / 5 * 6 / 1 / 60, 4.0 / 5 * 6 / 1 / 60},
      {-7, 0, -0.1, 0},
      {0, 2, 0, 0.1},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double ax = 99, ay = 99;
    shot.AimAccel(ax, ay, c.dirX, c.dirY);
    EXPECT_EQ(ax, c.wantX) << c.dirX << "," << c.dirY;
    EXPECT_EQ(ay, c.wantY) << c.dirX << "," << c.dirY;
  }
}

TEST_F(Shots, AnAcceleratingShotGainsItsAccelerationTwicePerStep) {
  cEdShot block = Block(0, 20);
  block.bAccel = 1;
  block.nAccel = 30;
  block.nAccelAdd = 10;
  cShotSpawn spawn = Spawn(2, 0);
  spawn.nClone = 3;
  cShot shot;
  SetupShot(shot, block, spawn);
  const double accel = (30 + 10 * 3) * 0.1 / 1;
  const double ax = accel / 1 / 60;
  EXPECT_EQ(shot.bAccel, 1);
  EXPECT_EQ(shot.dAccel, accel);
  EXPECT_EQ(shot.dAX, ax);
  EXPECT_EQ(shot.dAY, 0.0);
  // Update adds it to the own speed; the move adds it once more.
  ASSERT_EQ(Step(shot), 0);
  EXPECT_EQ(shot.dOwnVX, 2 + ax);
  EXPECT_EQ(shot.dVX, 2 + ax + ax);
  EXPECT_EQ(shot.dX, 400 + (2 + ax + ax));
  ASSERT_EQ(Step(shot), 0);
  EXPECT_EQ(shot.dOwnVX, 2 + ax + ax);

  block.bAccel = 0;  // without the flag nothing accelerates
  cShot plain;
  SetupShot(plain, block, spawn);
  EXPECT_EQ(plain.bAccel, 0);
  EXPECT_EQ(plain.dAccel, 0.0);
  EXPECT_EQ(plain.dAX, 0.0);
}

// ---------------------------------------------------------------------------
// Base velocity and the straight kind

TEST_F(Shots, TheBaseVelocityFollowsTheScrollOnlyWhenSynchronised) {
  // Scroll speeds 1.5 across and 0.5 down; the shot's own speed (2, -1).
  struct Case {
    int sync, compat214, atLimitX, atLimitY;
    double wantVX, wantVY;
  } cases[] = {
      {0, 0, 0, 0, 2, -1},              // own speed only
      {1, 0, 0, 0, 2 + 1.5, -1 + 0.5},  // plus the scroll
      {1, 0, 1, 0, 2, -1 + 0.5},        // an axis at its limit does not move
      {1, 0, 0, 1, 2 + 1.5, -1},
      {1, 1, 0, 0, 2, -1},  // the old rule: never synchronised
  };
  for (const Case& c : cases) {
    world.m_Compat.bCompat214 = c.compat214;
    world.ScrollX.dSpeed = 1.5;
    world.ScrollX.bAtLimit = c.atLimitX;
    world.ScrollY.dSpeed = 0.5;
    world.ScrollY.bAtLimit = c.atLimitY;
    cEdShot block = Block(0, 20);
    block.bScrollSync = static_cast<std::int8_t>(c.sync);
    cShot shot;
    SetupShot(shot, block, Spawn(2, -1));
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.dVX, c.wantVX) << c.sync << c.compat214 << c.atLimitX << c.atLimitY;
    EXPECT_EQ(shot.dVY, c.wantVY) << c.sync << c.compat214 << c.atLimitX << c.atLimitY;
  }
}

TEST_F(Shots, MovingKeepsTheSpeedLimitAndTheMap) {
  cShot shot;
  SetupShot(shot, Block(0, 20), Spawn(-5, 0));
  shot.dVX = -40;  // the limit is 6 a sub-step
  shot.MoveShotX();
  EXPECT_EQ(shot.dVX, -6.0);
  EXPECT_EQ(shot.dX, 394.0);

  // clang-format off
  struct Case { double x; int w; double wantX; int wantResult; } cases[] = {
      {-3, 16, 0, 3},         // pushed back in at the left
      {1270, 16, 1264, 3},    // and at the right
      {600, 16, 600, 0},
      {-3, 320, -3, 0},       // a shot as wide as the margin is left outside
      {1270, 320, 1270, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    cShot s;
    SetupShot(s, Block(0, 20), Spawn(0, 0));
    s.nHitW = c.w;
    s.dX = c.x;
    EXPECT_EQ(s.ClampShotX(), c.wantResult) << c.x << " " << c.w;
    EXPECT_EQ(s.dX, c.wantX);
    EXPECT_EQ(s.dX2, c.wantX + c.w - 1);
    EXPECT_EQ(s.nBlkX1, static_cast<int>(std::trunc(c.wantX)) >> 5);
    EXPECT_EQ(s.dBoxX1, std::trunc(c.wantX) + s.nBoxOffX);
  }
}

TEST_F(Shots, MovementKindsOutsideTheTableFlyStraight) {
  for (int kind : {0, 10, 127, -1, -128}) {
    cShot shot;
    SetupShot(shot, Block(kind, 50, 1, 1, 1), Spawn(2, -1));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(shot.Update(), 0) << kind;
    EXPECT_EQ(shot.dOwnVX, 2.0) << kind;
    EXPECT_EQ(shot.dOwnVY, -1.0) << kind;
    EXPECT_EQ(shot.nCounter, 0) << kind;
    EXPECT_EQ(shot.bMoveDone, 0) << kind;
  }
}

// ---------------------------------------------------------------------------
// Aiming kinds (1 to 3)

TEST_F(Shots, AimingKindsTurnOnceTowardTheirTargetAtTheTriggerStep) {
  // The shot's screen centre is (88, 88); targets at +300, +400 turn a
  // speed of 5 into (3, 4).
  // clang-format off
  struct Case {
    int kind, param1, group;
    bool liveTarget, deadTarget;
    int wantTrigger;
    double wantVX, wantVY;
  } cases[] = {
      {1, 0, 0, false, false, 0, 3, 4},   // at once toward the hero
      {1, 2, 0, false, false, 6, 3, 4},   // after 2 hbl = 32 dots at 5 a step: 6 steps
      {2, 0, 1, false, false, 0, 3, 4},   // the nearest of group 1
      {2, 0, 4, false, false, 0, 2, 0},   // nobody in group 4: unchanged
      {2, 0, 99, false, false, 0, 2, 0},  // a group outside the lists: no target
      {2, 0, -1, false, false, 0, 2, 0},
      {3, 0, 0, true, false, 0, 3, 4},    // the firer's target
      {3, 0, 0, false, true, 0, 2, 0},    // a dead target is none
      {3, 0, 0, false, false, 0, 2, 0},   // no target
  };
  // clang-format on
  for (const Case& c : cases) {
    world.CharaList.clear();
    world.m_CharaGroups.assign(World::kGroups, {});
    world.Players.clear();
    PlaceAtCentre(Hero(), 388, 488);
    cChara& other = AddChara(5, 1, 388, 488);
    other.m_bDead = c.deadTarget ? 1 : 0;
    cEdShot block = Block(c.kind, 50, c.param1, c.group);
    cShot shot;
    SetupShot(shot, block, Spawn(2, 0));
    if (c.liveTarget || c.deadTarget) shot.pTarget = &other;
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " param1 " << c.param1 << " group " << c.group);
    for (int i = 0; i < c.wantTrigger; ++i) {
      ASSERT_EQ(shot.Update(), 0);
      EXPECT_EQ(shot.dOwnVX, 2.0) << "before the trigger step, step " << i;
      EXPECT_EQ(shot.bMoveDone, 0);
      shot.dX = shot.dY = 400;  // stay where the screen centre is known
    }
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.nTriggerStep, c.wantTrigger);
    EXPECT_EQ(shot.dAimSpeed, 5.0);
    EXPECT_EQ(shot.bMoveDone, 1);
    EXPECT_EQ(shot.dOwnVX, c.wantVX);
    EXPECT_EQ(shot.dOwnVY, c.wantVY);
    // Once only: a target that moves later is not followed.
    PlaceAtCentre(Hero(), 88, 888);
    PlaceAtCentre(other, 88, 888);
    shot.dX = shot.dY = 400;
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.dOwnVX, c.wantVX);
    shot.pTarget = nullptr;
  }
}

TEST_F(Shots, AZeroAimSpeedStartsTheTimedKindsAtOnce) {
  for (int kind : {1, 4, 5, 6, 7, 9}) {
    cEdShot block = Block(kind, 0, 4, 4);
    cShot shot;
    SetupShot(shot, block, Spawn(2, 0));
    ASSERT_EQ(shot.Update(), 0) << kind;
    EXPECT_EQ(shot.nTriggerStep, 0) << kind;
    EXPECT_EQ(shot.nHomingEnd, 0) << kind;
    EXPECT_EQ(shot.bMoveDone, 1) << kind;
    EXPECT_TRUE(std::isfinite(shot.dOwnVX) && std::isfinite(shot.dOwnVY)) << kind;
  }
}

// ---------------------------------------------------------------------------
// Homing kinds (4 to 7)

TEST_F(Shots, HomingFollowsFromTheStartToTheEndStep) {
  // Speed 5: start after 1 hbl (trunc(16 / 5) = 3 steps), end after 2 hbl
  // (6). The hero is at +300 (A) or -300 (B) across and +400 down.
  cEdShot block = Block(4, 50, 1, 2);
  cShot shot;
  SetupShot(shot, block, Spawn(2, 0));
  const bool atA[] = {true, true, true, true, false, true, false, false, false};
  std::vector<double> vx, vy;
  for (bool a : atA) {
    PlaceAtCentre(Hero(), a ? 388 : -212, 488);
    ASSERT_EQ(shot.Update(), 0);
    vx.push_back(shot.dOwnVX);
    vy.push_back(shot.dOwnVY);
  }
  EXPECT_EQ(shot.nTriggerStep, 3);
  EXPECT_EQ(shot.nHomingEnd, 6);
  EXPECT_EQ(shot.bMoveDone, 1);
  // Steps 0-2 fly straight; 3-5 turn toward the hero where it is; from 6
  // on homing has stopped for good.
  EXPECT_EQ(vx, (std::vector<double>{2, 2, 2, 3, -3, 3, 3, 3, 3}));
  EXPECT_EQ(vy, (std::vector<double>{0, 0, 0, 4, 4, 4, 4, 4, 4}));
}

TEST_F(Shots, HomingWithEndZeroNeverHomes) {
  PlaceAtCentre(Hero(), 388, 488);
  const cEdShot block = Block(4, 50, 0, 0);  // no end distance
  cShot shot;
  SetupShot(shot, block, Spawn(2, 0));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(shot.Update(), 0);
  EXPECT_EQ(shot.nHomingEnd, 0);
  EXPECT_EQ(shot.bMoveDone, 1);
  EXPECT_EQ(shot.dOwnVX, 2.0);
  EXPECT_EQ(shot.dOwnVY, 0.0);
}

TEST_F(Shots, HomingOnTheNearestSearchesAgainEveryStep) {
  for (int kind : {5, 7}) {
    world.CharaList.clear();
    world.m_CharaGroups.assign(World::kGroups, {});
    cChara& a = AddChara(1, 2, 388, 488);  // distance 700
    cChara& b = AddChara(2, 2, 88, 1088);  // distance 1000
    cEdShot block = Block(kind, 50, 0, 10, 2);
    cShot shot;
    SetupShot(shot, block, Spawn(2, 0));
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.dOwnVX, 3.0) << kind;
    EXPECT_EQ(shot.dOwnVY, 4.0) << kind;
    shot.dX = shot.dY = 400;
    PlaceAtCentre(a, 88, 1888);  // b is the nearest now
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.dOwnVX, 0.0) << kind;
    EXPECT_EQ(shot.dOwnVY, 5.0) << kind;
    shot.dX = shot.dY = 400;
    a.m_bDead = b.m_bDead = 1;  // nobody left: the step is skipped
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.dOwnVY, 5.0) << kind;
    EXPECT_EQ(shot.nCounter, 3) << kind;
  }
  for (int group : {-1, 8, 300}) {  // a group outside the lists: no target
    cEdShot block = Block(5, 50, 0, 10, group);
    cShot shot;
    SetupShot(shot, block, Spawn(2, 0));
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.dOwnVX, 2.0) << group;
  }
}

TEST_F(Shots, HomingOnTheTargetStopsFollowingADeadOne) {
  cChara& target = AddChara(4, 1, 388, 488);
  cEdShot block = Block(6, 50, 0, 10);
  cShot shot;
  SetupShot(shot, block, Spawn(2, 0));
  shot.pTarget = &target;
  ASSERT_EQ(shot.Update(), 0);
  EXPECT_EQ(shot.dOwnVX, 3.0);
  shot.dX = shot.dY = 400;
  target.m_bDead = 1;
  PlaceAtCentre(target, 88, 1088);
  ASSERT_EQ(shot.Update(), 0);
  EXPECT_EQ(shot.dOwnVX, 3.0);
  EXPECT_EQ(shot.dOwnVY, 4.0);
  shot.pTarget = nullptr;
}

TEST_F(Shots, AnAcceleratingHomerTurnsOnceThenSteersByAcceleration) {
  PlaceAtCentre(Hero(), 388, 488);
  cEdShot block = Block(4, 50, 0, 10);
  block.bAccel = 1;
  block.nAccel = 60;
  cShot shot;
  SetupShot(shot, block, Spawn(2, 0));
  ASSERT_EQ(shot.Update(), 0);
  // The first homing step turns at once, then the acceleration is added.
  EXPECT_EQ(shot.dAX, 3.0 / 5 * 6 / 1 / 60);
  EXPECT_EQ(shot.dAY, 4.0 / 5 * 6 / 1 / 60);
  EXPECT_EQ(shot.dOwnVX, 3 + shot.dAX);
  EXPECT_EQ(shot.dOwnVY, 4 + shot.dAY);
  shot.dX = shot.dY = 400;
  PlaceAtCentre(Hero(), 88, 888);  // straight down now
  const double vxBefore = shot.dOwnVX;
  ASSERT_EQ(shot.Update(), 0);
  EXPECT_EQ(shot.dAX, 0.0);
  EXPECT_EQ(shot.dAY, 0.1);
  EXPECT_EQ(shot.dOwnVX, vxBefore) << "later steps steer only by acceleration";
}

// ---------------------------------------------------------------------------
// Wave and fall

TEST_F(Shots, TheWaveFirstStepsAcrossItsTravel) {
  struct Case {
    int level;
    double vx;
    int phase;
  } cases[] = {{1, 2, 0}, {2, 2, 0}, {1, -2, 0}, {1, 2, 90}};
  for (const Case& c : cases) {
    Load(c.level);
    const double n = world.m_dStepFactor;
    cEdShot block = Block(8, 20, 2, 10, c.phase);
    cShot shot;
    SetupShot(shot, block, Spawn(c.vx * n, 0));
    ASSERT_EQ(shot.Update(), 0);
    SCOPED_TRACE(testing::Message() << "level " << c.level << " vx " << c.vx << " phase " << c.phase);
    EXPECT_EQ(shot.shot.nMoveParam[0], 32) << "the amplitude becomes dots";
    EXPECT_EQ(shot.nCounter, 1);
    const double k = 10 * kPi / 180;
    const int p = c.vx > 0 ? c.phase : c.phase + 180;
    const double h = 32 * k * std::cos(k * (n * p / 10 / n + 0)) / n;
    const double phi = (c.vx > 0 ? 0 : kPi) - kPi / 2;
    EXPECT_EQ(shot.dWaveCos, std::cos(phi));
    EXPECT_EQ(shot.dWaveSin, std::sin(phi));
    EXPECT_EQ(shot.dOwnVY, h * std::sin(phi));
    EXPECT_EQ(shot.dOwnVX, c.vx + h * std::cos(phi));
    EXPECT_EQ(shot.dWaveAcc, n * p / 10 + 1);
    // Right, phase 0: -32 x (10 pi / 180) / n, upward.
    if (c.vx > 0 && c.phase == 0) {
      EXPECT_EQ(shot.dOwnVY, -(32 * (10 * kPi / 180)) / n);
    }
  }
}

TEST_F(Shots, LaterWaveStepsAccelerateAndStopAtASignChange) {
  // crosses: the second step's swing passes 0.
  struct Case {
    int rate;
    bool crosses;
  } cases[] = {{10, false}, {90, true}};
  for (const Case& c : cases) {
    cEdShot block = Block(8, 20, 2, c.rate);
    cShot shot;
    SetupShot(shot, block, Spawn(2, 0));
    ASSERT_EQ(shot.Update(), 0);
    const double first = shot.dOwnVY;
    double acc = shot.dWaveAcc;
    const double a = WaveAccel(32, c.rate, acc, 1, 0);
    ASSERT_EQ(shot.Update(), 0);
    ASSERT_LT(first, 0);
    ASSERT_EQ(first + a * shot.dWaveSin > 0, c.crosses) << c.rate;
    EXPECT_EQ(shot.dOwnVY, c.crosses ? 0.0 : first + a * shot.dWaveSin) << c.rate;
    EXPECT_EQ(shot.dWaveAcc, acc) << c.rate;
    EXPECT_GT(shot.dOwnVX, 0) << c.rate;
  }

  cEdShot block = Block(8, 20, 2);  // no wave speed: no wave, and nothing infinite
  cShot still;
  SetupShot(still, block, Spawn(2, 0));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(still.Update(), 0);
  EXPECT_EQ(still.dWaveAcc, 3.0);
  EXPECT_TRUE(std::isfinite(still.dOwnVX));
  EXPECT_EQ(still.dOwnVY, 0.0);
}

TEST_F(Shots, AFallingShotDropsUnderGravityFromItsTriggerStep) {
  cEdShot block = Block(9, 50, 1);  // 16 dots at 5: 3 steps
  cShot shot;
  SetupShot(shot, block, Spawn(2, -3));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Step(shot), 0);
    EXPECT_EQ(shot.bFlying, 1) << i;
    EXPECT_EQ(shot.dVY, -3.0) << i;
  }
  ASSERT_EQ(Step(shot), 0);
  EXPECT_EQ(shot.bFlying, 0);
  EXPECT_EQ(shot.bMoveDone, 1);
  EXPECT_EQ(shot.dVY, -3.0 + 1.0) << "its own speed, then gravity";
  const double y = shot.dY;
  ASSERT_EQ(Step(shot), 0);
  EXPECT_EQ(shot.dVY, -1.0) << "no longer reset each step; gravity keeps adding";
  EXPECT_EQ(shot.dY, y - 1.0);
  EXPECT_EQ(shot.dVX, 2.0);
}

// ---------------------------------------------------------------------------
// Lifetime and range

TEST_F(Shots, LifetimeEndsTheShotAfterItsSubSteps) {
  for (int level : {1, 3}) {
    Load(level);
    cEdShot block = Block(0, 20);
    block.bLifeLimit = 1;
    cShotSpawn spawn = Spawn(0, 0);
    spawn.nLife = 2;  // 0.2 s
    cShot shot;
    SetupShot(shot, block, spawn);
    const int steps = 2 * level * 6;
    EXPECT_EQ(shot.nLifeSteps, steps);
    for (int i = 0; i < steps; ++i) ASSERT_EQ(shot.Update(), 0) << level << " " << i;
    EXPECT_EQ(shot.Update(), 1) << level;
  }
}

TEST_F(Shots, RangeStepsByDistanceAndSpeed) {
  // clang-format off
  struct Case {
    int level;
    int range;
    double vx;  // a frame
    int wantSteps;
    double wantOwnVX;
    int wantLives;  // updates before the one that ends it
    int scale = 1;  // the range counts from the scaled width
  } cases[] = {
      {1, 4, 4, 12, 4, 12},     // 64 - 16 = 48 dots at 4
      {1, 4, 5, 9, 5, 9},       // trunc(48 / 5)
      {12, 2, 48, 2, 8, 2},     // shorter than a frame: crossed in exactly one (16 dots at 8)
      {1, 1, 20, 1, 0, 1},      // shorter than its width, faster than that: still for one frame
      {12, 1, 40, 2, 0, 2},
      {1, 1, 4, 1, 4, 1},       // shorter than its width, slower: one frame at its speed
      {12, 0, 6, 2, 3, 2},
      {1, 3, 0, 1, 0, 1},       // no speed: one frame
      {1, 4, 4, 8, 4, 8, 2},    // 64 - 32 = 32 dots at 4
      {1, 2, 4, 1, 4, 1, 2},    // 32 - 32: nothing left, one frame at its speed
  };
  // clang-format on
  for (const Case& c : cases) {
    Load(c.level);
    cEdShot block = Block(0, 20);
    block.bRangeLimit = 1;
    block.nGiantScale = static_cast<std::int8_t>(c.scale);
    cShotSpawn spawn = Spawn(c.vx, 0);
    spawn.nRange = c.range;
    cShot shot;
    SetupShot(shot, block, spawn);
    SCOPED_TRACE(testing::Message() << "level " << c.level << " range " << c.range << " vx " << c.vx << " scale "
                                    << c.scale);
    EXPECT_EQ(shot.nRangeSteps, c.wantSteps);
    EXPECT_EQ(shot.dOwnVX, c.wantOwnVX);
    for (int i = 0; i < c.wantLives; ++i) ASSERT_EQ(Step(shot), 0) << i;
    EXPECT_EQ(shot.dX, 400 + c.wantLives * c.wantOwnVX);
    EXPECT_EQ(shot.Update(), 1);
  }
}

TEST_F(Shots, ARangeCrossedWithinAFrameSplitsTheVelocityByDirection) {
  Load(12);  // n = 2
  cEdShot block = Block(0, 20);
  block.bRangeLimit = 1;
  cShotSpawn spawn = Spawn(30, -10);
  spawn.nRange = 2;
  cShot shot;
  SetupShot(shot, block, spawn);
  EXPECT_EQ(shot.nRangeSteps, 2);
  EXPECT_EQ(shot.dOwnVX, (16 / 2.0) * 30 / 40);
  EXPECT_EQ(shot.dOwnVY, (16 / 2.0) * -10 / 40);
}

TEST_F(Shots, AShotStopsAtItsRangeWithOrWithoutTheScroll) {
  struct Case {
    int sync, atLimitX;
    double wantVX;
  } cases[] = {
      {0, 0, 0},    // stands
      {1, 0, 1.5},  // moves with the screen
      {1, 1, 4},    // the axis at its limit: the step's speed stays
  };
  for (const Case& c : cases) {
    world.ScrollX.dSpeed = 1.5;
    world.ScrollX.bAtLimit = c.atLimitX;
    world.ScrollY.dSpeed = 0.5;
    world.ScrollY.bAtLimit = 0;
    cEdShot block = Block(1, 20);
    block.bRangeLimit = 1;
    block.bStopAtRange = 1;
    block.bScrollSync = static_cast<std::int8_t>(c.sync);
    cShotSpawn spawn = Spawn(4, 0);
    spawn.nRange = 2;  // 16 dots at 4: 4 steps
    cShot shot;
    SetupShot(shot, block, spawn);
    shot.bMoveDone = 1;  // keep the aim out of it
    for (int i = 0; i < 4; ++i) ASSERT_EQ(shot.Update(), 0);
    ASSERT_EQ(shot.nRangeSteps, 0);
    const double scrollX = c.sync && !c.atLimitX ? 1.5 : 0;
    SCOPED_TRACE(testing::Message() << "sync " << c.sync << " limit " << c.atLimitX);
    ASSERT_EQ(shot.Update(), 0) << "it stops instead of ending";
    EXPECT_EQ(shot.dOwnVX, 0.0);
    EXPECT_EQ(shot.dOwnVY, 0.0);
    EXPECT_EQ(shot.shot.nMoveType, 0);
    EXPECT_EQ(shot.dVX, c.atLimitX ? 4 : c.wantVX);
    EXPECT_EQ(shot.dVY, c.sync ? 0.5 : 0.0);
    ASSERT_EQ(shot.Update(), 0);
    EXPECT_EQ(shot.dVX, c.sync ? scrollX : 0.0) << "and stays stopped";
  }
}

// ---------------------------------------------------------------------------
// The block map

TEST_F(Shots, HitsMapProbesCornersOrTheWholeOfAWideShot) {
  std::vector<std::string> rows = OpenRows();
  rows[3][3] = '#';  // cells (13, 13) and (15, 12) in map coordinates
  rows[2][5] = '#';
  rows[5][2] = '#';  // (12, 15)
  Load(1, rows);
  struct Case {
    double x, y;
    int w, h, pass;
    int want;
  } cases[] = {
      {400, 400, 16, 16, 0, 0},     // cell (12, 12)
      {410, 410, 16, 16, 0, 1},     // its corner reaches (13, 13)
      {410, 410, 16, 16, 1, 0},     // passes blocks
      {360, 360, 96, 40, 0, 0},     // wide: columns 11..13, rows 11..12, nothing
      {360, 390, 96, 40, 0, 1},     // rows 12..13: (13, 13)
      {420, 380, 80, 8, 0, 1},      // columns sampled 13, 14, 15 at row 11..12: (15, 12)
      {352, 480, 96, 8, 0, 1},      // every 32 dots: column 12 between the ends
      {-40, -700, 400, 400, 0, 0},  // far outside the map: empty, no report
      {1200, 1000, 400, 400, 0, 0},
  };
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  for (const Case& c : cases) {
    cShot shot;
    SetupShot(shot, Block(0, 20), Spawn(0, 0));
    shot.shot.nBlockPass = static_cast<std::int8_t>(c.pass);
    shot.nHitW = c.w, shot.nHitH = c.h;
    shot.dX = c.x, shot.dY = c.y;
    shot.ClampShotX();  // the corner cells; a shot this large stays outside
    shot.ClampY(2);
    EXPECT_EQ(shot.HitsMap(), c.want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "");
}

// Every cell holds a block with an appearance condition, so the flow
// engine's log shows which cells a probe looked at and in what order.
TEST_F(Shots, HitsMapProbesInOrderAndStopsAtTheFirstHit) {
  cBlockData conditional = GridBlock(1);
  conditional.vecConds.push_back(cCond());
  GridLegend legend;
  legend.blocks['C'] = conditional;
  Load(1, std::vector<std::string>(15, std::string(20, 'C')), legend);
  auto cell = [&](int col, int row) -> const cMapCell* { return world.CellAt(col, row); };
  // clang-format off
  struct Case {
    double x, y;
    int w, h;
    std::vector<std::pair<int, int>> want;  // map column, row
  } cases[] = {
      // Small: the corners X1Y1, X1Y2, X2Y1, X2Y2.
      {410, 410, 16, 16, {{12, 12}, {12, 13}, {13, 12}, {13, 13}}},
      // As wide as a block is still small.
      {384, 400, 32, 64, {{12, 12}, {12, 14}, {12, 12}, {12, 14}}},
      // Wide: rows at 0, 32 and 39 (360, 392, 399), each across the columns
      // at 0, 32, 64 and 95 (360, 392, 424, 455).
      {360, 360, 96, 40, {{11, 11}, {12, 11}, {13, 11}, {14, 11},
                          {11, 12}, {12, 12}, {13, 12}, {14, 12},
                          {11, 12}, {12, 12}, {13, 12}, {14, 12}}},
      // A last row or column that falls on the 32-dot step is looked at once.
      {352, 352, 33, 33, {{11, 11}, {12, 11}, {11, 12}, {12, 12}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    cShot shot;
    SetupShot(shot, Block(0, 20), Spawn(0, 0));
    shot.nHitW = c.w, shot.nHitH = c.h;
    shot.dX = c.x, shot.dY = c.y;
    shot.ClampShotX();
    shot.ClampY(2);
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    std::vector<const cMapCell*> order;
    for (const auto& [col, row] : c.want) order.push_back(cell(col, row));
    flow.appearanceChecks.clear();
    flow.nAppearanceResult = 0;
    EXPECT_EQ(shot.HitsMap(), 0);
    EXPECT_EQ(flow.appearanceChecks, order);

    flow.appearanceChecks.clear();
    flow.nAppearanceResult = 1;
    EXPECT_EQ(shot.HitsMap(), 1);
    EXPECT_EQ(flow.appearanceChecks, std::vector<const cMapCell*>{order.front()});
  }
}

// ---------------------------------------------------------------------------
// The shot lists and the links

TEST_F(Shots, AddShotFilesTheCopyUnderItsGroup) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  for (int group : {0, 3, 7, 8, -1}) {
    cShot made;
    SetupShot(made, Block(0, 20), Spawn(2, 0));
    made.nGroup = group;
    made.pOwner = nullptr;  // nothing links these
    cShot& added = AddShot(world, made);
    EXPECT_NE(&added, &made);
    EXPECT_EQ(&added, &world.m_Shots.back());
    const int list = group >= 0 && group < 8 ? group : 0;
    EXPECT_EQ(world.m_ShotGroups[static_cast<std::size_t>(list)].back(), &added) << group;
  }
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[8] ( 8 , 12 )\nerr V[-1] ( 8 , 12 )\n");
  EXPECT_EQ(world.m_ShotGroups[0].size(), 3u);
}

TEST_F(Shots, ACopyCarriesTheWholeShot) {
  cChara& target = AddChara(4, 1, 100, 100);
  cChara& hit = AddChara(5, 2, 200, 200);
  // Linked as the program links: the slot and the target's back reference.
  Hero().m_Targets[1] = &target;
  target.m_BackRefs.push_back({&Hero(), 1});
  cEdShot block = Block(4, 50, 1, 2, 3);
  block.nTargetSlot = 1;
  block.bAccel = 1;
  block.nAccel = 30;
  block.bNotifyOwner = 1;
  block.nNotifyFlowId = 9;
  cShotSpawn spawn = Spawn(3, 4);
  spawn.nClone = 2;
  cShot made;
  SetupShot(made, block, spawn);
  ASSERT_EQ(made.Update(), 0);
  made.hitList.push_back(&hit);
  made.bErased = 1;
  made.nFrame = 3;
  made.dWaveAcc = 1.25, made.dWaveSin = -0.5, made.dWaveCos = 0.75;
  made.nHomingEnd = 11;

  const cShot copy(made);
  EXPECT_EQ(copy.nKey, made.nKey);
  EXPECT_EQ(copy.nClone, 2);
  EXPECT_EQ(copy.dX, made.dX);
  EXPECT_EQ(copy.dAX, made.dAX);
  EXPECT_EQ(copy.geom, made.geom);
  EXPECT_EQ(copy.anime, made.anime);
  EXPECT_EQ(copy.nOwnerKey, made.nOwnerKey);
  EXPECT_EQ(copy.bIsShot, 1);
  EXPECT_EQ(copy.nCounter, made.nCounter);
  EXPECT_EQ(copy.nFrame, 3);
  EXPECT_EQ(copy.dAccel, made.dAccel);
  EXPECT_EQ(copy.dAimSpeed, 5.0);
  EXPECT_EQ(copy.dOwnVX, made.dOwnVX);
  EXPECT_EQ(copy.dOwnVY, made.dOwnVY);
  EXPECT_EQ(copy.bAccel, 1);
  EXPECT_EQ(copy.nTriggerStep, made.nTriggerStep);
  EXPECT_EQ(copy.nHomingEnd, 11);
  EXPECT_EQ(copy.dWaveAcc, 1.25);
  EXPECT_EQ(copy.dWaveSin, -0.5);
  EXPECT_EQ(copy.dWaveCos, 0.75);
  EXPECT_EQ(copy.HitBox(), made.HitBox());
  EXPECT_EQ(copy.nBoxOffX, made.nBoxOffX);
  EXPECT_EQ(copy.nBaseBoxW, made.nBaseBoxW);
  EXPECT_EQ(std::vector<cCharaBase*>(copy.hitList.begin(), copy.hitList.end()), std::vector<cCharaBase*>{&hit});
  EXPECT_EQ(copy.pTarget, &target);
  EXPECT_EQ(copy.pOwner, &Hero());
  EXPECT_EQ(copy.bErased, 1);
  EXPECT_EQ(copy.nNotifyOwner, 1);
  EXPECT_EQ(copy.byNotifyValue, 9);
  EXPECT_EQ(copy.shot.nMoveParam[2], 3);
  EXPECT_EQ(copy.shot.nTargetSlot, 1);
  // The copy's block describes its own fields, never the source's.
  for (const cFieldDesc& d : copy.shot.FieldDescs()) EXPECT_EQ(d.owner, &copy.shot);
}

// Past a few characters the list keeps a hash set beside the order; it must
// answer exactly as the list does at every length, for the characters
// listed and for neighbours in memory that are not.
TEST(HitList, HoldsExactlyTheCharactersListedInTheirOrder) {
  std::vector<cChara> charas(300);
  cHitList list;
  std::vector<cCharaBase*> order;
  for (std::size_t n = 0; n < charas.size(); n += 2) {
    list.push_back(&charas[n]);
    order.push_back(&charas[n]);
    for (std::size_t i = 0; i < charas.size(); ++i)
      ASSERT_EQ(list.Holds(&charas[i]), i % 2 == 0 && i <= n) << "listed " << order.size() << ", asked " << i;
  }
  EXPECT_EQ(std::vector<cCharaBase*>(list.begin(), list.end()), order);
  EXPECT_EQ(list.size(), order.size());
  EXPECT_FALSE(list.Holds(nullptr));
}

TEST_F(Shots, EraseShotLeavesNoListOrCharacterPointingAtIt) {
  ScopedGameFolder folder;
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));  // group 9 is reported
  cChara& target = AddChara(4, 1, 100, 100);
  cPlayer& owner = Hero();
  std::vector<cShot*> added;
  for (int group : {2, 2, 9}) {
    cShot made;
    SetupShot(made, Block(3, 20), Spawn(2, 0));
    made.nGroup = group;
    made.pTarget = &target;
    cShot& s = AddShot(world, made);
    // Linking twice stores each pair once.
    cShot::AddShotLink(target.m_ShotRefs, {&s, 0});
    cShot::AddShotLink(target.m_ShotRefs, {&s, 0});
    cShot::AddShotLink(owner.m_ShotRefs, {&s, 4});
    cShot::AddShotLink(owner.m_ShotRefs, {&s, 4});
    added.push_back(&s);
  }
  EXPECT_EQ(target.m_ShotRefs.size(), 3u);
  EXPECT_EQ(owner.m_ShotRefs.size(), 3u);
  EXPECT_EQ(cShot::HasShotLink(target.m_ShotRefs, {added[1], 0}), 1);
  EXPECT_EQ(cShot::HasShotLink(target.m_ShotRefs, {added[1], 4}), 0);

  auto next = EraseShot(world, std::next(world.m_Shots.begin()));
  EXPECT_EQ(&*next, added[2]) << "the next node";
  EXPECT_EQ(world.m_ShotGroups[2], (std::list<cShot*>{added[0]}));
  EXPECT_EQ(target.m_ShotRefs, (std::vector<ShotRefPair>{{added[0], 0}, {added[2], 0}}));
  EXPECT_EQ(owner.m_ShotRefs, (std::vector<ShotRefPair>{{added[0], 4}, {added[2], 4}}));

  // Filed under list 0 for its bad group, and found there.
  EXPECT_EQ(EraseShot(world, next), world.m_Shots.end());
  EXPECT_TRUE(world.m_ShotGroups[0].empty());
  // A shot whose group changed after filing is still taken out.
  added[0]->nGroup = 5;
  EraseShot(world, world.m_Shots.begin());
  for (const auto& g : world.m_ShotGroups) EXPECT_TRUE(g.empty());
  EXPECT_TRUE(target.m_ShotRefs.empty());
  EXPECT_TRUE(owner.m_ShotRefs.empty());
}

// A shot leaves its group list by the node it keeps: from the front, the
// middle and the end, by its node or by its address, the others keep their
// order in the group list and in the world's list.
TEST_F(Shots, AShotLeavesItsGroupListFromAnyPlace) {
  const struct {
    const char* name;
    int index;
    bool byAddress;
  } cases[] = {
      {"front", 0, false},
      {"middle", 2, false},
      {"end", 4, false},
      {"front, by address", 0, true},
      {"middle, by address", 2, true},
      {"end, by address", 4, true},
  };
  for (const auto& c : cases) {
    world.m_Shots.clear();
    world.m_ShotGroups.assign(World::kGroups, {});
    std::vector<cShot*> filed, others;
    for (int i = 0; i < 7; ++i) {
      cShot made;
      SetupShot(made, Block(0, 20), Spawn(2, 0));
      made.nKey = i;
      made.nGroup = i % 3 == 1 ? 1 : 3;  // two of another group in between
      made.pOwner = nullptr;
      cShot& s = AddShot(world, made);
      (made.nGroup == 3 ? filed : others).push_back(&s);
    }
    ASSERT_EQ(filed.size(), 5u);
    cShot* gone = filed[static_cast<std::size_t>(c.index)];
    std::vector<int> expectedKeys;
    for (const cShot& s : world.m_Shots)
      if (&s != gone) expectedKeys.push_back(s.nKey);
    if (c.byAddress) {
      DestroyShot(world, gone);
    } else {
      auto it = std::find_if(world.m_Shots.begin(), world.m_Shots.end(), [&](const cShot& s) { return &s == gone; });
      EraseShot(world, it);
    }
    filed.erase(filed.begin() + c.index);
    EXPECT_EQ(world.m_ShotGroups[3], (std::list<cShot*>(filed.begin(), filed.end()))) << c.name;
    EXPECT_EQ(world.m_ShotGroups[1], (std::list<cShot*>(others.begin(), others.end()))) << c.name;
    std::vector<int> keys;
    for (const cShot& s : world.m_Shots) keys.push_back(s.nKey);
    EXPECT_EQ(keys, expectedKeys) << c.name;
  }
}

// Every shot of two interleaved groups leaving one by one, in orders that
// empty a group from either end or from the middle out, by node and by
// address: after each one the groups and the world's list hold the rest in
// the order they were filed.
TEST_F(Shots, ShotsLeaveTheirGroupsInAnyOrder) {
  const struct {
    const char* name;
    std::vector<int> order;  // keys, in the order they go
  } cases[] = {
      {"as filed", {0, 1, 2, 3, 4, 5, 6, 7}},    {"last first", {7, 6, 5, 4, 3, 2, 1, 0}},
      {"middle out", {3, 4, 2, 5, 1, 6, 0, 7}},  {"one group, then the other", {0, 2, 4, 6, 7, 5, 3, 1}},
      {"ends inward", {0, 7, 1, 6, 2, 5, 3, 4}},
  };
  for (const auto& c : cases) {
    world.m_Shots.clear();
    world.m_ShotGroups.assign(World::kGroups, {});
    std::vector<cShot*> byKey;
    for (int i = 0; i < 8; ++i) {
      cShot made;
      SetupShot(made, Block(0, 20), Spawn(2, 0));
      made.nKey = i;
      made.nGroup = i % 2 ? 5 : 2;
      made.pOwner = nullptr;
      byKey.push_back(&AddShot(world, made));
    }
    std::vector<int> left = {0, 1, 2, 3, 4, 5, 6, 7};
    for (std::size_t step = 0; step < c.order.size(); ++step) {
      const int key = c.order[step];
      if (step % 2)
        DestroyShot(world, byKey[static_cast<std::size_t>(key)]);
      else
        EraseShot(world, byKey[static_cast<std::size_t>(key)]->m_ListPlace.self);
      std::erase(left, key);
      std::vector<int> shots, even, odd;
      for (const cShot& s : world.m_Shots) shots.push_back(s.nKey);
      for (const cShot* s : world.m_ShotGroups[2]) even.push_back(s->nKey);
      for (const cShot* s : world.m_ShotGroups[5]) odd.push_back(s->nKey);
      std::vector<int> wantEven, wantOdd;
      for (int k : left) (k % 2 ? wantOdd : wantEven).push_back(k);
      const std::string at = std::string(c.name) + " after " + std::to_string(step + 1);
      EXPECT_EQ(shots, left) << at;
      EXPECT_EQ(even, wantEven) << at;
      EXPECT_EQ(odd, wantOdd) << at;
    }
  }
}

// A copy of a filed shot is filed nowhere (destroying it by its address
// changes nothing) and an assignment keeps the shot's own place; a shot put
// into the lists by hand is still found by a search.
TEST_F(Shots, ACopyIsFiledNowhereAndAShotFiledByHandIsFound) {
  cShot made;
  SetupShot(made, Block(0, 20), Spawn(2, 0));
  made.nGroup = 2;
  made.pOwner = nullptr;
  cShot& filed = AddShot(world, made);
  cShot copy(filed);
  EXPECT_FALSE(copy.m_ListPlace.bListed);
  EXPECT_EQ(copy.m_ListPlace.nGroupList, -1);
  DestroyShot(world, &copy);
  EXPECT_EQ(world.m_Shots.size(), 1u);
  EXPECT_EQ(world.m_ShotGroups[2].size(), 1u);
  filed = copy;
  EXPECT_TRUE(filed.m_ListPlace.bListed);
  EXPECT_EQ(filed.m_ListPlace.nGroupList, 2);

  cShot& byHand = world.m_Shots.emplace_back();
  byHand.nGroup = 4;
  world.m_ShotGroups[6].push_back(&byHand);  // under another group than its own
  DestroyShot(world, &byHand);
  EXPECT_TRUE(world.m_ShotGroups[6].empty());
  DestroyShot(world, &filed);
  EXPECT_TRUE(world.m_Shots.empty());
  for (const auto& g : world.m_ShotGroups) EXPECT_TRUE(g.empty());
}

}  // namespace
