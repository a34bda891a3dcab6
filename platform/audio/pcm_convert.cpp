/*
 * Turns stored PCM bytes into stereo float sound at the output rate, a chunk at a time. PcmSamples
 * keeps the bytes and works out how many output frames they make, and several voices can share
 * one. Each PcmVoice has its own place and resampler; its MixInto takes chunks straight from Read
 * when the rates match, else through Resample, and adds them to the caller's buffer. Nothing here
 * locks, so calls on one voice must not overlap.
 */
#include "platform/audio/pcm_convert.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <utility>

namespace {

// Speex's desktop quality: a 10 kHz tone at 22050 Hz keeps its image at
// 12050 Hz 110 dB below it at 44100 Hz, for about 35 ns an output frame and
// channel; the tone itself loses 0.85 dB.
constexpr int kResamplerQuality = SPEEX_RESAMPLER_QUALITY_DESKTOP;
// Frames handled at once: the stack buffers of a mix.
constexpr std::size_t kChunkFrames = 256;

float SampleAt(const WAVEFORMATEX& f, const std::uint8_t* frame, int channel) {
  if (f.wBitsPerSample == 8) return (static_cast<int>(frame[channel]) - 128) / 128.0f;
  const std::uint8_t* p = frame + 2 * channel;
  // Put together low byte first, so neither alignment nor the host's byte order matters; bytes 00
  // 80 make -32768, which is -1.0.
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  return value / 32768.0f;
}

}  // namespace

