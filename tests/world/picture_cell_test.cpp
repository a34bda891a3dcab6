// Picture look-ups: the sheet cell of every graphic source and purpose, the
// small-icon cells, the sheet set by back end, and the condition-range
// display as shapes (who draws, colours, lines that match the distance
// test, circles by back end, the order of the whole pass).
#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include "data/database.h"
#include "tests/support/world_fakes.h"
#include "world/picture_cell.h"
#include "world/world.h"

namespace {

// Answers surface sizes from a table and counts the requests for shot cells, so the tests can
// check bounds and on-demand work without real surfaces.
struct SizedScreens : RecordingScreens {
  // Width and height in pixels by surface number. A surface missing here makes GetSurfaceSize
  // return false and leave both outputs as they were.
  std::map<int, std::pair<int, int>> sizes;
  int nShotCellsNeeded = 0;
  void NeedShotCells() override { ++nShotCellsNeeded; }
  bool GetSurfaceSize(int surface, int& width, int& height) const override {
    const auto it = sizes.find(surface);
    if (it == sizes.end()) return false;
    width = it->second.first;
    height = it->second.second;
    return true;
  }
};

class PictureCellTest : public ::testing::Test, public WorldFixture {
 protected:
  SizedScreens sized;
  cDatabase db;
  // Owns the characters that the world's groups point to. A list keeps those pointers valid while
  // more characters are added; a vector could move them.
  std::list<cCharaBase> charas;

  void SetUp() override {
    world.m_Services.pScreens = &sized;
    // Character sheets are 20 frames by 15 rows; sheet 2 lacks its last row.
    for (int s = kSurfChara; s < kSurfChara + 16; ++s) sized.sizes[s] = {640, 480};
    // Surfaces 26 and 27 are the left and right pair of sheet 2. A height of 448 holds 14 rows of
    // 32, so row 14, which starts at y 448, lies outside.
    sized.sizes[26] = sized.sizes[27] = {640, 448};
    // Records 0 and 1 keep the default 32-pixel cells. Record 2 has cells of its own, 4 blocks or
    // 128 pixels a side, which the bitmap cases tell apart.
    db.vecBmpCharaExcs.assign(3, cBmpCharaExcDef());
    db.vecBmpCharaExcs[2].bBigCells = 1;
    db.vecBmpCharaExcs[2].nCellBlocks = 4;
  }

  // A 32 x 32 character whose screen rectangle is its world rectangle.
  static void Place(cCharaBase& c, double x, double y, int facingRight = 0) {
    c.dX = x;
    c.dY = y;
    // The far corners are inclusive: x 100 with a width of 32 gives 131.
    c.dX2 = x + 31;
    c.dY2 = y + 31;
    c.nHitW = c.nHitH = 32;
    c.geom.nRectW = c.geom.nRectH = 32;
    c.bFacingRight = facingRight;
    c.bPresent = 1;
    c.UpdateHitRect();
  }

  // The group index is used unchecked, so the caller must name a group that exists. The returned
  // reference stays good for the whole test because the list does not move its elements.
  cCharaBase& AddChara(int group, double x, double y) {
    charas.emplace_back();
    Place(charas.back(), x, y);
    world.m_CharaGroups[static_cast<std::size_t>(group)].push_back(&charas.back());
    return charas.back();
  }

