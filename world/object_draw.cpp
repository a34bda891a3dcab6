/*
 * Puts pictures on a surface: the cells are looked up elsewhere, and the code here turns a cell's
 * surface number into a surface and chooses between a plain keyed copy and a stretch. The number
 * indexes either the fixed table or the play scene's bitmap list, and a lookup that yields no
 * surface leaves that picture out. Items, shots and swords land at the screen rectangle in their
 * geom, which has to be up to date before the draw. Drawing an item or shot also steps its
 * animation unless frozen, so a second call in the same frame advances it again.
 */
#include "world/object_draw.h"

#include <cstddef>
#include <vector>

#include "core/process.h"
#include "data/block_data.h"
#include "data/database.h"
#include "data/system_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/lock.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "world/cell_size.h"
#include "world/chara.h"
#include "world/item.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

constexpr int kIconEdge = 16;
constexpr int kShotCell = 16;
constexpr int kShotRows = 30;
// The radius on both sides plus the centre dot.
constexpr int kStretchCircleEdge = 2 * kStretchCircleRadius + 1;

bool VideoStretch(World& world) { return world.Screens().IsDirectDrawMode() && world.Screens().VideoStretch(); }

// An index outside the table gives null, so the callers only have to test the pointer.
DDSURFACEDATA* FixedSurface(int index) {
  return index >= 0 && index < kFixedSurfaceCount ? &g_SD[static_cast<std::size_t>(index)] : nullptr;
}

// A surface of the fixed table, or of the play scene's bitmap list.
DDSURFACEDATA* PictureSurface(World& world, int bitmapList, int index) {
  if (!bitmapList) return FixedSurface(index);
  return world.Screens().CharaBitmap(index);
}

DDSURFACEDATA* CellSurface(World& world, const PictureCell& cell) {
  return cell.bDraw ? PictureSurface(world, cell.bBitmapList, cell.nSurface) : nullptr;
}

// Copied keyed at w x h, or stretched from sw x sh.
void Put(DDSURFACEDATA& surface, const cObjGeom& g, DDSURFACEDATA& source, int sx, int sy, bool stretch, int sw,
         int sh) {
  // The plain copy ignores sw and sh: it reads as many dots from the source as the object's
  // rectangle has.
  if (stretch)
    BltSD(surface, g.nScrX1, g.nScrY1, g.nRectW, g.nRectH, source, sx, sy, sw, sh, kKeyed);
  else
    DDBlt(surface, g.nScrX1, g.nScrY1, g.nRectW, g.nRectH, source, sx, sy, kKeyed);
}

void DrawItemMark(DDSURFACEDATA& surface, const cItem& item) {
  const int mark = item.m_Def.nMark;
  // The two forms use different mark sheets with the same cell layout; the giant form fills the
  // object's whole rectangle from one cell.
  if (item.m_Def.nGiantScale > 1)
    Put(surface, item.geom, g_SD[kSurfMark], cItem::MarkCellX(mark), cItem::MarkCellY(mark), true, kCell, kCell);
  else
    DDBlt(surface, item.geom.nScrX1, item.geom.nScrY1, kCell, kCell, g_SD[kSurfMarkPlain], cItem::MarkCellX(mark),
          cItem::MarkCellY(mark), kKeyed);
}

void DrawShotCell(cShot& shot, DDSURFACEDATA& surface, int frozen) {
  const int a = frozen ? shot.anime.GetValue() : shot.anime.Step();
  // Each column of 30 graphics is two cells wide, for animation values 0 and 1. Graphic 35 at
  // value 1 gives sx = (1 + 1 * 2) * 16 = 48 and sy = 5 * 16 = 80.
  const int sx = (a + (shot.nGraphic / kShotRows) * 2) * kShotCell;
  const int sy = (shot.nGraphic % kShotRows) * kShotCell;
  const int sheet = kSurfShotSheet + (shot.bFacingRight ? 1 : 0);
  const bool stretch = shot.shot.nGiantScale > 1;
  // The variant sheet is requested only for a giant shot when the video side does not stretch;
  // GraphicIndexRemap still decides whether it exists.
  const int useVariant = stretch && !VideoStretch(GetWorld()) ? 1 : 0;
  if (DDSURFACEDATA* source = FixedSurface(GraphicIndexRemap(sheet, useVariant)))
    Put(surface, shot.geom, *source, sx, sy, stretch, kShotCell, kShotCell);
}

