// Row kernels of the surface code: plain and keyed copies, fills and the
// conversions to 0x00RRGGBB, sixteen bytes at a time with SSE2 (the x86-64
// baseline), one pixel at a time elsewhere and for the rest of a row. Each
// writes exactly what the per-pixel path in raster.cpp writes; the tests
// compare them over every format and value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/raster/raster_pixel.h"
#include "platform/raster/raster_simd.h"

namespace raster_rows {

// The reference conversion of a row to 0x00RRGGBB, pixel by pixel: the rest
// of a row after the vector steps.
template <RasterFormat F>
inline void RowToXrgb(const std::uint8_t* row, int count, std::uint32_t* out) {
  using P = raster_detail::Px<F>;
  for (int i = 0; i < count; ++i) out[i] = P::ToArgb(raster_detail::Load<P::kBytes>(row + i * P::kBytes)) & 0xFFFFFFu;
}

// The scalar rest of a row (and the whole row without SSE2).
template <int Bytes>
inline void KeyedTail(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, int count, std::uint32_t key) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = raster_detail::Load<Bytes>(src + i * Bytes);
    if (p != key) std::memcpy(dst + i * Bytes, src + i * Bytes, Bytes);
  }
}

using L = raster_simd::Lanes;
using V = L::V;

// The raw value in every pixel of a vector (bytes: its low byte).
template <int Bytes>
inline V Splat(std::uint32_t value) {
  if constexpr (Bytes == 1) {
    return L::Splat32((value & 255u) * 0x01010101u);
  } else if constexpr (Bytes == 2) {
    return L::Splat16(value);
  } else {
    return L::Splat32(value);
  }
}

template <int Bytes>
inline V Equal(V a, V b) {
  if constexpr (Bytes == 1) {
    return L::Eq8(a, b);
  } else if constexpr (Bytes == 2) {
    return L::Eq16(a, b);
  } else {
    return L::Eq32(a, b);
  }
}

inline void Store(std::uint32_t* p, V v) { L::Store(reinterpret_cast<std::uint8_t*>(p), v); }

// A 5- or 6-bit channel to 8 bits in every 16-bit lane: the channel masked
// in place, a bias below it, the high half of a product; (mask, bias,
// multiplier) triples found by search and checked over every value by tests.
inline V ExpandLanes(V v, std::uint32_t mask, std::uint32_t bias, std::uint32_t multiplier) {
  return L::MulHi16(L::Or(L::And(v, L::Splat16(mask)), L::Splat16(bias)), L::Splat16(multiplier));
}

// Eight 8-bit channel triples in 16-bit lanes to eight 0x00RRGGBB words.
inline void StoreXrgb(std::uint32_t* out, V r, V g, V b) {
  const V low = L::Or(L::Shl16(g, 8), b);
  Store(out, L::ZipLo16(low, r));
  Store(out + 4, L::ZipHi16(low, r));
}

// A plain copy of rows that do not overlap. Not memcpy: rows of a few
// kilobytes reach the library's string-instruction copy, which on some
// processors runs many times slower for some relative alignments of source
// and destination.
inline void CopyRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes) {
  std::size_t done = 0;
#if defined(__SSE2__)
  for (; done + 64 <= bytes; done += 64) {
    const V a = L::Load(src + done), b = L::Load(src + done + 16);
    const V c = L::Load(src + done + 32), d = L::Load(src + done + 48);
    L::Store(dst + done, a);
    L::Store(dst + done + 16, b);
    L::Store(dst + done + 32, c);
    L::Store(dst + done + 48, d);
  }
  for (; done + 16 <= bytes; done += 16) L::Store(dst + done, L::Load(src + done));
#endif
  // The last few pixels without a call: runs of texels end anywhere.
  for (; done + 4 <= bytes; done += 4) std::memcpy(dst + done, src + done, 4);
  if (done < bytes) std::memcpy(dst + done, src + done, bytes - done);
}

// `count` pixels of the raw value (bytes: memset), sixteen bytes a store.
// Not by copying a seeded start onto the rest: those loads read stores still
// on their way and wait for each, twice as slow as storing alone.
template <int Bytes>
inline void FillRow(std::uint8_t* __restrict dst, int count, std::uint32_t value) {
  if constexpr (Bytes == 1) {
    std::memset(dst, static_cast<int>(value & 255u), static_cast<std::size_t>(count));
  } else {
    const std::size_t bytes = static_cast<std::size_t>(count) * Bytes;
    std::size_t done = 0;
#if defined(__SSE2__)
    const V v = Splat<Bytes>(value);
    for (; done + 64 <= bytes; done += 64) {
      L::Store(dst + done, v);
      L::Store(dst + done + 16, v);
      L::Store(dst + done + 32, v);
      L::Store(dst + done + 48, v);
    }
    for (; done + 16 <= bytes; done += 16) L::Store(dst + done, v);
#endif
    for (; done < bytes; done += Bytes) std::memcpy(dst + done, &value, Bytes);
  }
}

