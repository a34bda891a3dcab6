// Items: set-up from the stage's item box, held items, keeping the feet
// when the scale changes, tile placement and the mark sheet cell.
#include "world/item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numeric.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/world.h"

namespace {

cItemDef ItemDef(int giant = 1) {
  cItemDef d;
  d.nGraphic = 3;
  d.nGiantScale = static_cast<std::int8_t>(giant);
  return d;
}

// Family 1 is fixed for all commands built here; the tests vary just the kind and its parameters.
cFlowCommand ItemCommand(int kind, std::vector<std::int32_t> params = {}) {
  cFlowCommand c;
  c.nFamily = 1;
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams = std::move(params);
  return c;
}

class ItemTest : public ::testing::Test, public WorldFixture {
 protected:
  cStage stage;

  // The stage must be built before Load hands it to the fixture, and each test gets a fresh one,
  // so changes to its item box do not carry over.
  void SetUp() override {
    std::vector<std::string> rows(12, std::string(16, '.'));
    ASSERT_TRUE(BuildGridStage(stage, rows, {}));
    Load(stage);
  }
};

TEST_F(ItemTest, SetupCentresTheStageItemBoxInTheCell) {
  struct Case {
    int nBoxW, nBoxH, nOffX, nOffY;
  };
  // The offset is half the cell less half the box, with the box halved in integers: 16 - 24 / 2 =
  // 4. An odd 15 gives 16 - 7 = 9, so the spare dot falls on the left or top side.
  const Case cases[] = {{16, 24, 8, 4}, {28, 28, 2, 2}, {15, 9, 9, 12}, {32, 32, 0, 0}};
  for (const Case& k : cases) {
    stage.nItemBoxW = k.nBoxW;
    stage.nItemBoxH = k.nBoxH;
    cItemDef d = ItemDef();
    cItem item;
    item.Setup(4, d, 0, stage);
    EXPECT_EQ(item.geom.nOffX, k.nOffX) << k.nBoxW << "x" << k.nBoxH;
    EXPECT_EQ(item.geom.nOffY, k.nOffY) << k.nBoxW << "x" << k.nBoxH;
    EXPECT_EQ(item.nHitW, k.nBoxW);
    EXPECT_EQ(item.nHitH, k.nBoxH);
    EXPECT_EQ(item.geom.nRectW, 32);
    EXPECT_EQ(item.geom.nRectH, 32);
  }
}

TEST_F(ItemTest, SetupBindsAFlyingLeftFacingObjectOfGroupZero) {
  cItemDef d = ItemDef();
  cItem item;
  // Set beforehand so that the check below proves that Setup clears it.
  item.bScrollSync = 1;
  item.Setup(6, d, 0, stage);
  EXPECT_EQ(item.nKey, 6);
  EXPECT_EQ(item.nGraphic, 3);
  EXPECT_EQ(item.nCtrl, 0);
  EXPECT_EQ(item.nGroup, 0);
  EXPECT_EQ(item.bFacingRight, 0);
  EXPECT_EQ(item.bFlying, 1);
  EXPECT_EQ(item.bScrollSync, 0);
  EXPECT_EQ(item.bHeld, 0);
  EXPECT_EQ(item.bPresent, 0) << "a stage item waits for its appearance";
  ASSERT_EQ(item.anime.vecAnimes.size(), 1u);
  EXPECT_EQ(item.anime.vecAnimes[0], (AnimeStepList{{0, 15, 1}, {1, 15, 1}, {kAnimeStepLoop, 0, 1}}));
}

TEST_F(ItemTest, ZeroScaleIsMendedInTheDefinitionAndActsAsOne) {
  cItemDef d = ItemDef(0);
  cItem item;
  // Setup takes the definition by reference and writes the corrected 1 back, so the caller's
  // object changes along with the item's own copy. A factor of 0 would otherwise reduce all sizes
  // to nothing.
  item.Setup(1, d, 0, stage);
  EXPECT_EQ(d.nGiantScale, 1);
  EXPECT_EQ(item.m_Def.nGiantScale, 1);
  EXPECT_EQ(item.nHitW, stage.nItemBoxW);
  EXPECT_EQ(item.geom.nRectW, 32);
}

TEST_F(ItemTest, HeldItemIsPresentAndUnscaledStageItemIsScaled) {
  // With scale 2 the stage item doubles its 32 dot cell to 64 and its 28 dot box to 56; the held
  // one keeps the base sizes and is present at once.
  for (int held : {0, 1}) {
    cItemDef d = ItemDef(2);
    cItem item;
    item.Setup(1, d, held, stage);
    EXPECT_EQ(item.bHeld, held);
    EXPECT_EQ(item.bPresent, held);
    EXPECT_EQ(item.geom.nRectW, held ? 32 : 64) << held;
    EXPECT_EQ(item.nHitH, held ? 28 : 56) << held;
  }
}

TEST_F(ItemTest, SetupUnrollsTheCommandLoopsOfItsOwnCopy) {
  cItemDef d = ItemDef();
  // Kind 24 is the loop: parameters {3, 1} repeat the next 1 command 3 times. The loop command
  // itself vanishes, leaving 20 three times and then the untouched 4.
  d.vecCommands = {ItemCommand(24, {3, 1}), ItemCommand(20), ItemCommand(4)};
  cItem item;
  item.Setup(1, d, 0, stage);
  std::vector<int> kinds;
  for (const cFlowCommand& c : item.m_Def.vecCommands) kinds.push_back(c.nKind);
  EXPECT_EQ(kinds, (std::vector<int>{20, 20, 20, 4}));
  EXPECT_EQ(d.vecCommands.size(), 3u) << "the palette's definition keeps its loop";

  // A loop at the end has nothing to repeat and just disappears.
  cItemDef tail = ItemDef();
  tail.vecCommands = {ItemCommand(20), ItemCommand(4), ItemCommand(24, {3, 2})};
  cItem last;
  last.Setup(2, tail, 0, stage);
  kinds.clear();
  for (const cFlowCommand& c : last.m_Def.vecCommands) kinds.push_back(c.nKind);
  EXPECT_EQ(kinds, (std::vector<int>{20, 4}));
}

TEST_F(ItemTest, PlaceAtTileKeepsAGiantCellOnTheTileBottomAndCentre) {
  stage.nItemBoxW = 16;
  stage.nItemBoxH = 24;
  for (int giant : {1, 2, 3}) {
    cItemDef d = ItemDef(giant);
    cItem item;
    item.Setup(1, d, 0, stage);
    item.PlaceAtTile(4, 6);
    // Tile coordinates are shifted by 10 tiles, so tile (4, 6) starts at 448, 512. At scale 2 the
    // 64 dot cell must then span x 432 to 495 and end on the tile's bottom at 544, which puts its
    // top at 480.
    const int tileLeft = (4 + 10) * 32, tileTop = (6 + 10) * 32;
    // The position is that of the hit box; taking off the offset leads back to the cell. The
    // conversion drops the half dot which placement adds.
    const int cellLeft = DoubleToInt32(item.dX) - item.geom.nOffX;
    const int cellTop = DoubleToInt32(item.dY) - item.geom.nOffY;
    EXPECT_EQ(cellLeft + item.geom.nRectW / 2, tileLeft + 16) << giant;
    EXPECT_EQ(cellTop + item.geom.nRectH, tileTop + 32) << giant;
    EXPECT_EQ(item.dX - DoubleToInt32(item.dX), 0.5) << giant;
    EXPECT_EQ(item.dY2, item.dY + item.nHitH - 1) << giant;
  }
}

TEST_F(ItemTest, KeepFeetLiftsByTheBaseHeightBelowTheCellTop) {
  stage.nItemBoxH = 24;  // base offset 4
  cItemDef d = ItemDef();
  cItem item;
  item.Setup(1, d, 0, stage);
  item.dY = 600;
  EXPECT_EQ(item.KeepFeetOnRescale(2, 2), 0);
  EXPECT_EQ(item.dY, 600) << "an unchanged scale moves nothing";
  // At scale 1 the box top lies 32 - 4 = 28 above the cell's bottom, at scale 3 it lies 84 above.
  // Going from 1 to 3 must therefore lift it by 56 to leave the bottom in place.
  item.KeepFeetOnRescale(3, 1);
  EXPECT_EQ(item.dY, 600 - 2 * 28);
  EXPECT_EQ(item.dY2, item.dY + item.nHitH - 1);
  // The reverse change has to undo the lift exactly, or repeated rescaling would make an item
  // drift.
  item.KeepFeetOnRescale(1, 3);
  EXPECT_EQ(item.dY, 600);
}

TEST_F(ItemTest, AssignmentCopiesDefinitionAndHeldFlag) {
  cItemDef d = ItemDef();
  d.strName = "gem";
  d.vecCommands = {ItemCommand(20)};
  cItem held;
  held.Setup(8, d, 1, stage);
  cItem copy;
  // Assignment must carry the inherited part, such as key and animation, together with the item's
  // own definition and held flag.
  copy = held;
  EXPECT_EQ(copy.nKey, 8);
  EXPECT_EQ(copy.bHeld, 1);
  EXPECT_EQ(copy.bPresent, 1);
  EXPECT_EQ(copy.m_Def.strName, "gem");
  ASSERT_EQ(copy.m_Def.vecCommands.size(), 1u);
  EXPECT_EQ(copy.anime, held.anime);
}

TEST(ItemMarkTest, MarkNumbersRunDownColumnsOfFifteen) {
  struct Case {
    int nMark, nX, nY;
  };
  // Column is number / 15 and row is number % 15, each times 32. Mark 17 gives column 1 and row 2,
  // hence 32, 64; 14 is the last of the first column and 15 opens the second.
  const Case cases[] = {{0, 0, 0}, {14, 0, 448}, {15, 32, 0}, {17, 32, 64}, {31, 64, 32}};
  for (const Case& k : cases) {
    EXPECT_EQ(cItem::MarkCellX(k.nMark), k.nX) << k.nMark;
    EXPECT_EQ(cItem::MarkCellY(k.nMark), k.nY) << k.nMark;
  }
}

}  // namespace
