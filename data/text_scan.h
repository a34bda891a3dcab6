// Scanning a stored string: its bytes hold a C string, and the readers want
// its length up to the first zero and whether that text holds a carriage
// return (which they strip). A stage holds hundreds of thousands of short
// names, so the two questions are answered in one pass, eight bytes at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The plain way, kept as the reference for the scan below (tests).
inline std::size_t ScanTextReference(const char* text, std::size_t n, bool& hasCR) {
  const void* zero = n ? std::memchr(text, 0, n) : nullptr;
  const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : n;
  if (length && std::memchr(text, '\r', length)) hasCR = true;
  return length;
}

// The length of the C string in `n` bytes (n when they hold no zero); sets
// `hasCR` when the text before that zero holds a carriage return, else leaves it.
inline std::size_t ScanText(const char* text, std::size_t n, bool& hasCR) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  constexpr std::uint64_t kCRs = 0x0D0D0D0D0D0D0D0Dull;
  // The high bit of every zero byte; bytes above the first zero may be
  // marked too (the borrow), the lowest mark is always a zero byte.
  auto zeros = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Word by word; the tail is the last eight bytes, whose bytes before
    // `i` are known to hold neither. A word with a CR is left to the bytes.
    while (n >= 8 && i < n) {
      const std::size_t at = std::min(i, n - 8);
      std::uint64_t word;
      std::memcpy(&word, text + at, 8);
      if (zeros(word ^ kCRs)) break;
      if (const std::uint64_t z = zeros(word)) return at + static_cast<std::size_t>(std::countr_zero(z) / 8);
      i = at + 8;
    }
  }
  for (; i < n; ++i) {
    if (text[i] == 0) return i;
    if (text[i] == '\r') hasCR = true;
  }
  return n;
}
