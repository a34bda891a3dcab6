// The program in a real window on a virtual X display: what the window
// shows is the frame the game drew, and a real key press reaches the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/video/png_file.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The title menu stands still from here until the run's end.
constexpr int kStillFrom = 200;
constexpr int kStillTo = 380;
constexpr int kFrames = 1200;  // a bound: the Escape ends the run long before

int HashLines(const ScopedGameFolder& folder) {
  return static_cast<int>(Lines(ReadText(folder.File("hashes.txt"))).size());
}

// A run on the title that keeps one of its still frames.
ProgramOptions TitleRun(const XvfbDisplay& display, int frames) {
  ProgramOptions o;
  o.args = {"--frames", std::to_string(frames), "--hash", "hashes.txt", "--dump-frame", "300:title.png"};
  o.env = display.ProgramEnv();
  return o;
}

// The screen once the title menu stands; false (the test failed) when it
// does not come.
bool ShotOfTheStandingTitle(const XvfbDisplay& display, const ScopedGameFolder& folder, StartedProgram& program,
                            Screenshot& shot) {
  if (!program.WaitUntil([&] { return HashLines(folder) >= kStillFrom; }, "the title menu")) return false;
  std::string error;
  const bool taken = display.Shot(shot, error);
  EXPECT_TRUE(taken) << error;
  return taken;
}

Frame DumpedTitle(const ScopedGameFolder& folder) {
  Frame title;
  int width = 0, height = 0;
  std::string error;
  EXPECT_TRUE(ReadPng(folder.File("title.png"), title.pixels, width, height, error)) << error;
  title.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
  return title;
}

TEST(RealWindow, ShowsTheDrawnFrameAndTakesRealKeys) {
  XvfbDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no Xvfb on this machine";
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeRepeatableGameFolder(folder, error)) << error;
  StartedProgram program(LUMENFOLD_BINARY, folder.Path(), TitleRun(display, kFrames));
  Screenshot shot;
  ASSERT_TRUE(ShotOfTheStandingTitle(display, folder, program, shot));
  const unsigned long window = display.FindProgramWindow();
  ASSERT_NE(window, 0u);
  int x = 0, y = 0;
  ASSERT_TRUE(display.WindowPosition(window, x, y));
  ASSERT_LE(x + kWidth, shot.width);
  ASSERT_LE(y + kHeight, shot.height);

  ASSERT_TRUE(program.WaitUntil([&] { return HashLines(folder) >= kStillTo; }, "the end of the still stretch"));
  // A real Escape closes the window the orderly way, before the frame count.
  ASSERT_TRUE(display.Focus(window));
  ASSERT_TRUE(display.Keys({"Escape"}));
  const ProgramRun run = program.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const Hashes hashes = Hashes::FromFile(ReadText(folder.File("hashes.txt")));
  ASSERT_LT(hashes.Count(), kFrames) << "the key ended the run";
  ASSERT_TRUE(hashes.Still(kStillFrom, kStillTo));

  const Frame title = DumpedTitle(folder);
  int differing = 0;
  for (int row = 0; row < kHeight; ++row)
    for (int col = 0; col < kWidth; ++col)
      differing += (shot.At(x + col, y + row) & 0xFFFFFF) != (title.At(col, row) & 0xFFFFFF);
  EXPECT_EQ(differing, 0) << "the window at (" << x << ", " << y << ") shows the drawn frame";
}

// Full screen without a window manager: the window covers the display and
// shows the whole frame at twice its size, centred between black bars.
TEST(RealWindow, FullScreenFillsTheDisplayWithTheWholeFrameLetterboxed) {
  constexpr int kScale = 2;
  const struct {
    const char* name;
    int width, height;  // the display
  } cases[] = {
      {"bars above and below", 1280, 1024},
      {"bars beside", 1600, 960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XvfbDisplay display(c.width, c.height);
    if (!display.Ok()) GTEST_SKIP() << "no Xvfb on this machine";
    ScopedGameFolder folder;
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(folder, error)) << error;
    std::string ini = ReadText(folder.File("System.ini"));
    ini.replace(ini.find("WindowMode=1"), 12, "WindowMode=0");
    WriteText(folder.File("System.ini"), ini);
    StartedProgram program(LUMENFOLD_BINARY, folder.Path(), TitleRun(display, kStillTo));
    Screenshot shot;
    ASSERT_TRUE(ShotOfTheStandingTitle(display, folder, program, shot));
    const ProgramRun run = program.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(Hashes::FromFile(ReadText(folder.File("hashes.txt"))).Still(kStillFrom, kStillTo));

    const Frame title = DumpedTitle(folder);
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    const int left = (c.width - kWidth * kScale) / 2;
    const int top = (c.height - kHeight * kScale) / 2;
    int differing = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int col = (x - left) / kScale, row = (y - top) / kScale;
        const bool inside = x >= left && y >= top && col < kWidth && row < kHeight;
        const std::uint32_t expected = inside ? title.At(col, row) & 0xFFFFFF : 0;
        differing += (shot.At(x, y) & 0xFFFFFF) != expected;
      }
    EXPECT_EQ(differing, 0) << "the screen shows the drawn frame scaled by " << kScale << " at (" << left << ", " << top
                            << ")";
  }
}

}  // namespace
