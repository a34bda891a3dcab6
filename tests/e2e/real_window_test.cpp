// The program in a real window on a virtual X display: what the window
// shows is the frame the game drew, and a real key press reaches the game.
#include <gtest/gtest.h>

#include <string>

#include "platform/video/video.h"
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

TEST(RealWindow, ShowsTheDrawnFrameAndTakesRealKeys) {
  XvfbDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no Xvfb on this machine";
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeRepeatableGameFolder(folder, error)) << error;
  ProgramOptions o;
  o.args = {"--frames", std::to_string(kFrames), "--hash", "hashes.txt", "--dump-frame", "300:title.png"};
  o.env = display.ProgramEnv();
  StartedProgram program(LUMENFOLD_BINARY, folder.Path(), o);
  ASSERT_TRUE(program.WaitUntil([&] { return HashLines(folder) >= kStillFrom; }, "the title menu"));

  Screenshot shot;
  ASSERT_TRUE(display.Shot(shot, error)) << error;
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

  Frame title;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(folder.File("title.png"), title.pixels, width, height, error)) << error;
  int differing = 0;
  for (int row = 0; row < kHeight; ++row)
    for (int col = 0; col < kWidth; ++col)
      differing += (shot.At(x + col, y + row) & 0xFFFFFF) != (title.At(col, row) & 0xFFFFFF);
  EXPECT_EQ(differing, 0) << "the window at (" << x << ", " << y << ") shows the drawn frame";
}

}  // namespace
