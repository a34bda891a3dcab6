// PCM bytes of a sound buffer to the mix format: interleaved stereo float at
// the output rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/dsound.h"

// 8-bit unsigned (centred at 128) or 16-bit signed little-endian PCM with
// a block align of channels x bytes per sample, at most DSBFREQUENCY_MAX
// frames a second.
bool IsConvertiblePcm(const WAVEFORMATEX& format);

// A filled buffer's samples: its bytes as they were written (kept, never
// copied), read as float frames of one channel (mono) or two; with more
// channels the even ones are averaged into the left and the odd ones into
// the right. A trailing partial frame is dropped.
class PcmSamples {
 public:
  PcmSamples() = default;
  // No frames for a format IsConvertiblePcm refuses.
  PcmSamples(const WAVEFORMATEX& format, std::vector<std::uint8_t>&& bytes, int outRate);

  std::uint64_t SourceFrames() const { return m_nSourceFrames; }
  // Frames at the output rate.
  std::uint64_t Frames() const { return m_nFrames; }
  // The output frame where source frame `frame` begins.
  std::uint64_t OutputFrameOf(std::uint64_t frame) const { return frame * m_nOutRate / m_nSourceRate; }
  int Channels() const { return m_Format.nChannels == 1 ? 1 : 2; }
  std::uint32_t SourceRate() const { return static_cast<std::uint32_t>(m_nSourceRate); }
  std::uint32_t OutRate() const { return static_cast<std::uint32_t>(m_nOutRate); }
  // Source frames first .. first + count - 1 (all below SourceFrames()) into
  // `out`, Channels() floats a frame.
  void Read(std::uint64_t first, std::size_t count, float* out) const;

 private:
  WAVEFORMATEX m_Format{};
  std::vector<std::uint8_t> m_Bytes;
  std::uint64_t m_nSourceFrames = 0;
  std::uint64_t m_nSourceRate = 1;
  std::uint64_t m_nOutRate = 1;
  std::uint64_t m_nFrames = 0;
};

struct SpeexResamplerState_;

// One voice's way through shared samples at the output rate: the samples
// themselves when the rates match, else speexdsp's band-limited resampler,
// which is made once per voice and reads a few source frames at a time, so a
// voice costs a few kilobytes whatever the ratio of the rates (a few bytes
// at a rate of a few hertz are hours at the output rate).
class PcmVoice {
 public:
  explicit PcmVoice(std::shared_ptr<const PcmSamples> samples);
  ~PcmVoice();
  PcmVoice(const PcmVoice&) = delete;
  PcmVoice& operator=(const PcmVoice&) = delete;

  const std::shared_ptr<const PcmSamples>& Samples() const { return m_pSamples; }
  // The output frame the next mix begins at.
  std::uint64_t Frame() const { return m_nFrame; }
  // Starts again at source frame `frame`, as if the sound began there.
  void Seek(std::uint64_t frame);
  // Adds the next min(count, Frames() - Frame()) frames, times gain, into
  // `out` (two floats a frame); returns how many.
  std::size_t MixInto(float* out, std::size_t count, float gain);

 private:
  std::size_t Resample(float* out, std::size_t count);

  std::shared_ptr<const PcmSamples> m_pSamples;
  SpeexResamplerState_* m_pResampler = nullptr;
  std::uint64_t m_nFrame = 0;
  std::uint64_t m_nSourceFrame = 0;  // the next one the resampler reads
};

// Every frame of a buffer at once (the conversion's own tests).
std::vector<float> ConvertPcmToStereo(const WAVEFORMATEX& format, const std::uint8_t* bytes, std::size_t size,
                                      int outRate);
