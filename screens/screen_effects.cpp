/*
 * Transforms the finished play picture and tints it, one frame per call. Definitions are prepared
 * into forward and reversed steps; Start copies one into the running step, and RunScreenEffect
 * picks the drawing function by the definition's kind. That function draws first and then advances
 * the step unless frozen; a nonzero result clears the effect's number, which stops further
 * drawing. The copying kinds take the picture into a work surface and draw it back changed. The
 * colour overlay keeps its own counters and is drawn either over the picture or through the 8-bit
 * palette.
 */
#include "screens/screen_effects.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/blur.h"
#include "gfx/device.h"
#include "gfx/draw_helpers.h"
#include "gfx/geometry_effects.h"
#include "gfx/palette_effects.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "gfx/tint.h"
#include "platform/video/screen_geometry.h"
#include "screens/game_scene.h"

// Both lists are indexed by definition number. Start and Restart read them, so they must be filled
// before an effect starts.
std::vector<cScreenEffectStep> g_ScrEffectSteps;
std::vector<cScreenEffectStep> g_ScrEffectStepsRev;

namespace {

constexpr DWORD kBorderColour = 16;
// Durations are in tenths of a second, six frames each at 60 frames a second; a clock that gains
// 1/6 per frame therefore counts in their unit.
constexpr double kPerFrame = 1.0 / 6;  // 1/10 s in frames
constexpr int kP = 1, kQ = 2, kR = 3, kS = 4;
const double kSqrt2 = std::sqrt(2.0);

int Trunc(double v) { return DoubleToInt32(v); }

// A duration of 0 counts as one tenth so that no step divides by zero.
int SafeDuration(const cScreenEffectStep& step) { return std::max(step.Duration(), 1); }
// A split or a wave of no parts is one part.
int AtLeastOne(int n) { return n <= 0 ? 1 : n; }

// The kinds whose dCurrent runs from P to Q. Move, the shakes and blink (1, 2, 3 and 8) use it as
// a clock instead.
bool HasRange(int kind) { return (kind >= 4 && kind <= 7) || (kind >= 9 && kind <= 13); }

bool RoutedToBuffer() { return lpDTCon && lpDTCon->bRenderToBuffer; }

// Steps 1-3 of every copying kind: the picture into the work surface, the
// screen cleared (unless told not to), the transformed copy drawn opaque.
template <class DrawCopy>
void DrawTransformed(ScreenEffectCanvas& c, DDSURFACEDATA& work, bool clear, DrawCopy draw) {
  // The copy has to come before the clear, which wipes the picture the effect is about to
  // transform.
  DDBlt(work, 0, 0, kScreenWidth, kScreenHeight, *c.pScreen, 0, 0, kOpaque);
  if (clear) DDFillRect(*c.pScreen, 0, 0, kScreenWidth, kScreenHeight, kBorderColour);
  DDSetAlphaOp(D3DTOP_DISABLE);
  draw(*c.pScreen, work);
  DDResetAlphaOp();
}

int AdvanceRange(cScreenEffectStep& s) { return s.Advance(s.Param(kP), s.Param(kQ), s.dSpeed); }
int AdvanceTime(cScreenEffectStep& s) { return s.Advance(0, s.Duration(), s.dSpeed); }

void StepShake(cScreenEffectStep& s) {
  // P is the amplitude and Q the number of swings. One swing travels 4P, so Q swings in D tenths
  // need 4PQ / 6D per frame: P = 8, Q = 3, D = 10 gives 96 / 60 = 1.6 dots.
  const double step = (s.Param(kP) * s.Param(kQ) * 4) / (SafeDuration(s) * 6.0);
  const double amplitude = s.Param(kP);
  // State 0 moves toward +P and state 1 toward -P. The overshoot is cut off at each turn, so the
  // picture is not shifted beyond the amplitude.
  if (s.nState1 == 0) {
    s.dOffset += step;
    if (s.dOffset >= amplitude) {
      s.dOffset = amplitude;
      s.nState1 = 1;
    }
  } else {
    s.dOffset -= step;
    if (s.dOffset <= -amplitude) {
      s.dOffset = -amplitude;
      s.nState1 = 0;
    }
  }
}

int SplitKind(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen, bool columns) {
  const int length = columns ? kScreenWidth : kScreenHeight;
  const int parts = AtLeastOne(s.Param(kR));
  // Rounded up so that the parts cover the whole length: 480 rows in 7 parts give stripes of 69,
  // together 483.
  const int stripe = (length + parts - 1) / parts;
  DrawTransformed(c, *c.pWork, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    DDStripeShiftBlt(screen, 0, 0, kScreenWidth, kScreenHeight, stripe, Trunc(s.dCurrent), work, 0, 0, kOpaque,
                     columns);
  });
  return frozen ? 0 : AdvanceRange(s);
}

