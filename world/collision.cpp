// Block-map collision. Every probe goes through World::CellAt and
// World::CellHitAttr: an out-of-map point reads as empty, and a block with
// appearance conditions is checked once per probe point, in probe order,
// because the check may draw random numbers and set a latch.
#include "world/collision.h"

#include <cstdint>
#include <cstdlib>

#include "core/numeric.h"
#include "data/stage.h"
#include "platform/video/screen_geometry.h"
#include "sound/system_sounds.h"
#include "world/cell_size.h"
#include "world/contacts.h"
#include "world/damage.h"

namespace {

constexpr int kAirStepsPerFrame = 8;  // frames without floor before the air counts
constexpr int kItemCooldownFrames = 60;
constexpr int kSnapLookBelow = 4;  // dots under the feet at the next position
constexpr double kSnapSpeedPerFrame = 7;

enum StandEffect { kStandJump = 1, kStandNoJump = 2, kStandSpeed = 3, kStandLeft = 4, kStandRight = 5 };

int Trunc(double v) { return DoubleToInt32(v); }

bool PassesBlocks(const cGameObj& c) { return c.bFlying && c.byBlockMode == 0; }
bool FliesHittingBlocks(const cGameObj& c) { return c.bFlying && c.byBlockMode == 1; }
bool DiesOnBlocks(const cGameObj& c) { return c.bFlying && c.byBlockMode == 2; }

// Deadly blocks kill everything that is not computer-controlled; a computer
// character takes them as solid.
bool KilledBy(const cGameObj& c, int attr) { return attr == 2 && c.nCtrl != 1; }
bool SolidFor(const cGameObj& c, int attr) { return attr == 1 || (attr == 2 && c.nCtrl == 1); }

// The landing condition shared by the floor tests: a walker that rises
// through a floor line is left alone unless the old rule is kept.
bool MayLand(const World& world, const cCharaBase& c) { return world.m_Compat.bCompat677 || c.bFlying || c.dVY >= 0; }

int GiantScale(const cCharaBase& c) { return c.m_Def.nGiantScale; }

// The running choice of a probe line. Attributes below 0 (a damaged file)
// never win, so a line of only such cells reads as none.
class ProbeChoice {
 public:
  explicit ProbeChoice(int centre = 0) : m_nCentre(centre) {}
  // A vertical line: the first of equal maxima wins.
  void OfferVertical(World& world, int group, int col, int row) {
    cMapCell* cell = world.CellAt(col, row);
    const std::int8_t attr = cell ? world.CellHitAttr(*cell, group) : 0;
    if (attr > m_nBest) Take(cell, col, row, attr, 0);
  }
  // A horizontal line: among equal maxima the point nearest the centre,
  // the first on a tie.
  void OfferHorizontal(World& world, int group, int x, int row) {
    const int col = x >> kCellShift;
    cMapCell* cell = world.CellAt(col, row);
    const std::int8_t attr = cell ? world.CellHitAttr(*cell, group) : 0;
    // Wrapped probes of a damaged file's hit size lie far apart: the distance is taken in 64 bits.
    const std::int64_t dist = std::llabs(std::int64_t{x} - m_nCentre);
    if (attr > m_nBest || (attr == m_nBest && m_nBest >= 0 && dist < m_nBestDist)) Take(cell, col, row, attr, dist);
  }
  CellProbe Result() const { return m_nBest < 0 ? CellProbe{} : m_Result; }
  // The chosen cell as a character keeps it: its own cell, never the map's
  // shared empty one, so that it reads what is later put there and tells
  // itself apart from other cells as a map of its own cells would.
  cMapCell* KeptCell(World& world) const {
    cMapCell* cell = Result().pCell;
    return cell && world.MapCells.IsShared(*cell) ? world.EditCellAt(m_nCol, m_nRow) : cell;
  }

