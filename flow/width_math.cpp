/*
 * Computes status changes and condition tests as if each value lived in 8, 16 or 32 bits, while
 * passing everything around as 32-bit integers. Inputs are cut to the width first, the operation
 * runs in 32 bits, and the result is cut again, so overflow wraps the same way each time. Changes
 * go through ApplyOperator, which clamps last; tests go through CompareStatusAt, which builds the
 * right-hand value and then compares. The suffixed functions only fix the width, and no state is
 * kept between calls.
 */
#include "flow/width_math.h"

#include "data/condition.h"

// The narrowing cast drops the high bits and the widening return restores the sign: 200 becomes
// -56 at 8 bits but stays 200 at 16.
std::int32_t TruncToWidth(std::int32_t value, Width width) {
  switch (width) {
    case Width::k8: return static_cast<std::int8_t>(value);
    case Width::k16: return static_cast<std::int16_t>(value);
    case Width::k32: break;
  }
  return value;
}

namespace {

std::uint32_t Bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t FromBits(std::uint32_t v, Width width) { return TruncToWidth(static_cast<std::int32_t>(v), width); }

}  // namespace

// Unsigned overflow is defined and leaves the same low bits as signed arithmetic, so 127 + 1 at 8
// bits gives 128, then -128.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b, Width width) { return FromBits(Bits(a) + Bits(b), width); }
std::int32_t WrapSub(std::int32_t a, std::int32_t b, Width width) { return FromBits(Bits(a) - Bits(b), width); }
std::int32_t WrapMul(std::int32_t a, std::int32_t b, Width width) { return FromBits(Bits(a) * Bits(b), width); }

std::int32_t DivTowardZero(std::int32_t a, std::int32_t b) {
  if (b == 0) return a;
  // INT32_MIN / -1 overflows in C++, so this case is a wrapping negation instead.
  if (b == -1) return WrapSub(0, a);
  return a / b;
}

std::int32_t RemTowardZero(std::int32_t a, std::int32_t b) {
  if (b == 0) return a;
  if (b == -1) return 0;
  return a % b;
}

// Only a flipped sign is noticed. At 8 bits, 100 x 2 wraps to -56 and gives hi, -100 x 2 wraps to
// 56 and gives lo, but 100 x 3 wraps to 44 and stays 44.
std::int32_t MulSignRule(std::int32_t a, std::int32_t b, std::int32_t lo, std::int32_t hi, Width width) {
  const std::int32_t product = WrapMul(a, b, width);
  const bool sameSigns = (a < 0) == (b < 0);
  if (!sameSigns && product > 0) return lo;
  if (sameSigns && product < 0) return hi;
  return product;
}

std::int32_t ApplyOperator(std::int32_t cur, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi,
                           Width width) {
  const std::int32_t c = TruncToWidth(cur, width);
  const std::int32_t b = TruncToWidth(operand, width);
  std::int32_t result = c;
  switch (op) {
    case 0: result = b; break;
    case 1: result = WrapAdd(c, b, width); break;
    case 2: result = WrapSub(c, b, width); break;
    case 3: result = MulSignRule(c, b, lo, hi, width); break;
    // The quotient can leave the width: -128 / -1 is 128, which wraps back to -128 at 8 bits.
    case 4: result = TruncToWidth(DivTowardZero(c, b), width); break;
    case 5: result = TruncToWidth(RemTowardZero(c, b), width); break;
    case 6: result = PercentAtWidth(c, b, width); break;
    default: break;
  }
  // Even an unknown operator reaches this clamp, so cur may still change. The bounds are not cut
  // to the width, so they must fit it for a narrow caller's cast to keep the value.
  return ClampValue(result, lo, hi);
}

int CompareAtWidth(std::int32_t a, std::int32_t b, int comparison, Width width) {
  return CompareByKind(TruncToWidth(a, width), TruncToWidth(b, width), comparison);
}
int Compare8(std::int32_t a, std::int32_t b, int comparison) { return CompareAtWidth(a, b, comparison, Width::k8); }
int Compare16(std::int32_t a, std::int32_t b, int comparison) { return CompareAtWidth(a, b, comparison, Width::k16); }

std::int32_t PercentAtWidth(std::int32_t a, std::int32_t b, Width width) {
  return TruncToWidth(PercentOf(TruncToWidth(a, width), TruncToWidth(b, width)), width);
}
std::int32_t PercentOf8(std::int32_t a, std::int32_t b) { return PercentAtWidth(a, b, Width::k8); }
std::int32_t PercentOf16(std::int32_t a, std::int32_t b) { return PercentAtWidth(a, b, Width::k16); }

int Clamp8(std::int8_t& value, int minimum, int maximum) {
  int v = value;
  value = static_cast<std::int8_t>(ClampValue(v, minimum, maximum));
  return value;
}

int CompareStatusAt(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi,
                    Width width) {
  std::int32_t right = TruncToWidth(cond.nValue, width);
  // The bounds matter only with the percent flag; a plain value is compared unclamped. With value
  // 50 and base 80 the right side is 40.
  if (cond.nByteL != 0) {
    right = PercentAtWidth(cond.nValue, base, width);
    ClampValue(right, lo, hi);
  }
  return CompareAtWidth(value, right, cond.nCompare, width);
}
int CompareStatus(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi) {
  return CompareStatusAt(value, base, cond, lo, hi, Width::k32);
}
int CompareStatus16(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi) {
  return CompareStatusAt(value, base, cond, lo, hi, Width::k16);
}
int CompareStatus8(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi) {
  return CompareStatusAt(value, base, cond, lo, hi, Width::k8);
}

void ApplyStatusOp(std::int32_t& place, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi) {
  place = ApplyOperator(place, operand, op, lo, hi, Width::k32);
}
void ApplyStatusOp16(std::int16_t& place, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi) {
  place = static_cast<std::int16_t>(ApplyOperator(place, operand, op, lo, hi, Width::k16));
}
void ApplyStatusOp8(std::int8_t& place, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi) {
  place = static_cast<std::int8_t>(ApplyOperator(place, operand, op, lo, hi, Width::k8));
}
