// The menus of the default game played by the real program from scripted
// keys, from the title on: the title's rows, a story game saved from the map
// menu and continued, a challenge stage cleared from the stage select, an
// option kept between runs, and broken save and option files. Judged by the
// frame hashes, a few dumped pixels and the files in user_data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/option_data.h"
#include "data/save_data.h"
#include "platform/gdi/gdi.h"
#include "platform/video/png_file.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/default_menu_images.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The title: its fade-in ends on frame 16; the keys below move the cursor a
// row each from frame 20 on, every other frame, and decide on frame 40.
constexpr int kDecide = 40;
// After the title's closing fade, a black screen and the next scene's
// fade-in, the next scene stands from frame 73.
constexpr int kNextScene = 73;

enum Row { kNewGame = 0, kContinue, kChallenge, kFreePlay, kReplay, kOptions, kQuit };

// The frame whose poll moves the cursor onto the row.
constexpr int CursorFrame(int row) { return 18 + 2 * row; }

// Down to the row, then the decide key.
std::string ChooseRow(int row) {
  std::string s;
  for (int k = 1; k <= row; ++k) s += std::to_string(CursorFrame(k)) + " Down\n";
  return s + std::to_string(kDecide) + " Z\n";
}

// Every run of a test starts the program in the same folder, so files
// carry over.
class Menus : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
    ASSERT_TRUE(LoadBitmapFile("bmp\\Word.bmp", m_Palette, error)) << error;
  }

  // frames 0: no limit, the program must end by itself.
  Hashes Play(const std::string& script, int frames, const std::vector<int>& dumps = {}) {
    const std::string hashFile = "hashes.txt";
    WriteText(m_Folder.File("keys.txt"), script);
    WriteText(m_Folder.File("answers.txt"), "");
    ProgramOptions o;
    o.args = {"--fast", "--answers", "answers.txt", "--input", "keys.txt", "--hash", hashFile};
    if (frames > 0) {
      o.args.push_back("--frames");
      o.args.push_back(std::to_string(frames));
    }
    for (const int d : dumps) {
      o.args.push_back("--dump-frame");
      o.args.push_back(std::to_string(d) + ":" + DumpName(d));
    }
    o.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
    m_LastRun = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
    EXPECT_EQ(m_LastRun.exitCode, 0) << m_LastRun.err;
    Hashes out = Hashes::FromFile(ReadText(m_Folder.File(hashFile)));
    if (frames > 0) {
      EXPECT_EQ(out.Count(), frames);
    }
    return out;
  }

  Frame Dumped(int frame) const {
    Frame f;
    int width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(ReadPng(m_Folder.File(DumpName(frame)), f.pixels, width, height, error)) << error;
    EXPECT_EQ(width * height, kWidth * kHeight);
    f.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    return f;
  }

  // A colour of the game palette, which Word.bmp carries.
  std::uint32_t RgbOf(std::uint8_t index) const {
    const RGBQUAD& q = m_Palette.colors.at(index);
    return static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
  }

  // The world map: its view reaches past the island's left edge, where only
  // the sea colour is drawn.
  bool ShowsWorldMap(const Frame& f) const { return f.At(10, 240) == RgbOf(kMapSeaColour); }

  static bool SameRows(const Frame& a, const Frame& b, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  }

  std::string File(const std::string& name) const { return m_Folder.File(name); }
  std::string UserData() const { return m_Folder.File("user_data"); }
  const ProgramRun& LastRun() const { return m_LastRun; }

 private:
  static std::string DumpName(int frame) { return "frame" + std::to_string(frame) + ".png"; }

  ScopedGameFolder m_Folder;
  DIBSECTION_DATA m_Palette;
  ProgramRun m_LastRun;
};

// ---- the title's rows ----------------------------------------------------------

TEST_F(Menus, FreePlayAndReplayAskForTheirDialogAndTheCancelledDialogLeavesTheTitleAsItWas) {
  for (const int row : {kFreePlay, kReplay}) {
    SCOPED_TRACE(row);
    // After the dialog the menu still answers: up goes back a row.
    const Hashes h = Play(ChooseRow(row) + "60 Up\n", 80);
    EXPECT_TRUE(h.Still(CursorFrame(row), 59));
    EXPECT_NE(h.Hash(CursorFrame(row)), h.Hash(CursorFrame(row) - 1));
    EXPECT_EQ(h.Hash(60), h.Hash(CursorFrame(row - 1)));
    EXPECT_TRUE(h.Still(60, 80));
  }
}

TEST_F(Menus, TheQuitRowEndsTheProgramWithNoOtherScreenDrawn) {
  const Hashes h = Play(ChooseRow(kQuit), 0);
  EXPECT_NE(LastRun().err.find("input frame 40"), std::string::npos) << LastRun().err;
  EXPECT_NE(ReadText(File("EC_Game.txt")).find("WM_CLOSE 成功！"), std::string::npos);
  // The frames drawn while the close takes effect (none when it is quick)
  // keep the menu as decided.
  ASSERT_GE(h.Count(), kDecide);
  EXPECT_TRUE(h.Still(CursorFrame(kQuit), h.Count()));
}

