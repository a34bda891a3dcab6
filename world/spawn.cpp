// Spawning: characters and items from the stage's placements and from the
// summon commands, and the block changes of the block summon. Objects are
// built in place at the end of their list and dropped again when they are
// not kept, so a key is taken only by an object that stays.
#include <cstdint>

#include "core/numeric.h"
#include "data/command_params.h"
#include "data/stage.h"
#include "world/block_chara.h"
#include "world/cell_size.h"
#include "world/world.h"

namespace {

void ShiftEdges(cGameObj& o, double dx, double dy) {
  o.dX += dx;
  o.dX2 += dx;
  o.dY += dy;
  o.dY2 += dy;
}

// The copy offsets of copy i, on the edges and (unless the old rule is
// kept) on the start position.
void ApplyCopyOffset(cChara& c, const cCharaData& def, int i, int facing, const WorldCompat& compat) {
  const double dx = def.CopyOffsetX(i, facing);
  const double dy = def.CopyOffsetY(i, facing);
  ShiftEdges(c, dx, dy);
  if (!compat.bCompat768) {
    c.m_dStartX += dx;
    c.m_dStartY += dy;
  }
}

// False for a new copy outside the stage (the caller drops it); a copy
// inside is probed against the map and gets its hit rectangle.
bool SettleInStage(cChara& c) {
  if (!c.IsInsideStage(1)) return false;
  c.ProbeMapX();
  c.ProbeMapY();
  c.UpdateHitRect();
  return true;
}

}  // namespace

void World::SpawnPlacedCharacter(int tx, int ty, const cCharaData& placement, const cItem* held) {
  cCharaData def = placement;
  const double centreX = (tx + 10) * kCell + kHalfCell;
  const double centreY = (ty + 10) * kCell + kHalfCell;
  for (int i = 0; i <= def.nCopies; ++i) {
    cChara& c = CharaList.emplace_back();
    c.Setup(m_nNextCharaKey, def, held, centreX, centreY, i, nullptr, *m_Sources.pStage);
    CharaList.UpdateBlockStatus(c);
    c.PlaceAtTile(tx, ty);
    ApplyCopyOffset(c, def, i, def.nFacing, m_Compat);
    if (!SettleInStage(c)) {
      CharaList.pop_back();
      continue;
    }
    ++m_nNextCharaKey;
  }
}

void World::SpawnPlacedItem(int tx, int ty, const cItemDef& placement) {
  cItemDef def = placement;
  cItem& item = ItemList.emplace_back();
  item.Setup(m_nNextItemKey, def, 0, *m_Sources.pStage);
  item.PlaceAtTile(tx, ty);
  ShiftEdges(item, def.nOffsetX, def.nOffsetY);
  if (!item.IsInsideStage(1)) {
    ItemList.pop_back();
    return;
  }
  item.ClampX(2);
  item.ClampY(2);
  item.UpdateHitRect();
  ++m_nNextItemKey;
}

void World::SpawnCharacter(double x, double y, int group, int facing, int /*firerFacing*/, const cEdShot& block,
                           const cCharaData& def, cCharaBase* firer) {
  for (int i = 0; i <= def.nCopies; ++i) {
    cCharaData d = def;
    d.nFacing = static_cast<std::int8_t>(facing);
    d.nGroup = static_cast<std::int8_t>(group);
    if (block.bCharaOption) d.nScore = 0;
    cChara& c = CharaList.emplace_back();
    c.Setup(m_nNextCharaKey, d, nullptr, x + 16, y + 16, i, nullptr, *m_Sources.pStage);
    CharaList.UpdateBlockStatus(c);
    c.dX = x + c.geom.nOffX;
    c.dY = y + c.geom.nOffY;
    c.dX2 = c.dX + c.nHitW - 1;
    c.dY2 = c.dY + c.nHitH - 1;
    ApplyCopyOffset(c, d, i, facing, m_Compat);
    if (!SettleInStage(c) || IsBlockedAt(c)) {
      CharaList.pop_back();
      continue;
    }
    c.LinkTargets(firer);
    if (block.bRangeLimit) c.nLife = block.nRange * m_nSubSteps * 6;
    c.m_bNotifyParent = block.bNotifyOwner;
    c.m_byNotifyValue = block.nNotifyFlowId;
    if (static_cast<std::uint32_t>(c.nGroup) < m_CharaGroups.size())
      m_CharaGroups[static_cast<std::size_t>(c.nGroup)].push_back(&c);
    ++m_nNextCharaKey;
  }
}

