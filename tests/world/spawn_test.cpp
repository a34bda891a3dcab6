// Spawning and block changes: group copies, the inside-stage test, summoned
// characters and items, and the three block summon modes with their guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/command_params.h"
#include "data/common_palette.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "tests/support/stage_grid.h"
#include "tests/support/stage_records.h"
#include "tests/support/world_fakes.h"
#include "world/world.h"

namespace {

// Builds a small world from text rows and checks what spawning and block changes leave in its
// lists, map cells and key counters. A test calls Build first, then sets flags or definitions,
// calls the spawn or change method, and reads CharaList, ItemList or CellAt. Build also starts the
// lists and keys afresh, so a loop can build again for each case. A ten-block margin surrounds the
// stage, so stage tile (x, y) is map cell (x + 10, y + 10). TileX does this shift in dots and
// serves both axes. ChangeBlocks adds ready-made block commands to the same fixture.
class Spawn : public ::testing::Test, public StageRecords {
 protected:
  WorldFixture f;

  // A built world on the rows; the hero stands in it.
  void Build(const std::vector<std::string>& rows, const GridOptions& options = {}) {
    // ASSERT_TRUE returns from the enclosing function without a value, so Build has to stay void.
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, options, &error)) << error;
    Install(f.world.m_Sources);
    f.world.SetStage(0, 1);
  }

  // A definition with just the fields these tests depend on. The casts match the narrow record
  // fields, so copies must fit in 8 bits and stepX in 16. A count of 0 still gives one character,
  // because copies are extra to the first.
  static cCharaData Def(int copies, int stepX) {
    cCharaData d;
    d.nGraphic = 2;
    d.nCopies = static_cast<std::int8_t>(copies);
    d.nCopyStepX = static_cast<std::int16_t>(stepX);
    d.nPlacement = -1;
    return d;
  }

  // Gives indexed access in list order. The pointers refer to the world's own characters, so take
  // them again after each Build.
  std::vector<const cChara*> Charas() const {
    std::vector<const cChara*> v;
    for (const cChara& c : f.world.CharaList) v.push_back(&c);
    return v;
  }

  // Top-left corner of a 32-dot object centred on stage tile (x, y).
  static double TileX(int x) { return (x + 10) * 32.0; }
};

TEST_F(Spawn, GroupPlacementMakesACopyPerIndexAtItsOffset) {
  for (int compat768 : {0, 1}) {
    Build({"P....", "....."});
    f.world.m_Compat.bCompat768 = compat768;
    // Two copies make three characters, indexes 0 to 2, with keys 1 to 3. At a step of 40 dots
    // they stand 0, 40 and 80 dots from the first.
    f.world.SpawnPlacedCharacter(1, 0, Def(2, 40), nullptr);
    const auto c = Charas();
    ASSERT_EQ(c.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c[static_cast<std::size_t>(i)]->nKey, 1 + i);
      EXPECT_EQ(c[static_cast<std::size_t>(i)]->nClone, i);
      EXPECT_EQ(c[static_cast<std::size_t>(i)]->dX - c[0]->dX, 40.0 * i);
    }
    // The flag changes only the remembered start position, not where a copy stands. With it on,
    // the copies share the first one's start. With it off, the third starts 80 dots further on,
    // matching its dX.
    EXPECT_EQ(c[2]->m_dStartX - c[0]->m_dStartX, compat768 ? 0.0 : 80.0) << compat768;
    EXPECT_TRUE(f.world.m_CharaGroups[1].empty()) << "stage building files placed characters itself";
  }
}