bool IsConvertiblePcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels == 0) return false;
  if (f.nSamplesPerSec == 0 || f.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  // Read steps by nBlockAlign and the constructor divides by it, so it must be exact: 4 for 16-bit
  // stereo.
  return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

PcmSamples::PcmSamples(const WAVEFORMATEX& format, std::vector<std::uint8_t>&& bytes, int outRate)
    : m_Format(format), m_Bytes(std::move(bytes)) {
  // On refusal the frame counts stay 0 and both rates 1, so a voice has nothing to play and
  // OutputFrameOf does not divide by 0.
  if (!IsConvertiblePcm(format) || outRate <= 0) return;
  m_nSourceFrames = m_Bytes.size() / format.nBlockAlign;
  m_nSourceRate = format.nSamplesPerSec;
  m_nOutRate = static_cast<std::uint64_t>(outRate);
  // Rounded up to keep the last part of a frame: 3 frames from 44100 to 48000 Hz are 3.27, counted
  // as 4.
  m_nFrames = (m_nSourceFrames * m_nOutRate + m_nSourceRate - 1) / m_nSourceRate;
}

void PcmSamples::Read(std::uint64_t first, std::size_t count, float* out) const {
  const int channels = m_Format.nChannels;
  // With 3 channels, 0 and 2 share the left and 1 is the right, so the divisors are 2 and 1. Mono
  // skips the division, where its right count would be 0.
  const int leftCount = (channels + 1) / 2;
  const int rightCount = channels / 2;
  const std::uint8_t* frame = m_Bytes.data() + first * m_Format.nBlockAlign;
  for (std::size_t k = 0; k < count; ++k, frame += m_Format.nBlockAlign) {
    if (channels == 1) {
      *out++ = SampleAt(m_Format, frame, 0);
      continue;
    }
    float left = 0, right = 0;
    for (int c = 0; c < channels; ++c) (c % 2 == 0 ? left : right) += SampleAt(m_Format, frame, c);
    *out++ = left / static_cast<float>(leftCount);
    *out++ = right / static_cast<float>(rightCount);
  }
}

PcmVoice::PcmVoice(std::shared_ptr<const PcmSamples> samples) : m_pSamples(std::move(samples)) {
  const PcmSamples& s = *m_pSamples;
  if (s.Frames() == 0 || s.SourceRate() == s.OutRate()) return;
  int error = 0;
  m_pResampler = speex_resampler_init(static_cast<spx_uint32_t>(s.Channels()), s.SourceRate(), s.OutRate(),
                                      kResamplerQuality, &error);
  // The first output frame is the first source frame, not the filter's delay.
  if (m_pResampler) speex_resampler_skip_zeros(m_pResampler);
}

PcmVoice::~PcmVoice() {
  if (m_pResampler) speex_resampler_destroy(m_pResampler);
}

void PcmVoice::Seek(std::uint64_t frame) {
  const PcmSamples& s = *m_pSamples;
  m_nSourceFrame = std::min(frame, s.SourceFrames());
  m_nFrame = std::min(s.OutputFrameOf(m_nSourceFrame), s.Frames());
  if (!m_pResampler) return;
  // Clears the filter's history, so nothing from the old position is heard; the reset also brings
  // back the start delay, which has to be skipped again.
  speex_resampler_reset_mem(m_pResampler);
  speex_resampler_skip_zeros(m_pResampler);
}

// The next `count` (at most kChunkFrames) frames at the output rate. Past its
// last source frame the resampler is fed silence, so the filter's tail
// comes out up to Frames().
std::size_t PcmVoice::Resample(float* out, std::size_t count) {
  const PcmSamples& s = *m_pSamples;
  const auto channels = static_cast<std::size_t>(s.Channels());
  if (!m_pResampler) {
    std::fill_n(out, count * channels, 0.0f);
    return count;
  }
  // About the source frames `count` output frames need, so few are read twice.
  const std::size_t wanted = std::min<std::size_t>(kChunkFrames, count * s.SourceRate() / s.OutRate() + 2);
  float in[2 * kChunkFrames];
  std::size_t produced = 0;
  while (produced < count) {
    const std::uint64_t left = s.SourceFrames() - m_nSourceFrame;
    const auto read = static_cast<std::size_t>(std::min<std::uint64_t>(left, wanted));
    if (read > 0) s.Read(m_nSourceFrame, read, in);
    auto inLength = static_cast<spx_uint32_t>(read > 0 ? read : wanted);
    auto outLength = static_cast<spx_uint32_t>(count - produced);
    speex_resampler_process_interleaved_float(m_pResampler, read > 0 ? in : nullptr, &inLength,
                                              out + produced * channels, &outLength);
    // inLength now holds the frames actually taken; the rest are read again in the next pass.
    if (read > 0) m_nSourceFrame += inLength;
    produced += outLength;
    if (inLength == 0 && outLength == 0) break;
  }
  std::fill(out + produced * channels, out + count * channels, 0.0f);
  return count;
}

std::size_t PcmVoice::MixInto(float* out, std::size_t count, float gain) {
  const PcmSamples& s = *m_pSamples;
  // m_nFrame does not pass Frames(), so the difference cannot wrap: at frame 900 of 1000, a
  // request for 512 mixes 100.
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, s.Frames() - m_nFrame));
  const bool mono = s.Channels() == 1;
  float chunk[2 * kChunkFrames];
  for (std::size_t done = 0; done < n;) {
    const std::size_t step = std::min(kChunkFrames, n - done);
    // Tests the rates, not m_pResampler: a voice whose resampler could not be made must get
    // silence from Resample, not play at the wrong speed.
    if (s.SourceRate() != s.OutRate()) {
      Resample(chunk, step);
    } else {
      s.Read(m_nSourceFrame, step, chunk);
      m_nSourceFrame += step;
    }
    for (std::size_t k = 0; k < step; ++k, out += 2) {
      out[0] += (mono ? chunk[k] : chunk[2 * k]) * gain;
      out[1] += (mono ? chunk[k] : chunk[2 * k + 1]) * gain;
    }
    done += step;
  }
  m_nFrame += n;
  return n;
}

std::vector<float> ConvertPcmToStereo(const WAVEFORMATEX& f, const std::uint8_t* bytes, std::size_t size, int outRate) {
  // The bytes are copied because PcmSamples takes over a vector; a refused format has no frames
  // and gives an empty result.
  PcmVoice voice(std::make_shared<const PcmSamples>(f, std::vector<std::uint8_t>(bytes, bytes + size), outRate));
  std::vector<float> out(2 * voice.Samples()->Frames(), 0.0f);
  voice.MixInto(out.data(), static_cast<std::size_t>(voice.Samples()->Frames()), 1.0f);
  return out;
}
