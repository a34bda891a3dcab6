// The vector lanes of the quad kernels: the shared blends round every
// channel as the scalar blend does, in SSE2 and in the lane-by-lane
// fallback, and the fallback's operations give what SSE2 gives.
#include "platform/raster/raster_simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/raster_test_util.h"

namespace {

using Bytes = std::array<std::uint8_t, 16>;

// Bytes is an array of single bytes, so its address need not be a multiple of 16 and Load has to
// take it as it comes; Take asks the same of Store.
template <class L>
typename L::V Make(const Bytes& b) {
  return L::Load(b.data());
}
template <class L>
Bytes Take(typename L::V v) {
  Bytes b;
  L::Store(b.data(), v);
  return b;
}
// The lanes travel as raw bytes through memcpy, which keeps the conversion clear of the aliasing
// rules. The assertion holds the array to exactly one vector, so the fixed copy of 16 bytes
// neither overruns it nor leaves bytes unset.
template <class L, typename T, std::size_t N>
typename L::V MakeLanes(const std::array<T, N>& lanes) {
  static_assert(sizeof(T) * N == 16);
  Bytes b;
  std::memcpy(b.data(), lanes.data(), 16);
  return Make<L>(b);
}
template <typename T, std::size_t N>
std::array<T, N> Lanes(const Bytes& b) {
  std::array<T, N> lanes;
  std::memcpy(lanes.data(), b.data(), 16);
  return lanes;
}

using raster_test::Lcg;

// 255 is odd, so no quotient ends in exactly one half and adding 127 rounds to nearest: 127 gives
// 254 / 255 = 0, while 128 gives 255 / 255 = 1.
std::uint32_t RoundDiv255(std::uint32_t x) { return (x + 127u) / 255u; }
std::uint32_t Channel(std::uint32_t p, int c) { return (p >> (8 * c)) & 255u; }

template <class L>
class RasterLanes : public ::testing::Test {};
#if defined(__SSE2__)
using LaneKinds = ::testing::Types<raster_simd::ScalarLanes, raster_simd::Sse2Lanes>;
#else
using LaneKinds = ::testing::Types<raster_simd::ScalarLanes>;
#endif
TYPED_TEST_SUITE(RasterLanes, LaneKinds);

// Walks through all 65536 values of a 16-bit lane, eight consecutive ones per vector. The floor is
// checked over that whole range, the rounding form only over the part a blend can produce.
TYPED_TEST(RasterLanes, Div255RoundsEverySumOfTwoProducts) {
  using L = TypeParam;
  for (std::uint32_t x = 0; x < 0x10000; x += 8) {
    std::array<std::uint16_t, 8> in;
    for (std::uint32_t k = 0; k < 8; ++k) in[k] = static_cast<std::uint16_t>(x + k);
    const auto floor = Lanes<std::uint16_t, 8>(Take<L>(raster_simd::Div255Floor<L>(MakeLanes<L>(in))));
    const auto rounded = Lanes<std::uint16_t, 8>(Take<L>(raster_simd::Div255<L>(MakeLanes<L>(in))));
    for (int k = 0; k < 8; ++k) {
      ASSERT_EQ(floor[k], in[k] / 255u) << "y = " << in[k];
      // 255 * 255 = 65025 is the largest value that c * a + d * (255 - a) reaches with 8-bit
      // channels; above it the rounded result is left open.
      if (in[k] <= 255 * 255) {
        ASSERT_EQ(rounded[k], RoundDiv255(in[k])) << "x = " << in[k];
      }
    }
  }
}

TYPED_TEST(RasterLanes, BlendsRoundEveryChannelAsTheScalarBlend) {
  using L = TypeParam;
  Lcg rng{2024};
  for (std::uint32_t a = 0; a < 256; ++a)
    for (int trial = 0; trial < 8; ++trial) {
      std::array<std::uint32_t, 4> src, dst;
      for (int k = 0; k < 4; ++k) {
        // Pixel 0 carries `a`; the others any alpha, as mixed groups do.
        src[k] = (rng.Next() & 0x00FFFFFFu) | (k == 0 ? a : rng.Next() & 255u) << 24;
        dst[k] = rng.Next();
      }
      const auto blended =
          Lanes<std::uint32_t, 4>(Take<L>(raster_simd::BlendArgb<L>(MakeLanes<L>(src), MakeLanes<L>(dst))));
      // The constant form: pixel 0 over all four.
      std::uint64_t term = 0;
      // Lane c holds channel c times alpha with the rounding 127 already added. Together with the
      // destination's share the sum is at most 255 * 255 + 127 = 65152, which fits 16 bits, so no
      // lane carries into its neighbour.
      for (int c = 0; c < 4; ++c) term |= static_cast<std::uint64_t>(Channel(src[0], c) * a + 127) << (16 * c);
      const auto over = Lanes<std::uint32_t, 4>(
          Take<L>(raster_simd::BlendOver<L>(MakeLanes<L>(dst), L::Splat64(term), L::Splat16(255u - a))));
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c) {
          const std::uint32_t sa = src[k] >> 24;
          ASSERT_EQ(Channel(blended[k], c), RoundDiv255(Channel(src[k], c) * sa + Channel(dst[k], c) * (255u - sa)))
              << std::hex << src[k] << " over " << dst[k] << " channel " << c;
          ASSERT_EQ(Channel(over[k], c), RoundDiv255(Channel(src[0], c) * a + Channel(dst[k], c) * (255u - a)))
              << std::hex << src[0] << " over " << dst[k] << " channel " << c;
        }
    }
}