int WaveKind(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen, bool columns) {
  DrawTransformed(c, *c.pWork, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    DDWaveBlt(screen, 0, 0, kScreenWidth, kScreenHeight, AtLeastOne(s.Param(kR)), s.dCurrent, s.nState1, s.Param(kS),
              work, 0, 0, kOpaque, columns);
  });
  if (frozen) return 0;
  // The phase gains one degree a frame, a full turn in 360 frames whatever the duration. A Restart
  // puts it back to the prepared 0.
  if (++s.nState1 >= 360) s.nState1 = 0;
  return AdvanceRange(s);
}

// The source rectangle of a zoom in (f >= 1) around the centre, kept on the
// screen.
int ZoomOrigin(int centre, double size, int screen) {
  // `size` is the length of picture that will fill the screen. On 640 dots with size 320, a centre
  // of 600 gives 440, pulled back to 320; a centre of 100 gives -60, raised to 0.
  int origin = Trunc(centre - size * 0.5);
  if (origin + Trunc(size) >= screen) origin = Trunc(screen - size);
  return origin < 0 ? 0 : origin;
}

}  // namespace

// ---- steps ----

void cScreenEffectStep::Prepare(int n, int reversed) { Prepare(n, reversed, g_Database); }

// A reversed preparation swaps the values inside the definition itself, so a second call for the
// same n would swap them back. pDef points into the database's vector, which must not reallocate
// while the step is in use.
void cScreenEffectStep::Prepare(int n, int reversed, cDatabase& db) {
  cScrEffectDef& def = CheckedAt(reversed ? db.vecScrEffectsReversed : db.vecScrEffects, n);
  *this = cScreenEffectStep{};
  pDef = &def;
  int* p = def.anParams;
  const int kind = def.nKind;
  if (kind == 1) {
    if (reversed) {
      std::swap(p[kP], p[kR]);
      std::swap(p[kQ], p[kS]);
    }
    dSpeed = kPerFrame;
    nState1 = p[kP];
    nState2 = p[kQ];
  } else if (kind == 2 || kind == 3 || kind == 8) {
    dSpeed = kPerFrame;
  } else if (HasRange(kind)) {
    if (reversed) std::swap(p[kP], p[kQ]);
    dCurrent = p[kP];
    // From 0 to 90 in 5 tenths is 90 / 30 = 3 per frame. A duration of 0 counts as one tenth here.
    dSpeed = std::fabs(static_cast<double>(p[kQ]) - p[kP]) / (std::max(p[0], 1) * 6.0);
    // With equal ends the speed is 0 and the range test in Advance would hold for ever. The step
    // counts time in dAccum instead, while dCurrent keeps its value.
    if (p[kP] == p[kQ]) {
      bTimeMode = 1;
      dSpeed = kPerFrame;
      nTimeDuration = p[0];
    }
  }
}

// A step fresh from Prepare has number 0 and cleared flags; a plain assignment would therefore
// stop the effect on every Restart.
void cScreenEffectStep::CopyPrepared(const cScreenEffectStep& prepared) {
  const cScreenEffectStep kept = *this;
  *this = prepared;
  nNumber = kept.nNumber;
  nMode = kept.nMode;
  bLoop = kept.bLoop;
  bReversed = kept.bReversed;
}

void cScreenEffectStep::Start(int number, int mode, int loop) {
  const std::int16_t n = static_cast<std::int16_t>(number);
  // Definition 0 is no effect whatever the files say: nothing to copy.
  if (n == 0)
    CopyPrepared(cScreenEffectStep{});
  else
    CopyPrepared(CheckedAt(mode == 1 ? g_ScrEffectStepsRev : g_ScrEffectSteps, n));
  // A round trip (mode 2) begins with the forward step, and Restart turns it round.
  bReversed = mode == 1 ? 1 : 0;
  nNumber = n;
  nMode = mode;
  bLoop = loop;
}

