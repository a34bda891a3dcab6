/*
 * Draws characters frame by frame and steps the effects that play on them. For a living character,
 * GetAnimeValue advances the animations, LookupDraw turns the resulting value into a picture and
 * its sheet, and RunEffect hands that to the renderer of the running effect. The effect state is
 * copied from two global lists of prepared steps, so these must be built before an effect is
 * started or restarted. The dying sequence, the HP and SP gauges, the player's extra parts and the
 * view mask are drawn by separate calls that start from the same screen rectangle.
 */
#include "world/chara_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/database.h"
#include "data/system_data.h"
#include "gfx/blit_flags.h"
#include "gfx/draw_helpers.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/video/screen_geometry.h"
#include "world/cell_size.h"
#include "world/chara_base.h"
#include "world/chara_effects.h"
#include "world/object_draw.h"
#include "world/player.h"
#include "world/world.h"

std::vector<cCharaEffectStep> g_CharaEffectSteps;
std::vector<cCharaEffectStep> g_CharaEffectStepsReversed;

namespace {

constexpr int kMarkRows = 15;
constexpr int kEffectKinds = 17;       // 0 plain, 1..16 the effects
constexpr double kPerFrame = 1.0 / 6;  // 1/10 s in frames
constexpr int kDeathHoldFrames = 60;   // one second after the death effect

// The warp command's screen hold in m_MoveState: the two hold flags, then
// the held screen x and y.
constexpr int kHoldX = 0, kHoldY = 1, kHeldX = 2, kHeldY = 3;

// Gauges: 50 dots wide, 2 high; the change segment shrinks over the first
// 60 of the 120 frames.
constexpr int kGaugeW = 50, kGaugeH = 2;
constexpr int kGaugeShrinkEnd = 60;
constexpr int kStatusHp = 2, kStatusSp = 3;
constexpr int kSpColumn = 64;

constexpr int kPartCycle = 32;
constexpr int kPartCycleStep = 8;  // cycle values per colour shade

// Kinds whose step runs from P to Q; 6 and 14 count frames instead.
bool HasRange(int kind) { return kind >= 1 && kind < kEffectKinds && kind != 6 && kind != 14; }

// ---- pictures ----

DDSURFACEDATA* SheetOf(World& world, const PictureCell& cell) {
  // A null sheet stands for nothing to draw, either because the cell says so or because its number
  // lies outside the fixed surfaces.
  if (!cell.bDraw) return nullptr;
  if (cell.bBitmapList) return world.Screens().CharaBitmap(cell.nSurface);
  if (cell.nSurface < 0 || cell.nSurface >= kFixedSurfaceCount) return nullptr;
  return &g_SD[static_cast<std::size_t>(cell.nSurface)];
}

cCharaDrawInfo LookupDraw(cCharaBase& c, int value) {
  cCharaDrawInfo info;
  // This call also fills the colour state in info, so it has to see the same info that is
  // returned.
  const int number = c.GetPictureNumber(info);
  World& world = GetWorld();
  info.cell = LookupPictureCell(world, kPicFacing, c.m_Def.nGraphicSource, number, value, &c, c.m_Def.nGraphicSub);
  info.pSheet = SheetOf(world, info.cell);
  const int giant = c.m_Def.nGiantScale;
  // A picture with its own size is scaled only when made for another scale: one of scale 2 is
  // copied as it is on a character of scale 2, but stretched at 3. Other pictures are scaled
  // whenever the character's scale is above 1.
  info.bScaled = info.cell.bOwnSize ? info.cell.nScale != giant : giant > 1;
  return info;
}

void DrawMark(DDSURFACEDATA& surface, const cCharaBase& c) {
  const int mark = c.m_Def.nMark;
  // Marks run down the sheet in columns of 15: mark 17 is in column 1, row 2.
  const int sx = (mark / kMarkRows) * kCell, sy = (mark % kMarkRows) * kCell;
  const cObjGeom& g = c.geom;
  if (c.m_Def.nGiantScale <= 1) {
    DDBlt(surface, g.nScrX1, g.nScrY1, kCell, kCell, g_SD[kSurfMarkPlain], sx, sy, kKeyed);
    return;
  }
  const int sheet = SelectSheetSet(GetWorld()).nMarkSheet;
  BltSD(surface, g.nScrX1, g.nScrY1, g.nRectW, g.nRectH, g_SD[static_cast<std::size_t>(sheet)], sx, sy, g.nBaseRectW,
        g.nBaseRectH, kKeyed);
}

// The renderer of the running effect's kind draws the picture; its end
// clears the effect number.
int RunEffect(cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int frozen, int draw) {
  const int ended = RenderCharaEffect(c, surface, info, frozen, draw);
  // Only the number is cleared; pDef keeps its value, which is why Kind tests the number too.
  // DrawDying reads the 0 as the end of the effect.
  if (ended) c.m_Effect.nEffect = 0;
  return ended;
}

void ApplyScreenHolds(cCharaBase& c) {
  cObjGeom& g = c.geom;
  if (c.m_MoveState[kHoldX]) {
    g.nScrX1 = c.m_MoveState[kHeldX];
    // The far edges are inclusive: a held x of 100 with a width of 32 ends at 131.
    g.nScrX2 = g.nScrX1 + g.nRectW - 1;
  }
  if (c.m_MoveState[kHoldY]) {
    g.nScrY1 = c.m_MoveState[kHeldY];
    g.nScrY2 = g.nScrY1 + g.nRectH - 1;
  }
}

// ---- extra animations ----

// The countdown is a 16-bit word: it stops at its lowest value rather than
// wrap round to a far future.
void CountDown(std::int16_t& countdown) {
  if (countdown > INT16_MIN) --countdown;
}

void StepExtraAnimes(std::list<cAnimeRun>& runs) {
  for (auto it = runs.begin(); it != runs.end();) {
    // A paused run keeps both its frame and its countdown, so it resumes where it stopped.
    if (it->bPaused) {
      ++it;
    } else if (it->player.Step() == kAnimeStepEnd) {
      it = runs.erase(it);
    } else {
      CountDown(it->nValue1);
      ++it;
    }
  }
}

// The countdown is the frames left before the command of the animation
// starts; an animation with a command time is prioritised. Once one whose
// command has started is chosen, the one started most recently wins.
const cAnimeRun* ChooseExtraAnime(const std::list<cAnimeRun>& runs) {
  int best = INT_MAX;
  const cAnimeRun* chosen = nullptr;
  bool expired = false;
  for (const cAnimeRun& run : runs) {
    if (run.bPaused) continue;
    const int countdown = run.nValue1;
    if (expired) {
      if (countdown <= 0 && best <= 0 && countdown > best) {
        chosen = &run;
        best = countdown;
      }
    } else if (run.nValue2 != 0) {
      if (countdown <= 0 && best <= 0) {
        chosen = &run;
        best = countdown;
        expired = true;
      } else if (countdown < best) {
        // Among commands still to start the nearest wins: after a countdown of 12, one of 5 takes
        // over.
        chosen = &run;
        best = countdown;
      }
    } else if (!chosen) {
      // best stays at INT_MAX here, so a later unpaused run with a command time replaces this one,
      // while later runs without one do not.
      chosen = &run;
    }
  }
  // Null when every run is paused; the caller then shows the main animation.
  return chosen;
}

// ---- gauges ----

// A segment of the gauge at offset `from` dots, `w` wide, from the same
// place of source row `row`.
void GaugeStrip(DDSURFACEDATA& surface, int x, int y, int from, int w, int column, int row) {
  DDBlt(surface, x + from, y, w, kGaugeH, g_SD[kSurfAccessory], column + from, row, kKeyed);
}

const cHitBox* BoxOfPart(const cPlayer& p, int kind) {
  switch (kind) {
    case 1: return &p.m_BodyBox;
    case 2: return &p.m_PickupBox;
    case 3: return &p.m_AttackBox;
    default: return nullptr;
  }
}

}  // namespace

