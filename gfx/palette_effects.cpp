#include "gfx/palette_effects.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/effect_quad.h"
#include "gfx/pixel_rules.h"

namespace {

int Depth() { return g_DDInitParams.nBpp; }

// A range of entries inside the 256; false when nothing is left.
bool ClampRange(int& first, int& last) {
  first = std::max(first, 0);
  last = std::min(last, 255);
  return first <= last;
}

// --- Fade toward a colour -------------------------------------------------

// The 32-bit bytes as a format of three 8-bit channels, so that both depths
// share one rule: a byte scales to 8 bits and back unchanged.
constexpr DDPIXELFORMATINFO kBytes32{16, 8, 0, 24, 255, 255, 255, 0};

// What a channel of the source becomes, by its value: the value taken to 8
// bits, mixed with the colour value k, and put back into its field. One table
// per channel and call keeps the divisions out of the pixel loop.
std::vector<std::uint32_t> FadeChannelTable(std::uint32_t k, int level, int shift, std::uint32_t mask) {
  const std::uint32_t u = static_cast<std::uint32_t>(256 - level);
  std::vector<std::uint32_t> table(mask + 1);
  for (std::uint32_t field = 0; field <= mask; ++field) {
    const std::uint32_t o = ((k * u + static_cast<std::uint32_t>(level) * DDChannelTo8(field, mask)) >> 8) & 0xFFFF;
    table[field] = DDChannelFrom8(o, mask) << shift;
  }
  return table;
}

struct FadeTables {
  std::vector<std::uint32_t> r, g, b;
  std::uint32_t keep;  // destination bits that stay (the 32-bit alpha byte)
  int level;
  BYTE red, green, blue;
};

FadeTables MakeFadeTables(const DDPIXELFORMATINFO& f, int level, BYTE red, BYTE green, BYTE blue, std::uint32_t keep) {
  return {FadeChannelTable(red, level, f.nRShift, f.dwRMask),
          FadeChannelTable(green, level, f.nGShift, f.dwGMask),
          FadeChannelTable(blue, level, f.nBShift, f.dwBMask),
          keep,
          level,
          red,
          green,
          blue};
}

// The 32-bit tables' rule four pixels at a time, for the leading multiple of
// four of a row: each channel (c * level + k * (256 - level)) >> 8, exact in
// 16-bit lanes as the two weights add up to 256. Gives the pixels done.
int FadeRow32(std::uint32_t* d, const std::uint32_t* s, int w, const FadeTables& t) {
  const auto u = static_cast<short>(256 - t.level);
  const auto weighted = [u](BYTE k) { return static_cast<short>(k * u); };
  // Memory order B G R and the top byte, which the destination keeps.
  const __m128i term = _mm_setr_epi16(weighted(t.blue), weighted(t.green), weighted(t.red), 0, weighted(t.blue),
                                      weighted(t.green), weighted(t.red), 0);
  const __m128i weight = _mm_set1_epi16(static_cast<short>(t.level));
  const __m128i keep = _mm_set1_epi32(static_cast<int>(t.keep)), zero = _mm_setzero_si128();
  const auto channels = [&](__m128i half) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(half, weight), term), 8);
  };
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i faded = _mm_packus_epi16(channels(_mm_unpacklo_epi8(p, zero)), channels(_mm_unpackhi_epi8(p, zero)));
    auto* out = reinterpret_cast<__m128i*>(d + x);
    _mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(keep, faded), _mm_and_si128(_mm_loadu_si128(out), keep)));
  }
  return x;
}

// Over the part both surfaces cover: a smaller source is not read past its edge.
template <typename Pixel>
void FadeRows(const DDEffectLocks& locks, const DDPIXELFORMATINFO& f, const FadeTables& t) {
  const DDSURFACEDATA& dst = *locks.destination.lpSurface;
  const DDSURFACEDATA& src = *locks.source.lpSurface;
  const int w = std::min(dst.nWidth, src.nWidth), h = std::min(dst.nHeight, src.nHeight);
  for (int y = 0; y < h; ++y) {
    Pixel* d = static_cast<Pixel*>(locks.destination.lpPixels) + static_cast<std::size_t>(y) * locks.destination.nPitch;
    const Pixel* s =
        static_cast<const Pixel*>(locks.source.lpPixels) + static_cast<std::size_t>(y) * locks.source.nPitch;
    int x = 0;
    if constexpr (sizeof(Pixel) == 4) x = FadeRow32(d, s, w, t);
    for (; x < w; ++x) {
      const std::uint32_t p = s[x];
      d[x] = static_cast<Pixel>((d[x] & t.keep) | t.r[p >> f.nRShift & f.dwRMask] | t.g[p >> f.nGShift & f.dwGMask] |
                                t.b[p >> f.nBShift & f.dwBMask]);
    }
  }
}

