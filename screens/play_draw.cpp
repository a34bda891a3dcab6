#include "screens/play_draw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/database.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/draw_helpers.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/raster/raster.h"
#include "platform/video/screen_geometry.h"
#include "screens/game_scene.h"
#include "screens/palette_animation.h"
#include "screens/play_images.h"
#include "sound/system_sounds.h"
#include "world/cell_size.h"
#include "world/chara_draw.h"
#include "world/object_draw.h"
#include "world/picture_cell.h"
#include "world/world.h"

namespace {

constexpr int kMaxStrips = 1000;  // per row, and rows per layer
constexpr int kViewColumns = 21;
constexpr int kViewRows = 16;
constexpr int kObjectLayers = 8;
constexpr int kAnyLayer = -1;
constexpr int kHintY = 456;
constexpr int kEditorHintText = 26;
constexpr int kTestPlayHintText = 27;

// ---- background ----

DDSURFACEDATA* BackgroundImage(std::size_t layer) {
  return layer < kBackgroundImages ? &g_SD[kSurfBackground + layer] : nullptr;
}

bool ImageExists(const DDSURFACEDATA& s) {
  if (s.nWidth <= 0 || s.nHeight <= 0) return false;
  return (s.lpDDS && s.lpDDS->lpDDS) || (s.lpDT && (s.lpDT->lpTexture || s.lpDT->lpSurface));
}

void WrapStep(double& position, double rate, int size) {
  position -= rate;
  if (position < 0)
    position += size;
  else if (position >= size)
    position -= size;
}

// Auto-scrolling layers move by their own position; the others follow the
// view at their rate (x rounded, y truncated, as the layers always did).
int SourceOriginX(const cBgLayer& layer, const cScrollAxis& x) {
  const int margin = x.nMargin * kCell;
  if (layer.bAutoScrollX) return DoubleToInt32(layer.dOffsetX + x.dPos - margin);
  return DoubleToInt32((DoubleToInt32(x.dPos + 0.5) - margin) * layer.dScrollX);
}

int SourceOriginY(const cBgLayer& layer, const cScrollAxis& y) {
  const int margin = y.nMargin * kCell;
  if (layer.bAutoScrollY) return DoubleToInt32(layer.dOffsetY + y.dPos - margin);
  return DoubleToInt32((DoubleToInt32(y.dPos) - margin) * layer.dScrollY);
}

int PositiveModulo(int value, int size) {
  const int m = value % size;
  return m < 0 ? m + size : m;
}

// Tiles the image over screen rows [top, bottom), the tiles placed as a
// draw of the whole screen places them.
void TileImage(DDSURFACEDATA& surface, DDSURFACEDATA& image, int x, int y, DWORD flags, int top, int bottom) {
  const int w = image.nWidth;
  const int h = image.nHeight;
  const int firstColumn = PositiveModulo(x, w);
  int sy = (PositiveModulo(y, h) + top) % h;
  for (int row = 0, dy = top; dy < bottom && row < kMaxStrips; ++row, sy = 0) {
    const int rows = std::min(h - sy, bottom - dy);
    int sx = firstColumn;
    for (int strip = 0, dx = 0; dx < kScreenWidth && strip < kMaxStrips; ++strip, sx = 0) {
      DDBlt(surface, dx, dy, w - sx, rows, image, sx, sy, flags);
      dx += w - sx;
    }
    dy += rows;
  }
}

// The first of the rows from `from` on that is `value`, or the screen's
// height: a bool is a byte 0 or 1, so the library's byte search serves.
int FirstRowThat(const ScreenRows& rows, int from, bool value) {
  const void* at = std::memchr(rows.data() + from, value ? 1 : 0, static_cast<std::size_t>(kScreenHeight - from));
  return at ? static_cast<int>(static_cast<const bool*>(at) - rows.data()) : kScreenHeight;
}

// Tiles the image over the rows not hidden.
void TileShownRows(DDSURFACEDATA& surface, DDSURFACEDATA& image, int x, int y, DWORD flags, const ScreenRows& hidden) {
  for (int top = FirstRowThat(hidden, 0, false); top < kScreenHeight;) {
    const int bottom = FirstRowThat(hidden, top, true);
    TileImage(surface, image, x, y, flags, top, bottom);
    top = FirstRowThat(hidden, bottom, false);
  }
}

// ---- status bar ----

enum StatusItem { kTotalScore = 0, kScore = 1, kHpGauge = 2, kSpGauge = 3, kLives = 4, kStatusItemCount = 5 };
constexpr int kGaugeWidth = 50;
constexpr int kGlyph = 16;
constexpr int kBarTextY = 3;

int StatusItemWidth(const cSysMenuItem& item, int index) {
  if (!item.bShow) return 0;
  const int label = item.bIcon ? kGlyph : CountChars(item.strLabel) * kGlyph;
  const bool gauge = index == kHpGauge || index == kSpGauge;
  return label + (gauge ? kGaugeWidth : item.nDigits * kGlyph);
}

void DrawIconAt(DDSURFACEDATA& surface, int x, int sx) {
  DDBlt(surface, x, kBarTextY, kGlyph, kGlyph, g_SD[kSurfAccessory], sx, 32, kKeyed);
}

void DrawScoreItem(DDSURFACEDATA& surface, const cSysMenuItem& item, int index, int x, int value) {
  if (item.bIcon) {
    DrawIconAt(surface, x, kGlyph * index);
    cFont::DrawTextF(g_Font[1], surface, x + kGlyph, kBarTextY, "%d", value);
  } else {
    cFont::DrawTextF(g_Font[1], surface, x, kBarTextY, "%s%d", item.strLabel.c_str(), value);
  }
}

void DrawGaugeItem(DDSURFACEDATA& surface, const cSysMenuItem& item, int index, int x, int value, int max) {
  const bool hp = index == kHpGauge;
  int g = x;
  if (item.bIcon) {
    DrawIconAt(surface, x, hp ? 32 : 48);
    g = x + kGlyph;
  } else {
    g_Font[1].DrawText(surface, x, kBarTextY, item.strLabel);
    g = x + CountChars(item.strLabel) * kGlyph;
  }
  const int sx = hp ? 0 : 64;
  DDBlt(surface, g, kBarTextY, kGaugeWidth, kGlyph, g_SD[kSurfAccessory], sx, 128, kKeyed);
  const int fill = max == 0 ? 0 : static_cast<int>(std::int64_t{value} * kGaugeWidth / max);
  const int row = CompareCharaStatus(item, value, max) ? 160 : 144;
  DDBlt(surface, g, kBarTextY, fill, kGlyph, g_SD[kSurfAccessory], sx, row, kKeyed);
  if (item.bGaugeNumber) cFont::DrawTextF(g_Font[0], surface, g, 6, "%d", value);
}

void DrawLivesItem(DDSURFACEDATA& surface, const cSysMenuItem& item, int x, int lives) {
  const bool infinite = lives == kInfiniteLives;
  if (item.bIcon) {
    DrawIconAt(surface, x, 64);
    if (infinite)
      g_Font[1].DrawText(surface, x + kGlyph, kBarTextY, "-");
    else
      cFont::DrawTextF(g_Font[1], surface, x + kGlyph, kBarTextY, "%d", lives);
  } else if (infinite) {
    cFont::DrawTextF(g_Font[1], surface, x, kBarTextY, "%s-", item.strLabel.c_str());
  } else {
    cFont::DrawTextF(g_Font[1], surface, x, kBarTextY, "%s%d", item.strLabel.c_str(), lives);
  }
}

void DrawStatusItem(DDSURFACEDATA& surface, const cSysMenuItem& item, int index, int x, const StatusValues& v) {
  switch (index) {
    case kTotalScore: DrawScoreItem(surface, item, index, x, v.nTotalScore); break;
    case kScore: DrawScoreItem(surface, item, index, x, v.nScore); break;
    case kHpGauge: DrawGaugeItem(surface, item, index, x, v.nHp, v.nMaxHp); break;
    case kSpGauge: DrawGaugeItem(surface, item, index, x, v.nSp, v.nMaxSp); break;
    default: DrawLivesItem(surface, item, x, v.nLives); break;
  }
}

// ---- stage characters ----

const std::vector<cBgLayer>& NoLayers() {
  static const std::vector<cBgLayer> none;
  return none;
}

}  // namespace

