/*
 * Creates, times and draws the play scene's effects and pictures. An effect keeps only a number, a
 * place and an animation player; its definition and image are looked up by that number at each
 * draw. A picture is handed its image by the scene, which keeps pictures, images and picture info
 * in three lists of matching order. Both Draw methods also move the object's time on, and a result
 * of 1 tells the list loops to remove it.
 */
#include "screens/effect_objects.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/database.h"
#include "data/resource_records.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/surface_create.h"
#include "screens/game_scene.h"
#include "screens/play_images.h"
#include "screens/scene_manager.h"
#include "world/fire.h"
#include "world/scroll_axis.h"
#include "world/world.h"

namespace {

constexpr int kHitShake = 4;  // dots per giant-scale step

// A number outside the list: reported once, and effect 0 stands in.
int CheckedEffectNumber(int number) {
  const std::vector<cEffectDef>& list = g_Database.vecEffects;
  if (number >= 0 && static_cast<std::size_t>(number) < list.size()) return number;
  ReportBadIndex(false, number, static_cast<int>(list.size()), cEffectDef::kStoredSize);
  return 0;
}

// Checks the range again because CheckedEffectNumber answers 0 even when the list is empty. The
// default definition is static, so the returned reference stays valid.
const cEffectDef& EffectDefinition(int number) {
  static const cEffectDef none;
  const std::vector<cEffectDef>& list = g_Database.vecEffects;
  return number >= 0 && static_cast<std::size_t>(number) < list.size() ? list[static_cast<std::size_t>(number)] : none;
}

// Effect n (1..) has its plain image at 2n - 2 and its system-memory twin at
// 2n - 1; effect 0 and numbers past the loaded set have none.
DDSURFACEDATA* EffectImage(int number, int systemMemory) {
  // Must come before the unsigned arithmetic, where number 0 would wrap to a huge index. Effect 3
  // gives index 4 for the plain image and 5 for the system-memory one.
  if (number < 1) return nullptr;
  const std::size_t index = 2 * static_cast<std::size_t>(number) - 2 + static_cast<std::size_t>(systemMemory);
  return index < g_EffectSD.size() ? &g_EffectSD[index] : nullptr;
}

// Where the two rectangles meet, edges included; all 0 when they do not.
cDblRect Overlap(const cDblRect& a, const cDblRect& b) {
  // Without this test, rectangles that lie apart would give one with its edges crossed.
  if (!cDblRect::Overlaps(a, b)) return cDblRect{};
  return cDblRect{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The edges are inclusive, hence the + 1: low 10, high 19 and size 4 give 10 + 5 - 2 = 13, leaving
// three dots on either side. The two halves are cut to whole dots separately, while a fraction in
// low is kept.
double CentredCorner(double low, double high, int size) {
  return low + (DoubleToInt32(high - low + 1) >> 1) - (size >> 1);
}

// Pictures truncate position and scroll apart.
int PictureScreenX(double x) { return DoubleToInt32(x) - DoubleToInt32(GetWorld().ScrollX.dPos); }
int PictureScreenY(double y) { return DoubleToInt32(y) - DoubleToInt32(GetWorld().ScrollY.dPos); }

}  // namespace

// ---- effect objects ----

cEffectObj::cEffectObj(int number, double x, double y, int width, int height, int alwaysAdvance)
    : nNumber(static_cast<std::int16_t>(CheckedEffectNumber(number))),
      dX(x),
      dY(y),
      nWidth(width),
      nHeight(height),
      bAlwaysAdvance(alwaysAdvance) {
  // Looks up the checked nNumber, not the raw argument. The width alone decides whether the image
  // is stretched.
  bStretch = EffectDefinition(nNumber).nWidth != width ? 1 : 0;
  Setup(nNumber);
}

cEffectObj cEffectObj::CreateAtHit(int number, const cDblRect& a, const cDblRect& b, int scale) {
  cEffectObj effect;
  effect.nNumber = static_cast<std::int16_t>(CheckedEffectNumber(number));
  const cEffectDef& def = EffectDefinition(effect.nNumber);
  // The size grows only when the definition allows it, but the shake below follows the scale
  // either way: at scale 2 a 32-dot effect becomes 64 wide if allowed, and shakes by up to 8 dots
  // in both cases.
  const bool giant = def.bGiantScale && scale > 1;
  effect.bStretch = giant ? 1 : 0;
  effect.nWidth = giant ? scale * def.nWidth : def.nWidth;
  effect.nHeight = giant ? scale * def.nHeight : def.nHeight;
  const cDblRect meet = Overlap(a, b);
  // The shake is the game's own draw: replays expect it taken here.
  World& world = GetWorld();
  const int shake = kHitShake * scale;
  // Two separate statements fix the order of the random draws; as arguments of one call their
  // order would be unspecified, and replays would drift.
  effect.dX = CentredCorner(meet.x1, meet.x2, effect.nWidth) + WorldRandomRange(world, -shake, shake);
  effect.dY = CentredCorner(meet.y1, meet.y2, effect.nHeight) + WorldRandomRange(world, -shake, shake);
  effect.Setup(effect.nNumber);
  return effect;
}

void cEffectObj::Setup(int number) {
  anime.vecAnimes.assign(1, CheckedAt(g_EffectAnimeTable, number));
  anime.SetAnime(0, 1);
}

int cEffectObj::Draw(DDSURFACEDATA& surface, int frozen) {
  const cEffectDef& def = EffectDefinition(nNumber);
  if (def.vecFrames.empty()) return 1;
  const bool advance = bAlwaysAdvance || !frozen;
  // Step moves the animation on and can report its end; GetValue only reads the current cell, so a
  // halted effect stays on screen and cannot finish.
  const int cell = advance ? anime.Step() : anime.GetValue();
  if (advance && cell == kAnimeStepEnd) return 1;
  World& world = GetWorld();
  // The difference is cut to whole dots once, unlike a picture's position: 10.2 less a scroll of
  // 3.5 gives 6 here, but 7 for a picture.
  const int x = DoubleToInt32(dX - world.ScrollX.dPos);
  const int y = DoubleToInt32(dY - world.ScrollY.dPos);
  if (bStretch) {
    // Stretching from video memory only where the settings trust the card with it.
    const int systemMemory = lpDDCon && g_SceneManager.bVideoStretch ? 0 : 1;
    // With no image nothing is drawn, yet the animation has already stepped, so the effect still
    // ends on time.
    if (DDSURFACEDATA* image = EffectImage(nNumber, systemMemory))
      BltSD(surface, x, y, nWidth, nHeight, *image, cell * def.nWidth, 0, def.nWidth, def.nHeight, kKeyed);
  } else if (DDSURFACEDATA* image = EffectImage(nNumber, 0)) {
    // Unstretched, nWidth equals the definition's width and so also serves as the step along the
    // strip: cell 2 of a 32-dot effect starts at 64.
    DDBlt(surface, x, y, nWidth, nHeight, *image, cell * nWidth, 0, kKeyed);
  }
  return 0;
}

// ---- picture objects ----

void cPictureObj::Init(int number, double x, double y, int width, int height, int screenFixed, int layer,
                       int sizePercent, int durationMode, int frames, int countWhileFrozen, int numbered,
                       int pictureNumber) {
  nNumber = static_cast<std::int16_t>(number);
  dX = x;
  dY = y;
  nWidth = width;
  nHeight = height;
  bStretch = sizePercent != 100 ? 1 : 0;
  nLayer = layer;
  nDurationMode = durationMode;
  nFramesLeft = frames;
  bCountWhileFrozen = countWhileFrozen;
  bScreenFixed = screenFixed;
  bNumbered = numbered;
  nPictureNumber = pictureNumber;
  if (!screenFixed) return;
  bLatched = 1;
  nLatchedX = PictureScreenX(x);
  nLatchedY = PictureScreenY(y);
}

int cPictureObj::Draw(DDSURFACEDATA& surface, DDSURFACEDATA& image, int frozen) {
  // The decrement comes last, so it happens only for a timed picture whose time is running. A
  // count of 3 is drawn at 2, 1 and 0 and ends on the fourth call; a count of 0 is never drawn.
  if (nDurationMode == kTimed && (bCountWhileFrozen || !frozen) && --nFramesLeft < 0) return 1;
  const int x = bScreenFixed ? nLatchedX : PictureScreenX(dX);
  const int y = bScreenFixed ? nLatchedY : PictureScreenY(dY);
  if (bStretch)
    BltSD(surface, x, y, nWidth, nHeight, image, 0, 0, image.nWidth, image.nHeight, kKeyed);
  else
    DDBlt(surface, x, y, nWidth, nHeight, image, 0, 0, kKeyed);
  return 0;
}

// ---- the play scene's lists ----

void cGameScene::DrawPictures(DDSURFACEDATA& surface, int layer, int frozen) {
  // The three iterators move and erase together, because a picture finds its image and info only
  // by its place in the lists.
  auto image = g_PictureSD.begin();
  auto info = g_PictureInfo.begin();
  for (auto it = m_Pictures.begin();
       it != m_Pictures.end() && image != g_PictureSD.end() && info != g_PictureInfo.end();) {
    // The layer is tested first, so Draw, which also counts the time down, runs only in the pass
    // for the picture's own layer.
    if (it->nLayer != layer || !it->Draw(surface, *image, frozen)) {
      ++it;
      ++image;
      ++info;
      continue;
    }
    // The surface is released while its list entry still exists; each erase then returns the next
    // entry, so the loop goes on without a step.
    DDReleaseSurface(&*image);
    it = m_Pictures.erase(it);
    image = g_PictureSD.erase(image);
    info = g_PictureInfo.erase(info);
  }
}

void cGameScene::DrawEffects(DDSURFACEDATA& surface, int frozen) {
  BeginDrawQueue(false);
  for (auto it = m_Effects.begin(); it != m_Effects.end();) {
    // An ended effect leaves the list at once, but its image stays in g_EffectSD, where other
    // effects of the same number use it too.
    if (it->Draw(surface, frozen))
      it = m_Effects.erase(it);
    else
      ++it;
  }
  FlushDrawQueue();
}
