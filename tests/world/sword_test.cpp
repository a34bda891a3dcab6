// Swords: the frames and their durations, the anchors around the owner,
// and the end of a sword without frames or a living owner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/resource_records.h"
#include "tests/world/shot_fixture.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

// Checks where a sword is placed around its owner, how long its frames last and what ends it
// early. Each test puts sword types into the shared database records, places the hero as owner,
// sets a sword up and steps it by calling Update directly, where 0 means it goes on and 1 that it
// has ended. Types have to be added before the setup, since the sword takes its first frame's size
// there.
cSwordFrame Frame(int placement, int w, int h, int moveX, int moveY, int mirrorX, int mirrorY, int duration) {
  cSwordFrame f;
  f.nPlacement = placement, f.nDuration = duration;
  f.nWidth = w, f.nHeight = h;
  f.nMoveX = moveX, f.nMoveY = moveY;
  f.bMirrorX = mirrorX, f.bMirrorY = mirrorY;
  return f;
}

class Swords : public Shots {
 protected:
  // The owner's screen rectangle (100, 200)-(131, 247), 32 x 48.
  cPlayer& Owner(int right) {
    cPlayer& o = Hero();
    o.bFacingRight = right;
    o.bFlying = 1;
    o.geom.nOffX = o.geom.nOffY = 0;
    o.geom.nRectW = 32;
    o.geom.nRectH = 48;
    // The view stands at 320, 320, so world x 420 is screen x 100, and a width of 32 makes 131 the
    // last column.
    o.dX = 320 + 100;
    o.dY = 320 + 200;
    return o;
  }
  // The type is an index into vecSwordTypes and travels in the block's nMoveType, the scale in
  // nGiantScale. Both are narrowed to 8 bits, so keep them within -128..127.
  void SetupSword(cShot& sword, int type, int scale) {
    cEdShot block;
    block.nMoveType = static_cast<std::int8_t>(type);
    block.nGiantScale = static_cast<std::int8_t>(scale);
    cShotSpawn spawn;
    sword.Setup(3, Hero(), kShotKindSword, block, spawn);
  }
};

TEST_F(Swords, AnchorsPlaceTheSwordAroundItsOwner) {
  // Owner rectangle x 100..131 (w 32), y 200..247 (h 48); view at 320, 320.
  struct Case {
    int placement, right, scale, moveX, moveY, mirrorX, mirrorY;
    double wantX, wantY;
    int wantRight;
  } cases[] = {
      {0, 1, 1, 0, 0, 0, 0, 320 + 132, 200 + 24 + 320 - 5, 1},  // in front, right
      {0, 0, 1, 0, 0, 0, 0, 320 + 100 - 20, 200 + 24 + 320 - 5, 0},
      {1, 1, 1, 0, 0, 0, 0, 320 + 100 - 20, 200 + 24 + 320 - 5, 0},  // behind: facing reversed
      {1, 0, 1, 0, 0, 0, 0, 320 + 132, 200 + 24 + 320 - 5, 1},
      {2, 1, 1, 0, 0, 0, 0, 100 + 16 + 320 - 10, 200 + 320 - 10, 1},          // above
      {3, 0, 1, 0, 0, 0, 0, 100 + 16 + 320 - 10, 320 + 247 + 1, 0},           // below
      {0, 1, 2, 0, 0, 0, 0, 320 + 132, 200 + 24 + 320 - 10, 1},               // scaled 40 x 20
      {0, 0, 1, 3, -2, 1, 1, 320 + 100 - 20 + 3, 200 + 24 + 320 - 5 - 2, 0},  // offsets
      {0, 1, 1, 3, -2, 1, 0, 320 + 132 - 3, 200 + 24 + 320 - 5 - 2, 1},       // mirrored x facing right
      {0, 1, 1, 3, -2, 0, 1, 320 + 132 + 3, 200 + 24 + 320 - 5 + 2, 1},       // mirrored y facing right
      {0, 1, 2, 3, -2, 0, 0, 320 + 132 + 6, 200 + 24 + 320 - 10 - 4, 1},      // offsets scale too
  };
  for (const Case& c : cases) {
    // Emptying the list first puts this row's frame at type 0, the one SetupSword asks for below.
    records.database.vecSwordTypes.clear();
    AddSwordType({Frame(c.placement, 20, 10, c.moveX, c.moveY, c.mirrorX, c.mirrorY, 1)});
    cPlayer& owner = Owner(c.right);
    cShot sword;
    SetupSword(sword, 0, c.scale);
    ASSERT_EQ(sword.Update(), 0);
    SCOPED_TRACE(testing::Message() << "placement " << c.placement << " right " << c.right << " scale " << c.scale
                                    << " move " << c.moveX << "," << c.moveY);
    EXPECT_EQ(owner.geom.nScrX1, 100) << "the owner's rectangle is refreshed first";
    EXPECT_EQ(sword.dX, c.wantX);
    EXPECT_EQ(sword.dY, c.wantY);
    EXPECT_EQ(sword.bFacingRight, c.wantRight);
    EXPECT_EQ(sword.nHitW, 20 * c.scale);
    EXPECT_EQ(sword.geom.nRectH, 10 * c.scale);
    // The base width ignores the scale: at scale 2 nHitW is 40 while this stays 20.
    EXPECT_EQ(sword.nBaseBoxW, 20);
    // The right edge is inclusive: a sword 20 wide at x 452 ends at 471.
    EXPECT_EQ(sword.dBoxX2, std::trunc(c.wantX) + 20 * c.scale - 1);
  }
}