// Null without a database or when the type or frame lies outside its list; the sword is then not
// drawn.
const cSwordFrame* SwordFrame(const World& world, int type, int frame) {
  if (!world.Database()) return nullptr;
  const std::vector<cSwordTypeDef>& types = world.Database()->vecSwordTypes;
  if (type < 0 || static_cast<std::size_t>(type) >= types.size()) return nullptr;
  const std::vector<cSwordFrame>& frames = types[static_cast<std::size_t>(type)].vecFrames;
  if (frame < 0 || static_cast<std::size_t>(frame) >= frames.size()) return nullptr;
  return &frames[static_cast<std::size_t>(frame)];
}

void DrawSwordFrame(const cShot& sword, DDSURFACEDATA& surface) {
  World& world = GetWorld();
  const int type = sword.shot.nMoveType;
  const cSwordFrame* frame = SwordFrame(world, type, sword.nFrame);
  if (!frame) return;
  const bool stretch = sword.shot.nGiantScale > 1;
  const bool stretchPair = stretch && !VideoStretch(world);
  // Type 2 facing right from the stretching pair is image 2 * 4 + 1 + 2 = 11.
  const int index = type * kSwordImagesPerType + (sword.bFacingRight ? 1 : 0) + (stretchPair ? kSwordStretchImages : 0);
  if (DDSURFACEDATA* image = world.Screens().SwordImage(index))
    Put(surface, sword.geom, *image, frame->nSrcX, frame->nSrcY, stretch, sword.geom.nBaseRectW, sword.geom.nBaseRectH);
}

}  // namespace

DDSURFACEDATA* BlockIconPicture(const cBlockData& block, PictureCell& cell) {
  World& world = GetWorld();
  cell = LookupPictureCell(world, kPicOther, block.nGraphicSource, block.nGraphic, block.nGraphicSub, nullptr, 0);
  return CellSurface(world, cell);
}

void DrawIcon(const cBlockData& block, DDSURFACEDATA& surface, int x, int y) {
  PictureCell cell;
  // The mark below does not depend on this picture: a block whose picture has no surface still
  // shows its mark.
  if (DDSURFACEDATA* source = BlockIconPicture(block, cell))
    DDBlt(surface, x, y, kCell, kCell, *source, cell.nLeft, cell.nTop, kKeyed);
  if (block.bMarkDisplay == 1)
    DDBlt(surface, x, y, kCell, kCell, g_SD[kSurfMark], cItem::MarkCellX(block.nMark), cItem::MarkCellY(block.nMark),
          kKeyed);
}

void DrawSmallIcon(DDSURFACEDATA& surface, int x, int y, int source, int number, int frame) {
  World& world = GetWorld();
  const SmallIcon icon = LookupSmallIcon(world, source, number, frame);
  DDSURFACEDATA* from = icon.bDraw ? PictureSurface(world, icon.bBitmapList, icon.nSurface) : nullptr;
  if (!from) return;
  // Large cells are shrunk to 16 x 16; a lookup that clears bStretch promises a source already of
  // that size.
  if (icon.bStretch)
    BltSD(surface, x, y, kIconEdge, kIconEdge, *from, icon.nLeft, icon.nTop, icon.nWidth, icon.nHeight, kKeyed);
  else
    DDBlt(surface, x, y, kIconEdge, kIconEdge, *from, icon.nLeft, icon.nTop, kKeyed);
}

