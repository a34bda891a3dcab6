// The Ogg player over our Vox library: what it plays, how it loops and ends,
// the volume it leaves behind, and the missing-library case.
#include <gtest/gtest.h>

#include "core/error_box.h"
#include "sound/vox_player.h"
#include "tests/sound/bgm_fixture.h"

namespace {

// Plays short tones of known length through the library and counts or compares the samples it
// renders, so length, looping, gain and resampling are checked exactly. Load must come before a
// play, since it loads the library and then makes the slot. Output appears only when a test pulls
// it, and each pull goes on where the last one ended. The box recorder stays installed until the
// player is released.
class RecordingBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return true; }
  int Show(const char* text, const char*, UINT) override {
    shown.emplace_back(text);
    return IDOK;
  }
  std::vector<std::string> shown;
};

constexpr int kToneFrames = 4410;  // a tenth of a second at the output rate
// Far outside the tone's range of about 0.1 to 0.5, so a frame still equal to it was not written.
constexpr float kFill = 1000.0f;

class VoxPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeMusicOutput::rate = 44100;
    WriteText(game.File("tone.ogg"), ToneOgg(kToneFrames, 44100));
    folder = MakeLibraryFolder(game, "lib", {{"Vox.so", "Vox.so"}});
    InstallFullScreenBoxes(&boxes);
  }
  void TearDown() override {
    vox.Release();
    InstallFullScreenBoxes(nullptr);
  }
  // A player with one slot, ready to play.
  void Load() {
    ASSERT_EQ(vox.LoadDll(folder, FakeMusicOutput::Host()), 1);
    ASSERT_EQ(vox.CreatePlayers(1), 1);
  }
  int Play(int loop, int volume) {
    entry.SetPath("tone.ogg");
    return vox.Play(0, &entry, loop, volume);
  }
  // How many frames of a pull over kFill the piece wrote into.
  static int WrittenFrames(const std::vector<float>& out) {
    // Looks at the left sample of each frame and stops at the first untouched one, so it measures
    // the unbroken run from the start of the pull.
    int n = 0;
    while (2 * static_cast<std::size_t>(n) < out.size() && out[2 * static_cast<std::size_t>(n)] != kFill) ++n;
    return n;
  }

  ScopedGameFolder game;
  std::string folder;
  RecordingBoxes boxes;
  cVoxPlayer vox;
  cBgmEntry entry;
};

TEST_F(VoxPlayerTest, APieceWithoutLoopPlaysEveryFrameOnceThenFallsSilent) {
  Load();
  ASSERT_EQ(Play(0, 100), 1);
  EXPECT_EQ(vox.CurrentSlot(), 0);
  const std::vector<float> out = FakeMusicOutput::Pull(2 * kToneFrames, kFill);
  EXPECT_EQ(WrittenFrames(out), kToneFrames) << "the decoded piece is exactly as long as the encoded one";
  EXPECT_EQ(out[1], out[0]) << "mono goes to both sides";
  // A fresh pull after the end stays untouched too: the piece does not start over.
  EXPECT_EQ(WrittenFrames(FakeMusicOutput::Pull(100, kFill)), 0);
}

TEST_F(VoxPlayerTest, AnEndlessLoopRepeatsThePieceSeamlessly) {
  Load();
  ASSERT_EQ(Play(1, 100), 1);
  // 13247 frames, which ends 17 frames into the fourth pass and so crosses the seam three times.
  const std::vector<float> out = FakeMusicOutput::Pull(3 * kToneFrames + 17, kFill);
  EXPECT_EQ(WrittenFrames(out), 3 * kToneFrames + 17);
  for (std::size_t i : {0u, 1000u, 4409u})
    EXPECT_EQ(out[2 * (i + kToneFrames)], out[2 * i]) << "pass 2 repeats pass 1 at frame " << i;
}

TEST_F(VoxPlayerTest, TheVolumeScalesEverySampleAndFullVolumeKeepsTheLastOne) {
  Load();
  ASSERT_EQ(Play(0, 100), 1);
  // Pulled over zeros and for exactly one pass, so the buffers hold the bare samples and can be
  // compared one by one.
  const std::vector<float> full = FakeMusicOutput::Pull(kToneFrames);
  ASSERT_EQ(Play(0, 50), 1);
  const std::vector<float> half = FakeMusicOutput::Pull(kToneFrames);
  ASSERT_EQ(Play(0, 100), 1);
  const std::vector<float> again = FakeMusicOutput::Pull(kToneFrames);
  // Computed in float just as written, because the comparison below is exact and a plain 0.5f
  // might differ in the last bit.
  const float gain = 50 * 0.01f;
  // These index samples, not frames: 8818 is 2 * 4409, the left side of the last frame.
  for (std::size_t i : {0u, 2000u, 8818u}) {
    EXPECT_EQ(half[i], full[i] * gain);
    // A piece at 100 % after one at 50 % stays at 50 %: the game has always
    // played it so.
    EXPECT_EQ(again[i], half[i]);
  }
  ASSERT_EQ(Play(0, 0), 1);
  EXPECT_FALSE(AnyNonZero(FakeMusicOutput::Pull(kToneFrames))) << "volume 0 sets 0.0";
}

