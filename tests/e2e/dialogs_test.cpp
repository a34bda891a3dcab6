// The program's dialogs in the real program, answered from --answers: the
// start dialog and Boot.dat, the ranking name entry of the options and the
// free play's file choice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/option_data.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string BootBytes(int drawMode, int noAsk) { return Le32(815) + Le32(2) + Le32(drawMode) + Le32(noAsk) + Le32(0); }

// The default game; its System.ini draws with Direct3D unless a test asks
// for the start dialog ("Direct3D=2").
class Dialogs : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
    std::filesystem::create_directories(File("user_data"));
    // Without music no box about a missing music library takes an answer.
    cOptionData options;
    options.bMusic = 0;
    ASSERT_TRUE(options.SaveToFile("user_data\\Option.dat"));
  }
  void SetDrawMode(const std::string& value) {
    std::string ini = ReadText(File("System.ini"));
    const std::size_t at = ini.find("Direct3D=");
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at, ini.find('\n', at) - at, "Direct3D=" + value);
    WriteText(File("System.ini"), ini);
  }
  // One answer a line; keys for --input; frames 0: until the program ends.
  ProgramRun Run(const std::vector<std::string>& answers, const std::string& keys = "", int frames = 3) {
    std::string text;
    for (const std::string& a : answers) text += a + "\n";
    WriteText(File("answers.txt"), text);
    WriteText(File("keys.txt"), keys);
    ProgramOptions o;
    o.args = {"--fast", "--answers", "answers.txt", "--input", "keys.txt", "--hash", "hashes.txt"};
    if (frames > 0) o.args.insert(o.args.end(), {"--frames", std::to_string(frames)});
    o.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
    std::remove(File("hashes.txt").c_str());
    std::remove(File("Report_Game.txt").c_str());
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run;
  }
  std::string File(const std::string& name) const { return m_Folder.File(name); }
  std::string Boot() const { return ReadText(File("user_data/Boot.dat")); }
  // The display report lists the Direct3D device only for that back end.
  bool RanDirect3D() const { return ReadText(File("Report_Game.txt")).find("DDI : ") != std::string::npos; }
  int FramesShown() const { return Hashes::FromFile(ReadText(File("hashes.txt"))).Count(); }

 private:
  ScopedGameFolder m_Folder;
};

const std::string kStartDialogLine = U8(u8"Dialog [Lumenfold] ");

TEST_F(Dialogs, TheStartDialogsChoiceIsKeptAndTheNextStartAsksNothing) {
  SetDrawMode("2");
  const ProgramRun first = Run({"click:1003|click:1004|click:1000"});
  EXPECT_NE(first.err.find(kStartDialogLine + "click:1003|click:1004|click:1000"), std::string::npos)
      << "the dialog ran with the game's title as its caption: " << first.err;
  EXPECT_EQ(Boot(), BootBytes(0, 1)) << "DirectDraw, do not ask again";
  EXPECT_FALSE(RanDirect3D());
  EXPECT_EQ(FramesShown(), 3);

  const ProgramRun second = Run({});
  EXPECT_EQ(second.err.find("Dialog ["), std::string::npos) << second.err;
  EXPECT_EQ(Boot(), BootBytes(0, 1));
  EXPECT_FALSE(RanDirect3D());
  EXPECT_EQ(FramesShown(), 3);
}

TEST_F(Dialogs, StartWithTheStoredChoiceAsksAgainUnlessToldNotTo) {
  SetDrawMode("2");
  const ProgramRun first = Run({"click:1000"});
  EXPECT_NE(first.err.find(kStartDialogLine + "click:1000"), std::string::npos) << first.err;
  EXPECT_EQ(Boot(), BootBytes(1, 0)) << "the defaults: Direct3D, ask again";
  EXPECT_TRUE(RanDirect3D());
  const ProgramRun second = Run({"click:1000"});
  EXPECT_NE(second.err.find(kStartDialogLine + "click:1000"), std::string::npos) << second.err;
}

