// The default game's Ogg piece: written, listed as a music record, given to
// the options screen, and played whole by the Vox library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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
  EXPECT_NE(out[2 * static_cast<std::size_t>(frames - 1)], 1000.0f) << "sounds to its last frame";
  EXPECT_EQ(out[2 * static_cast<std::size_t>(frames)], 1000.0f) << "exactly the composed length";
  vox.Release();
}

// Long enough to be music, and looped without a gap: no 50 ms stretch is
// quiet, the one across the loop's seam included, and the step from the
// last frame to the first is no larger than the piece's own steps.
TEST(DefaultOggMusic, IsMusicThatLoopsWithoutAGap) {
  const std::vector<float> s = DefaultOggSamples();
  const std::size_t n = s.size();
  EXPECT_GE(n, static_cast<std::size_t>(20 * kDefaultOggRate));
  constexpr std::size_t kWindow = kDefaultOggRate / 20;
  double quietest = 1e9, all = 0;
  for (std::size_t at = 0; at < n; at += kWindow / 2) {
    double sum = 0;
    for (std::size_t i = 0; i < kWindow; ++i) sum += double(s[(at + i) % n]) * s[(at + i) % n];
    quietest = std::min(quietest, std::sqrt(sum / kWindow));
  }
  for (const float v : s) all += double(v) * v;
  double largestStep = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) largestStep = std::max(largestStep, double(std::abs(s[i + 1] - s[i])));
  const double seam = std::abs(s.front() - s.back());
  std::printf("options piece: %.2f s, quietest 50 ms %.1f dB under its mean level, seam step %.4f, largest step %.4f\n",
              double(n) / kDefaultOggRate, 10 * std::log10(all / n / (quietest * quietest)), seam, largestStep);
  EXPECT_GE(quietest, 0.1 * std::sqrt(all / n)) << "no stretch 20 dB under the mean";
  EXPECT_LE(seam, largestStep);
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