TEST_F(VoxPlayerTest, StopSilencesThePieceAndForgetsTheSlot) {
  Load();
  ASSERT_EQ(Play(1, 100), 1);
  FakeMusicOutput::Pull(100);
  vox.Stop();
  EXPECT_EQ(vox.CurrentSlot(), -1);
  EXPECT_EQ(WrittenFrames(FakeMusicOutput::Pull(100, kFill)), 0);
  // A second stop with no current slot is harmless and leaves -1.
  vox.Stop();
  EXPECT_EQ(vox.CurrentSlot(), -1);
}

TEST_F(VoxPlayerTest, AFileThatDoesNotOpenFailsAndClearsTheCurrentSlot) {
  Load();
  ASSERT_EQ(Play(1, 100), 1);
  WriteText(game.File("broken.ogg"), "OggS but not really");
  const struct {
    const char* path;
    int result;
    int current;
  } cases[] = {{"", 0, 0}, {"missing.ogg", 0, -1}, {"broken.ogg", 0, -1}};
  for (const auto& c : cases) {
    cBgmEntry e;
    e.SetPath(c.path);
    EXPECT_EQ(vox.Play(0, &e, 0, 100), c.result) << c.path;
    EXPECT_EQ(vox.CurrentSlot(), c.current) << c.path << ": an empty path changes nothing";
  }
  EXPECT_EQ(vox.Play(0, nullptr, 0, 100), 0);
}

TEST_F(VoxPlayerTest, AGamePathFindsTheFileWhateverTheCaseOfItsName) {
  Load();
  std::filesystem::create_directories(game.File("bgm"));
  WriteText(game.File("bgm/Theme.OGG"), ToneOgg(kToneFrames, 44100));
  // Differs from the file on disk in the case of folder, name and extension, and in its separator.
  entry.SetPath("BGM\\theme.ogg");
  EXPECT_EQ(vox.Play(0, &entry, 0, 100), 1);
}

TEST_F(VoxPlayerTest, AnotherFileRateIsResampledToTheOutput) {
  Load();
  // 8820 frames at 88200 per second last a tenth of a second, which is 4410 frames at the output's
  // 44100.
  WriteText(game.File("tone.ogg"), ToneOgg(2 * kToneFrames, 88200));
  ASSERT_EQ(Play(0, 100), 1);
  const std::vector<float> out = FakeMusicOutput::Pull(2 * kToneFrames, kFill);
  EXPECT_EQ(WrittenFrames(out), kToneFrames) << "every second frame of the double-rate file";
}

TEST_F(VoxPlayerTest, PlayersAreMadePerSlotAndRemadeWithoutLeaking) {
  Load();
  // The stream joins the output when the slot is made, before any piece is played.
  EXPECT_EQ(FakeMusicOutput::streams.size(), 1u);
  ASSERT_EQ(vox.CreatePlayers(2), 1);
  EXPECT_EQ(FakeMusicOutput::streams.size(), 2u) << "the old objects were destroyed first";
  EXPECT_EQ(vox.Release(), 1);
  // The output keeps plain pointers, so each stream must have left it by the time its player is
  // gone.
  EXPECT_TRUE(FakeMusicOutput::streams.empty());
  EXPECT_FALSE(vox.IsLoaded());
  EXPECT_EQ(vox.Release(), 0) << "nothing left to unload";
}

TEST_F(VoxPlayerTest, AMissingLibraryOrEntryPointShowsTheBox) {
  const std::string empty = MakeLibraryFolder(game, "empty", {});
  // A real library under the wrong name: the file is found, but the Vox entry points are not in
  // it.
  const std::string wrong = MakeLibraryFolder(game, "wrong", {{"GuruGuruSMF4.so", "Vox.so"}});
  for (const std::string& f : {empty, wrong}) {
    cVoxPlayer missing;
    EXPECT_EQ(missing.LoadDll(f, FakeMusicOutput::Host()), 0) << f;
  }
  // One box for each failed load, with the same text for both causes.
  EXPECT_EQ(boxes.shown, (std::vector<std::string>(2, "oggの初期化に失敗！")));
}

}  // namespace
