#include "world/chara_effects.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "core/numeric.h"
#include "data/resource_records.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/blur.h"
#include "gfx/device.h"
#include "gfx/draw_helpers.h"
#include "gfx/geometry_effects.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "gfx/tint.h"
#include "world/chara_base.h"
#include "world/chara_draw.h"
#include "world/world.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr int kPhaseTurn = 360;
constexpr int kZoomUnchanged = 32;
constexpr DWORD kBlurTintColour = 31;  // 8-bit colour cannot blur: a tint instead
constexpr int kParamP = 1, kParamR = 3, kParamS = 4;

// One drawing of one character: where it goes and what it is drawn from.
struct Scene {
  DDSURFACEDATA& surface;
  const cCharaBase& c;
  const cCharaDrawInfo& info;
  int x, y, w, h;
  int g;  // the giant scale when drawn scaled, else 1
  int cur;
  double current;

  int CentreX() const { return x + (w >> 1); }
  int CentreY() const { return y + (h >> 1); }
  int Param(int i) const { return c.m_Effect.pDef ? c.m_Effect.pDef->anParams[i] : 0; }
  // The cell's own size, before any stretching.
  int CellW() const { return info.cell.nScale * c.geom.nBaseRectW; }
  int CellH() const { return info.cell.nScale * c.geom.nBaseRectH; }
};

Scene MakeScene(DDSURFACEDATA& surface, const cCharaBase& c, const cCharaDrawInfo& info) {
  const cObjGeom& g = c.geom;
  const int giant = info.bScaled ? c.m_Def.nGiantScale : 1;
  const double current = c.m_Effect.dCurrent;
  return Scene{surface, c, info, g.nScrX1, g.nScrY1, g.nRectW, g.nRectH, giant, DoubleToInt32(current), current};
}

// The draw colour of the record around the blits of a scope (the colour
// state of an invincible character).
class ColourScope {
 public:
  explicit ColourScope(bool on, const DDBLTSTATE& state) : m_bOn(on) {
    if (!m_bOn) return;
    DDSetDrawColor(state.dwColor);
    DDSetColorOp(state.dwColorOp);
  }
  ~ColourScope() {
    if (!m_bOn) return;
    DDResetDrawColor();
    DDResetColorOp();
  }
  ColourScope(const ColourScope&) = delete;
  ColourScope& operator=(const ColourScope&) = delete;

 private:
  bool m_bOn;
};

// What an effect draws from: the sheet cell itself, or, when the character
// is drawn scaled, its stretched copy at (0, 0) of a work surface.
struct Picture {
  DDSURFACEDATA* pSource = nullptr;
  int sx = 0, sy = 0;
  bool bColour = false;  // the colour state is still to be applied
};

// The cell stretched onto the rectangle's size at (0, 0), without colour key.
void BlitScaled(DDSURFACEDATA& work, const Scene& s, bool withColour) {
  const PictureCell& cell = s.info.cell;
  if (withColour && s.info.bColourState)
    DDStretchBltState(work, 0, 0, s.w, s.h, *s.info.pSheet, cell.nLeft, cell.nTop, s.CellW(), s.CellH(), kOpaque,
                      s.info.state);
  else
    BltSD(work, 0, 0, s.w, s.h, *s.info.pSheet, cell.nLeft, cell.nTop, s.CellW(), s.CellH(), kOpaque);
}

int StretchWorkSurface() { return SelectSheetSet(GetWorld()).nWorkSecond; }

// withColour clear: the caller applies the colour state itself afterwards.
Picture TakePicture(const Scene& s, int workSurface, bool withColour = true) {
  if (!s.info.bScaled)
    return Picture{s.info.pSheet, s.info.cell.nLeft, s.info.cell.nTop, withColour && s.info.bColourState != 0};
  DDSURFACEDATA& work = g_SD[static_cast<std::size_t>(workSurface)];
  BlitScaled(work, s, withColour);
  return Picture{&work, 0, 0, false};
}

Picture TakePicture(const Scene& s) { return TakePicture(s, StretchWorkSurface()); }

// ---- the painters: one picture of one kind ----

// The picture on the rectangle, stretched straight from the sheet when
// scaled.
void PaintPlain(const Scene& s) {
  const PictureCell& cell = s.info.cell;
  DDSURFACEDATA& sheet = *s.info.pSheet;
  if (s.info.bScaled) {
    if (s.info.bColourState)
      DDStretchBltState(s.surface, s.x, s.y, s.w, s.h, sheet, cell.nLeft, cell.nTop, s.CellW(), s.CellH(), kKeyed,
                        s.info.state);
    else
      BltSD(s.surface, s.x, s.y, s.w, s.h, sheet, cell.nLeft, cell.nTop, s.CellW(), s.CellH(), kKeyed);
  } else if (s.info.bColourState) {
    DDBltState(s.surface, s.x, s.y, s.w, s.h, sheet, cell.nLeft, cell.nTop, kKeyed, s.info.state);
  } else {
    DDBlt(s.surface, s.x, s.y, s.w, s.h, sheet, cell.nLeft, cell.nTop, kKeyed);
  }
}

