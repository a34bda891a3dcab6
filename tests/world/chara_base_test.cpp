// The character base: HP and SP, jump physics, contacts, knock-back, links
// and copies.
#include "world/chara_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/database.h"
#include "tests/support/world_fakes.h"
#include "tests/world/chara_fixture.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// ---- HP, SP and gauges ----

TEST_F(CharaBaseTest, AddHpCutsClampsAndHonoursInvincibility) {
  // The maximum is 10 in each row, so 3 + 5 fits and gives 8. nResult is what AddHp returns: 1
  // when the change brings HP down to 0, otherwise 0.
  struct Case {
    int nStart, nDelta, bForce, nInvincible;
    int nHp, nResult;
  };
  // clang-format off
  const Case cases[] = {
      {10, 5, 0, 0, 10, 0},   // a gain is cut at the maximum
      {3, 5, 0, 0, 8, 0},
      {10, -12, 0, 0, 0, 1},  // killed: clamped to 0
      {10, -10, 0, 0, 0, 1},
      {10, -3, 0, 1, 10, 0},  // invincible, not forced: nothing
      {10, -3, 1, 1, 7, 0},   // forced through invincibility
      {4, 2, 0, 1, 6, 0},     // invincibility does not refuse a gain
  };
  // clang-format on
  for (const Case& k : cases) {
    cCharaBase c;
    cCharaData d = Def(10);
    d.nInvincible = static_cast<std::int8_t>(k.nInvincible);
    c.InitFromDefinition(&d, 0, 0, 0, nullptr);
    EXPECT_EQ(c.m_nHp, 10) << "a character starts with its maximum HP";
    // Has to follow the initialisation, which fills HP to the maximum and would overwrite the
    // start value.
    c.m_nHp = k.nStart;
    EXPECT_EQ(c.AddHp(k.nDelta, k.bForce, 0), k.nResult) << k.nStart << " + " << k.nDelta;
    EXPECT_EQ(c.m_nHp, k.nHp) << k.nStart << " + " << k.nDelta;
  }
}

// The gauge scale ends at 50 for full HP. Going from 10 to 7 of 10 stores the new position 35 in
// nValueBefore and the change -3 × 50 / 10 = -15 beside it.
TEST_F(CharaBaseTest, HpGaugeStartsFromTheNewValueInHalfPercent) {
  cCharaBase c;
  const cCharaData d = Def(10);
  c.InitFromDefinition(&d, 0, 0, 0, nullptr);
  ASSERT_EQ(c.AddHp(-3, 0, 1), 0);
  EXPECT_EQ(c.m_HpGauge.nFramesLeft, 120);
  EXPECT_EQ(c.m_HpGauge.nValueBefore, 35);  // 7 × 50 / 10
  EXPECT_EQ(c.m_HpGauge.dChange, -15.0);
  // Written as a product with 1.0 / 60 because EXPECT_EQ compares doubles exactly, and a division
  // by 60 may round differently.
  EXPECT_EQ(c.m_HpGauge.dChangePerFrame, -15.0 * (1.0 / 60));

  const cGaugeAnim before = c.m_HpGauge;
  c.StartHpGauge(0);
  EXPECT_EQ(c.m_HpGauge, before) << "a zero change leaves the gauge as it was";
  // The third argument asks for the gauge. HP still drops from 7 to 6 here, but the gauge goes on
  // describing the earlier loss.
  c.AddHp(-1, 0, 0);
  EXPECT_EQ(c.m_HpGauge, before) << "no gauge unless asked";
}

TEST_F(CharaBaseTest, GaugesShowTheChangeAfterTheCut) {
  struct Case {
    const char* sName;
    int bSp, nStart, nDelta;
    cGaugeAnim gauge;
  };
  // The gauge rows give frames left, change, change per frame and new position. From 8 of 10 a
  // gain of 5 applies only 2, so the change is 2 × 50 / 10 = 10 and the bar ends at 50. A loss of
  // 3 leaves 5, position 25. On a full bar the applied change is 0, and the gauge keeps its
  // default state.
  const Case cases[] = {
      {"full HP gains nothing", 0, 10, 5, {}},
      {"a gain cut to the room left", 0, 8, 5, {120, 10.0, 10.0 * (1.0 / 60), 50}},  // +2 of 10
      {"a loss is not cut", 0, 8, -3, {120, -15.0, -15.0 * (1.0 / 60), 25}},
      {"full SP gains nothing", 1, 5, 3, {}},
      {"an SP gain cut to the room left", 1, 4, 3, {120, 10.0, 10.0 * (1.0 / 60), 50}},  // +1 of 5
  };
  for (const Case& k : cases) {
    cCharaBase c;
    const cCharaData d = Def(10, 5);
    c.InitFromDefinition(&d, 0, 0, 0, nullptr);
    if (k.bSp) {
      c.m_nSp = k.nStart;
      // AddSp has no force argument, so its second argument is the gauge request that AddHp takes
      // third.
      EXPECT_EQ(c.AddSp(k.nDelta, 1), 0) << k.sName;
      EXPECT_EQ(c.m_SpGauge, k.gauge) << k.sName;
    } else {
      c.m_nHp = k.nStart;
      EXPECT_EQ(c.AddHp(k.nDelta, 0, 1), 0) << k.sName;
      EXPECT_EQ(c.m_HpGauge, k.gauge) << k.sName;
    }
  }
}

