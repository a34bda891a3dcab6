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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster_rows {

// 8-bit channels from 5 and 6 bits, rounded to nearest like Expand<31> and
// Expand<63>, without the division.
constexpr std::uint32_t Expand5(std::uint32_t c) { return (c * 527u + 23u) >> 6; }
constexpr std::uint32_t Expand6(std::uint32_t c) { return (c * 259u + 33u) >> 6; }

// The scalar rest of a row (and the whole row without SSE2).
template <int Bytes>
inline void KeyedTail(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, int count,
                      std::uint32_t key) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = raster_detail::Load<Bytes>(src + i * Bytes);
    if (p != key) std::memcpy(dst + i * Bytes, src + i * Bytes, Bytes);
  }
}

inline std::uint32_t Rgb565ToXrgb(std::uint32_t p) {
  return Expand5(p >> 11 & 31) << 16 | Expand6(p >> 5 & 63) << 8 | Expand5(p & 31);
}
inline std::uint32_t Rgb555ToXrgb(std::uint32_t p) {
  return Expand5(p >> 10 & 31) << 16 | Expand5(p >> 5 & 31) << 8 | Expand5(p & 31);
}

#if defined(__SSE2__)

template <int Bytes>
inline __m128i Splat(std::uint32_t key) {
  if constexpr (Bytes == 1) {
    return _mm_set1_epi8(static_cast<char>(key));
  } else if constexpr (Bytes == 2) {
    return _mm_set1_epi16(static_cast<short>(key));
  } else {
    return _mm_set1_epi32(static_cast<int>(key));
  }
}

template <int Bytes>
inline __m128i Equal(__m128i a, __m128i b) {
  if constexpr (Bytes == 1) {
    return _mm_cmpeq_epi8(a, b);
  } else if constexpr (Bytes == 2) {
    return _mm_cmpeq_epi16(a, b);
  } else {
    return _mm_cmpeq_epi32(a, b);
  }
}

inline __m128i Load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Store16(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// A 5- or 6-bit channel to 8 bits in every 16-bit lane: the channel masked
// in place, a bias below it, the high half of a product; (mask, bias,
// multiplier) triples found by search and checked over every value by tests.
inline __m128i ExpandLanes(__m128i v, short mask, short bias, short multiplier) {
  const __m128i x = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(mask)), _mm_set1_epi16(bias));
  return _mm_mulhi_epu16(x, _mm_set1_epi16(multiplier));
}

// Eight 8-bit channel triples in 16-bit lanes to eight 0x00RRGGBB words.
inline void StoreXrgb(std::uint32_t* out, __m128i r, __m128i g, __m128i b) {
  const __m128i low = _mm_or_si128(_mm_slli_epi16(g, 8), b);
  Store16(out, _mm_unpacklo_epi16(low, r));
  Store16(out + 4, _mm_unpackhi_epi16(low, r));
}

#endif

// A plain copy of rows that do not overlap. Not memcpy: rows of a few
// kilobytes reach the library's string-instruction copy, which on some
// processors runs many times slower for some relative alignments of source
// and destination.
inline void CopyRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes) {
  std::size_t done = 0;
#if defined(__SSE2__)
  for (; done + 64 <= bytes; done += 64) {
    const __m128i a = Load16(src + done), b = Load16(src + done + 16);
    const __m128i c = Load16(src + done + 32), d = Load16(src + done + 48);
    Store16(dst + done, a);
    Store16(dst + done + 16, b);
    Store16(dst + done + 32, c);
    Store16(dst + done + 48, d);
  }
  for (; done + 16 <= bytes; done += 16) Store16(dst + done, Load16(src + done));
#endif
  std::memcpy(dst + done, src + done, bytes - done);
}

// `count` pixels of the raw value (bytes: memset). A long row is seeded with
// stores and then copied onto itself in doubling pieces, so the library's
// copy writes it with the widest stores the processor has; pieces stay at
// 1 KB, below where that copy turns to its string instruction.
template <int Bytes>
inline void FillRow(std::uint8_t* __restrict dst, int count, std::uint32_t value) {
  if constexpr (Bytes == 1) {
    std::memset(dst, static_cast<int>(value & 255u), static_cast<std::size_t>(count));
  } else {
    constexpr std::size_t kSeed = 256, kPiece = 1024;
    const std::size_t bytes = static_cast<std::size_t>(count) * Bytes;
    std::size_t done = 0;
#if defined(__SSE2__)
    const __m128i v = Splat<Bytes>(value);
    for (; done + 16 <= std::min(bytes, kSeed); done += 16) Store16(dst + done, v);
#endif
    while (done >= kSeed && done + 16 <= bytes) {
      const std::size_t piece = std::min({done, kPiece, (bytes - done) / 16 * 16});
      std::memcpy(dst + done, dst, piece);
      done += piece;
    }
    for (; done < bytes; done += Bytes) std::memcpy(dst + done, &value, Bytes);
  }
}