void cScreenEffectStep::Restart() {
  if (nMode == 2) bReversed = bReversed ? 0 : 1;
  CopyPrepared(CheckedAt(bReversed ? g_ScrEffectStepsRev : g_ScrEffectSteps, nNumber));
}

// The end value itself still counts as running: from 0 to 10 in steps of 1, 10 goes on and 11
// ends; downward from 10 to 0, 0 goes on and -1 ends.
int cScreenEffectStep::Advance(int start, int end, double speed) {
  bool running = false;
  if (bTimeMode) {
    dAccum += speed;
    running = dAccum <= nTimeDuration;
  } else if (start <= end) {
    dCurrent += speed;
    running = Trunc(dCurrent) <= end;
  } else {
    dCurrent -= speed;
    running = Trunc(dCurrent) >= end;
  }
  if (running) return 0;
  // A loop never reports its end. A round trip without one restarts a single time, from forward to
  // reversed, and gives 1 when the reversed leg is over.
  if (bLoop || (nMode == 2 && !bReversed)) {
    Restart();
    return 0;
  }
  return 1;
}

void BuildScrEffectSteps() { BuildScrEffectParams(g_ScrEffectSteps, g_ScrEffectStepsRev); }

// ---- the fourteen kinds ----

int ScreenEffectNone(cScreenEffectStep&, ScreenEffectCanvas&, int) {
  // RouteFrameToScreenEffect looks only at the number, so the frame may be routed to the buffer
  // even for a kind that draws nothing; the routing has to be undone here.
  if (RoutedToBuffer()) DDSetRenderToBuffer(0);
  return 0;
}

int ScreenEffectMove(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  DrawTransformed(c, *c.pWork, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    DDBlt(screen, s.nState1, s.nState2, kScreenWidth, kScreenHeight, work, 0, 0, kOpaque);
  });
  if (frozen) return 0;
  const double duration = SafeDuration(s);
  // Worked out after the drawing, so the first frame shows the start position set by Prepare. With
  // P = 0, R = 100 and duration 10, dCurrent = 5 gives an x shift of 50. The duration is a double
  // to keep the division from dropping fractions.
  s.nState1 = Trunc((s.Param(kR) - s.Param(kP)) / duration * s.dCurrent + s.Param(kP));
  s.nState2 = Trunc((s.Param(kS) - s.Param(kQ)) / duration * s.dCurrent + s.Param(kQ));
  return AdvanceTime(s);
}

int ScreenEffectShakeX(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  DrawTransformed(c, *c.pWork, false, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    const double o = s.dOffset;
    // Only the strip the moved copy leaves bare is cleared.
    if (o > 0) DDFillRect(screen, 0, 0, Trunc(o + 1), kScreenHeight, kBorderColour);
    // A move to the left bares the right edge: o = -2.5 gives x = 637 and width 3, which reaches
    // column 639. The extra 1 covers the fraction.
    if (o < 0) DDFillRect(screen, Trunc(o + kScreenWidth), 0, Trunc(1 - o), kScreenHeight, kBorderColour);
    DDBlt(screen, Trunc(o), 0, kScreenWidth, kScreenHeight, work, 0, 0, kOpaque);
  });
  if (frozen) return 0;
  StepShake(s);
  return AdvanceTime(s);
}

int ScreenEffectShakeY(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  DrawTransformed(c, *c.pWork, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    DDBlt(screen, 0, Trunc(s.dOffset), kScreenWidth, kScreenHeight, work, 0, 0, kOpaque);
  });
  if (frozen) return 0;
  StepShake(s);
  return AdvanceTime(s);
}

int ScreenEffectSplitX(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  // false cuts the 480 rows into stripes; true, in ScreenEffectSplitY, cuts the 640 columns.
  return SplitKind(s, c, frozen, false);
}
int ScreenEffectSplitY(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  return SplitKind(s, c, frozen, true);
}
int ScreenEffectWaveX(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) { return WaveKind(s, c, frozen, false); }
int ScreenEffectWaveY(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) { return WaveKind(s, c, frozen, true); }

