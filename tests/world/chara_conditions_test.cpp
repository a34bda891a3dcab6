// The character base's condition tests: states, values, positions and keys.
#include <gtest/gtest.h>

#include "tests/world/chara_fixture.h"

namespace {

// Fills in the subject, the kind of test and the comparison; the tests set whatever else they
// need. For state tests a comparison of 1 means negation.
cCond Cond(int subject, int kind, int compare = 0) {
  cCond c;
  c.nOpC = static_cast<std::int8_t>(subject);
  c.nOpD = static_cast<std::int8_t>(kind);
  c.nCompare = static_cast<std::int8_t>(compare);
  return c;
}

TEST_F(CharaBaseTest, StateConditionOnAnEmptySlotIsFalseUnlessAskingForExistence) {
  cCharaBase target;
  cCharaBase c;
  // Negation is not applied to a missing subject: both forms are false, so a negated condition
  // cannot come true merely because a slot is empty.
  for (int kind : {0, 1, 2, 3}) {
    EXPECT_EQ(c.TestStateCond(Cond(3, kind, 0)), 0) << kind;
    EXPECT_EQ(c.TestStateCond(Cond(3, kind, 1)), 0) << kind << " negated";
  }
  EXPECT_EQ(c.TestStateCond(Cond(3, 4, 0)), 0);
  EXPECT_EQ(c.TestStateCond(Cond(3, 4, 1)), 1);
  EXPECT_EQ(c.TestStateCond(Cond(0, 4, 0)), 1);
  EXPECT_EQ(c.TestStateCond(Cond(5, 4, 0)), 1);

  // Subject 3 reads slot 2, since subject 0 is the character itself. A dead target counts as
  // missing even though the slot still points at it.
  c.m_Targets[2] = &target;
  EXPECT_EQ(c.TestStateCond(Cond(3, 4, 0)), 1);
  target.m_bDead = 1;
  EXPECT_EQ(c.TestStateCond(Cond(3, 4, 0)), 0);
}

TEST_F(CharaBaseTest, StateConditionsReadFacingFootingAndScreen) {
  struct Case {
    const char* sName;
    int nKind, nMoveMode, bOnChara, bJumping, bFalling, bFacingRight;
    int nHolds;
  };
  // Footing, kind 2, fails while jumping or falling, but a carrier outweighs the falling flag.
  // Move mode 2 has no footing even on a carrier.
  const Case cases[] = {
      {"left", 0, 0, 0, 0, 0, 0, 1},
      {"left, facing right", 0, 0, 0, 0, 0, 1, 0},
      {"right", 1, 0, 0, 0, 0, 1, 1},
      {"on a block", 2, 0, 0, 0, 0, 0, 1},
      {"jumping", 2, 0, 0, 1, 0, 0, 0},
      {"falling", 2, 0, 0, 0, 1, 0, 0},
      {"falling on a carrier", 2, 0, 1, 0, 1, 0, 1},
      {"flying", 2, 2, 1, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    cCharaBase c;
    c.m_Def.nMoveMode = static_cast<std::int8_t>(k.nMoveMode);
    c.m_bOnChara = k.bOnChara;
    c.m_bJumping = k.bJumping;
    c.m_bFalling = k.bFalling;
    c.bFacingRight = k.bFacingRight;
    EXPECT_EQ(c.TestStateCond(Cond(0, k.nKind, 0)), k.nHolds) << k.sName;
    EXPECT_EQ(c.TestStateCond(Cond(0, k.nKind, 1)), !k.nHolds) << k.sName << " negated";
  }
}

TEST_F(CharaBaseTest, OnScreenStateIsTheFlagForComputersAndTheTestForPlayers) {
  world.ScrollX.dPos = world.ScrollY.dPos = 0;
  cCharaBase c;
  PlaceBox(c, 100, 100);  // inside the view
  // The flag contradicts the position on purpose: a computer character is judged by the flag
  // alone, a player by where the box really is.
  c.bOnScreen = 0;
  c.nCtrl = 1;
  EXPECT_EQ(c.TestStateCond(Cond(0, 3)), 0);
  c.nCtrl = 0;
  EXPECT_EQ(c.TestStateCond(Cond(0, 3)), 1);
}

TEST_F(CharaBaseTest, ValueConditionsCompareStatusBytesAndScrollSwitches) {
  cCharaBase target;
  cCharaBase c;
  c.m_Targets[0] = &target;
  // Stored in a signed byte, 200 becomes -56. The condition has to read it back as 200 for the
  // comparison with 128 to hold.
  c.m_Def.bTransparent = static_cast<std::int8_t>(200);
  target.m_Def.nGiantScale = 3;
  world.ScrollY.bAuto = 1;
  struct Case {
    int nSubject, nKind, nValue, nCompare;
    int nHolds;
  };
  // clang-format off
  const Case cases[] = {
      {0, 1, 128, 2, 1},  // transparency is an unsigned byte
      {1, 5, 3, 0, 1},  {1, 5, 2, 4, 1}, {1, 5, 3, 1, 0}, {2, 5, 3, 0, 0},  // empty slot 2
      {0, 3, 0, 0, 1},  {0, 0, 0, 0, 0},  // kind 0 names no status
      {5, 1, 1, 0, 1},  {5, 0, 1, 0, 0}, {5, 2, 0, 0, 0},
      {0, 5, 0, 6, 1},  // divisible by 0 holds
  };
  // clang-format on
  for (const Case& k : cases) {
    cCond cond = Cond(k.nSubject, k.nKind, k.nCompare);
    cond.nVarIndex = static_cast<std::int16_t>(k.nValue);
    EXPECT_EQ(c.TestValueCond(cond), k.nHolds) << k.nSubject << "/" << k.nKind << " vs " << k.nValue;
  }
}

TEST_F(CharaBaseTest, PositionConditionWidensOnTheFacedSideOnly) {
  cPlayer& hero = AddHero();
  cCharaBase c;
  PlaceBox(c, 100, 100, 1);  // screen 100..131, centre 116
  struct Case {
    const char* sName;
    double dOtherX;
    int bFacingRight, nRelation;
    int nHolds;
  };
  // The reach of 16 dots is added on one side only. Ahead the area ends at about 116 + 16 + 16 =
  // 148, so a box from 140 is met and one from 160 is not. Relation 1 asks for ahead, 2 for behind
  // and 0 for either side.
  const Case cases[] = {
      {"ahead, within reach", 140, 1, 1, 1},
      {"behind, within the same reach", 60, 1, 1, 0},  // 60..91 would meet 116 − 16 − 16
      {"behind when facing left", 60, 0, 1, 1},
      {"ahead when facing left", 140, 0, 1, 0},
      {"behind relation", 60, 1, 2, 1},
      {"both sides", 60, 1, 0, 1},
      {"out of reach", 160, 1, 0, 0},
  };
  // In position conditions subject 0 is player 1, not the character itself as in the state and
  // value tests.
  cCond cond = Cond(0, 0);
  cond.nValue = 1;  // 16 dots
  cond.nOpK = 0;
  for (const Case& k : cases) {
    PlaceBox(hero, k.dOtherX, 100);
    c.bFacingRight = k.bFacingRight;
    cond.nByteM = static_cast<std::int8_t>(k.nRelation);
    cond.nCompare = 0;
    EXPECT_EQ(c.TestPositionCond(cond), k.nHolds) << k.sName;
    cond.nCompare = 1;
    EXPECT_EQ(c.TestPositionCond(cond), !k.nHolds) << k.sName << " negated";
    cond.nCompare = 2;
    EXPECT_EQ(c.TestPositionCond(cond), 0) << k.sName << " other comparison";
  }
}

TEST_F(CharaBaseTest, PositionConditionRefreshesTheOthersRectangleUnlessAnOldReplayPlays) {
  cPlayer& hero = AddHero();
  cCharaBase c;
  PlaceBox(c, 100, 100);
  struct Case {
    int nPlaybackVersion, bCompat782;
    bool bRefreshed;
  };
  // A playback version of 0 means that no replay runs. Replays up to 781 keep the old rectangle,
  // and so does the compat flag without any replay.
  const Case cases[] = {{0, 0, true}, {815, 0, true}, {782, 0, true}, {781, 0, false}, {700, 0, false}, {0, 1, false}};
  cCond cond = Cond(0, 0);
  cond.nValue = 1;
  for (const Case& k : cases) {
    PlaceBox(hero, 140, 100);
    hero.UpdateHitRect();
    const int before = hero.geom.nScrX1;
    hero.dX += 64;  // moved since its rectangle was taken
    world.m_nPlaybackVersion = k.nPlaybackVersion;
    world.m_Compat.bCompat782 = k.bCompat782;
    // The result does not matter here; the test looks at the side effect on the other character's
    // screen rectangle.
    c.TestPositionCond(cond);
    EXPECT_EQ(hero.geom.nScrX1 != before, k.bRefreshed) << k.nPlaybackVersion << " / " << k.bCompat782;
  }
}

TEST_F(CharaBaseTest, PositionConditionMeasuresCentresAndNeedsAnObject) {
  cCharaBase target;
  cCharaBase c;
  PlaceBox(c, 100, 100);
  PlaceBox(target, 130, 140);  // centres 30 and 40 apart: 50
  c.m_Targets[1] = &target;
  cCond cond = Cond(2, 0);
  cond.nByteM = 6;
  cond.nValue = 3;
  // The reach is 3 × 16 + 2 = 50 dots, exactly the distance, and still counts. With 1 in its place
  // the reach is 49 and the condition fails.
  cond.nOpK = 2;
  EXPECT_EQ(c.TestPositionCond(cond), 1);
  cond.nOpK = 1;
  EXPECT_EQ(c.TestPositionCond(cond), 0);
  cond.nOpC = 3;
  cond.nCompare = 1;
  EXPECT_EQ(c.TestPositionCond(cond), 0) << "an empty slot is false, also negated";
  cond.nOpC = 0;
  EXPECT_EQ(c.TestPositionCond(cond), 0) << "no player 1";
  cond.nOpC = 6;
  EXPECT_EQ(c.TestPositionCond(cond), 0) << "no object named";
}

TEST_F(CharaBaseTest, PositionConditionDistancesFromDamagedFilesStayInRange) {
  cCond cond = Cond(0, 0);
  struct Case {
    std::int32_t nValue;
    std::int16_t nOpK;
    // Normal values give nValue × 16 + nOpK, so -1 and 4 make -12. The extremes would overflow 32
    // bits when multiplied, so the result is limited to 2 to the power of 20 either way.
    int nDots;
  } const cases[] = {{3, 2, 50}, {-1, 4, -12}, {2147483647, 32767, 1 << 20}, {-2147483647 - 1, -32768, -(1 << 20)}};
  for (const Case& k : cases) {
    cond.nValue = k.nValue;
    cond.nOpK = k.nOpK;
    EXPECT_EQ(PositionCondDistance(cond), k.nDots) << k.nValue;
  }
  cPlayer& hero = AddHero();
  cCharaBase c;
  PlaceBox(c, 100, 100);
  PlaceBox(hero, 900, 100);
  cond.nValue = 2147483647;
  cond.nByteM = 0;
  EXPECT_EQ(c.TestPositionCond(cond), 1) << "a huge reach covers the stage";
}

TEST_F(CharaBaseTest, KeyConditionModesCountMatches) {
  tNewestKeyRuns runs{};
  runs[1] = 1;   // left held
  runs[9] = 1;   // some direction
  runs[11] = 1;  // button 1
  struct Case {
    int nMode;
    std::vector<std::uint8_t> keys;
    int nHolds;
  };
  // Each entry is tested against the run of the same index: 0 skips it, 1 wants the key held, 2
  // wants it released. Mode 0 needs all tested keys to match, mode 1 at least one and mode 2
  // exactly one. A list shorter than the runs leaves the rest untested.
  const Case cases[] = {
      {0, {0, 1, 2}, 1},                             // left pressed, right released
      {0, {0, 1, 1}, 0},                             // right is not held
      {0, {}, 1},                                    // nothing tested
      {1, {0, 2, 1}, 0},                             // neither matches
      {1, {0, 2, 2}, 1},                             // right released matches
      {1, {1}, 0},                                   // "no direction" is not held
      {2, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}, 0},  // three match
      {2, {0, 1, 1}, 1},                             // exactly one
      {3, {0, 1}, 0},                                // unknown mode
  };
  for (const Case& k : cases) {
    cKeyCondition keys;
    keys.nMode = static_cast<std::int8_t>(k.nMode);
    keys.vecKeyStates = k.keys;
    EXPECT_EQ(cCharaBase::KeyConditionHeld(runs, keys), k.nHolds) << "mode " << k.nMode;
  }
  EXPECT_EQ(ActiveDirCode(runs), 1);
  EXPECT_EQ(ActiveDirCode(tNewestKeyRuns{}), 0);
}

}  // namespace