TEST_F(CharaBaseTest, AddSpReportsAMissingMaximum) {
  cCharaBase c;
  cCharaData d = Def(10, 0);
  c.InitFromDefinition(&d, 0, 0, 0, nullptr);
  // With a maximum of 0 the call returns 1 and touches neither SP nor gauge. The 1 means something
  // else than in AddHp, where it reports a death.
  EXPECT_EQ(c.AddSp(5, 1), 1);
  EXPECT_EQ(c.m_nSp, 0);
  EXPECT_EQ(c.m_SpGauge, cGaugeAnim{});

  d = Def(10, 5);
  // A second initialisation of the same character refills SP to the new maximum. From there 5 - 7
  // stops at 0 and 0 + 9 stops at 5.
  c.InitFromDefinition(&d, 0, 0, 0, nullptr);
  EXPECT_EQ(c.m_nSp, 5);
  EXPECT_EQ(c.AddSp(-7, 1), 0) << "SP has no death";
  EXPECT_EQ(c.m_nSp, 0);
  EXPECT_EQ(c.AddSp(9, 0), 0);
  EXPECT_EQ(c.m_nSp, 5);
}

// ---- initialisation ----

TEST_F(CharaBaseTest, InitFromDefinitionSetsTheLiveState) {
  // Two sub-steps per frame, so rates per sub-step are divided by 2 × 2. That is where the 4 in
  // the friction comes from: 20 × 0.01 / 4 = 0.05.
  SetMotion(2, 1.0);
  cCharaData d = Def(12, 4);
  d.nViewRange = 5;
  d.nStopEase = 20;
  d.bScrollSync = 1;
  d.nStartEffect = 3;
  d.nStartEffectMode = 2;
  d.bStartEffectLoop = 0;

  cCharaBase c;
  // The key is assigned before the initialisation because the start effect is recorded under it:
  // key 7, effect 3, mode 2, no loop.
  c.nKey = 7;
  c.m_nAirCount = 9;
  c.m_bDead = 1;
  // Stale contents of the wrong length: the initialisation must replace them with nine zeros, not
  // just clear the two entries.
  c.m_CharaVars.assign(2, 5);
  c.InitFromDefinition(&d, 40.5, 60.25, 3, nullptr);

  EXPECT_EQ(c.nClone, 3);
  EXPECT_EQ(c.m_dStartX, 40.5);
  EXPECT_EQ(c.m_dStartY, 60.25);
  EXPECT_EQ(c.m_nHp, 12);
  EXPECT_EQ(c.m_nSp, 4);
  // The view range counts units of 16 dots: 5 × 16 = 80.
  EXPECT_EQ(c.m_nSight, 80);
  EXPECT_EQ(c.dFriction, 20 * 0.01 / 4.0);
  EXPECT_EQ(c.bScrollSync, 1);
  EXPECT_EQ(c.m_bFalling, 1) << "a new character first falls";
  EXPECT_EQ(c.m_nLastHitSide, -1);
  EXPECT_EQ(c.m_nAirCount, 0);
  EXPECT_EQ(c.m_bDead, 0);
  EXPECT_EQ(c.m_Targets, std::vector<cCharaBase*>(4, nullptr));
  EXPECT_EQ(c.m_CharaVars, std::vector<std::int32_t>(9, 0));
  EXPECT_EQ(c.m_FlowFlags.size(), 27u);
  EXPECT_EQ(c.m_GroupBlocks.size(), 27u);
  EXPECT_EQ(screens.effects, (std::vector<StartedEffect>{{7, 3, 2, 0}}));
}

TEST_F(CharaBaseTest, AnimationSetBecomesLoopingStepLists) {
  cAnimeSet set;
  cAnime walk;
  cAnimeFrame f1, f2;
  f1.nPicture = 4;
  f1.nDuration = 2;
  f2.nPicture = 5;
  f2.nDuration = 1;
  walk.vecFrames = {f1, f2};
  cAnime still;
  // Emptied explicitly, so the case does not depend on what a new cAnime holds.
  still.vecFrames.clear();
  set.vecAnimations = {walk, still};
  std::vector<cAnimeSet>& sets = records.database.vecAnimeSets;
  // Set 0 stays at its default, so that the test has a second valid set to switch to later.
  sets.resize(2);
  sets[1] = set;

  cCharaBase c;
  cCharaData d = Def();
  d.nAnimeSet = 1;
  c.InitFromDefinition(&d, 0, 0, 0, nullptr);
  // One unit of frame duration becomes 6 in the step list, so 2 and 1 turn into 12 and 6. The loop
  // step at the end of each list sends playback round again.
  const std::vector<AnimeStepList> expected = {
      {{4, 12, 1}, {5, 6, 1}, {kAnimeStepLoop, 0, 1}},
      {{0, 1, 1}, {kAnimeStepLoop, 0, 1}},  // no frames: one neutral frame before the loop
  };
  EXPECT_EQ(c.anime.vecAnimes, expected);
  EXPECT_EQ(c.anime.nAnime, 0);

  c.anime.nFrame = 1;
  c.SetAnimeSet(1, 0);
  EXPECT_EQ(c.anime.nFrame, 1) << "the same set without force changes nothing";
  c.SetAnimeSet(0, 0);
  EXPECT_EQ(c.m_Def.nAnimeSet, 0);
  EXPECT_EQ(c.anime.vecAnimes.size(), sets[0].vecAnimations.size());
  // A failed lookup still stores the set number in the definition, but the player falls back to
  // its default state instead of keeping the animations of the previous set.
  world.m_Sources.pDatabase = nullptr;
  c.SetAnimeSet(1, 1);
  EXPECT_EQ(c.m_Def.nAnimeSet, 1);
  EXPECT_EQ(c.anime, cAnimePlayer{}) << "without a database there is nothing to animate";
}

