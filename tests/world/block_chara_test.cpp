// Block characters: the overlap measure, landing on and riding a block
// character, head bumps and their refusal, sideways pushes, crushing and
// squeezing, backing out of the block map, the carrier queries and the
// order in which several block characters are applied.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "tests/support/temp_folder.h"
#include "tests/world/block_chara_fixture.h"
#include "world/block_chara.h"
#include "world/world.h"

namespace {

TEST(OverlapMeasure, ReachesFromTheNearEdgeInsideOrFromTheOwnNearEdge) {
  struct Case {
    cDblRect a, r;
    double w, h;
  } cases[] = {
      {{0, 0, 9, 9}, {20, 0, 29, 9}, 0, 0},          // apart
      {{0, 0, 9, 9}, {10, 10, 19, 19}, 0, 0},        // corner to corner, one dot apart
      {{0, 0, 9, 9}, {5, 5, 20, 20}, 5, 5},          // r's near edges inside a
      {{10, 10, 19, 19}, {0, 0, 12, 12}, 3, 3},      // r reaches in from above left
      {{0, 0, 9, 9}, {9, 0, 20, 9}, 1, 10},          // touching edges count
      {{5, 5, 6, 6}, {0, 0, 20, 20}, 16, 16},        // a inside r: measured to r's far edge
      {{0, 0, 9.5, 9}, {2.25, 0, 20, 9}, 8.25, 10},  // fractions stay
  };
  for (const Case& c : cases) {
    const OverlapSize o = OverlapMeasure(c.a, c.r);
    EXPECT_EQ(o.w, c.w) << c.a.x1 << "," << c.r.x1;
    EXPECT_EQ(o.h, c.h) << c.a.x1 << "," << c.r.x1;
  }
}

TEST_F(BlockChara, OnlyPresentLivingBlockCharactersOfAnotherKeyTakePart) {
  struct Case {
    const char* name;
    int block, present, dead, key;
    bool takes;
  } cases[] = {
      {"block character", 1, 1, 0, 5, true},   {"ordinary character", 0, 1, 0, 5, false},
      {"not present", 1, 0, 0, 5, false},      {"dead", 1, 1, 1, 5, false},
      {"the mover itself", 1, 1, 0, 1, false},
  };
  Walker(400, 500, 400, 500);
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    cChara& b = AddBlock(c.key, 410, 510, 32, 32);
    b.m_Def.bBlockChara = static_cast<std::int8_t>(c.block);
    f.world.CharaList.UpdateBlockStatus(b);
    b.bPresent = c.present;
    b.m_bDead = c.dead;
    EXPECT_EQ(TakesPart(b, walker), c.takes) << c.name;
    EXPECT_EQ(OverlapsBlockChara(f.world, walker), c.takes ? 1 : 0) << c.name;
    EXPECT_EQ(f.world.IsBlockedAt(walker), c.takes ? 1 : 0) << c.name;
  }
}

TEST_F(BlockChara, OverlapQueriesIgnoreAKeyAndFlyersThatPassThrough) {
  Walker(400, 500, 400, 500);
  AddBlock(7, 431, 531, 16, 16);  // touches the walker's bottom-right corner dot
  EXPECT_EQ(OverlapsBlockChara(f.world, walker), 1);
  EXPECT_EQ(OverlapsOtherBlockChara(f.world, walker, 7), 0);
  EXPECT_EQ(OverlapsOtherBlockChara(f.world, walker, 8), 1);
  AddBlock(8, 380, 490, 21, 16);
  EXPECT_EQ(OverlapsOtherBlockChara(f.world, walker, 7), 1);
  walker.bFlying = 1;
  walker.byBlockMode = 0;
  EXPECT_EQ(OverlapsBlockChara(f.world, walker), 0);
  EXPECT_EQ(OverlapsOtherBlockChara(f.world, walker, 7), 0);
  EXPECT_EQ(f.world.IsBlockedAt(walker), 0);
  walker.byBlockMode = 1;
  EXPECT_EQ(f.world.IsBlockedAt(walker), 1);
}

