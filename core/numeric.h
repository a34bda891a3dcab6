// Number conversions that give what a 32-bit x86 build gives, so that
// replays recorded there repeat exactly.
#pragma once

#include <cstdint>

// double -> int32 as the x86 conversion does it: toward zero, and INT32_MIN
// (the "integer indefinite" value) for NaN, infinities and values outside the
// int32 range. A plain cast of such a value is undefined in C++.
constexpr std::int32_t DoubleToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// a + b, a - b and a x b wrapped in 32 bits, as the x86 instructions give
// them (signed overflow is undefined in C++); where nothing overflows, the
// plain sum, difference and product.
constexpr std::int32_t WrapAdd32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