void DrawCondRange(DDSURFACEDATA& surface, const CondRange& shape) {
  switch (shape.nShape) {
    case kRangeLines:
      for (const FillRect& r : shape.aLines) DDFillRect(surface, r.nX, r.nY, r.nW, r.nH, shape.nColour);
      break;
    case kRangeCircle: DrawCircle(surface, shape.nCentreX, shape.nCentreY, shape.nRadius, shape.nColour); break;
    case kRangeStretchedCircle: {
      DDSURFACEDATA* work = FixedSurface(shape.nWorkSurface);
      if (!work) break;
      // The work surface is reused for every stretched circle, so the previous one must be wiped
      // first.
      DDFillRect(*work, 0, 0, kStretchCircleEdge, kStretchCircleEdge, 0);
      // The circle is drawn at one fixed radius and scaled to rDest, so a range of any size fits
      // the work surface.
      DrawCircle(*work, kStretchCircleRadius, kStretchCircleRadius, kStretchCircleRadius, shape.nColour);
      const FillRect& d = shape.rDest;
      BltSD(surface, d.nX, d.nY, d.nW, d.nH, *work, 0, 0, kStretchCircleEdge, kStretchCircleEdge, kKeyed);
      break;
    }
    default: break;
  }
}

void DrawCondRanges(DDSURFACEDATA& surface, CondRangeCycle& cycle) {
  CondRangeEnv env;
  env.bStartedByEditor = g_bStartedByEditor != 0;
  env.bPaletteCycles = g_DDInitParams.nBpp == 8 && g_SystemData.bPaletteAnime != 0;
  // Advanced once per call, so the colour speed follows how often this is called. With an 8-bit
  // palette animation running, the counter stands still.
  env.nCycle = cycle.Advance(env.bPaletteCycles);
  const std::vector<CondRange> shapes = CollectCondRanges(GetWorld(), env);
  DDBeginFillBatch();
  for (const CondRange& shape : shapes) DrawCondRange(surface, shape);
  DDEndFillBatch();
}

void cItem::Draw(DDSURFACEDATA& surface, int frozen) {
  // Returning before the step below means an undrawn item's animation does not advance.
  if (m_Def.bNotDrawn) return;
  World& world = GetWorld();
  const int value = frozen ? anime.GetValue() : anime.Step();
  const PictureCell cell =
      LookupPictureCell(world, kPicItemFrame, m_Def.nGraphicSource, nGraphic, m_Def.nGraphicSub, this, value);
  // A sheet picture stretches for any scale above 1. An own-size cell stretches only when its
  // scale differs: a 64-dot cell has nScale 2, so it is copied plainly at giant scale 2 and shrunk
  // at scale 1.
  const int giant = m_Def.nGiantScale;
  // A bitmap with its own cell size is drawn at the giant scale's size.
  const bool stretch = cell.bOwnSize ? cell.nScale != giant : giant > 1;
  if (DDSURFACEDATA* source = CellSurface(world, cell))
    Put(surface, geom, *source, cell.nLeft, cell.nTop, stretch, geom.nBaseRectW * cell.nScale,
        geom.nBaseRectH * cell.nScale);
  if (m_Def.bMarkDisplay == 1) DrawItemMark(surface, *this);
}

void cShot::Draw(DDSURFACEDATA& surface, int frozen) {
  // A hidden shot returns before its animation is stepped.
  if (shot.bHidden) return;
  if (bIsShot)
    DrawShotCell(*this, surface, frozen);
  else
    DrawSwordFrame(*this, surface);
}

void cChara::DrawHeldItemIcon(DDSURFACEDATA& surface) {
  if (!StepHeldItemIcon()) return;
  int x = 0, y = 0;
  HeldItemIconAt(x, y);
  const cItemDef& def = m_HeldItem.m_Def;
  DrawSmallIcon(surface, x, y, def.nGraphicSource, def.nGraphic, def.nGraphicSub);
}
