// The width-exact arithmetic of parameter changes, status conditions and
// status operations. Statuses are 8-, 16- or 32-bit signed values and the
// game computes each in its own width: sums and products wrap there
// (through unsigned arithmetic, never signed overflow), percentages form
// their product in 32 bits and round in double, and every result is then
// clamped into the status's range. Replays depend on these exact values.
//
// The 32-bit comparison, percentage and clamp are the world's
// (CompareByKind, PercentOf, ClampValue in world/damage.h); the
// double-to-int32 conversion is core's DoubleToInt32.
#pragma once

#include <cstdint>

#include "core/numeric.h"
#include "world/damage.h"

struct cCond;

enum class Width : int { k8 = 8, k16 = 16, k32 = 32 };

// The low bits of value for the width, sign-extended back to 32 bits.
std::int32_t TruncToWidth(std::int32_t value, Width width);

// a + b, a - b and a x b wrapped in the width.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b, Width width = Width::k32);
std::int32_t WrapSub(std::int32_t a, std::int32_t b, Width width = Width::k32);
std::int32_t WrapMul(std::int32_t a, std::int32_t b, Width width = Width::k32);

// Toward zero; by 0 the dividend stays; INT32_MIN / -1 gives INT32_MIN.
std::int32_t DivTowardZero(std::int32_t a, std::int32_t b);
// With the sign of the dividend; by 0 the dividend stays; INT32_MIN % -1 is 0.
std::int32_t RemTowardZero(std::int32_t a, std::int32_t b);

// The wrapped product, corrected only where the wrap flipped the sign:
// operands of different signs (zero counts as non-negative) with a positive
// product give lo, operands of one sign with a negative product give hi.
std::int32_t MulSignRule(std::int32_t a, std::int32_t b, std::int32_t lo, std::int32_t hi, Width width);

// Operators: 0 set, 1 add, 2 subtract, 3 multiply (MulSignRule), 4 divide,
// 5 remainder, 6 percentage; any other keeps cur. The result is in the
// width and clamped into [lo, hi]. Both values are taken in the width.
std::int32_t ApplyOperator(std::int32_t cur, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi,
                           Width width);

// Comparisons 0..7 of CompareByKind, both values taken in the width.
int CompareAtWidth(std::int32_t a, std::int32_t b, int comparison, Width width);
int Compare8(std::int32_t a, std::int32_t b, int comparison);
int Compare16(std::int32_t a, std::int32_t b, int comparison);

// PercentOf of the values taken in the width, the result back in it.
std::int32_t PercentAtWidth(std::int32_t a, std::int32_t b, Width width);
std::int32_t PercentOf8(std::int32_t a, std::int32_t b);
std::int32_t PercentOf16(std::int32_t a, std::int32_t b);

// ClampValue on a byte; gives the clamped value.
int Clamp8(std::int8_t& value, int minimum, int maximum);

// A status condition's test of a status: the right value is the
// condition's value (already drawn or read into it); with the condition's
// percent flag it becomes that percentage of base, clamped into [lo, hi].
// Then the comparison of the condition in the status's width.
int CompareStatusAt(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi,
                    Width width);
int CompareStatus(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi);
int CompareStatus16(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi);
int CompareStatus8(std::int32_t value, std::int32_t base, const cCond& cond, std::int32_t lo, std::int32_t hi);

// ApplyOperator on a status in place; the operand is taken in the place's
// width first (so 300 becomes 44 for a byte).
void ApplyStatusOp(std::int32_t& place, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi);
void ApplyStatusOp16(std::int16_t& place, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi);
void ApplyStatusOp8(std::int8_t& place, std::int32_t operand, int op, std::int32_t lo, std::int32_t hi);
