// The one-alpha blocks in AVX-512 lanes: sixteen pixels a vector, a block
// each. Built with -mavx512f -mavx512bw and called only where the processor
// has both.
#include "platform/raster/one_alpha_blocks.h"

#if defined(__AVX512F__) && defined(__AVX512BW__)
#include <immintrin.h>

#include "platform/raster/one_alpha_wide.h"

namespace raster_detail {
namespace {

// Gives the shared blend loop its 512-bit operations and instantiates that loop behind one
// exported function. Comparisons yield bit masks instead of vectors, so the tests on them are
// plain integer operations and the final store takes the mask directly. The arithmetic still runs
// within 128-bit parts, which lets the pack undo the zips.
struct Avx512Lanes {
  using V = __m512i;
  using M = __mmask16;  // a bit a pixel
  static constexpr int kPixels = 16;

  static V Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
  static void Store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
  static V Splat16(std::uint32_t x) { return _mm512_set1_epi16(static_cast<short>(x)); }
  static V Splat32(std::uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
  static V Splat64(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
  static V And(V a, V b) { return _mm512_and_si512(a, b); }
  static V Or(V a, V b) { return _mm512_or_si512(a, b); }
  static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
  static V ZipLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
  static V ZipHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
  static V MulAddBytes(V u, V s) { return _mm512_maddubs_epi16(u, s); }
  static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
  // The multiply must be unsigned: a biased lane can reach 255 * 255 + 128 = 65153, which is
  // negative as a signed value. 65153 * 257 >> 16 gives 255.
  static V MulHi16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
  static V PackUs16(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }

  // Compared unsigned, the whole pixel is ranked by its top byte: 0xFF000000 and above has alpha
  // 255, while 0xFEFFFFFF falls just short.
  static M Opaque(V p) { return _mm512_cmpge_epu32_mask(p, _mm512_set1_epi32(static_cast<int>(0xFF000000u))); }
  static M Clear(V p) { return _mm512_cmplt_epu32_mask(p, _mm512_set1_epi32(0x01000000)); }
  static bool Covers(M a, M b) { return static_cast<M>(a | b) == 0xFFFF; }
  static bool All(M m) { return m == 0xFFFF; }
  static bool None(M m) { return m == 0; }
  // The masked store leaves the memory of unselected pixels untouched, so the old value is not
  // needed here.
  static void StoreWhere(std::uint8_t* p, M m, V v, V) { _mm512_mask_storeu_epi32(p, m, v); }
};

}  // namespace

int OneAlphaBlocks512(std::uint8_t* dst, const std::uint8_t* src, int n, const OneAlphaBlend& blend) {
  return WideOneAlphaBlocks<Avx512Lanes>(dst, src, n, blend);
}

}  // namespace raster_detail
#endif
