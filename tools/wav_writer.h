// A PCM WAV file as bytes: RIFF "WAVE" with a 16-byte "fmt " chunk and one
// "data" chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16-bit signed mono samples.
std::string WavFileBytes16(int rate, const std::vector<std::int16_t>& samples);