// ---- jump physics ----

TEST_F(CharaBaseTest, JumpSpeedReachesTheHeight) {
  // The speed solves v² + g × v = 2 × g × height. With g = 1 and 64 dots the root is taken of 1 +
  // 8 × 64 = 513, and the negative solution is used because up is negative. The apex follows as 1
  // + 11.825 = 12.8, cut to 12.
  const double v = JumpSpeedForHeight(64, 1);
  EXPECT_EQ(v, (-1 - std::sqrt(513.0)) / 2);  // about -11.825
  EXPECT_EQ(cCharaBase::StepsToApex(v), 12);

  cCharaBase cpu;
  cpu.nCtrl = 1;
  EXPECT_EQ(cpu.JumpSpeedForHbl(4), v);
  // Apex sub-steps, divided by the sub-steps per frame and then by 6. Both divisions drop the
  // remainder, and the added 1 keeps the time from being 0: 12 / 1 / 6 + 1 = 3.
  EXPECT_EQ(cpu.JumpTimeForHbl(4), 12 / 1 / 6 + 1);

  cCharaBase hero;
  hero.nCtrl = 0;
  // The factor is 0.99 - 0.025 = 0.965 at gravity 1, so a player leaves the ground at about -11.41
  // instead of -11.825.
  EXPECT_EQ(hero.JumpSpeedForHbl(4), v * (0.99 - 1.0 * 0.025)) << "the player factor";
}

TEST_F(CharaBaseTest, JumpPhysicsScaleWithSubSteps) {
  SetMotion(4, 2.0);  // g = 2 / 16 per sub-step
  const double g = 0.125;
  const double v = JumpSpeedForHeight(32, 1);
  EXPECT_EQ(v, (-g - std::sqrt(g * (g + 8 * 32))) / 2);
  // The sub-step count, 4, is added before the cut: v is about -2.892, so 4 + 2.892 / 0.125 = 27.1
  // gives 27. The time below is then 27 / 4 / 6 + 1 = 2.
  EXPECT_EQ(cCharaBase::StepsToApex(v), static_cast<int>(4 - v / g));
  cCharaBase cpu;
  cpu.nCtrl = 1;
  EXPECT_EQ(cpu.JumpTimeForHbl(2), cCharaBase::StepsToApex(v) / 4 / 6 + 1);
  EXPECT_EQ(PercentPerStep(10), 10 * 0.01 / 16.0);
  EXPECT_EQ(PercentPerStep(-50), -50 * 0.01 / 16.0);
  EXPECT_EQ(HblToDots(3), 48);
  EXPECT_EQ(HblToDots(-3), -48);
}

// Heights, apex steps and the player factor (0.99 − G × 0.025) at several
// sub-step counts; g = G / n².
TEST_F(CharaBaseTest, JumpTableGivesSpeedApexStepsAndTime) {
  struct Case {
    int n;
    double dStageGravity, g;
    int nHbl, nCtrl;
    double dSpeed;
    int nApex, nTime;
  };
  // The third row in numbers: g = 1 / 2² = 0.25 and 4 × 16 = 64 dots give a speed of about -5.783.
  // The apex is 2 + 5.783 / 0.25 = 25.1, cut to 25, and the time is 25 / 2 / 6 + 1 = 3.
  const Case cases[] = {
      {1, 1.0, 1.0, 4, 1, (-1.0 - std::sqrt(513.0)) / 2, 12, 3},
      {1, 1.0, 1.0, 4, 0, (-1.0 - std::sqrt(513.0)) / 2 * 0.965, 12, 3},
      {2, 1.0, 0.25, 4, 1, (-0.25 - std::sqrt(0.25 * 512.25)) / 2, 25, 3},
      {2, 2.0, 0.5, 2, 0, (-0.5 - std::sqrt(0.5 * 256.5)) / 2 * (0.99 - 2.0 * 0.025), 13, 2},
      {4, 2.0, 0.125, 3, 1, (-0.125 - std::sqrt(0.125 * 384.125)) / 2, 32, 2},
      {4, 1.0, 0.0625, 1, 0, (-0.0625 - std::sqrt(0.0625 * 128.0625)) / 2 * 0.965, 26, 2},
  };
  for (const Case& k : cases) {
    SetMotion(k.n, k.dStageGravity);
    // Speed, apex and time all derive from this gravity, so a wrong value stops the test here
    // instead of failing three times further down.
    ASSERT_EQ(world.m_dGravity, k.g);
    cCharaBase c;
    c.nCtrl = k.nCtrl;
    const double v = c.JumpSpeedForHbl(k.nHbl);
    EXPECT_EQ(v, k.dSpeed) << "n " << k.n << ", " << k.nHbl << " hbl, ctrl " << k.nCtrl;
    EXPECT_EQ(cCharaBase::StepsToApex(v), k.nApex) << "n " << k.n << ", " << k.nHbl << " hbl";
    EXPECT_EQ(c.JumpTimeForHbl(k.nHbl), k.nTime) << "n " << k.n << ", " << k.nHbl << " hbl";
  }
}