int ScreenEffectBlink(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  // Hidden: the background layers cover everything in front of them.
  if (s.nState2 == 0 && c.redrawBackground) c.redrawBackground();
  // The flag starts at 0, so a blink begins hidden. It flips after the drawing: with P = 3, frames
  // 1 to 4 are hidden, 5 to 7 shown and 8 to 10 hidden.
  if (s.nState1 >= s.Param(kP)) {
    s.nState1 = 0;
    s.nState2 = s.nState2 ? 0 : 1;
  }
  if (frozen) return 0;
  ++s.nState1;
  return AdvanceTime(s);
}

int ScreenEffectRotate(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  DrawTransformed(c, *c.pWorkSystem, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    // Turns about the middle of the screen, whereas circle, zoom and lens use the canvas's centre.
    BltRotate(screen, kScreenCentreX, kScreenCentreY, kScreenWidth, kScreenHeight, kScreenCentreX, kScreenCentreY,
              Trunc(s.dCurrent), work, 0, 0, kOpaque);
  });
  return frozen ? 0 : AdvanceRange(s);
}

int ScreenEffectCircle(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  const int cx = c.nCentreX, cy = c.nCentreY;
  DrawTransformed(c, *c.pWork, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    // On each axis the distance to the farther edge is passed, so the shape can reach both: a
    // centre at x = 200 gives max(200, 440) = 440.
    BltCircle(screen, cx, cy, std::max(cx, kScreenWidth - cx), std::max(cy, kScreenHeight - cy), Trunc(s.dCurrent),
              s.Param(kR), work, cx, cy, kOpaque);
  });
  return frozen ? 0 : AdvanceRange(s);
}

int ScreenEffectZoom(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  // dCurrent is the zoomed picture's width. 1280 gives f = 2, and a 320 x 240 part fills the
  // screen; 320 gives f = 0.5, and the picture shrinks to 320 x 240 at (160, 120). Only the f >= 1
  // branch divides by f, so a width of 0 causes no division by zero.
  const double f = s.dCurrent * 0.0015625;  // 640 is the unzoomed width
  // Zooming in the stretched copy covers the whole screen: nothing to clear.
  DrawTransformed(c, *c.pZoom, f < 1, [&](DDSURFACEDATA& screen, DDSURFACEDATA& zoom) {
    if (f >= 1) {
      const double w = kScreenWidth / f, h = kScreenHeight / f;
      BltSD(screen, 0, 0, kScreenWidth, kScreenHeight, zoom, ZoomOrigin(c.nCentreX, w, kScreenWidth),
            ZoomOrigin(c.nCentreY, h, kScreenHeight), Trunc(w), Trunc(h), kKeyed);
    } else {
      BltSD(screen, Trunc((kScreenWidth - kScreenWidth * f) * 0.5), Trunc((kScreenHeight - kScreenHeight * f) * 0.5),
            Trunc(kScreenWidth * f), Trunc(kScreenHeight * f), zoom, 0, 0, kScreenWidth, kScreenHeight, kKeyed);
    }
  });
  return frozen ? 0 : AdvanceRange(s);
}

int ScreenEffectLens(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  const int cx = c.nCentreX + s.Param(kR), cy = c.nCentreY + s.Param(kS);
  // The farthest corner is at most d times the root of 2 away, so that radius covers the screen.
  // From the middle, d = 320 gives 452, and the corners are 400 away.
  const int d = std::max(std::max(cx, kScreenWidth - cx), std::max(cy, kScreenHeight - cy));
  DrawTransformed(c, *c.pWorkSystem, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    BltLens(screen, cx, cy, Trunc(d * kSqrt2), Trunc(s.dCurrent), work, cx, cy, kOpaque, 0);
  });
  return frozen ? 0 : AdvanceRange(s);
}

int ScreenEffectMosaic(cScreenEffectStep& s, ScreenEffectCanvas& c, int frozen) {
  DrawTransformed(c, *c.pWorkSystem, true, [&](DDSURFACEDATA& screen, DDSURFACEDATA& work) {
    DDMosaic(screen, 0, 0, kScreenWidth, kScreenHeight, Trunc(s.dCurrent), work, 0, 0, kOpaque);
  });
  return frozen ? 0 : AdvanceRange(s);
}

