// The real program started in a folder: what it leaves there.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Startup, AnEmptyFolderGetsTheReportWithTheSystemReport) {
  ScopedGameFolder folder;
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, {}, folder.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(Exists(folder.File("Report_Game.txt")));
  const auto lines = Lines(ReadText(folder.File("Report_Game.txt")));
  const char* const patterns[] = {
      R"(App : ver 815)",
      R"(OS : \S.* PID 2 Build \d+)",
      R"(CPU : .* \d+)",
      R"(Mem Total : \d+\.\d{3}MB)",
      R"(Mem Free : +\d+MB)",
      R"(Vir Total : \d+\.\d{3}MB)",
      R"(Vir Free : +\d+MB)",
      R"(HD Free : +\d+MB)",
  };
  ASSERT_GE(lines.size(), std::size(patterns));
  for (std::size_t i = 0; i < std::size(patterns); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
        << "line " << i << ": \"" << lines[i] << "\" should match " << patterns[i];
  EXPECT_FALSE(Exists(folder.File("EC_Game.txt"))) << "the error log is off in a normal run";
}

TEST(Startup, AnUnknownOptionIsRefusedWithAMessage) {
  ScopedGameFolder folder;
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, {"--no-such-option"}, folder.Path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("unknown option --no-such-option"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(folder.File("Report_Game.txt")));
}

}  // namespace