TEST_F(CharaBaseTest, JumpPhysicsWithoutARealSpeedGiveZero) {
  // The root would be taken of 1 × (1 - 8 × 16) = -127, which has no real result. The function
  // answers 0, so no NaN gets into a position.
  EXPECT_EQ(JumpSpeedForHeight(-16, 1), 0.0) << "an unreachable height";
  // With gravity 0 the apex count would divide by zero. It gives 0 instead, and the jump time
  // keeps its minimum of 1.
  SetMotion(1, 0.0);
  EXPECT_EQ(JumpSpeedForHeight(64, 1), 0.0);
  EXPECT_EQ(cCharaBase::StepsToApex(-5.0), 0);
  cCharaBase c;
  EXPECT_EQ(c.JumpTimeForHbl(4), 1);
  // Negative gravity makes the product under the root negative even for a positive height: -1 ×
  // (-1 + 512) = -511.
  SetMotion(1, -1.0);
  EXPECT_EQ(JumpSpeedForHeight(64, 0), 0.0);
}

// ---- contacts ----

TEST_F(CharaBaseTest, GravityIsSuspendedByFlyingCarriersCancelsAndUpwardKnockBack) {
  struct Case {
    const char* sName;
    int bFlying, bOnChara, bCancelled;
    double dKnockY;
    double dVY;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, 1.5},     {"flying", 1, 0, 0, 0, 0.5},      {"on a character", 0, 1, 0, 0, 0.5},
      {"cancelled", 0, 0, 1, 0, 0.5}, {"knocked up", 0, 0, 0, -1, 0.5}, {"knocked down", 0, 0, 0, 1, 1.5},
  };
  for (const Case& k : cases) {
    cCharaBase c;
    // A nonzero start shows that suspended gravity leaves the speed alone and does not reset it.
    // With g = 1 the speed becomes 1.5 where gravity acts.
    c.dVY = 0.5;
    c.bFlying = k.bFlying;
    c.m_bOnChara = k.bOnChara;
    c.m_bMoveCancelled = k.bCancelled;
    c.m_dKnockY = k.dKnockY;
    c.ApplyGravity();
    EXPECT_EQ(c.dVY, k.dVY) << k.sName;
  }
}

TEST_F(CharaBaseTest, StandingNeedsAnAttributeUnderTheFeetOrACarrier) {
  cMapCell solid, empty, passable;
  solid.nHit = 1;
  empty.nHit = 0;
  passable.nHit = 1;
  // This cell has the same nHit as the solid one, but its nPassThrough goes with the nGroup 2 of
  // the characters below, so it gives them no footing.
  passable.nPassThrough = 2;
  struct Case {
    cMapCell* pCell;
    int bOnChara;
    int nStanding;
  };
  const Case cases[] = {{&solid, 0, 1}, {&empty, 0, 0}, {&passable, 0, 0}, {nullptr, 0, 0}, {nullptr, 1, 1}};
  for (const Case& k : cases) {
    cCharaBase c;
    c.nGroup = 2;
    c.m_pFootCell = k.pCell;
    c.m_bOnChara = k.bOnChara;
    EXPECT_EQ(c.IsStanding(), k.nStanding);
  }
}

TEST_F(CharaBaseTest, LandingPutsTheFeetAboveTheRowAndFiresFloorTriggers) {
  for (int ctrl : {0, 1}) {
    // The recorder is shared by both passes; without this the second would also find the triggers
    // of the first.
    flow.fired.clear();
    cCharaBase c;
    c.nKey = 5;
    c.nCtrl = ctrl;
    c.dY = 320.7;
    // The bottom lies 31 dots below the top, so the box covers 32 dots. 351 & 31 is 31, the last
    // dot of a block row, and the feet move up the full 32.
    c.dY2 = 351.7;
    c.dVY = 3;
    c.dAY = 0.5;
    c.m_nAirCount = 4;
    c.m_bFalling = c.m_bJumping = c.m_bJumpTop = c.m_bImpact = c.m_bJumpLock = 1;
    c.OnLanded();
    EXPECT_EQ(c.dY, 320.7 - 32) << "(351 & 31) + 1 dots up";
    EXPECT_EQ(c.dVY, 0.0);
    EXPECT_EQ(c.dAY, 0.0);
    EXPECT_EQ(c.m_bEdgeBottom, 1);
    EXPECT_EQ(c.m_nAirCount, 0);
    EXPECT_EQ(c.m_bFalling + c.m_bJumping + c.m_bJumpTop + c.m_bImpact, 0);
    EXPECT_EQ(c.m_bJumpLock, ctrl == 0 ? 1 : 0) << "only a computer character's lock clears";
    // Triggers 9 and 13 fire on a head bump as well; 15 belongs to the floor and 14 to the
    // ceiling. The order is part of the check.
    EXPECT_EQ(flow.fired, (std::vector<FiredTrigger>{{5, 9, -1, 0}, {5, 13, -1, 0}, {5, 15, -1, 0}}));
  }
}

