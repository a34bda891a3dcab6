/*
 * The whole file is built in memory, header first, since every size follows from the sample count;
 * shifting out single bytes makes it little-endian on any host.
 */
#include "tools/wav_writer.h"

namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

constexpr std::uint32_t kBytesPerSample = 2;

}  // namespace

std::string WavFileBytes16(int rate, const std::vector<std::int16_t>& samples) {
  const auto size = static_cast<std::uint32_t>(samples.size()) * kBytesPerSample;
  std::string out = "RIFF";
  // This size leaves out the 8 bytes of "RIFF" and itself: 100 samples give 4 + 24 + 208 = 236.
  PutLe(out, 4 + (8 + 16) + (8 + size), 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<std::uint32_t>(rate), 4);
  PutLe(out, static_cast<std::uint32_t>(rate) * kBytesPerSample, 4);  // bytes per second
  PutLe(out, kBytesPerSample, 2);                                     // block align
  PutLe(out, 16, 2);                                                  // bits
  out += "data";
  PutLe(out, size, 4);
  for (const std::int16_t s : samples) PutLe(out, static_cast<std::uint16_t>(s), 2);
  return out;
}