// ---------------------------------------------------------------------------
// The stand-alone steps

void ScrollBackgroundLayers(std::vector<cBgLayer>& layers) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    cBgLayer& layer = layers[i];
    const DDSURFACEDATA* image = BackgroundImage(i);
    const int w = image ? image->nWidth : 0;
    const int h = image ? image->nHeight : 0;
    if (layer.bAutoScrollX) WrapStep(layer.dOffsetX, layer.dScrollX, w);
    if (layer.bAutoScrollY) WrapStep(layer.dOffsetY, layer.dScrollY, h);
  }
}

// Whether the layer draws in this set: a fill, or a picture that exists
// (then `image`).
bool LayerDraws(const cBgLayer& layer, std::size_t index, int set, DDSURFACEDATA*& image) {
  image = nullptr;
  if (layer.bFront != set || !layer.bShown) return false;
  if (layer.bFill) return true;
  image = BackgroundImage(index);
  return image && ImageExists(*image);
}

// Adds the screen rows a layer draws outright: all of them for a fill; for a
// picture, those whose tiles come from rows the back end knows to be opaque
// (its tiles span the screen's width).
void AddDrawnRows(DDSURFACEDATA& surface, DDSURFACEDATA* image, int y, ScreenRows& rows) {
  if (!image) {
    rows.fill(true);
    return;
  }
  const RasterCoverage* coverage = DDKeyedCopyCoverage(surface, *image);
  if (!coverage) return;
  RasterMarkOpaqueRows(*coverage, y, image->nHeight, image->nWidth, rows.data(), static_cast<int>(rows.size()));
}

