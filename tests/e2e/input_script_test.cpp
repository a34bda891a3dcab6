// The real program driven by an input script (--input): the keys it names
// reach the game thread's poll on the frames it names, reach the window's key
// messages, and a malformed script stops the start naming its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

ProgramOptions ScriptedRun(const ScopedGameFolder& folder, const std::string& script, std::vector<std::string> extra) {
  std::string error;
  EXPECT_TRUE(MakeGameFolder(folder, error)) << error;
  WriteText(folder.File("answers.txt"), "ok\nok\nok\n");
  WriteText(folder.File("input.txt"), script);
  ProgramOptions o;
  o.args = {"--fast", "--answers", "answers.txt", "--input", "input.txt"};
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  return o;
}

// The lines the program wrote about the polled input.
std::vector<std::string> InputLines(const std::string& err) {
  return LinesStartingWith(err, "lumenfold: input frame ");
}

TEST(InputScript, TheScriptedKeysReachTheGameThreadOnTheFramesTheScriptNames) {
  ScopedGameFolder folder;
  const std::string script =
      "# frames  held\n"
      "10-20 Right Z\n"
      "15 Left\n"
      "30-31 Joy0.Down\n"
      "35 Up Down F\n";
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), ScriptedRun(folder, script, {"--frames", "40"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> expected = {
      "lumenfold: input frame 10: directions 2 code 6 buttons 1",
      "lumenfold: input frame 15: directions 3 code 5 buttons 1",  // the fixed mapping keeps both
      "lumenfold: input frame 16: directions 2 code 6 buttons 1",
      "lumenfold: input frame 21: directions 0 code 5 buttons 0",
      "lumenfold: input frame 30: directions 8 code 8 buttons 0",  // joystick 0 before the keyboard
      "lumenfold: input frame 32: directions 0 code 5 buttons 0",
      "lumenfold: input frame 35: directions 12 code 5 buttons 128",
      "lumenfold: input frame 36: directions 0 code 5 buttons 0",
  };
  EXPECT_EQ(InputLines(run.err), expected) << run.err;
}

TEST(InputScript, EscapeInTheScriptClosesTheGameAsTheKeyWould) {
  ScopedGameFolder folder;
  // No frame limit: only the scripted Escape ends this run.
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), ScriptedRun(folder, "5 Escape\n", {}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Exists(folder.File("Report_Game.txt")));
}

TEST(InputScript, AMalformedLineStopsTheStartNamingTheLine) {
  ScopedGameFolder folder;
  const ProgramRun run =
      RunProgram(LUMENFOLD_BINARY, folder.Path(), ScriptedRun(folder, "10-20 Right\n30 Rihgt\n", {"--frames", "5"}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(Lines(run.err).at(0), "lumenfold: input script input.txt line 2: unknown key \"Rihgt\"") << run.err;
  EXPECT_FALSE(Exists(folder.File("Report_Game.txt"))) << "nothing of the game started";
}

}  // namespace
