#include "tools/wav_writer.h"

namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WavFileBytes8(int rate, const std::vector<std::uint8_t>& samples) {
  const auto size = static_cast<std::uint32_t>(samples.size());
  const std::uint32_t pad = size & 1;
  std::string out = "RIFF";
  PutLe(out, 4 + (8 + 16) + (8 + size + pad), 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<std::uint32_t>(rate), 4);
  PutLe(out, static_cast<std::uint32_t>(rate), 4);  // bytes per second
  PutLe(out, 1, 2);                                 // block align
  PutLe(out, 8, 2);                                 // bits
  out += "data";
  PutLe(out, size, 4);
  out.append(samples.begin(), samples.end());
  if (pad) out.push_back('\x80');
  return out;
}