TEST_F(Swords, EachFrameLastsItsDurationThenTheSwordEnds) {
  for (int level : {1, 2}) {
    Load(level);
    records.database.vecSwordTypes.clear();
    AddSwordType({Frame(0, 20, 10, 0, 0, 0, 0, 1), Frame(2, 6, 30, 0, 0, 0, 0, 0)});
    Owner(1);
    cShot sword;
    SetupSword(sword, 0, 1);
    EXPECT_EQ(sword.bIsShot, 0);
    EXPECT_EQ(sword.pOwner, &Hero());
    EXPECT_EQ(sword.anime.nAnime, 0);
    EXPECT_EQ(sword.nHitW, 20) << "set up with the first frame's size";
    EXPECT_EQ(sword.nBoxH, 10);
    EXPECT_EQ(sword.nBoxOffX, 0);
    // Frame 0: 1/10 s is 6n sub-steps; the frame changes on the step after.
    const int first = 6 * level + 1;
    // That is 7 updates at level 1 and 13 at level 2. The last one already moves nFrame on to 1
    // but leaves the width at 20, as a new frame's size is taken on the following update.
    for (int i = 0; i < first; ++i) {
      ASSERT_EQ(sword.Update(), 0) << level << " " << i;
      EXPECT_EQ(sword.nHitW, 20);
    }
    EXPECT_EQ(sword.nFrame, 1);
    EXPECT_EQ(sword.nCounter, 0);
    // Frame 1 lasts one sub-step (duration 0), sized on its first.
    EXPECT_EQ(sword.Update(), 1) << level;
    EXPECT_EQ(sword.nHitW, 6);
    EXPECT_EQ(sword.nHitH, 30);
  }
}

// Each spoil runs between setup and update, so the last three rows start from a valid sword. Their
// frame has duration 5, far longer than the single update, so running out of time can't be what
// ends them.
TEST_F(Swords, ASwordEndsWithoutFramesOrALivingOwner) {
  AddSwordType({});  // type 0 has no frames
  AddSwordType({Frame(0, 20, 10, 0, 0, 0, 0, 5)});
  struct Case {
    const char* name;
    int type;
    void (*spoil)(cShot&, cPlayer&);
  } cases[] = {
      {"no frames", 0, [](cShot&, cPlayer&) {}},
      {"a type the database lacks", 7, [](cShot&, cPlayer&) {}},
      {"the owner died", 1, [](cShot&, cPlayer& o) { o.m_bDead = 1; }},
      {"the owner was unlinked", 1, [](cShot& s, cPlayer&) { s.pOwner = nullptr; }},
      {"no character with its key", 1, [](cShot& s, cPlayer&) { s.nOwnerKey = 42; }},
  };
  for (const Case& c : cases) {
    cPlayer& owner = Owner(1);
    // The hero is shared by the rows, so the death set by one must not reach the next.
    owner.m_bDead = 0;
    cShot sword;
    SetupSword(sword, c.type, 1);
    c.spoil(sword, owner);
    // The last two rows break one half of the owner link each: a null pOwner with the key intact,
    // then a wrong key with pOwner still set. Either is enough to end the sword.
    EXPECT_EQ(sword.Update(), 1) << c.name;
    owner.m_bDead = 0;
  }
  EXPECT_EQ(SwordFrameCount(0), 0);
  EXPECT_EQ(SwordFrameCount(1), 1);
  // Only types 0 and 1 exist here, so -1 and 2 are the nearest indexes outside the list.
  EXPECT_EQ(SwordFrameCount(-1), 0);
  EXPECT_EQ(SwordFrameCount(2), 0);
  // Keep this last, as the counts above need the database.
  world.m_Sources.pDatabase = nullptr;
  EXPECT_EQ(SwordFrameCount(1), 0) << "a world without a database has no sword types";
}

TEST_F(Swords, ASwordWhoseOwnerDiesGoesInTheNextSubStep) {
  AddSwordType({Frame(0, 20, 10, 0, 0, 0, 0, 5)});
  cPlayer& owner = Owner(1);
  cShot& sword = [&]() -> cShot& {
    cShot made;
    SetupSword(made, 0, 1);
    return AddShot(world, made);
  }();
  // The link holds the sword's address, so it must point at the shot AddShot returned; the local
  // one is gone once the lambda ends.
  cShot::AddShotLink(owner.m_ShotRefs, {&sword, 4});
  ASSERT_EQ(sword.Update(), 0);
  // The test doesn't set m_bDead itself: the owner's shot links lead to the sword, whose pOwner is
  // cleared, and the next update ends it on that.
  owner.UnlinkTargets();  // what dying does
  EXPECT_EQ(sword.pOwner, nullptr);
  EXPECT_EQ(sword.Update(), 1);
}

}  // namespace