  cPlayer& AddHero() {
    world.Players.emplace_back();
    cPlayer& hero = world.Players.back();
    Place(hero, 0, 0);
    return hero;
  }
};

// Builds a condition of kind 7, the kind that has a range. Relations 0 to 2 give a pair of upright
// lines, 3 to 5 a pair of level lines and 6 a circle. The distance is hbl * 16 + dots, so 4 and 1
// make 65. By default the range is shown, in colour choice 0.
cCond PositionCond(int relation, int hbl, int dots, int show = 1, int colour = 0) {
  cCond c;
  c.nKind = 7;
  c.nByteM = static_cast<std::int8_t>(relation);
  c.nValue = hbl;
  c.nOpK = static_cast<std::int16_t>(dots);
  c.nOpA = static_cast<std::int8_t>(show);
  c.nOpB = static_cast<std::int8_t>(colour);
  return c;
}

// Purpose 1 follows the facing, purpose 2 is an item's frame and 0 stands for other uses. Sources
// 0 to 4 are block, character, item, shot and bitmap. The rows change one input at a time, so a
// failure points at one rule.
TEST_F(PictureCellTest, LooksUpTheCellOfEverySourceAndPurpose) {
  struct Case {
    const char* sName;
    int nPurpose, nSource, nNumber, nFrame, nExtra;
    // With -1 a null object is passed, and the expected cell is the same as for an object facing
    // left.
    int nFacing;  // 0 left, 1 right, -1 no object
    bool bSizesKnown;
    // Character 17 is 15 + 2, so it takes sheet 1 and row 2 (y 64); frame 3 plus extra frame 1
    // gives x 4 * 32 = 128. Bitmap 1 with frame 17 plus 2 is cell 19, which is 16 + 3, hence (96,
    // 32). An empty cell means nothing to draw, whereas a character cell out of bounds falls back
    // to the first cell of surface 22.
    PictureCell want;
  };
  // clang-format off
  const Case cases[] = {
      {"block 16 sits at (32, 32), whatever the facing", 1, 0, 16, 5, 2, 1, true, {1, 0, 3, 3, 32, 32, 1, 0}},
      {"character 17 facing right: sheet 1's right surface, row 2", 1, 1, 17, 3, 1, 1, true,
       {1, 0, 25, 24, 128, 64, 1, 0}},
      {"character 17 facing left", 1, 1, 17, 3, 1, 0, true, {1, 0, 24, 25, 128, 64, 1, 0}},
      {"no object faces left", 1, 1, 17, 3, 1, -1, true, {1, 0, 24, 25, 128, 64, 1, 0}},
      {"other purpose: frame 19 on the first surface, no extra frame", 0, 1, 17, 19, 5, 1, true,
       {1, 0, 24, 25, 608, 64, 1, 0}},
      {"other purpose: frame 20 is frame 0 of the second surface", 0, 1, 17, 20, 0, 0, true,
       {1, 0, 25, 24, 0, 64, 1, 0}},
      {"other purpose: frame 21 is frame 1 of the second surface", 0, 1, 17, 21, 0, 0, true,
       {1, 0, 25, 24, 32, 64, 1, 0}},
      {"item-frame purpose on a character: no facing, no extra frame", 2, 1, 17, 20, 3, 1, true,
       {1, 0, 25, 24, 0, 64, 1, 0}},
      {"facing frame beyond the sheet's width falls back", 1, 1, 17, 19, 1, 1, true, {1, 0, 22, 23, 0, 0, 1, 0}},
      {"row beyond the sheet's height falls back", 0, 1, 44, 0, 0, 0, true, {1, 0, 22, 23, 0, 0, 1, 0}},
      {"negative frame falls back", 0, 1, 17, -1, 0, 0, true, {1, 0, 22, 23, 0, 0, 1, 0}},
      {"no surface sizes: no bounds test", 1, 1, 17, 30, 0, 1, false, {1, 0, 25, 24, 960, 64, 1, 0}},
      {"item frame adds the extra frame", 2, 2, 16, 7, 1, 0, true, {1, 0, 41, 41, 96, 32, 1, 0}},
      {"item for other uses ignores the extra frame", 0, 2, 16, 7, 1, 0, true, {1, 0, 41, 41, 64, 32, 1, 0}},
      {"item drawn with a facing ignores the extra frame", 1, 2, 16, 7, 1, 1, true, {1, 0, 41, 41, 64, 32, 1, 0}},
      {"shot 31 facing right: 30 cells a column", 1, 3, 31, 4, 0, 1, true, {1, 0, 64, 63, 64, 32, 1, 0}},
      {"shot for other uses draws from 63", 0, 3, 31, 4, 0, 1, true, {1, 0, 63, 64, 64, 32, 1, 0}},
      {"shot for an item frame draws from 63 too", 2, 3, 31, 4, 1, 1, true, {1, 0, 63, 64, 64, 32, 1, 0}},
      {"bitmap of 32 cells: frame plus extra, 16 a row", 1, 4, 1, 17, 2, 1, true, {1, 1, 3, 2, 96, 32, 1, 0}},
      {"bitmap with its own cell size: 4 cells a row of 128", 0, 4, 2, 5, 9, 1, true, {1, 1, 6, 7, 128, 128, 4, 1}},
      {"unknown source names nothing", 1, 5, 0, 0, 0, 0, true, {}},
      {"negative source names nothing", 0, -1, 0, 0, 0, 0, true, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    // The fixture's plain screens report no sizes, so there is no limit to test against: frame 30
    // keeps x 960 although the sized sheets end at 640.
    world.m_Services.pScreens = c.bSizesKnown ? static_cast<IScreens*>(&sized) : &screens;
    cGameObj obj;
    obj.bFacingRight = c.nFacing == 1;
    const cGameObj* pObj = c.nFacing < 0 ? nullptr : &obj;
    EXPECT_EQ(LookupPictureCell(world, c.nPurpose, c.nSource, c.nNumber, c.nFrame, pObj, c.nExtra, db), c.want);
  }
}

// An icon ignores facing and extra frames. For a big cell it takes the full 128 x 128 source and
// leaves the shrinking to the stretch flag.
TEST_F(PictureCellTest, SmallIconsStretchSheetCellsAndCopyItemMinis) {
  struct Case {
    const char* sName;
    int nSource, nNumber, nFrame;
    // The last value is 1 for a stretched copy and 0 for a 1:1 copy. Only the item row has 0: item
    // 16 lies at (32, 16) on the mini sheet, half the (64, 32) it has on the full sheet.
    SmallIcon want;
  };
  const Case cases[] = {
      {"block: the cell the block itself draws", 0, 16, 3, {1, 0, 3, 32, 32, 32, 32, 1}},
      {"character: first surface of the sheet, frame column", 1, 17, 3, {1, 0, 24, 96, 64, 32, 32, 1}},
      {"item: 16 x 16 from the mini sheet, 1:1", 2, 16, 3, {1, 0, 42, 32, 16, 16, 16, 0}},
      {"shot", 3, 31, 3, {1, 0, 63, 64, 32, 32, 32, 1}},
      {"bitmap of 32 cells", 4, 1, 17, {1, 1, 2, 32, 32, 32, 32, 1}},
      {"bitmap with its own cell size", 4, 2, 5, {1, 1, 6, 128, 128, 128, 128, 1}},
      {"unknown source draws nothing", 5, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    EXPECT_EQ(LookupSmallIcon(c.nSource, c.nNumber, c.nFrame, db), c.want);
  }
}

// Without a database given, the world's own is read; a world without one
// has no bitmap records and draws the sheets alone.
TEST_F(PictureCellTest, TheWorldsDatabaseUnlessOneIsGiven) {
  // Puts the records where the world itself looks, so the calls below can leave out the database
  // argument. Bitmap 2 must then give the same 128-pixel cell as in the tables above.
  records.database = db;
  EXPECT_EQ(LookupPictureCell(world, 0, kGfxBitmap, 2, 5, nullptr, 0), (PictureCell{1, 1, 6, 7, 128, 128, 4, 1}));
  EXPECT_EQ(LookupSmallIcon(world, kGfxBitmap, 2, 5), (SmallIcon{1, 1, 6, 128, 128, 128, 128, 1}));
  // With no database, bitmap 2 has no record and both look-ups return their empty values. Blocks
  // need no record, so they still resolve.
  world.m_Sources.pDatabase = nullptr;
  EXPECT_EQ(LookupPictureCell(world, 0, kGfxBitmap, 2, 5, nullptr, 0), PictureCell{});
  EXPECT_EQ(LookupSmallIcon(world, kGfxBitmap, 2, 5), SmallIcon{});
  EXPECT_EQ(LookupPictureCell(world, 0, kGfxBlock, 16, 0, nullptr, 0), (PictureCell{1, 0, 3, 3, 32, 32, 1, 0}));
  EXPECT_EQ(LookupSmallIcon(world, kGfxBlock, 16, 3), (SmallIcon{1, 0, 3, 32, 32, 32, 32, 1}));
}

// The padded shot cells are made on demand: every look-up that names them
// asks for them first, and no other does.
TEST_F(PictureCellTest, OnlyLookUpsOfShotPicturesAskForTheShotCells) {
  struct Case {
    const char* sName;
    // Chooses between the two look-up functions, because each has to make the request by itself.
    bool bIcon;
    int nSource;
    int nWant;
  };
  const Case cases[] = {
      {"shot cell", false, kGfxShot, 1},
      {"shot icon", true, kGfxShot, 1},
      {"block cell", false, kGfxBlock, 0},
      {"character icon", true, kGfxChara, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    // The counter lives in the fixture and would otherwise carry over from one case to the next.
    sized.nShotCellsNeeded = 0;
    if (c.bIcon)
      LookupSmallIcon(world, c.nSource, 1, 0);
    else
      LookupPictureCell(world, kPicFacing, c.nSource, 1, 0, nullptr, 0);
    EXPECT_EQ(sized.nShotCellsNeeded, c.nWant);
  }
}

// Only the third surface depends on the back end: 68 under DirectDraw, the same as the second, and
// 70 otherwise.
TEST_F(PictureCellTest, SheetSetFollowsTheBackEnd) {
  sized.bDirectDraw = true;
  EXPECT_EQ(SelectSheetSet(world), (SheetSet{44, 68, 68}));
  sized.bDirectDraw = false;
  EXPECT_EQ(SelectSheetSet(world), (SheetSet{44, 68, 70}));
}

TEST_F(PictureCellTest, ColourCycleWrapsAndStandsStillWhileThePaletteCycles) {
  CondRangeCycle cycle;
  // Advance steps first and then returns the new position, so the first call gives 1 and the loop
  // ends on 31.
  for (int i = 1; i < CondRangeCycle::kLength; ++i) EXPECT_EQ(cycle.Advance(false), i);
  // While the palette cycles, the position is returned without a step. The next free step goes
  // from 31 back to 0.
  EXPECT_EQ(cycle.Advance(true), 31);
  EXPECT_EQ(cycle.Advance(false), 0);
  EXPECT_EQ(cycle.Advance(true), 0);
}

// Three gates must all be open: the show value, presence and transparency. The two flags on the
// condition each open one gate and do not stand in for each other, as the last row shows.
TEST_F(PictureCellTest, ShowByteAbsenceAndTransparencyDecideWhetherARangeIsDrawn) {
  struct Case {
    const char* sName;
    int nShow;
    bool bEditor;
    int bPresent, bAbsentFlag, bTransparent, bTransparentFlag;
    bool bDrawn;
  };
  const Case cases[] = {
      {"show 0: never, even from the editor", 0, true, 1, 0, 0, 0, false},
      {"show 1: always", 1, false, 1, 0, 0, 0, true},
      {"show 2: drawn when the editor started the program", 2, true, 1, 0, 0, 0, true},
      {"show 2: not in a normal start", 2, false, 1, 0, 0, 0, false},
      {"unknown show value: never", 3, true, 1, 0, 0, 0, false},
      {"absent without the flag", 1, false, 0, 0, 0, 0, false},
      {"absent with the flag", 1, false, 0, 1, 0, 0, true},
      {"transparent without the flag", 1, false, 1, 0, 1, 0, false},
      {"transparent with the flag", 1, false, 1, 0, 1, 1, true},
      {"absent and transparent with only the absence flag", 1, false, 0, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    cCharaBase chara;
    Place(chara, 100, 100);
    chara.bPresent = c.bPresent;
    chara.m_Def.bTransparent = static_cast<std::int8_t>(c.bTransparent);
    // Relation 0 at distance 16 has lines whenever the gates let it through, so a result of none
    // can come only from a gate.
    cCond cond = PositionCond(0, 1, 0, c.nShow);
    cond.nOpE = static_cast<std::int8_t>(c.bAbsentFlag);
    cond.nOpH = static_cast<std::int8_t>(c.bTransparentFlag);
    CondRangeEnv env;
    env.bStartedByEditor = c.bEditor;
    EXPECT_EQ(CondRangeShape(world, chara, cond, env).nShape, c.bDrawn ? kRangeLines : kRangeNone);
  }
}

// The rectangle is brought up to date only for a range that is really drawn. The first half proves
// that a rejected range leaves the old value alone.
TEST_F(PictureCellTest, AnAbsentCharacterThatDrawsGetsItsScreenRectangleRefreshed) {
  cCharaBase chara;
  Place(chara, 100, 50);
  chara.bPresent = 0;
  chara.geom.nScrX1 = 999;  // stale
  cCond cond = PositionCond(0, 0, 0);
  EXPECT_EQ(CondRangeShape(world, chara, cond, {}).nShape, kRangeNone);
  EXPECT_EQ(chara.geom.nScrX1, 999);

  cond.nOpE = 1;
  const CondRange shape = CondRangeShape(world, chara, cond, {});
  EXPECT_EQ(chara.geom.nScrX1, 100);
  // At distance 0 the lines stand at x 100, the left edge, and at x 132, one past the inclusive
  // right edge 131. Each is one pixel wide and runs down all 480 rows.
  EXPECT_EQ(shape.aLines[0], (FillRect{100, 0, 1, 480}));
  EXPECT_EQ(shape.aLines[1], (FillRect{132, 0, 1, 480}));
}

// The colour is 208 + 4 * choice + shade, and the shade is the cycle position divided by 8. Choice
// 7 at position 31 gives 208 + 28 + 3 = 239. While the palette itself cycles the shade stays 0, so
// choice 3 gives 220. Choices outside 0 to 7 count as 0.
TEST_F(PictureCellTest, RangeColourIsTheChoiceWithTheCycleShade) {
  struct Case {
    int nChoice, nCycle;
    bool bPaletteCycles;
    int nColour;
  };
  const Case cases[] = {
      {0, 0, false, 208},  {0, 7, false, 208}, {0, 8, false, 209}, {7, 31, false, 239},
      {3, 15, false, 221}, {3, 15, true, 220}, {8, 8, false, 209}, {-1, 0, false, 208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << c.nChoice << " cycle " << c.nCycle);
    cCharaBase chara;
    Place(chara, 100, 100);
    CondRangeEnv env;
    env.nCycle = c.nCycle;
    env.bPaletteCycles = c.bPaletteCycles;
    EXPECT_EQ(CondRangeShape(world, chara, PositionCond(6, 1, 0, 1, c.nChoice), env).nColour, c.nColour);
  }
}

// The drawn lines are the exact edges at which the distance test changes.
TEST_F(PictureCellTest, RangeLinesAreWhereThePositionConditionFlips) {
  // The expected edges are not computed here. They are read from the drawn shape and then probed
  // with the real distance test, so the two calculations have to agree for each relation and
  // facing.
  cPlayer& hero = AddHero();
  for (int relation = 0; relation < 6; ++relation)
    for (int facing = 0; facing < 2; ++facing) {
      SCOPED_TRACE(testing::Message() << "relation " << relation << " facing " << facing);
      const bool vertical = relation >= 3;
      cCharaBase chara;
      Place(chara, 200, 200, facing);
      // The distance is 2 * 16 + 8 = 40, which uses both parts of the value.
      const cCond cond = PositionCond(relation, 2, 8);
      const CondRange shape = CondRangeShape(world, chara, cond, {});
      ASSERT_EQ(shape.nShape, kRangeLines);
      const int lo = vertical ? shape.aLines[0].nY : shape.aLines[0].nX;
      const int hi = vertical ? shape.aLines[1].nY : shape.aLines[1].nX;
      for (const FillRect& line : shape.aLines)
        EXPECT_EQ(line, vertical ? (FillRect{0, line.nY, 640, 1}) : (FillRect{line.nX, 0, 1, 480}));
      // Moves the hero along the tested axis only. On the other axis it stays level with the
      // character at 200, so that axis cannot affect the answer.
      const auto holdsWithHeroAt = [&](int start) {
        Place(hero, vertical ? 200 : start, vertical ? start : 200);
        return chara.TestPositionCond(cond);
      };
      EXPECT_EQ(holdsWithHeroAt(hi), 1);
      EXPECT_EQ(holdsWithHeroAt(hi + 1), 0);
      // The hero is 32 wide, so starting at lo - 31 puts its last pixel exactly on the low line.
      // One step further away the condition must fail.
      EXPECT_EQ(holdsWithHeroAt(lo - 31), 1);
      EXPECT_EQ(holdsWithHeroAt(lo - 32), 0);
    }
}

// The radius is nHbl * 16 + nDots around the character's middle, (100 + 16, 200 + 16). DirectDraw
// draws up to 64 directly; beyond that the circle goes through work surface 68.
TEST_F(PictureCellTest, CircleRangesByBackEndAndRadius) {
  struct Case {
    const char* sName;
    bool bDirectDraw;
    int nHbl, nDots;
    int nShape, nRadius;
    // Filled only for a stretched circle: radius 65 around (116, 216) starts at (51, 151) and
    // measures 130 each way. INT_MAX * 16 does not fit in an int, so the last row checks that the
    // radius is capped at 1 << 20.
    FillRect dest;
  };
  const Case cases[] = {
      {"DirectDraw, 65: through the work surface", true, 4, 1, kRangeStretchedCircle, 65, {51, 151, 130, 130}},
      {"DirectDraw, 64: drawn directly", true, 4, 0, kRangeCircle, 64, {}},
      {"Direct3D, 65: drawn directly", false, 4, 1, kRangeCircle, 65, {}},
      {"Direct3D, 64: drawn directly", false, 4, 0, kRangeCircle, 64, {}},
      {"radius 0 is a point", true, 0, 0, kRangeCircle, 0, {}},
      {"negative radius draws nothing", true, 0, -1, kRangeNone, 0, {}},
      {"absurd distance is held far off screen", false, INT_MAX, 0, kRangeCircle, 1 << 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    sized.bDirectDraw = c.bDirectDraw;
    cCharaBase chara;
    Place(chara, 100, 200);
    const CondRange shape = CondRangeShape(world, chara, PositionCond(6, c.nHbl, c.nDots), {});
    ASSERT_EQ(shape.nShape, c.nShape);
    // Without a shape the remaining fields have no promised values.
    if (c.nShape == kRangeNone) continue;
    EXPECT_EQ(shape.nRadius, c.nRadius);
    EXPECT_EQ(shape.nCentreX, 116);
    EXPECT_EQ(shape.nCentreY, 216);
    EXPECT_EQ(shape.rDest, c.dest);
    EXPECT_EQ(shape.nWorkSurface, c.nShape == kRangeStretchedCircle ? 68 : 0);
  }
}

// Relations 7 and -1 lie just outside the known range of 0 to 6.
TEST_F(PictureCellTest, UnknownRelationsAndOtherKindsDrawNothing) {
  cCharaBase chara;
  Place(chara, 100, 100);
  EXPECT_EQ(CondRangeShape(world, chara, PositionCond(7, 1, 0), {}).nShape, kRangeNone);
  EXPECT_EQ(CondRangeShape(world, chara, PositionCond(-1, 1, 0), {}).nShape, kRangeNone);
  cCond value = PositionCond(0, 1, 0);
  value.nKind = 1;
  EXPECT_EQ(CondRangeShape(world, chara, value, {}).nShape, kRangeNone);
}

// Colour choice c marks condition c in the expected order.
TEST_F(PictureCellTest, DisplayPassDrawsAppearanceThenFlowConditionsOfLivingOnScreenCharacters) {
  // Adds a flow with a single position condition. With once set, the flow's condition is shown
  // only until the character has appeared.
  const auto addFlow = [](cCharaBase& c, int colour, int once) {
    cFlow flow;
    flow.bCondOnce = static_cast<std::int8_t>(once);
    flow.vecConds.push_back(PositionCond(0, 1, 0, 1, colour));
    c.m_Def.vecFlows.push_back(flow);
  };
  // Colour 7 is kept for conditions that must not show, so a stray 7 in the result means that a
  // filter failed. The characters are added out of group order on purpose, since the result has to
  // follow the group number.
  cCharaBase& a = AddChara(1, 100, 100);
  a.m_Def.vecConds.push_back(PositionCond(0, 1, 0, 1, 0));
  cCond notPosition = PositionCond(0, 1, 0, 1, 7);
  notPosition.nKind = 2;
  a.m_Def.vecConds.push_back(notPosition);
  addFlow(a, 3, 0);

  cCharaBase& b = AddChara(2, 300, 100);
  b.m_Def.vecConds.push_back(PositionCond(0, 1, 0, 1, 1));
  addFlow(b, 4, 0);
  addFlow(b, 4, 1);  // once-only, but b has not appeared yet

  cCharaBase& dead = AddChara(1, 100, 300);
  dead.m_bDead = 1;
  dead.m_Def.vecConds.push_back(PositionCond(0, 1, 0, 1, 7));
  addFlow(dead, 7, 0);

  // The screen is 640 wide, so x 1000 is out of view.
  cCharaBase& offScreen = AddChara(3, 1000, 100);
  offScreen.m_Def.vecConds.push_back(PositionCond(0, 1, 0, 1, 7));
  addFlow(offScreen, 7, 0);

  // Appeared once: its appearance conditions rest, flows other than the
  // once-only ones still show.
  cCharaBase& latched = AddChara(0, 400, 100);
  latched.m_Def.bAppearOnce = 1;
  latched.m_nAppear = 1;
  latched.m_Def.vecConds.push_back(PositionCond(0, 1, 0, 1, 7));
  addFlow(latched, 7, 1);
  addFlow(latched, 2, 0);

  // Latched but not appear-once: appearance conditions still show.
  cCharaBase& latchedOnly = AddChara(4, 500, 100);
  latchedOnly.m_nAppear = 1;
  latchedOnly.m_Def.vecConds.push_back(PositionCond(0, 1, 0, 1, 5));
  addFlow(latchedOnly, 7, 1);
  addFlow(latchedOnly, 6, 0);

  std::vector<int> order;
  // Turns a colour back into its choice. The integer division also drops a shade of 0 to 3.
  for (const CondRange& s : CollectCondRanges(world, {})) order.push_back((s.nColour - 208) / 4);
  // The pass goes over the groups twice. Appearance conditions come first: 0 (group 1), 1 (group
  // 2), 5 (group 4). Flow conditions follow: 2 (group 0), 3, then 4 twice, then 6.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 5, 2, 3, 4, 4, 6}));
}

}  // namespace
