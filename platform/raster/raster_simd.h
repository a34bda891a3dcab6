// 128-bit lanes for the quad kernels: four 32-bit pixels, or eight 16-bit
// pixels or channels. SSE2 where the compiler targets it (every x86-64);
// elsewhere the same operations lane by lane, which also say what each one
// means. Lanes are unsigned and wrap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster_simd {

struct ScalarLanes {
  struct V {
    std::uint32_t w[4];
  };
  using H = std::uint16_t[8];

  static V Load(const std::uint8_t* p) {
    V v;
    std::memcpy(v.w, p, 16);
    return v;
  }
  static void Store(std::uint8_t* p, V v) { std::memcpy(p, v.w, 16); }
  // A store past the caches (p on 16 bytes); the stores are ordered for
  // other threads once StreamedStoresDone returns.
  static void StoreStreamed(std::uint8_t* p, V v) { Store(p, v); }
  static void StreamedStoresDone() {}
  static V Splat32(std::uint32_t x) { return {{x, x, x, x}}; }
  static V Splat16(std::uint32_t x) { return Splat32((x & 0xFFFFu) * 0x10001u); }
  static V Set32(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) { return {{w0, w1, w2, w3}}; }
  static V Splat64(std::uint64_t x) {
    const auto lo = static_cast<std::uint32_t>(x), hi = static_cast<std::uint32_t>(x >> 32);
    return {{lo, hi, lo, hi}};
  }
  static V And(V a, V b) { return Zip32(a, b, std::bit_and<>{}); }
  static V Or(V a, V b) { return Zip32(a, b, std::bit_or<>{}); }
  // The bits of a where m is set, of b elsewhere.
  static V Select(V m, V a, V b) { return Or(And(m, a), And(Xor(m, Splat32(~0u)), b)); }
  static V Eq32(V a, V b) {
    return Zip32(a, b, [](std::uint32_t x, std::uint32_t y) { return x == y ? ~0u : 0u; });
  }
  static V Eq16(V a, V b) {
    return Zip16(a, b, [](std::uint32_t x, std::uint32_t y) { return x == y ? 0xFFFFu : 0u; });
  }
  static V Eq8(V a, V b) {
    std::uint8_t x[16], y[16];
    std::memcpy(x, a.w, 16);
    std::memcpy(y, b.w, 16);
    for (int i = 0; i < 16; ++i) x[i] = x[i] == y[i] ? 0xFF : 0;
    V v;
    std::memcpy(v.w, x, 16);
    return v;
  }
  static V Xor(V a, V b) { return Zip32(a, b, std::bit_xor<>{}); }
  static V Shr32(V a, int n) {
    return Zip32(a, a, [n](std::uint32_t x, std::uint32_t) { return x >> n; });
  }
  // Every bit of a 32-bit lane set to its top bit.
  static V Spread32(V a) {
    return Zip32(a, a, [](std::uint32_t x, std::uint32_t) { return x >> 31 ? ~0u : 0u; });
  }
  // The top byte of each 32-bit lane, sign-extended: an arithmetic shift by 24.
  static V TopByte32(V a) {
    return Zip32(a, a, [](std::uint32_t x, std::uint32_t) { return x >> 31 ? x >> 24 | 0xFFFFFF00u : x >> 24; });
  }
  // Signed lanes narrowed to half their width with saturation: the 32-bit
  // lanes of a, then of b, as 16-bit lanes (PackSigned16: 16 to 8 bits).
  static V PackSigned32(V a, V b) {
    H x;
    for (int i = 0; i < 8; ++i) x[i] = static_cast<std::uint16_t>(Saturate((i < 4 ? a : b).w[i & 3], 32, 16));
    V v;
    std::memcpy(v.w, x, 16);
    return v;
  }
  static V PackSigned16(V a, V b) {
    H x, y;
    std::memcpy(x, a.w, 16);
    std::memcpy(y, b.w, 16);
    std::uint8_t z[16];
    for (int i = 0; i < 16; ++i) z[i] = static_cast<std::uint8_t>(Saturate(i < 8 ? x[i] : y[i - 8], 16, 8));
    V v;
    std::memcpy(v.w, z, 16);
    return v;
  }
  // Every bit of a byte set to its top bit.
  static V Spread8(V a) {
    std::uint8_t b[16];
    std::memcpy(b, a.w, 16);
    for (std::uint8_t& c : b) c = c & 0x80 ? 0xFF : 0;
    V v;
    std::memcpy(v.w, b, 16);
    return v;
  }
  // Bit i: the top bit of 32-bit lane i (MaskBytes: of byte i).
  static int Mask32(V a) {
    int m = 0;
    for (int i = 0; i < 4; ++i) m |= static_cast<int>(a.w[i] >> 31) << i;
    return m;
  }
  static int MaskBytes(V a) {
    std::uint8_t b[16];
    std::memcpy(b, a.w, 16);
    int m = 0;
    for (int i = 0; i < 16; ++i) m |= (b[i] >> 7) << i;
    return m;
  }