// Falling onto B (top 500) from above, shallow (only the part below the
// upper half reaches B) or deep (the upper half does): either way the
// bottom edge ends on the dot above B's top, and only the deep fall logs.
// An upward knock-back does not throw off a walker that has just landed.
TEST_F(BlockChara, FallingWalkerLandsOnTheDotAboveTheTop) {
  // clang-format off
  struct Case {
    double y, vy, blockVy, knockY;
    bool logs;
  } cases[] = {
      {475, 15, 0, 0, false},
      {490, 30, 0, 0, true},
      {490, 30, -1, -1, true},  // B rising: bottom contact too
  };
  // clang-format on
  for (const Case& c : cases) {
    ScopedGameFolder folder;
    ErrorLogInit(1, "EC_Game.txt");
    f.world.CharaList.clear();
    Fired().clear();
    cChara& b = AddBlock(9, 400, 500, 64, 16, 0, c.blockVy);
    walker = cChara();
    Walker(400, 460, 400, c.y);
    walker.dVY = c.vy;
    walker.m_bFalling = walker.m_bJumping = walker.m_bJumpTop = walker.m_bImpact = walker.m_bJumpLock = 1;
    walker.m_nAirCount = 12;
    walker.m_dKnockY = c.knockY;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0);
    ErrorLogInit(0, "EC_Game.txt");
    EXPECT_EQ(walker.dY, 468.0) << c.y;
    EXPECT_EQ(walker.dY2, b.dY - 1) << c.y;
    EXPECT_EQ(walker.dVY, 0.0);
    EXPECT_EQ(walker.m_bOnChara, 1);
    EXPECT_EQ(walker.m_nOnCharaKey, 9);
    EXPECT_EQ(walker.m_Rect, RectOf(b));
    EXPECT_EQ(walker.m_nAirCount, 0);
    EXPECT_EQ(walker.m_bFalling + walker.m_bJumping + walker.m_bJumpTop + walker.m_bImpact, 0);
    EXPECT_EQ(walker.m_bJumpLock, 0) << "a computer character may jump again";
    EXPECT_EQ(walker.m_bEdgeBottom, c.blockVy < 0 ? 1 : 0) << c.y;
    const std::string log = ReadText(folder.File("EC_Game.txt"));
    EXPECT_EQ(log.find("D Hit") != std::string::npos, c.logs) << c.y;
    const std::vector<FiredTrigger> expected = {
        {9, kTrigRiddenByChara, 1, 0}, {1, kTrigHitBlockChara, -1, 0}, {1, kTrigOnBlockChara, -1, 0}};
    EXPECT_EQ(Fired(), expected) << c.y;
  }
}

// A walker sunk into B (top 500) from above: faster than 2 / step factor
// it lands; not faster, its upper half's flat overlap bumps its head on
// B's underside instead.
TEST_F(BlockChara, FallSpeedThresholdScalesWithTheStepFactor) {
  struct Case {
    double stepFactor, vy;
    bool lands;
  } cases[] = {
      {1, 2, false}, {1, 2.5, true}, {2, 1, false}, {2, 1.5, true}, {4, 0.5, false}, {4, 0.75, true},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    f.world.m_dStepFactor = c.stepFactor;
    AddBlock(9, 400, 500, 64, 16);
    walker = cChara();
    Walker(400, 460, 400, 490);
    walker.dVY = c.vy;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.stepFactor << " " << c.vy;
    EXPECT_EQ(walker.dY, c.lands ? 468.0 : 516.0) << c.stepFactor << " " << c.vy;
    EXPECT_EQ(walker.m_bOnChara, c.lands ? 1 : 0) << c.stepFactor << " " << c.vy;
    EXPECT_EQ(walker.m_bJumping, c.lands ? 0 : 1) << c.stepFactor << " " << c.vy;
  }
}

// B (64 x 40, sinking 20) comes down onto a rising walker from above it:
// a bump by the previous positions needs the walker's previous extent
// under B's previous one, its previous top strictly lower and its
// previous rectangle clear of B now. Otherwise the narrow overlap of the
// upper half is a push from the side.
TEST_F(BlockChara, HeadBumpByThePreviousPositions) {
  struct Case {
    const char* name;
    double prevX, prevY;
    bool bumps;
  } cases[] = {
      {"came from below, clear of B", 400, 500, true},
      {"previous rectangle touched B's new bottom row", 400, 499, false},
      {"previous extent beside B's", 300, 500, false},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    cChara& b = AddBlock(9, 425, 440, 64, 40, 0, 20);
    Place(b, 425, 460, 64, 40);
    walker = cChara();
    Walker(c.prevX, c.prevY, 400, 470);
    walker.dVY = -30;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.name;
    EXPECT_EQ(walker.dX, c.bumps ? 400.0 : 392.5) << c.name;
    EXPECT_EQ(walker.dY, c.bumps ? 500.0 : 470.0) << c.name;
    EXPECT_EQ(walker.dVY, c.bumps ? 20.0 : -30.0) << c.name;
    EXPECT_EQ(walker.m_bEdgeTop, c.bumps ? 1 : 0) << c.name;
    EXPECT_EQ(walker.m_bEdgeRight, c.bumps ? 0 : 1) << c.name;
  }
}

