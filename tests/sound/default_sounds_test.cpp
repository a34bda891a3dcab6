// The default game's synthesised sound effects load, and the start's sound
// step brings them all up on the mixer.
#include "tools/default_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_EQ(wave.wfx.wBitsPerSample, 8);
    EXPECT_EQ(wave.vecData, DefaultSoundSamples(static_cast<int>(i)));
    EXPECT_TRUE(std::any_of(wave.vecData.begin(), wave.vecData.end(), [](std::uint8_t b) { return b != 128; }))
        << "not silence";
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
