#include "gfx/draw_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"

namespace {

using Int64 = std::int64_t;

// The blits of a distorted image are collected and drawn together; the
// queue nests, so a caller's own bracket keeps what it collected.
class QueueBracket {
 public:
  QueueBracket() { BeginDrawQueue(false); }
  ~QueueBracket() { FlushDrawQueue(); }
  QueueBracket(const QueueBracket&) = delete;
  QueueBracket& operator=(const QueueBracket&) = delete;
};

// One band of an image cut along its columns or its rows: `offset` pixels
// into the image, `size` pixels long, moved `across` pixels sideways.
struct BandBlit {
  DDSURFACEDATA& destination;
  DDSURFACEDATA& source;
  int x, y, w, h, sx, sy;
  DWORD flags;
  bool columns;

  int Length() const { return columns ? w : h; }
  void Draw(Int64 offset, int size, int across) const {
    const int o = static_cast<int>(offset);
    if (columns)
      DDBlt(destination, x + o, y + across, size, h, source, sx + o, sy, flags);
    else
      DDBlt(destination, x + across, y + o, w, size, source, sx, sy + o, flags);
  }
};

// trunc toward zero, held inside int (a wild amplitude moves the band off
// any surface instead of overflowing).
int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(v), kLow, kHigh));
}

// 0 has one digit; a 32-bit value never needs more than ten divisions.
int DecimalDigits(int value, int digits[10]) {
  int count = 0;
  do {
    digits[count++] = value % 10;
    value /= 10;
  } while (value != 0 && count < 10);
  return value == 0 ? count : 0;
}

}  // namespace

void DDFrame(DDSURFACEDATA& surface, int x, int y, int w, int h, int thickness, DWORD paletteNumber) {
  // Inside a caller's batch the edges join it: a batch of our own would
  // discard what the caller collected.
  const bool ownBatch = !g_FillBatch.bOn;
  if (ownBatch) DDBeginFillBatch();
  DDFillRect(surface, x, y, w, thickness, paletteNumber);
  DDFillRect(surface, x, y + h - thickness, w, thickness, paletteNumber);
  DDFillRect(surface, x, y, thickness, h, paletteNumber);
  DDFillRect(surface, x + w - thickness, y, thickness, h, paletteNumber);
  if (ownBatch) DDEndFillBatch();
}

void DDFramedBox(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int thickness,
                 DWORD paletteNumber) {
  DDBlt(destination, x, y, w, h, source, 0, 0, kOpaque);
  DDFrame(destination, x - thickness, y - thickness, w + 2 * thickness, h + 2 * thickness, thickness, paletteNumber);
}

void DDDrawNumber(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& strip, int sx, int sy,
                  DWORD flags, int value, int minimumDigits, int centre) {
  // Negative digits would read left of the strip.
  int digits[10];
  const int count = DecimalDigits(std::max(value, 0), digits);
  if (count == 0) return;
  Int64 pad = 0;
  if (count < minimumDigits) {
    pad = Int64{minimumDigits - count} * w;
    if (centre) pad /= 2;
  }
  for (int i = 0; i < count; ++i) {
    const int digit = digits[count - 1 - i];
    DDBlt(destination, static_cast<int>(x + pad + Int64{i} * w), y, w, h, strip, sx + digit * w, sy, flags);
  }
}

void DDWaveBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, int frequency, double amplitude, int phase,
               int strip, DDSURFACEDATA& source, int sx, int sy, DWORD flags, bool columns) {
  // An empty image has no angle step (360 / 0).
  if (strip <= 0 || w <= 0 || h <= 0) return;
  const BandBlit band{destination, source, x, y, w, h, sx, sy, flags, columns};
  const int length = band.Length();
  // In double: an integer 360 / length is 0 past 360 pixels, a flat wave.
  const double f = frequency * std::numbers::pi / 180.0;
  const double step = 360.0 / length * strip;
  const QueueBracket queue;
  double a = 0.0;
  for (Int64 t = 0; t < length; t += strip) {
    a += step;
    const int size = static_cast<int>(std::min<Int64>(strip, length - t));
    band.Draw(t, size, TruncToInt(amplitude * std::sin(f * (phase + a))));
  }
}

void DDStripeShiftBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, int stripe, int shift,
                      DDSURFACEDATA& source, int sx, int sy, DWORD flags, bool columns) {
  if (stripe == 0) {
    DDBlt(destination, x, y, w, h, source, sx, sy, flags);
    return;
  }
  const BandBlit band{destination, source, x, y, w, h, sx, sy, flags, columns};
  // A last partial stripe is not drawn.
  const int count = stripe > 0 && band.Length() > 0 ? band.Length() / stripe : 0;
  const QueueBracket queue;
  for (int k = 1; k < count; k += 2) band.Draw(Int64{k} * stripe, stripe, -shift);
  for (int k = 0; k < count; k += 2) band.Draw(Int64{k} * stripe, stripe, shift);
}

void DDZigzagBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& sourceA, int sxA, int syA,
                 DDSURFACEDATA& sourceB, int sxB, int syB, int sw, int sh, DWORD flags, int counter, int mode) {
  if (mode != 0 && mode != 1) return;
  const int length = mode == 0 ? w : h;
  // Below 2 there is no half length to turn over (a modulo by zero).
  if (length < 2) return;
  const Int64 u = length >> 1;
  // The wave runs the same way for negative counters: a negative inset would widen the card.
  const Int64 c = std::llabs(counter);
  const Int64 rest = c % u;
  const int inset = static_cast<int>((c / u) % 2 == 0 ? rest : u - rest - 1);
  const bool faceB = ((c + u) / length) % 2 == 1;
  DDSURFACEDATA& face = faceB ? sourceB : sourceA;
  const int fx = faceB ? sxB : sxA, fy = faceB ? syB : syA;
  if (mode == 0)
    BltSD(destination, x + inset, y, w - 2 * inset, h, face, fx, fy, sw, sh, flags);
  else
    BltSD(destination, x, y + inset, w, h - 2 * inset, face, fx, fy, sw, sh, flags);
}

void DDSplitBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, int gap,
                DWORD flags) {
  const int hw = w >> 1, hh = h >> 1;
  const QueueBracket queue;
  // Top-left, top-right, bottom-left, bottom-right.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      DDBlt(destination, x + col * hw + (col ? gap : -gap), y + row * hh + (row ? gap : -gap), hw, hh, source,
            sx + col * hw, sy + row * hh, flags);
}
