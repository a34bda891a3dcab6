#include "gfx/blur.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/log.h"
#include "gfx/pixel_rules.h"

namespace {

using U32 = std::uint32_t;
using I64 = std::int64_t;

// How the running back end and depth take a pixel's red, green and blue
// apart and write an averaged colour: 32-bit pixels are bytes blue, green,
// red; 16-bit ones follow g_PixelFormat (the texture format in Direct3D).
struct ChannelMode {
  bool bDirect3D = false;
  int nBpp = 0;
  bool bBackBuffer = false;  // Direct3D 16 bits into the full-screen R5G6B5 buffer

  DDChannels Read(U32 p) const {
    if (nBpp == 32) return {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF};
    return DDSplitPixel(p, g_PixelFormat);
  }
  U32 Write(U32 old, const DDChannels& c) const {
    if (nBpp == 32) {
      const U32 rgb = c.r << 16 | c.g << 8 | c.b;
      // DirectDraw leaves the fourth byte as it was.
      return (bDirect3D ? 0xFF000000u : (old & 0xFF000000u)) | rgb;
    }
    if (!bDirect3D) return DDJoinPixel(c, g_PixelFormat);
    if (bBackBuffer) return DDJoinPixel({c.r, c.g * 2, c.b}, g_BackBufferPixelFormat);
    return DDJoinPixel(c, g_PixelFormat) | DDOpaqueBit(g_PixelFormat);
  }
};

template <typename Pixel>
struct View {
  Pixel* pixels = nullptr;
  I64 pitch = 0;
  I64 width = 0, height = 0;

