// The showcase stage played by the real program: the hero walks into the
// sign, whose message holds the game until the decide key; then the screen
// slides, tints red and shows a picture, a spark plays on the sign and the
// sign vanishes; the walker blinks from the start. Judged by the frame
// hashes and the pixels of dumped frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/video/png_file.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/default_stage.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 400;
// The walk ends on the frame that touches the sign; the hold then polls
// once a turn: a Z inside its 10-turn delay is ignored, the next one ends it.
constexpr const char* kScript = "1-56 Right\n58-62 Z\n75 Z\n";
constexpr int kTouchFrame = 57;
constexpr int kOpeningDraws = 9;
constexpr int kHeldDraws = 8;  // turns 68-74 and the one before them

// A colour of the game's 6 x 6 x 6 cube.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r * 51) << 16 | static_cast<std::uint32_t>(g * 51) << 8 |
         static_cast<std::uint32_t>(b * 51);
}
constexpr std::uint32_t kSky = Rgb(2, 4, 5);
constexpr std::uint32_t kWalkerBody = Rgb(5, 1, 1);
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kWindow = Rgb(0, 0, 2);
constexpr std::uint32_t kWhite = Rgb(5, 5, 5);
// The sky under the full half-strength red: the colour multiplies the
// picture, so red stays and the rest halves.
constexpr std::uint32_t kTintedSky = 0x66667F;

// The held window: the text's size with a dot of border, at the centre.
constexpr int kWindowX = 143, kWindowY = 223, kWindowW = 354, kWindowH = 34;
// The sign's cell, the picture above the centre.
constexpr int kSignX = 192, kSignY = 384;
constexpr int kPictureX = 240, kPictureY = 96;

std::uint32_t At(const Frame& f, int x, int y) { return f.At(x, y) & 0xFFFFFF; }

int Count(const Frame& f, int x0, int y0, int w, int h, bool (*match)(std::uint32_t)) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += match(At(f, x, y));
  return n;
}

class Showcase : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
  }

  // The hash lines of the run as (frame number, hash); `dumps` are
  // --dump-frame values without their file.
  std::vector<std::pair<int, std::string>> Play(const std::vector<std::string>& dumps) {
    WriteText(m_Folder.File("keys.txt"), kScript);
    ProgramOptions o;
    o.args = {"--fast", "--frames", std::to_string(kFrames), "--input", "keys.txt", "--hash", "hashes.txt"};
    for (const std::string& d : dumps) {
      o.args.push_back("--dump-frame");
      o.args.push_back(d + ":" + DumpName(d));
    }
    o.args.push_back(DefaultStagePath("Show"));
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::pair<int, std::string>> lines;
    for (const std::string& line : Lines(ReadText(m_Folder.File("hashes.txt")))) {
      const std::size_t space = line.find(' ');
      lines.emplace_back(std::stoi(line.substr(0, space)), line.substr(space + 1));
    }
    return lines;
  }

  Frame Dumped(const std::string& dump) const {
    Frame f;
    int width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(ReadPng(m_Folder.File(DumpName(dump)), f.pixels, width, height, error)) << error;
    EXPECT_EQ(width * height, kWidth * kHeight);
    f.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    return f;
  }

 private:
  static std::string DumpName(const std::string& dump) { return "frame" + dump + ".png"; }

  ScopedGameFolder m_Folder;
};

TEST_F(Showcase, TheSignHoldsTheGameThenTheScreenAndTheWalkerChange) {
  const auto lines = Play({"20", "28", "56", "57.5", "57.12", "70", "100", "170", "200", "240", "300", "390"});
  // Every frame once, the touched one also for each draw of the hold.
  std::vector<std::string> held;
  for (const auto& [frame, hash] : lines)
    if (frame == kTouchFrame) held.push_back(hash);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kFrames) + held.size() - 1);
  ASSERT_EQ(held.size(), static_cast<std::size_t>(kOpeningDraws + kHeldDraws + 1));
  for (int i = 1; i < kOpeningDraws; ++i) EXPECT_NE(held[i], held[i - 1]) << "the window opens, draw " << i;
  for (int i = kOpeningDraws + 1; i < kOpeningDraws + kHeldDraws; ++i)
    EXPECT_EQ(held[i], held[kOpeningDraws]) << "the held picture stands still, draw " << i;
  EXPECT_NE(held.back(), held[kOpeningDraws]) << "the window is gone when the game goes on";
  EXPECT_EQ(lines.back().first, kFrames);

  // The window grows from the centre, then stands framed with its text
  // ("Welcome! Watch the sky.").
  const Frame opening = Dumped("57.5"), window = Dumped("57.12");
  EXPECT_EQ(At(opening, 320, 240), kWindow);
  EXPECT_EQ(At(opening, kWindowX, kWindowY), kSky);
  EXPECT_EQ(At(window, kWindowX, kWindowY), kBlack);
  EXPECT_EQ(At(window, kWindowX + kWindowW - 1, kWindowY + kWindowH - 1), kBlack);
  EXPECT_EQ(At(window, kWindowX - 1, kWindowY - 1), kSky);
  EXPECT_EQ(At(window, kWindowX + kWindowW, kWindowY + kWindowH), kSky);
  EXPECT_EQ(At(window, kWindowX + 1, kWindowY + 1), kWindow);
  EXPECT_GT(Count(window, kWindowX, kWindowY, kWindowW, kWindowH, [](std::uint32_t c) { return c == kWhite; }), 200);

  // The slide moves the picture right, baring the left edge.
  EXPECT_EQ(At(Dumped("56"), 2, 240), kSky);
  EXPECT_EQ(At(Dumped("70"), 2, 240), kBlack);

  // The walker blinks hidden first, every 8 frames, and shows once its
  // effect is over.
  const auto walker = [](std::uint32_t c) { return c == kWalkerBody; };
  EXPECT_EQ(Count(Dumped("20"), 0, 370, kWidth, 46, walker), 0);
  EXPECT_GT(Count(Dumped("28"), 0, 370, kWidth, 46, walker), 0);
  EXPECT_GT(Count(Dumped("100"), 0, 370, kWidth, 46, walker), 0);

  // The spark plays on the sign; then the sign goes and only the tinted
  // sky is left there.
  const auto spark = [](std::uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 100 && (c & 0xFF) < 80; };
  EXPECT_GT(Count(Dumped("170"), kSignX, kSignY, 32, 32, spark), 0);
  EXPECT_NE(At(Dumped("200"), kSignX + 16, kSignY + 16), kTintedSky);
  EXPECT_EQ(At(Dumped("240"), kSignX + 16, kSignY + 16), kTintedSky);

  // The red stays on the picture; the picture stands above the centre for
  // three seconds.
  const Frame tinted = Dumped("300"), later = Dumped("390");
  EXPECT_EQ(At(tinted, 600, 200), kTintedSky);
  EXPECT_NE(At(tinted, kPictureX + 10, kPictureY + 24), kTintedSky);
  EXPECT_EQ(At(later, kPictureX + 10, kPictureY + 24), kTintedSky);
  EXPECT_EQ(At(later, 600, 200), kTintedSky);
}

}  // namespace