  static V Add16(V a, V b) { return Zip16(a, b, std::plus<>{}); }
  static V Sub16(V a, V b) { return Zip16(a, b, std::minus<>{}); }
  static V Mul16(V a, V b) { return Zip16(a, b, std::multiplies<>{}); }
  static V Opaque(V v) { return v; }
  // The high half of the unsigned 32-bit product.
  static V MulHi16(V a, V b) {
    return Zip16(a, b, [](std::uint32_t x, std::uint32_t y) { return (x * y) >> 16; });
  }
  static V Shr16(V a, int n) {
    return Zip16(a, a, [n](std::uint32_t x, std::uint32_t) { return x >> n; });
  }
  static V Shl16(V a, int n) {
    return Zip16(a, a, [n](std::uint32_t x, std::uint32_t) { return x << n; });
  }
  // Every bit of a 16-bit lane set to its top bit.
  static V Spread16(V a) {
    return Zip16(a, a, [](std::uint32_t x, std::uint32_t) { return x & 0x8000u ? 0xFFFFu : 0u; });
  }

  // Bytes 0..7 (8..15) widened to eight 16-bit lanes, and back.
  static V WidenLo(V a) { return Widen(a, 0); }
  static V WidenHi(V a) { return Widen(a, 8); }
  // 16-bit lanes 0..3 (4..7) of a and b, alternating: a0 b0 a1 b1 ...
  static V ZipLo16(V a, V b) { return Interleave16(a, b, 0); }
  static V ZipHi16(V a, V b) { return Interleave16(a, b, 4); }
  static V Narrow(V lo, V hi) {
    H l, h;
    std::memcpy(l, lo.w, 16);
    std::memcpy(h, hi.w, 16);
    std::uint8_t b[16];
    for (int i = 0; i < 8; ++i) {
      b[i] = static_cast<std::uint8_t>(l[i]);
      b[8 + i] = static_cast<std::uint8_t>(h[i]);
    }
    V v;
    std::memcpy(v.w, b, 16);
    return v;
  }
  // Lanes 0..3 all take lane 3, lanes 4..7 lane 7: a widened pixel's alpha
  // on each of its channels.
  static V Alphas16(V a) {
    H x;
    std::memcpy(x, a.w, 16);
    for (int i = 0; i < 8; ++i) x[i] = x[(i & 4) + 3];
    V v;
    std::memcpy(v.w, x, 16);
    return v;
  }

 private:
  // The low `from` bits of x as a signed value, clamped to `to` bits.
  static std::uint32_t Saturate(std::uint32_t x, int from, int to) {
    std::int64_t value = from == 32 ? x : x & ((1u << from) - 1);
    if (value >> (from - 1)) value -= std::int64_t{1} << from;
    const std::int64_t hi = (std::int64_t{1} << (to - 1)) - 1;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, -hi - 1, hi));
  }
  template <typename Fn>
  static V Zip32(V a, V b, Fn fn) {
    V v;
    for (int i = 0; i < 4; ++i) v.w[i] = fn(a.w[i], b.w[i]);
    return v;
  }
  template <typename Fn>
  static V Zip16(V a, V b, Fn fn) {
    H x, y;
    std::memcpy(x, a.w, 16);
    std::memcpy(y, b.w, 16);
    for (int i = 0; i < 8; ++i) x[i] = static_cast<std::uint16_t>(fn(std::uint32_t{x[i]}, std::uint32_t{y[i]}));
    V v;
    std::memcpy(v.w, x, 16);
    return v;
  }
  static V Interleave16(V a, V b, int from) {
    H x, y, z;
    std::memcpy(x, a.w, 16);
    std::memcpy(y, b.w, 16);
    for (int i = 0; i < 4; ++i) {
      z[2 * i] = x[from + i];
      z[2 * i + 1] = y[from + i];
    }
    V v;
    std::memcpy(v.w, z, 16);
    return v;
  }
  static V Widen(V a, int from) {
    std::uint8_t b[16];
    std::memcpy(b, a.w, 16);
    H x;
    for (int i = 0; i < 8; ++i) x[i] = b[from + i];
    V v;
    std::memcpy(v.w, x, 16);
    return v;
  }
};

