// A stage named on the command line is played at once as a test play; a
// name without a stage file is reported and the start goes on to the title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/video/video.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/default_stage.h"

namespace {

// Palette entry 19 of the default game, the title stand-in's filled screen.
bool IsTitleScreen(std::uint32_t p) {
  const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
  return r == 0 && g == 0 && std::abs(b - 153) <= 8;
}

TEST(TestPlay, AStageOnTheCommandLineIsPlayedAtOnceAndAMissingOneIsReported) {
  const struct {
    const char* stage;
    bool played;
  } cases[] = {{kDefaultStagePath, true}, {"data\\lvl9\\Missing.lvl9", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    ScopedGameFolder folder;
    std::string error;
    ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
    WriteText(folder.File("answers.txt"), "");
    ProgramOptions o;
    // The opening fade is over by frame 20.
    o.args = {"--answers", "answers.txt", "--frames", "21", "--fast", "--dump-frame", "20:frame.png", c.stage};
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPng(folder.File("frame.png"), pixels, width, height, error)) << error;
    ASSERT_EQ(width * height, 640 * 480);
    EXPECT_NE(IsTitleScreen(pixels[400 * 640 + 600]), c.played) << std::hex << pixels[400 * 640 + 600];
    const std::string missing = std::string("「") + c.stage + "」の読み込みに失敗しました！";
    EXPECT_EQ(ReadText(folder.File("Report_Game.txt")).find(missing) != std::string::npos, !c.played);
  }
}

}  // namespace
