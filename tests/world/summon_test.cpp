// Summon commands through the spawners: items, characters and blocks laid
// out by the formation from the summoner's refreshed rectangle, the
// spawner each volley kind picks, and shots linked to owner and target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/command_params.h"
#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/stage_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/fire.h"
#include "world/flow_run.h"
#include "world/world.h"

namespace {

// Gives a hero on an open 8 by 3 map a summon or fire command and compares the world's lists, keys
// and cells with results worked out from his rectangle. SetUp enters the stage and fills in the
// common part of the command; a test then adds a definition to a palette, puts its index in the
// command and calls a volley function. The command and the world keep their state between calls,
// so the loops set only what differs and count from what was there before. FrontX and FrontY read
// the hero's geometry as it is at the moment of the call.
class Summon : public ::testing::Test, public StageRecords {
 protected:
  WorldFixture f;
  cFlowRun run;
  cEdShot block;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, {"........", ".P......", "........"}, {}, &error)) << error;
    CopySettingsInto(snapshot, stage);
    StageSources& s = f.world.m_Sources;
    s = StageSources{};
    Attach(s);
    f.world.SetStage(0, 1);
    // FrontX measures from the right edge of the hero's rectangle, so he has to face right for
    // that to be his front.
    Hero().bFacingRight = 1;
    block.nCount = 1;
    // Palette 1 is the stage's own, the one most tests here add their definitions to.
    block.nSummonPalette = 1;
  }

  cPlayer& Hero() { return f.world.Hero(); }

  // Returns the index of the new entry, which is what a command's nSummonNo takes. An operator
  // kind of 0 makes a player definition, which the character volley refuses.
  int AddChara(int operatorKind, int group) {
    cCharaData d;
    d.nGraphic = 2;
    d.nOperator = static_cast<std::int8_t>(operatorKind);
    d.nGroup = static_cast<std::int8_t>(group);
    d.nMoveMode = 1;  // flies: no block can refuse it
    stage.vecPaletteCharas.push_back(d);
    return static_cast<int>(stage.vecPaletteCharas.size()) - 1;
  }

  // Where a 32-dot object one dot right of the hero, centred on it, goes.
  int FrontX() const {
    const cPlayer& h = const_cast<Summon*>(this)->Hero();
    // The rectangle is in view coordinates, so the scroll position is added to get a place in the
    // world.
    return static_cast<int>(f.world.ScrollX.dPos + h.geom.nScrX2 + 1);
  }
  int FrontY() const {
    const cPlayer& h = const_cast<Summon*>(this)->Hero();
    // Half the rectangle's height finds its middle, and 16, half of a 32-dot object, goes back up
    // to the object's top. A rectangle 64 high would put the object 16 below its top edge.
    return static_cast<int>(f.world.ScrollY.dPos) + h.geom.nRectH / 2 + h.geom.nScrY1 - 16;
  }
};

TEST_F(Summon, ItemsGoWhereTheFormationLaysThem) {
  stage.vecPaletteItems.push_back(cItemDef());
  block.nSummonNo = static_cast<std::int16_t>(stage.vecPaletteItems.size() - 1);
  block.nCount = 2;
  block.nFormParam[0] = 1;
  SummonItemVolley(f.world, Hero(), run, block);
  ASSERT_EQ(f.world.ItemList.size(), 2u);
  int i = 0;
  for (const cItem& item : f.world.ItemList) {
    EXPECT_EQ(item.nKey, i);
    EXPECT_EQ(item.dX - item.geom.nOffX, FrontX()) << i;
    // Two items of 32 with 16 between them are 48 from top to top. Centred on the hero, they start
    // 24 above and 24 below the place a single one would take.
    EXPECT_EQ(item.dY - item.geom.nOffY, FrontY() - 24 + 48 * i) << "two across the travel, 16 apart";
    ++i;
  }
}

// Any palette but 1 is the common palette the world's sources name; a world
// without one summons nothing from it.
TEST_F(Summon, TheCommonPaletteComesFromTheSources) {
  cItemDef def;
  def.nGraphic = 7;
  palette.vecItems.push_back(def);
  block.nSummonPalette = 0;
  block.nSummonNo = static_cast<std::int16_t>(palette.vecItems.size() - 1);
  SummonItemVolley(f.world, Hero(), run, block);
  ASSERT_EQ(f.world.ItemList.size(), 1u);
  EXPECT_EQ(f.world.ItemList.front().m_Def.nGraphic, 7);

  f.world.m_Sources.pCommonPalette = nullptr;
  // A copy of the cells as they were, since a block summon would change the map and not a list.
  const std::vector<cMapCell> cells = MapCellsOf(f.world);
  SummonItemVolley(f.world, Hero(), run, block);
  block.nSummonNo = 0;
  for (int kind : {13, 14, 15}) {
    cShotSpawn spawn;
    spawn.nX = FrontX(), spawn.nY = FrontY();
    SpawnFromVolley(f.world, kind, spawn, Hero(), run, block);
  }
  EXPECT_EQ(f.world.ItemList.size(), 1u);
  EXPECT_EQ(f.world.CharaList.size(), 0u);
  EXPECT_EQ(f.world.m_nNextCharaKey, 1) << "no key taken";
  EXPECT_TRUE(MapCellsOf(f.world) == cells) << "no block changed";
}

