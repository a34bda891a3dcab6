// The program's dialogs in real windows on a virtual X display, driven by
// real key presses: each one drawn where its template puts it, and what it
// returns to the game.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/option_data.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
// The main window stands centred on the screen until it is placed.
constexpr int kMainX = (kScreenW - 640) / 2, kMainY = (kScreenH - 480) / 2;
// A dialog's client area starts inside a 3-pixel frame and, with a caption,
// under a 19-pixel caption bar; dialog units are 27/16 pixels across and
// 3/2 down.
constexpr int kFrame = 3, kCaption = 19;
constexpr int Across(int units) { return units * 27 / 16; }
constexpr int Down(int units) { return units * 3 / 2; }

constexpr std::uint32_t kCaptionBar = 0x0A246A;
constexpr std::uint32_t kFace = 0xD4D0C8;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class DialogWindows : public testing::Test {
 protected:
  void SetUp() override {
    if (!m_Display.Ok()) GTEST_SKIP() << "no Xvfb on this machine";
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
    std::filesystem::create_directories(File("user_data"));
    // Without music no box about a missing music library stands in the way.
    cOptionData options;
    options.bMusic = 0;
    ASSERT_TRUE(options.SaveToFile("user_data\\Option.dat"));
  }

  std::string File(const std::string& name) const { return m_Folder.File(name); }

  void AskForTheDrawingMode() {
    std::string ini = ReadText(File("System.ini"));
    const std::size_t at = ini.find("Direct3D=1");
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at, 10, "Direct3D=2");
    WriteText(File("System.ini"), ini);
  }

  ProgramOptions Options(const std::string& keys, int frames) {
    WriteText(File("keys.txt"), keys);
    ProgramOptions o;
    o.args = {"--fast", "--frames", std::to_string(frames), "--input", "keys.txt", "--hash", "hashes.txt"};
    o.env = m_Display.ProgramEnv();
    return o;
  }

  // Waits for the dialog and gives it the keyboard; its place on the screen.
  // A window may show before its first picture, or be one that goes again
  // (the display is asked afresh until a dialog stands drawn).
  unsigned long OpenedDialog(StartedProgram& program, int& x, int& y) {
    unsigned long dialog = 0;
    const auto drawn = [&] {
      dialog = m_Display.FindDialogWindow();
      if (!dialog || !m_Display.WindowPosition(dialog, x, y)) return false;
      const std::uint32_t corner = Shot().At(x + 5, y + 5);
      return corner == kCaptionBar || corner == kFace;
    };
    EXPECT_TRUE(program.WaitUntil(drawn, "the dialog's picture"));
    if (!dialog) return 0;
    EXPECT_TRUE(m_Display.Focus(dialog));
    return dialog;
  }

  Screenshot Shot() {
    Screenshot shot;
    std::string error;
    EXPECT_TRUE(m_Display.Shot(shot, error)) << error;
    return shot;
  }

  int FramesShown() const { return static_cast<int>(Lines(ReadText(File("hashes.txt"))).size()); }

  XvfbDisplay m_Display;
  ScopedGameFolder m_Folder;
};

// A point of a captioned dialog's client area, in dialog units, on the screen.
struct Client {
  int x, y;
  int At(int units) const { return x + kFrame + Across(units); }
  int AtY(int units) const { return y + kFrame + kCaption + Down(units); }
};

TEST_F(DialogWindows, TheStartDialogIsChosenWithKeysAndKeptInBootDat) {
  AskForTheDrawingMode();
  StartedProgram program(LUMENFOLD_BINARY, m_Folder.Path(), Options("", 60));
  int x = 0, y = 0;
  ASSERT_NE(OpenedDialog(program, x, y), 0u);
  // Its centre on the centre of the main window.
  EXPECT_EQ(x, kMainX + 320 - 187);
  EXPECT_EQ(y, kMainY + 240 - 136);
  const Client c{x, y};
  // A radio button's dot stands 5 pixels in and 6 down from its corner.
  const auto dot = [&](const Screenshot& s, int ux, int uy) { return s.At(c.At(ux) + 5, c.AtY(uy) + 6); };

  const Screenshot before = Shot();
  EXPECT_EQ(before.At(x + 6, y + 6), kCaptionBar);
  EXPECT_EQ(before.At(c.At(1), c.AtY(1)), kFace);
  EXPECT_EQ(dot(before, 20, 30), kBlack) << "Direct3D chosen at (20, 30)";
  EXPECT_NE(dot(before, 80, 30), kBlack) << "DirectDraw at (80, 30) not chosen";
  EXPECT_EQ(before.At(c.At(80) + 6, c.AtY(105) + 6), kFace) << "the Start button at (80, 105)";
  EXPECT_EQ(before.At(c.At(80) + 4, c.AtY(105) + 4), kBlack) << "it opens focused: the dotted mark";
  EXPECT_EQ(before.At(c.At(50) + 5, c.AtY(85) + 5), kWhite) << "the clear check box at (50, 85)";

  // From Start: Cancel, the chosen radio; the other radio; the check box.
  ASSERT_TRUE(m_Display.Keys({"Tab", "Tab", "Down", "Tab", "space"}));
  ASSERT_TRUE(program.WaitUntil([&] { return dot(Shot(), 80, 30) == kBlack; }, "DirectDraw chosen"));
  const Screenshot chosen = Shot();
  EXPECT_NE(dot(chosen, 20, 30), kBlack);
  ASSERT_TRUE(m_Display.Keys({"Return"}));
  const ProgramRun run = program.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadText(File("user_data/Boot.dat")), Le32(815) + Le32(2) + Le32(0) + Le32(1) + Le32(0));
  EXPECT_EQ(ReadText(File("Report_Game.txt")).find("DDI"), std::string::npos) << "drawn with DirectDraw";
  EXPECT_EQ(FramesShown(), 60);
}