 private:
  void Take(cMapCell* cell, int col, int row, std::int8_t attr, std::int64_t dist) {
    m_Result = {cell, attr};
    m_nCol = col;
    m_nRow = row;
    m_nBest = attr;
    m_nBestDist = dist;
  }
  int m_nCentre;
  int m_nBest = -1;
  std::int64_t m_nBestDist = 0;
  int m_nCol = 0;
  int m_nRow = 0;
  CellProbe m_Result;
};

// The floor cell under a character: among probes along its bottom line
// the highest hit value, the one nearest the middle on a tie.
ProbeChoice FloorChoice(World& world, const cCharaBase& c) {
  // A scale below 1 would leave a single point and a zero spacing divisor.
  const int scale = GiantScale(c) < 1 ? 1 : GiantScale(c);
  const int count = (scale & 1) ? scale + 2 : scale + 1;
  const int spacing = c.nHitW / (count - 1);
  const int x1 = Trunc(c.dX), x2 = Trunc(c.dX2);
  const int row = Trunc(c.dY2) >> kCellShift;
  ProbeChoice choice(WrapAdd32(x1, x2) >> 1);
  for (int i = 0; i < count - 1; ++i)
    choice.OfferHorizontal(world, c.nGroup, WrapAdd32(x1, WrapMul32(i, spacing)), row);
  choice.OfferHorizontal(world, c.nGroup, x2, row);
  return choice;
}

// ---- walls ----

struct WallSide {
  int bRight;
  std::int32_t cCharaBase::*pEdge;
  int nTrigger;
};
constexpr WallSide kLeftWall{0, &cCharaBase::m_bEdgeLeft, kTrigBlockLeft};
constexpr WallSide kRightWall{1, &cCharaBase::m_bEdgeRight, kTrigBlockRight};

int HitWall(World& world, cCharaBase& c, const WallSide& side) {
  if (PassesBlocks(c)) return 0;
  const int x = Trunc(side.bRight ? c.dX2 : c.dX);
  const CellProbe p = ProbeLine(world, c, x, Trunc(c.dY), x, Trunc(c.dY2));
  if (KilledBy(c, p.nAttr)) return 2;
  if (!SolidFor(c, p.nAttr)) return 0;
  if (DiesOnBlocks(c)) return 2;
  c.*side.pEdge = 1;
  c.dAX = 0;
  // Whole dots only: the fraction of the position stays.
  if (side.bRight)
    c.dX -= (Trunc(c.dX2) & (kCell - 1)) + 1;
  else
    c.dX += kCell - (Trunc(c.dX) & (kCell - 1));
  c.ProbeMapX();
  c.m_nLastHitSide = side.bRight;
  const int triggers[] = {kTrigHitBlock, kTrigBlockSide, side.nTrigger};
  for (int trigger : triggers) c.FireFlows(trigger);
  return 0;
}

// Two tests in order; the first death ends it, else the second's result.
int InOrder(World& world, cCharaBase& c, int (*first)(World&, cCharaBase&), int (*second)(World&, cCharaBase&)) {
  if (first(world, c) == 2) return 2;
  return second(world, c);
}

// ---- floor and ceiling ----

cMapCell* FloorCellFor(World& world, const cCharaBase& c, cMapCell* probed) {
  return c.nCtrl == 0 ? FloorChoice(world, c).KeptCell(world) : probed;
}

void CountAirStep(World& world, cCharaBase& c) {
  c.m_pFootCell = nullptr;
  if (c.m_nAirCount < INT32_MAX) ++c.m_nAirCount;
  if (c.m_nAirCount != kAirStepsPerFrame * world.m_nSubSteps) return;
  if (c.nCtrl == 0) {
    if (c.m_bOnChara) return;
    if (auto* hero = dynamic_cast<cPlayer*>(&c)) hero->m_bMayRise = 1;
  }
  c.m_bFalling = 1;
}

CellProbe BottomLine(World& world, const cCharaBase& c) {
  const int y = Trunc(c.dY2);
  return ProbeLine(world, c, Trunc(c.dX), y, Trunc(c.dX2), y);
}

CellProbe TopLine(World& world, const cCharaBase& c) {
  const int y = Trunc(c.dY);
  return ProbeLine(world, c, Trunc(c.dX), y, Trunc(c.dX2), y);
}

// ---- floor effects ----

void StartStandEffect(World& world, cPlayer& hero, const cBlockData& block) {
  switch (block.nStandEffect) {
    case kStandJump:
      world.Sound().PlaySystemSound(kSoundJumpBlock);
      hero.dVY = hero.JumpSpeedForHbl(static_cast<std::int8_t>(block.nStandValue));
      hero.m_bJumping = hero.m_bJumpTop = 1;
      hero.m_bMayRise = 0;
      hero.m_nJumpHold = cCharaBase::StepsToApex(hero.dVY);
      break;
    case kStandNoJump: hero.m_bNoJumpFloor = 1; break;
    case kStandSpeed:
      hero.m_nFloorEffect = kStandSpeed;
      hero.m_dFloorValue = block.nStandValue * 0.01;
      hero.m_nFloorEffectSteps = world.m_nSubSteps;
      break;
    case kStandLeft:
    case kStandRight:
      hero.m_nFloorEffect = block.nStandEffect;
      hero.m_dFloorValue = block.nStandValue * 0.1 / world.m_dStepFactor;
      hero.m_nFloorEffectSteps = world.m_nSubSteps;
      break;
    default: break;
  }
  if (block.nStandEffect != kStandNoJump) hero.m_bNoJumpFloor = 0;
}

void RunFloorEffect(cPlayer& hero) {
  switch (hero.m_nFloorEffect) {
    case kStandSpeed: hero.dVX *= hero.m_dFloorValue; break;
    case kStandLeft:
      hero.dVX -= hero.m_dFloorValue;
      if (hero.dAX > 0) hero.dAX = 0;
      break;
    case kStandRight:
      hero.dVX += hero.m_dFloorValue;
      if (hero.dAX < 0) hero.dAX = 0;
      break;
    default: break;
  }
}

// The cell the hero stands on when it counts: present and not empty for it.
cMapCell* StandingCell(World& world, cPlayer& hero) {
  cMapCell* cell = hero.m_pFootCell;
  return cell && world.CellHitAttr(*cell, hero.nGroup) != 0 ? cell : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Probes

CellProbe ProbeLine(World& world, const cCharaBase& c, int x1, int y1, int x2, int y2) {
  const int n = GiantScale(c) + 1;
  if (n <= 0) return {};
  if (x1 == x2) {
    ProbeChoice choice;
    const int col = x1 >> kCellShift;
    // A file's hit size may be any 32-bit value: the probes wrap as 32-bit sums.
    const int step = WrapSub32(c.nBaseHitH, 1);
    for (int i = 0; i < n; ++i)
      choice.OfferVertical(world, c.nGroup, col, WrapAdd32(y1, WrapMul32(i, step)) >> kCellShift);
    return choice.Result();
  }
  if (y1 == y2) {
    ProbeChoice choice(WrapAdd32(x1, x2) >> 1);
    const int row = y1 >> kCellShift;
    const int step = WrapSub32(c.nBaseHitW, 1);
    for (int i = 0; i < n; ++i) choice.OfferHorizontal(world, c.nGroup, WrapAdd32(x1, WrapMul32(i, step)), row);
    return choice.Result();
  }
  return {};
}

CellProbe FindFloorCell(World& world, const cCharaBase& c) { return FloorChoice(world, c).Result(); }

// ---------------------------------------------------------------------------
// Walls

int HitWallLeft(World& world, cCharaBase& c) { return HitWall(world, c, kLeftWall); }

int HitWallRight(World& world, cCharaBase& c) { return HitWall(world, c, kRightWall); }

int HitWallsX(World& world, cCharaBase& c) {
  if (PassesBlocks(c)) return 0;
  if (FliesHittingBlocks(c) || c.dVX > 0) return InOrder(world, c, HitWallRight, HitWallLeft);
  return InOrder(world, c, HitWallLeft, HitWallRight);
}

int TestWallDeathX(World& world, cCharaBase& c) {
  if (PassesBlocks(c)) return 0;
  return InOrder(world, c, HitWallRight, HitWallLeft) == 2 ? 2 : 0;
}

// ---------------------------------------------------------------------------
// Floor and ceiling

int HitFloor(World& world, cCharaBase& c) {
  if (PassesBlocks(c)) return 0;
  const CellProbe p = BottomLine(world, c);
  c.m_pFootCell = p.pCell;
  switch (p.nAttr) {
    case 0: CountAirStep(world, c); return 0;
    case 1:
      if (DiesOnBlocks(c)) return 2;
      if (!MayLand(world, c)) return 0;
      c.m_pFootCell = FloorCellFor(world, c, c.m_pFootCell);
      c.m_pLastBlock = c.m_pFootCell;
      c.OnLanded();
      return 0;
    case 2:
      c.m_pLastBlock = c.m_pFootCell;
      if (c.nCtrl != 1 || DiesOnBlocks(c)) return 2;
      if (MayLand(world, c)) c.OnLanded();
      return 0;
    default: return 0;
  }
}

int HitCeiling(World& world, cCharaBase& c) {
  if (PassesBlocks(c)) return 0;
  const CellProbe p = TopLine(world, c);
  if (KilledBy(c, p.nAttr)) return 2;
  if (!SolidFor(c, p.nAttr)) return 0;
  if (DiesOnBlocks(c)) return 2;
  c.OnHitCeiling();
  return 0;
}

int HitFloorCeilingY(World& world, cCharaBase& c) {
  if (PassesBlocks(c)) return 0;
  c.m_pFootCell = nullptr;
  if (FliesHittingBlocks(c) || c.dVY > 0) return InOrder(world, c, HitFloor, HitCeiling);
  return InOrder(world, c, HitCeiling, HitFloor);
}

int CheckFootAndHead(World& world, cCharaBase& c) {
  if (PassesBlocks(c)) return 0;
  const CellProbe foot = BottomLine(world, c);
  if (foot.nAttr == 1) {
    if (DiesOnBlocks(c)) return 2;
    if (!world.m_Compat.bCompat677 && !c.bFlying && c.dVY < 0) return 0;
    c.m_pFootCell = c.m_pLastBlock = FloorCellFor(world, c, foot.pCell);
    c.OnLanded();
  } else if (foot.nAttr == 2) {
    c.m_pFootCell = c.m_pLastBlock = FloorCellFor(world, c, foot.pCell);
    if (c.nCtrl != 1 || DiesOnBlocks(c)) return 2;
    if (!MayLand(world, c)) return 0;
    c.OnLanded();
  }
  const CellProbe head = TopLine(world, c);
  if (head.nAttr == 0) return 0;
  if (KilledBy(c, head.nAttr) || DiesOnBlocks(c)) return 2;
  c.OnHitCeiling();
  return 0;
}

// ---------------------------------------------------------------------------
// The hero in a scrolling view

void KeepPlayerInViewX(World& world, cPlayer& hero) {
  const cScrollAxis& axis = world.ScrollX;
  if (!axis.bAuto && !hero.bFlying) return;
  hero.UpdateScreenRect();
  if (hero.geom.nScrX1 + hero.geom.nOffX < 0) {
    hero.m_bEdgeLeft = 1;
    hero.dX = axis.dPos;
    hero.ProbeMapX();
  } else if (hero.geom.nScrX2 - hero.geom.nOffX + 1 >= kScreenWidth) {
    hero.m_bEdgeRight = 1;
    hero.dX = axis.dPos + kScreenWidth - hero.nHitW - 1;
    hero.ProbeMapX();
  }
}

int KeepPlayerInViewY(World& world, cPlayer& hero) {
  const cScrollAxis& axis = world.ScrollY;
  if (!axis.bAuto && !hero.bFlying) return 0;
  hero.UpdateScreenRect();
  if (hero.geom.nScrY1 + hero.geom.nOffY < 0) {
    hero.m_bEdgeTop = 1;
    hero.dY = axis.dPos;
    hero.ProbeMapY();
    return 0;
  }
  if (hero.geom.nScrY2 - hero.geom.nOffY + 1 >= kScreenHeight) {
    hero.m_bEdgeBottom = 1;
    hero.dY = axis.dPos + kScreenHeight - hero.nHitH - 1;
    hero.ProbeMapY();
    // Pushed out through the bottom of a view that scrolls by itself.
    return hero.bFlying ? 0 : 2;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Standing

void SnapToGround(World& world, cCharaBase& c) {
  if (world.m_Compat.bCompat793) {
    if (c.dVY >= 0) c.dVY += 1;
    return;
  }
  if (!(c.dVY >= 0 && c.dVY <= 1 / world.m_dStepFactor) || c.m_bOnChara || c.m_bFalling) return;
  const int y = Trunc(c.dY2) + kSnapLookBelow;
  if (ProbeLine(world, c, Trunc(c.dX + c.dVX), y, Trunc(c.dX2 + c.dVX), y).nAttr != 0)
    c.dVY = kSnapSpeedPerFrame / world.m_dStepFactor;
}

int ApplyBlockEffect(World& world, cPlayer& hero) {
  if (hero.bFlying) return 0;
  if (hero.m_nFloorEffectSteps == 0)
    if (cMapCell* cell = StandingCell(world, hero)) StartStandEffect(world, hero, cell->Block());
  if (hero.m_nFloorEffectSteps > 0) {
    RunFloorEffect(hero);
    if (--hero.m_nFloorEffectSteps == 0) SnapToGround(world, hero);
  }
  return 0;
}

int ApplyBlockItem(World& world, cPlayer& hero) {
  if (hero.bFlying) return 0;
  bool applied = false;
  if (hero.m_nBlockItemState == 0) {
    cMapCell* cell = StandingCell(world, hero);
    cItem item;
    if (cell && cell->Block().nItemSource != 0 &&
        SetUpCarriedItem(world, cell->Block().nItemSource, cell->Block().nItemIndex, item)) {
      applied = true;
      if (const int r = ApplyItemEffect(&item, hero); r != 0) return r;
      hero.m_nBlockItemState = kItemCooldownFrames * world.m_nSubSteps;
    }
  }
  if (hero.m_nBlockItemState <= 0) return 0;
  if (hero.m_bFalling) {
    hero.m_nBlockItemState = 0;
    return 0;
  }
  --hero.m_nBlockItemState;
  // Stepping onto another block ends the wait at once.
  if (hero.m_pFootCell && hero.m_pLastBlock != hero.m_pLastBlockLatched && !applied) {
    hero.m_nBlockItemState = 0;
    SnapToGround(world, hero);
  }
  return 0;
}
