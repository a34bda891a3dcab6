// Scroll axes (clamping, limits, automatic scroll), the block map's
// addressing, rectangles, the wait request and the lookup by key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/scroll_axis.h"
#include "world/world.h"

namespace {

// Checks the map geometry that the world is built on, first on single axes and then on a loaded
// stage. Blocks are 32 dots wide and ten empty ones surround the stage on each side, so stage
// column 0 is map column 10 and starts at dot 320. Axis tests go through Setup, then optionally
// SetLimits or SetAutoScroll, then Clamp or Advance, because the later calls use the range that
// Setup computes. The fixture tests build a stage from text rows, load it and read cells back by
// map coordinates.
cScrollAxis Horizontal(int widthBlocks) {
  cScrollAxis axis;
  axis.Setup(0, widthBlocks, 0);
  return axis;
}

TEST(ScrollAxis, TwentyColumnsWithoutLimitsFitTheViewExactly) {
  cScrollAxis axis = Horizontal(20);
  EXPECT_EQ(axis.nMin, 320);
  EXPECT_EQ(axis.nDefaultEnd, 960);
  EXPECT_EQ(axis.nMax, 960);
  for (double start : {0.0, 320.0, 700.0}) {
    axis.dPos = start;
    axis.Clamp();
    EXPECT_EQ(axis.dPos, 320.0) << start;
    EXPECT_EQ(axis.bAtLimit, 1) << start;
  }
}

// Limits are counted in stage blocks and the end block is included: 320 + 2 x 32 = 384, and 320 +
// (5 + 1) x 32 = 512. Those 128 dots cannot hold a view of 640, so Clamp has one place to put it,
// the start.
TEST(ScrollAxis, LimitsNarrowerThanTheViewStickToTheirStart) {
  cScrollAxis axis = Horizontal(30);
  axis.SetLimits(2, 5, 1, 1);
  EXPECT_EQ(axis.nMin, 384);
  EXPECT_EQ(axis.nMax, 512);
  for (double start : {0.0, 400.0, 2000.0}) {
    axis.dPos = start;
    axis.Clamp();
    EXPECT_EQ(axis.dPos, 384.0) << start;
    EXPECT_EQ(axis.bAtLimit, 1);
  }
  axis.SetLimits(5, 2, 1, 1);  // an end before the start is the start
  EXPECT_EQ(axis.nMax, axis.nMin);
  // With both flags at 0 the block numbers are ignored and the full stage range returns.
  axis.SetLimits(5, 2, 0, 0);
  EXPECT_EQ(axis.nMin, 320);
  EXPECT_EQ(axis.nMax, axis.nDefaultEnd);
}

TEST(ScrollAxis, ClampInsideTheRangeClearsTheLimitFlag) {
  cScrollAxis axis = Horizontal(60);  // 320 .. 2240
  axis.dPos = 1000;
  axis.bAtLimit = 1;
  axis.Clamp();
  EXPECT_EQ(axis.dPos, 1000.0);
  EXPECT_EQ(axis.bAtLimit, 0);
  axis.dPos = 1600;  // the view's end exactly at nMax counts as the limit
  axis.Clamp();
  EXPECT_EQ(axis.dPos, 1600.0);
  EXPECT_EQ(axis.bAtLimit, 1);
}

// The speed is in tenths of a dot a frame and is divided by the step factor: 15 / 10 / 3 = 0.5.
// The view of 640 can start no later than 1024 - 640 = 384, which takes 128 steps from 320.
TEST(ScrollAxis, AutoScrollSpeedPerSubStepAndAdvanceStopsAtTheEnd) {
  cScrollAxis axis = Horizontal(22);  // 320 .. 1024: 64 dots of scroll
  EXPECT_EQ(axis.SetAutoScroll(1, 15, 3.0), 0);
  EXPECT_EQ(axis.dSpeed, 0.5);
  EXPECT_EQ(axis.bAuto, 1);
  axis.dPos = 320;
  axis.Clamp();
  for (int i = 0; i < 127; ++i) axis.Advance();
  EXPECT_EQ(axis.dPos, 383.5);
  EXPECT_EQ(axis.bAtLimit, 0);
  EXPECT_TRUE(axis.IsMoving());
  // The 128th step lands on 384; the 129th must not pass it.
  axis.Advance();
  axis.Advance();
  EXPECT_EQ(axis.dPos, 384.0);
  EXPECT_EQ(axis.bAtLimit, 1);
  EXPECT_EQ(axis.MovingSpeed(), 0.0);
  axis.SetAutoScroll(0, 15, 3.0);
  EXPECT_EQ(axis.dSpeed, 0.0);
  EXPECT_EQ(axis.bAuto, 0);
}

// The power must be strictly greater: 12 + 19 = 31 gives 32, while 13 + 19 = 32 already gives 64.
// A row of width + 20 cells therefore fits its pitch, and a cell's index can be formed with a
// shift.
TEST(ScrollAxis, RowPitchIsThePowerOfTwoAboveWidthPlusNineteen) {
  const struct {
    int width, shift, pitch;
  } cases[] = {{12, 5, 32}, {13, 6, 64}, {100, 7, 128}, {109, 8, 256}, {1, 5, 32}};
  for (const auto& c : cases) {
    const cScrollAxis axis = Horizontal(c.width);
    EXPECT_EQ(axis.nPitch_Shift, c.shift) << c.width;
    EXPECT_EQ(axis.nPitch, c.pitch) << c.width;
    EXPECT_EQ(axis.nSize, c.width + 20);
  }
  // The vertical axis is not rounded: 15 + 20 = 35 rows, with no shift.
  cScrollAxis vertical;
  vertical.Setup(1, 15, 0);
  EXPECT_EQ(vertical.nPitch, 35);
  EXPECT_EQ(vertical.nPitch_Shift, 0);
  EXPECT_EQ(vertical.nView, 480);
}

// Both ends of a rectangle belong to it, so x = 10 touches and 10.5 does not. Each pair is asked
// both ways round because the answer must not depend on the order.
TEST(Rectangles, OverlapIncludesSharedEdgesAndCorners) {
  const cDblRect a{0, 0, 10, 10};
  const struct {
    cDblRect b;
    bool overlaps;
  } cases[] = {{{10, 0, 20, 10}, true},    {{10, 10, 20, 20}, true}, {{10.5, 0, 20, 10}, false},
               {{0, -5, 10, -0.1}, false}, {{2, 2, 3, 3}, true},     {{-5, -5, 0, 0}, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(cDblRect::Overlaps(a, c.b), c.overlaps) << c.b.x1 << "," << c.b.y1;
    EXPECT_EQ(cDblRect::Overlaps(c.b, a), c.overlaps);
  }
}

TEST(WaitRequest, DelayOnlyForAKeyedMessageWithoutTheFlag) {
  const struct {
    int kind, key, flag, delay;
  } cases[] = {{1, 3, 0, 10}, {1, 0, 0, 0}, {1, 3, 1, 0}, {2, 3, 0, 0}, {4, 3, 0, 0}};
  for (const auto& c : cases) {
    cWaitRequest request;
    // A leftover value shows that Set clears this field when a request is used again.
    request.nFifth = 9;
    request.Set(c.kind, c.key, 25, c.flag);
    EXPECT_EQ(request.nDelay, c.delay) << c.kind << " " << c.key << " " << c.flag;
    EXPECT_EQ(request.nKind, c.kind);
    EXPECT_EQ(request.nWaitKey, c.key);
    EXPECT_EQ(request.nFrames, 25);
    EXPECT_EQ(request.nFifth, 0);
  }
}

class WorldMap : public ::testing::Test {
 protected:
  WorldFixture f;
  cStage stage;
  // A failed assertion here leaves only this function, so the calling test goes on without a
  // loaded map.
  void Load(const std::vector<std::string>& rows, const GridOptions& options = {}) {
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, options, &error)) << error;
    f.Load(stage);
  }
};