TEST_F(DialogWindows, ATerminationSignalEndsTheStartDialogAndTheProgram) {
  AskForTheDrawingMode();
  StartedProgram program(LUMENFOLD_BINARY, m_Folder.Path(), Options("", 60));
  int x = 0, y = 0;
  ASSERT_NE(OpenedDialog(program, x, y), 0u);
  ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
  const ProgramRun run = program.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(Exists(File("user_data/Boot.dat")));
  EXPECT_EQ(FramesShown(), 0);
}

TEST_F(DialogWindows, TheRankingNameIsTypedIntoItsDialog) {
  // The name is the fourth row of the options; leaving them writes the file.
  const std::string keys = TitleRowKeys(5) + "80 Down\n84 Down\n88 Down\n96 Z\n130 X\n";
  StartedProgram program(LUMENFOLD_BINARY, m_Folder.Path(), Options(keys, 200));
  int x = 0, y = 0;
  ASSERT_NE(OpenedDialog(program, x, y), 0u);
  // In a window: 240 and 220 from the main window's corner; no caption.
  EXPECT_EQ(x, kMainX + 240);
  EXPECT_EQ(y, kMainY + 220);
  const Screenshot shot = Shot();
  const int left = x + kFrame, top = y + kFrame;
  // The stored name stands selected at the field's left; its right end is white.
  EXPECT_EQ(shot.At(left + Across(75 + 24) - 4, top + Down(12) + 4), kWhite) << "the name field at (75, 12)";
  EXPECT_EQ(shot.At(left + Across(30) + 4, top + Down(35) + 4), kFace) << "the OK button at (30, 35)";
  int label = 0;
  for (int ly = top + Down(15); ly < top + Down(15) + 12; ++ly)
    for (int lx = left + Across(15); lx < left + Across(15) + 60; ++lx) label += shot.At(lx, ly) == kBlack;
  EXPECT_GT(label, 20) << "the label at (15, 15) is written";

  ASSERT_TRUE(m_Display.Type("ABCD"));
  ASSERT_TRUE(m_Display.Keys({"Return"}));
  const ProgramRun run = program.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  cOptionData options;
  ASSERT_TRUE(options.Load(File("user_data/Option.dat")));
  EXPECT_EQ(options.strRankingName, "ABC") << "three characters of what was typed";
}

TEST_F(DialogWindows, FreePlayOpensTheStageTypedIntoTheOpenDialog) {
  constexpr int kFrames = 300;
  const std::string keys = TitleRowKeys(3);
  StartedProgram program(LUMENFOLD_BINARY, m_Folder.Path(), Options(keys, kFrames));
  int x = 0, y = 0;
  ASSERT_NE(OpenedDialog(program, x, y), 0u);
  const Screenshot shot = Shot();
  EXPECT_EQ(shot.At(x + 6, y + 6), kCaptionBar);
  int written = 0;  // the list of the stage folder's files
  for (int ly = y + 40; ly < y + 200; ++ly)
    for (int lx = x + 10; lx < x + 200; ++lx) written += shot.At(lx, ly) == kBlack;
  EXPECT_GT(written, 100);
  ASSERT_TRUE(m_Display.Type("Stage2.lvl9_815"));
  ASSERT_TRUE(m_Display.Keys({"Return"}));
  const ProgramRun run = program.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const Hashes typed = Hashes::FromFile(ReadText(File("hashes.txt")));

  // The same choice answered headless plays the same frames.
  WriteText(File("answers.txt"), "data\\lvl9\\Stage2.lvl9_815\n");
  ProgramOptions o = Options(keys, kFrames);
  o.env = {};
  o.args.insert(o.args.end(), {"--answers", "answers.txt"});
  const ProgramRun answered = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
  EXPECT_EQ(answered.exitCode, 0) << answered.err;
  EXPECT_EQ(Hashes::FromFile(ReadText(File("hashes.txt"))).file, typed.file);
}

}  // namespace
