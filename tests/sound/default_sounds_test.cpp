// The default game's synthesised sound effects load, the start's sound step
// brings them all up on the mixer, and they are made clean: no aliases, no
// clicks.
#include "tools/default_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/log.h"
#include "data/database.h"
#include "data/system_data.h"
#include "platform/audio/audio_device.h"
#include "sound/se.h"
#include "sound/se_sources.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(DefaultSounds, EverySystemAndDatabaseSoundIsALoadablePcmFile) {
  ScopedGameFolder folder;
  cSystemData system;
  cDatabase database;
  std::string error;
  ASSERT_TRUE(WriteDefaultSounds("", system, database, error)) << error;
  ASSERT_EQ(system.vecSystemSoundFiles.size(), 17u);
  ASSERT_GE(database.vecSounds.size(), 2u);
  EXPECT_EQ(database.vecSounds[0].strFile, "") << "record 0 is none";
  std::vector<std::string> files = system.vecSystemSoundFiles;
  for (std::size_t i = 1; i < database.vecSounds.size(); ++i) files.push_back(database.vecSounds[i].strFile);
  ASSERT_EQ(static_cast<int>(files.size()), DefaultSoundCount());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    WAVEDATA wave;
    ASSERT_TRUE(LoadWaveFile(files[i], wave));
    EXPECT_EQ(wave.wfx.nChannels, 1);
    EXPECT_EQ(wave.wfx.nSamplesPerSec, 22050u);
    EXPECT_EQ(wave.wfx.wBitsPerSample, 16);
    const std::vector<std::int16_t> samples = DefaultSoundSamples(static_cast<int>(i));
    ASSERT_EQ(wave.vecData.size(), 2 * samples.size());
    EXPECT_EQ(std::memcmp(wave.vecData.data(), samples.data(), wave.vecData.size()), 0) << "little-endian samples";
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; })) << "not silence";
  }
}

// The power of each bin of a Hann-windowed DFT, 0 .. n/2.
std::vector<double> PowerSpectrum(const std::vector<std::int16_t>& samples) {
  const std::size_t n = samples.size();
  std::vector<double> windowed(n);
  for (std::size_t i = 0; i < n; ++i)
    windowed[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n));
  std::vector<double> power(n / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) {
    double re = 0, im = 0;
    const double step = 2 * std::numbers::pi * static_cast<double>(k) / n;
    for (std::size_t i = 0; i < n; ++i) {
      re += windowed[i] * std::cos(step * static_cast<double>(i));
      im -= windowed[i] * std::sin(step * static_cast<double>(i));
    }
    power[k] = re * re + im * im;
  }
  return power;
}

// A steady tone of 0.2 s, whose harmonics fall on whole bins (5 Hz apart):
// what lies off them (a Hann lobe is 2 bins wide each side) is aliases and
// noise, in dB below what lies on them.
double NonHarmonicDb(Wave wave, int hz) {
  const std::vector<std::int16_t> tone = SynthesiseSound({wave, double(hz), double(hz), 200, 1, 0.5, false});
  const std::vector<double> power = PowerSpectrum(tone);
  const int binsPerHarmonic = hz / 5;
  double on = 0, off = 0;
  for (std::size_t k = 0; k < power.size(); ++k) {
    const int fromHarmonic = static_cast<int>(k) % binsPerHarmonic;
    const bool harmonic = std::min(fromHarmonic, binsPerHarmonic - fromHarmonic) <= 3;
    (harmonic ? on : off) += power[k];
  }
  return 10 * std::log10(on / off);
}

