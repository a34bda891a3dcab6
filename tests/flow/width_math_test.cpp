/*
 * Checks integer arithmetic done in 8, 16 or 32 bits on operands that arrive as 32-bit values. The
 * table tests pass the width as an argument, while the later ones also call the entry points whose
 * name or operand type fixes it. Inputs are mostly chosen so that narrowing, wrapping and clamping
 * in another order, or in another width, would give a different result. The tests share only
 * constants, so they can run in any order.
 */
#include "flow/width_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "data/condition.h"

namespace {

constexpr Width k8 = Width::k8;
constexpr Width k16 = Width::k16;
constexpr Width k32 = Width::k32;

// Truncation reinterprets the low bits as a signed number: 300 is 256 + 44 and gives 44, while
// 40000 sets the top bit of 16 and gives 40000 - 65536 = -25536.
TEST(WidthMath, TruncationKeepsTheLowBitsSignExtended) {
  struct Case {
    std::int32_t v;
    Width w;
    std::int32_t want;
  } const cases[] = {
      {300, k8, 44},        {128, k8, -128},      {-129, k8, 127},         {-1, k8, -1},        {65535, k16, -1},
      {40000, k16, -25536}, {-32769, k16, 32767}, {INT_MIN, k32, INT_MIN}, {65536 + 7, k16, 7}, {INT_MAX, k8, -1},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed inputs identify the
  // failing row.
  for (const Case& c : cases) EXPECT_EQ(TruncToWidth(c.v, c.w), c.want) << c.v << " in " << static_cast<int>(c.w);
}

TEST(WidthMath, OperatorsWrapInTheirWidthThenClamp) {
  // Passing these as bounds makes the clamp a no-op, so those rows show the bare wrapped result.
  constexpr std::int32_t kMin = INT_MIN, kMax = INT_MAX;
  struct Case {
    std::int32_t cur, operand;
    // 0 assigns, 1 adds, 2 subtracts, 3 multiplies, 4 divides, 5 takes the remainder and 6 takes a
    // percentage. A zero divisor leaves the current value, for division and remainder alike.
    // Multiplication alone looks at the sign after wrapping: a sign that contradicts the operands'
    // gives the maximum or minimum instead of the wrapped number.
    int op;
    std::int32_t lo, hi;
    Width w;
    std::int32_t want;
  } const cases[] = {
      // 32 bits.
      {9, 5, 0, kMin, kMax, k32, 5},
      {kMax, 1, 1, kMin, kMax, k32, kMin},
      {kMin, 1, 2, kMin, kMax, k32, kMax},
      {65536, 65537, 3, -999999, 999999, k32, 65536},       // the wrap keeps its sign: no correction
      {999999, 999999, 3, -999999, 999999, k32, 999999},    // same signs, negative wrap: the maximum
      {-999999, 999999, 3, -999999, 999999, k32, -999999},  // different signs, positive wrap: the minimum
      {500000, 5000, 3, 0, 999999, k32, 999999},
      {0, -5, 3, -100, 100, k32, 0},
      {-4, -5, 3, -100, 100, k32, 20},
      {7, -2, 4, kMin, kMax, k32, -3},
      {-7, 2, 4, kMin, kMax, k32, -3},
      {7, 0, 4, kMin, kMax, k32, 7},
      {kMin, -1, 4, kMin, kMax, k32, kMin},
      {-7, 2, 5, kMin, kMax, k32, -1},
      {7, -2, 5, kMin, kMax, k32, 1},
      {7, 0, 5, kMin, kMax, k32, 7},
      {kMin, -1, 5, kMin, kMax, k32, 0},
      {3, 50, 6, kMin, kMax, k32, 2},  // 1.5 rounds away from zero
      {-3, 50, 6, kMin, kMax, k32, -2},
      {999999, 5000, 6, kMin, kMax, k32, 7050277},  // the product wraps before the rounding
      {9, 5, 7, kMin, kMax, k32, 9},
      {9, 5, -1, 0, 5, k32, 5},  // an unknown operator keeps the value, still clamped
      {0, 1000, 0, 0, 999, k32, 999},
      {0, -5, 0, 0, 999, k32, 0},
      // 8 bits.
      {99, 50, 1, 0, 99, k8, 0},  // 149 is -107 in a byte
      {0, 300, 0, 0, 99, k8, 44},
      {-20, 120, 2, -20, 20, k8, 20},  // -140 is 116 in a byte
      {16, 17, 3, -20, 20, k8, 16},    // 272 wraps to 16 and keeps its sign
      {12, 12, 3, -20, 20, k8, 20},    // 144 wraps negative: the maximum
      {-128, -1, 4, -128, 127, k8, -128},
      {-128, -1, 5, -128, 127, k8, 0},
      {10, 0, 4, 0, 99, k8, 10},
      {127, 127, 6, -128, 127, k8, -95},  // 161 is -95 in a byte
      // 16 bits.
      {32767, 1, 1, 0, 200, k16, 0},
      {200, 200, 3, 0, 200, k16, 200},  // 40000 wraps negative
      {0, 70000, 0, 0, 200, k16, 200},  // 70000 is 4464 in 16 bits
      {-32768, -1, 4, -32768, 32767, k16, -32768},
      {150, 50, 6, 0, 200, k16, 75},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyOperator(c.cur, c.operand, c.op, c.lo, c.hi, c.w), c.want)
        << c.cur << " op " << c.op << " " << c.operand << " in " << static_cast<int>(c.w);
}

TEST(WidthMath, ComparisonsTakeBothSidesInTheWidth) {
  struct Case {
    std::int32_t a, b;
    // 4 and 5 are strict greater and less; 6 asks whether a is divisible by b and 7 is its
    // opposite. A zero divisor counts as divisible, so 6 yields 1 and 7 yields 0. Codes outside
    // the known range yield 0.
    int cmp;
    Width w;
    int want;
  } const cases[] = {
      {5, 5, 0, k32, 1},        {5, 6, 1, k32, 1},     {5, 5, 2, k32, 1},     {4, 5, 3, k32, 1},
      {6, 5, 4, k32, 1},        {5, 5, 4, k32, 0},     {4, 5, 5, k32, 1},     {-6, 3, 6, k32, 1},
      {5, 0, 6, k32, 1},        {5, 0, 7, k32, 0},     {7, 3, 7, k32, 1},     {6, -3, 7, k32, 0},
      {INT_MIN, -1, 6, k32, 1}, {1, 1, 8, k32, 0},     {1, 1, -1, k32, 0},    {300, 44, 0, k8, 1},
      {300, 44, 0, k32, 0},     {200, 0, 5, k8, 1},    {-56, 200, 0, k8, 1},  {65541, 5, 0, k16, 1},
      {40000, 0, 5, k16, 1},    {40000, 0, 5, k32, 0}, {65536, 3, 6, k16, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareAtWidth(c.a, c.b, c.cmp, c.w), c.want)
        << c.a << " cmp " << c.cmp << " " << c.b << " in " << static_cast<int>(c.w);
  EXPECT_EQ(Compare8(300, 44, 0), 1);
  EXPECT_EQ(Compare16(65541, 5, 0), 1);
}

TEST(WidthMath, PercentagesRoundHalfAwayInTheWidth) {
  // 127 * 127 / 100 is 161.29, rounded to 161, which is -95 in a byte.
  EXPECT_EQ(PercentOf8(127, 127), -95);
  EXPECT_EQ(PercentOf8(300, 100), 44);
  EXPECT_EQ(PercentOf16(300, 50), 150);
  // The product -1638400 does not fit in 16 bits, so it has to be held wider until the division by
  // 100.
  EXPECT_EQ(PercentOf16(-32768, 50), -16384);
  EXPECT_EQ(PercentAtWidth(-5, 50, k32), -3);
}

TEST(WidthMath, PlacesTakeTheOperandInTheirOwnWidth) {
  std::int8_t id = 10;
  // Narrowing comes before the clamp: 300 becomes 44, whereas clamping first would store 99.
  ApplyStatusOp8(id, 300, 0, 0, 99);
  EXPECT_EQ(id, 44);
  std::int16_t stop = 0;
  ApplyStatusOp16(stop, 65536 + 150, 1, 0, 200);
  EXPECT_EQ(stop, 150);
  std::int32_t power = 65536;
  ApplyStatusOp(power, 65537, 3, -999999, 999999);
  EXPECT_EQ(power, 65536);
  std::int8_t resist = 50;
  // The clamped value is both returned and written back to the variable.
  EXPECT_EQ(Clamp8(resist, 0, 20), 20);
  EXPECT_EQ(resist, 20);
}

TEST(WidthMath, StatusComparisonAppliesThePercentRuleFirst) {
  cCond cond;
  cond.nValue = 30;
  cond.nCompare = 3;  // <=
  cond.nByteL = 1;    // percent of the base
  // The right side is 30 percent of the base 200, so 60 passes and 61 fails.
  EXPECT_EQ(CompareStatus(60, 200, cond, 0, 999999), 1);
  EXPECT_EQ(CompareStatus(61, 200, cond, 0, 999999), 0);
  cond.nValue = -30;  // -60, clamped into the status's range
  EXPECT_EQ(CompareStatus(0, 200, cond, 0, 999999), 1);
  EXPECT_EQ(CompareStatus(1, 200, cond, 0, 999999), 0);
  // Without a base the percentage is 0.
  cond.nValue = 50;
  cond.nCompare = 0;
  EXPECT_EQ(CompareStatus16(0, 0, cond, 0, 200), 1);
  // Without the flag the value is the right side, in the width.
  cond.nByteL = 0;
  cond.nValue = 65536 + 100;
  EXPECT_EQ(CompareStatus16(100, 0, cond, 0, 200), 1);
  // The same condition fails here because 65636 keeps its full value in 32 bits.
  EXPECT_EQ(CompareStatus(100, 0, cond, 0, 200), 0);
  cond.nValue = 300;
  // nCompare is still 0 from above, so this tests equality with 300 narrowed to 44.
  EXPECT_EQ(CompareStatus8(44, 0, cond, 0, 99), 1);
}

}  // namespace