void DrawBackgroundLayers(DDSURFACEDATA& surface, const std::vector<cBgLayer>& layers, const cScrollAxis& x,
                          const cScrollAxis& y, int set, const ScreenRows& coveredLater) {
  const bool anyShown = std::any_of(layers.begin(), layers.end(), [](const cBgLayer& l) { return l.bShown != 0; });
  if (set == 0 && !anyShown) {
    DDFillRect(surface, 0, 0, kScreenWidth, kScreenHeight, kScreenColour);
    return;
  }
  // Rows a later layer draws over outright are left out of a picture below it.
  std::array<ScreenRows, kBackgroundImages> hidden{};
  ScreenRows covered = coveredLater;
  for (std::size_t i = layers.size(); i-- > 0;) {
    DDSURFACEDATA* image = nullptr;
    if (!LayerDraws(layers[i], i, set, image)) continue;
    if (image) hidden[i] = covered;
    AddDrawnRows(surface, image, SourceOriginY(layers[i], y), covered);
  }
  int count = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const cBgLayer& layer = layers[i];
    DDSURFACEDATA* image = nullptr;
    if (!LayerDraws(layer, i, set, image)) continue;
    if (!image) {
      DDFillRect(surface, 0, 0, kScreenWidth, kScreenHeight, static_cast<DWORD>(layer.nFillColour));
      ++count;
      continue;
    }
    // The first layer behind everything covers the screen: nothing under it to show through.
    const DWORD flags = set == 0 && count == 0 ? kOpaque : kKeyed;
    BeginDrawQueue(false);
    TileShownRows(surface, *image, SourceOriginX(layer, x), SourceOriginY(layer, y), flags, hidden[i]);
    FlushDrawQueue();
    ++count;
  }
  if (set == 0 && count == 0) DDFillRect(surface, 0, 0, kScreenWidth, kScreenHeight, kScreenColour);
}

