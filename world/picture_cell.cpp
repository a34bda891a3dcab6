/*
 * Turns a picture's source and number into a surface number and a place on it, and turns position
 * conditions into the shapes of the range display. The source indexes a table of lookup functions,
 * one table for full cells and one for small icons; an unknown source, or a bitmap source without
 * a database, gives an empty result. For the display, the characters' conditions are walked and
 * filtered, and each one left becomes lines or a circle with its colour. Nothing is drawn here,
 * though a shot lookup first asks the screens for the shot cells.
 */
#include "world/picture_cell.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "core/checked_access.h"
#include "data/database.h"
#include "platform/video/screen_geometry.h"
#include "world/cell_size.h"
#include "world/world.h"

namespace {

constexpr int kRowsPerSheet = 15;  // block, character and item sheets
constexpr int kShotRows = 30;
constexpr int kItemColumn = 64;  // two frames per item
constexpr int kShotColumn = 64;
constexpr int kItemMiniCell = 16;
constexpr int kFramesPerSurface = 20;  // a character sheet's first surface
constexpr int kPositionCond = 7;

struct PictureArgs {
  World& world;
  const cDatabase* db;  // never null for a bitmap source
  int nPurpose, nNumber, nFrame, nExtraFrame;
  bool bRight;  // drawn facing right: only for kPicFacing
};

// A facing pair base, base + 1: the surface to draw from and the other one.
void SetPair(PictureCell& cell, int base, bool second) {
  // The other surface is recorded too, so a caller can reach both halves of the pair.
  cell.nSurface = base + (second ? 1 : 0);
  cell.nOtherSurface = base + (second ? 0 : 1);
}

bool OutsideSurface(const World& world, int surface, int left, int top) {
  int w = 0, h = 0;
  // A surface of unknown size counts as large enough, so the fallback in CharaCell is not taken
  // for it.
  if (!world.m_Services.pScreens->GetSurfaceSize(surface, w, h)) return false;
  return left < 0 || top < 0 || left >= w || top >= h;
}

PictureCell BlockCell(const PictureArgs& a) {
  PictureCell cell;
  cell.nSurface = cell.nOtherSurface = kSurfBlock;
  // Numbers run down the columns: block 17 is column 1, row 2, so left 32 and top 64.
  cell.nLeft = (a.nNumber / kRowsPerSheet) * kCell;
  cell.nTop = (a.nNumber % kRowsPerSheet) * kCell;
  return cell;
}

PictureCell CharaCell(const PictureArgs& a) {
  PictureCell cell;
  // Each 15 characters have their own pair of surfaces: number 32 uses the third pair, row 2.
  const int base = kSurfChara + 2 * (a.nNumber / kRowsPerSheet);
  cell.nTop = (a.nNumber % kRowsPerSheet) * kCell;
  // The pair means two things. For kPicFacing it is the two facings, and the extra frame is added
  // to the frame; otherwise the second surface continues the first, so frame 23 is column 3 of the
  // second.
  if (a.nPurpose == kPicFacing) {
    SetPair(cell, base, a.bRight);
    cell.nLeft = (a.nExtraFrame + a.nFrame) * kCell;
  } else {
    const bool second = a.nFrame >= kFramesPerSurface;
    SetPair(cell, base, second);
    cell.nLeft = (second ? a.nFrame - kFramesPerSurface : a.nFrame) * kCell;
  }
  // A cell that starts outside its sheet is replaced by the first cell of the first sheet.
  if (OutsideSurface(a.world, cell.nSurface, cell.nLeft, cell.nTop)) {
    SetPair(cell, kSurfChara, false);
    cell.nLeft = cell.nTop = 0;
  }
  return cell;
}

PictureCell ItemCell(const PictureArgs& a) {
  PictureCell cell;
  cell.nSurface = cell.nOtherSurface = kSurfItem;
  // Columns are two cells wide. Item 16 with extra frame 1 is at left 64 + 32 = 96, top 32; other
  // purposes show the first frame.
  cell.nLeft = (a.nNumber / kRowsPerSheet) * kItemColumn + (a.nPurpose == kPicItemFrame ? a.nExtraFrame * kCell : 0);
  cell.nTop = (a.nNumber % kRowsPerSheet) * kCell;
  return cell;
}

PictureCell ShotCell(const PictureArgs& a) {
  // Must come before the cell is used, because the surfaces named below are the ones this call
  // asks for.
  a.world.Screens().NeedShotCells();
  PictureCell cell;
  SetPair(cell, kSurfShotCells, a.bRight);
  cell.nLeft = (a.nNumber / kShotRows) * kShotColumn;
  cell.nTop = (a.nNumber % kShotRows) * kCell;
  return cell;
}

// Four surfaces per record, from 4n - 4; pictures come from the second pair.
int BitmapDrawSurface(int number) { return 4 * number - 2; }

PictureCell BitmapCell(const PictureArgs& a) {
  const cBmpCharaExcDef& rec = CheckedAt(a.db->vecBmpCharaExcs, a.nNumber);
  PictureCell cell;
  cell.bBitmapList = 1;
  SetPair(cell, BitmapDrawSurface(a.nNumber), a.bRight);
  const int frame = a.nFrame + (a.nPurpose == kPicFacing ? a.nExtraFrame : 0);
  rec.CellPosition(frame, cell.nLeft, cell.nTop);
  // The scale is the record's edge in standard cells: an edge of 64 gives 2.
  cell.nScale = rec.CellEdge() / kCell;
  cell.bOwnSize = rec.bBigCells != 0;
  return cell;
}

using tCellLookup = PictureCell (*)(const PictureArgs&);
// The position in the table is the source number, so the order here and in kIconLookups must not
// change.
constexpr tCellLookup kCellLookups[] = {BlockCell, CharaCell, ItemCell, ShotCell, BitmapCell};

SmallIcon Stretched(int surface, int left, int top, int edge) { return {1, 0, surface, left, top, edge, edge, 1}; }

SmallIcon BlockIcon(int n, int, const cDatabase*) {
  return Stretched(kSurfBlock, (n / kRowsPerSheet) * kCell, (n % kRowsPerSheet) * kCell, kCell);
}
SmallIcon CharaIcon(int n, int frame, const cDatabase*) {
  return Stretched(kSurfChara + 2 * (n / kRowsPerSheet), frame * kCell, (n % kRowsPerSheet) * kCell, kCell);
}
// The only small icon copied unstretched. Its rows are 16 dots high but its columns 32 apart: item
// 16 is at left 32, top 16.
SmallIcon ItemIcon(int n, int, const cDatabase*) {
  return {1,
          0,
          kSurfItemMini,
          (n / kRowsPerSheet) * kCell,
          (n % kRowsPerSheet) * kItemMiniCell,
          kItemMiniCell,
          kItemMiniCell,
          0};
}
SmallIcon ShotIcon(int n, int, const cDatabase*) {
  return Stretched(kSurfShotCells, (n / kShotRows) * kShotColumn, (n % kShotRows) * kCell, kCell);
}
SmallIcon BitmapIcon(int n, int frame, const cDatabase* db) {
  // The database is used without a test; Available has already turned away a bitmap source that
  // lacks one.
  const cBmpCharaExcDef& rec = CheckedAt(db->vecBmpCharaExcs, n);
  SmallIcon icon = Stretched(BitmapDrawSurface(n), 0, 0, rec.CellEdge());
  icon.bBitmapList = 1;
  rec.CellPosition(frame, icon.nLeft, icon.nTop);
  return icon;
}

using tIconLookup = SmallIcon (*)(int, int, const cDatabase*);
constexpr tIconLookup kIconLookups[] = {BlockIcon, CharaIcon, ItemIcon, ShotIcon, BitmapIcon};

template <class T, std::size_t N>
bool InTable(const T (&)[N], int source) {
  return source >= 0 && source < static_cast<int>(N);
}

// The bitmap records are the database's: without one a bitmap source names
// no picture.
bool Available(int source, const cDatabase* db) { return db || source != kGfxBitmap; }

PictureCell LookupCell(World& world, int purpose, int source, int number, int frame, const cGameObj* obj,
                       int extraFrame, const cDatabase* db) {
  if (!InTable(kCellLookups, source) || !Available(source, db)) return {};
  // Without an object, or for another purpose, shot and bitmap pictures use the first surface of
  // their pair.
  const bool right = purpose == kPicFacing && obj && obj->bFacingRight;
  PictureCell cell = kCellLookups[source]({world, db, purpose, number, frame, extraFrame, right});
  cell.bDraw = 1;
  return cell;
}

SmallIcon LookupIcon(int source, int number, int frame, const cDatabase* db) {
  if (!InTable(kIconLookups, source) || !Available(source, db)) return {};
  return kIconLookups[source](number, frame, db);
}

}  // namespace