// A summon lays out from the summoner's rectangle as it stands now, player
// or not, with objects of 32 dots per giant step.
TEST_F(Summon, ItemsAreLaidOutFromTheRefreshedRectangleAtTheirOwnSize) {
  block.nFormParam[0] = 1;
  for (int scale : {1, 2}) {
    cItemDef def;
    def.nGiantScale = static_cast<std::int8_t>(scale);
    stage.vecPaletteItems.push_back(def);
    block.nSummonNo = static_cast<std::int16_t>(stage.vecPaletteItems.size() - 1);
    Hero().UpdateHitRect();
    const cObjGeom fresh = Hero().geom;
    // Worked out while the rectangle is fresh, before it is spoiled below. An object of scale 2 is
    // 64 dots high, so its top must be 16 higher than at scale 1 to stay centred.
    const int x = FrontX(), y = FrontY() + 16 - 16 * scale;
    // Makes the rectangle stale on purpose. A volley that used it without a refresh would put the
    // item 40 dots too far right and 24 too high.
    Hero().geom.nScrX1 += 40;
    Hero().geom.nScrX2 += 40;
    Hero().geom.nScrY1 -= 24;
    SummonItemVolley(f.world, Hero(), run, block);
    EXPECT_EQ(Hero().geom.nScrX1, fresh.nScrX1) << scale;
    EXPECT_EQ(Hero().geom.nScrY1, fresh.nScrY1) << scale;
    ASSERT_FALSE(f.world.ItemList.empty());
    const cItem& item = f.world.ItemList.back();
    EXPECT_EQ(item.dX - item.geom.nOffX, x) << scale;
    EXPECT_EQ(item.dY - item.geom.nOffY, y) << scale;
  }
}

TEST_F(Summon, CharactersTakeTheGroupAndFacingTheBlockAsks) {
  // Side 0 keeps the definition's group 5, side 1 gives group 0 and side 2 takes the group 6 from
  // the command's nSide. The facing is 1 as for the hero, or 0 when reversed.
  const struct { int side, reverse, group, facing; } cases[] = {{0, 0, 5, 1}, {1, 0, 0, 1}, {2, 1, 6, 0}};
  const int index = AddChara(1, 5);
  block.nSummonNo = static_cast<std::int16_t>(index);
  block.nSide = 6;
  for (const auto& c : cases) {
    block.nSummonSide = static_cast<std::int8_t>(c.side);
    block.bReverseFacing = static_cast<std::int8_t>(c.reverse);
    const std::size_t before = f.world.CharaList.size();
    SummonCharaVolley(f.world, Hero(), run, block);
    ASSERT_EQ(f.world.CharaList.size(), before + 1) << c.side;
    const cChara& made = f.world.CharaList.back();
    EXPECT_EQ(made.m_Def.nGroup, c.group) << c.side;
    EXPECT_EQ(made.m_Def.nFacing, c.facing) << c.side;
    EXPECT_EQ(made.m_pParent, &Hero());
    EXPECT_EQ(made.dX - made.geom.nOffX, FrontX());
  }
}