  bool Inside(I64 px, I64 py) const { return px >= 0 && py >= 0 && px < width && py < height; }
  Pixel& At(I64 px, I64 py) const { return pixels[py * pitch + px]; }
};

template <typename Pixel>
View<Pixel> ViewOf(const DDLOCKINFO& lock) {
  return {static_cast<Pixel*>(lock.lpPixels), lock.nPitch, lock.lpSurface->nWidth, lock.lpSurface->nHeight};
}

struct BlurArgs {
  int x, y, w, h, rx, ry, sx, sy;
  bool bKeyed;
  DDPixelKey key;
  ChannelMode mode;
};

// The window of one axis: rectangle offsets from c - r up to c + r - 1, cut to
// the rectangle and to the source surface (which the rectangle may overhang).
void WindowAxis(I64 c, int r, int length, int s, I64 srcLength, I64& first, I64& last) {
  first = std::max<I64>({c - r, 0, -I64{s}});
  last = std::min<I64>({c + r, length, srcLength - s});
}

template <typename Pixel>
void BlurReference(const View<Pixel>& dst, const View<Pixel>& src, const BlurArgs& a) {
  for (I64 j = 0; j < a.h; ++j) {
    for (I64 k = 0; k < a.w; ++k) {
      const I64 dx = a.x + k, dy = a.y + j;
      if (!dst.Inside(dx, dy)) continue;
      if (a.bKeyed) {
        if (!src.Inside(a.sx + k, a.sy + j) || a.key.IsTransparent(src.At(a.sx + k, a.sy + j))) continue;
      }
      I64 j0, j1, k0, k1;
      WindowAxis(j, a.ry, a.h, a.sy, src.height, j0, j1);
      WindowAxis(k, a.rx, a.w, a.sx, src.width, k0, k1);
      std::uint64_t r = 0, g = 0, b = 0, count = 0;
      for (I64 jj = j0; jj < j1; ++jj)
        for (I64 kk = k0; kk < k1; ++kk) {
          const U32 p = src.At(a.sx + kk, a.sy + jj);
          if (a.bKeyed && a.key.IsTransparent(p)) continue;
          const DDChannels c = a.mode.Read(p);
          r += c.r;
          g += c.g;
          b += c.b;
          ++count;
        }
      if (count == 0) continue;
      Pixel& out = dst.At(dx, dy);
      out = static_cast<Pixel>(
          a.mode.Write(out, {static_cast<U32>(r / count), static_cast<U32>(g / count), static_cast<U32>(b / count)}));
    }
  }
}

// The fast blur: the same windows and sums as the reference, kept as running
// sums. Every window's rows and columns only move forward as the pixel does,
// so each source row enters and leaves the column sums once per call and each
// column sum enters and leaves the row's window once per pixel row.
struct Sums {
  std::uint64_t r = 0, g = 0, b = 0, n = 0;
  void Add(const Sums& o) {
    r += o.r;
    g += o.g;
    b += o.b;
    n += o.n;
  }
  void Sub(const Sums& o) {
    r -= o.r;
    g -= o.g;
    b -= o.b;
    n -= o.n;
  }
};

// sum / n without three integer divisions per pixel. Below 2^24 pixels the
// reciprocal is exact enough: an average of at most 255 that is no integer
// lies at least 1/n below the next one, far beyond the rounding, and the
// 2^-30 lifts an exact integer that the product left a hair below.
[[gnu::always_inline]] inline DDChannels Average(const Sums& s) {
  if (s.n >= (1u << 24)) return {static_cast<U32>(s.r / s.n), static_cast<U32>(s.g / s.n), static_cast<U32>(s.b / s.n)};
  const double inv = 1.0 / static_cast<double>(s.n);
  auto q = [inv](std::uint64_t v) { return static_cast<U32>(static_cast<double>(v) * inv + 0x1p-30); };
  return {q(s.r), q(s.g), q(s.b)};
}

// A window [first, last) that only moves forward: `add` and `remove` take
// the elements entering and leaving it; an empty target restarts it.
template <typename Add, typename Remove, typename Reset>
void SlideWindow(I64& first, I64& last, I64 wantFirst, I64 wantLast, Add&& add, Remove&& remove, Reset&& reset) {
  wantLast = std::max(wantFirst, wantLast);
  if (wantFirst >= last) {
    reset();
    first = last = wantFirst;
  }
  for (; last < wantLast; ++last) add(last);
  for (; first < wantFirst; ++first) remove(first);
}

template <typename Pixel>
void BlurFast(const View<Pixel>& dst, const View<Pixel>& src, const BlurArgs& a) {
  if (a.rx <= 0 || a.ry <= 0) return;  // every window is empty
  // Rectangle offsets whose source pixels exist.
  const I64 klo = std::max<I64>(0, -I64{a.sx}), khi = std::min<I64>(a.w, src.width - a.sx);
  const I64 jlo = std::max<I64>(0, -I64{a.sy}), jhi = std::min<I64>(a.h, src.height - a.sy);
  const I64 kFirst = std::max<I64>(0, -I64{a.x}), kEnd = std::min<I64>(a.w, dst.width - a.x);
  const I64 jFirst = std::max<I64>(0, -I64{a.y}), jEnd = std::min<I64>(a.h, dst.height - a.y);
  if (klo >= khi || jlo >= jhi || kFirst >= kEnd) return;
  std::vector<Sums> columns(static_cast<std::size_t>(khi - klo));
  auto row = [&](I64 jj, bool add) {
    const Pixel* in = &src.At(a.sx + klo, a.sy + jj);
    for (I64 kk = 0; kk < khi - klo; ++kk) {
      if (a.bKeyed && a.key.IsTransparent(in[kk])) continue;
      const DDChannels c = a.mode.Read(in[kk]);
      const Sums one{c.r, c.g, c.b, 1};
      add ? columns[kk].Add(one) : columns[kk].Sub(one);
    }
  };
  I64 top = jlo, bottom = jlo;
  for (I64 j = jFirst; j < jEnd; ++j) {
    SlideWindow(
        top, bottom, std::max<I64>(j - a.ry, jlo), std::min<I64>(j + a.ry, jhi), [&](I64 jj) { row(jj, true); },
        [&](I64 jj) { row(jj, false); }, [&] { std::fill(columns.begin(), columns.end(), Sums{}); });
    Sums window;
    I64 left = klo, right = klo;
    for (I64 k = kFirst; k < kEnd; ++k) {
      SlideWindow(
          left, right, std::max<I64>(k - a.rx, klo), std::min<I64>(k + a.rx, khi),
          [&](I64 kk) { window.Add(columns[kk - klo]); }, [&](I64 kk) { window.Sub(columns[kk - klo]); },
          [&] { window = Sums{}; });
      if (a.bKeyed) {
        if (!src.Inside(a.sx + k, a.sy + j) || a.key.IsTransparent(src.At(a.sx + k, a.sy + j))) continue;
      }
      if (window.n == 0) continue;
      Pixel& out = dst.At(a.x + k, a.y + j);
      out = static_cast<Pixel>(a.mode.Write(out, Average(window)));
    }
  }
}

// --- Mosaic ----------------------------------------------------------------

struct MosaicArgs {
  int x, y, w, h, n, sx, sy;
  bool bKeyed;
  DDPixelKey key;
  ChannelMode mode;
};

// Direct3D and 8-bit DirectDraw: the block's top-left source pixel.
template <typename Pixel>
std::optional<U32> CornerColour(const View<Pixel>& src, const MosaicArgs& a, I64 i0, I64 j0) {
  const I64 px = a.sx + i0, py = a.sy + j0;
  if (!src.Inside(px, py)) return std::nullopt;
  const U32 p = src.At(px, py);
  if (a.bKeyed && a.key.IsTransparent(p)) return std::nullopt;
  if (!a.mode.bDirect3D) return p;
  if (a.mode.nBpp == 32) return p | 0xFF000000u;
  return a.mode.bBackBuffer ? DDTextureToBackBuffer16(p) : p;
}

// DirectDraw 16 and 32 bits: the average of the block's source pixels, 16-bit
// channels summed as 0..255 values.
template <typename Pixel>
std::optional<U32> AverageColour(const View<Pixel>& src, const MosaicArgs& a, I64 i0, I64 j0, I64 i1, I64 j1) {
  const bool wide = a.mode.nBpp == 32;
  const DDPIXELFORMATINFO& f = g_PixelFormat;
  std::uint64_t r = 0, g = 0, b = 0, count = 0;
  for (I64 j = j0; j < j1; ++j)
    for (I64 i = i0; i < i1; ++i) {
      if (!src.Inside(a.sx + i, a.sy + j)) continue;
      const U32 p = src.At(a.sx + i, a.sy + j);
      if (a.bKeyed && a.key.IsTransparent(p)) continue;
      const DDChannels c = a.mode.Read(p);
      r += wide ? c.r : DDChannelTo8(c.r, f.dwRMask);
      g += wide ? c.g : DDChannelTo8(c.g, f.dwGMask);
      b += wide ? c.b : DDChannelTo8(c.b, f.dwBMask);
      ++count;
    }
  if (count == 0) return std::nullopt;
  DDChannels avg{static_cast<U32>(r / count), static_cast<U32>(g / count), static_cast<U32>(b / count)};
  if (!wide)
    avg = {DDChannelFrom8(avg.r, f.dwRMask), DDChannelFrom8(avg.g, f.dwGMask), DDChannelFrom8(avg.b, f.dwBMask)};
  const U32 value = wide ? (avg.r << 16 | avg.g << 8 | avg.b) : DDJoinPixel(avg, f);
  if (a.bKeyed && value == a.key.dwTransmit) return std::nullopt;
  return value;
}

template <typename Pixel>
void MosaicRect(const View<Pixel>& dst, const View<Pixel>& src, const MosaicArgs& a) {
  const bool average = !a.mode.bDirect3D && a.mode.nBpp != 8;
  // DirectDraw at 32 bits leaves the fourth byte of what it paints.
  const U32 keep = !a.mode.bDirect3D && a.mode.nBpp == 32 ? 0xFF000000u : 0;
  for (I64 j0 = 0; j0 < a.h; j0 += a.n) {
    for (I64 i0 = 0; i0 < a.w; i0 += a.n) {
      const I64 i1 = std::min<I64>(i0 + a.n, a.w), j1 = std::min<I64>(j0 + a.n, a.h);
      const std::optional<U32> colour = average ? AverageColour(src, a, i0, j0, i1, j1) : CornerColour(src, a, i0, j0);
      if (!colour) continue;
      for (I64 j = j0; j < j1; ++j)
        for (I64 i = i0; i < i1; ++i) {
          if (!dst.Inside(a.x + i, a.y + j)) continue;
          Pixel& out = dst.At(a.x + i, a.y + j);
          out = static_cast<Pixel>((out & keep) | *colour);
        }
    }
  }
}

// --- Common frame ----------------------------------------------------------

ChannelMode CurrentMode(const DDSURFACEDATA& destination) {
  ChannelMode m;
  m.bDirect3D = lpDTCon != nullptr;
  m.nBpp = g_DDInitParams.nBpp;
  m.bBackBuffer = m.bDirect3D && m.nBpp == 16 && DDUsesBackBufferFormat(&destination);
  return m;
}

// Both surfaces resolved (Direct3D) and locked, destination first; `work`
// runs on the locked pixels. False when a lock failed.
template <typename Work>
bool OnLockedPair(DDSURFACEDATA& destination, DDSURFACEDATA& source, Work&& work) {
  DDSURFACEDATA* dst = &destination;
  DDSURFACEDATA* src = &source;
  if (lpDTCon) {
    DDResolveAlias(&dst);
    DDResolveAlias(&src);
    DDMapBackBuffer(&dst);
    DDMapBackBuffer(&src);
  }
  DDEffectLocks locks;
  if (!locks.Lock(*dst, *src)) return false;
  work(locks, *dst);
  return true;
}

bool Blur(DDSURFACEDATA& destination, int x, int y, int w, int h, int rx, int ry, DDSURFACEDATA& source, int sx, int sy,
          int flags, bool reference) {
  if (rx == 0 || ry == 0) return true;
  return OnLockedPair(destination, source, [&](const DDEffectLocks& locks, const DDSURFACEDATA& dst) {
    const BlurArgs a{x, y, w, h, rx, ry, sx, sy, flags == 1, DDCurrentPixelKey(), CurrentMode(dst)};
    auto run = [&](auto* pixelType) {
      using Pixel = std::remove_pointer_t<decltype(pixelType)>;
      const View<Pixel> d = ViewOf<Pixel>(locks.destination), s = ViewOf<Pixel>(locks.source);
      reference ? BlurReference(d, s, a) : BlurFast(d, s, a);
    };
    switch (a.mode.nBpp) {
      case 8:
        if (!a.mode.bDirect3D) ErrorLogWrite("8ビットぼかしは不可能！");
        break;
      case 16: run(static_cast<std::uint16_t*>(nullptr)); break;
      case 32: run(static_cast<U32*>(nullptr)); break;
      default: break;
    }
  });
}

}  // namespace