TEST(DefaultSounds, TonesHaveNoAliasesAtTheFilesRate) {
  const struct {
    Wave wave;
    int hz;
  } kTones[] = {{Wave::kSquare, 1000}, {Wave::kSquare, 1760}, {Wave::kSaw, 440}, {Wave::kSaw, 1400}};
  for (const auto& t : kTones) {
    SCOPED_TRACE(t.hz);
    const double db = NonHarmonicDb(t.wave, t.hz);
    std::printf("tone %s %d Hz: off-harmonic energy %.1f dB below the tone\n", t.wave == Wave::kSaw ? "saw" : "square",
                t.hz, db);
    EXPECT_GE(db, 50.0);
  }
}

// Every sound starts from silence and ends in it: the first and last samples
// are silence, no step within 4 samples of either end passes 1 % of full
// scale, and the steps of the first and last millisecond stay under a
// third of the wave's own largest step in its middle.
TEST(DefaultSounds, EverySoundRisesAndFallsWithoutAClick) {
  constexpr std::size_t kEdge = kDefaultSoundRate / 1000;
  for (int i = 0; i < DefaultSoundCount(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::int16_t> s = DefaultSoundSamples(i);
    ASSERT_GT(s.size(), 4 * kEdge);
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), 0);
    const auto largestStep = [&s](std::size_t from, std::size_t to) {
      int largest = 0;
      for (std::size_t k = from; k + 1 < to; ++k) largest = std::max(largest, std::abs(s[k + 1] - s[k]));
      return largest;
    };
    const int body = largestStep(kEdge, s.size() - kEdge);
    const int edges = std::max(largestStep(0, kEdge), largestStep(s.size() - kEdge, s.size()));
    const int ends = std::max(largestStep(0, 5), largestStep(s.size() - 5, s.size()));
    std::printf("sound %d: largest step in its last 4 samples %d, its edge ms %d, its body %d (of 32767)\n", i, ends,
                edges, body);
    EXPECT_LE(ends, 327);
    EXPECT_LE(edges * 3, body);
  }
}

}  // namespace

namespace {

class StartSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorLogInit(1, "EC_Game.txt");
    std::string error;
    ASSERT_TRUE(WriteDefaultSounds("", m_system, m_database, error)) << error;
    AudioCloseDevice();
  }
  void TearDown() override {
    ReleaseDirectSound();
    AudioCloseDevice();
    g_SoundSlots.clear();
    g_SeSources.clear();
    ErrorLogInit(0, "EC_Game.txt");
  }
  std::string ErrorLog() const { return ReadText(m_folder.File("EC_Game.txt")); }

  ScopedGameFolder m_folder;
  cSystemData m_system;
  cDatabase m_database;
};

TEST_F(StartSoundsTest, DefaultGameStartsEverySlotOnTheMixer) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ASSERT_TRUE(StartSoundEffects(nullptr, m_system.vecSystemSoundFiles, m_database.vecSounds, 7));
  EXPECT_NE(ErrorLog().find("DSCreate"), std::string::npos);
  ASSERT_EQ(static_cast<int>(g_SoundSlots.size()), 16 + static_cast<int>(m_database.vecSounds.size()));
  for (std::size_t i = 0; i < g_SoundSlots.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_SoundSlots[i].nCopies, 1);
    ASSERT_FALSE(g_SoundSlots[i].vecBuffers.empty());
    EXPECT_NE(g_SoundSlots[i].vecBuffers[0], nullptr);
    EXPECT_EQ(GetSeVolume(g_SoundSlots[i], 0), -150) << "level 7";
  }
  EXPECT_EQ(ErrorLog().find("失敗"), std::string::npos);
}

TEST_F(StartSoundsTest, NoSoundDeviceEndsTheStart) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
  EXPECT_FALSE(StartSoundEffects(nullptr, m_system.vecSystemSoundFiles, m_database.vecSounds, 7));
  EXPECT_NE(ErrorLog().find("DIRECTSOUNDCREATE_ERR!"), std::string::npos);
  EXPECT_NE(ErrorLog().find("DS_Init失敗！"), std::string::npos);
  EXPECT_EQ(ErrorLog().find("DSCreate"), std::string::npos);
}

}  // namespace
