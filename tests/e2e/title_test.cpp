// The title menu of the real program driven by an input script.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(Title, TheQuitRowEndsTheProgramInTheOrderlyWay) {
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
  WriteText(folder.File("answers.txt"), "");
  // Up from the first row wraps to the last, the quit row. No frame limit:
  // only the menu can end this run.
  WriteText(folder.File("input.txt"), "20 Up\n22 Z\n");
  ProgramOptions o;
  o.args = {"--fast", "--answers", "answers.txt", "--input", "input.txt"};
  o.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadText(folder.File("EC_Game.txt")).find("WM_CLOSE 成功！"), std::string::npos);
}

}  // namespace
