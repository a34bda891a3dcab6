/*
 * Formats into a 512-byte stack buffer first and repeats the work in a string of the measured
 * length only when the text does not fit.
 */
#include "core/format.h"

#include <cstdio>

std::string StrFormatV(const char* format, va_list args) {
  char small[512];
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs a copy.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return {};
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(again);
    return std::string(small, static_cast<std::size_t>(n));
  }
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, again);
  va_end(again);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = StrFormatV(format, args);
  va_end(args);
  return out;
}