// The bottom edge goes to the last dot above its block row, the top edge to
// the next row; the fraction of the position stays.
TEST_F(CharaBaseTest, LandingAndHeadBumpMoveToTheRowEdge) {
  struct Case {
    double dY, dY2;
    double dLanded, dBumped;
  };
  // The two edges differ on a row boundary. A bottom at 352.0 sits on the first dot of a row and
  // moves up just 1, while a top at 352.9, also on a first dot, still moves down a whole row of
  // 32.
  const Case cases[] = {
      {320.7, 351.7, 320.7 - 32, 320.7 + 32},  // (351 & 31) + 1; 32 − (320 & 31)
      {309.25, 340.25, 309.25 - 21, 309.25 + 11},
      {321.5, 352.0, 321.5 - 1, 321.5 + 31},
      {352.9, 383.9, 352.9 - 32, 352.9 + 32},
  };
  for (const Case& k : cases) {
    cCharaBase landing;
    landing.dY = k.dY;
    landing.dY2 = k.dY2;
    landing.OnLanded();
    EXPECT_EQ(landing.dY, k.dLanded) << "bottom " << k.dY2;
    cCharaBase bumping;
    bumping.dY = k.dY;
    bumping.OnHitCeiling();
    EXPECT_EQ(bumping.dY, k.dBumped) << "top " << k.dY;
  }
}

TEST_F(CharaBaseTest, HeadBumpMovesDownARowLocksAndStopsKnockBackUnlessCompat781) {
  for (int compat : {0, 1}) {
    world.m_Compat.bCompat781 = compat;
    flow.fired.clear();
    cCharaBase c;
    c.dY = 330.25;
    c.dVY = -4;
    c.m_dKnockY = -2;
    c.OnHitCeiling();
    EXPECT_EQ(c.dY, 352.25);  // + 32 − (330 & 31)
    EXPECT_EQ(c.dVY, 0.0);
    // Each flag is 0 or 1, so a sum of 4 means that all four are set.
    EXPECT_EQ(c.m_bJumpTop + c.m_bJumping + c.m_bJumpLock + c.m_bEdgeTop, 4);
    EXPECT_EQ(c.m_dKnockY, compat ? -2.0 : 0.0);
    EXPECT_EQ(flow.fired, (std::vector<FiredTrigger>{{0, 9, -1, 0}, {0, 13, -1, 0}, {0, 14, -1, 0}}));
  }
}

TEST_F(CharaBaseTest, EndOfVerticalMoveKeepsAVerticalKnockBack) {
  cCharaBase c;
  c.m_bOnChara = 1;
  c.dVY = 2;
  // A knock-back still under way makes the first call keep the speed of 2. Once it is 0, the
  // second call stops the character, drops the carrier and stores its argument as the landed flag.
  c.m_dKnockY = 1;
  c.EndVerticalMove(0);
  EXPECT_EQ(c.dVY, 2.0);
  EXPECT_EQ(c.m_bLandedOnChara, 0);
  c.m_dKnockY = 0;
  c.EndVerticalMove(1);
  EXPECT_EQ(c.dVY, 0.0);
  EXPECT_EQ(c.m_bOnChara, 0);
  EXPECT_EQ(c.m_bLandedOnChara, 1);
}

TEST_F(CharaBaseTest, PreviousRectangleAndOverlapIncludeEdges) {
  cCharaBase c;
  PlaceBox(c, 100, 200);
  c.SavePrevRect();
  // Wipes the live rectangle, so the values checked next can only come from the saved one.
  c.dX = c.dX2 = c.dY = c.dY2 = 0;
  c.RestorePrevRect();
  EXPECT_EQ(c.dX, 100.0);
  EXPECT_EQ(c.dY2, 231.0);
  // The box covers 100 to 131 by 200 to 231, so the rectangles share just the corner point, and
  // that counts. Half a dot further right they miss, which shows that the edges are compared
  // without rounding.
  EXPECT_EQ(c.OverlapsRect(131, 231, 140, 240), 1);
  EXPECT_EQ(c.OverlapsRect(131.5, 200, 140, 240), 0);
  EXPECT_EQ(c.OverlapsRect(60, 150, 100, 200), 1);
  EXPECT_EQ(c.OverlapsRect(60, 150, 100, 199.9), 0);
}

// ---- knock-back ----

TEST_F(CharaBaseTest, ImpactStrengthIsReducedByResistanceAndCapped) {
  struct Case {
    int nPower, nResist, nStrength;
  };
  // Resistance is taken off the size of the power and never turns its sign: 3 against 5 gives 0,
  // not -2. 30 - 5 = 25 is capped at 20, likewise on the negative side, and a negative resistance
  // adds: 8 + 2 = 10.
  const Case cases[] = {{30, 5, 20}, {3, 5, 0}, {-10, 4, -6}, {-30, 2, -20}, {-3, 5, 0}, {8, -2, 10}};
  for (const Case& k : cases) {
    cCharaBase c;
    c.m_Def.nImpactResist = static_cast<std::int8_t>(k.nResist);
    c.m_dKnockX = 1.5;  // what a strength of 0 leaves alone
    c.m_dKnockY = -2.5;
    double vx = 1.5, vy = -2.5;
    ImpactSpeed(vx, vy, k.nStrength, 1, 0);
    c.ApplyImpact(k.nPower, 1, 0);
    EXPECT_EQ(c.m_dKnockX, vx) << k.nPower << " against " << k.nResist;
    EXPECT_EQ(c.m_dKnockY, vy) << k.nPower << " against " << k.nResist;
    // The flag is set even where resistance eats the whole strength, as with 3 against 5. Only a
    // power of 0 leaves it unset.
    EXPECT_EQ(c.m_bImpact, 1);
  }
  cCharaBase none;
  none.ApplyImpact(0, 1, 0);
  EXPECT_EQ(none.m_bImpact, 0) << "power 0 does nothing";
}

