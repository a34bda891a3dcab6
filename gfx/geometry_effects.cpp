/*
 * Draws a disc, a lens and a turned rectangle from one surface onto another. The disc is cut into
 * rectangular blits for the draw queue, while the lens and the software rotation lock both
 * surfaces and write pixels themselves, with the pixel type picked from the running depth. These
 * two work backwards, computing for a destination pixel which source pixel it shows, so rounding
 * leaves no holes. With a Direct3D back end, surfaces are first replaced by the ones behind them,
 * and a rotation may be drawn as a textured quad instead.
 */
#include "gfx/geometry_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/numeric.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/effect_quad.h"
#include "gfx/pixel_rules.h"

namespace {

int Depth() { return g_DDInitParams.nBpp; }

constexpr double kRadiansPerDegree = 0.017453292519943278;

// Direct3D draws through the alias and the virtual back buffer; DirectDraw
// keeps the surfaces as passed.
DDSURFACEDATA* Resolved(DDSURFACEDATA& surface) {
  DDSURFACEDATA* s = &surface;
  if (!lpDTCon) return s;
  DDResolveAlias(&s);
  DDMapBackBuffer(&s);
  return s;
}

template <typename Pixel>
Pixel* PixelAt(const DDLOCKINFO& lock, std::int64_t x, std::int64_t y) {
  // The pitch is added to a Pixel pointer, so it counts pixels, not bytes. Nothing is checked
  // here: callers test or clip the coordinates first.
  return static_cast<Pixel*>(lock.lpPixels) + y * lock.nPitch + x;
}

bool Inside(const DDSURFACEDATA& s, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < s.nWidth && y < s.nHeight;
}

// --- Circle -----------------------------------------------------------------

struct CircleBlit {
  DDSURFACEDATA& destination;
  DDSURFACEDATA& source;
  // Source columns run from left up to, but not including, right.
  int cx, cy, r, scx, scy, left, right;
  DWORD flags;

  // The band of `rows` rows at row offset i, as wide as the disc at offset m.
  void Band(std::int64_t i, std::int64_t m, int rows) const {
    // Half the chord at offset m: with r = 10 and m = 6 the root of 64 gives k = 8, so 16 columns
    // from scx - 8 to scx + 7. The cap at r - 1 matters near the middle, where m = 0 would give
    // 10.
    const std::int64_t rest = std::int64_t{r} * r - m * m;
    int k = rest > 0 ? static_cast<int>(std::sqrt(static_cast<double>(rest))) : 0;
    if (k >= r) k = r - 1;
    int sx = scx - k, x = cx - k, width = 2 * k;
    // Columns cut on the left move the destination by the same amount, which keeps the picture
    // aligned. A band wholly outside the limits ends with a width of zero or less and is dropped
    // below.
    if (sx < left) {
      width -= left - sx;
      x += left - sx;
      sx = left;
    }
    if (sx + width >= right) width = right - sx;
    if (width > 0)
      DDBlt(destination, x, static_cast<int>(cy + i), width, rows, source, sx, static_cast<int>(scy + i), flags);
  }
};

// Loop values in 64 bits: no radius, half height or step can overflow them.
void CircleRows(const CircleBlit& blit, std::int64_t hh) {
  // Offsets fall from r - 1, so rows from hh upward are skipped first, and the first row below -hh
  // ends the loop.
  for (std::int64_t i = blit.r - 1; i >= -std::int64_t{blit.r}; --i) {
    if (i >= hh) continue;
    if (i < -hh) break;
    blit.Band(i, i, 1);
  }
}

void CircleBands(const CircleBlit& blit, std::int64_t hh, int step) {
  // Here i is a band's first row. With r = 10, step = 4 and hh = 8, the band at 6 would reach row
  // 9 and is moved to 4; bands at 0, -4 and -8 follow. Changing i also shifts the later bands, and
  // a band moved to -hh is the last, since the next one meets the break.
  for (std::int64_t i = std::int64_t{blit.r} - step; i >= -std::int64_t{blit.r}; i -= step) {
    if (i >= hh) continue;
    if (i + step <= -hh) break;
    // The bands at the half height's edges are moved inside it.
    if (i + step > hh)
      i = hh - step;
    else if (i < -hh)
      i = -hh;
    // The width is taken at the band's middle row: the band at 4 with step 4 measures the disc at
    // offset 6.
    blit.Band(i, i + (step >> 1), step);
  }
}

// --- Lens -------------------------------------------------------------------

// What the lens writes at one destination pixel, by back end and depth.
enum class LensWrite { Nothing, Pixel, Clear };

struct LensRule {
  bool bDirect3D = false;
  int nBpp = 0;
  bool bKey = false;         // Direct3D 16 bits
  bool bClear = false;       // Direct3D 32 bits
  bool bBackFormat = false;  // Direct3D 16 bits into the full-screen back buffer
  DWORD dwTransmit = 0;