TEST_F(BlockChara, LandingHeroIsRiddenByTheHeroAndMayJumpOffTheFloor) {
  AddBlock(9, 400, 500, 64, 16);
  cPlayer& hero = Hero(400, 460, 400, 490);
  hero.dVY = 30;
  hero.m_bNoJumpFloor = 1;
  hero.m_bJumpLock = 1;
  EXPECT_EQ(MoveCharacter(f.world, hero), 0);
  EXPECT_EQ(hero.dY2, 499.0);
  EXPECT_EQ(hero.m_bNoJumpFloor, 0);
  EXPECT_EQ(hero.m_bJumpLock, 1) << "the hero's jump lock is its keys'";
  const std::vector<FiredTrigger> expected = {{9, kTrigRiddenByHero, 0, 0},
                                              {9, kTrigRiddenByChara, 0, 0},
                                              {0, kTrigHitBlockChara, -1, 0},
                                              {0, kTrigOnBlockChara, -1, 0}};
  EXPECT_EQ(Fired(), expected);
  // Riding already: landing again raises no ridden triggers.
  Fired().clear();
  hero.SavePrevRect();
  hero.dVY = 3;
  Place(hero, 400, 470, 32, 32);
  EXPECT_EQ(MoveCharacter(f.world, hero), 0);
  EXPECT_EQ(hero.dY2, 499.0);
  const std::vector<FiredTrigger> riding = {{0, kTrigHitBlockChara, -1, 0}, {0, kTrigOnBlockChara, -1, 0}};
  EXPECT_EQ(Fired(), riding);
}

TEST_F(BlockChara, SinkingCarrierIsNotLandedOnWhileACornerIsInTheMap) {
  std::vector<std::string> rows = OpenRows();
  rows[4][2] = '#';  // dots 384..415 across, 448..479 down
  Load(rows);
  for (double carrierVy : {0.0, 2.0}) {
    f.world.CharaList.clear();
    AddBlock(9, 400, 500, 64, 16, 0, carrierVy);
    walker = cChara();
    Walker(400, 440, 400, 475);  // upper corners in the solid cell
    walker.dVY = 15;
    walker.m_bOnChara = 1;
    walker.m_nOnCharaKey = 9;
    MoveCharacter(f.world, walker);
    if (carrierVy > 0) {
      EXPECT_EQ(walker.dY, 475.0);
      EXPECT_EQ(walker.dVY, 15.0);
      EXPECT_EQ(walker.m_bOnChara, 0);
    } else {
      EXPECT_EQ(walker.dY, 468.0);
      EXPECT_EQ(walker.m_bOnChara, 1);
    }
  }
}

TEST_F(BlockChara, CarrierMovesItsRiderAndHearsWhoRides) {
  struct Case {
    const char* name;
    bool hero, riderFlies, carrierFlies, carrierFalls;
    double vx, vy;
    std::vector<int> triggers;
  } cases[] = {
      {"walker on a walking carrier", false, false, false, false, 3, 1, {kTrigRiddenByChara}},
      {"hero", true, false, false, false, 3, 1, {kTrigRiddenByHero, kTrigRiddenByChara}},
      {"flying carrier", false, false, true, false, 3, 4, {kTrigRiddenByChara}},
      {"falling carrier", false, false, false, true, 3, 4, {kTrigRiddenByChara}},
      {"flying rider", false, true, false, false, 0, 1, {}},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    f.world.Players.clear();
    Fired().clear();
    cChara& b = AddBlock(9, 403, 504, 64, 16);  // moved 3 right and 4 down since the rider's move
    b.bFlying = c.carrierFlies;
    b.m_bFalling = c.carrierFalls;
    walker = cChara();
    cCharaBase& rider = c.hero ? static_cast<cCharaBase&>(Hero(400, 468, 400, 468)) : walker;
    if (!c.hero) Walker(400, 468, 400, 468);
    rider.bFlying = c.riderFlies;
    rider.m_bOnChara = 1;
    rider.m_nOnCharaKey = 9;
    rider.m_Rect = {400, 500, 463, 515};
    rider.dVY = 1;
    EXPECT_EQ(CarryOnPlatform(f.world, rider), 0);
    EXPECT_EQ(rider.dVX, c.vx) << c.name;
    EXPECT_EQ(rider.dVY, c.vy) << c.name;
    std::vector<int> triggers;
    for (const FiredTrigger& t : Fired()) {
      EXPECT_EQ(t.nCharaKey, 9);
      EXPECT_EQ(t.nOtherKey, rider.nKey);
      triggers.push_back(t.nTrigger);
    }
    EXPECT_EQ(triggers, c.triggers) << c.name;
  }
  f.world.CharaList.clear();
  Fired().clear();
  walker.bFlying = 0;
  walker.dVX = 0;
  EXPECT_EQ(CarryOnPlatform(f.world, walker), 0);
  EXPECT_EQ(walker.dVX, 0.0) << "a carrier that is gone moves nothing";
  EXPECT_TRUE(Fired().empty());
}