TEST_F(Dialogs, ACancelledStartDialogEndsTheProgramAndLeavesBootDatAlone) {
  SetDrawMode("2");
  for (const char* answer : {"cancel", "click:1003|click:1004|click:1001"}) {
    SCOPED_TRACE(answer);
    const ProgramRun run = Run({answer});
    EXPECT_NE(run.err.find(kStartDialogLine + answer), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(File("user_data/Boot.dat")));
    EXPECT_EQ(FramesShown(), 0) << "nothing was drawn";
  }
  WriteText(File("user_data/Boot.dat"), BootBytes(0, 0));
  Run({"cancel"});
  EXPECT_EQ(Boot(), BootBytes(0, 0));
}

TEST_F(Dialogs, AFixedDrawingModeNeverReadsBootDat) {
  const struct {
    const char* direct3D;
    std::string boot;
    bool ranDirect3D;
  } cases[] = {
      {"1", BootBytes(0, 1), true},
      {"0", BootBytes(1, 1), false},
      {"0", BootBytes(1, 0), false},
      // "Ask" with the question switched off takes the stored mode.
      {"2", BootBytes(0, 1), false},
      {"2", BootBytes(1, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direct3D);
    SetDrawMode(c.direct3D);
    WriteText(File("user_data/Boot.dat"), c.boot);
    const ProgramRun run = Run({});
    EXPECT_EQ(run.err.find("Dialog ["), std::string::npos) << run.err;
    EXPECT_EQ(RanDirect3D(), c.ranDirect3D);
    EXPECT_EQ(Boot(), c.boot);
    EXPECT_EQ(FramesShown(), 3);
  }
}

constexpr int kFreePlayRow = 3;
constexpr int kOptionsRow = 5;

TEST_F(Dialogs, TheOptionsRankingNameTakesThreeCharactersOfWhatWasTyped) {
  // The name is the fourth row of the options; leaving them writes the file.
  const std::string keys = TitleRowKeys(kOptionsRow) + "80 Down\n84 Down\n88 Down\n96 Z\n130 X\n";
  const ProgramRun run = Run({"ABCD"}, keys, 200);
  EXPECT_NE(run.err.find("Dialog [] ABCD"), std::string::npos) << run.err;
  cOptionData options;
  ASSERT_TRUE(options.Load(File("user_data/Option.dat"))) << run.err;
  EXPECT_EQ(options.strRankingName, "ABC");
}

TEST_F(Dialogs, TheFreePlaysFileChoiceStartsTheChosenStage) {
  const std::string line = U8(u8"FileDialog [ステージファイルの読み込み] ");
  // Past the title's fade-out and both banners: the stage itself.
  constexpr int kFrames = 300;
  const ProgramRun cancelled = Run({"cancel"}, TitleRowKeys(kFreePlayRow), kFrames);
  EXPECT_NE(cancelled.err.find(line + "cancel"), std::string::npos) << cancelled.err;
  const Hashes title = Hashes::FromFile(ReadText(File("hashes.txt")));
  EXPECT_TRUE(title.Still(41, kFrames)) << "the title stays";

  std::vector<Hashes> played;
  for (const char* stage : {"data\\lvl9\\Stage2.lvl9_815", "data\\lvl9\\Stage3.lvl9_815"}) {
    const ProgramRun chosen = Run({stage}, TitleRowKeys(kFreePlayRow), kFrames);
    EXPECT_NE(chosen.err.find(line + stage), std::string::npos) << chosen.err;
    played.push_back(Hashes::FromFile(ReadText(File("hashes.txt"))));
    EXPECT_EQ(played.back().Hash(40), title.Hash(40));
    EXPECT_NE(played.back().Hash(kFrames), title.Hash(kFrames)) << stage << " is played";
  }
  EXPECT_NE(played[0].Hash(kFrames), played[1].Hash(kFrames)) << "each chosen stage is its own";
}

}  // namespace