TEST_F(WorldMap, PlacedBlocksLandInTheirCellsAndTheMarginIsEmpty) {
  // 12 wide: pitch 32, so column -1 of a row would alias the row above's margin.
  Load({"#...........", "...........X"});
  EXPECT_EQ(f.world.MapCells.size(), 32u * 22u);
  const cMapCell& first = f.world.MapCells[10 + (10 << 5)];
  EXPECT_EQ(first.nHit, 1);
  EXPECT_EQ(f.world.CellAt(10, 10), &first);
  EXPECT_EQ(f.world.CellAt(21, 11)->nHit, 2);
  int filled = 0;
  // Counting the whole map shows that nothing was written outside the two cells.
  f.world.MapCells.ForEach([&filled](const cMapCell& cell) { filled += cell.nHit != 0; });
  EXPECT_EQ(filled, 2);
  EXPECT_EQ(f.world.HitAttrAt(9, 10, 0), 0);
  EXPECT_EQ(f.world.HitAttrAt(10, 10, 0), 1);
  // Outside the map in either direction reads as empty instead of another row.
  EXPECT_EQ(f.world.CellAt(32, 9), nullptr);
  // Unchecked, this would be index -1 + 11 x 32 = 351, the last cell of row 10.
  EXPECT_EQ(f.world.CellAt(-1, 11), nullptr);
  EXPECT_EQ(f.world.CellAt(0, 22), nullptr);
  // Here the unchecked index is -22 + 352 = 330, which is the filled cell (10, 10), so a missing
  // column check would return 1.
  EXPECT_EQ(f.world.HitAttrAt(-22, 11, 0), 0);
}