// B pushes into the walker's upper half from one side: walkers keep 1.5
// dots from B, flyers 1.
TEST_F(BlockChara, SidewaysPushLeavesAGapByMoveKind) {
  struct Case {
    const char* name;
    bool flying;
    double blockX, blockVx, walkerVx;
    double x1, gap;  // gap: from the walker's near edge to B's
    bool left, right;
  } cases[] = {
      {"walker, B on the right", false, 428, -2, 0, 395.5, 1.5, false, true},
      {"walker, B on the left", false, 372, 2, -1, 404.5, 1.5, true, false},
      {"walker, B on the left, facing on", false, 372, 2, 0, 404.5, 1.5, true, false},
      {"flyer, B on the right", true, 428, -2, 0, 396, 1, false, true},
      {"flyer, B on the left", true, 372, 2, 0, 404, 1, true, false},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    cChara& b = AddBlock(9, c.blockX, 490, 32, 64, c.blockVx, 0);
    walker = cChara();
    walker.bFlying = c.flying;
    walker.byBlockMode = 1;
    Walker(400, 500, 400, 500);
    walker.dVX = c.walkerVx;
    walker.dAX = 0.5;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.name;
    EXPECT_EQ(walker.dX, c.x1) << c.name;
    EXPECT_EQ(c.left ? walker.dX - b.dX2 : b.dX - walker.dX2, c.gap) << c.name;
    EXPECT_EQ(walker.m_bEdgeLeft, c.left ? 1 : 0) << c.name;
    EXPECT_EQ(walker.m_bEdgeRight, c.right ? 1 : 0) << c.name;
    EXPECT_EQ(walker.dAX, 0.0) << c.name;
    EXPECT_EQ(walker.m_bLandedOnChara, 1) << c.name;
  }
}

// The pusher is the walker's own carrier or not; a floor (key 10) under
// the walker keeps it riding after the push.
// B reaches past both sides of the upper half: only the leading side is
// tested (right when standing still). The start corners all lay in B, so
// the walker is squeezed as well.
TEST_F(BlockChara, WalkerOverlappedOnBothSidesLeavesByItsLeadingSide) {
  struct Case {
    double vx, x1;
    int left, right;
  } cases[] = {{0, 347.5, 0, 1}, {1, 347.5, 0, 1}, {-1, 452.5, 1, 0}};
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    AddBlock(9, 380, 490, 72, 64);
    walker = cChara();
    Walker(400, 500, 400, 500);
    walker.dVX = c.vx;
    EXPECT_EQ(MoveCharacter(f.world, walker), 2) << c.vx;
    EXPECT_EQ(walker.dX, c.x1) << c.vx;
    EXPECT_EQ(walker.m_bEdgeLeft, c.left) << c.vx;
    EXPECT_EQ(walker.m_bEdgeRight, c.right) << c.vx;
  }
}

TEST_F(BlockChara, PushByTheOwnCarrierDoesNotMarkTheWalkerPushed) {
  for (int riding : {0, 1}) {
    for (int pushOut : {0, 1}) {
      f.world.CharaList.clear();
      AddBlock(9, 428, 490, 32, 40, -2, 0);
      AddBlock(10, 380, 532, 64, 16);
      walker = cChara();
      Walker(400, 500, 400, 500);
      walker.m_bOnChara = riding;
      walker.m_nOnCharaKey = 9;
      if (pushOut)
        PushOutOfBlockChars(f.world, walker, 0);
      else
        EXPECT_EQ(MoveCharacter(f.world, walker), 0);
      EXPECT_EQ(walker.dX, pushOut ? 396.0 : 395.5);
      EXPECT_EQ(walker.m_bLandedOnChara, riding ? 0 : 1) << riding << pushOut;
      EXPECT_EQ(walker.m_bOnChara, riding) << riding << pushOut;
    }
  }
}