TEST_F(Spawn, CopiesOutsideTheMapAreDroppedAndTakeNoKey) {
  Build({"P....", "....."});  // 25 blocks with the margins: 800 dots
  // Tile 0 lies at dot 320, so the steps lead to about 320, 720 and 1120, and the last is past the
  // 800-dot edge. The two kept characters use keys 1 and 2, which leaves 3 as the next key.
  f.world.SpawnPlacedCharacter(0, 0, Def(2, 400), nullptr);
  EXPECT_EQ(f.world.CharaList.size(), 2u);
  EXPECT_EQ(f.world.m_nNextCharaKey, 3);
  f.world.SpawnPlacedCharacter(0, 0, Def(-1, 0), nullptr);
  EXPECT_EQ(f.world.CharaList.size(), 2u) << "a negative copy count makes none";
  // Placing an item keeps it in the map; its offsets can still take it out.
  cItemDef far;
  // About 320 - 400 = -80 dots, left of the map. The dropped item leaves the key counter at 0,
  // where item keys begin; character keys begin at 1.
  far.nOffsetX = -400;
  f.world.SpawnPlacedItem(0, 0, far);
  EXPECT_TRUE(f.world.ItemList.empty());
  EXPECT_EQ(f.world.m_nNextItemKey, 0);
}

TEST_F(Spawn, PlacedItemTakesItsOffsets) {
  Build({"P....", "....."});
  cItemDef d;
  d.nOffsetX = 5;
  d.nOffsetY = -3;
  f.world.SpawnPlacedItem(2, 1, cItemDef());
  f.world.SpawnPlacedItem(2, 1, d);
  ASSERT_EQ(f.world.ItemList.size(), 2u);
  const cItem& plain = f.world.ItemList.front();
  const cItem& moved = f.world.ItemList.back();
  EXPECT_EQ(moved.dX - plain.dX, 5.0);
  EXPECT_EQ(moved.dY - plain.dY, -3.0);
  // The plain item took key 0, so the second one has key 1.
  EXPECT_EQ(moved.nKey, 1);
}

TEST_F(Spawn, SummonedCharacterTakesTheCommandsSettings) {
  GridOptions o;
  o.nLevel = 2;
  Build({"P....", "....."}, o);
  cEdShot block;
  block.bCharaOption = 1;
  block.bRangeLimit = 1;
  block.nRange = 5;
  block.bNotifyOwner = 1;
  block.nNotifyFlowId = 7;
  cCharaData d = Def(0, 0);
  d.nScore = 100;
  cPlayer& hero = f.world.Hero();
  // The arguments after the position are group 3 and facing 1; both overwrite what the definition
  // holds. The last argument becomes the parent, and null is allowed, as the second summon below
  // shows.
  f.world.SpawnCharacter(TileX(2), TileX(0), 3, 1, 0, block, d, &hero);
  ASSERT_EQ(f.world.CharaList.size(), 1u);
  const cChara& c = f.world.CharaList.front();
  EXPECT_EQ(c.nKey, 1);
  EXPECT_EQ(c.m_Def.nGroup, 3);
  EXPECT_EQ(c.m_Def.nFacing, 1);
  // bCharaOption removes the score of 100 from the summoned copy. The second summon, with the
  // option off, keeps it.
  EXPECT_EQ(c.m_Def.nScore, 0);
  // The range limit becomes a lifetime of range * stage level * 6: 5 * 2 * 6 = 60.
  EXPECT_EQ(c.nLife, 5 * 2 * 6);
  EXPECT_EQ(c.m_bNotifyParent, 1);
  EXPECT_EQ(c.m_byNotifyValue, 7);
  EXPECT_EQ(c.m_pParent, &hero);
  EXPECT_EQ(c.m_Targets[0], &hero);
  EXPECT_EQ(c.dX, TileX(2) + c.geom.nOffX);
  // The group list must hold this one character and nothing else. It stores non-const base
  // pointers, hence the cast for the comparison.
  EXPECT_EQ(f.world.m_CharaGroups[3], (std::list<cCharaBase*>{const_cast<cChara*>(&c)}));

  block.bCharaOption = 0;
  block.bRangeLimit = 0;
  f.world.SpawnCharacter(TileX(3), TileX(0), 3, 0, 0, block, d, nullptr);
  EXPECT_EQ(f.world.CharaList.back().m_Def.nScore, 100);
  EXPECT_EQ(f.world.CharaList.back().m_pParent, nullptr);
}

