// PCM bytes of a sound buffer to the mix format: interleaved stereo float at
// the output rate. Done once, when a buffer is filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/dsound.h"

// 8-bit unsigned (centred at 128) or 16-bit signed little-endian PCM with
// a block align of channels x bytes per sample.
bool IsConvertiblePcm(const WAVEFORMATEX& format);

// Mono goes to both sides; with more channels the even ones are averaged into
// the left and the odd ones into the right. The rate is changed by linear
// interpolation (exact for a whole-number ratio such as 22050 to 44100); a
// trailing partial frame is dropped.
std::vector<float> ConvertPcmToStereo(const WAVEFORMATEX& format, const std::uint8_t* bytes, std::size_t size,
                                      int outRate);
