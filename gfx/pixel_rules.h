// What every pixel effect shares: which path draws it (one textured quad or a
// loop over locked pixels), which source pixels count as transparent in each
// back end and depth, how 16-bit channels are taken apart and put together,
// and the visit of a rectangle with its per-pixel clip. The quad itself is
// effect_quad.h's.
#pragma once

#include <cstdint>

#include "gfx/device.h"  // DDUsesBackBufferFormat
#include "gfx/lock.h"
#include "gfx/surface.h"

// --- Transparency ----------------------------------------------------------

// Only 1 switches the colour-key test on; 2 acts as 0.
inline bool DDKeyOn(int colorKey) { return colorKey == 1; }

// Direct3D 32 bits: alpha byte 0.
inline bool DDIsTransparentD3D32(std::uint32_t pixel) { return (pixel >> 24) == 0; }
// Direct3D 16 bits: bits 15 and 13 both clear (a pixel with bit 13 alone is opaque).
inline bool DDIsTransparentD3D16(std::uint32_t pixel) { return (pixel & 0xA000u) == 0; }

// The transparency test of the back end and depth running now: Direct3D by
// the alpha rules above, DirectDraw by equality with g_dwTransmit (its low
// byte at 8 bits, the only part an index can match).
struct DDPixelKey {
  bool bDirect3D = false;
  int nBpp = 0;
  std::uint32_t dwTransmit = 0;

  bool IsTransparent(std::uint32_t pixel) const {
    if (bDirect3D) return nBpp == 16 ? DDIsTransparentD3D16(pixel) : DDIsTransparentD3D32(pixel);
    return pixel == dwTransmit;
  }
};
DDPixelKey DDCurrentPixelKey();

// --- 16-bit channels -------------------------------------------------------

// The A1R5G5B5 texture format and the full-screen R5G6B5 back buffer.
inline constexpr DDPIXELFORMATINFO kTextureFormat16{10, 5, 0, 15, 31, 31, 31, 1};
inline constexpr DDPIXELFORMATINFO kBackBufferFormat16{11, 5, 0, 0, 31, 63, 31, 0};

struct DDChannels {
  std::uint32_t r = 0, g = 0, b = 0;
};

inline DDChannels DDSplitPixel(std::uint32_t pixel, const DDPIXELFORMATINFO& f) {
  return {pixel >> f.nRShift & f.dwRMask, pixel >> f.nGShift & f.dwGMask, pixel >> f.nBShift & f.dwBMask};
}
// Each channel is masked to its field; no alpha bit.
inline std::uint32_t DDJoinPixel(const DDChannels& c, const DDPIXELFORMATINFO& f) {
  return (c.r & f.dwRMask) << f.nRShift | (c.g & f.dwGMask) << f.nGShift | (c.b & f.dwBMask) << f.nBShift;
}
// The opaque alpha bit of a format (0 when it has none).
inline std::uint32_t DDOpaqueBit(const DDPIXELFORMATINFO& f) { return (f.dwAMask & 1) << f.nAShift; }

// Texture format into the full-screen back buffer's: red and blue kept, the
// 5-bit green doubled into the 6-bit field.
inline std::uint16_t DDTextureToBackBuffer16(std::uint32_t p) {
  return static_cast<std::uint16_t>(((p >> 10) & 31) << 11 | (((p >> 5) & 31) * 2) << 5 | (p & 31));
}

// A channel value of 0..mask as 0..255 and back, integer division.
inline std::uint32_t DDChannelTo8(std::uint32_t c, std::uint32_t mask) { return mask ? c * 255 / mask : 0; }
inline std::uint32_t DDChannelFrom8(std::uint32_t c, std::uint32_t mask) { return c * mask / 255; }

// --- Paths -----------------------------------------------------------------

// Direct3D step A: w' and h' start as w and h; a mirrored alias moves the
// offsets and negates them; then both surfaces are resolved through their
// alias and the back-buffer mapping. DirectDraw keeps everything as passed.
struct DDEffectSurfaces {
  DDSURFACEDATA* lpDestination = nullptr;
  DDSURFACEDATA* lpSource = nullptr;
  int sx = 0, sy = 0, sw = 0, sh = 0;
};
DDEffectSurfaces DDPrepareEffect(DDSURFACEDATA& destination, DDSURFACEDATA& source, int sx, int sy, int w, int h);

// Direct3D step B: the quad when the destination is a render target and the
// source no system-memory texture; otherwise the software loop.
bool DDEffectUsesQuad(const DDSURFACEDATA& destination, const DDSURFACEDATA& source);

// The destination locked first, then the source; released source first.
struct DDEffectLocks {
  DDLOCKINFO destination;
  DDLOCKINFO source;  // declared last: released first
  bool Lock(DDSURFACEDATA& dst, DDSURFACEDATA& src);
  void Unlock();
};

// One rectangle of a software effect over locked surfaces. The rectangle
// pixel (j, i) is the destination pixel (x + j, y + i) and the source pixel
// (sx + j, sy + i), or (sx - 1 - j) / (sy - 1 - i) on a mirrored axis (sw or
// sh negative), so the loop reads a mirrored alias as the quad samples it.
struct DDEffectRect {
  int x = 0, y = 0, w = 0, h = 0;
  int sx = 0, sy = 0;
  bool bMirrorX = false, bMirrorY = false;
};

// Visits every rectangle pixel whose destination lies inside the destination
// and whose source lies inside the source, rows first; `visit(dst, src)` gets
// the destination pixel to change and the source pixel's value.
template <typename Pixel, typename Visit>
void DDVisitEffectRect(const DDEffectLocks& locks, const DDEffectRect& r, Visit&& visit) {
  const DDSURFACEDATA& dstSurface = *locks.destination.lpSurface;
  const DDSURFACEDATA& srcSurface = *locks.source.lpSurface;
  auto* dstPixels = static_cast<Pixel*>(locks.destination.lpPixels);
  const auto* srcPixels = static_cast<const Pixel*>(locks.source.lpPixels);
  for (std::int64_t i = 0; i < r.h; ++i) {
    const std::int64_t dy = std::int64_t{r.y} + i;
    const std::int64_t syy = r.bMirrorY ? std::int64_t{r.sy} - 1 - i : std::int64_t{r.sy} + i;
    if (dy < 0 || dy >= dstSurface.nHeight || syy < 0 || syy >= srcSurface.nHeight) continue;
    Pixel* dstRow = dstPixels + dy * locks.destination.nPitch;
    const Pixel* srcRow = srcPixels + syy * locks.source.nPitch;
    for (std::int64_t j = 0; j < r.w; ++j) {
      const std::int64_t dx = std::int64_t{r.x} + j;
      const std::int64_t sxx = r.bMirrorX ? std::int64_t{r.sx} - 1 - j : std::int64_t{r.sx} + j;
      if (dx < 0 || dx >= dstSurface.nWidth || sxx < 0 || sxx >= srcSurface.nWidth) continue;
      visit(dstRow[dx], srcRow[sxx]);
    }
  }
}