void PaintBurst(const Scene& s) {
  const Picture p = TakePicture(s);
  const ColourScope colour(p.bColour, s.info.state);
  DDSplitBlt(s.surface, s.x, s.y, s.w, s.h, *p.pSource, p.sx, p.sy, s.cur * s.g, kKeyed);
}

// Both splits cut the height into R stripes, rounded up.
void PaintSplit(const Scene& s, bool columns) {
  const int parts = std::max(1, s.Param(kParamR));
  const int stripe = s.h > 0 ? (s.h + parts - 1) / parts : 0;
  const Picture p = TakePicture(s);
  const ColourScope colour(p.bColour, s.info.state);
  DDStripeShiftBlt(s.surface, s.x, s.y, s.w, s.h, stripe, s.cur * s.g, *p.pSource, p.sx, p.sy, kKeyed, columns);
}
void PaintSplitX(const Scene& s) { PaintSplit(s, false); }
void PaintSplitY(const Scene& s) { PaintSplit(s, true); }

void PaintWave(const Scene& s, bool columns) {
  const int waves = std::max(1, s.Param(kParamR));
  const Picture p = TakePicture(s);
  const ColourScope colour(p.bColour, s.info.state);
  DDWaveBlt(s.surface, s.x, s.y, s.w, s.h, waves, s.current * s.g, s.c.m_Effect.nFrame, s.Param(kParamS) * s.g,
            *p.pSource, p.sx, p.sy, kKeyed, columns);
}
void PaintWaveX(const Scene& s) { PaintWave(s, false); }
void PaintWaveY(const Scene& s) { PaintWave(s, true); }

// Turned about the rectangle's centre, from the given work surface when
// scaled.
void PaintRotateFrom(const Scene& s, int workSurface) {
  const Picture p = TakePicture(s, workSurface);
  const ColourScope colour(p.bColour, s.info.state);
  BltRotate(s.surface, s.CentreX(), s.CentreY(), s.w, s.h, s.w >> 1, s.h >> 1, s.cur, *p.pSource, p.sx, p.sy,
            static_cast<int>(kKeyed));
}

void PaintRotateB(const Scene& s) { PaintRotateFrom(s, lpDTCon ? kSurfWorkVideo : kSurfWorkSystem); }

// DirectDraw turns the unstretched cell in a square large enough for any
// angle, then stretches the square over the character.
void PaintRotateA(const Scene& s) {
  if (lpDTCon || !s.info.bScaled) {
    PaintRotateB(s);
    return;
  }
  DDSURFACEDATA& work = g_SD[static_cast<std::size_t>(StretchWorkSurface())];
  const int k = DoubleToInt32(s.CellW() * kSqrt2);
  DDFillRect(work, 0, 0, k, k, 0);
  BltRotate(work, k / 2, k / 2, s.CellW(), s.CellH(), s.CellW() >> 1, s.CellH() >> 1, s.cur, *s.info.pSheet,
            s.info.cell.nLeft, s.info.cell.nTop, static_cast<int>(kKeyed));
  const int d = DoubleToInt32(kSqrt2 * s.w);
  BltSD(s.surface, s.CentreX() - d / 2, s.CentreY() - d / 2, d, d, work, 0, 0, k, k, kKeyed);
}

DDSURFACEDATA* OtherFacingSheet(const cCharaDrawInfo& info) {
  const PictureCell& cell = info.cell;
  if (cell.bBitmapList) return GetWorld().Screens().CharaBitmap(cell.nOtherSurface);
  if (cell.nOtherSurface < 0 || cell.nOtherSurface >= kFixedSurfaceCount) return nullptr;
  return &g_SD[static_cast<std::size_t>(cell.nOtherSurface)];
}

// A card turning: the facing's cell, then the other facing's.
void PaintRotateDepth(const Scene& s) {
  DDSURFACEDATA* other = OtherFacingSheet(s.info);
  if (!other) return;
  const PictureCell& cell = s.info.cell;
  const ColourScope colour(s.info.bColourState != 0, s.info.state);
  DDZigzagBlt(s.surface, s.x, s.y, s.w, s.h, *s.info.pSheet, cell.nLeft, cell.nTop, *other, cell.nLeft, cell.nTop,
              s.CellW(), s.CellH(), kKeyed, s.cur, 0);
}