TEST_F(BlockChara, PushOutTakesTheFarthestCandidateOnEachSide) {
  // Two block characters at p1 and p2 along the axis: 32 x 64 at y 490
  // across, 64 x 16 at x 400 down.
  struct Case {
    int axis;
    double p1, p2;
    double x1, y1;
    int left, right, top, bottom;
  } cases[] = {
      {0, 372, 376, 408, 500, 1, 0, 0, 0},  // left side: largest x2 + 1
      {0, 428, 424, 392, 500, 0, 1, 0, 0},  // right side: smallest x1 - width
      {1, 490, 494, 400, 510, 0, 0, 1, 0},  // top side: largest y2 + 1
      {1, 520, 524, 400, 488, 0, 0, 0, 1},  // bottom side: smallest y1 - height
  };
  for (const Case& c : cases) {
    for (int order : {0, 1}) {
      f.world.CharaList.clear();
      const double first = order ? c.p2 : c.p1, second = order ? c.p1 : c.p2;
      for (double p : {first, second}) {
        if (c.axis == 0)
          AddBlock(static_cast<int>(p), p, 490, 32, 64);
        else
          AddBlock(static_cast<int>(p), 400, p, 64, 16);
      }
      walker = cChara();
      Walker(400, 500, 400, 500);
      PushOutOfBlockChars(f.world, walker, c.axis);
      EXPECT_EQ(walker.dX, c.x1) << c.axis << order;
      EXPECT_EQ(walker.dY, c.y1) << c.axis << order;
      EXPECT_EQ(walker.m_bEdgeLeft, c.left);
      EXPECT_EQ(walker.m_bEdgeRight, c.right);
      EXPECT_EQ(walker.m_bEdgeTop, c.top);
      EXPECT_EQ(walker.m_bEdgeBottom, c.bottom);
      EXPECT_EQ(walker.m_bLandedOnChara, c.axis == 0 ? 1 : 0) << "only a sideways push marks";
    }
  }
}

TEST_F(BlockChara, WallOnOneSideAndPusherOnTheOtherCrush) {
  for (int wall : {0, 1}) {
    f.world.CharaList.clear();
    AddBlock(9, 428, 490, 32, 64, -2, 0);
    walker = cChara();
    Walker(400, 500, 400, 500);
    walker.m_bEdgeLeft = wall;  // left by the block-map wall test
    EXPECT_EQ(MoveCharacter(f.world, walker), wall ? 2 : 0) << wall;
  }
}

// With no block character in the list the move still reads the contacts
// the block-map tests left: opposite contacts crush, and a rider whose
// carrier is gone leaves it.
TEST_F(BlockChara, WithoutBlockCharactersTheMapContactsStillDecide) {
  struct Case {
    const char* name;
    int left, right, top, bottom, riding;
    int result, ridingAfter;
    std::vector<int> triggers;
  } cases[] = {
      {"left and right", 1, 1, 0, 0, 0, 2, 0, {}},
      {"top and bottom", 0, 0, 1, 1, 0, 2, 0, {}},
      {"left and top", 1, 0, 1, 0, 0, 0, 0, {}},
      {"rider of a carrier that is gone", 0, 0, 0, 0, 1, 0, 0, {kTrigHitBlockChara, kTrigOnBlockChara}},
  };
  f.world.CharaList.clear();
  cChara& other = f.world.CharaList.emplace_back();  // an ordinary character under the feet
  other.nKey = 9;
  other.bPresent = 1;
  Place(other, 400, 532, 64, 16);
  for (const Case& c : cases) {
    Fired().clear();
    walker = cChara();
    Walker(400, 500, 400, 500);
    walker.m_bEdgeLeft = c.left;
    walker.m_bEdgeRight = c.right;
    walker.m_bEdgeTop = c.top;
    walker.m_bEdgeBottom = c.bottom;
    walker.m_bOnChara = c.riding;
    walker.m_nOnCharaKey = 9;
    EXPECT_EQ(MoveCharacter(f.world, walker), c.result) << c.name;
    EXPECT_EQ(walker.m_bOnChara, c.ridingAfter) << c.name;
    EXPECT_EQ(walker.m_bLandedOnChara, c.riding) << c.name;
    std::vector<int> triggers;
    for (const FiredTrigger& t : Fired()) triggers.push_back(t.nTrigger);
    EXPECT_EQ(triggers, c.triggers) << c.name;
  }
}

