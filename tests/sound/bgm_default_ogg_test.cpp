// The default game's Ogg piece: written, listed as a music record, given to
// the options screen, and played whole by the Vox library.
#include <gtest/gtest.h>

#include "data/database.h"
#include "data/system_data.h"
#include "sound/vox_player.h"
#include "tests/sound/bgm_fixture.h"
#include "tools/default_ogg_music.h"

namespace {

TEST(DefaultOggMusic, IsARecordOfTheOptionsScreenThatPlaysEveryFrame) {
  ScopedGameFolder game;
  cDatabase database;
  cSystemData system;
  const std::size_t records = database.vecBgms.size();
  std::string error;
  ASSERT_TRUE(WriteDefaultOggMusic("", system, database, error)) << error;
  ASSERT_EQ(database.vecBgms.size(), records + 1);
  EXPECT_EQ(database.vecBgms.back().strFile, "bgm\\Options.ogg");
  EXPECT_EQ(database.vecBgms.back().nVolume, 100);
  EXPECT_EQ(system.vecSituationBgm[3], static_cast<std::int32_t>(records));

  FakeMusicOutput::rate = kDefaultOggRate;
  cVoxPlayer vox;
  ASSERT_EQ(vox.LoadDll(BuiltLibraryFolder(), FakeMusicOutput::Host()), 1);
  ASSERT_EQ(vox.CreatePlayers(1), 1);
  cBgmEntry entry;
  entry.SetPath(database.vecBgms.back().strFile);
  ASSERT_EQ(vox.Play(0, &entry, 0, 100), 1);
  const int frames = static_cast<int>(DefaultOggSamples().size());
  const std::vector<float> out = FakeMusicOutput::Pull(frames + 100, 1000.0f);
  // The phrase ends on a rest: its last sounding frame closes the 7th eighth.
  EXPECT_NE(out[2 * static_cast<std::size_t>(frames / 8 * 7 - 1)], 1000.0f);
  EXPECT_EQ(out[2 * static_cast<std::size_t>(frames)], 1000.0f) << "exactly the composed length";
  vox.Release();
}

TEST(DefaultOggMusic, KeepsAPieceTheOptionsScreenAlreadyHas) {
  ScopedGameFolder game;
  cDatabase database;
  cSystemData system;
  system.vecSituationBgm[3] = 1;
  std::string error;
  ASSERT_TRUE(WriteDefaultOggMusic("", system, database, error)) << error;
  EXPECT_EQ(system.vecSituationBgm[3], 1);
}

}  // namespace