// --- Colour change ----------------------------------------------------------

const char* const kChangeColorRefusal =
    "DDrawでは DDChangeColor(DDSURFACEDATA *lpDstSD,int x,int y,int nWidth,int nHeight,int nAlpha,BYTE bRed,"
    "BYTE bGreen,BYTE bBlue) は未対応";

}  // namespace

void DDBlendPaletteRange(std::array<PALETTEENTRY, 256>& destination, int first, int last, int level, BYTE red,
                         BYTE green, BYTE blue, const std::array<PALETTEENTRY, 256>& source) {
  if (!ClampRange(first, last)) return;
  const int u = 256 - level;
  const auto mix = [&](BYTE target, BYTE own) { return static_cast<BYTE>((target * u + own * level) >> 8); };
  for (int e = first; e <= last; ++e) {
    const PALETTEENTRY s = source[static_cast<std::size_t>(e)];
    PALETTEENTRY& d = destination[static_cast<std::size_t>(e)];
    d.peRed = mix(red, s.peRed);
    d.peGreen = mix(green, s.peGreen);
    d.peBlue = mix(blue, s.peBlue);
    d.peFlags = 1;
  }
}

void DDRotatePalette(std::array<PALETTEENTRY, 256>& destination, int first, int last, int n, int direction,
                     const std::array<PALETTEENTRY, 256>& source) {
  const int depth = Depth();
  if (depth != 8 && depth != 16 && depth != 32) return;
  destination = source;
  if (!ClampRange(first, last) || (direction != 0 && direction != 1)) return;
  const int length = last - first + 1;
  const int steps = (n % length + length) % length;
  const auto begin = destination.begin() + first, end = destination.begin() + last + 1;
  // Direction 0 moves the last `steps` entries to the front.
  std::rotate(begin, direction == 0 ? end - steps : begin + steps, end);
}

int DDFade_UnPal(DDSURFACEDATA& destination, int level, BYTE red, BYTE green, BYTE blue, DDSURFACEDATA& source) {
  if (lpDTCon) {
    ErrorLogWrite("D3DではDDFade_UnPalは未対応");
    return 1;
  }
  DDEffectLocks locks;
  if (!locks.Lock(destination, source)) return 0;
  // The level is the weight of the source, 0..256.
  level = std::clamp(level, 0, 256);
  if (Depth() == 32) {
    FadeRows<std::uint32_t>(locks, kBytes32, MakeFadeTables(kBytes32, level, red, green, blue, 0xFF000000u));
  } else if (Depth() == 16) {
    FadeRows<std::uint16_t>(locks, g_PixelFormat, MakeFadeTables(g_PixelFormat, level, red, green, blue, 0));
  }
  locks.Unlock();
  return 1;
}

int DDChangeColorFrom(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int alpha,
                      BYTE red, BYTE green, BYTE blue) {
  if (!lpDTCon) {
    ErrorLogWrite(kChangeColorRefusal);
    return 1;
  }
  DDSURFACEDATA* dst = &destination;
  DDSURFACEDATA* src = &source;
  DDResolveAlias(&dst);
  DDResolveAlias(&src);
  DDMapBackBuffer(&dst);
  DDMapBackBuffer(&src);
  const DWORD color = static_cast<DWORD>((255 - alpha) & 0xFF) << 24 | static_cast<DWORD>(red) << 16 |
                      static_cast<DWORD>(green) << 8 | blue;
  // Each vertex takes the texel at its own position.
  DDVERTEX quad[4];
  DDMakeQuad(quad, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
             static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
             static_cast<float>(src->nTexWidth), static_cast<float>(src->nTexHeight), color);
  IDirect3DTexture9* texture = src->lpDT ? src->lpDT->lpTexture : nullptr;
  DDDrawEffectVertices(*dst, *src, quad,
                       [texture] { DDSetBlitStageStates(texture, D3DTOP_MODULATE, D3DTOP_MODULATE); });
  return 1;
}

int DDChangeColor(DDSURFACEDATA& destination, int x, int y, int w, int h, int alpha, BYTE red, BYTE green, BYTE blue) {
  return DDChangeColorFrom(destination, x, y, w, h, destination, alpha, red, green, blue);
}