TEST_F(BlockChara, SqueezedSidewaysIsPressedDownByTheFirstOverTheUpperHalf) {
  // Two short pushers over the walker's upper corners only, one reaching
  // lower than the other: the first in list order presses.
  struct Case {
    bool rightFirst;
    double y1, vy;
  } cases[] = {{false, 510, 1}, {true, 520, 2}};
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    if (c.rightFirst) AddBlock(9, 428, 490, 32, 30, 0, 2);
    AddBlock(8, 372, 490, 32, 20, 0, 1);
    if (!c.rightFirst) AddBlock(9, 428, 490, 32, 30, 0, 2);
    walker = cChara();
    Walker(400, 500, 400, 500);
    walker.dVY = -3;
    walker.dAY = 1;
    walker.m_dKnockY = -2;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.rightFirst;
    EXPECT_EQ(walker.dX, 400.0) << "x stays";
    EXPECT_EQ(walker.dY, c.y1);
    EXPECT_EQ(walker.dVY, c.vy);
    EXPECT_EQ(walker.dAY, 0.0);
    EXPECT_EQ(walker.m_dKnockY, 0.0);
    EXPECT_EQ(walker.m_bJumping + walker.m_bJumpTop + walker.m_bJumpLock, 3);
    EXPECT_EQ(walker.m_bEdgeLeft + walker.m_bEdgeRight + walker.m_bEdgeTop, 0);
    EXPECT_EQ(walker.m_bLandedOnChara, 0) << "no sideways push";
  }
  // Tall pushers hold all four corners: squeezed to death.
  f.world.CharaList.clear();
  AddBlock(8, 372, 490, 32, 64);
  AddBlock(9, 428, 490, 32, 64);
  walker = cChara();
  Walker(400, 500, 400, 500);
  EXPECT_EQ(MoveCharacter(f.world, walker), 2);
}

// Pushers reaching only the part below the upper half, taller than wide
// in the overlap: both full-height sides are tested, and a squeeze from
// both sides clears the side contacts even with nothing to press down.
TEST_F(BlockChara, SqueezedBelowTheUpperHalfStaysAndLosesItsSideContacts) {
  struct Case {
    const char* name;
    int width;
    std::vector<cDblRect> blocks;
  } cases[] = {
      {"one pusher on each side", 32, {{372, 520, 403, 539}, {428, 520, 459, 539}}},
      {"one pusher past both sides of a thin walker", 8, {{396, 520, 407, 539}}},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    Fired().clear();
    int key = 10;
    for (const cDblRect& r : c.blocks)
      AddBlock(key++, r.x1, r.y1, static_cast<int>(r.x2 - r.x1 + 1), static_cast<int>(r.y2 - r.y1 + 1));
    walker = cChara();
    Walker(400, 500, 400, 500);
    Place(walker, 400, 500, c.width, 32);
    walker.SavePrevRect();
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.name;
    EXPECT_EQ(walker.dX, 400.0) << c.name;
    EXPECT_EQ(walker.dY, 500.0) << c.name;
    EXPECT_EQ(walker.m_bEdgeLeft + walker.m_bEdgeRight, 0) << c.name;
    EXPECT_EQ(walker.m_bLandedOnChara, 0) << c.name;
    const std::vector<FiredTrigger> hit = {{1, kTrigHitBlockChara, -1, 0}};
    EXPECT_EQ(Fired(), hit) << c.name;
  }
}

TEST_F(BlockChara, SqueezeNeedsEveryCornerHeldNowOrAtTheStart) {
  struct Case {
    const char* name;
    std::vector<cDblRect> blocks;
    cDblRect start;
    int result;
  } cases[] = {
      {"one block over all", {{390, 490, 450, 550}}, {400, 500, 431, 531}, 1},
      {"corners held now on the left and at the start on the right", {{390, 490, 411, 550}}, {380, 500, 411, 531}, 1},
      {"the bottom row one dot above y2 counts", {{390, 490, 450, 530}}, {600, 600, 631, 631}, 1},
      {"the bottom row missed", {{390, 490, 450, 529}}, {600, 600, 631, 631}, 0},
      {"the start's bottom row one dot above its y2", {{390, 490, 450, 520}}, {400, 490, 431, 521}, 1},
      {"three corners", {{390, 490, 420, 550}, {420, 490, 450, 520}}, {400, 500, 431, 531}, 0},
      {"four corners from four blocks",
       {{398, 498, 402, 502}, {429, 498, 433, 502}, {398, 528, 402, 532}, {429, 528, 433, 532}},
       {400, 500, 431, 531},
       1},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    int key = 10;
    for (const cDblRect& r : c.blocks)
      AddBlock(key++, r.x1, r.y1, static_cast<int>(r.x2 - r.x1 + 1), static_cast<int>(r.y2 - r.y1 + 1));
    walker = cChara();
    Walker(400, 500, 400, 500);
    EXPECT_EQ(SqueezedByBlockChars(f.world, walker, c.start), c.result) << c.name;
    if (c.result) {
      walker.bFlying = 1;
      walker.byBlockMode = 0;
      EXPECT_EQ(SqueezedByBlockChars(f.world, walker, c.start), 0) << c.name << ": passing through";
      f.world.CharaList.front().m_bDead = 1;
      walker.bFlying = 0;
      EXPECT_EQ(SqueezedByBlockChars(f.world, walker, c.start), 0) << c.name << ": a dead block";
    }
  }
}

