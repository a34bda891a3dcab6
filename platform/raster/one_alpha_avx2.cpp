// The one-alpha blocks in AVX2 lanes: eight pixels a vector. Built with
// -mavx2 and called only where the processor has it.
#include "platform/raster/one_alpha_blocks.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "platform/raster/one_alpha_wide.h"

namespace raster_detail {
namespace {

// Gives the shared blend loop its 256-bit operations and instantiates that loop behind one
// exported function. The loop sorts texels with Opaque and Clear, zips texel and target bytes into
// pairs, weighs and divides them, and packs the results back into pixels. No state outlives a
// call.
struct Avx2Lanes {
  using V = __m256i;
  using M = __m256i;  // every bit of a lane set or clear
  static constexpr int kPixels = 8;

  static V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Splat16(std::uint32_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
  static V Splat32(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
  static V Splat64(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V ZipLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V ZipHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  // The first operand is read as unsigned and the second as signed, so the weights must come
  // first. A weight pair adds up to at most 255, so no sum falls below 255 * -128 = -32640 or
  // saturates.
  static V MulAddBytes(V u, V s) { return _mm256_maddubs_epi16(u, s); }
  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V MulHi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  // Zip and pack both work within each 128-bit half, so packing restores the pixel order without a
  // permute.
  static V PackUs16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }

  // The arithmetic shift extends the alpha's sign: 255 becomes -1 and matches, 254 becomes -2 and
  // does not.
  static M Opaque(V p) { return _mm256_cmpeq_epi32(_mm256_srai_epi32(p, 24), _mm256_set1_epi32(-1)); }
  static M Clear(V p) { return _mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), _mm256_setzero_si256()); }
  static bool Covers(M a, M b) { return _mm256_movemask_epi8(_mm256_or_si256(a, b)) == -1; }
  static bool All(M m) { return _mm256_movemask_epi8(m) == -1; }
  static bool None(M m) { return _mm256_testz_si256(m, m) != 0; }
  // Writes all 32 bytes, so `old` must hold the target's current pixels for the unselected ones to
  // stay.
  static void StoreWhere(std::uint8_t* p, M m, V v, V old) { Store(p, _mm256_blendv_epi8(old, v, m)); }
};

}  // namespace

int OneAlphaBlocks256(std::uint8_t* dst, const std::uint8_t* src, int n, const OneAlphaBlend& blend) {
  return WideOneAlphaBlocks<Avx2Lanes>(dst, src, n, blend);
}

}  // namespace raster_detail
#endif