// ---- character-effect steps ----

void cCharaEffectStep::Prepare(int n, int reversed) { Prepare(n, reversed, g_Database); }

void cCharaEffectStep::Prepare(int n, int reversed, cDatabase& db) {
  cCharaEffectDef& def = CheckedAt(reversed ? db.vecCharaEffectsReversed : db.vecCharaEffects, n);
  Clear();
  pDef = &def;
  nDuration = def.anParams[0];
  const int kind = def.nKind;
  if (HasRange(kind)) {
    // The swap changes the definition in the reversed list itself, so that pDef and the step
    // agree. Each entry must be prepared once per load, since a second pass would swap it back.
    if (reversed) std::swap(def.anParams[1], def.anParams[2]);
    nStart = def.anParams[1];
    nEnd = def.anParams[2];
    dCurrent = nStart;
    // The duration is in tenths of a second, 6 frames each: from 0 to 120 with a duration of 20
    // gives 120 / (20 * 6) = 1 per frame.
    const double span = std::fabs(static_cast<double>(nEnd) - nStart);
    // A duration of 0 passes the whole span at once.
    dSpeed = nDuration != 0 ? span / (static_cast<double>(nDuration) * 6) : HUGE_VAL;
  } else if (kind == 6 || kind == 14) {
    nEnd = nDuration;
    dSpeed = kPerFrame;
  }
  // With equal ends there is no distance to cover, so Advance measures time in dAccum instead: a
  // duration of 5 lasts about 30 frames. This also replaces the zero or infinite speed worked out
  // above.
  if (kind != 0 && nStart == nEnd) {
    dSpeed = kPerFrame;
    dAccum = 0;
  }
}

