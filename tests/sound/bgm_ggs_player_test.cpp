// The MIDI player over our GuruGuruSMF4 library: when it serves at all, the
// master volume it sets, and a piece played, looped, paused and stopped.
#include <gtest/gtest.h>

#include "sound/ggs_player.h"
#include "tests/sound/bgm_fixture.h"

namespace {

constexpr int kHalfSecond = 22050;
// Cut notes fade out within the synthesiser's next block; this is ample.
constexpr int kCutFrames = 1024;

class GgsPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeMusicOutput::rate = 44100;
    WriteText(game.File("note.mid"), OneNoteSmf());
    folder = MakeLibraryFolder(game, "lib", {{"GuruGuruSMF4.so", "GuruGuruSMF4.so"}});
  }
  void TearDown() override { FreeGgs(); }
  static GgsPlayerStatus Status() {
    GgsPlayerStatus s{-1, -1, -1, -1, -1};
    GgsGetPlayerStatus(&s, sizeof s);
    return s;
  }

  ScopedGameFolder game;
  std::string folder;
  cGgsPlayer ggs;
};

TEST_F(GgsPlayerTest, ServesOnlyWhenTheLibraryLoadsAndItsDeviceOpens) {
  const std::string empty = MakeLibraryFolder(game, "empty", {});
  const std::string noOpen = MakeLibraryFolder(game, "wrong", {{"Vox.so", "GuruGuruSMF4.so"}});
  const struct {
    std::string folder;
    const MusicHostOutput& host;
    int init;
    bool loaded;
    const char* why;
  } cases[] = {
      {empty, FakeMusicOutput::Host(), 0, false, "no library"},
      {noOpen, FakeMusicOutput::Host(), 0, true, "no GGS4OpenDevice: the wrapper gives 15"},
      {folder, FakeMusicOutput::NoFontHost(), 0, true, "no SoundFont: the device fails, the library stays"},
      {folder, FakeMusicOutput::Host(), 1, true, "library and device"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ggs.Init(c.folder, c.host), c.init) << c.why;
    EXPECT_EQ(GgsIsLoaded(), c.loaded) << c.why;
    FreeGgs();
  }
  EXPECT_EQ(GgsOpenDevice(-1, 0), kGgsNoEntry) << "unloaded";
  EXPECT_EQ(GgsAddListFromFileA("x", 0, 0), kGgsNoEntry);
  EXPECT_EQ(GgsPlay(0, 0, 0, 0, 0), kGgsNoEntry);
}

// At start-up the music comes before the output opens.
TEST_F(GgsPlayerTest, ADeviceOpenedBeforeTheOutputTakesItsRateAtTheFirstPiece) {
  FakeMusicOutput::rate = 0;
  ASSERT_EQ(ggs.Init(folder, FakeMusicOutput::Host()), 1);
  FakeMusicOutput::rate = 22050;
  ASSERT_EQ(ggs.Play(0, "note.mid", 0, 100), 1);
  FakeMusicOutput::Pull(22050 / 4);
  EXPECT_EQ(Status().tick, 239) << "5512 frames at 22050 per second are 239.9 ticks; at 44100 they would be 119";
}

TEST_F(GgsPlayerTest, LoadingTwiceKeepsTheFirstLibraryAndFreeingUnloadsOnce) {
  EXPECT_EQ(LoadGgs(folder, FakeMusicOutput::Host()), 0);
  EXPECT_EQ(LoadGgs("/nowhere/", FakeMusicOutput::Host()), 0) << "already loaded";
  EXPECT_EQ(FreeGgs(), 1);
  EXPECT_EQ(FreeGgs(), 0);
}

TEST_F(GgsPlayerTest, TheMasterVolumeIsTheTruncatedPercentOf127Minus127) {
  ASSERT_EQ(ggs.Init(folder, FakeMusicOutput::Host()), 1);
  const struct {
    int volume, master;
  } cases[] = {{100, 0}, {80, -26}, {50, -64}, {10, -115}, {0, -127}};
  for (const auto& c : cases) {
    ASSERT_EQ(ggs.Play(0, "note.mid", 0, c.volume), 1);
    EXPECT_EQ(ggs.MasterVolume(), c.master) << c.volume;
  }
  EXPECT_EQ(ggs.CurrentKey(), 0);
}

// The volume goes with the piece: a silent piece after a loud one has not a
// sample at the old loudness, and the loudness is back with the next piece.
TEST_F(GgsPlayerTest, ANewPiecesVolumeHoldsFromItsFirstSample) {
  ASSERT_EQ(ggs.Init(folder, FakeMusicOutput::Host()), 1);
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
  ASSERT_TRUE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond / 2)));
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 0), 1);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond))) << "volume 0 is silent from its first sample";
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
  EXPECT_TRUE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond / 2)));
}

TEST_F(GgsPlayerTest, OnlyAnExactMidExtensionThatTheLibraryAcceptsStarts) {
  ASSERT_EQ(ggs.Init(folder, FakeMusicOutput::Host()), 1);
  WriteText(game.File("note.MID"), OneNoteSmf());
  WriteText(game.File("text.mid"), "not a MIDI file");
  for (const char* path : {"note.MID", "note.Mid", "text.mid", "missing.mid", "note"})
    EXPECT_EQ(ggs.Play(0, path, 0, 100), 0) << path;
  EXPECT_EQ(ggs.Play(0, "NOTE.mid", 0, 100), 1) << "the file is found whatever the case of its name";
}

TEST_F(GgsPlayerTest, APiecePlaysLoopsPausesAndStops) {
  ASSERT_EQ(ggs.Init(folder, FakeMusicOutput::Host()), 1);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(1024))) << "silent before any piece";
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
  EXPECT_TRUE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond / 2)));
  EXPECT_EQ(Status().state, GGS_PLAYING);
  FakeMusicOutput::Pull(3 * kHalfSecond);
  EXPECT_EQ(Status().state, GGS_PLAYING) << "a looping piece goes on past its end";
  EXPECT_LT(Status().tick, 480);

  ggs.StopOrPause(1);
  EXPECT_EQ(Status().state, GGS_PAUSED);
  const int pausedAt = Status().tick;
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond))) << "a pause is silent at once";
  EXPECT_EQ(Status().tick, pausedAt);

  ggs.StopOrPause(0);
  EXPECT_EQ(Status().state, GGS_STOPPED);
  FakeMusicOutput::Pull(kCutFrames);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond))) << "silent once the notes are cut";
}

TEST_F(GgsPlayerTest, AStopWhilePlayingCutsTheNotes) {
  ASSERT_EQ(ggs.Init(folder, FakeMusicOutput::Host()), 1);
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
  FakeMusicOutput::Pull(kHalfSecond / 2);
  ggs.StopOrPause(0);
  EXPECT_EQ(Status().state, GGS_STOPPED);
  FakeMusicOutput::Pull(kCutFrames);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond)));
}

TEST_F(GgsPlayerTest, APieceWithoutLoopEndsByItself) {
  ASSERT_EQ(ggs.Init(folder, FakeMusicOutput::Host()), 1);
  ASSERT_EQ(ggs.Play(0, "note.mid", 0, 100), 1);
  FakeMusicOutput::Pull(kHalfSecond / 2);
  EXPECT_EQ(Status().state, GGS_PLAYING);
  FakeMusicOutput::Pull(3 * kHalfSecond);
  EXPECT_EQ(Status().state, GGS_STOPPED);
}

}  // namespace