TEST_F(CharaBaseTest, ImpactCancelsOpposingAccelerationAndFall) {
  cCharaBase c;
  c.dAX = 2;
  c.dAY = -1e-9;  // counts as zero
  c.dVY = 3;
  // Pushes left and up. The rightward acceleration and the fall oppose that and are cleared; in
  // the second case below the speed of -3 already points up and is kept.
  c.ApplyImpact(4, -1, -1);
  ASSERT_LT(c.m_dKnockX, 0);
  ASSERT_LT(c.m_dKnockY, 0);
  EXPECT_EQ(c.dAX, 0.0);
  EXPECT_EQ(c.dAY, -1e-9);
  EXPECT_EQ(c.dVY, 0.0);

  cCharaBase same;
  same.dAX = 2;
  same.dVY = -3;
  same.ApplyImpact(4, 1, -1);
  EXPECT_EQ(same.dAX, 2.0);
  EXPECT_EQ(same.dVY, -3.0);
}

// Only |x| < 1e-8 counts as zero: 1e-8 itself has a sign.
TEST_F(CharaBaseTest, ImpactTreatsOnlyValuesBelowTheThresholdAsZero) {
  struct Case {
    double dValue;
    int bCleared;
  };
  const Case cases[] = {{-1e-8, 1}, {-0.99e-8, 0}, {-1.5, 1}, {1e-8, 0}, {0.0, 0}};
  for (const Case& k : cases) {
    cCharaBase c;
    // One value in all three fields, since the accelerations and the vertical speed follow the
    // same rule. Positive values agree with the push and stay, whatever their size.
    c.dAX = c.dAY = c.dVY = k.dValue;
    c.ApplyImpact(4, 1, 1);  // pushes right and down
    ASSERT_GT(c.m_dKnockX, 0.0);
    ASSERT_GT(c.m_dKnockY, 0.0);
    const double left = k.bCleared ? 0.0 : k.dValue;
    EXPECT_EQ(c.dAX, left) << k.dValue;
    EXPECT_EQ(c.dAY, left) << k.dValue;
    EXPECT_EQ(c.dVY, left) << k.dValue;
  }
}

// The attacker's speeds are the direction as they are: fractions count.
TEST_F(CharaBaseTest, ContactImpactSharesTheStrengthByTheAttackersSpeeds) {
  struct Case {
    const char* sName;
    double dVX, dVY;
    int nMoveMode;
    double dKnockX, dKnockY;
  };
  // The strength of 4 is split by the sizes of the speeds, and each part s gives (√(1 + 128 × s) -
  // 1) / 2. For 0.5 and 1.5 the parts are 1 and 3, hence 129 and 385. A walker's fall of 7.5 is
  // dropped, so the whole strength goes sideways.
  const Case cases[] = {
      {"slowly right", 0.5, 0, 0, (std::sqrt(513.0) - 1) / 2, 0.0},
      {"slowly left", -0.25, 0, 0, -(std::sqrt(513.0) - 1) / 2, 0.0},
      {"a flyer, 1 : 3", 0.5, 1.5, 1, (std::sqrt(129.0) - 1) / 2, (std::sqrt(385.0) - 1) / 2},
      {"walking, falling at 8 b g", 1.0, 8.0, 0, (std::sqrt(1.0 + 128 * (4.0 / 9)) - 1) / 2,
       (std::sqrt(1.0 + 128 * (32.0 / 9)) - 1) / 2},
      {"walking, falling slower", 1.0, 7.5, 0, (std::sqrt(513.0) - 1) / 2, 0.0},
  };
  for (const Case& k : cases) {
    cCharaBase attacker;
    attacker.m_Def.nBodyImpact = 4;
    attacker.m_Def.nMoveMode = static_cast<std::int8_t>(k.nMoveMode);
    attacker.dVX = k.dVX;
    attacker.dVY = k.dVY;
    cCharaBase target;
    target.ApplyImpactFromChara(attacker);
    EXPECT_EQ(target.m_dKnockX, k.dKnockX) << k.sName;
    EXPECT_EQ(target.m_dKnockY, k.dKnockY) << k.sName;
  }
}

TEST_F(CharaBaseTest, ContactImpactIgnoresAWalkingAttackersSlowFall) {
  cCharaBase target;
  cCharaBase attacker;
  attacker.m_Def.nBodyImpact = 4;
  attacker.dVX = 0;
  attacker.dVY = 7.9;  // below 8 × b × g
  // A leftover knock-back shows that a contact without direction writes 0 to both parts, unlike a
  // strength of 0 in ApplyImpact, which leaves them alone.
  target.m_dKnockY = 1;
  target.ApplyImpactFromChara(attacker);
  EXPECT_EQ(target.m_dKnockX, 0.0) << "no direction left: both speeds 0";
  EXPECT_EQ(target.m_dKnockY, 0.0);

  attacker.m_Def.nMoveMode = 1;
  target.ApplyImpactFromChara(attacker);
  EXPECT_GT(target.m_dKnockY, 0.0) << "a flyer pushes along its vertical speed";
}

