// A stage named on the command line is played at once as a test play; a
// name without a stage file is reported and the start goes on to the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/video/png_file.h"
#include "tests/support/game_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/default_stage.h"

namespace {

// The title picture shows unchanged above the title menu.
bool IsTitleScreen(const std::vector<std::uint32_t>& pixels) {
  DIBSECTION_DATA title;
  std::string error;
  EXPECT_TRUE(LoadBitmapFile("bmp\\Title.bmp", title, error)) << error;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 640; ++x)
      if ((pixels[static_cast<std::size_t>(y) * 640 + x] & 0xFFFFFF) != title.PixelRgb(x, y)) return false;
  return true;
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
    EXPECT_NE(IsTitleScreen(pixels), c.played);
    const std::string missing = std::string("「") + c.stage + "」の読み込みに失敗しました！";
    EXPECT_EQ(ReadText(folder.File("Report_Game.txt")).find(missing) != std::string::npos, !c.played);
  }
}

}  // namespace
