// The software half mix of one source row over one destination row, in
// every back end and depth: the per-pixel rules, a row of them in order (the
// reference), and the fast rows that give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/pixel_rules.h"
#include "gfx/surface.h"

// --- One pixel ---------------------------------------------------------------

// 8 bits: index 0 stands for transparent on both sides; the rest through the
// blend table ([d × 256 + s]).
inline void HalfMixPixel8(std::uint8_t& d, std::uint8_t s, const BYTE* table, bool keyed) {
  if (keyed && s == 0) return;
  d = d == 0 ? s : table[static_cast<std::size_t>(d) * 256 + s];
}

// 16 bits: each channel through 0..255 and back; a destination holding the
// transparent value takes the source. Bits outside the channels end clear.
inline void HalfMixPixel16(std::uint16_t& d, std::uint32_t s, const DDPIXELFORMATINFO& f, std::uint32_t transmit,
                           bool keyed) {
  if (keyed && s == transmit) return;
  if (d == transmit) {
    d = static_cast<std::uint16_t>(s);
    return;
  }
  const DDChannels in = DDSplitPixel(s, f), old = DDSplitPixel(d, f);
  auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t mask) {
    return DDChannelFrom8((DDChannelTo8(b, mask) + DDChannelTo8(a, mask)) >> 1, mask);
  };
  const DDChannels out{mix(in.r, old.r, f.dwRMask), mix(in.g, old.g, f.dwGMask), mix(in.b, old.b, f.dwBMask)};
  d = static_cast<std::uint16_t>(DDJoinPixel(out, f));
}

// The three low bytes of two pixels halved, the fourth byte zero.
inline std::uint32_t HalfMixLowBytes(std::uint32_t d, std::uint32_t s) {
  auto half = [&](int i) { return ((s >> (8 * i) & 0xFF) + (d >> (8 * i) & 0xFF)) >> 1 << (8 * i); };
  return half(0) | half(1) | half(2);
}

// 32 bits: the three low bytes halved, the destination's fourth byte kept; a
// destination holding the transparent value takes the source's colour.
inline void HalfMixPixel32(std::uint32_t& d, std::uint32_t s, std::uint32_t transmit, bool keyed) {
  if (keyed && s == transmit) return;
  d = (d & 0xFF000000u) | (d == transmit ? (s & 0x00FFFFFFu) : HalfMixLowBytes(d, s));
}

// Direct3D 32 bits: alpha 0 is transparent; the result opaque.
inline void HalfMixPixel32D3D(std::uint32_t& d, std::uint32_t s, bool keyed) {
  if (keyed && DDIsTransparentD3D32(s)) return;
  d = 0xFF000000u | HalfMixLowBytes(d, s);
}

// Direct3D 16 bits, the source in texture format `f`: into the same format
// (opaque), or into the full-screen back buffer's `backBuffer`, where the
// 5-bit green counts twice against the 6-bit one.
inline void HalfMixPixel16D3D(std::uint16_t& d, std::uint32_t s, const DDPIXELFORMATINFO& f,
                              const DDPIXELFORMATINFO* backBuffer, bool keyed) {
  if (keyed && DDIsTransparentD3D16(s)) return;
  const DDChannels in = DDSplitPixel(s, f);
  if (!backBuffer) {
    const DDChannels old = DDSplitPixel(d, f);
    const DDChannels out{(in.r + old.r) >> 1, (in.g + old.g) >> 1, (in.b + old.b) >> 1};
    d = static_cast<std::uint16_t>(DDJoinPixel(out, f) | DDOpaqueBit(f));
    return;
  }
  const DDChannels old = DDSplitPixel(d, *backBuffer);
  const DDChannels out{(in.r + old.r) >> 1, (old.g + 2 * in.g) >> 1, (in.b + old.b) >> 1};
  d = static_cast<std::uint16_t>(DDJoinPixel(out, *backBuffer));
}

// --- Rows --------------------------------------------------------------------

// What a 16-bit row needs of the format: each channel's shift and mask and
// the multiplier that takes c × 255 / mask in lanes. bLanes is false when a
// channel does not fit the lanes (empty, wider than 8 bits, no exact
// multiplier): such a format keeps the per-pixel rows.
struct HalfMix16Format {
  struct Channel {
    int nShift = 0;
    std::uint32_t dwMask = 0;
    std::uint32_t dwTo8Mul = 0;  // c × 255 / mask = ((c × 255 × dwTo8Mul) >> 16) >> nTo8Shift
    int nTo8Shift = 0;
  };
  DDPIXELFORMATINFO format;
  Channel channels[3];  // red, green, blue
  bool bLanes = false;
};
HalfMix16Format HalfMix16Prepare(const DDPIXELFORMATINFO& f);

// The reference rows: the pixel rules one after another, left to right, so
// they also serve rows that overlap in memory.
void HalfMixRow8Reference(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const BYTE* table, bool keyed);
void HalfMixRow16Reference(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const DDPIXELFORMATINFO& f,
                           std::uint32_t transmit, bool keyed);
void HalfMixRow32Reference(std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t transmit, bool keyed);
void HalfMixRow16D3DReference(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const DDPIXELFORMATINFO& f,
                              const DDPIXELFORMATINFO* backBuffer, bool keyed);
void HalfMixRow32D3DReference(std::uint32_t* d, const std::uint32_t* s, std::size_t n, bool keyed);

// The fast rows, byte for byte the reference's; rows that overlap in memory
// go to the reference.
void HalfMixRow8(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const BYTE* table, bool keyed);
void HalfMixRow16(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const HalfMix16Format& f,
                  std::uint32_t transmit, bool keyed);
void HalfMixRow32(std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t transmit, bool keyed);
// Lanes only for the A1R5G5B5 texture format over itself or over the R5G6B5
// back buffer (pixel_rules.h); other formats keep the per-pixel rows.
void HalfMixRow16D3D(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const DDPIXELFORMATINFO& f,
                     const DDPIXELFORMATINFO* backBuffer, bool keyed);
void HalfMixRow32D3D(std::uint32_t* d, const std::uint32_t* s, std::size_t n, bool keyed);