void cCharaEffectStep::CopyPrepared(const cCharaEffectStep& prepared) {
  // Saved first because the assignment overwrites everything. Restart relies on these four fields
  // surviving, while Start sets them anew afterwards.
  const cCharaEffectStep kept = *this;
  *this = prepared;
  nEffect = kept.nEffect;
  nMode = kept.nMode;
  bLoop = kept.bLoop;
  bReversed = kept.bReversed;
}

void cCharaEffectStep::Start(int number, int mode, int loop) {
  // Definition 0 is no effect whatever the files say: nothing to copy.
  if (number == 0)
    CopyPrepared(cCharaEffectStep{});
  else
    CopyPrepared(CheckedAt(mode == 1 ? g_CharaEffectStepsReversed : g_CharaEffectSteps, number));
  bReversed = mode == 1 ? 1 : 0;
  nEffect = number;
  nMode = mode;
  bLoop = loop;
}

void cCharaEffectStep::Restart() {
  // The turn must come before the copy, as the flag selects the list. A looping round trip thus
  // alternates between the two directions.
  if (nMode == 2) bReversed = bReversed ? 0 : 1;
  CopyPrepared(CheckedAt(bReversed ? g_CharaEffectStepsReversed : g_CharaEffectSteps, nEffect));
}

// Moves first and tests afterwards, so the value may overshoot: from 0 to 10 at speed 4 it passes
// 4 and 8, and the third call reaches 12 and ends the run.
int cCharaEffectStep::Advance() {
  bool running = false;
  if (nStart == nEnd) {
    dAccum += dSpeed;
    running = dAccum <= nDuration;
  } else if (nStart < nEnd) {
    dCurrent += dSpeed;
    running = dCurrent <= nEnd;
  } else {
    dCurrent -= dSpeed;
    running = dCurrent >= nEnd;
  }
  if (running) return 0;
  // In mode 2 the end of the forward leg is not the end of the effect; without a loop only the end
  // of the reversed leg returns 1.
  if (bLoop || (nMode == 2 && !bReversed)) {
    Restart();
    return 0;
  }
  return 1;
}

int cCharaEffectStep::Kind() const { return nEffect != 0 && pDef ? pDef->nKind : 0; }

void BuildCharaEffectSteps() { BuildCharaEffectParams(g_CharaEffectSteps, g_CharaEffectStepsReversed); }

// ---- characters ----

int cCharaBase::GetAnimeValue(int noAdvance) {
  if (!noAdvance) {
    // The main animation steps even while an extra one is shown, so it has moved on by the time it
    // is seen again.
    anime.Step();
    StepExtraAnimes(m_AnimeRuns);
  }
  const cAnimeRun* chosen = m_AnimeRuns.empty() ? nullptr : ChooseExtraAnime(m_AnimeRuns);
  return chosen ? chosen->player.GetValue() : anime.GetValue();
}