namespace {

// The view's first map cell and how far into it the screen starts.
struct ViewCells {
  int firstColumn, firstRow, offsetX, offsetY;
};

ViewCells ViewCellsOf(const World& world) {
  const int px = DoubleToInt32(world.ScrollX.dPos);
  const int py = DoubleToInt32(world.ScrollY.dPos);
  return {px >> kCellShift, py >> kCellShift, px & (kCell - 1), py & (kCell - 1)};
}

// The coverage of the icon a back-layer cell will surely be drawn with, and
// its place in the picture; null when that is not known. Cells with
// conditions are left out: their test may draw a number.
const RasterCoverage* BackCellCoverage(DDSURFACEDATA& surface, World& world, int column, int row, PictureCell& icon) {
  const cMapCell* cell = world.CellAt(column, row);
  if (!cell || cell->nGraphic == 0 || cell->HasConds()) return nullptr;
  const cBlockData& block = cell->Block();
  // A shot-sheet icon makes its cells at its first look-up: left to the draw.
  if (block.bFrontLayer != 0 || block.bNotDrawn || block.nGraphicSource == kGfxShot) return nullptr;
  DDSURFACEDATA* picture = BlockIconPicture(block, icon);
  return picture ? DDKeyedCopyCoverage(surface, *picture) : nullptr;
}

// Bit k set: row k of the icon is opaque across its 32 texels.
std::uint32_t IconOpaqueRows(const RasterCoverage& coverage, const PictureCell& icon) {
  std::uint32_t rows = 0;
  for (int k = 0; k < kCell; ++k)
    if (RasterSpanOpaque(coverage, icon.nTop + k, icon.nLeft, kCell)) rows |= 1u << k;
  return rows;
}

}  // namespace

void AddBackCellRows(DDSURFACEDATA& surface, World& world, ScreenRows& rows) {
  WorldScope scope(world);
  const ViewCells view = ViewCellsOf(world);
  // The last column of the view reaches the screen only when it is scrolled.
  const int columns = view.offsetX != 0 ? kViewColumns : kViewColumns - 1;
  // A row of the map mostly repeats one icon: the last one's rows are kept.
  const RasterCoverage* lastCoverage = nullptr;
  PictureCell lastIcon;
  std::uint32_t lastRows = 0;
  for (int r = 0; r < kViewRows; ++r) {
    std::uint32_t opaque = ~0u;
    for (int c = 0; c < columns && opaque != 0; ++c) {
      PictureCell icon;
      const RasterCoverage* coverage = BackCellCoverage(surface, world, view.firstColumn + c, view.firstRow + r, icon);
      if (coverage && (coverage != lastCoverage || icon.nLeft != lastIcon.nLeft || icon.nTop != lastIcon.nTop)) {
        lastCoverage = coverage;
        lastIcon = icon;
        lastRows = IconOpaqueRows(*coverage, icon);
      }
      opaque &= coverage ? lastRows : 0u;
    }
    for (int k = 0; k < kCell && opaque != 0; ++k) {
      const int screenRow = kCell * r - view.offsetY + k;
      if ((opaque >> k & 1u) && screenRow >= 0 && screenRow < kScreenHeight) rows[screenRow] = true;
    }
  }
}

bool BlockAppearsForDraw(World& world, cMapCell& cell, GameRandom* presentRng) {
  if (!cell.HasConds()) return true;
  if (!presentRng) return world.Flow().CheckBlockAppearance(cell) != 0;
  // The game generator stays where the simulation left it; a latch won by a
  // drawn number would be the picture deciding the game.
  const GameRandom game = world.m_Rng;
  const std::int8_t latch = cell.byLatch;
  world.m_Rng = *presentRng;
  const bool holds = world.Flow().CheckBlockAppearance(cell) != 0;
  const bool drew = world.m_Rng.State() != presentRng->State();
  *presentRng = world.m_Rng;
  world.m_Rng = game;
  if (drew) cell.byLatch = latch;
  return holds;
}