PictureCell LookupPictureCell(World& world, int purpose, int source, int number, int frame, const cGameObj* obj,
                              int extraFrame, const cDatabase& db) {
  return LookupCell(world, purpose, source, number, frame, obj, extraFrame, &db);
}

PictureCell LookupPictureCell(World& world, int purpose, int source, int number, int frame, const cGameObj* obj,
                              int extraFrame) {
  return LookupCell(world, purpose, source, number, frame, obj, extraFrame, world.Database());
}

SmallIcon LookupSmallIcon(int source, int number, int frame, const cDatabase& db) {
  return LookupIcon(source, number, frame, &db);
}

SmallIcon LookupSmallIcon(const World& world, int source, int number, int frame) {
  // ShotIcon has no world to ask, so the shot cells are requested here. The overload that takes a
  // database makes no such request.
  if (source == kGfxShot) world.m_Services.pScreens->NeedShotCells();
  return LookupIcon(source, number, frame, world.Database());
}

SheetSet SelectSheetSet(World& world) {
  SheetSet set;
  // Only the second work surface depends on the display mode; the other members keep their
  // defaults.
  set.nWorkSecond = world.Screens().IsDirectDrawMode() ? kSurfWorkSystem : kSurfLargeWorkSystem;
  return set;
}

// ---- condition ranges ----