int cCharaBase::GetPictureNumber(cCharaDrawInfo& info) {
  World& world = GetWorld();
  int number = nGraphic;
  if (const cDatabase* db = world.Database()) {
    const cAnimeSet& set = CheckedAt(db->vecAnimeSets, m_Def.nAnimeSet);
    // The offsets add up: a flying, invincible character gets both A and C. Without a database the
    // plain number is used.
    if (bFlying) number += set.nPicOffsetA;
    if (m_Def.bBlockChara) number += set.nPicOffsetB;
    if (m_Def.nInvincible) number += set.nPicOffsetC;
  }
  info.bColourState = 0;
  if (m_Def.nInvincible && m_Def.nInvincibleLook != 0 && lpDTCon && g_SystemData.bPaletteAnimeParts &&
      world.Screens().AnimatedColour(m_Def.nInvincibleLook, info.state))
    info.bColourState = 1;
  return number;
}

void cCharaBase::DrawWithEffect(DDSURFACEDATA& surface, int frozen) {
  // Taken before the early return so that a character that is not drawn still animates.
  const int value = GetAnimeValue(frozen);
  if (m_bNotDrawn || m_Def.bTransparent) {
    RunEffectNoDraw(frozen);
    return;
  }
  UpdateHitRect();
  // Comes after UpdateHitRect so that a held position has the last word before the picture and the
  // mark are placed.
  ApplyScreenHolds(*this);
  const cCharaDrawInfo info = LookupDraw(*this, value);
  RunEffect(*this, &surface, info, frozen, 1);
  if (m_Def.bMarkDisplay == 1) DrawMark(surface, *this);
}

int cCharaBase::DrawDying(DDSURFACEDATA& surface, int frozen) {
  const cCharaDrawInfo info = LookupDraw(*this, 0);
  // With no effect running this ends at once; otherwise it ends on the frame the effect does.
  if (m_bDeathEndsWithEffect) return m_Effect.nEffect == 0 || RunEffect(*this, &surface, info, frozen, 1) ? 1 : 0;
  if (m_Effect.nEffect != 0) {
    RunEffect(*this, &surface, info, frozen, 1);
    return 0;
  }
  // Counting starts on the frame after the effect has ended, and the 61st unfrozen call returns 1.
  if (!frozen) ++m_nDyingCount;
  return m_nDyingCount > kDeathHoldFrames ? 1 : 0;
}

void cCharaBase::RunEffectNoDraw(int frozen) { RunEffect(*this, nullptr, cCharaDrawInfo{}, frozen, 0); }

void cCharaBase::DrawHpGauge(DDSURFACEDATA& surface) { DrawGauge(surface, m_HpGauge, 0); }
void cCharaBase::DrawSpGauge(DDSURFACEDATA& surface) { DrawGauge(surface, m_SpGauge, 1); }

void cCharaBase::DrawGauge(DDSURFACEDATA& surface, cGaugeAnim& gauge, int isSp) {
  // A dead character's gauge is neither shown nor counted down.
  if (gauge.nFramesLeft <= 0 || m_bDead) return;
  const GaugeRows rows = GaugeRowsFor(g_SD[kSurfAccessory].nHeight);
  const int column = isSp ? kSpColumn : 0;
  // Centred over the character: a left edge of 100 and a width of 32 give 100 + 16 - 25 = 91. The
  // SP gauge lies 4 dots above the HP gauge, so both can show together.
  const int x = geom.nScrX1 + geom.nRectW / 2 - kGaugeW / 2;
  const int y = geom.nScrY1 - (isSp ? 7 : 3);
  const int fill = gauge.nValueBefore;
  const int low =
      isSp ? CompareCharaStatus(kStatusSp, m_nSp, m_Def.nMaxSP) : CompareCharaStatus(kStatusHp, m_nHp, m_Def.nMaxHP);
  GaugeStrip(surface, x, y, 0, kGaugeW, column, rows.nBase);
  GaugeStrip(surface, x, y, 0, fill, column, rows.nBase + (low ? 2 : 1) * rows.nStep);
  // A gain colours the last dots of the fill and a loss the dots just after it: with a fill of 30
  // and a change of 10, dots 20 to 29 or 30 to 39.
  const int change = DoubleToInt32(std::fabs(gauge.dChange));
  if (gauge.dChange > 0)
    GaugeStrip(surface, x, y, fill - change, change, column, rows.nBase + 4 * rows.nStep);
  else if (gauge.dChange < 0)
    GaugeStrip(surface, x, y, fill, change, column, rows.nBase + 3 * rows.nStep);
  // From 120, the counts 119 to 60 take off 60 shares, and 59 clears any rounding remainder.
  // dChangePerFrame must have the sign of dChange, or the segment would grow.
  gauge.nFramesLeft -= 1;
  if (gauge.nFramesLeft < kGaugeShrinkEnd)
    gauge.dChange = 0;
  else
    gauge.dChange -= gauge.dChangePerFrame;
}