void PaintCircle(const Scene& s) {
  const Picture p = TakePicture(s);
  const ColourScope colour(p.bColour, s.info.state);
  BltCircle(s.surface, s.CentreX(), s.CentreY(), s.w >> 1, s.h >> 1, s.cur * s.g, s.Param(kParamR) * s.g, *p.pSource,
            p.sx + (s.w >> 1), p.sy + (s.h >> 1), kKeyed);
}

// Width and height grow by current - 32 (32 is the unchanged width) about
// the centre; a scaled character grows by half of its scaled growth.
void PaintZoom(const Scene& s) {
  const int e = s.info.bScaled ? DoubleToInt32((s.current - kZoomUnchanged) * s.g) >> 1
                               : DoubleToInt32(s.current - kZoomUnchanged);
  const int half = e >> 1;
  const Picture p = TakePicture(s);
  const ColourScope colour(p.bColour, s.info.state);
  BltSD(s.surface, s.x - half, s.y - half, s.w + e, s.h + e, *p.pSource, p.sx, p.sy, s.w, s.h, kKeyed);
}

// The software effects ignore the draw colour: with a colour state, and
// while drawing goes to the virtual back buffer, they draw into the cleared
// compose surface, which is then laid on the screen with the colour state.
bool NeedsCompose(const cCharaDrawInfo& info) { return info.bColourState || (lpDTCon && lpDTCon->bRenderToBuffer); }

// paint(destination, ox, oy) draws the box (bx, by, bw, bh) of the screen
// at (bx - ox, by - oy) of the destination.
template <class Paint>
void Composed(const Scene& s, int bx, int by, int bw, int bh, Paint&& paint) {
  if (!NeedsCompose(s.info)) {
    paint(s.surface, 0, 0);
    return;
  }
  DDSURFACEDATA& canvas = g_SD[kSurfLargeWorkVideo];
  DDFillRect(canvas, 0, 0, bw, bh, 0);
  paint(canvas, bx, by);
  if (s.info.bColourState)
    DDBltState(s.surface, bx, by, bw, bh, canvas, 0, 0, kKeyed, s.info.state);
  else
    DDBlt(s.surface, bx, by, bw, bh, canvas, 0, 0, kKeyed);
}

// The picture in a cleared square of side 2r + 1 (the lens reaches r on
// either side of its centre), placed so that the lens, centred (c, d) away
// from the character, leaves it where it stands at the rim.
void PaintLens(const Scene& s) {
  const int c = s.Param(kParamR) * s.g, d = s.Param(kParamS) * s.g;
  const int r = DoubleToInt32(kSqrt2 * (std::max(std::abs(c), std::abs(d)) + s.w / 2));
  const int side = 2 * r + 1;
  DDSURFACEDATA& work = g_SD[static_cast<std::size_t>(StretchWorkSurface())];
  DDFillRect(work, 0, 0, side, side, 0);
  const int px = r - c - s.w / 2, py = r - d - s.h / 2;
  const PictureCell& cell = s.info.cell;
  if (s.info.bScaled)
    BltSD(work, px, py, s.w, s.h, *s.info.pSheet, cell.nLeft, cell.nTop, s.CellW(), s.CellH(), kKeyed);
  else
    DDBlt(work, px, py, s.w, s.h, *s.info.pSheet, cell.nLeft, cell.nTop, kKeyed);
  const int cx = s.x + s.w / 2 + c, cy = s.y + s.h / 2 + d;
  Composed(s, cx - r, cy - r, side, side, [&](DDSURFACEDATA& dst, int ox, int oy) {
    BltLens(dst, cx - ox, cy - oy, r, s.cur * s.g, work, r, r, static_cast<int>(kKeyed), 0);
  });
}

void PaintColour(const Scene& s) {
  const Picture p = TakePicture(s);
  BltTint(s.surface, s.x, s.y, s.w, s.h, *p.pSource, p.sx, p.sy, static_cast<int>(kKeyed), g_Palette, g_BlendTable,
          static_cast<DWORD>(s.Param(kParamR)), s.cur);
}

void PaintHalf(const Scene& s) {
  const Picture p = TakePicture(s);
  BltHalf(s.surface, s.x, s.y, s.w, s.h, *p.pSource, p.sx, p.sy, static_cast<int>(kKeyed), g_BlendTable);
}

void PaintMosaic(const Scene& s) {
  const Picture p = TakePicture(s, StretchWorkSurface(), false);
  Composed(s, s.x, s.y, s.w, s.h, [&](DDSURFACEDATA& dst, int ox, int oy) {
    DDMosaic(dst, s.x - ox, s.y - oy, s.w, s.h, s.cur, *p.pSource, p.sx, p.sy, kKeyed);
  });
}

