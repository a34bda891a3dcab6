// The default stage played by the real program from scripted keys: the two
// banners after the opening fade, walking, the pause menu, a death in the
// pit, a clear at the goal flag and the same stage again after it, judged by
// the frame hashes and the pixels of dumped frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/database.h"
#include "data/stage.h"
#include "platform/gdi/gdi.h"
#include "platform/video/png_file.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/default_pictures.h"
#include "tools/default_stage.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The frame numbers the default stage gives: a fade-in of 16 frames at
// 6 degrees a frame, each banner standing 79 frames, play from the frame
// after the 159th banner call.
constexpr int kLastFadeFrame = 16;
constexpr int kStageBannerFrame = 17;
constexpr int kStartBannerFrame = 96;
constexpr int kNoBannerFrame = 175;
constexpr int kFirstPlayFrame = 176;

// Places on Word.bmp and on the screen.
struct WordArea {
  int sx, sy, w, h, x, y;
};
constexpr WordArea kStageWord{0, 0, 128, 32, 256, 224};
constexpr WordArea kStartWord{160, 0, 80, 32, 280, 224};
constexpr WordArea kResultWord{0, 64, 128, 32, 256, 192};

// The jumps of the walk to the goal: over the pit, over the walker, onto the
// step (the button held longer jumps higher).
constexpr const char* kJumps = "305-325 Z\n432-452 Z\n585-605 Z\n";

class PlayStage : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
    ASSERT_TRUE(LoadBitmapFile("bmp\\Word.bmp", m_Word, error)) << error;
  }

  Hashes Play(const std::string& script, int frames, const std::vector<int>& dumps = {}) {
    const std::string hashFile = "hashes.txt";
    WriteText(m_Folder.File("keys.txt"), script);
    ProgramOptions o;
    o.args = {"--fast", "--frames", std::to_string(frames), "--input", "keys.txt", "--hash", hashFile};
    for (const int d : dumps) {
      o.args.push_back("--dump-frame");
      o.args.push_back(std::to_string(d) + ":" + DumpName(d));
    }
    o.args.push_back(kDefaultStagePath);
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Hashes out = Hashes::FromFile(ReadText(m_Folder.File(hashFile)));
    EXPECT_EQ(static_cast<int>(out.lines.size()), frames);
    return out;
  }

  Frame Dumped(int frame) const {
    Frame f;
    int width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(ReadPng(m_Folder.File(DumpName(frame)), f.pixels, width, height, error)) << error;
    EXPECT_EQ(width * height, kWidth * kHeight);
    f.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    return f;
  }

  // What the stage's background layers show with nothing in front of them,
  // the view `scroll` dots from the stage's left edge: each layer's picture
  // tiled from its share of the scroll, the first opaque, each next one
  // over it where it is not the transparent colour.
  Frame Backdrop(int scroll) const {
    Frame f;
    f.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
    bool first = true;
    for (const cBgLayer& layer : DefaultStage(cDatabase()).vecBgLayers) {
      if (layer.bFill) {
        f.pixels.assign(f.pixels.size(), RgbOf(static_cast<std::uint8_t>(layer.nFillColour)));
        first = false;
        continue;
      }
      DIBSECTION_DATA picture;
      std::string error;
      EXPECT_TRUE(LoadBitmapFile(layer.strImage.c_str(), picture, error)) << error;
      if (picture.width <= 0 || picture.height <= 0) continue;
      const int origin = static_cast<int>(scroll * layer.dScrollX);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const std::uint8_t index = picture.PixelIndex((x + origin) % picture.width, y % picture.height);
          if (first || index != kClear) f.pixels[static_cast<std::size_t>(y) * kWidth + x] = RgbOf(index);
        }
      first = false;
    }
    return f;
  }

  // Pixels of the area that do not show the word there (its transparent
  // dots show the backdrop); 0 when the word stands in full.
  int WordMisses(const Frame& f, const Frame& back, const WordArea& a) const {
    int misses = 0;
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x) {
        const std::uint8_t index = m_Word.PixelIndex(a.sx + x, a.sy + y);
        const std::uint32_t want = index == kClear ? back.At(a.x + x, a.y + y) : m_Word.PixelRgb(a.sx + x, a.sy + y);
        misses += f.At(a.x + x, a.y + y) != want;
      }
    return misses;
  }

  // Pixels of the area that are not the backdrop.
  static int NotBackdrop(const Frame& f, const Frame& back, int x0, int y0, int w, int h) {
    int count = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) count += f.At(x, y) != back.At(x, y);
    return count;
  }

  // Whether two frames agree on an area.
  static bool SameArea(const Frame& a, const Frame& b, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  }

  // The hero's left edge on a row through its body, left of the coin (which
  // starts at x 262), over the backdrop of the stage's start; -1 when it is
  // not there.
  static int HeroLeft(const Frame& f, const Frame& back) {
    for (int x = 0; x < 250; ++x)
      if (f.At(x, 395) != back.At(x, 395)) return x;
    return -1;
  }

  // A colour of the game palette, which Word.bmp carries.
  std::uint32_t RgbOf(std::uint8_t index) const {
    const RGBQUAD& q = m_Word.colors.at(index);
    return static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
  }

 private:
  static std::string DumpName(int frame) { return "frame" + std::to_string(frame) + ".png"; }

  ScopedGameFolder m_Folder;
  DIBSECTION_DATA m_Word;
};