#if defined(__SSE2__)
struct Sse2Lanes {
  using V = __m128i;

  static V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void StoreStreamed(std::uint8_t* p, V v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
  static void StreamedStoresDone() { _mm_sfence(); }
  static V Splat32(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
  static V Splat16(std::uint32_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
  static V Set32(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) {
    return _mm_setr_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2), static_cast<int>(w3));
  }
  static V Splat64(std::uint64_t x) { return _mm_set1_epi64x(static_cast<long long>(x)); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Select(V m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  static V Eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  static V Eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  static V Eq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  static V Shr32(V a, int n) { return _mm_srli_epi32(a, n); }
  static V Spread32(V a) { return _mm_srai_epi32(a, 31); }
  static V TopByte32(V a) { return _mm_srai_epi32(a, 24); }
  static V PackSigned32(V a, V b) { return _mm_packs_epi32(a, b); }
  static V PackSigned16(V a, V b) { return _mm_packs_epi16(a, b); }
  static V Spread8(V a) { return _mm_cmplt_epi8(a, _mm_setzero_si128()); }
  static int Mask32(V a) { return _mm_movemask_ps(_mm_castsi128_ps(a)); }
  static int MaskBytes(V a) { return _mm_movemask_epi8(a); }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
  // The value, hidden from constant folding: a multiply by it stays one
  // instruction instead of the compiler's chain of shifts and adds, which
  // runs slower in the 16-bit blends.
  static V Opaque(V v) {
    asm("" : "+x"(v));
    return v;
  }
  static V MulHi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V Shr16(V a, int n) { return _mm_srli_epi16(a, n); }
  static V Shl16(V a, int n) { return _mm_slli_epi16(a, n); }
  static V Spread16(V a) { return _mm_srai_epi16(a, 15); }
  static V WidenLo(V a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
  static V WidenHi(V a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
  static V ZipLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V ZipHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V Narrow(V lo, V hi) { return _mm_packus_epi16(lo, hi); }  // lanes hold 0..255
  static V Alphas16(V a) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  }
};
using Lanes = Sse2Lanes;
#else
using Lanes = ScalarLanes;
#endif

// y / 255 in every 16-bit lane, exact for every 16-bit y: (y * 0x8081) >> 23.
template <class L>
[[gnu::always_inline]] inline typename L::V Div255Floor(typename L::V y) {
  return L::Shr16(L::MulHi16(y, L::Splat16(0x8081)), 7);
}

// (x + 127) / 255 in every 16-bit lane, exact for x <= 255 * 255: the lane
// form of RoundDiv255.
template <class L>
[[gnu::always_inline]] inline typename L::V Div255(typename L::V x) {
  return Div255Floor<L>(L::Add16(x, L::Splat16(127)));
}

// SRCALPHA / INVSRCALPHA of four ARGB pixels over four ARGB pixels, every
// channel (alpha too) rounded as the scalar blend rounds it.
template <class L>
[[gnu::always_inline]] inline typename L::V BlendArgb(typename L::V src, typename L::V dst) {
  auto half = [](typename L::V s, typename L::V d) {
    const typename L::V a = L::Alphas16(s);
    const typename L::V ia = L::Sub16(L::Splat16(255), a);
    return Div255<L>(L::Add16(L::Mul16(s, a), L::Mul16(d, ia)));
  };
  return L::Narrow(half(L::WidenLo(src), L::WidenLo(dst)), half(L::WidenHi(src), L::WidenHi(dst)));
}

// A constant blended over four ARGB pixels: srcTerm holds the source's
// channel times its alpha, plus 127 for the rounding, and ia 255 - alpha, in
// 16-bit lanes (B G R A twice).
template <class L>
[[gnu::always_inline]] inline typename L::V BlendOver(typename L::V dst, typename L::V srcTerm, typename L::V ia) {
  auto half = [&](typename L::V d) { return Div255Floor<L>(L::Add16(srcTerm, L::Mul16(d, ia))); };
  return L::Narrow(half(L::WidenLo(dst)), half(L::WidenHi(dst)));
}

// --- snapping ----------------------------------------------------------------
// Values to 1/256 units rounded to nearest, halves away from zero (as
// std::llround rounds): four positions (x * 256, |x * 256| <= 2^23) or two
// texture coordinates (x * size * 256 in doubles, |.| <= 2^24). True when
// every value lies within its bound (NaN does not); only then is `out` set.

// The scalar rounding, for the fallback: v minus its truncation is exact.
inline std::int32_t RoundHalfAway(double v) {
  const auto whole = static_cast<std::int32_t>(v);
  const double frac = v - static_cast<double>(whole);
  return whole + (frac >= 0.5) - (frac <= -0.5);
}

// The same one value at a time: where SSE2 is missing, and for the tests.
inline bool SnapPositionsByLane(float x0, float x1, float x2, float x3, std::int32_t (&out)[4]) {
  const double v[4] = {x0 * 256.0, x1 * 256.0, x2 * 256.0, x3 * 256.0};
  for (double x : v)
    if (!(x >= -8388608.0 && x <= 8388608.0)) return false;
  for (int i = 0; i < 4; ++i) out[i] = RoundHalfAway(v[i]);
  return true;
}

inline bool SnapTexelsByLane(float x0, float x1, int size, std::int32_t (&out)[2]) {
  const double v[2] = {static_cast<double>(x0) * size * 256.0, static_cast<double>(x1) * size * 256.0};
  for (double x : v)
    if (!(x >= -16777216.0 && x <= 16777216.0)) return false;
  for (int i = 0; i < 2; ++i) out[i] = RoundHalfAway(v[i]);
  return true;
}

#if defined(__SSE2__)
inline bool SnapPositions(float x0, float x1, float x2, float x3, std::int32_t (&out)[4]) {
  const __m128 v = _mm_mul_ps(_mm_setr_ps(x0, x1, x2, x3), _mm_set1_ps(256.0f));  // exact
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
  if (_mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(8388608.0f))) != 15) return false;
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128 frac = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));  // exact below 2^24
  const __m128i up = _mm_castps_si128(_mm_cmpge_ps(frac, _mm_set1_ps(0.5f)));
  const __m128i down = _mm_castps_si128(_mm_cmple_ps(frac, _mm_set1_ps(-0.5f)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(_mm_sub_epi32(whole, up), down));
  return true;
}

inline bool SnapTexels(float x0, float x1, int size, std::int32_t (&out)[2]) {
  const __m128d v =
      _mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_setr_ps(x0, x1, 0.0f, 0.0f)), _mm_set1_pd(static_cast<double>(size))),
                 _mm_set1_pd(256.0));
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
  if (_mm_movemask_pd(_mm_cmple_pd(magnitude, _mm_set1_pd(16777216.0))) != 3) return false;
  const __m128i whole = _mm_cvttpd_epi32(v);
  const __m128d frac = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
  // The 64-bit masks' low halves, as the first two 32-bit lanes.
  const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(frac, _mm_set1_pd(0.5))), _MM_SHUFFLE(3, 3, 2, 0));
  const __m128i down =
      _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(frac, _mm_set1_pd(-0.5))), _MM_SHUFFLE(3, 3, 2, 0));
  const __m128i r = _mm_add_epi32(_mm_sub_epi32(whole, up), down);
  out[0] = _mm_cvtsi128_si32(r);
  out[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(r, _MM_SHUFFLE(1, 1, 1, 1)));
  return true;
}
#else
inline bool SnapPositions(float x0, float x1, float x2, float x3, std::int32_t (&out)[4]) {
  return SnapPositionsByLane(x0, x1, x2, x3, out);
}
inline bool SnapTexels(float x0, float x1, int size, std::int32_t (&out)[2]) {
  return SnapTexelsByLane(x0, x1, size, out);
}
#endif

}  // namespace raster_simd