void DrawBlockCells(DDSURFACEDATA& surface, World& world, int layer, GameRandom* presentRng) {
  WorldScope scope(world);
  const ViewCells view = ViewCellsOf(world);
  BeginDrawQueue(true);
  RegisterDrawQueueGroup(g_SD[kSurfMarkPlain]);
  for (int r = 0; r < kViewRows; ++r) {
    for (int c = 0; c < kViewColumns; ++c) {
      cMapCell* cell = world.CellAt(view.firstColumn + c, view.firstRow + r);
      if (!cell || cell->nGraphic == 0) continue;
      const cBlockData& block = cell->Block();
      if (block.bFrontLayer != layer || !BlockAppearsForDraw(world, *cell, presentRng) || block.bNotDrawn) continue;
      DrawIcon(block, surface, kCell * c - view.offsetX, kCell * r - view.offsetY);
    }
  }
  FlushDrawQueue();
}

void DrawStatusItems(DDSURFACEDATA& surface, const std::vector<cSysMenuItem>& items, const StatusValues& values) {
  int widths[kStatusItemCount] = {};
  int shown = 0;
  int sum = 0;
  for (int i = 0; i < kStatusItemCount; ++i) {
    const cSysMenuItem& item = CheckedAt(items, i);
    widths[i] = StatusItemWidth(item, i);
    shown += item.bShow ? 1 : 0;
    sum += widths[i];
  }
  if (shown == 0) return;
  const int gap = (638 - sum) / (shown + 1);
  DDBlt(surface, 0, 0, kScreenWidth, 20, g_SD[kSurfStatusWindow], 0, 0, kKeyed);
  int x = gap;
  for (int i = 0; i < kStatusItemCount; ++i) {
    const cSysMenuItem& item = CheckedAt(items, i);
    if (!item.bShow) continue;
    DrawStatusItem(surface, item, i, x, values);
    x += widths[i] + gap;
  }
}

int DrawTimeLimit(DDSURFACEDATA& surface, World& world, int warningThreshold, int warn) {
  if (world.bNoTimeLimit) return 0;
  const int time = world.nTimeLeft;
  DDDrawNumber(surface, 272, 24, 32, 32, g_SD[kSurfWord], 0, 160, kKeyed, time, 3, 1);
  // The time limit's own divider is at 0 on the frame a second was counted.
  if (!warn || time < 1 || time > warningThreshold || world.m_nTimeFrames != 0) return 0;
  world.Sound().PlaySystemSound(kSoundTimeLow);
  return 1;
}

// ---------------------------------------------------------------------------
// The play scene's drawing

void cGameScene::DrawFrame(int playing, int frozen, int timeWarning, int hint) {
  WorldScope scope(m_World);
  m_bFrozenDraw = playing ? 0 : 1;
  if (g_SD[kSurfShotCells].bLost || g_SD[kSurfShotCellsMirror].bLost) {
    PrepareSystemImages();
    g_SD[kSurfShotCells].bLost = g_SD[kSurfShotCellsMirror].bLost = 0;
  }
  RouteFrameToScreenEffect();
  ScrollBackground();
  const bool stageHidden = !playing && nState == kStatePause && g_SystemData.bHideStageOnPause;
  // Rows the back block layer draws over outright need no background under
  // them; only pictures are drawn between the two.
  ScreenRows blockRows{};
  if (!stageHidden) AddBackCellRows(BackBuffer, m_World, blockRows);
  DrawBackground(BackBuffer, 0, blockRows);
  if (stageHidden) {
    DrawBackground(BackBuffer, 1);
    DrawColorOverlay(frozen);
    return;
  }
  DrawPictures(BackBuffer, 0, frozen);
  DrawBlockMap(BackBuffer, 0);
  const cStage* stage = m_World.m_Sources.pStage;
  const bool layered = stage && stage->bLayeredDraw;
  for (int pass = 0; pass < (layered ? kObjectLayers : 1); ++pass) DrawObjectPass(layered ? pass : kAnyLayer, frozen);
  DrawBlockMap(BackBuffer, 1);
  DrawBackground(BackBuffer, 1);
  // The display's colour cycle runs on across stages and scenes.
  static CondRangeCycle condRangeCycle;
  DrawCondRanges(BackBuffer, condRangeCycle);
  if (!m_World.Players.empty()) m_World.Hero().DrawViewMask(BackBuffer);
  DrawPictures(BackBuffer, 1, frozen);
  DrawEffects(BackBuffer, frozen);
  UpdateMessages(frozen);
  DrawScreenEffect(frozen);
  DrawStatusBar(BackBuffer);
  DrawTime(BackBuffer, timeWarning);
  if (hint) DrawHint();
  AnimatePaletteColors(g_SavedPalette);
  DrawColorOverlay(frozen);
}