void World::SpawnItem(double x, double y, int /*firerFacing*/, const cEdShot& block, const cItemDef& def) {
  cItemDef d = def;
  cItem& item = ItemList.emplace_back();
  item.Setup(m_nNextItemKey, d, 0, *m_Sources.pStage);
  item.dX = x + item.geom.nOffX + d.nOffsetX;
  item.dY = y + item.geom.nOffY + d.nOffsetY;
  item.dX2 = item.dX + item.nHitW - 1;
  item.dY2 = item.dY + item.nHitH - 1;
  if (item.IsInsideStage(1)) {
    item.ClampX(2);
    item.ClampY(2);
  }
  if (block.bRangeLimit) item.nLife = block.nRange * m_nSubSteps * 6;
  ++m_nNextItemKey;
}

// ---- block changes ----

namespace {

// The cell holds a visible block at this moment.
bool ShowsBlock(World& w, cMapCell& cell) {
  return cell.nGraphic != 0 && (!cell.HasConds() || w.Flow().CheckBlockAppearance(cell) != 0);
}

bool IsProtected(World& w, cMapCell& cell) {
  if (w.m_Compat.bCompat637) return cell.bProtected != 0;
  return ShowsBlock(w, cell) && cell.bProtected != 0;
}

// The empty cell stage building lays. Not the common palette's block 0: its
// reader gives it hit 1, which would leave an invisible wall.
void Erase(cMapCell& cell) { cell.Set(nullptr); }

}  // namespace

int World::ChangeBlock(double x, double y, int /*facing*/, const cEdShot& block, const cBlockData& def) {
  // The position is the top-left corner of a 32-dot object: its centre
  // picks the cell. Arithmetic shifts, so -1 stays -1.
  const int bx = DoubleToInt32(x + 16.5) >> kCellShift;
  const int by = DoubleToInt32(y + 16.5) >> kCellShift;
  cMapCell* found = CellAt(bx, by);
  if (!found || IsProtected(*this, *found)) return 0;
  cMapCell* cell = EditCellAt(bx, by);

  // 1 when the new block went in, 0 when an occupant refused it.
  auto place = [&]() {
    const bool refusable = block.bBlockOption1 || block.bBlockOption2;
    const cMapCell saved = refusable ? *cell : cMapCell{};
    cell->Set(std::make_shared<const cBlockData>(def));
    if (ProtectCellOccupants(*cell, bx, by, block) && refusable) {
      *cell = saved;
      return 0;
    }
    return 1;
  };

  switch (block.nBlockSummonMode) {
    case 0: return place();
    case 1: Erase(*cell); return 1;
    case 2: {
      const std::int64_t index = CellIndex(bx, by);
      for (std::int64_t done : m_VolleyCells)
        if (done == index) return 0;
      if (ShowsBlock(*this, *cell)) {
        Erase(*cell);
      } else if (!place()) {
        return 0;  // not recorded: another position of the volley may try again
      }
      m_VolleyCells.push_back(index);
      return 1;
    }
    default: return 0;
  }
}

int World::ProtectCellOccupants(cMapCell& cell, int bx, int by, const cEdShot& block) {
  // The inset keeps a character that only touches the next cell out.
  const double left = bx * kCell, right = bx * kCell + kCell - 0.1;
  const double top = by * kCell, bottom = by * kCell + kCell - 0.1;
  auto stands = [&](cCharaBase& c) {
    return CellHitAttr(cell, c.nGroup) != 0 && c.OverlapsRect(left, top, right, bottom);
  };
  for (cPlayer& p : Players) {
    if (p.m_bDead || !stands(p)) continue;
    p.m_nFlyChangeWait = 2;
    if (block.bBlockOption1) return 1;
  }
  for (cChara& c : CharaList) {
    if (!c.bPresent || c.m_bDead || !stands(c)) continue;
    c.m_nFlyChangeWait = 2;
    if (block.bBlockOption2) return 1;
  }
  return 0;
}

std::int8_t World::ProbeCorners(int bx1, int by1, int bx2, int by2, int group) {
  const int corners[4][2] = {{bx1, by1}, {bx2, by1}, {bx1, by2}, {bx2, by2}};
  // The first corner is the answer until a higher one comes: a hit value
  // below 0 from a damaged file still counts as a hit.
  std::int8_t best = HitAttrAt(corners[0][0], corners[0][1], group);
  for (int i = 1; i < 4; ++i) {
    const std::int8_t attr = HitAttrAt(corners[i][0], corners[i][1], group);
    if (attr > best) best = attr;
  }
  return best;
}

int World::IsBlockedAt(cCharaBase& c) {
  if (c.bFlying && c.byBlockMode == 0) return 0;
  if (ProbeCorners(c.nBlkX1, c.nBlkY1, c.nBlkX2, c.nBlkY2, c.nGroup) != 0) return 1;
  return OverlapsBlockChara(*this, c);
}