// dst[i] = src[i] where src[i] != key; keyed pixels keep their value (they
// may be stored back unchanged). `key` must fit the pixel size. The rows
// must not overlap.
template <int Bytes>
inline void KeyedRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, int count, std::uint32_t key) {
  int done = 0;
#if defined(__SSE2__)
  const V k = Splat<Bytes>(key);
  constexpr int kStep = 16 / Bytes;
  for (; done + kStep <= count; done += kStep) {
    const V s = L::Load(src + done * Bytes);
    const V d = L::Load(dst + done * Bytes);
    L::Store(dst + done * Bytes, L::Select(Equal<Bytes>(s, k), d, s));
  }
#endif
  KeyedTail<Bytes>(dst + done * Bytes, src + done * Bytes, count - done, key);
}

// 32-bit pixels with byte 3 cleared. With `streamed`, a row that starts on
// 16 bytes is stored past the caches (L::StreamedStoresDone before another
// thread reads it).
inline void XrgbRow32(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count, bool streamed) {
  int done = 0;
#if defined(__SSE2__)
  const V mask = L::Splat32(0x00FFFFFFu);
  streamed = streamed && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0;
  // Eight loads ahead of eight stores (see CopyRow): the picture and the
  // surface often lie at the same place in their pages, and a load behind a
  // store there waits for it.
  for (; done + 32 <= count; done += 32) {
    V v[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) v[k] = L::Load(row + (done + 4 * k) * 4);
    if (streamed) {
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k)
        L::StoreStreamed(reinterpret_cast<std::uint8_t*>(out + done + 4 * k), L::And(v[k], mask));
    } else {
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) Store(out + done + 4 * k, L::And(v[k], mask));
    }
  }
  for (; done + 4 <= count; done += 4) Store(out + done, L::And(L::Load(row + done * 4), mask));
#endif
  RowToXrgb<RasterFormat::A8R8G8B8>(row + done * 4, count - done, out + done);
}

// R5G6B5 (SixBitGreen) or X1R5G5B5 pixels, the top bit ignored. Red is
// moved to bit 10 and blue to bit 5, the places their triples are for.
template <bool SixBitGreen>
inline void XrgbRow16(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count) {
  int done = 0;
#if defined(__SSE2__)
  constexpr std::uint32_t kFiveAt10 = 0x7C00, kFiveAt10Bias = 45, kFiveAt10Mul = 527;
  constexpr std::uint32_t kFiveAt5 = 0x03E0, kFiveAt5Bias = 2, kFiveAt5Mul = 16844;
  constexpr std::uint32_t kSixAt5 = 0x07E0, kSixAt5Bias = 4, kSixAt5Mul = 8289;
  for (; done + 8 <= count; done += 8) {
    const V p = L::Load(row + done * 2);
    const V r = ExpandLanes(SixBitGreen ? L::Shr16(p, 1) : p, kFiveAt10, kFiveAt10Bias, kFiveAt10Mul);
    const V g = SixBitGreen ? ExpandLanes(p, kSixAt5, kSixAt5Bias, kSixAt5Mul)
                            : ExpandLanes(p, kFiveAt5, kFiveAt5Bias, kFiveAt5Mul);
    const V b = ExpandLanes(L::Shl16(p, 5), kFiveAt5, kFiveAt5Bias, kFiveAt5Mul);
    StoreXrgb(out + done, r, g, b);
  }
#endif
  constexpr RasterFormat kFormat = SixBitGreen ? RasterFormat::R5G6B5 : RasterFormat::A1R5G5B5;
  RowToXrgb<kFormat>(row + done * 2, count - done, out + done);
}

// Indices as grey levels: 0x00iiiiii.
inline void GreyRow(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count) {
  int done = 0;
#if defined(__SSE2__)
  for (; done + 16 <= count; done += 16) {
    const V p = L::Load(row + done);
    const V halves[2] = {L::WidenLo(p), L::WidenHi(p)};
    for (int h = 0; h < 2; ++h) StoreXrgb(out + done + h * 8, halves[h], halves[h], halves[h]);
  }
#endif
  RowToXrgb<RasterFormat::I8>(row + done, count - done, out + done);
}

// Indices through a table of 256 0x00RRGGBB words; four looked up words go
// out in one store, which runs faster than four stores.
inline void IndexRow(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count,
                     const std::uint32_t* __restrict table) {
  int done = 0;
#if defined(__SSE2__)
  for (; done + 4 <= count; done += 4) {
    const std::uint32_t four = raster_detail::Load<4>(row + done);
    Store(out + done, L::Set32(table[four & 255], table[four >> 8 & 255], table[four >> 16 & 255], table[four >> 24]));
  }
#endif
  for (; done < count; ++done) out[done] = table[row[done]];
}

}  // namespace raster_rows