// ---- continue, and broken files --------------------------------------------------

// Continue, decide on the first slot, cancel back to the title, and on to
// the options, which are not left (leaving writes them).
std::string ContinueThenOptions() {
  std::string s = ChooseRow(kContinue) + "60 Z\n80 X\n";
  for (int k = 0; k < kOptions - kContinue; ++k) s += std::to_string(90 + 2 * k) + " Down\n";
  return s + "110 Z\n";
}
constexpr int kContinueFrames = 200;
constexpr int kOptionsShown = 143;

TEST_F(Menus, WithoutASavedSlotContinueIsRefusedAndBrokenFilesCountAsNoFiles) {
  const Hashes clean = Play(ContinueThenOptions(), kContinueFrames);
  // The slot list stands from the decide on; the empty slot refuses the
  // decide; cancel comes back to the continue row.
  EXPECT_TRUE(clean.Still(kDecide + 1, 80));
  EXPECT_NE(clean.Hash(kDecide + 1), clean.Hash(kDecide));
  EXPECT_EQ(clean.Hash(81), clean.Hash(CursorFrame(kContinue)));
  EXPECT_TRUE(clean.Still(kOptionsShown, kContinueFrames));
  EXPECT_FALSE(Exists(UserData() + "/Option.dat"));

  WriteText(UserData() + "/story/Story01.dat", "broken save");
  WriteText(UserData() + "/Option.dat", "broken options");
  const auto before = FilesUnder(UserData());
  const Hashes broken = Play(ContinueThenOptions(), kContinueFrames);
  // The slot shows empty and refuses; the options show their defaults.
  EXPECT_EQ(broken.lines, clean.lines);
  EXPECT_EQ(FilesUnder(UserData()), before);
}

TEST_F(Menus, ASlotFileCutShortIsListedButRefusedAndLeftAsItWas) {
  const std::string script = ChooseRow(kContinue) + "60 Z\n";
  constexpr int kFrames = 100;
  const Hashes empty = Play(script, kFrames);
  // A real slot, cut after its first fields: it opens, so it is listed, but
  // it does not load.
  cSaveData save;
  ASSERT_TRUE(save.SaveToFile("user_data\\story\\Story01.dat"));
  const std::string whole = ReadText(UserData() + "/story/Story01.dat");
  WriteText(UserData() + "/story/Story01.dat", whole.substr(0, 100));
  const auto before = FilesUnder(UserData());
  const Hashes cut = Play(script, kFrames);
  EXPECT_NE(cut.Hash(kDecide + 1), empty.Hash(kDecide + 1));
  EXPECT_TRUE(cut.Still(kDecide + 1, kFrames));
  EXPECT_EQ(FilesUnder(UserData()), before);
}

// ---- a story game ----------------------------------------------------------------

// New game: the world map fades in and the first stage, an automatic
// entrance on the start cell, starts at once. The play then takes the keys
// of the goal run of the stage, 88 frames later than in a test play.
constexpr int kNewGameMap = 72;
constexpr int kFirstStageBanner = 105;
std::string StoryStage1(int offset) {
  std::string s = std::to_string(offset + 1) + "-" + std::to_string(offset + 900) + " Right\n";
  for (const int jump : {305, 432, 585})
    s += std::to_string(offset + jump) + "-" + std::to_string(offset + jump + 20) + " Z\n";
  for (const int press : {880, 920}) s += std::to_string(offset + press) + " Z\n";
  return s;
}
// Back on the map after the clear, the map menu: save into slot 1 (the
// question starts on "no"), auto-save on, back to the map.
constexpr int kMapAfterClear = 1040;
constexpr const char* kSaveAndAutoSave =
    "1060 X\n1120 Z\n1140 Z\n1160 Up\n1165 Z\n1180 X\n1190 Down\n1200 Z\n1210 Up\n1215 Z\n1230 X\n";
constexpr int kSavedFrames = 1240;
constexpr int kMapAfterMenu = 1263;
// The cleared stage again: decide, up to "enter", decide; its play 1336
// frames into the run.
constexpr const char* kEnterAgain = "1300 Z\n1310 Up\n1320 Z\n";
constexpr int kMapAfterSecondClear = 2288;
constexpr int kStoryFrames = 2300;

cSaveData SlotFile(const std::string& path) {
  cSaveData save;
  EXPECT_TRUE(save.LoadFromFile(path)) << path;
  return save;
}