void cGameScene::DrawObjectPass(int layer, int frozen) {
  const auto inPass = [layer](int z) { return layer == kAnyLayer || z == layer; };
  if (!m_World.Players.empty() && inPass(m_World.Hero().m_Def.nZ)) DrawPlayer(frozen);
  BeginDrawQueue(true);
  RegisterDrawQueueGroup(g_SD[kSurfMarkPlain]);
  for (cItem& item : m_World.ItemList) {
    // An item definition's tenth setting is its layer.
    if (!inPass(item.m_Def.nSetting10) || !item.bOnScreen || item.m_Def.bNotDrawn) continue;
    item.UpdateHitRect();
    item.Draw(BackBuffer, frozen);
  }
  FlushDrawQueue();
  for (auto it = m_World.CharaList.begin(); it != m_World.CharaList.end();) {
    if (inPass(it->m_Def.nZ) && DrawStageChara(*it, frozen))
      it = m_World.RemoveChara(it);
    else
      ++it;
  }
  BeginDrawQueue(false);
  for (cShot& shot : m_World.m_Shots) {
    if (!inPass(shot.shot.nZ) || !shot.IsOnScreen()) continue;
    shot.UpdateHitRect();
    shot.Draw(BackBuffer, frozen);
  }
  FlushDrawQueue();
}

void cGameScene::DrawPlayer(int frozen) {
  cPlayer& hero = m_World.Hero();
  hero.UpdateScreenRect();
  if (hero.m_bDead != 1) {
    hero.DrawParts(BackBuffer, frozen);
    hero.DrawHpGauge(BackBuffer);
    hero.DrawSpGauge(BackBuffer);
    return;
  }
  const int ended = hero.DrawDying(BackBuffer, frozen);
  // The death's end changes the stage: the play frame runs it after the draw.
  if (ended && !m_bFrozenDraw) bDeathEndPending = 1;
}

int cGameScene::DrawStageChara(cChara& chara, int frozen) {
  if (chara.m_bDead) {
    chara.UpdateHitRect();
    const int ended = chara.DrawDying(BackBuffer, frozen) != 0;
    return ended && !m_bFrozenDraw ? 1 : 0;
  }
  if (chara.bOnScreen) {
    chara.UpdateHitRect();
    if (chara.m_Def.bTransparent) {
      chara.GetAnimeValue(frozen);
      chara.RunEffectNoDraw(frozen);
      chara.DrawHpGauge(BackBuffer);
      chara.DrawSpGauge(BackBuffer);
    } else {
      chara.DrawWithEffect(BackBuffer, frozen);
      chara.DrawHpGauge(BackBuffer);
      chara.DrawSpGauge(BackBuffer);
      chara.DrawHeldItemIcon(BackBuffer);
    }
  } else if (chara.m_bAwake) {
    chara.UpdateHitRect();
    chara.GetAnimeValue(frozen);
    chara.RunEffectNoDraw(frozen);
  }
  return 0;
}