TEST_F(CharaBaseTest, SwordImpactPushesAlongItsFacing) {
  cShot sword;
  sword.shot.nImpact = 4;
  sword.bFacingRight = 0;
  // Speed and facing point opposite ways, so the sign of the result tells which was used: facing
  // while bIsShot is 0, speed while it is 1.
  sword.dVX = 5;
  cCharaBase c;
  sword.bIsShot = 0;
  c.ApplyImpactFromShot(sword);
  EXPECT_LT(c.m_dKnockX, 0.0);
  EXPECT_EQ(c.m_dKnockY, 0.0);
  cCharaBase d;
  sword.bIsShot = 1;
  d.ApplyImpactFromShot(sword);
  EXPECT_GT(d.m_dKnockX, 0.0);
}

TEST_F(CharaBaseTest, KnockBackDecaysByOnePerFrameAndStopsAtZero) {
  SetMotion(4, 1.0);
  cCharaBase c;
  c.m_dKnockX = 1.25;
  c.m_dKnockY = -0.6;
  const double x[] = {1.0, 0.75, 0.5, 0.25, 0.0, 0.0};
  for (double expected : x) {
    c.DecayKnockbackX();
    EXPECT_EQ(c.m_dKnockX, expected);
  }
  c.DecayKnockbackY();
  c.DecayKnockbackY();
  // Summed in the same steps as the decay, because the comparison is exact. About -0.1 is left,
  // and the next 0.25 would overshoot to 0.15, so the value stops at 0.
  EXPECT_EQ(c.m_dKnockY, -0.6 + 0.25 + 0.25);
  c.DecayKnockbackY();
  EXPECT_EQ(c.m_dKnockY, 0.0) << "never crosses zero";
}

TEST_F(CharaBaseTest, VerticalKnockBackReplacesLastStepsPush) {
  struct Case {
    const char* sName;
    int bFlying, bOnChara;
    double dKnockY, dLast, dVY;
    double dNewVY, dNewKnockY;
  };
  // On foot the old push is taken out before the new one goes in: 3 - 1.5 + 2 = 3.5. In flight it
  // is simply added: 0.5 + 2 = 2.5. A carrier blocks a downward push and ends it, but an upward
  // one works: 0.5 + 1 - 2 = -0.5.
  const Case cases[] = {
      {"flying adds", 1, 0, 2, 1, 0.5, 2.5, 2},
      {"walking replaces the old push", 0, 0, 2, 1.5, 3, 3.5, 2},
      {"pushed down while standing", 0, 1, 2, 1.5, 3, 3, 0},
      {"pushed up while standing", 0, 1, -2, -1, 0.5, -0.5, -2},
      {"no knock-back", 0, 0, 0, 1, 3, 3, 0},
  };
  for (const Case& k : cases) {
    cCharaBase c;
    c.bFlying = k.bFlying;
    c.m_bOnChara = k.bOnChara;
    c.m_dKnockY = k.dKnockY;
    c.m_dLastKnockY = k.dLast;
    c.dVY = k.dVY;
    c.ApplyKnockbackY();
    EXPECT_EQ(c.dVY, k.dNewVY) << k.sName;
    EXPECT_EQ(c.m_dKnockY, k.dNewKnockY) << k.sName;
    // The push applied is remembered, so that the following step can take it out again.
    EXPECT_EQ(c.m_dLastKnockY, k.dNewKnockY) << k.sName;
  }
}

// ---- placement and boxes ----

TEST_F(CharaBaseTest, BodyBoxIsCentredOrStandsOnTheCell) {
  cCharaBase c;
  c.geom.nOffX = 2;
  c.geom.nOffY = 4;
  c.SetBodyBox(1, 16, 24);
  EXPECT_EQ(c.m_BodyBox.nOffX, 16 - 2 - 8);
  EXPECT_EQ(c.m_BodyBox.nOffY, 32 - 4 - 24);
  // Mode 0 centres the box vertically too, around dot 16 of the 32-dot cell. Odd sizes are halved
  // downwards: 15 gives 7 and 25 gives 12.
  c.SetBodyBox(0, 15, 25);
  EXPECT_EQ(c.m_BodyBox.nOffX, 16 - 2 - 7);
  EXPECT_EQ(c.m_BodyBox.nOffY, 16 - 4 - 12);
  EXPECT_EQ(c.m_BodyBox.nBaseOffY, c.m_BodyBox.nOffY);
  EXPECT_EQ(c.m_BodyBox.nBaseW, 15);
  EXPECT_EQ(c.m_BodyBox.nH, 25);
}

TEST_F(CharaBaseTest, TileZeroLiesPastTheMargin) {
  cCharaBase c;
  c.geom.nBaseOffX = 8;
  c.geom.nBaseOffY = 2;
  // The margin is 10 cells of 32 dots, so tile 3 below starts at 13 × 32. Only X gets the extra
  // half dot.
  c.PlaceAtTile(0, 0);
  EXPECT_EQ(c.dX, 320 + 8 + 0.5);
  EXPECT_EQ(c.dY, 320 + 2.0);
  c.PlaceAtTile(3, 1);
  EXPECT_EQ(c.dX, 13 * 32 + 8 + 0.5);
  EXPECT_EQ(c.dY, 11 * 32 + 2.0);
}