int CondRangeCycle::Advance(bool paletteCycles) {
  // Wraps within 0 to kLength - 1, and stands still while the palette does the cycling.
  if (!paletteCycles) m_nCount = (m_nCount + 1) % kLength;
  return m_nCount;
}

// A position condition keeps its display settings in operand bytes that
// the distance test does not read. The condition reader fits old files to
// them: show 0 before the display existed, then both draw flags set.
int CondShowMode(const cCond& cond) { return cond.nOpA; }
// A stored value outside 0 to 7 falls back to colour 0.
int CondColourChoice(const cCond& cond) { return cond.nOpB >= 0 && cond.nOpB <= 7 ? cond.nOpB : 0; }
bool CondDrawsWhenAbsent(const cCond& cond) { return cond.nOpE != 0; }
bool CondDrawsWhenTransparent(const cCond& cond) { return cond.nOpH != 0; }

namespace {

constexpr int kRangeColourBase = 208;
constexpr int kCycleStep = 8;  // cycle values per colour shade

// Show 1 is seen in any run, 2 only in a run started by the editor, and other values not at all.
bool ShowAllows(int show, const CondRangeEnv& env) { return show == 1 || (show == 2 && env.bStartedByEditor); }

void SetLines(CondRange& shape, const cCharaBase& chara, const RelationBounds& r, int d) {
  // A side the relation does not bound gets distance 0. With a picture at 100, width 32 and d =
  // 20, both sides give lines at 80 and 152; the near side alone gives 80 and the centre, 116.
  const int before = r.bBefore ? d : 0;
  const int after = r.bAfter ? d : 0;
  const cObjGeom& g = chara.geom;
  int lo = 0, hi = 0;
  if (r.bVertical) {
    ConditionRange(g.nScrY1, g.nRectH, before, after, 1, lo, hi);
    shape.aLines[0] = {0, lo, kScreenWidth, 1};
    shape.aLines[1] = {0, hi, kScreenWidth, 1};
  } else {
    ConditionRange(g.nScrX1, g.nRectW, before, after, 1, lo, hi);
    shape.aLines[0] = {lo, 0, 1, kScreenHeight};
    shape.aLines[1] = {hi, 0, 1, kScreenHeight};
  }
  shape.nShape = kRangeLines;
}

void SetCircle(CondRange& shape, const cCharaBase& chara, int d, bool directDraw) {
  shape.nCentreX = chara.CentreX();
  shape.nCentreY = chara.CentreY();
  shape.nRadius = d;
  // Only a DirectDraw circle larger than the work surface's own goes through it; any other is
  // drawn directly.
  if (directDraw && d > kStretchCircleRadius) {
    shape.nShape = kRangeStretchedCircle;
    shape.nWorkSurface = kSurfWorkSystem;
    shape.rDest = {shape.nCentreX - d, shape.nCentreY - d, 2 * d, 2 * d};
  } else {
    shape.nShape = kRangeCircle;
  }
}

bool TakesPart(const cCharaBase& chara) { return !chara.m_bDead && chara.IsOnScreen(); }

void AddShapes(World& world, std::vector<CondRange>& out, cCharaBase& chara, const std::vector<cCond>& conds,
               const CondRangeEnv& env) {
  for (const cCond& cond : conds) {
    if (cond.nKind != kPositionCond) continue;
    const CondRange shape = CondRangeShape(world, chara, cond, env);
    if (shape.nShape != kRangeNone) out.push_back(shape);
  }
}

}  // namespace