TEST_F(Spawn, SummonIntoABlockOrABlockCharacterIsUndone) {
  Build({"P.....", "..#...", "......"});
  const cEdShot block;
  cCharaData walker = Def(0, 0);
  cCharaData flyer = Def(0, 0);
  flyer.nMoveMode = 1;  // flies through blocks
  cCharaData blockChara = Def(0, 0);
  blockChara.bBlockChara = 1;

  f.world.SpawnCharacter(TileX(2), TileX(1), 1, 0, 0, block, walker, nullptr);
  EXPECT_TRUE(f.world.CharaList.empty());
  // An undone summon gives its key back, so the next character kept is still number 1.
  EXPECT_EQ(f.world.m_nNextCharaKey, 1);
  f.world.SpawnCharacter(TileX(2), TileX(1), 1, 0, 0, block, flyer, nullptr);
  EXPECT_EQ(f.world.CharaList.size(), 1u);

  f.world.SpawnCharacter(TileX(4), TileX(2), 1, 0, 0, block, blockChara, nullptr);
  ASSERT_EQ(f.world.CharaList.size(), 2u);
  // Presence is set by hand here because the block character only counts as an obstacle while it
  // is present.
  f.world.CharaList.back().bPresent = 1;
  f.world.SpawnCharacter(TileX(4), TileX(2), 1, 0, 0, block, walker, nullptr);
  EXPECT_EQ(f.world.CharaList.size(), 2u) << "overlaps the block character";
  // The refused walker is gone from the list, so back() is still the block character.
  f.world.CharaList.back().bPresent = 0;
  f.world.SpawnCharacter(TileX(4), TileX(2), 1, 0, 0, block, walker, nullptr);
  EXPECT_EQ(f.world.CharaList.size(), 3u) << "an absent block character takes no part";
  // Three of the five summons were kept, with keys 1 to 3.
  EXPECT_EQ(f.world.m_nNextCharaKey, 4);
}

TEST_F(Spawn, ABlockWithANegativeHitValueStillBlocksASummon) {
  cBlockData broken = GridBlock(1);
  broken.nHit = -1;  // 255 in a damaged file
  GridOptions o;
  o.legend.blocks['b'] = broken;
  Build({"P.....", "..b...", "......"}, o);
  f.world.SpawnCharacter(TileX(2), TileX(1), 1, 0, 0, cEdShot(), Def(0, 0), nullptr);
  EXPECT_TRUE(f.world.CharaList.empty());
  // The highest corner value has to start below -1 or from the first corner. Starting from 0 would
  // hide the negative hit and let the summon through.
  EXPECT_EQ(f.world.ProbeCorners(12, 11, 12, 11, 0), -1);
  // Cell (13, 11) is empty and gives 0, which beats -1.
  EXPECT_EQ(f.world.ProbeCorners(12, 11, 13, 11, 0), 0) << "a higher corner still wins";
}

TEST_F(Spawn, SummonedItemIsKeptEvenOutsideTheStage) {
  Build({"P....", "....."});
  cEdShot block;
  block.bRangeLimit = 1;
  block.nRange = 2;
  cItemDef d;
  d.nOffsetX = 4;
  f.world.SpawnItem(TileX(1), TileX(0), 0, block, d);
  // Placed items are dropped outside the map, but a summoned one stays and takes the next key even
  // this far out.
  f.world.SpawnItem(-5000, -5000, 0, cEdShot(), d);
  ASSERT_EQ(f.world.ItemList.size(), 2u);
  const cItem& item = f.world.ItemList.front();
  EXPECT_EQ(item.dX, TileX(1) + item.geom.nOffX + 4);
  // The same lifetime rule as for characters: range 2 * level 1 * 6 = 12.
  EXPECT_EQ(item.nLife, 2 * 1 * 6);
  EXPECT_EQ(f.world.ItemList.back().dX, -5000 + item.geom.nOffX + 4);
  EXPECT_EQ(f.world.m_nNextItemKey, 2);
}

