// PCM bytes of a sound buffer to the mix format: interleaved stereo float at
// the output rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/dsound.h"

// 8-bit unsigned (centred at 128) or 16-bit signed little-endian PCM with
// a block align of channels x bytes per sample.
bool IsConvertiblePcm(const WAVEFORMATEX& format);

// A filled buffer as the mix reads it. Mono goes to both sides; with more
// channels the even ones are averaged into the left and the odd ones into the
// right. The rate is changed by linear interpolation (exact for a
// whole-number ratio such as 22050 to 44100); a trailing partial frame is
// dropped. Each output frame is made from the bytes when it is mixed, so a
// buffer costs its bytes whatever the ratio of the rates: a few bytes at a
// rate of a few hertz are hours at the output rate.
class StereoPcm {
 public:
  StereoPcm() = default;
  // No frames for a format IsConvertiblePcm refuses.
  StereoPcm(const WAVEFORMATEX& format, std::vector<std::uint8_t> bytes, int outRate);

  // Frames at the output rate.
  std::uint64_t Frames() const { return m_nFrames; }
  // Adds frames first .. first + count - 1 (all below Frames()), times
  // gain, into `out` (two floats a frame).
  void MixInto(float* out, std::uint64_t first, std::size_t count, float gain) const;

 private:
  struct Frame {
    float left = 0;
    float right = 0;
  };
  Frame SourceFrame(std::uint64_t i) const;
  Frame OutputFrame(std::uint64_t j) const;

  WAVEFORMATEX m_Format{};
  std::vector<std::uint8_t> m_Bytes;
  std::uint64_t m_nSourceFrames = 0;
  std::uint64_t m_nSourceRate = 1;
  std::uint64_t m_nOutRate = 1;
  std::uint64_t m_nFrames = 0;
};

// Every frame of a buffer at once (the conversion's own tests).
std::vector<float> ConvertPcmToStereo(const WAVEFORMATEX& format, const std::uint8_t* bytes, std::size_t size,
                                      int outRate);