bool DDBlur(DDSURFACEDATA& destination, int x, int y, int w, int h, int rx, int ry, DDSURFACEDATA& source, int sx,
            int sy, int flags) {
  return Blur(destination, x, y, w, h, rx, ry, source, sx, sy, flags, false);
}

bool DDBlurReference(DDSURFACEDATA& destination, int x, int y, int w, int h, int rx, int ry, DDSURFACEDATA& source,
                     int sx, int sy, int flags) {
  return Blur(destination, x, y, w, h, rx, ry, source, sx, sy, flags, true);
}

bool DDMosaic(DDSURFACEDATA& destination, int x, int y, int w, int h, int n, DDSURFACEDATA& source, int sx, int sy,
              int flags) {
  if (n < 1) return true;
  return OnLockedPair(destination, source, [&](const DDEffectLocks& locks, const DDSURFACEDATA& dst) {
    const MosaicArgs a{x, y, w, h, n, sx, sy, flags == 1, DDCurrentPixelKey(), CurrentMode(dst)};
    switch (a.mode.nBpp) {
      case 8:
        if (!a.mode.bDirect3D)
          MosaicRect(ViewOf<std::uint8_t>(locks.destination), ViewOf<std::uint8_t>(locks.source), a);
        break;
      case 16: MosaicRect(ViewOf<std::uint16_t>(locks.destination), ViewOf<std::uint16_t>(locks.source), a); break;
      case 32: MosaicRect(ViewOf<U32>(locks.destination), ViewOf<U32>(locks.source), a); break;
      default: break;
    }
  });
}