// dst[i] = src[i] where src[i] != key; keyed pixels keep their value (they
// may be stored back unchanged). `key` must fit the pixel size. The rows
// must not overlap.
template <int Bytes>
inline void KeyedRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, int count,
                     std::uint32_t key) {
  int done = 0;
#if defined(__SSE2__)
  const __m128i k = Splat<Bytes>(key);
  constexpr int kStep = 16 / Bytes;
  for (; done + kStep <= count; done += kStep) {
    const __m128i s = Load16(src + done * Bytes);
    const __m128i d = Load16(dst + done * Bytes);
    const __m128i keep = Equal<Bytes>(s, k);
    Store16(dst + done * Bytes, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s)));
  }
#endif
  KeyedTail<Bytes>(dst + done * Bytes, src + done * Bytes, count - done, key);
}

// 32-bit pixels with byte 3 cleared.
inline void XrgbRow32(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count) {
  int done = 0;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  for (; done + 4 <= count; done += 4) Store16(out + done, _mm_and_si128(Load16(row + done * 4), mask));
#endif
  for (; done < count; ++done) out[done] = raster_detail::Load<4>(row + done * 4) & 0xFFFFFFu;
}

// R5G6B5 (SixBitGreen) or X1R5G5B5 pixels, the top bit ignored. Red is
// moved to bit 10 and blue to bit 5, the places their triples are for.
template <bool SixBitGreen>
inline void XrgbRow16(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count) {
  int done = 0;
#if defined(__SSE2__)
  constexpr short kFiveAt10 = 0x7C00, kFiveAt10Bias = 45, kFiveAt10Mul = 527;
  constexpr short kFiveAt5 = 0x03E0, kFiveAt5Bias = 2, kFiveAt5Mul = 16844;
  constexpr short kSixAt5 = 0x07E0, kSixAt5Bias = 4, kSixAt5Mul = 8289;
  for (; done + 8 <= count; done += 8) {
    const __m128i p = Load16(row + done * 2);
    const __m128i r = ExpandLanes(SixBitGreen ? _mm_srli_epi16(p, 1) : p, kFiveAt10, kFiveAt10Bias, kFiveAt10Mul);
    const __m128i g = SixBitGreen ? ExpandLanes(p, kSixAt5, kSixAt5Bias, kSixAt5Mul)
                                  : ExpandLanes(p, kFiveAt5, kFiveAt5Bias, kFiveAt5Mul);
    const __m128i b = ExpandLanes(_mm_slli_epi16(p, 5), kFiveAt5, kFiveAt5Bias, kFiveAt5Mul);
    StoreXrgb(out + done, r, g, b);
  }
#endif
  for (; done < count; ++done) {
    const std::uint32_t p = raster_detail::Load<2>(row + done * 2);
    out[done] = SixBitGreen ? Rgb565ToXrgb(p) : Rgb555ToXrgb(p);
  }
}

// Indices as grey levels: 0x00iiiiii.
inline void GreyRow(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count) {
  int done = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; done + 16 <= count; done += 16) {
    const __m128i p = Load16(row + done);
    const __m128i halves[2] = {_mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero)};
    for (int h = 0; h < 2; ++h) StoreXrgb(out + done + h * 8, halves[h], halves[h], halves[h]);
  }
#endif
  for (; done < count; ++done) out[done] = std::uint32_t{row[done]} * 0x010101u;
}

// Indices through a table of 256 0x00RRGGBB words; four looked up words go
// out in one store, which runs faster than four stores.
inline void IndexRow(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, int count,
                     const std::uint32_t* __restrict table) {
  int done = 0;
#if defined(__SSE2__)
  for (; done + 4 <= count; done += 4) {
    const std::uint32_t four = raster_detail::Load<4>(row + done);
    Store16(out + done, _mm_setr_epi32(static_cast<int>(table[four & 255]), static_cast<int>(table[four >> 8 & 255]),
                                       static_cast<int>(table[four >> 16 & 255]), static_cast<int>(table[four >> 24])));
  }
#endif
  for (; done < count; ++done) out[done] = table[row[done]];
}

}  // namespace raster_rows
