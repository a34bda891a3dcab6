// A PCM WAV file as bytes: RIFF "WAVE" with a 16-byte "fmt " chunk and one
// "data" chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 8-bit unsigned mono samples (128 is silence).
std::string WavFileBytes8(int rate, const std::vector<std::uint8_t>& samples);