TEST_F(CharaBaseTest, RescaleKeepsTheFeetByDrawingOrCompat261BodyHeight) {
  for (int compat : {0, 1}) {
    world.m_Compat.bCompat261 = compat;
    cCharaBase c;
    c.geom.nBaseRectH = 32;
    c.geom.nBaseOffY = 6;
    c.m_BodyBox.nBaseH = 20;
    c.dY = 400;
    c.KeepFeetOnRescale(3, 1);
    // Growing from scale 1 to 3 adds two heights below the top, so the top moves up by that much.
    // The height is 32 - 6 = 26 by the drawing, giving 348, or the body's 20 under compat 261,
    // giving 360.
    EXPECT_EQ(c.dY, 400.0 - 2 * (compat ? 20 : 26));
    c.KeepFeetOnRescale(2, 2);
    EXPECT_EQ(c.dY, 400.0 - 2 * (compat ? 20 : 26)) << "same scale: nothing";
  }
}

TEST_F(CharaBaseTest, CentreSettersMoveByTheScreenCentre) {
  cCharaBase c;
  c.dX = 200.5;
  c.dY = 100.25;
  c.geom.nScrX1 = 100;
  c.geom.nRectW = 33;  // centre 116
  c.geom.nScrY1 = 50;
  c.geom.nRectH = 20;  // centre 60
  cFlowCmdRun run;
  run.dVX = 3;
  run.dVY = -1;
  // The distance is measured on the screen, 120 - 116 = 4 and 58 - 60 = -2, and added to the world
  // position, whose fraction survives. The run's speeds are cleared as well, so it does not carry
  // the character past the point.
  c.SnapCenter(120, 58, run);
  EXPECT_EQ(c.dX, 204.5);
  EXPECT_EQ(c.dY, 98.25);
  EXPECT_EQ(run.dVX, 0.0);
  EXPECT_EQ(run.dVY, 0.0);
}

// ---- links and copies ----

TEST_F(CharaBaseTest, LinkingTwiceKeepsOneBackReferenceEach) {
  cPlayer& hero = AddHero();
  cCharaBase parent;
  cCharaBase child;
  child.LinkTargets(&parent);
  // A second pair would outlast a removal that takes out one, and would then point at a character
  // that is gone. Number 4 in a pair marks the parent; 0 to 3 are target slots.
  child.LinkTargets(&parent);
  EXPECT_EQ(child.m_Targets[0], &hero);
  EXPECT_EQ(child.m_pParent, &parent);
  EXPECT_EQ(parent.m_BackRefs, (std::vector<CharaRefPair>{{&child, 4}}));
  EXPECT_EQ(hero.m_BackRefs, (std::vector<CharaRefPair>{{&child, 0}}));
  child.UnlinkTargets();
  EXPECT_TRUE(parent.m_BackRefs.empty());
  EXPECT_TRUE(hero.m_BackRefs.empty());
}

TEST_F(CharaBaseTest, LeavingClearsEveryReferenceToTheCharacter) {
  cCharaBase child;
  cCharaBase hunter;
  cShot followed, owned;
  {
    // Lives only in this inner block, so its destructor does the clearing. The links are built by
    // hand on both sides, because the character finds those who point at it through its own
    // reference lists.
    cCharaBase c;
    hunter.m_Targets[1] = &c;
    hunter.m_Targets[2] = &c;
    c.m_BackRefs = {{&hunter, 1}, {&hunter, 2}};
    child.m_pParent = &c;
    c.m_BackRefs.push_back({&child, 4});
    c.m_Targets[3] = &hunter;
    hunter.m_BackRefs = {{&c, 3}, {&c, 3}, {&child, 0}};  // both equal pairs go
    followed.pTarget = &c;
    owned.pOwner = &c;
    c.m_ShotRefs = {{&followed, 0}, {&owned, 4}};
  }
  EXPECT_EQ(hunter.m_Targets, std::vector<cCharaBase*>(4, nullptr));
  EXPECT_EQ(child.m_pParent, nullptr);
  EXPECT_EQ(hunter.m_BackRefs, (std::vector<CharaRefPair>{{&child, 0}}));
  EXPECT_EQ(followed.pTarget, nullptr);
  EXPECT_EQ(owned.pOwner, nullptr);
}

TEST_F(CharaBaseTest, CopyOwnsItsFlowsAndCarriesNoLinks) {
  cCharaData d = Def(10);
  d.vecFlows.resize(2);
  d.vecFlows[1].vecCommands.resize(3);
  cCharaBase other;
  cCharaBase source;
  source.InitFromDefinition(&d, 10, 20, 1, nullptr);
  source.m_Targets[1] = &other;  // the copy gets its slots empty
  InsertFlows(source, source.m_Def.vecFlows, 0, -1);
  source.m_nHp = 6;
  source.m_CharaVars[3] = 44;
  source.m_BodyBox.nW = 12;

  cCharaBase copy(source);
  EXPECT_EQ(copy.m_nHp, 6);
  EXPECT_EQ(copy.m_CharaVars[3], 44);
  EXPECT_EQ(copy.m_BodyBox, source.m_BodyBox);
  EXPECT_EQ(copy.nClone, 1);
  EXPECT_EQ(copy.m_Targets, std::vector<cCharaBase*>(4, nullptr));
  ASSERT_EQ(copy.m_FlowRuns.size(), 2u);
  // The runs must point into the copy's own definition. Pointers taken over from the source would
  // dangle once the source is destroyed.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(copy.m_FlowRuns[i].pFlow, &copy.m_Def.vecFlows[i]);
  ASSERT_EQ(copy.m_FlowRuns[1].vecCmdRuns.size(), 3u);
  EXPECT_EQ(copy.m_FlowRuns[1].vecCmdRuns[2].pCmd, &copy.m_Def.vecFlows[1].vecCommands[2]);
}

}  // namespace
