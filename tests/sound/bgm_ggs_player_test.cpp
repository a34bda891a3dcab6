// The MIDI player over our GuruGuruSMF4 library: when it serves at all, the
// master volume it sets, a piece played, looped, paused and stopped, and the
// SoundFont that loads behind the open.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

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
  const struct { int volume, master; } cases[] = {{100, 0}, {80, -26}, {50, -64}, {10, -115}, {0, -127}};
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

// The SoundFont loads on a thread of the library's that the test holds back
// before it loads, and whose end (its synthesiser there or failed) it waits for.
class HeldLoads {
 public:
  static void Hook(bool loaded) {
    std::unique_lock<std::mutex> lock(s_Mutex);
    if (loaded) {
      ++s_nFinished;
      s_Changed.notify_all();
    } else {
      s_Changed.wait(lock, [] { return !s_bHeld; });
    }
  }
  static void Hold(bool held) {
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_bHeld = held;
    s_Changed.notify_all();
  }
  static void WaitFinished(int loads) {
    std::unique_lock<std::mutex> lock(s_Mutex);
    s_Changed.wait(lock, [loads] { return s_nFinished >= loads; });
  }
  // Between tests, once every load a test started has finished.
  static void Reset() {
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_nFinished = 0;
  }

 private:
  static inline std::mutex s_Mutex;
  static inline std::condition_variable s_Changed;
  static inline bool s_bHeld = false;
  static inline int s_nFinished = 0;
};

// The program's kind of output: its pulls never wait for the SoundFont.
const MusicHostOutput kHeldHost{FakeMusicOutput::Rate, FakeMusicOutput::Add, FakeMusicOutput::Remove, nullptr, false,
                                HeldLoads::Hook};

class GgsSoundFontLoadTest : public GgsPlayerTest {
 protected:
  void SetUp() override {
    HeldLoads::Reset();
    GgsPlayerTest::SetUp();
  }
  // No load of this test's is left to run into the next.
  void TearDown() override {
    HeldLoads::Hold(false);
    WaitForLoads();
    GgsPlayerTest::TearDown();
  }
  // Each open on the held output starts a load.
  int InitHeld() {
    const int served = ggs.Init(folder, kHeldHost);
    m_nLoads += served;
    return served;
  }
  void WaitForLoads() const { HeldLoads::WaitFinished(m_nLoads); }
  // The piece at `volume` from its first sample, asked for once the SoundFont is in.
  std::vector<float> LoadedFirst(int volume) {
    EXPECT_EQ(InitHeld(), 1);
    WaitForLoads();
    EXPECT_EQ(ggs.Play(0, "note.mid", 1, volume), 1);
    std::vector<float> out = FakeMusicOutput::Pull(kHalfSecond);
    FreeGgs();
    return out;
  }

  // An output whose SoundFont has a SoundFont's header and nothing after it.
  const std::string brokenFont = game.File("broken.sf2");
  const MusicHostOutput brokenHost{FakeMusicOutput::Rate, FakeMusicOutput::Add, FakeMusicOutput::Remove,
                                   brokenFont.c_str(), true};

 private:
  int m_nLoads = 0;
};

TEST_F(GgsSoundFontLoadTest, APieceAskedForDuringTheLoadStartsFromItsFirstSampleAtItsVolume) {
  const std::vector<float> reference = LoadedFirst(50);
  ASSERT_TRUE(AnyNonZero(reference));
  HeldLoads::Hold(true);
  ASSERT_EQ(InitHeld(), 1) << "the open does not wait for the load";
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 50), 1);
  EXPECT_EQ(Status().state, GGS_PLAYING);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond))) << "silent until the SoundFont is in";
  EXPECT_EQ(Status().tick, 0);
  HeldLoads::Hold(false);
  WaitForLoads();
  EXPECT_EQ(FakeMusicOutput::Pull(kHalfSecond), reference);
}

TEST_F(GgsSoundFontLoadTest, APauseOrStopDuringTheLoadHoldsOnceItIsIn) {
  const struct {
    int pause;
    GgsPlayerState state;
  } cases[] = {{1, GGS_PAUSED}, {0, GGS_STOPPED}};
  for (const auto& c : cases) {
    HeldLoads::Hold(true);
    ASSERT_EQ(InitHeld(), 1);
    ASSERT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
    ggs.StopOrPause(c.pause);
    HeldLoads::Hold(false);
    WaitForLoads();
    EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond))) << c.pause;
    EXPECT_EQ(Status().state, c.state) << c.pause;
    EXPECT_EQ(Status().tick, 0) << c.pause;
    FreeGgs();
  }
}

// A close does not wait for the load, and what it loads is dropped with it.
TEST_F(GgsSoundFontLoadTest, AClosedDeviceLeavesItsLoadBehind) {
  HeldLoads::Hold(true);
  ASSERT_EQ(InitHeld(), 1);
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
  FreeGgs();
  EXPECT_TRUE(FakeMusicOutput::streams.empty());
  ASSERT_EQ(InitHeld(), 1) << "a new load beside the one still held";
  HeldLoads::Hold(false);
  WaitForLoads();
  EXPECT_EQ(Status().state, GGS_STOPPED) << "the piece went with the close";
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond)));
  ASSERT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
  EXPECT_TRUE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond)));
}

// Only its header is read at the open, so the device opens; its music stays silent.
TEST_F(GgsSoundFontLoadTest, ASoundFontThatFailsToLoadLeavesTheMusicSilent) {
  WriteText(brokenFont, std::string("RIFF\x04\0\0\0sfbk", 12) + "not a SoundFont's chunks");
  ASSERT_EQ(ggs.Init(folder, brokenHost), 1);
  EXPECT_EQ(ggs.Play(0, "note.mid", 1, 100), 1);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kHalfSecond)));
  EXPECT_EQ(Status().state, GGS_STOPPED);
  EXPECT_EQ(GgsPlay(1, 0, 0, 0, 0), kGgsDeviceError);
}

}  // namespace