TEST_F(Summon, NothingForAPlayerDefinitionOrABadIndex) {
  const int player = AddChara(0, 1);
  const int keyBefore = f.world.m_nNextCharaKey;
  const std::size_t charas = f.world.CharaList.size();
  // A player definition, an index below the list and one just past its end. All are refused before
  // a key is taken, so the numbering of later characters doesn't shift.
  for (int index : {player, -1, player + 1}) {
    block.nSummonNo = static_cast<std::int16_t>(index);
    SummonCharaVolley(f.world, Hero(), run, block);
    EXPECT_EQ(f.world.CharaList.size(), charas) << index;
    EXPECT_EQ(f.world.m_nNextCharaKey, keyBefore) << "no key taken";
  }
  const std::vector<cMapCell> cells = MapCellsOf(f.world);
  // Here 0 stands for the index equal to the palette's size, the first one past the end, and -1 is
  // used as it is.
  for (int past : {0, -1}) {
    block.nSummonNo = static_cast<std::int16_t>(past ? past : static_cast<int>(stage.vecPaletteItems.size()));
    SummonItemVolley(f.world, Hero(), run, block);
    block.nSummonNo = static_cast<std::int16_t>(past ? past : static_cast<int>(stage.vecPaletteBlocks.size()));
    SummonBlockVolley(f.world, Hero(), run, block);
  }
  EXPECT_TRUE(f.world.ItemList.empty());
  EXPECT_EQ(f.world.m_nNextItemKey, 0);
  const std::vector<cMapCell> after = MapCellsOf(f.world);
  ASSERT_EQ(after.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(after[i].pBlock, cells[i].pBlock) << i;
}

TEST_F(Summon, BlocksChangeTheCellInFrontAndAToggleVolleyStartsClean) {
  stage.vecPaletteBlocks.push_back(GridBlock(2));
  block.nSummonNo = static_cast<std::int16_t>(stage.vecPaletteBlocks.size() - 1);
  // Adding 16 gives the middle of the 32-dot object, and shifting by 5 divides by the cell size of
  // 32.
  const int col = (FrontX() + 16) >> 5, row = (FrontY() + 16) >> 5;
  ASSERT_EQ(f.world.CellAt(col, row)->nHit, 0);
  block.nBlockSummonMode = 2;
  // Lists the very cell in front as already changed. Cells are numbered along rows of one pitch: 8
  // columns and 20 of margin give a pitch of 32, so column 12 of row 11 would be 12 + 11 * 32 =
  // 364. The row is widened before the shift to keep it from overflowing.
  f.world.m_VolleyCells = {col + (static_cast<std::int64_t>(row) << f.world.ScrollX.nPitch_Shift)};
  SummonBlockVolley(f.world, Hero(), run, block);
  EXPECT_EQ(f.world.CellAt(col, row)->nHit, 2) << "the last volley's list does not hold it back";
  // One entry, not two: the old list was emptied and the cell entered again by this volley.
  EXPECT_EQ(f.world.m_VolleyCells.size(), 1u);
}

TEST_F(Summon, SpawnFromVolleyByKind) {
  stage.vecPaletteItems.push_back(cItemDef());
  cShotSpawn sp;
  sp.nX = FrontX();
  sp.nY = FrontY();
  // Kinds that summon nothing, among them the two right next to the summoning range of 13 to 15.
  for (int kind : {0, 12, 16}) SpawnFromVolley(f.world, kind, sp, Hero(), run, block);
  EXPECT_TRUE(f.world.ItemList.empty());
  EXPECT_TRUE(f.world.m_Shots.empty());

  // The log is written into a temporary folder and is switched on only around the one call that
  // should report.
  ScopedGameFolder folder;
  ErrorLogInit(1, "EC_Game.txt");
  block.nSummonNo = 99;  // past the list: reported, entry 0 stands in
  SpawnFromVolley(f.world, 15, sp, Hero(), run, block);
  ErrorLogInit(0, "EC_Game.txt");
  // Unlike SummonItemVolley, which adds nothing for an index past the list, this path still makes
  // an item.
  EXPECT_EQ(f.world.ItemList.size(), 1u);
  EXPECT_NE(ReadText(folder.File("EC_Game.txt")).find("err V[99]"), std::string::npos);
}

// Needs cShot::Setup: the shots take the layout and link to their owner and
// (for the following kinds) to their target.
TEST_F(Summon, FireShotAddsLinkedShots) {
  const int index = AddChara(1, 3);
  block.nSummonNo = static_cast<std::int16_t>(index);
  SummonCharaVolley(f.world, Hero(), run, block);
  ASSERT_FALSE(f.world.CharaList.empty());
  cChara& enemy = f.world.CharaList.back();
  // The target link is set by hand at both ends, slot 1 of the hero and a back-reference in the
  // enemy, and the command then aims through that slot.
  Hero().m_Targets[1] = &enemy;
  enemy.m_BackRefs.push_back({&Hero(), 1});
  block.nTargetSlot = 1;
  block.nCount = 2;
  block.nSpeed = 40;
  const struct {
    int moveKind;
    bool follows;
  } cases[] = {{3, true}, {0, false}, {6, true}};
  for (const auto& c : cases) {
    // The references point at shots of the previous case, so they are cleared together with the
    // shots; left in place, they would dangle and also spoil the comparison of the lists below.
    f.world.m_Shots.clear();
    enemy.m_ShotRefs.clear();
    Hero().m_ShotRefs.clear();
    block.nMoveType = static_cast<std::int8_t>(c.moveKind);
    const int key = f.world.m_nNextShotKey;
    FireShot(f.world, Hero(), run, block);
    ASSERT_EQ(f.world.m_Shots.size(), 2u) << c.moveKind;
    EXPECT_EQ(f.world.m_nNextShotKey, key + 2);
    std::vector<ShotRefPair> owned, followed;
    int i = 0;
    for (cShot& s : f.world.m_Shots) {
      EXPECT_EQ(s.nKey, key + i++);
      EXPECT_EQ(s.pOwner, &Hero());
      EXPECT_EQ(s.pTarget, c.follows ? &enemy : nullptr) << c.moveKind;
      // A shot is entered with its owner under 4 and with its target under 0, in firing order. A
      // kind that doesn't follow leaves the enemy's list empty even though the command names a
      // target slot.
      owned.push_back({&s, 4});
      if (c.follows) followed.push_back({&s, 0});
    }
    EXPECT_EQ(Hero().m_ShotRefs, owned);
    EXPECT_EQ(enemy.m_ShotRefs, followed) << c.moveKind;
    EXPECT_EQ(f.world.m_Shots.front().dX, FrontX()) << "one dot past the hero";
  }
}

}  // namespace
