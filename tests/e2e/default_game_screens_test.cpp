// The default game's screens as a player sees them: the real program in a
// window on a virtual X display, driven by an input script to the title, the
// world map, a stage in play, a message window, the result panel, the
// options, the save slots and the game over. Each screenshot is kept as a PNG under the build folder's
// artefacts/default_game/ for a look at the art, and must show exactly a
// frame the game drew at that moment, in more than a handful of colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/video/png_file.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"
#include "tools/default_stage.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// A screen of the game's art is drawn in many colours; a blank or a flat
// screen in one or two.
constexpr std::size_t kFewestColours = 10;

// Stage1's run to the flag: Right held, a jump over the pit, one over the
// walker and one onto the step.
constexpr const char* kStage1Win = "1-900 Right\n305-325 Z\n432-452 Z\n585-605 Z\n";

struct GameScreen {
  const char* name;    // the artefact's file name, without ".png"
  std::string script;  // the input script
  std::string stage;   // the stage file to play, or none: the title
  // A screen that stands still, or repeats a short loop, is reached with
  // frames back to back, its dumps holding the whole loop; a stage in play
  // runs in real time, every frame of the stretch dumped. Either way the
  // shot must be one of the dumps.
  bool still;
  int first, count;  // the dumped frames
  int shotAfter;     // hash lines shown before the shot
  int showing = 0;   // of a held frame, shown many times: the showing dumped
};

std::vector<GameScreen> Screens() {
  const std::string newGame = TitleRowKeys(0);
  return {
      // The title menu stands from frame 200.
      {"title", "", "", true, 220, 1, 240},
      // A new game plays Stage1 as in a test play, 88 frames later; the map
      // is back from frame 1040 once the result is passed, its figure
      // stepping on the spot: the dumps hold every step.
      {"world_map", newGame + "89-937 Right\n393-413 Z\n520-540 Z\n673-693 Z\n1008 Z\n", "", true, 1100, 64, 1200},
      // Over the pit, the walker coming into sight.
      {"stage1_play", "1-900 Right\n305-325 Z\n", kDefaultStagePath, false, 370, 90, 380},
      // The run to the goal, the flag in sight from frame 760 until it is
      // taken on 849.
      {"stage1_flag", kStage1Win, kDefaultStagePath, false, 760, 80, 770},
      // The sign's message holds frame 57; its window is open from the
      // tenth showing on.
      {"message_window", "1-56 Right\n", DefaultStagePath("Show"), true, 57, 1, 90, 12},
      // The totals stand from frame 899 until the decide key, which never comes.
      {"result_panel", kStage1Win, kDefaultStagePath, true, 950, 1, 970},
      {"options", TitleRowKeys(5), "", true, 150, 1, 170},
      // The save slots over the bare title picture: no menu panel shows
      // through or below them.
      {"slot_list", TitleRowKeys(1), "", true, 150, 1, 170},
      // Three falls into Stage1's pit: the continue question takes two of
      // them, the third ends the game.
      {"game_over", newGame + "100-1290 Right\n500 Z\n900 Z\n", "", true, 1340, 1, 1360},
  };
}

void PrintTo(const GameScreen& s, std::ostream* os) { *os << s.name; }

std::string DumpName(const GameScreen& s, int i) {
  return s.name + std::string("_") + std::to_string(s.first + i) + ".png";
}
std::string DumpSpec(const GameScreen& s, int i) {
  const std::string showing = s.showing ? "." + std::to_string(s.showing) : "";
  return std::to_string(s.first + i) + showing + ":" + DumpName(s, i);
}

// <build>/artefacts/default_game, beside the program.
std::string ArtefactFolder() {
  const std::filesystem::path folder =
      std::filesystem::path(LUMENFOLD_BINARY).parent_path() / "artefacts" / "default_game";
  std::filesystem::create_directories(folder);
  return folder.string();
}