#if defined(__SSE2__)
// Every operation of one lane kind on a and b, as bytes; masks as one lane.
template <class L>
std::vector<Bytes> Apply(const Bytes& ab, const Bytes& bb) {
  const typename L::V a = Make<L>(ab), b = Make<L>(bb);
  // Narrow is compared only on 16-bit lanes of 0 to 255. The masks keep larger values out, so the
  // two lane kinds need not agree on how those would be cut down to a byte.
  const typename L::V low = L::And(a, L::Splat16(0xFF));
  auto mask = [](int m) {
    Bytes out{};
    std::memcpy(out.data(), &m, sizeof m);
    return out;
  };
  return {Take<L>(L::Splat32(0x12345678u)),
          Take<L>(L::Splat16(0xBEEFu)),
          Take<L>(L::Splat64(0x0123456789ABCDEFull)),
          Take<L>(L::Set32(0x01234567u, 0x89ABCDEFu, 0xDEADBEEFu, 0x5A5A5A5Au)),
          Take<L>(L::And(a, b)),
          Take<L>(L::Or(a, b)),
          Take<L>(L::Xor(a, b)),
          Take<L>(L::Select(b, a, L::Splat32(0x5A5A5A5Au))),
          Take<L>(L::Eq32(a, b)),
          Take<L>(L::Eq16(a, b)),
          Take<L>(L::Eq8(a, b)),
          mask(L::Mask32(a)),
          mask(L::MaskBytes(a)),
          Take<L>(L::Shr32(a, 24)),
          Take<L>(L::Shr32(a, 5)),
          Take<L>(L::Spread32(a)),
          Take<L>(L::Add16(a, b)),
          Take<L>(L::Sub16(a, b)),
          Take<L>(L::Mul16(a, b)),
          Take<L>(L::MulHi16(a, b)),
          Take<L>(L::Shr16(a, 8)),
          Take<L>(L::Shr16(a, 3)),
          Take<L>(L::Shl16(a, 5)),
          Take<L>(L::Spread16(a)),
          Take<L>(L::WidenLo(a)),
          Take<L>(L::WidenHi(a)),
          Take<L>(L::ZipLo16(a, b)),
          Take<L>(L::ZipHi16(a, b)),
          Take<L>(L::Narrow(low, L::And(b, L::Splat16(0xFF)))),
          Take<L>(L::Alphas16(a))};
}

TEST(RasterLaneFallback, MatchesSse2InEveryOperation) {
  // The names follow the order of the list that Apply returns, index for index; an operation added
  // to one has to be added to the other at the same place.
  const char* const names[] = {
      "Splat32", "Splat16", "Splat64",   "Set32",    "And",     "Or",       "Xor",     "Select",  "Eq32",   "Eq16",
      "Eq8",     "Mask32",  "MaskBytes", "Shr32 24", "Shr32 5", "Spread32", "Add16",   "Sub16",   "Mul16",  "MulHi16",
      "Shr16 8", "Shr16 3", "Shl16",     "Spread16", "WidenLo", "WidenHi",  "ZipLo16", "ZipHi16", "Narrow", "Alphas16"};
  Lcg rng{31337};
  for (int trial = 0; trial < 2000; ++trial) {
    Bytes a, b;
    for (int i = 0; i < 16; ++i) {
      a[i] = static_cast<std::uint8_t>(rng.Next());
      b[i] = static_cast<std::uint8_t>(rng.Next());
    }
    // Some lanes equal, so that the Eq operations find both answers.
    std::copy(a.begin(), a.begin() + 4, b.begin());
    // With bytes 0 to 3 and 8 to 11 copied, 32-bit lanes 0 and 2 compare equal while lanes 1 and 3
    // stay independent random values.
    std::copy(a.begin() + 8, a.begin() + 12, b.begin() + 8);
    const std::vector<Bytes> scalar = Apply<raster_simd::ScalarLanes>(a, b), sse2 = Apply<raster_simd::Sse2Lanes>(a, b);
    // Both lists must have the same length before the loop below uses one index for results and
    // names.
    ASSERT_EQ(scalar.size(), std::size(names));
    for (std::size_t op = 0; op < scalar.size(); ++op)
      ASSERT_EQ(scalar[op], sse2[op]) << names[op] << " trial " << trial;
  }
}
#endif

}  // namespace