void PaintBlur(const Scene& s) {
  if (g_DDInitParams.nBpp == 8) {
    const Picture p = TakePicture(s);
    BltTint(s.surface, s.x, s.y, s.w, s.h, *p.pSource, p.sx, p.sy, static_cast<int>(kKeyed), g_Palette, g_BlendTable,
            kBlurTintColour, s.cur);
    return;
  }
  const Picture p = TakePicture(s, StretchWorkSurface(), false);
  Composed(s, s.x, s.y, s.w, s.h, [&](DDSURFACEDATA& dst, int ox, int oy) {
    DDBlur(dst, s.x - ox, s.y - oy, s.w, s.h, s.cur, s.cur, *p.pSource, p.sx, p.sy, kKeyed);
  });
}

// ---- the renderers ----

using Painter = void (*)(const Scene&);
using Renderer = int (*)(cCharaBase&, DDSURFACEDATA*, const cCharaDrawInfo&, int, int);

void PaintIf(Painter paint, cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int draw) {
  if (draw && surface && info.pSheet) paint(MakeScene(*surface, c, info));
}

int CharaEffectPlain(cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int /*frozen*/, int draw) {
  PaintIf(PaintPlain, c, surface, info, draw);
  return 0;
}

template <Painter paint>
int Painted(cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int frozen, int draw) {
  PaintIf(paint, c, surface, info, draw);
  return frozen ? 0 : c.m_Effect.Advance();
}

// The wave moves on one degree a frame.
template <Painter paint>
int Waved(cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int frozen, int draw) {
  PaintIf(paint, c, surface, info, draw);
  if (frozen) return 0;
  int& phase = c.m_Effect.nFrame;
  phase = phase + 1 >= kPhaseTurn ? 0 : phase + 1;
  return c.m_Effect.Advance();
}

// Every P frames the toggle flips (it starts at 0); the picture shows while
// it equals `shownWhen`.
template <Painter paint, int shownWhen>
int Toggled(cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int frozen, int draw) {
  cCharaEffectStep& e = c.m_Effect;
  const int interval = e.pDef ? e.pDef->anParams[kParamP] : 0;
  if (!frozen && e.nFrame >= interval) {
    e.nFrame = 0;
    e.nCounter = e.nCounter ? 0 : 1;
  }
  if (e.nCounter == shownWhen) PaintIf(paint, c, surface, info, draw);
  if (frozen) return 0;
  ++e.nFrame;
  return e.Advance();
}

constexpr Renderer CharaEffectBurst = Painted<PaintBurst>;
constexpr Renderer CharaEffectSplitX = Painted<PaintSplitX>;
constexpr Renderer CharaEffectSplitY = Painted<PaintSplitY>;
constexpr Renderer CharaEffectWaveX = Waved<PaintWaveX>;
constexpr Renderer CharaEffectWaveY = Waved<PaintWaveY>;
constexpr Renderer CharaEffectBlink = Toggled<PaintPlain, 1>;  // blink: hidden first
constexpr Renderer CharaEffectRotateA = Painted<PaintRotateA>;
constexpr Renderer CharaEffectRotateB = Painted<PaintRotateB>;
constexpr Renderer CharaEffectRotateDepth = Painted<PaintRotateDepth>;
constexpr Renderer CharaEffectCircle = Painted<PaintCircle>;
constexpr Renderer CharaEffectZoom = Painted<PaintZoom>;
constexpr Renderer CharaEffectLens = Painted<PaintLens>;
constexpr Renderer CharaEffectColor = Painted<PaintColour>;
constexpr Renderer CharaEffectTranslucent = Toggled<PaintHalf, 0>;  // translucency: translucent first
constexpr Renderer CharaEffectMosaic = Painted<PaintMosaic>;
constexpr Renderer CharaEffectBlur = Painted<PaintBlur>;

// Indexed by the effect kind.
constexpr std::array<Renderer, 17> g_CharaEffectDrawTable = {
    CharaEffectPlain,  CharaEffectBurst, CharaEffectSplitX,  CharaEffectSplitY,  CharaEffectWaveX,
    CharaEffectWaveY,  CharaEffectBlink, CharaEffectRotateA, CharaEffectRotateB, CharaEffectRotateDepth,
    CharaEffectCircle, CharaEffectZoom,  CharaEffectLens,    CharaEffectColor,   CharaEffectTranslucent,
    CharaEffectMosaic, CharaEffectBlur,
};

}  // namespace

int RenderCharaEffect(cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int frozen, int draw) {
  const int kind = c.m_Effect.Kind();
  const bool known = kind > 0 && kind < static_cast<int>(g_CharaEffectDrawTable.size());
  const Renderer render = known ? g_CharaEffectDrawTable[static_cast<std::size_t>(kind)] : CharaEffectPlain;
  return render(c, surface, info, frozen, draw);
}