// ---- block changes ----

class ChangeBlocks : public Spawn {
 protected:
  // Hit 2 sets a changed cell apart from the grid's ordinary solid blocks, which have hit 1.
  cBlockData deadly = GridBlock(2);
  cEdShot place, erase, toggle;

  void SetUp() override {
    place.nBlockSummonMode = 0;
    erase.nBlockSummonMode = 1;
    toggle.nBlockSummonMode = 2;
  }

  // Counts over the whole map, so a write that lands in a wrong cell shows up as well as a missing
  // one.
  int CountHit(int hit) const {
    int n = 0;
    f.world.MapCells.ForEach([&](const cMapCell& cell) { n += cell.nHit == hit; });
    return n;
  }
};

TEST_F(ChangeBlocks, ThePositionPicksTheCellAndNothingAliases) {
  // 12 wide: pitch 32, so column 32 would be column 0 of the next row.
  const struct {
    double x;
    int column;  // -1: ignored
  } cases[] = {{-17.0, 0}, {15.4, 0}, {15.6, 1}, {-50.0, -1}, {32 * 32 - 16.0, -1}, {31 * 32 - 16.0, 31}};
  for (const auto& k : cases) {
    Build({"P...........", "............"});
    const double y = 11 * 32 - 16;
    EXPECT_EQ(f.world.ChangeBlock(k.x, y, 0, place, deadly), k.column >= 0 ? 1 : 0) << k.x;
    EXPECT_EQ(CountHit(2), k.column >= 0 ? 1 : 0) << k.x;
    if (k.column >= 0) {
      EXPECT_EQ(f.world.CellAt(k.column, 11)->nHit, 2) << k.x;
    }
  }
}

TEST_F(ChangeBlocks, PlacingCopiesTheDefinitionAndLeavesSharingCellsAlone) {
  Build({"P.....", "######"});
  cMapCell& cell = *f.world.CellAt(12, 11);
  // The '#' cells of a stage share one definition. A change has to give the cell a definition of
  // its own, or every other '#' would turn deadly too.
  const auto shared = cell.pBlock;
  cell.byLatch = 1;
  deadly.strName = "spikes";
  f.world.ChangeBlock(TileX(2), TileX(1), 0, place, deadly);
  EXPECT_EQ(cell.nHit, 2);
  EXPECT_EQ(cell.Block().strName, "spikes");
  // The latch belonged to the old block and must not carry over to the new one.
  EXPECT_EQ(cell.byLatch, 0);
  EXPECT_NE(cell.pBlock, shared);
  EXPECT_EQ(f.world.CellAt(11, 11)->pBlock, shared);
  EXPECT_EQ(shared->nHit, 1) << "the shared definition is never written";

  f.world.ChangeBlock(TileX(3), TileX(1), 0, erase, deadly);
  EXPECT_EQ(f.world.HitAttrAt(13, 11, 0), 0) << "erased to an empty cell";
}

// The common palette's block 0 has hit 1 as its reader leaves it: a copy of
// it in an erased cell would be an invisible wall.
TEST_F(ChangeBlocks, ErasingLeavesTheEmptyCellStageBuildingLays) {
  // These two checks guard the test itself: if palette block 0 had hit 0, copying it into the cell
  // would look the same as emptying it.
  ASSERT_EQ(palette.vecBlocks.at(0).nHit, 1);
  ASSERT_EQ(palette.vecBlocks.at(0).nGraphic, 0);
  const struct {
    const char* name;
    const cEdShot& block;
  } cases[] = {{"erase", erase}, {"toggle", toggle}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Build({"P.....", ".#####"});
    const cMapCell built = *f.world.CellAt(10, 11);
    ASSERT_TRUE(built == cMapCell{}) << "stage building leaves a default cell where no block is";
    // Both modes erase here because the cell is solid. The deadly definition is passed along but
    // must not show up in the cell.
    ASSERT_EQ(f.world.ChangeBlock(TileX(2), TileX(1), 0, k.block, deadly), 1);
    const cMapCell& cell = *f.world.CellAt(12, 11);
    EXPECT_TRUE(cell == built);
    EXPECT_EQ(cell.Block().nHit, 0);
    for (int group = 0; group < World::kGroups; ++group) {
      EXPECT_EQ(f.world.ProbeCorners(12, 11, 12, 11, group), 0) << "nothing solid for group " << group;
    }
  }
}