// ---- the player ----

void cPlayer::DrawParts(DDSURFACEDATA& surface, int frozen) {
  // Drawn first so that the parts lie over the picture.
  DrawWithEffect(surface, frozen);
  const bool paletteCycles = g_DDInitParams.nBpp == 8 && g_SystemData.bPaletteAnime != 0;
  for (PlayerPart& part : m_Parts) {
    if (part.nMode == 0) continue;
    const cHitBox* box = BoxOfPart(*this, part.nKind);
    part.nX = geom.nScrX1 + geom.nOffX + (box ? box->nOffX : 0);
    part.nY = geom.nScrY1 + geom.nOffY + (box ? box->nOffY : 0);
    // The cycle of 0 to 31 adds a shade of 0 to 3: colour 40 at cycle 17 becomes 42. With palette
    // animation on an 8-bit screen the index stays fixed.
    const DWORD colour = static_cast<DWORD>(part.nColour + (paletteCycles ? 0 : part.nCycle / kPartCycleStep));
    if (part.nMode == 1)
      DDFillRect(surface, part.nX, part.nY, part.nW, part.nH, colour);
    else if (part.nMode == 2)
      DDFrame(surface, part.nX, part.nY, part.nW, part.nH, 1, colour);
    // Not tied to frozen, so the shades keep cycling while the character stands still.
    part.nCycle = (part.nCycle + 1) % kPartCycle;
  }
}

void cPlayer::DrawViewMask(DDSURFACEDATA& surface) {
  const int shape = m_Def.nViewShape;
  if (shape == 0) return;
  int sx = 0, sy = 0;
  ViewMaskOrigin(shape, m_nSight, geom.nScrX1, geom.nScrY1, geom.nRectW, geom.nRectH, FacingSign(), sx, sy);
  DDBlt(surface, 0, 0, kScreenWidth, kScreenHeight, g_SD[kSurfViewMask], sx, sy, kKeyed);
}

// ---- free helpers ----

int CompareCharaStatus(int item, int value, int max) {
  return CompareCharaStatus(CheckedAt(g_SystemData.vecStatusItems, item), value, max);
}

int CompareCharaStatus(const cSysMenuItem& item, int value, int max) {
  if (!item.bLowPercent) return value <= item.nLowThreshold ? 1 : 0;
  // With no maximum the percentage is infinite, or undefined at 0: only a
  // negative value is low.
  if (max == 0) return value < 0 ? 1 : 0;
  // Reaching the threshold counts as low. The division is done in double: 20 of 79 is 25.3 percent
  // and not low at a threshold of 25, where whole numbers would give 25.
  return item.nLowThreshold >= value * 100.0 / max ? 1 : 0;
}

// DrawGauge reads five strips from the base row, one step apart: ground, normal fill, low fill,
// loss, gain. For the smaller image these start at rows 128, 144, 160, 176 and 192.
GaugeRows GaugeRowsFor(int imageHeight) { return imageHeight > 208 ? GaugeRows{208, 2} : GaugeRows{128, 16}; }

void ViewMaskOrigin(int shape, int sight, int screenX, int screenY, int rectW, int rectH, int facingSign, int& sx,
                    int& sy) {
  const int w = 2 * kScreenWidth + 2 * sight, h = 2 * kScreenHeight + 2 * sight;
  // Puts the mask's centre on the character's: with a mask 1480 wide and the character centred at
  // screen x 100, sx is 740 - 100 = 640.
  sx = w / 2 - rectW / 2 - screenX;
  // These shapes look ahead: with sign 1, a width of 32 and a sight of 96, sx changes by 16 - 96 =
  // -80, which shows the mask's centre 80 dots further right.
  if (shape == 2 || shape == 4) sx += facingSign * (rectW / 2) - facingSign * sight;
  sy = h / 2 - rectH / 2 - screenY;
  // Held inside the mask; a mask smaller than the screen starts at 0.
  sx = std::max(0, std::min(sx, w - kScreenWidth));
  sy = std::max(0, std::min(sy, h - kScreenHeight));
}