// The time digits at the top of the screen.
constexpr int kTimeX = 256, kTimeY = 20, kTimeW = 128, kTimeH = 40;

TEST_F(PlayStage, TheStageBannerAndTheStartBannerStand79FramesEachThenPlayBegins) {
  // Right is held from the start: only the play reads it.
  const Hashes h = Play("1-236 Right\n", 236,
                        {kStageBannerFrame, kStartBannerFrame, kNoBannerFrame, kFirstPlayFrame, 220, 234, 235});
  EXPECT_EQ(h.Stretch(kStageBannerFrame), std::make_pair(kStageBannerFrame, kStartBannerFrame - 1));
  EXPECT_EQ(h.Stretch(kStartBannerFrame), std::make_pair(kStartBannerFrame, kNoBannerFrame - 1));
  // The last banner call shows the stage as the fade left it, with no word.
  EXPECT_EQ(h.Hash(kNoBannerFrame), h.Hash(kLastFadeFrame));
  EXPECT_NE(h.Hash(kFirstPlayFrame), h.Hash(kNoBannerFrame));

  const Frame back = Backdrop(0);
  EXPECT_EQ(WordMisses(Dumped(kStageBannerFrame), back, kStageWord), 0);
  EXPECT_EQ(WordMisses(Dumped(kStartBannerFrame), back, kStartWord), 0);
  const Frame bare = Dumped(kNoBannerFrame);
  EXPECT_EQ(NotBackdrop(bare, back, kStageWord.x, kStageWord.y, kStageWord.w, kStageWord.h), 0);
  EXPECT_EQ(NotBackdrop(bare, back, kStartWord.x, kStartWord.y, kStartWord.w, kStartWord.h), 0);

  // The first play frame walks the hero 3 dots; the time counts down a
  // second after 60 play frames.
  const Frame first = Dumped(kFirstPlayFrame);
  EXPECT_EQ(HeroLeft(first, back), HeroLeft(bare, back) + 3);
  EXPECT_EQ(HeroLeft(Dumped(220), back), HeroLeft(bare, back) + 3 * (220 - kNoBannerFrame));
  EXPECT_TRUE(SameArea(first, Dumped(234), kTimeX, kTimeY, kTimeW, kTimeH));
  EXPECT_FALSE(SameArea(first, Dumped(235), kTimeX, kTimeY, kTimeW, kTimeH));
}

TEST_F(PlayStage, ThePauseMenuHoldsTheStageAndCancelGoesOnWhereItStopped) {
  constexpr int kFrames = 215, kPauseKey = 190, kCancelKey = 200;
  const Hashes walk = Play("1-215 Right\n", kFrames);
  // The pause key is read as held: one frame of it pauses once.
  const Hashes paused = Play("1-215 Right\n190 Space\n200 X\n", kFrames, {kPauseKey + 1});
  for (int n = 1; n < kPauseKey; ++n) ASSERT_EQ(paused.Hash(n), walk.Hash(n)) << "frame " << n;
  // The key's frame keeps the picture; the menu stands until the cancel
  // frame, which draws nothing either.
  EXPECT_EQ(paused.Hash(kPauseKey), walk.Hash(kPauseKey - 1));
  EXPECT_EQ(paused.Stretch(kPauseKey + 1), std::make_pair(kPauseKey + 1, kCancelKey));
  // The stage is hidden behind the menu; the cursor is on "resume".
  const Frame menu = Dumped(kPauseKey + 1);
  const Frame back = Backdrop(0);
  EXPECT_EQ(NotBackdrop(menu, back, 0, 0, kWidth, 260), 0);
  EXPECT_EQ(NotBackdrop(menu, back, 0, 330, kWidth, kHeight - 330), 0);
  EXPECT_EQ(menu.At(270, 280), RgbOf(Cube(0, 0, 2)));  // the box
  EXPECT_EQ(menu.At(270, 296), RgbOf(Cube(5, 5, 0)));  // the cursor, second row
  // Every frame after the cancel is the frame the walk had 11 frames earlier.
  const int held = kCancelKey - kPauseKey + 1;
  for (int n = kCancelKey + 1; n <= kFrames; ++n) EXPECT_EQ(paused.Hash(n), walk.Hash(n - held)) << "frame " << n;
}