TEST_F(ChangeBlocks, ToggleChangesACellOncePerVolley) {
  Build({"P.....", "#....."});
  f.world.ChangeBlock(TileX(0), TileX(1), 0, toggle, deadly);
  // The first call recorded the cell in m_VolleyCells, so this one does nothing. Without the
  // record, overlapping shots of one volley would undo each other.
  f.world.ChangeBlock(TileX(0), TileX(1), 0, toggle, deadly);
  EXPECT_EQ(f.world.HitAttrAt(10, 11, 1), 0) << "erased once, not put back";
  f.world.ChangeBlock(TileX(1), TileX(1), 0, toggle, deadly);
  EXPECT_EQ(f.world.HitAttrAt(11, 11, 1), 2) << "an empty cell gets the block";
  EXPECT_EQ(f.world.m_VolleyCells.size(), 2u);
  // Emptying the record is what begins a new volley.
  f.world.m_VolleyCells.clear();
  f.world.ChangeBlock(TileX(1), TileX(1), 0, toggle, deadly);
  EXPECT_EQ(f.world.HitAttrAt(11, 11, 1), 0) << "the next volley toggles it back";
}

TEST_F(ChangeBlocks, ProtectedCellsStay) {
  const struct {
    // Protection holds outright with compat637 on. With it off, a block with graphic 0 is
    // replaced, and one with a graphic stays if it has no conditions or if its conditions hold.
    int compat637, graphic, conds, holds, stays;
  } cases[] = {{1, 0, 0, 1, 1}, {0, 0, 0, 1, 0}, {0, 1, 0, 1, 1}, {0, 1, 1, 0, 0}, {0, 1, 1, 1, 1}};
  for (const auto& k : cases) {
    cBlockData guarded = GridBlock(1);
    guarded.nGraphic = static_cast<std::int16_t>(k.graphic);
    guarded.bProtected = 1;
    if (k.conds) guarded.vecConds.push_back(cCond());
    GridOptions o;
    o.legend.blocks['G'] = guarded;
    Build({"P.", "G."}, o);
    f.world.m_Compat.bCompat637 = k.compat637;
    // The fake flow returns this value as the outcome of the block's conditions.
    f.flow.nAppearanceResult = k.holds;
    f.world.ChangeBlock(TileX(0), TileX(1), 0, place, deadly);
    EXPECT_EQ(f.world.CellAt(10, 11)->nHit, k.stays ? 1 : 2) << k.compat637 << k.graphic << k.conds << k.holds;
  }
}