CondRange CondRangeShape(World& world, cCharaBase& chara, const cCond& cond, const CondRangeEnv& env) {
  CondRange shape;
  if (cond.nKind != kPositionCond || !ShowAllows(CondShowMode(cond), env)) return shape;
  if (!chara.bPresent) {
    if (!CondDrawsWhenAbsent(cond)) return shape;
    // The lines are placed from the screen rectangle, so an absent character's is refreshed first.
    // This is why the character is not const.
    chara.UpdateHitRect();
  }
  if (chara.m_Def.bTransparent && !CondDrawsWhenTransparent(cond)) return shape;
  const int relation = cond.nByteM;
  const int d = PositionCondDistance(cond);
  // A relation with a span becomes two lines. The centre relation becomes a circle and needs a
  // distance of at least 0; anything else returns the shape still empty.
  RelationBounds span;
  if (RelationSpan(relation, chara.bFacingRight != 0, span))
    SetLines(shape, chara, span, d);
  else if (relation == kRelationCentres && d >= 0)
    SetCircle(shape, chara, d, world.Screens().IsDirectDrawMode());
  else
    return shape;
  // Each colour choice owns four consecutive numbers, the cycle picking the shade: choice 3 at
  // cycle 17 gives 208 + 12 + 2 = 222. With palette cycling the shade stays at the first.
  shape.nColour = kRangeColourBase + 4 * CondColourChoice(cond) + (env.bPaletteCycles ? 0 : env.nCycle / kCycleStep);
  return shape;
}

std::vector<CondRange> CollectCondRanges(World& world, const CondRangeEnv& env) {
  std::vector<CondRange> out;
  // The characters' own conditions come first and the flows' in a second pass, so flow shapes are
  // drawn over them.
  for (const std::list<cCharaBase*>& group : world.m_CharaGroups)
    for (cCharaBase* chara : group) {
      if (!chara || !TakesPart(*chara)) continue;
      // Skips only this character's own conditions once they have held; its flows are still
      // visited in the second pass.
      if (chara->m_Def.bAppearOnce && chara->m_nAppear) continue;
      AddShapes(world, out, *chara, chara->m_Def.vecConds, env);
    }
  for (const std::list<cCharaBase*>& group : world.m_CharaGroups)
    for (cCharaBase* chara : group) {
      if (!chara || !TakesPart(*chara)) continue;
      // Here the once rule is tested per flow, so one flow can drop out while its neighbours stay.
      for (const cFlow& flow : chara->m_Def.vecFlows)
        if (!(flow.bCondOnce && chara->m_nAppear)) AddShapes(world, out, *chara, flow.vecConds, env);
    }
  return out;
}