// Indexed by the definition's kind; the order must agree with the kind numbers tested in Prepare
// and HasRange.
const std::array<tScreenEffectFunc, kScreenEffectKinds> g_ScreenEffectTable{{
    ScreenEffectNone,
    ScreenEffectMove,
    ScreenEffectShakeX,
    ScreenEffectShakeY,
    ScreenEffectSplitX,
    ScreenEffectSplitY,
    ScreenEffectWaveX,
    ScreenEffectWaveY,
    ScreenEffectBlink,
    ScreenEffectRotate,
    ScreenEffectCircle,
    ScreenEffectZoom,
    ScreenEffectLens,
    ScreenEffectMosaic,
}};

void RunScreenEffect(cScreenEffectStep& step, ScreenEffectCanvas& canvas, int frozen, const cDatabase& db) {
  if (step.nNumber == 0) return;
  // Read from the forward list even during a reversed run, so both copies of a definition must
  // have the same kind.
  const int kind = CheckedAt(db.vecScrEffects, step.nNumber).nKind;
  // A kind the table does not know draws nothing and never ends.
  const tScreenEffectFunc run =
      kind >= 0 && kind < kScreenEffectKinds ? g_ScreenEffectTable[static_cast<std::size_t>(kind)] : ScreenEffectNone;
  if (run(step, canvas, frozen) == 0) return;
  step.nNumber = 0;
  DDSetRenderToBuffer(0);
}

// ---- the colour overlay ----

void cColorOverlay::Start(const cFlowCommand& command) { Start(command.vecParams); }

void cColorOverlay::Start(const std::vector<std::int32_t>& params) {
  const auto param = [&params](int i) { return CheckedAt(params, i); };
  if (param(4)) {
    // Nothing to return from.
    if (g_DDInitParams.bDirect3D && !bActive) return;
    // The palette form clears bActive once the tint is reached, though the palette keeps it; there
    // bApplied tells whether a tint was ever set.
    if (!g_DDInitParams.bDirect3D && g_DDInitParams.nBpp == 8 && !bApplied) return;
  }
  // Saved before the new values overwrite them, because a return fades out from the old tint.
  byPrevRed = byRed;
  byPrevGreen = byGreen;
  byPrevBlue = byBlue;
  nPrevLevel = nLevel;
  nPrevStrength = nStrength;
  byRed = static_cast<BYTE>(param(0));
  byGreen = static_cast<BYTE>(param(1));
  byBlue = static_cast<BYTE>(param(2));
  nStrength = param(3);
  bReturn = param(4);
  nFrames = param(5) * 6;
  bFlash = param(6);
  nRepeat = param(7);
  bActive = 1;
  nCounter = 0;
  nRepeatCounter = 0;
  // A return takes only its timing and flash settings from the command; the colour and strength
  // just stored are replaced by the saved ones.
  if (!bReturn) {
    nLevel = 0;
    bApplied = 1;
    return;
  }
  // The overlay fades from the tint it had to none.
  byRed = byPrevRed;
  byGreen = byPrevGreen;
  byBlue = byPrevBlue;
  nStrength = nPrevStrength;
  nLevel = nPrevLevel;
}

int cColorOverlay::LevelNow() const {
  // Without frames the fade counts as complete at once.
  const double p = nFrames ? static_cast<double>(nCounter) / nFrames : 1.0;
  // 2.55 turns percent into the 0 to 255 scale. Strength 50 gives 191 halfway and 127 at the end;
  // a return from 127 passes 191 again on its way to 255.
  if (bFlash || !bReturn) return Trunc(255 - p * nStrength * 2.55);
  return nFrames ? Trunc(p * (255 - nPrevLevel) + nPrevLevel) : 255;
}

namespace {

void DrawAtLevel(DDSURFACEDATA& screen, int level, BYTE r, BYTE g, BYTE b) {
  if (!RoutedToBuffer()) {
    DDChangeColor(screen, 0, 0, kScreenWidth, kScreenHeight, level, r, g, b);
    return;
  }
  // This fill overwrites the surface that DrawScreenEffect hands out as pWork, so no picture kept
  // there survives the call.
  DDSURFACEDATA& colour = g_SD[kSurfWorkVideo];
  DDFillSurfaceARGB(colour, 0xFF000000u | (DWORD{r} << 16) | (DWORD{g} << 8) | b);
  BltAlpha(screen, 0, 0, kScreenWidth, kScreenHeight, colour, 0, 0, kOpaque, g_BlendTable, level);
}

}  // namespace