  // Without Direct3D the transparent value is skipped whatever bKey holds; bKey counts only on the
  // last line, and bClear only at 32 bits.
  LensWrite Inside(std::uint32_t p) const {
    if (!bDirect3D) return p == dwTransmit ? LensWrite::Nothing : LensWrite::Pixel;
    if (nBpp == 32)
      return DDIsTransparentD3D32(p) ? (bClear ? LensWrite::Clear : LensWrite::Nothing) : LensWrite::Pixel;
    return bKey && DDIsTransparentD3D16(p) ? LensWrite::Nothing : LensWrite::Pixel;
  }
  // Outside the lens, or inside with the source pixel off the source.
  LensWrite Missing() const { return bDirect3D && nBpp == 32 && bClear ? LensWrite::Clear : LensWrite::Nothing; }
  std::uint32_t Converted(std::uint32_t p) const { return bBackFormat ? DDTextureToBackBuffer16(p) : p; }
};

struct LensGeometry {
  int cx, cy, r, v, scx, scy;
  // R is at least r, because it is the truncated root of r² + v². R2 - d2 is therefore never
  // negative inside the disc, and the root below is always defined.
  std::int64_t R2;  // the integer R, squared
};

// Where the lens offsets +i and -i of row n read the source: the offsets
// times v / z, 0.5 added, truncated toward zero. -(i·v) / z is exactly the
// negated quotient, so one root and two divisions serve both signs.
struct LensColumn {
  bool bInside = false;
  int nPlus = 0, nMinus = 0, nRow = 0;
};

LensColumn LensColumnAt(const LensGeometry& g, std::int64_t i, std::int64_t n) {
  LensColumn c;
  const std::int64_t d2 = i * i + n * n;
  c.bInside = d2 <= std::int64_t{g.r} * g.r;
  if (!c.bInside) return c;
  const double z = std::sqrt(static_cast<double>(g.R2 - d2));
  // Happens at the rim when truncation makes R equal r: r = 2 and v = 1 give R = 2, and d2 = 4
  // leaves z = 0. The offsets are then passed on unchanged instead of dividing by zero.
  if (z == 0) return {true, static_cast<int>(i), static_cast<int>(-i), static_cast<int>(n)};
  // For r = 30, v = 40 (R = 50), offset 10 on the middle row gives q = 8.16, so nPlus is 8 and
  // nMinus is -7. The two differ in size because 0.5 is added before truncating, so one cannot be
  // had by negating the other.
  const double q = static_cast<double>(i) * g.v / z;
  c.nPlus = DoubleToInt32(q + 0.5);
  c.nMinus = DoubleToInt32(-q + 0.5);
  c.nRow = DoubleToInt32(static_cast<double>(n) * g.v / z + 0.5);
  return c;
}

// The visible columns of a row: offsets first..last, and the table of their
// magnitudes from `lowest` on.
struct LensSpan {
  std::int64_t first, last, lowest;
};

template <typename Pixel>
void LensRow(const DDEffectLocks& locks, const LensGeometry& g, const LensRule& rule, std::int64_t n,
             const LensSpan& span, std::vector<LensColumn>& table) {
  const std::int64_t highest = std::max(-span.first, span.last);
  // Sized for magnitudes lowest..highest, and refilled for every row because the results depend on
  // n.
  table.resize(static_cast<std::size_t>(highest - span.lowest + 1));
  for (std::int64_t a = span.lowest; a <= highest; ++a)
    table[static_cast<std::size_t>(a - span.lowest)] = LensColumnAt(g, a, n);
  const DDSURFACEDATA& src = *locks.source.lpSurface;
  // Points at column 0 of the row. The span was clipped to the destination's width, so g.cx + i
  // needs no further test.
  Pixel* row = PixelAt<Pixel>(locks.destination, 0, g.cy + n);
  for (std::int64_t i = span.first; i <= span.last; ++i) {
    const LensColumn& c = table[static_cast<std::size_t>((i < 0 ? -i : i) - span.lowest)];
    LensWrite what = rule.Missing();
    std::uint32_t p = 0;
    if (c.bInside) {
      // The table holds magnitudes only; the sign of i picks which of the two source columns
      // applies.
      const std::int64_t px = std::int64_t{g.scx} + (i < 0 ? c.nMinus : c.nPlus), py = std::int64_t{g.scy} + c.nRow;
      if (Inside(src, px, py)) {
        p = *PixelAt<const Pixel>(locks.source, px, py);
        what = rule.Inside(p);
      }
    }
    if (what == LensWrite::Pixel)
      row[g.cx + i] = static_cast<Pixel>(rule.Converted(p));
    else if (what == LensWrite::Clear)
      row[g.cx + i] = 0;
  }
}

template <typename Pixel>
void LensRows(const DDEffectLocks& locks, const LensGeometry& g, const LensRule& rule) {
  const DDSURFACEDATA& dst = *locks.destination.lpSurface;
  // Only the columns inside the destination are visited.
  const std::int64_t first = std::max<std::int64_t>(-g.r, -std::int64_t{g.cx});
  const std::int64_t last = std::min<std::int64_t>(g.r, std::int64_t{dst.nWidth} - 1 - g.cx);
  if (first > last) return;
  // The smallest magnitude in the span, 0 when it crosses the centre. With cx = -5, r = 20 and a
  // destination 100 wide, the span is 5..20, so lowest is 5 and the table needs 16 entries instead
  // of 21.
  const std::int64_t lowest =
      first <= 0 && last >= 0 ? 0 : std::min(first < 0 ? -first : first, last < 0 ? -last : last);
  // Kept outside the loop so that the rows share one allocation.
  std::vector<LensColumn> table;
  for (std::int64_t n = -std::int64_t{g.r}; n <= g.r; ++n) {
    const std::int64_t y = std::int64_t{g.cy} + n;
    if (y >= 0 && y < dst.nHeight) LensRow<Pixel>(locks, g, rule, n, {first, last, lowest}, table);
  }
}

// Calls `visit` with a value of the running depth's pixel type; 24 bits
// (and any other depth) visit nothing.
template <typename Visit>
void ForDepth(Visit&& visit) {
  // The value passed is a dummy: callers use only its type, through decltype, to choose the
  // template instance.
  switch (Depth()) {
    case 8: visit(std::uint8_t{}); break;
    case 16: visit(std::uint16_t{}); break;
    case 32: visit(std::uint32_t{}); break;
    default: break;
  }
}

// --- Rotation ---------------------------------------------------------------

struct RotateGeometry {
  int dx, dy, w, h, pcx, pcy, sx, sy;
  bool bMirrorX, bMirrorY;  // a mirrored alias read as the quad samples it
};

// Turns (px, py) about the pivot in fixed point; >> 10 rounds toward minus infinity.
struct Turn {
  std::int64_t x, y;
};
Turn TurnAbout(const DDRotation& t, std::int64_t px, std::int64_t py, int pcx, int pcy) {
  const std::int64_t ox = px - pcx, oy = py - pcy;
  // At 90 degrees S is 1024 and C is 0, so the point one to the right of the pivot lands one below
  // it: clockwise, as y grows downward.
  return {((t.C * ox - t.S * oy) >> 10) + pcx, ((t.S * ox + t.C * oy) >> 10) + pcy};
}

template <typename Pixel>
void RotateRows(const DDEffectLocks& locks, const RotateGeometry& g, int angle, int colorKey, bool backFormat) {
  // The forward turn only finds the area to scan; the turn by -angle finds the source pixel for
  // each position in it.
  const DDRotation forward = DDRotationOf(angle), back = DDRotationOf(-angle);
  const Turn corners[4] = {TurnAbout(forward, 0, 0, g.pcx, g.pcy), TurnAbout(forward, g.w - 1, 0, g.pcx, g.pcy),
                           TurnAbout(forward, 0, g.h - 1, g.pcx, g.pcy),
                           TurnAbout(forward, g.w - 1, g.h - 1, g.pcx, g.pcy)};
  std::int64_t minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Turn& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  const DDSURFACEDATA& dst = *locks.destination.lpSurface;
  const DDSURFACEDATA& src = *locks.source.lpSurface;
  const DDPixelKey key = DDCurrentPixelKey();
  const bool keyed = DDKeyOn(colorKey);
  // The scan is wider than the turned corners because their coordinates were rounded. Extra
  // positions cost only time: those that turn back to a point off the rectangle are skipped.
  for (std::int64_t Y = minY - 2; Y <= maxY + 1; ++Y) {
    const std::int64_t y = std::int64_t{g.dy} + Y - g.pcy;
    if (y < 0 || y >= dst.nHeight) continue;
    for (std::int64_t X = minX - 2; X <= maxX + 1; ++X) {
      const std::int64_t x = std::int64_t{g.dx} + X - g.pcx;
      if (x < 0 || x >= dst.nWidth) continue;
      const Turn s = TurnAbout(back, X, Y, g.pcx, g.pcy);
      if (s.x < 0 || s.x >= g.w || s.y < 0 || s.y >= g.h) continue;
      // For a mirrored source, g.sx is one past the first column read: with sx = 64, offset 0
      // reads column 63 and offset 1 column 62. Rows work the same way.
      const std::int64_t px = g.bMirrorX ? g.sx - 1 - s.x : g.sx + s.x;
      const std::int64_t py = g.bMirrorY ? g.sy - 1 - s.y : g.sy + s.y;
      // The rectangle itself may reach past the source, so being inside w x h is not enough to
      // read.
      if (!Inside(src, px, py)) continue;
      const std::uint32_t p = *PixelAt<const Pixel>(locks.source, px, py);
      if (keyed && key.IsTransparent(p)) continue;
      *PixelAt<Pixel>(locks.destination, x, y) = static_cast<Pixel>(backFormat ? DDTextureToBackBuffer16(p) : p);
    }
  }
}

bool RotateSoftware(DDSURFACEDATA& destination, DDSURFACEDATA& source, const RotateGeometry& g, int angle,
                    int colorKey) {
  const bool backFormat = lpDTCon && Depth() == 16 && DDUsesBackBufferFormat(&destination);
  DDEffectLocks locks;
  if (!locks.Lock(destination, source)) return false;
  // At a depth ForDepth does not handle, nothing is written, yet the result is still true.
  ForDepth([&](auto pixel) { RotateRows<decltype(pixel)>(locks, g, angle, colorKey, backFormat); });
  locks.Unlock();
  return true;
}

// The turned corners (0, 0), (0, h), (w, 0), (w, h), in single precision.
void RotateQuad(DDVERTEX quad[4], const RotateGeometry& g, int angle, int sw, int sh, const DDSURFACEDATA& source) {
  const double theta = angle * kRadiansPerDegree;
  const float s = static_cast<float>(std::sin(theta)), c = static_cast<float>(std::cos(theta));
  // The half pixel lines texels up with Direct3D 9 pixel centres. The pivot term is zero when pcx
  // equals w >> 1.
  const float baseX = static_cast<float>(g.dx) - 0.5f + static_cast<float>(g.pcx - (g.w >> 1));
  const float baseY = static_cast<float>(g.dy) - 0.5f + static_cast<float>(g.pcy - (g.h >> 1));
  const float tw = static_cast<float>(source.nTexWidth), th = static_cast<float>(source.nTexHeight);
  // sw and sh are signed: a mirrored source has a negative extent, so u1 falls below u0 and the
  // picture flips without touching the corners.
  const float u0 = static_cast<float>(g.sx) / tw, u1 = static_cast<float>(g.sx + sw) / tw;
  const float v0 = static_cast<float>(g.sy) / th, v1 = static_cast<float>(g.sy + sh) / th;
  // Corner k and texel k must stay in the same order, as they are joined by index below.
  const int corners[4][2] = {{0, 0}, {0, g.h}, {g.w, 0}, {g.w, g.h}};
  const float texels[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
  for (int k = 0; k < 4; ++k) {
    const float ox = static_cast<float>(corners[k][0] - g.pcx), oy = static_cast<float>(corners[k][1] - g.pcy);
    quad[k] = {
        baseX + c * ox - s * oy, baseY + s * ox + c * oy, 0.0f, 1.0f, lpDTCon->dwDrawColor, texels[k][0], texels[k][1]};
  }
}

}  // namespace

DDRotation DDRotationOf(int angle) {
  const double theta = angle * kRadiansPerDegree;
  // Truncation toward zero keeps the sine symmetric: 45 degrees gives 724 and -45 gives -724, so
  // the turn back uses the same sizes as the turn forward.
  return {DoubleToInt32(std::sin(theta) * 1024), DoubleToInt32(std::cos(theta) * 1024)};
}

void BltCircle(DDSURFACEDATA& destination, int cx, int cy, int hw, int hh, int r, int step, DDSURFACEDATA& source,
               int scx, int scy, DWORD flags) {
  // A step of zero or less would keep the band loop from moving down.
  if (r <= 0 || step <= 0) return;
  DDSURFACEDATA* dst = &destination;
  DDSURFACEDATA* src = &source;
  if (lpDTCon) {
    DDResolveAlias(&dst);
    DDResolveAlias(&src);
  }
  // Built after the aliases are resolved, since the right limit is read from the final source's
  // width. With scx = 10 and hw = 20, left is held at 0.
  const CircleBlit blit{*dst, *src, cx, cy, r, scx, scy, std::max(scx - hw, 0), std::min(scx + hw, src->nWidth), flags};
  BeginDrawQueue(false);
  if (step == 1)
    CircleRows(blit, hh);
  else
    CircleBands(blit, hh, step);
  FlushDrawQueue();
}

bool BltLens(DDSURFACEDATA& destination, int cx, int cy, int r, int v, DDSURFACEDATA& source, int scx, int scy,
             int colorKey, int clearOutside) {
  if (v < 0 || r < 0) return false;
  const std::int64_t R =
      static_cast<std::int64_t>(std::sqrt(static_cast<double>(std::int64_t{r} * r + std::int64_t{v} * v)));
  // Truncation makes shallow lenses count as flat: r = 3, v = 10 gives R = 10 and is refused,
  // while r = 5, v = 10 gives R = 11 and is drawn.
  if (R <= v) return false;
  // Resolved before the format test and the lock, so both see the surface really written.
  DDSURFACEDATA* dst = Resolved(destination);
  DDSURFACEDATA* src = Resolved(source);
  LensRule rule;
  rule.bDirect3D = lpDTCon != nullptr;
  rule.nBpp = Depth();
  rule.bKey = DDKeyOn(colorKey);
  rule.bClear = clearOutside != 0;
  rule.bBackFormat = rule.bDirect3D && rule.nBpp == 16 && DDUsesBackBufferFormat(dst);
  rule.dwTransmit = DDCurrentPixelKey().dwTransmit;
  DDEffectLocks locks;
  if (!locks.Lock(*dst, *src)) return false;
  const LensGeometry g{cx, cy, r, v, scx, scy, R * R};
  ForDepth([&](auto pixel) { LensRows<decltype(pixel)>(locks, g, rule); });
  locks.Unlock();
  return true;
}

bool BltRotate(DDSURFACEDATA& destination, int dx, int dy, int w, int h, int pcx, int pcy, int angle,
               DDSURFACEDATA& source, int sx, int sy, int colorKey) {
  if (!lpDTCon) {
    return RotateSoftware(destination, source, {dx, dy, w, h, pcx, pcy, sx, sy, false, false}, angle, colorKey);
  }
  // Having nothing to draw with is reported as success; only a failed lock gives false.
  if (!destination.lpDT || !source.lpDT) return true;
  const DDEffectSurfaces e = DDPrepareEffect(destination, source, sx, sy, w, h);
  // The prepared position replaces the caller's, and a negative prepared extent marks a mirrored
  // axis. w and h stay as passed, so the turn itself is not mirrored.
  const RotateGeometry g{dx, dy, w, h, pcx, pcy, e.sx, e.sy, e.sw < 0, e.sh < 0};
  if (!DDEffectUsesQuad(*e.lpDestination, *e.lpSource))
    return RotateSoftware(*e.lpDestination, *e.lpSource, g, angle, colorKey);
  DDVERTEX quad[4];
  RotateQuad(quad, g, angle, e.sw, e.sh, *e.lpSource);
  // Copied into locals so that the callback, which captures by value, carries its own texture
  // pointer and operations.
  IDirect3DTexture9* own = e.lpSource->lpDT->lpTexture;
  const D3DTEXTUREOP colorOp = lpDTCon->dwColorOp, alphaOp = lpDTCon->dwAlphaOp;
  DDDrawEffectVertices(*e.lpDestination, *e.lpSource, quad, [=] { DDSetBlitStageStates(own, colorOp, alphaOp); });
  return true;
}