// B (y2 475) over a rising walker whose head is at 470.
TEST_F(BlockChara, HeadBumpStopsTheJumpUnlessARisingBumperFindsNoRoom) {
  struct Case {
    const char* name;
    double blockVy;
    bool solidCorner, otherBlock;
    int compat808;
    bool bumps;
    int top;
  } cases[] = {
      {"still bumper", 0, false, false, 0, true, 0},
      {"rising bumper", -2, false, false, 0, true, 0},
      {"rising bumper, solid corner", -2, true, false, 0, false, 0},
      {"rising bumper, another block below", -2, false, true, 0, false, 0},
      {"falling bumper", 2, false, false, 0, true, 1},
      {"falling bumper, knock-back kept", 2, false, false, 1, true, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows = OpenRows();
    if (c.solidCorner) rows[4][2] = '#';  // 384..415 x 448..479
    Load(rows);
    f.world.m_Compat.bCompat808 = c.compat808;
    f.world.CharaList.clear();
    AddBlock(9, 400, 460, 64, 16, 0, c.blockVy);
    if (c.otherBlock) AddBlock(10, 428, 490, 8, 30);  // by the walker's feet, inside 476..501
    walker = cChara();
    Walker(400, 476, 400, 470);
    walker.dVY = -5;
    walker.dAY = 0.5;
    walker.m_dKnockY = -1;
    MoveCharacter(f.world, walker);
    EXPECT_EQ(walker.dY, c.bumps ? 476.0 : 470.0) << c.name;
    EXPECT_EQ(walker.dVY, c.bumps ? c.blockVy : -5.0) << c.name;
    EXPECT_EQ(walker.dAY, c.bumps ? 0.0 : 0.5) << c.name;
    EXPECT_EQ(walker.m_bJumping + walker.m_bJumpTop + walker.m_bJumpLock, c.bumps ? 3 : 0) << c.name;
    EXPECT_EQ(walker.m_dKnockY, c.bumps && !c.compat808 ? 0.0 : -1.0) << c.name;
    EXPECT_EQ(walker.m_bEdgeTop, c.top) << c.name;
  }
}

// A bump with pushers on both sides: x returns to where the move began and
// the first block character over the upper half presses the walker down.
TEST_F(BlockChara, BumpBetweenTwoPushersReturnsXAndPressesDown) {
  struct Case {
    bool pusherFirst;
    double y1, vy;
  } cases[] = {{false, 476, 0}, {true, 498, 1}};
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    if (c.pusherFirst) AddBlock(8, 372, 478, 32, 20, 0, 1);
    AddBlock(9, 400, 460, 64, 16);  // the bumper
    if (!c.pusherFirst) AddBlock(8, 372, 478, 32, 20, 0, 1);
    AddBlock(10, 428, 478, 32, 20);
    walker = cChara();
    Walker(400, 476, 400, 470);
    walker.dVY = -5;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.pusherFirst;
    EXPECT_EQ(walker.dX, 400.0) << c.pusherFirst;
    EXPECT_EQ(walker.dY, c.y1) << c.pusherFirst;
    EXPECT_EQ(walker.dVY, c.vy) << c.pusherFirst;
    EXPECT_EQ(walker.m_bEdgeLeft + walker.m_bEdgeRight, 0) << c.pusherFirst;
    EXPECT_EQ(walker.m_bEdgeTop, c.vy > 0 ? 1 : 0) << c.pusherFirst;
    EXPECT_EQ(walker.m_bLandedOnChara, 1) << "pushed both ways first";
  }
}

TEST_F(BlockChara, RiderRisingIntoABumperGetsTheBottomContactToo) {
  AddBlock(9, 400, 460, 64, 16, 0, 2);  // sinking: top contact
  Walker(400, 476, 400, 470);
  walker.dVY = -5;
  walker.m_bOnChara = 1;
  walker.m_nOnCharaKey = 3;
  EXPECT_EQ(MoveCharacter(f.world, walker), 2) << "top and bottom contacts crush";
}