TEST_F(ChangeBlocks, OccupantsGetTheSqueezeWaitAndMayRefuse) {
  const struct {
    double offset;  // hero x1 from the cell's left edge
    int refuse, inCell;
  } cases[] = {{31.95, 1, 0}, {31.85, 0, 1}, {31.85, 1, 1}, {-31.0, 1, 1}, {-32.0, 1, 0}};
  for (const auto& k : cases) {
    Build({"P.....", "......"});
    cPlayer& hero = f.world.Hero();
    // Zeroed so that a 2 afterwards can only come from the block change.
    hero.m_nFlyChangeWait = 0;
    hero.dX = TileX(2) + k.offset;
    hero.dX2 = hero.dX + 31;
    hero.dY = TileX(1);
    hero.dY2 = hero.dY + 31;
    cEdShot b = toggle;
    b.bBlockOption1 = static_cast<std::int8_t>(k.refuse);
    f.world.ChangeBlock(TileX(2), TileX(1), 0, b, deadly);
    const bool placed = f.world.CellAt(12, 11)->nHit == 2;
    // The wait is given to an occupant whether or not the placement is then refused.
    EXPECT_EQ(hero.m_nFlyChangeWait, k.inCell ? 2 : 0) << k.offset;
    EXPECT_EQ(placed, !(k.refuse && k.inCell)) << k.offset;
    // A refused placement is not recorded: the same volley may try again.
    EXPECT_EQ(f.world.m_VolleyCells.size(), placed ? 1u : 0u) << k.offset;
  }
}

TEST_F(ChangeBlocks, StageCharactersRefuseByTheirOwnFlagWhenPresent) {
  Build({"P.....", "......"});
  f.world.SpawnCharacter(TileX(3), TileX(1), 1, 0, 0, cEdShot(), Def(0, 0), nullptr);
  ASSERT_EQ(f.world.CharaList.size(), 1u);
  cChara& c = f.world.CharaList.front();
  cEdShot b = place;
  // bBlockOption1 lets only the hero refuse, so the block is placed on the character, which still
  // gets the wait. bBlockOption2 below is the flag for stage characters.
  b.bBlockOption1 = 1;  // the player flag does not cover stage characters
  c.bPresent = 1;
  f.world.ChangeBlock(TileX(3), TileX(1), 0, b, deadly);
  EXPECT_EQ(f.world.CellAt(13, 11)->nHit, 2);
  EXPECT_EQ(c.m_nFlyChangeWait, 2);

  b.bBlockOption2 = 1;
  // A copy, not a reference, so it keeps the old state while the change is tried and undone.
  const cMapCell before = *f.world.CellAt(13, 10);
  // Moves the character up one tile, to a cell that the first change did not touch.
  c.dY -= 32;
  c.dY2 -= 32;
  f.world.ChangeBlock(TileX(3), TileX(0), 0, b, deadly);
  EXPECT_EQ(f.world.CellAt(13, 10)->pBlock, before.pBlock) << "refused: the old cell is back";
  c.bPresent = 0;
  f.world.ChangeBlock(TileX(3), TileX(0), 0, b, deadly);
  EXPECT_EQ(f.world.CellAt(13, 10)->nHit, 2) << "an absent character does not refuse";
}

}  // namespace

namespace {

TEST_F(Spawn, CornerProbeAsksEveryCornerInItsOrderAndTakesTheHighest) {
  GridOptions o;
  cBlockData conditional = GridBlock(1);
  conditional.vecConds.push_back(cCond());
  cBlockData conditionalDeadly = GridBlock(2);
  conditionalDeadly.vecConds.push_back(cCond());
  o.legend.blocks['c'] = conditional;
  o.legend.blocks['x'] = conditionalDeadly;
  Build({"P..", ".cc", ".xc"}, o);
  // Drops checks recorded while the stage was built, so that only those of the probe are compared.
  f.flow.appearanceChecks.clear();
  // The hit of 2 is at the third corner, lower left, yet the fourth is still asked. Corners go
  // left to right, upper row first.
  EXPECT_EQ(f.world.ProbeCorners(11, 11, 12, 12, 0), 2);
  const std::vector<const cMapCell*> order = {f.world.CellAt(11, 11), f.world.CellAt(12, 11), f.world.CellAt(11, 12),
                                              f.world.CellAt(12, 12)};
  EXPECT_EQ(f.flow.appearanceChecks, order) << "all four, even after a hit";
  // With the conditions failing, none of the four blocks counts, so the probe finds nothing solid.
  f.flow.nAppearanceResult = 0;
  EXPECT_EQ(f.world.ProbeCorners(11, 11, 12, 12, 0), 0);
}

}  // namespace
