// Per-format pixel traits shared by the surface code and the quad
// rasterizer: raw loads and stores, and the channel conversions with the
// masks as constants so the inner loops divide by constants only.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/raster/raster.h"

namespace raster_detail {

// n-bit channel to 8 bits and back, rounded to nearest.
template <std::uint32_t Mask>
constexpr std::uint32_t Expand(std::uint32_t c) {
  return (c * 255u + Mask / 2) / Mask;
}
template <std::uint32_t Mask>
constexpr std::uint32_t Reduce(std::uint32_t c8) {
  return (c8 * Mask + 127u) / 255u;
}

// The same conversions as tables, built at compile time: the 16-bit formats
// convert every pixel they draw, and a look-up beats the divisions.
template <std::uint32_t Mask>
struct ChannelLut {
  std::uint8_t expand[Mask + 1];
  std::uint8_t reduce[256];
};
template <std::uint32_t Mask>
constexpr ChannelLut<Mask> MakeChannelLut() {
  ChannelLut<Mask> lut{};
  for (std::uint32_t c = 0; c <= Mask; ++c) lut.expand[c] = static_cast<std::uint8_t>(Expand<Mask>(c));
  for (std::uint32_t c = 0; c < 256; ++c) lut.reduce[c] = static_cast<std::uint8_t>(Reduce<Mask>(c));
  return lut;
}
inline constexpr ChannelLut<31> kLut5 = MakeChannelLut<31>();
inline constexpr ChannelLut<63> kLut6 = MakeChannelLut<63>();

template <RasterFormat F>
struct Px;

template <>
struct Px<RasterFormat::A8R8G8B8> {
  static constexpr int kBytes = 4;
  static constexpr bool kRawIsArgb = true;  // From(To(p)) == p for every p
  static constexpr std::uint32_t ToArgb(std::uint32_t p) { return p; }
  static constexpr std::uint32_t FromArgb(std::uint32_t c) { return c; }
};

template <>
struct Px<RasterFormat::X8R8G8B8> {
  static constexpr int kBytes = 4;
  static constexpr bool kRawIsArgb = false;  // byte 3 may hold anything
  static constexpr std::uint32_t ToArgb(std::uint32_t p) { return p | 0xFF000000u; }
  static constexpr std::uint32_t FromArgb(std::uint32_t c) { return c | 0xFF000000u; }
};

template <>
struct Px<RasterFormat::R5G6B5> {
  static constexpr int kBytes = 2;
  static constexpr bool kRawIsArgb = true;
  static constexpr std::uint32_t ToArgb(std::uint32_t p) {
    return 0xFF000000u | std::uint32_t{kLut5.expand[(p >> 11) & 31]} << 16 |
           std::uint32_t{kLut6.expand[(p >> 5) & 63]} << 8 | kLut5.expand[p & 31];
  }
  static constexpr std::uint32_t FromArgb(std::uint32_t c) {
    return std::uint32_t{kLut5.reduce[(c >> 16) & 255]} << 11 | std::uint32_t{kLut6.reduce[(c >> 8) & 255]} << 5 |
           kLut5.reduce[c & 255];
  }
};

template <>
struct Px<RasterFormat::A1R5G5B5> {
  static constexpr int kBytes = 2;
  static constexpr bool kRawIsArgb = true;
  static constexpr std::uint32_t ToArgb(std::uint32_t p) {
    return ((p & 0x8000u) ? 0xFF000000u : 0u) | std::uint32_t{kLut5.expand[(p >> 10) & 31]} << 16 |
           std::uint32_t{kLut5.expand[(p >> 5) & 31]} << 8 | kLut5.expand[p & 31];
  }
  static constexpr std::uint32_t FromArgb(std::uint32_t c) {
    return Reduce<1>(c >> 24) << 15 | std::uint32_t{kLut5.reduce[(c >> 16) & 255]} << 10 |
           std::uint32_t{kLut5.reduce[(c >> 8) & 255]} << 5 | kLut5.reduce[c & 255];
  }
};

// An index has no colour: it reads as itself in every colour channel and is
// written back from the blue channel, so index -> ARGB -> index is exact.
template <>
struct Px<RasterFormat::I8> {
  static constexpr int kBytes = 1;
  static constexpr bool kRawIsArgb = true;
  static constexpr std::uint32_t ToArgb(std::uint32_t p) { return 0xFF000000u | (p & 255u) * 0x010101u; }
  static constexpr std::uint32_t FromArgb(std::uint32_t c) { return c & 255u; }
};

template <int Bytes>
inline std::uint32_t Load(const std::uint8_t* p) {
  if constexpr (Bytes == 1) {
    return *p;
  } else if constexpr (Bytes == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

template <int Bytes>
inline void Store(std::uint8_t* p, std::uint32_t value) {
  if constexpr (Bytes == 1) {
    *p = static_cast<std::uint8_t>(value);
  } else if constexpr (Bytes == 2) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(p, &v, 2);
  } else {
    std::memcpy(p, &value, 4);
  }
}

// Calls fn.template operator()<Bytes>() for a pixel size (1, 2 or 4): for
// the code that moves raw values and does not care about channels.
template <typename Fn>
inline void WithBytes(int bytes, Fn&& fn) {
  switch (bytes) {
    case 1: fn.template operator()<1>(); return;
    case 2: fn.template operator()<2>(); return;
    default: fn.template operator()<4>(); return;
  }
}

// Calls fn.template operator()<F>() for the surface format: the one switch
// that turns a runtime format into a compile-time one.
template <typename Fn>
inline void WithFormat(RasterFormat format, Fn&& fn) {
  switch (format) {
    case RasterFormat::I8: fn.template operator()<RasterFormat::I8>(); return;
    case RasterFormat::R5G6B5: fn.template operator()<RasterFormat::R5G6B5>(); return;
    case RasterFormat::A1R5G5B5: fn.template operator()<RasterFormat::A1R5G5B5>(); return;
    case RasterFormat::X8R8G8B8: fn.template operator()<RasterFormat::X8R8G8B8>(); return;
    case RasterFormat::A8R8G8B8: fn.template operator()<RasterFormat::A8R8G8B8>(); return;
  }
}

}  // namespace raster_detail
