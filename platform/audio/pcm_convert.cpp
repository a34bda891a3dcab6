#include "platform/audio/pcm_convert.h"

namespace {

float SampleAt(const WAVEFORMATEX& f, const std::uint8_t* frame, int channel) {
  if (f.wBitsPerSample == 8) return (static_cast<int>(frame[channel]) - 128) / 128.0f;
  const std::uint8_t* p = frame + 2 * channel;
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  return value / 32768.0f;
}

struct StereoFrame {
  float left = 0;
  float right = 0;
};

StereoFrame FrameAt(const WAVEFORMATEX& f, const std::uint8_t* frame) {
  if (f.nChannels == 1) {
    const float v = SampleAt(f, frame, 0);
    return {v, v};
  }
  StereoFrame sum;
  for (int c = 0; c < f.nChannels; ++c) (c % 2 == 0 ? sum.left : sum.right) += SampleAt(f, frame, c);
  const int leftCount = (f.nChannels + 1) / 2;
  const int rightCount = f.nChannels / 2;
  return {sum.left / static_cast<float>(leftCount), sum.right / static_cast<float>(rightCount)};
}

}  // namespace

bool IsConvertiblePcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels == 0 || f.nSamplesPerSec == 0) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

std::vector<float> ConvertPcmToStereo(const WAVEFORMATEX& f, const std::uint8_t* bytes, std::size_t size, int outRate) {
  std::vector<StereoFrame> in;
  const std::size_t inFrames = size / f.nBlockAlign;
  in.reserve(inFrames);
  for (std::size_t i = 0; i < inFrames; ++i) in.push_back(FrameAt(f, bytes + i * f.nBlockAlign));
  std::vector<float> out;
  if (in.empty()) return out;
  const std::uint64_t src = f.nSamplesPerSec;
  const auto dst = static_cast<std::uint64_t>(outRate);
  const std::uint64_t outFrames = (inFrames * dst + src - 1) / src;
  out.reserve(2 * outFrames);
  for (std::uint64_t j = 0; j < outFrames; ++j) {
    // Integer position and remainder, so a whole-number ratio lands exactly.
    const std::uint64_t i = j * src / dst;
    const float t = static_cast<float>(j * src % dst) / static_cast<float>(dst);
    const StereoFrame a = in[i];
    const StereoFrame b = i + 1 < in.size() ? in[i + 1] : a;
    out.push_back(a.left + (b.left - a.left) * t);
    out.push_back(a.right + (b.right - a.right) * t);
  }
  return out;
}
