// The real mixer end to end: a known WAV played through the sound slots at
// every volume step, captured by SDL's disk audio driver, holds the expected
// samples; and with no sound device the start fails as it must.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>

#include "core/log.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_stream.h"
#include "platform/audio/pcm_convert.h"
#include "sound/se.h"
#include "tests/platform/scoped_env.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// Counts the frames the mixer has produced and wakes a waiter at a target.
class FrameCounter : public IAudioStream {
 public:
  void Render(float*, int frames) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nFrames += static_cast<std::uint64_t>(frames);
    m_cv.notify_all();
  }
  std::uint64_t Frames() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFrames;
  }
  // A safety bound only: the mixer runs on its own, the wait ends long before.
  bool WaitFor(std::uint64_t frames) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_nFrames >= frames; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::uint64_t m_nFrames = 0;
};

// 8-bit mono at 22050 Hz; the first sample is not silence so the capture can
// be lined up on it.
std::vector<std::uint8_t> KnownSamples() {
  std::vector<std::uint8_t> s;
  for (int k = 0; k < 100; ++k) s.push_back(static_cast<std::uint8_t>((k * 53 + 40) % 256));
  return s;
}

// The samples of a WAV file at 44100 Hz, left and right, as the conversion
// makes them.
std::vector<float> Converted(const std::string& path) {
  WAVEDATA wave;
  EXPECT_TRUE(LoadWaveFile(path, wave));
  return ConvertPcmToStereo(wave.wfx, wave.vecData.data(), wave.vecData.size(), 44100);
}

// Captures the mixer's output in a file through SDL's disk driver. Each step
// (plays and volumes) runs between two callbacks, once the sound before has
// ended; the capture is lined up on the first step's first sample, so the
// first step must start with a sound at full volume.
class SeMixTest : public ::testing::Test {
 protected:
  void SetUp() override { AudioCloseDevice(); }
  void TearDown() override {
    ReleaseDirectSound();
    AudioCloseDevice();
  }
  // Slot i plays the known wave with copies[i] copies.
  void StartMixer(const std::vector<int>& copies) {
    WriteText(m_folder.File("a.wav"), wave_bytes::Wave(1, 22050, 8, wave_bytes::Bytes(KnownSamples())));
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    ASSERT_EQ(AudioSampleRate(), 44100);
    for (int n : copies) m_sources.push_back({"a.wav", n, 0, 1});
    m_slots.assign(m_sources.size(), cSoundSlot());
    CreateSeSlots(m_slots, m_sources, 0);
    for (const cSoundSlot& slot : m_slots) ASSERT_TRUE(slot.bCreated);
  }
  // Runs the steps; m_out gets the capture, m_starts each step's first frame in it.
  void Capture(const std::vector<std::function<void()>>& steps) {
    FrameCounter counter;
    AudioAddStream(&counter);
    std::vector<std::uint64_t> starts;
    for (const auto& step : steps) {
      std::uint64_t start;
      {
        AudioLock lock;  // between two callbacks: the plays begin at this frame
        step();
        start = counter.Frames();
      }
      starts.push_back(start);
      ASSERT_TRUE(counter.WaitFor(start + kLength + 2048));
    }
    const std::uint64_t end = counter.Frames();
    AudioRemoveStream(&counter);
    ReleaseDirectSound();
    AudioCloseDevice();
    const std::string bytes = ReadText(m_folder.File("out.raw"));
    m_out.assign(bytes.size() / sizeof(float), 0.0f);
    std::memcpy(m_out.data(), bytes.data(), m_out.size() * sizeof(float));
    // The driver may write silence before the first callback.
    std::size_t first = 0;
    while (first < m_out.size() && m_out[first] == 0.0f) ++first;
    ASSERT_LT(first, m_out.size());
    ASSERT_EQ(first % 2, 0u);
    const std::uint64_t origin = first / 2 - starts[0];
    ASSERT_GE(m_out.size() / 2, origin + end - 1024) << "the capture holds every frame mixed";
    for (std::uint64_t start : starts) m_starts.push_back(origin + start);
    m_starts.push_back(origin + end);
  }
  // Step i's frames hold the wave times `gain` within `tolerance`, then
  // silence up to the next step.
  void ExpectStep(std::size_t i, double gain, double tolerance) {
    const std::vector<float> expected = Converted("a.wav");
    ASSERT_EQ(expected.size(), 2 * kLength);
    const std::uint64_t at = m_starts[i];
    for (std::uint64_t f = 0; f < 2 * kLength; ++f) {
      const float got = m_out[2 * at + f];
      if (tolerance == 0)
        ASSERT_EQ(got, expected[f] * static_cast<float>(gain)) << "frame " << f / 2;
      else
        ASSERT_NEAR(got, expected[f] * gain, tolerance) << "frame " << f / 2;
    }
    for (std::uint64_t f = at + kLength; f < m_starts[i + 1] && 2 * f < m_out.size(); ++f)
      ASSERT_EQ(m_out[2 * f], 0.0f) << "frame " << f;
  }