void cColorOverlay::Draw(DDSURFACEDATA& screen, int frozen) {
  if (!bActive) return;
  if (g_DDInitParams.bDirect3D)
    DrawDirect3D(screen, frozen);
  else
    DrawPaletteForm(frozen);
}

void cColorOverlay::DrawDirect3D(DDSURFACEDATA& screen, int frozen) {
  nLevel = LevelNow();
  // Each flash ends with one untinted frame, so it lasts nFrames + 1 frames. The count is tested
  // after it is raised: a repeat count of 0 still flashes once.
  if (bFlash && nCounter >= nFrames) {
    nLevel = 255;
    DrawAtLevel(screen, nLevel, byRed, byGreen, byBlue);
    if (frozen) return;
    nCounter = 0;
    if (++nRepeatCounter >= nRepeat) bActive = 0;
    return;
  }
  if (bReturn && !bFlash)
    DrawAtLevel(screen, nLevel, byPrevRed, byPrevGreen, byPrevBlue);
  else
    DrawAtLevel(screen, nLevel, byRed, byGreen, byBlue);
  if (frozen) return;
  // The frame at nCounter = nFrames has already been drawn at the final level when the overlay
  // stops.
  if (nCounter < nFrames)
    ++nCounter;
  else if (bReturn || nStrength == 0)
    bActive = 0;  // a plain tint of some strength stays on the picture
}

void cColorOverlay::DrawPaletteForm(int frozen) {
  // The palette keeps the entries last set, so a frozen frame needs no work.
  if (frozen) return;
  if (g_DDInitParams.nBpp != 8) {
    bActive = 0;
    return;
  }
  if (bFlash && nCounter >= nFrames) {
    // g_Palette holds the untinted colours, so writing it back ends the flash.
    if (lpDDPalette) lpDDPalette->SetEntries(0, 0, 256, g_Palette.data());
    nCounter = 0;
    if (++nRepeatCounter >= nRepeat) bActive = 0;
    return;
  }
  nLevel = LevelNow();
  const bool previous = bReturn && !bFlash;
  // Blended afresh from g_Palette every frame and never stored back, so rounding does not add up
  // over a fade.
  std::array<PALETTEENTRY, 256> work{};
  DDBlendPaletteRange(work, 0, 255, nLevel, previous ? byPrevRed : byRed, previous ? byPrevGreen : byGreen,
                      previous ? byPrevBlue : byBlue, g_Palette);
  if (lpDDPalette) lpDDPalette->SetEntries(0, 0, 256, work.data());
  // The last entries stay in the palette, so even a lasting tint needs no more frames and bActive
  // can go.
  if (nCounter < nFrames)
    ++nCounter;
  else
    bActive = 0;
}

// ---- the play scene ----

void cGameScene::RouteFrameToScreenEffect() {
  if (m_ScrEffect.nNumber != 0) DDSetRenderToBuffer(1);
}

void cGameScene::DrawScreenEffect(int frozen) {
  if (m_ScrEffect.nNumber == 0) return;
  ScreenEffectCanvas canvas;
  canvas.pScreen = &BackBuffer;
  canvas.pWork = &g_SD[kSurfWorkVideo];
  canvas.pWorkSystem = &g_SD[kSurfWorkSystem];
  canvas.pZoom = IsDirectDrawMode() && VideoStretch() ? canvas.pWork : canvas.pWorkSystem;
  // Without players the centre stays at the canvas's default, 320, 240.
  if (!m_World.Players.empty()) {
    const auto& geom = m_World.Hero().geom;
    canvas.nCentreX = geom.nScrX1 + (geom.nRectW >> 1);
    canvas.nCentreY = geom.nScrY1 + (geom.nRectH >> 1);
  }
  canvas.redrawBackground = [this] {
    DrawBackground(BackBuffer, 0);
    DrawBackground(BackBuffer, 1);
  };
  RunScreenEffect(m_ScrEffect, canvas, frozen, g_Database);
}

void cGameScene::DrawColorOverlay(int frozen) { m_ColorOverlay.Draw(BackBuffer, frozen); }

void cGameScene::ResetScreenEffects() {
  // Number 0 and an inactive overlay make both draw calls return at once until the next start.
  m_ScrEffect = cScreenEffectStep{};
  m_ColorOverlay = cColorOverlay{};
}