int HashLines(const ScopedGameFolder& folder) {
  return static_cast<int>(Lines(ReadText(folder.File("hashes.txt"))).size());
}

class DefaultGameScreens : public testing::TestWithParam<GameScreen> {
 protected:
  void SetUp() override {
    if (!m_Display.Ok()) GTEST_SKIP() << "no Xvfb on this machine";
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
  }

  ProgramOptions Options(const GameScreen& s) {
    WriteText(m_Folder.File("keys.txt"), s.script);
    ProgramOptions o;
    o.args = {"--frames", "100000", "--input", "keys.txt", "--hash", "hashes.txt"};
    if (s.still) o.args.push_back("--fast");
    for (int i = 0; i < s.count; ++i) o.args.insert(o.args.end(), {"--dump-frame", DumpSpec(s, i)});
    if (!s.stage.empty()) o.args.push_back(s.stage);
    o.env = m_Display.ProgramEnv();
    return o;
  }

  // The program window's 640 x 480 picture on the screen.
  Frame WindowPicture() {
    Screenshot shot;
    std::string error;
    EXPECT_TRUE(m_Display.Shot(shot, error)) << error;
    const unsigned long window = m_Display.FindProgramWindow();
    int x = 0, y = 0;
    EXPECT_NE(window, 0u);
    EXPECT_TRUE(window && m_Display.WindowPosition(window, x, y));
    Frame f;
    f.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
    if (x < 0 || y < 0 || x + kWidth > shot.width || y + kHeight > shot.height) {
      ADD_FAILURE() << "the window at (" << x << ", " << y << ") is off the screen";
      return f;
    }
    for (int row = 0; row < kHeight; ++row)
      for (int col = 0; col < kWidth; ++col)
        f.pixels[static_cast<std::size_t>(row) * kWidth + col] = shot.At(x + col, y + row) & 0xFFFFFF;
    return f;
  }

  Frame Dumped(const std::string& name) const {
    Frame f;
    int width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(ReadPng(m_Folder.File(name), f.pixels, width, height, error)) << error;
    EXPECT_EQ(width * height, kWidth * kHeight) << name;
    f.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::uint32_t& p : f.pixels) p &= 0xFFFFFF;
    return f;
  }

  XvfbDisplay m_Display;
  ScopedGameFolder m_Folder;
};

TEST_P(DefaultGameScreens, TheWindowShowsAFrameOfTheGamesOwnArt) {
  const GameScreen& s = GetParam();
  StartedProgram program(LUMENFOLD_BINARY, m_Folder.Path(), Options(s));
  ASSERT_TRUE(program.WaitUntil([&] { return HashLines(m_Folder) >= s.shotAfter; }, s.name));
  const Frame shot = WindowPicture();
  const std::string kept = ArtefactFolder() + "/" + s.name + ".png";
  std::string error;
  ASSERT_TRUE(WritePng(kept, shot.pixels.data(), kWidth, kHeight, error)) << error;
  std::printf("screenshot: %s\n", kept.c_str());

  const std::string last = m_Folder.File(DumpName(s, s.count - 1));
  ASSERT_TRUE(
      program.WaitUntil([&] { return HashLines(m_Folder) > s.first + s.count && Exists(last); }, "the dumped frames"));
  int matching = -1;
  for (int i = 0; i < s.count && matching < 0; ++i)
    if (Dumped(DumpName(s, i)).pixels == shot.pixels) matching = i;
  EXPECT_GE(matching, 0) << s.name << ": the window shows none of frames " << s.first << ".." << s.first + s.count - 1;
  const std::set<std::uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
  EXPECT_GE(colours.size(), kFewestColours) << s.name << " is blank or nearly one colour";
}

INSTANTIATE_TEST_SUITE_P(Screens, DefaultGameScreens, testing::ValuesIn(Screens()),
                         [](const testing::TestParamInfo<GameScreen>& info) { return std::string(info.param.name); });

}  // namespace
