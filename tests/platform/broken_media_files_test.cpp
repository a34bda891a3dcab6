// Sound buffers of a rate far below the output's: a few bytes at a few hertz
// are hours at the output rate, and must cost no more than their bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/dsound.h"
#include "platform/audio/pcm_convert.h"
#include "tests/platform/scoped_env.h"

namespace {

constexpr int kOutRate = 44100;
constexpr std::size_t kMegabyte = 1 << 20;

WAVEFORMATEX Mono8(DWORD rate) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 8;
  f.nBlockAlign = 1;
  f.nAvgBytesPerSec = rate;
  return f;
}

// Even samples silent, odd ones half up.
std::vector<std::uint8_t> Alternating(std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0x80);
  for (std::size_t i = 1; i < size; i += 2) bytes[i] = 0xC0;
  return bytes;
}

// Even samples silent, odd ones half up: a tone at the source's half rate,
// which the band-limited conversion leaves as its mean, 0.25.
TEST(LowRateBuffer, AMegabyteAtOneHertzMixesFromAnywhereInItsBytes) {
  // Twelve days at the output rate: converted at once, 370 GB of floats.
  PcmVoice voice(std::make_shared<const PcmSamples>(Mono8(1), Alternating(kMegabyte), kOutRate));
  const PcmSamples& pcm = *voice.Samples();
  ASSERT_EQ(pcm.Frames(), std::uint64_t{kMegabyte} * kOutRate);
  std::vector<float> out(2 * kOutRate);
  // The filter reaches 40 source frames either side: the mean holds once
  // the silence before the start point has passed.
  struct Case {
    std::uint64_t sourceFrame;
    std::size_t seconds;  // mixed before the one looked at
    bool settled;
  };
  const Case cases[] = {
      {10, 50, true},             // well inside
      {kMegabyte - 3, 2, false},  // the last second of the buffer
      {kMegabyte - 1, 0, false},  // the last frame alone: one second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sourceFrame);
    voice.Seek(c.sourceFrame);
    ASSERT_EQ(voice.Frame(), c.sourceFrame * kOutRate);
    for (std::size_t s = 0; s < c.seconds; ++s) ASSERT_EQ(voice.MixInto(out.data(), kOutRate, 1.0f), kOutRate);
    std::fill(out.begin(), out.end(), 1.0f);
    ASSERT_EQ(voice.MixInto(out.data(), kOutRate, 2.0f), kOutRate);
    if (c.settled) {
      for (std::size_t i = 0; i < kOutRate; i += 997) EXPECT_NEAR(out[2 * i], 1.5f, 0.01f) << "frame " << i;
    }
    EXPECT_EQ(out[0], out[1]);
  }
  EXPECT_EQ(voice.MixInto(out.data(), kOutRate, 1.0f), 0u) << "nothing after the last frame";
}

TEST(LowRateBuffer, ADeviceBufferAtOneHertzFillsAndPlays) {
  ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
  AudioCloseDevice();
  IDirectSound* device = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
  ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  const WAVEFORMATEX format = Mono8(1);
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_STATIC;
  desc.dwBufferBytes = kMegabyte;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
  void* bytes = nullptr;
  DWORD length = 0;
  ASSERT_EQ(buffer->Lock(0, 0, &bytes, &length, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  ASSERT_EQ(length, kMegabyte);
  EXPECT_EQ(buffer->Unlock(bytes, length, nullptr, 0), DS_OK);
  EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
  buffer->Release();
  device->Release();
  AudioCloseDevice();
}

}  // namespace