TEST_F(BlockChara, LandingTakesTheHighestTopWhateverTheOrder) {
  for (int order : {0, 1}) {
    f.world.CharaList.clear();
    if (order) AddBlock(9, 380, 496, 64, 16);
    AddBlock(8, 400, 500, 64, 16);
    if (!order) AddBlock(9, 380, 496, 64, 16);
    walker = cChara();
    Walker(400, 460, 400, 490);
    walker.dVY = 30;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0);
    EXPECT_EQ(walker.dY, 464.0) << order;
    EXPECT_EQ(walker.m_nOnCharaKey, 9) << order;
    EXPECT_EQ(walker.m_Rect.y1, 496.0);
  }
}

TEST_F(BlockChara, PushedIntoTheMapBacksTowardThePusher) {
  std::vector<std::string> rows = OpenRows();
  rows[5][2] = '#';  // 384..415 across, 480..511 down
  Load(rows);
  struct Case {
    double pusherX;  // the push leaves the walker 32.5 left of it
    bool freed;      // within 15 moves of 0.1
  } cases[] = {{448, true}, {444, false}};
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    AddBlock(9, c.pusherX, 500, 32, 64, -2, 0);
    walker = cChara();
    Walker(420, 510, 420, 510);
    EXPECT_EQ(MoveCharacter(f.world, walker), 0);
    double x = c.pusherX - 32.5;
    for (int i = 0; i < 15 && x < 416; ++i) x += 0.1;
    EXPECT_EQ(walker.dX, x) << c.pusherX;
    EXPECT_EQ(walker.dX >= 416, c.freed) << c.pusherX;
  }
}

TEST_F(BlockChara, CarrierQueriesLookFiveDotsBelowTheFeet) {
  struct Case {
    double top;
    bool found;
  } cases[] = {{532, true}, {536, true}, {537, false}};
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    AddBlock(5, 300 + 400, c.top, 16, 16);  // far away: never found
    AddBlock(9, 400, c.top, 64, 16);
    AddBlock(10, 410, c.top, 64, 16);
    walker = cChara();
    Walker(400, 500, 400, 500);  // feet at 531
    walker.m_nOnCharaKey = 10;
    const cChara* found = FindCarrierBelow(f.world, walker);
    EXPECT_EQ(found ? found->nKey : -1, c.found ? 9 : -1) << c.top << ": the first in list order";
    EXPECT_EQ(IsStillOnCarrier(f.world, walker), c.found ? 1 : 0) << c.top;
    f.world.CharaList.back().m_bDead = 1;
    EXPECT_EQ(IsStillOnCarrier(f.world, walker), 0) << c.top;
  }
}

// The walker rides key 9 and did not land in this move.
TEST_F(BlockChara, RiderKeepsChangesOrLeavesItsCarrier) {
  struct Case {
    const char* name;
    double carrierTop, otherTop;  // key 9, key 10 (under the walker too)
    double knockY;
    int riding, carrierKey;
  } cases[] = {
      {"still on it", 534, 900, 0, 1, 9},
      {"carrier gone, another below", 900, 535, 0, 1, 10},
      {"nothing below", 900, 900, 0, 0, 9},
      {"knocked upward", 534, 535, -1, 0, 9},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    Fired().clear();
    AddBlock(9, 400, c.carrierTop, 64, 16);
    AddBlock(10, 380, c.otherTop, 64, 16);
    walker = cChara();
    Walker(400, 500, 400, 500);
    walker.m_bOnChara = 1;
    walker.m_nOnCharaKey = 9;
    walker.m_nAirCount = 4;
    walker.m_bImpact = 1;
    walker.dVY = 0.5;
    walker.m_dKnockY = c.knockY;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.name;
    EXPECT_EQ(walker.m_bOnChara, c.riding) << c.name;
    EXPECT_EQ(walker.m_nOnCharaKey, c.carrierKey) << c.name;
    if (c.riding) {
      const cChara& carrier = c.carrierKey == 9 ? f.world.CharaList.front() : f.world.CharaList.back();
      EXPECT_EQ(walker.m_Rect, RectOf(carrier)) << c.name;
      EXPECT_EQ(walker.m_nAirCount + walker.m_bImpact, 0) << c.name;
      EXPECT_EQ(walker.dVY, 0.5) << c.name;
    } else {
      EXPECT_EQ(walker.m_bLandedOnChara, 1) << c.name;
      EXPECT_EQ(walker.dVY, c.knockY != 0 ? 0.5 : 0.0) << c.name << ": a vertical knock-back keeps its speed";
    }
    // Riding at the start of the move: the walker touched nothing, so it
    // raises 5 itself, then 6.
    const std::vector<FiredTrigger> expected = {{1, kTrigHitBlockChara, -1, 0}, {1, kTrigOnBlockChara, -1, 0}};
    EXPECT_EQ(Fired(), expected) << c.name;
  }
}

}  // namespace
