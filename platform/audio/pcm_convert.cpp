#include "platform/audio/pcm_convert.h"

#include <utility>

namespace {

float SampleAt(const WAVEFORMATEX& f, const std::uint8_t* frame, int channel) {
  if (f.wBitsPerSample == 8) return (static_cast<int>(frame[channel]) - 128) / 128.0f;
  const std::uint8_t* p = frame + 2 * channel;
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  return value / 32768.0f;
}

}  // namespace

bool IsConvertiblePcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels == 0 || f.nSamplesPerSec == 0) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

StereoPcm::StereoPcm(const WAVEFORMATEX& format, std::vector<std::uint8_t> bytes, int outRate)
    : m_Format(format), m_Bytes(std::move(bytes)) {
  if (!IsConvertiblePcm(format) || outRate <= 0) return;
  m_nSourceFrames = m_Bytes.size() / format.nBlockAlign;
  m_nSourceRate = format.nSamplesPerSec;
  m_nOutRate = static_cast<std::uint64_t>(outRate);
  m_nFrames = (m_nSourceFrames * m_nOutRate + m_nSourceRate - 1) / m_nSourceRate;
}

StereoPcm::Frame StereoPcm::SourceFrame(std::uint64_t i) const {
  const std::uint8_t* frame = m_Bytes.data() + i * m_Format.nBlockAlign;
  if (m_Format.nChannels == 1) {
    const float v = SampleAt(m_Format, frame, 0);
    return {v, v};
  }
  Frame sum;
  for (int c = 0; c < m_Format.nChannels; ++c) (c % 2 == 0 ? sum.left : sum.right) += SampleAt(m_Format, frame, c);
  const int leftCount = (m_Format.nChannels + 1) / 2;
  const int rightCount = m_Format.nChannels / 2;
  return {sum.left / static_cast<float>(leftCount), sum.right / static_cast<float>(rightCount)};
}

StereoPcm::Frame StereoPcm::OutputFrame(std::uint64_t j) const {
  // Integer position and remainder, so a whole-number ratio lands exactly.
  const std::uint64_t i = j * m_nSourceRate / m_nOutRate;
  const float t = static_cast<float>(j * m_nSourceRate % m_nOutRate) / static_cast<float>(m_nOutRate);
  const Frame a = SourceFrame(i);
  const Frame b = i + 1 < m_nSourceFrames ? SourceFrame(i + 1) : a;
  return {a.left + (b.left - a.left) * t, a.right + (b.right - a.right) * t};
}

void StereoPcm::MixInto(float* out, std::uint64_t first, std::size_t count, float gain) const {
  for (std::size_t k = 0; k < count; ++k) {
    const Frame f = OutputFrame(first + k);
    out[2 * k] += f.left * gain;
    out[2 * k + 1] += f.right * gain;
  }
}

std::vector<float> ConvertPcmToStereo(const WAVEFORMATEX& f, const std::uint8_t* bytes, std::size_t size, int outRate) {
  const StereoPcm pcm(f, std::vector<std::uint8_t>(bytes, bytes + size), outRate);
  std::vector<float> out(2 * pcm.Frames(), 0.0f);
  pcm.MixInto(out.data(), 0, static_cast<std::size_t>(pcm.Frames()), 1.0f);
  return out;
}
