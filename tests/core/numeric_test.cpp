/*
 * Two table-driven tests pin the edges of double-to-integer conversion and of 32-bit wrapping
 * arithmetic, where plain casts and signed operators would be undefined behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numeric.h"

namespace {

// The fraction is dropped before the range is judged, so 2147483647.9 still fits. INT32_MIN is
// also a true result, for -2147483648.0, so it doesn't prove a failure.
TEST(DoubleToInt32, TruncatesTowardZeroAndGivesIndefiniteOutsideTheRange) {
  const struct {
    double value;
    std::int32_t expected;
  } cases[] = {
      {0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {-0.5, 0},
      {2147483647.0, INT32_MAX},
      {2147483647.9, INT32_MAX},
      {2147483648.0, INT32_MIN},
      {-2147483648.0, INT32_MIN},
      {-2147483648.9, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {1e300, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MIN},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
      {std::nan(""), INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleToInt32(c.value), c.expected) << c.value;
}

TEST(WrapArithmetic, WrapsIn32BitsAndIsPlainElsewhere) {
  const struct {
    // Results are taken modulo 2^32: 32 x (2^27 + 1) is 2^32 + 32, which leaves 32.
    std::int32_t a, b, sum, difference, product;
  } cases[] = {
      {5, -7, -2, 12, -35},
      {INT32_MIN, -7, 2147483641, INT32_MIN + 7, INT32_MIN},
      {INT32_MAX, 1, INT32_MIN, INT32_MAX - 1, INT32_MAX},
      {INT32_MIN, 1, INT32_MIN + 1, INT32_MAX, INT32_MIN},
      {0, INT32_MIN, INT32_MIN, INT32_MIN, 0},
      {32, (1 << 27) + 1, (1 << 27) + 33, 31 - (1 << 27), 32},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapAdd32(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(WrapSub32(c.a, c.b), c.difference) << c.a << " - " << c.b;
    EXPECT_EQ(WrapMul32(c.a, c.b), c.product) << c.a << " x " << c.b;
  }
}

}  // namespace
