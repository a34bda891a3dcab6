// Hand-made RIFF files for the sound tests: chunks as bytes, so a broken
// file is written as easily as a good one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wave_bytes {

inline std::string Le(std::uint32_t value, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return s;
}

inline std::string Chunk(const std::string& id, const std::string& body) {
  std::string s = id + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
  if (body.size() & 1) s.push_back('\0');
  return s;
}

// A "fmt " body of `size` bytes (16, 18 or more; extra bytes are zero).
inline std::string Format(int tag, int channels, int rate, int bits, int size = 16) {
  const int align = channels * bits / 8;
  std::string s = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) + Le(bits, 2);
  s.resize(static_cast<std::size_t>(size), '\0');
  return s;
}

inline std::string Riff(const std::string& form, const std::string& chunks) { return Chunk("RIFF", form + chunks); }

inline std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A complete PCM file.
inline std::string Wave(int channels, int rate, int bits, const std::string& data) {
  return Riff("WAVE", Chunk("fmt ", Format(1, channels, rate, bits)) + Chunk("data", data));
}

}  // namespace wave_bytes