TEST_F(WorldMap, AxesAndMotionComeFromTheStage) {
  GridOptions options;
  options.nLevel = 13;
  options.dGravity = 0.9;
  Load(std::vector<std::string>(15, std::string(30, '.')), options);
  EXPECT_EQ(f.world.m_nSubSteps, 3);
  EXPECT_EQ(f.world.m_dStepFactor, 3.0);
  // Gravity is divided by the square of the step factor, since both the speed and its change are
  // per sub-step.
  EXPECT_EQ(f.world.m_dGravity, 0.9 / 9.0);
  EXPECT_EQ(f.world.m_dSpeedLimit, 20.0);
  EXPECT_EQ(f.world.ScrollX.nSize, 50);
  EXPECT_EQ(f.world.ScrollX.MapDots(), 1600);
  EXPECT_EQ(f.world.ScrollX.StageEnd(), 1280);
  EXPECT_EQ(f.world.ScrollY.nPitch, 35);

  // Both extents start from 640, the vertical one too.
  stage.nExtentX = 320;
  stage.nExtentY = -100;
  // SetupAxes can be run again on a changed stage without reloading the map.
  f.world.SetupAxes(stage);
  EXPECT_EQ(f.world.ScrollX.nExtent, 960);
  EXPECT_EQ(f.world.ScrollY.nExtent, 540);

  stage.bAutoScrollX = 1;
  stage.nAutoScrollSpeedX = 15;
  stage.bLimitLeft = stage.bLimitRight = 1;
  stage.nLimitLeft = 2;
  stage.nLimitRight = 5;
  f.world.SetupAxes(stage);
  EXPECT_EQ(f.world.ScrollX.dSpeed, 0.5);
  EXPECT_EQ(f.world.ScrollX.nMin, 384);
  EXPECT_EQ(f.world.ScrollX.nMax, 512);
}

TEST_F(WorldMap, OnlyBlocksWithConditionsAskTheFlowEngine) {
  GridOptions options;
  cBlockData conditional = GridBlock(1);
  conditional.vecConds.push_back(cCond());
  options.legend.blocks['C'] = conditional;
  Load({"#C"}, options);
  // A result of 0 makes a conditional block count as absent, while the plain block beside it stays
  // solid without a question being asked.
  f.flow.nAppearanceResult = 0;
  EXPECT_EQ(f.world.HitAttrAt(10, 10, 0), 1);
  EXPECT_TRUE(f.flow.appearanceChecks.empty());
  EXPECT_EQ(f.world.HitAttrAt(11, 10, 0), 0);
  ASSERT_EQ(f.flow.appearanceChecks.size(), 1u);
  EXPECT_EQ(f.flow.appearanceChecks[0], f.world.CellAt(11, 10));
  // The answer is not kept with the cell: the same probe follows the new result.
  f.flow.nAppearanceResult = 1;
  EXPECT_EQ(f.world.HitAttrAt(11, 10, 0), 1);
}

// One bad dimension is enough, even with a valid height, and probes on the empty map must still
// answer 0.
TEST_F(WorldMap, BadStageSizesBuildNoMap) {
  cStage bad;
  bad.SetDefaults();
  bad.nWidth = 0;
  bad.nHeight = 5;
  f.Load(bad);
  EXPECT_TRUE(f.world.MapCells.empty());
  EXPECT_EQ(f.world.HitAttrAt(10, 10, 0), 0);
}

TEST(StageGrid, SymbolsBecomePlacementsAndBadRowsAreRefused) {
  GridOptions options;
  cCharaData enemy;
  enemy.nGraphic = 2;
  options.legend.charas['E'] = enemy;
  cStage stage;
  ASSERT_TRUE(BuildGridStage(stage, {"P..E", "####"}, options));
  EXPECT_EQ(stage.nWidth, 4);
  EXPECT_EQ(stage.nHeight, 2);
  EXPECT_EQ(stage.nSubSteps, 1);
  EXPECT_EQ(stage.dGravityStep, 1.0);
  ASSERT_EQ(stage.vecCharas.size(), 2u);
  EXPECT_EQ(stage.FindHero(), 0);
  EXPECT_EQ(stage.vecCharas[1].nColumn, 3);
  ASSERT_EQ(stage.vecBlocks.size(), 4u);
  // Blocks are stored row by row, so the fourth one is in row 1.
  EXPECT_EQ(stage.vecBlocks[3].nRow, 1);

  std::string error;
  EXPECT_FALSE(BuildGridStage(stage, {"P..", "##"}, options, &error));
  EXPECT_EQ(error, "ragged rows");
  EXPECT_FALSE(BuildGridStage(stage, {"P.Q"}, options, &error));
  EXPECT_EQ(error, "unknown symbol 'Q'");
  // The hero precedes the unknown symbol in its row, yet a refused grid leaves no characters
  // behind, neither that one nor those of the earlier build.
  EXPECT_TRUE(stage.vecCharas.empty());
}

// Keys need not be unique: the first match wins, and a key nobody has gives a null pointer.
TEST(FindCharaByKey, PlayersFirstThenStageCharactersInListOrder) {
  WorldFixture f;
  f.world.Players.resize(1);
  f.world.Players[0].nKey = 0;
  f.world.CharaList.emplace_back().nKey = 4;
  f.world.CharaList.emplace_back().nKey = 0;  // a clash: the player wins
  f.world.CharaList.emplace_back().nKey = 4;
  EXPECT_EQ(f.world.FindCharaByKey(0), &f.world.Players[0]);
  EXPECT_EQ(f.world.FindCharaByKey(4), &f.world.CharaList.front());
  EXPECT_EQ(f.world.FindCharaByKey(9), nullptr);
}

}  // namespace
