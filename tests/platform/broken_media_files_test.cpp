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

TEST(LowRateBuffer, AMegabyteAtOneHertzMixesAnywhereFromItsBytes) {
  // Twelve days at the output rate: converted at once, 370 GB of floats.
  const StereoPcm pcm(Mono8(1), Alternating(kMegabyte), kOutRate);
  ASSERT_EQ(pcm.Frames(), std::uint64_t{kMegabyte} * kOutRate);
  struct Case {
    std::uint64_t frame;
    float value;
  };
  const Case cases[] = {
      {0, 0.0f},
      {kOutRate, 0.5f},
      {10ull * kOutRate + kOutRate / 2, 0.25f},  // halfway from sample 10 to 11
      {pcm.Frames() - 1, 0.5f},                  // the last sample, towards itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    float out[2] = {1.0f, 1.0f};
    pcm.MixInto(out, c.frame, 1, 2.0f);
    EXPECT_EQ(out[0], 1.0f + 2.0f * c.value);
    EXPECT_EQ(out[1], 1.0f + 2.0f * c.value);
  }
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