  static constexpr std::uint64_t kLength = 200;  // output frames of one play
  ScopedGameFolder m_folder;
  ScopedEnv m_driver{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv m_file{"SDL_DISKAUDIOFILE", m_folder.File("out.raw")};
  ScopedEnv m_delay{"SDL_DISKAUDIODELAY", "1"};
  std::vector<cSeSource> m_sources;
  std::vector<cSoundSlot> m_slots;
  std::vector<float> m_out;
  std::vector<std::uint64_t> m_starts;
};

TEST_F(SeMixTest, CapturedOutputHoldsTheWaveAtEveryVolumeStep) {
  StartMixer({1});
  // Level 10 first as the marker, then every step.
  std::vector<int> levels = {10};
  for (int level = 0; level <= 10; ++level) levels.push_back(level);
  std::vector<std::function<void()>> steps;
  for (int level : levels)
    steps.push_back([this, level] {
      SetSeVolume(m_slots[0], 0, SeVolumeOfLevel(level), false);
      PlaySe(m_slots[0], 0);
    });
  Capture(steps);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int level = levels[i];
    SCOPED_TRACE(testing::Message() << "play " << i << " level " << level);
    if (level == 0 || level == 10)
      ExpectStep(i, level == 10 ? 1.0 : 0.0, 0);  // exact: gain 1 or silence
    else
      ExpectStep(i, std::pow(10.0, SeVolumeOfLevel(level) / 2000.0), 1.0 / 32768);  // one 16-bit step
  }
}

TEST_F(SeMixTest, OneCopyRestartsWhileSeveralCopiesOverlap) {
  StartMixer({1, 3});
  auto playThrice = [this](int slot) {
    return [this, slot] {
      for (int i = 0; i < 3; ++i) PlaySe(m_slots[static_cast<std::size_t>(slot)], 0);
    };
  };
  Capture({playThrice(0), playThrice(1)});
  {
    SCOPED_TRACE("one copy");
    ExpectStep(0, 1.0, 0);
  }
  {
    SCOPED_TRACE("three copies share the samples and add up");
    ExpectStep(1, 3.0, 0);
  }
}

TEST_F(SeMixTest, NoSoundDeviceFailsTheStartWithTheDeviceLine) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  ErrorLogInit(1, "EC_Game.txt");
  ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
  EXPECT_FALSE(DS_Init(nullptr, 22050, 8, 1));
  EXPECT_NE(ReadText(m_folder.File("EC_Game.txt")).find("DIRECTSOUNDCREATE_ERR!"), std::string::npos);
  std::vector<cSoundSlot> slots(1);
  EXPECT_EQ(CreateSeSlots(slots, {{"a.wav", 1, 0, 1}}, 0), 1);
  EXPECT_FALSE(slots[0].bCreated) << "no device: slots stay untouched";
  ErrorLogInit(0, "EC_Game.txt");
}

}  // namespace