void cGameScene::ScrollBackground() {
  if (nState == kStatePause || !m_World.m_Sources.pStage) return;
  ScrollBackgroundLayers(m_World.m_Sources.pStage->vecBgLayers);
}

void cGameScene::DrawBackground(DDSURFACEDATA& surface, int set, const ScreenRows& coveredLater) {
  const cStage* stage = m_World.m_Sources.pStage;
  DrawBackgroundLayers(surface, stage ? stage->vecBgLayers : NoLayers(), m_World.ScrollX, m_World.ScrollY, set,
                       coveredLater);
}

void cGameScene::DrawBlockMap(DDSURFACEDATA& surface, int layer) {
  DrawBlockCells(surface, m_World, layer, m_bFrozenDraw ? &m_PresentRng : nullptr);
}

void cGameScene::DrawStatusBar(DDSURFACEDATA& surface) {
  if (!m_World.m_bStatusBar || m_World.Players.empty()) return;
  const cSaveData& save = m_World.m_Sources.pSave ? *m_World.m_Sources.pSave : g_SaveData;
  const cPlayer& hero = m_World.Hero();
  StatusValues values;
  values.nTotalScore = save.nTotalScore;
  values.nScore = save.nStageScore;
  values.nHp = hero.m_nHp;
  values.nMaxHp = hero.m_Def.nMaxHP;
  values.nSp = hero.m_nSp;
  values.nMaxSp = hero.m_Def.nMaxSP;
  values.nLives = save.nLives;
  DrawStatusItems(surface, g_SystemData.vecStatusItems, values);
}

void cGameScene::DrawTime(DDSURFACEDATA& surface, int timeWarning) {
  const cStage* stage = m_World.m_Sources.pStage;
  DrawTimeLimit(surface, m_World, stage ? stage->nTimeWarning : 0, timeWarning);
}

void cGameScene::DrawHint() {
  const std::vector<std::string>& texts = g_SystemData.SystemTexts();
  const std::string* text = nullptr;
  if (g_bTestPlay)
    text = &CheckedAt(texts, kTestPlayHintText);
  else if (g_bStartedByEditor)
    text = &CheckedAt(texts, kEditorHintText);
  if (!text) return;
  g_Font[1].DrawText(BackBuffer, 320 - (CountChars(*text) * kGlyph) / 2, kHintY, *text);
}

// ---------------------------------------------------------------------------
// Images

// Most stages never draw from the padded shot cells, so they are made (and
// take their memory) only when a look-up first names them.
void cGameScene::PrepareSystemImages() { m_bShotCellsPending = 1; }

void cGameScene::NeedShotCells() {
  if (!m_bShotCellsPending) return;
  m_bShotCellsPending = 0;
  PadShotCells(g_SD[kSurfShotCells], g_SD[kSurfShotSheet]);
  PadShotCells(g_SD[kSurfShotCellsMirror], g_SD[kSurfShotSheetMirror]);
}

namespace {

const cDatabase& PlayDatabase(const World& world) { return world.Database() ? *world.Database() : g_Database; }

}  // namespace

void cGameScene::LoadCharaBitmaps() { LoadCharaBitmapImages(PlayDatabase(m_World)); }

void cGameScene::LoadSwordImages() { LoadSwordImageSet(PlayDatabase(m_World)); }

void cGameScene::LoadEffectImages() { LoadEffectImageSet(PlayDatabase(m_World)); }

void cGameScene::ReleasePictures() {
  DDReleaseSurfaceList(g_PictureSD);
  g_PictureSD.clear();
  g_PictureInfo.clear();
  m_Pictures.clear();
}

void cGameScene::ReleaseMessageSurfaces() {
  DDReleaseSurfaceList(g_MessageSD);
  g_MessageSD.clear();
  g_MessageInfo.clear();
}