TEST_F(PlayStage, FallingIntoThePitStartsTheStageAgainWithItsBanners) {
  constexpr int kInThePit = 342, kRestart = 404, kBannerFrames = 79;
  constexpr int kGroundTop = 416;  // row 13 of 32-dot blocks
  const Hashes h = Play("1-483 Right\n", kRestart + kBannerFrames, {kInThePit, kInThePit + 1});
  // Only in the pit does the hero come below the ground's top; a frame
  // later it has fallen out of the picture.
  const auto heroBelowGround = [this](const Frame& f) {
    int count = 0;
    for (int y = kGroundTop + 1; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) count += f.At(x, y) == RgbOf(Cube(5, 4, 3));
    return count;
  };
  EXPECT_GT(heroBelowGround(Dumped(kInThePit)), 0);
  EXPECT_EQ(heroBelowGround(Dumped(kInThePit + 1)), 0);
  // No lives are lost in a test play: the same banners as at the start,
  // without the opening fade.
  EXPECT_EQ(h.Stretch(kRestart), std::make_pair(kRestart, kRestart + kBannerFrames - 1));
  EXPECT_EQ(h.Hash(kRestart), h.Hash(kStageBannerFrame));
  EXPECT_EQ(h.Hash(kRestart + kBannerFrames), h.Hash(kStartBannerFrame));
}

TEST_F(PlayStage, TheGoalFlagClearsTheStageAndTheResultWaitsForTheDecideKey) {
  // Where the totals are shown, under the word; the view stands at the
  // stage's right end.
  constexpr int kGoalScroll = 60 * 32 - kWidth;  // 60 columns of 32 dots
  constexpr int kTotalsX = 336, kTotalsY = 224, kTotalsW = 240, kTotalsH = 64;
  constexpr int kTaken = 849, kWordIn = 874, kTotals = 899, kDecide = 920, kAgain = 937;
  // The first press comes before the result may end and changes nothing.
  const Hashes h =
      Play(std::string("1-900 Right\n") + kJumps + "880 Z\n920 Z\n", kAgain + kLastFadeFrame, {kWordIn, kTotals});
  // The frame that takes the flag draws nothing; the word slides in a step
  // a frame, then stands.
  EXPECT_EQ(h.Hash(kTaken), h.Hash(kTaken - 1));
  for (int n = kTaken + 1; n <= kWordIn; ++n) EXPECT_NE(h.Hash(n), h.Hash(n - 1)) << "frame " << n;
  EXPECT_EQ(h.Stretch(kWordIn), std::make_pair(kWordIn, kTotals - 1));
  const Frame back = Backdrop(kGoalScroll);
  EXPECT_EQ(WordMisses(Dumped(kWordIn), back, kResultWord), 0);
  // The totals join it and the screen waits for the decide key; its frame
  // and the closing fade's first keep the picture.
  EXPECT_EQ(h.Stretch(kTotals), std::make_pair(kTotals, kDecide + 1));
  EXPECT_EQ(NotBackdrop(Dumped(kWordIn), back, kTotalsX, kTotalsY, kTotalsW, kTotalsH), 0);
  EXPECT_GT(NotBackdrop(Dumped(kTotals), back, kTotalsX, kTotalsY, kTotalsW, kTotalsH), kTotalsW * kTotalsH / 2);
  // The test play starts the stage again: the opening fade and the banner.
  for (int n = 1; n <= kLastFadeFrame + 1; ++n)
    EXPECT_EQ(h.Hash(kAgain - 1 + n), h.Hash(n)) << "frame " << kAgain - 1 + n;
}

TEST_F(PlayStage, TheSameScriptPlaysTheSameFramesTwice) {
  // Walking, the jump over the pit and the one over the walker all take
  // part.
  const std::string script = "1-460 Right\n305-325 Z\n432-452 Z\n";
  const Hashes first = Play(script, 460);
  const Hashes second = Play(script, 460);
  EXPECT_EQ(first.file, second.file);
}

}  // namespace
