// The packed cell copy in AVX2 lanes; see packed_rows.h.
#include "platform/ddraw/packed_rows.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <bit>
#include <cstring>

namespace ddraw_detail {
namespace {

// b where the lane's top bit of `select` is set, a elsewhere.
__m256i Pick(__m256i a, __m256i b, __m256i select) {
  return _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _mm256_castsi256_ps(select)));
}

// The colours of eight indexes from N tables of eight: each table permuted
// by the index's low three bits, then halved by its higher bits, top first.
template <int N>
__m256i Lookup(const __m256i* tables, __m256i indexes) {
  // A lookup splits an index in two: the low three bits pick a slot within a table, the higher
  // bits pick the table. Index 37 (100101 in binary) with N = 8 takes the upper four tables by bit
  // 5, then the lower half twice by bits 4 and 3, which leaves table 4, slot 5: 4 * 8 + 5 = 37.
  if constexpr (N == 1) {
    // The permute reads just the low three bits of each lane, so the higher bits need no masking
    // here.
    return _mm256_permutevar8x32_epi32(tables[0], indexes);
  } else {
    constexpr int kTopBit = 2 + std::countr_zero(static_cast<unsigned>(N));
    return Pick(Lookup<N / 2>(tables, indexes), Lookup<N / 2>(tables + N / 2, indexes),
                _mm256_slli_epi32(indexes, 31 - kTopBit));
  }
}

template <int N, bool Keyed>
void Rows(const PackedCell& c, const std::uint32_t* colours, std::size_t count, std::uint32_t key) {
  // The loads below take whole tables of eight, while `colours` may end partway through one; the
  // zeroed copy keeps them from reading past its end. `count` must not exceed 8 * N, or the copy
  // would overrun the array.
  alignas(32) std::uint32_t padded[8 * N] = {};
  std::memcpy(padded, colours, count * sizeof(std::uint32_t));
  __m256i tables[N];
  for (int i = 0; i < N; ++i) tables[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded + 8 * i));
  const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
  for (int y = 0; y < c.rows; ++y) {
    std::uint8_t* to = c.to + y * c.toPitch;
    const std::uint8_t* from = c.from + y * c.fromPitch;
    int i = 0;
    for (; i + 8 <= c.width; i += 8) {
      const __m256i indexes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i)));
      const __m256i colour = Lookup<N>(tables, indexes);
      auto* at = reinterpret_cast<__m256i*>(to + 4 * i);
      if constexpr (Keyed) {
        // The compare fills a matching lane with ones, so the byte blend takes whole pixels. A
        // keyed pixel is still written, with the value just read from the target.
        _mm256_storeu_si256(at, _mm256_blendv_epi8(colour, _mm256_loadu_si256(at), _mm256_cmpeq_epi32(colour, k)));
      } else {
        _mm256_storeu_si256(at, colour);
      }
    }
    // The last width % 8 pixels go singly, since a full step would read and write beyond the row:
    // a width of 21 takes two steps and five single pixels.
    for (; i < c.width; ++i) {
      const std::uint32_t colour = colours[from[i]];
      if (!Keyed || colour != key) std::memcpy(to + 4 * i, &colour, 4);
    }
  }
}

template <bool Keyed>
void RowsFor(const PackedCell& c, const std::uint32_t* colours, std::size_t count, std::uint32_t key) {
  // The fewest tables that hold the colours are used, as each doubling of N doubles the permutes:
  // 17 colours take four tables.
  if (count <= 8) return Rows<1, Keyed>(c, colours, count, key);
  if (count <= 16) return Rows<2, Keyed>(c, colours, count, key);
  if (count <= 32) return Rows<4, Keyed>(c, colours, count, key);
  Rows<8, Keyed>(c, colours, count, key);
}

}  // namespace

void PackedRowsAvx2(const PackedCell& cell, const std::uint32_t* colours, std::size_t count, bool keyed,
                    std::uint32_t key) {
  if (keyed) {
    RowsFor<true>(cell, colours, count, key);
  } else {
    RowsFor<false>(cell, colours, count, key);
  }
}

}  // namespace ddraw_detail
#endif
