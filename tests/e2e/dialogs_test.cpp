// The program's dialogs in the real program, answered from --answers: the
// start dialog and Boot.dat, the ranking name entry of the options, the
// free play's file choice, and files chosen or written that fail: each is
// told in a box and the game goes on where it was.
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
constexpr int kReplayRow = 4;
constexpr int kOptionsRow = 5;
const std::string kStage1 = "data\\lvl9\\Stage1.lvl9_815";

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
  const std::string line = std::string("FileDialog [load stage file] ");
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

// A chosen file that cannot be played: its box, and the title menu goes on
// exactly as after a cancel (the same frames): the cursor moves to free play
// and Stage1 is chosen and played.
TEST_F(Dialogs, AChosenFileThatCannotBeLoadedIsToldAndTheTitleMenuGoesOn) {
  const std::string stage1 = ReadText(File("data/lvl9/Stage1.lvl9_815"));
  std::filesystem::create_directories(File("user_data/rec9"));
  const struct {
    const char* name;
    int row;
    std::string file;  // as answered, inside the game folder
    std::string bytes;
    const char8_t* box;
  } cases[] = {
      {"a stage file cut short", kFreePlayRow, "data\\lvl9\\Cut.lvl9_815", stage1.substr(0, stage1.size() - 4),
       u8"MessageBox [エラー] ステージファイル data\\lvl9\\Cut.lvl9_815 が破損しています！"},
      {"a stage file of a newer version", kFreePlayRow, "data\\lvl9\\Newer.lvl9_815", Le32(900) + stage1.substr(4),
       u8"MessageBox [エラー] ステージファイル data\\lvl9\\Newer.lvl9_815 の読み込みに失敗しました！"},
      {"a replay without its key log", kReplayRow, "user_data\\rec9\\Cut.rec9_815", stage1,
       u8"MessageBox [エラー] user_data\\rec9\\Cut.rec9_815 の読み込みに失敗しました！"},
  };
  constexpr int kFrames = 320;  // Stage1 chosen on frame 60 is played by then
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string native = c.file;
    for (char& ch : native)
      if (ch == '\\') ch = '/';
    WriteText(File(native), c.bytes);
    const std::string keys = TitleRowKeys(c.row) + (c.row == kReplayRow ? "50 Up\n" : "") + "60 Z\n";
    const ProgramRun failed = Run({c.file, "ok", kStage1}, keys, kFrames);
    EXPECT_NE(failed.err.find(U8(c.box)), std::string::npos) << failed.err;
    EXPECT_EQ(failed.err.find("no answer left"), std::string::npos) << failed.err;
    const Hashes afterFailure = Hashes::FromFile(ReadText(File("hashes.txt")));

    const ProgramRun cancelled = Run({"cancel", kStage1}, keys, kFrames);
    EXPECT_EQ(cancelled.err.find("MessageBox"), std::string::npos) << cancelled.err;
    const Hashes afterCancel = Hashes::FromFile(ReadText(File("hashes.txt")));
    ASSERT_EQ(afterFailure.Count(), kFrames) << "the program went on to the last frame";
    EXPECT_EQ(afterFailure.file, afterCancel.file) << "every frame as after a cancel";
    EXPECT_NE(afterFailure.Hash(kFrames), afterFailure.Hash(40)) << "Stage1 is played";
  }
}

// F1 in a free play when the replay folder cannot be made (a file stands in
// its way, which holds for root too): the box, and the stage plays on
// exactly as after a cancelled save.
TEST_F(Dialogs, AReplayThatCannotBeWrittenIsToldAndTheStageGoesOn) {
  WriteText(File("user_data/rec9"), "not a folder");
  // Stage1's play starts near frame 230; F1 on 260, then Right held.
  const std::string keys = TitleRowKeys(kFreePlayRow) + "260 F1\n270-400 Right\n";
  constexpr int kFrames = 400;
  const std::string replay = "user_data\\rec9\\run.rec9_815";
  const ProgramRun failed = Run({kStage1, replay, "ok"}, keys, kFrames);
  EXPECT_NE(failed.err.find("FileDialog [save replay file] " + replay), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find(U8(u8"MessageBox [エラー] user_data\\rec9\\run.rec9_815 の保存に失敗しました！")),
            std::string::npos)
      << failed.err;
  const Hashes afterFailure = Hashes::FromFile(ReadText(File("hashes.txt")));
  EXPECT_EQ(ReadText(File("user_data/rec9")), "not a folder");

  const ProgramRun cancelled = Run({kStage1, "cancel"}, keys, kFrames);
  const Hashes afterCancel = Hashes::FromFile(ReadText(File("hashes.txt")));
  ASSERT_EQ(afterFailure.Count(), kFrames) << "the stage went on to the last frame";
  EXPECT_EQ(afterFailure.file, afterCancel.file) << "every frame as after a cancel";
  EXPECT_NE(afterFailure.Hash(kFrames), afterFailure.Hash(265)) << "the hero walked on";
}

// Leaving the options when "Option.dat" cannot be written (a folder in its
// place): the box, and the title goes on exactly as after a written file;
// the options open and close again (a second box).
TEST_F(Dialogs, OptionsThatCannotBeWrittenAreToldAndTheTitleGoesOn) {
  const std::string keys = TitleRowKeys(kOptionsRow) + "100 X\n200 Z\n260 X\n";
  constexpr int kFrames = 360;
  // Both runs start without options: the defaults.
  std::filesystem::remove(File("user_data/Option.dat"));
  const ProgramRun written = Run({}, keys, kFrames);
  EXPECT_EQ(written.err.find("MessageBox"), std::string::npos) << written.err;
  const Hashes afterWrite = Hashes::FromFile(ReadText(File("hashes.txt")));
  ASSERT_TRUE(Exists(File("user_data/Option.dat")));

  std::filesystem::remove(File("user_data/Option.dat"));
  std::filesystem::create_directories(File("user_data/Option.dat/kept"));
  const ProgramRun failed = Run({"ok", "ok"}, keys, kFrames);
  const std::string box = U8(u8"MessageBox [エラー] user_data\\Option.dat の保存に失敗しました！");
  const std::size_t first = failed.err.find(box);
  ASSERT_NE(first, std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find(box, first + box.size()), std::string::npos) << "left twice: " << failed.err;
  EXPECT_TRUE(std::filesystem::is_directory(File("user_data/Option.dat/kept")));
  const Hashes afterFailure = Hashes::FromFile(ReadText(File("hashes.txt")));
  EXPECT_EQ(afterFailure.file, afterWrite.file) << "every frame as after a written file";
}

}  // namespace
