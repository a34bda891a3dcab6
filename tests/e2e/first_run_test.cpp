// The first run of the default game, as scripts/play makes and starts it, and
// the exact frame count of --frames.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/game_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

// The default game with an empty answers file: any box the program shows is
// written to standard error and answered cautiously.
ProgramOptions FreshGame(const ScopedGameFolder& folder, std::vector<std::string> args) {
  std::string error;
  EXPECT_TRUE(MakeGameFolder(folder, error)) << error;
  WriteText(folder.File("answers.txt"), "");
  ProgramOptions o;
  o.args = {"--answers", "answers.txt"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  return o;
}

TEST(FirstRun, TheDefaultGameOpensAWindowWithoutAnyBox) {
  ScopedGameFolder folder;
  const ProgramOptions o = FreshGame(folder, {"--frames", "5", "--fast"});
  const std::string ini = ReadText(folder.File("System.ini"));
  // A window, no frame-rate box, the program's own dialogs in English.
  for (const char* line : {"\nWindowMode=1\n", "\nShowFps=0\n", "\nEnglish=1\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << ini;
  ASSERT_GE(ini.size(), 5u);
  EXPECT_EQ(ini.substr(ini.size() - 5), "Exit\n") << "the reader needs the end line";

  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("MessageBox"), std::string::npos) << run.err;
  const std::string report = ReadText(folder.File("Report_Game.txt"));
  EXPECT_NE(report.find("Mode : Window\n"), std::string::npos) << report;
}

TEST(FirstRun, MakingTheGameAgainKeepsThePlayersSettings) {
  ScopedGameFolder folder;
  const std::string own = "WindowMode=0\nBpp=16\nExit\n";
  WriteText(folder.File("System.ini"), own);
  std::string error;
  ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
  EXPECT_EQ(ReadText(folder.File("System.ini")), own);
}

// Frames past the asked-for count are neither drawn nor observed, paced or
// not, in both drawing modes.
TEST(FirstRun, FramesShowsExactlyTheAskedFrames) {
  const struct {
    const char* name;
    const char* ini;  // empty: the default game's own
    bool fast;
  } cases[] = {
      {"Direct3D window, back to back", "", true},
      {"Direct3D window, paced", "", false},
      {"DirectDraw window, back to back", "Direct3D=0\nWindowMode=1\nBpp=32\nExit\n", true},
      {"DirectDraw full screen 8, back to back", "Direct3D=0\nWindowMode=0\nBpp=8\nExit\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    std::vector<std::string> args = {"--frames", "7", "--hash", "hashes.txt"};
    if (c.fast) args.push_back("--fast");
    const ProgramOptions o = FreshGame(folder, args);
    if (*c.ini) WriteText(folder.File("System.ini"), c.ini);
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto hashes = Lines(ReadText(folder.File("hashes.txt")));
    ASSERT_EQ(hashes.size(), 7u) << ReadText(folder.File("hashes.txt"));
    for (std::size_t i = 0; i < hashes.size(); ++i)
      EXPECT_EQ(hashes[i].substr(0, hashes[i].find(' ')), std::to_string(i + 1)) << hashes[i];
  }
}

}  // namespace