TEST_F(Menus, AStoryGameSavedFromTheMapMenuAutoSavesAfterAStageAndContinuesThere) {
  const std::string story = ChooseRow(kNewGame) + StoryStage1(88) + kSaveAndAutoSave;
  const std::string slot = "user_data\\story\\Story01.dat";
  const Hashes saved = Play(story, kSavedFrames, {kNewGameMap});
  EXPECT_TRUE(ShowsWorldMap(Dumped(kNewGameMap)));
  EXPECT_TRUE(saved.Still(kFirstStageBanner, kFirstStageBanner + 78));
  EXPECT_TRUE(saved.Still(kMapAfterClear, kMapAfterClear + 20));
  ASSERT_TRUE(Exists(UserData() + "/story/Story01.dat"));
  // Written by the save and again by switching auto-save on, which keeps
  // the switch.
  const cSaveData first = SlotFile(slot);
  EXPECT_EQ(first.nTotalScore, 100);
  EXPECT_EQ(first.nSaveSlot, 0);
  EXPECT_EQ(first.bAutoSave, 1);
  EXPECT_EQ(first.vecStageFlags.at(1), 1);
  const std::string firstBytes = ReadText(UserData() + "/story/Story01.dat");

  // The same game on to a second play of the stage: only the auto-save of
  // the map writes the slot with the switch on.
  const Hashes played = Play(story + kEnterAgain + StoryStage1(1336), kStoryFrames);
  EXPECT_EQ(played.Hash(kMapAfterMenu), saved.Hash(kMapAfterClear));
  EXPECT_EQ(played.Hash(kMapAfterSecondClear), saved.Hash(kMapAfterClear));
  const cSaveData second = SlotFile(slot);
  EXPECT_NE(ReadText(UserData() + "/story/Story01.dat"), firstBytes);
  EXPECT_EQ(second.nSaveSlot, 0);
  EXPECT_EQ(second.bAutoSave, 1);
  EXPECT_EQ(second.nMapX, first.nMapX);
  EXPECT_EQ(second.nMapY, first.nMapY);

  // A new start continues from slot 1 on the map where the game stood.
  constexpr int kContinuedMap = 92;
  const Hashes continued = Play(ChooseRow(kContinue) + "60 Z\n", 100);
  EXPECT_EQ(continued.Hash(kContinuedMap), played.Hash(kMapAfterSecondClear));
}

// ---- the challenge ---------------------------------------------------------------

TEST_F(Menus, AClearedChallengeStageIsWrittenToTheChallengeFileAndMarkedInTheList) {
  // The first stage of the list; its play from frame 292. Jumping all the
  // way, a press every 44 frames, reaches the flag; the press on frame 732
  // ends its result. Right is let go before the list is back: it would move
  // the list's cursor.
  constexpr int kSelectShown = 90, kBackOnSelect = 790, kFrames = 800;
  std::string s = ChooseRow(kChallenge) + "100 Z\n117-700 Right\n";
  for (int press = 292; press <= 732; press += 44)
    s += std::to_string(press) + "-" + std::to_string(press + 19) + " Z\n";
  const Hashes h = Play(s, kFrames, {kSelectShown, kBackOnSelect});
  EXPECT_TRUE(h.Still(kNextScene, 101));
  EXPECT_TRUE(h.Still(765, kFrames));

  ASSERT_TRUE(Exists(UserData() + "/challenge/Challenge.dat"));
  const cSaveData results = SlotFile("user_data\\challenge\\Challenge.dat");
  ASSERT_GE(results.vecStageProgress.size(), 2u);
  EXPECT_EQ(results.vecStageProgress[0].bCleared, 1);
  EXPECT_GT(results.vecStageProgress[0].nBestScore, 0);
  EXPECT_EQ(results.vecStageProgress[1].bCleared, 0);
  EXPECT_EQ(results.nChallengeStage, 2);

  // The list again, its first row marked and scored, the heading and the
  // second row as before.
  const Frame before = Dumped(kSelectShown), after = Dumped(kBackOnSelect);
  constexpr int kRow1 = 160, kRow2 = 192, kRowEnd = 224;
  EXPECT_TRUE(SameRows(before, after, 0, 80));
  EXPECT_FALSE(SameRows(before, after, kRow1, kRow2));
  EXPECT_TRUE(SameRows(before, after, kRow2, kRowEnd));
}

// ---- the options -----------------------------------------------------------------

TEST_F(Menus, AChangedVolumeIsWrittenToTheOptionsFileAndShownOnTheNextStart) {
  // The volume is the second row: decide, up a step, decide, back to the
  // first row, leave.
  const Hashes changed = Play(ChooseRow(kOptions) + "80 Down\n90 Z\n100 Up\n110 Z\n120 Up\n140 X\n", 200);
  EXPECT_TRUE(changed.Still(kNextScene, 79));
  EXPECT_NE(changed.Hash(130), changed.Hash(kNextScene));
  // Back on the title, the cursor on the options row.
  EXPECT_EQ(changed.Hash(180), changed.Hash(kDecide));

  cOptionData expected;
  expected.nVolume = 8;
  ASSERT_TRUE(expected.SaveToFile("expected_option.dat"));
  EXPECT_EQ(ReadText(UserData() + "/Option.dat"), ReadText(File("expected_option.dat")));

  const Hashes again = Play(ChooseRow(kOptions), 100);
  EXPECT_EQ(again.Hash(80), changed.Hash(130));
}

}  // namespace
