/*
 * Trims a byte string in place, copies out a range of it and turns its leading digits into a
 * number; no function keeps state between calls.
 */
#include "flow/code_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

int StrSyncLength(std::string& text) {
  if (text.size() > kCodeTextMax) text.resize(kCodeTextMax);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return static_cast<int>(text.size());
}

std::string StrMid(const std::string& text, int pos, int count) {
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t from = pos;
  std::int64_t n = count;
  if (n == -1) {
    from = std::max<std::int64_t>(from, 0);
    n = length;
  } else if (from < 0) {
    // Position -2 with count 5 keeps 3 bytes from 0; the 64-bit copies keep the sum from
    // overflowing.
    n += from;
    from = 0;
  }
  if (n <= 0 || from >= length) return {};
  n = std::min(n, length - from);
  return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(n));
}

std::int32_t AtoiSaturated(std::string_view text) {
  std::size_t i = 0;
  // The C locale's white space.
  while (i < text.size() && text[i] != '\0' && std::strchr(" \t\n\v\f\r", text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative number, which reaches INT32_MIN exactly.
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  // Clamping at each digit keeps the next product within 64 bits, however many digits follow.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::max(kMin, value * 10 - (text[i] - '0'));
  if (negative) return static_cast<std::int32_t>(value);
  // 2147483648 and above end at kMin, whose negation does not fit int32, so they give 2147483647.
  return value == kMin ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(-value);
}
