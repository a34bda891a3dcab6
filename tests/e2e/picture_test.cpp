// The real program's first screen in every drawing mode: the title picture
// over the whole screen with the title menu where it belongs, in its image
// form and in its text form, and the menu cursor on the first row.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "data/system_data.h"
#include "platform/gdi/gdi.h"
#include "platform/video/png_file.h"
#include "tests/support/game_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/default_pictures.h"

namespace {

struct DrawingMode {
  const char* name;
  const char* ini;
  bool highColour;  // 16 bits: the colours lose their low bits
};

const DrawingMode kModes[] = {
    {"Direct3D window 32", "Direct3D=1\nWindowMode=1\nBpp=32\n", false},
    {"Direct3D full screen 16", "Direct3D=1\nWindowMode=0\nBpp=16\n", true},
    {"Direct3D full screen 32", "Direct3D=1\nWindowMode=0\nBpp=32\n", false},
    {"DirectDraw full screen 8", "Direct3D=0\nWindowMode=0\nBpp=8\n", false},
    {"DirectDraw full screen 16", "Direct3D=0\nWindowMode=0\nBpp=16\n", true},
    {"DirectDraw window 32", "Direct3D=0\nWindowMode=1\nBpp=32\n", false},
};

struct Case {
  DrawingMode mode;
  bool imageMenu;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.mode.name << (c.imageMenu ? ", image menu" : ", text menu"); }

// The menu's rows: every entry but the challenge, so the rows after it show
// the entry after their position.
const int kRowTypes[] = {0, 1, 3, 4, 5, 6};
constexpr int kRows = 6;
constexpr int kCaptionChars[] = {5, 5, 3, 4, 5, 6};
constexpr int kMenuY = 240;
constexpr int kRowPitch = 32;
constexpr int kStripWidth = 160;
constexpr std::uint32_t kInk = 0xFFFFFF;    // the fonts' text colour
constexpr std::uint32_t kFrame = 0x000000;  // the fonts' frame colour
constexpr std::uint32_t kKeyColour = 0xFF00FF;

// Strip k of the game-mode image: its own colour over 64 + 8k dots, the rest
// transparent.
std::uint8_t StripColour(int k) { return Cube(5 - k % 3, k % 4, k / 2); }

bool WriteGameModeImage() {
  DIBSECTION_DATA p = MakeGamePicture(kStripWidth, 7 * kRowPitch);
  for (int k = 0; k < 7; ++k) FillBox(p, 0, kRowPitch * k, 64 + 8 * k, kRowPitch, StripColour(k));
  return WriteGamePicture("bmp\\GameMode.bmp", p);
}

// The text form shows a new project's captions, all of full-width
// characters: 32 dots each in font 2.
bool SetTitleMenu(bool imageMenu) {
  cSystemData system;
  if (!system.Load("data\\System.dat")) return false;
  system.bTitleMenuCentred = imageMenu ? 1 : 0;
  system.vecTitleMenu = cSystemData().vecTitleMenu;
  for (std::size_t i = 0; i < system.vecTitleMenu.size(); ++i) system.vecTitleMenu[i].bEnabled = i != 2;
  return system.SaveToFile("data\\System.dat");
}

DIBSECTION_DATA LoadPicture(const char* path) {
  DIBSECTION_DATA image;
  std::string error;
  EXPECT_TRUE(LoadBitmapFile(path, image, error)) << error;
  return image;
}

struct Rect {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class Picture : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
    ASSERT_TRUE(WriteGameModeImage());
    ASSERT_TRUE(SetTitleMenu(GetParam().imageMenu));
    WriteText(folder.File("System.ini"), std::string(GetParam().mode.ini) + "ShowFps=0\nExit\n");
    ProgramOptions o;
    // Frame 30: well after the opening fade.
    o.args = {"--frames", "31", "--fast", "--dump-frame", "30:frame.png"};
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPng(folder.File("frame.png"), pixels, width, height, error)) << error;
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    title = LoadPicture("bmp\\Title.bmp");
    accessory = LoadPicture("bmp\\Accessory.bmp");
  }

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 640 + x] & 0xFFFFFF; }

  bool Same(std::uint32_t shown, std::uint32_t expected) const {
    const int tolerance = GetParam().mode.highColour ? 8 : 0;
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>(shown >> shift & 255) - static_cast<int>(expected >> shift & 255)) > tolerance)
        return false;
    return true;
  }

  // The picture's pixels where nothing else is drawn over them; the others
  // are counted and left to the caller.
  void ExpectEverywhere(const std::function<bool(int, int, std::uint32_t&)>& expected) {
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        std::uint32_t want = title.PixelRgb(x, y);
        if (!expected(x, y, want)) continue;
        if (Same(At(x, y), want)) continue;
        if (++wrong <= 5) ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << At(x, y) << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
  }

  // The menu cursor: the accessory image's 32 x 32 cell at (0, 0), keyed.
  bool Cursor(int x, int y, int menuX, std::uint32_t& want) const {
    if (!Rect{menuX, kMenuY, 32, 32}.Holds(x, y)) return false;
    if (accessory.PixelIndex(x - menuX, y - kMenuY) == kClear) return false;
    want = accessory.PixelRgb(x - menuX, y - kMenuY);
    return true;
  }

  ScopedGameFolder folder;
  std::vector<std::uint32_t> pixels;
  DIBSECTION_DATA title, accessory;
};

TEST_P(Picture, TheTitleMenuStandsOverTheTitlePicture) {
  if (GetParam().imageMenu) {
    // Centred on the image: 288 - 160 / 2; the strips follow the cursor's column.
    const int menuX = 208;
    const DIBSECTION_DATA strips = LoadPicture("bmp\\GameMode.bmp");
    ExpectEverywhere([&](int x, int y, std::uint32_t& want) {
      if (Cursor(x, y, menuX, want)) return true;
      const Rect strip{menuX + 32, kMenuY, kStripWidth, kRows * kRowPitch};
      if (!strip.Holds(x, y)) return true;
      const int row = (y - kMenuY) / kRowPitch;
      const int sy = kRowPitch * kRowTypes[row] + (y - kMenuY) % kRowPitch;
      if (strips.PixelIndex(x - strip.x, sy) != kClear) want = strips.PixelRgb(x - strip.x, sy);
      return true;
    });
    return;
  }
  // Six rows of font 2 (32 dots a character) in a framed window 6 x 32 + 34
  // wide; the window's inside is the window image.
  const int menuX = 192;
  const Rect window{menuX, kMenuY, 6 * 32 + 34, kRows * kRowPitch + 2};
  const DIBSECTION_DATA box = LoadPicture("bmp\\Window.bmp");
  ExpectEverywhere([&](int x, int y, std::uint32_t& want) {
    if (Cursor(x, y, menuX, want)) return true;
    if (!window.Holds(x, y)) return true;
    const bool edge = x == window.x || y == window.y || x == window.x + window.w - 1 || y == window.y + window.h - 1;
    if (edge) {
      want = kFrame;
      return true;
    }
    const bool text = x >= menuX + 32 && y < kMenuY + kRows * kRowPitch;
    want = box.PixelRgb(x - window.x - 1, y - window.y - 1);
    return !text;
  });
  // Each row's caption: white ink only, within its own characters.
  for (int row = 0; row < kRows; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    int ink = 0, right = 0;
    for (int y = std::max(kMenuY + kRowPitch * row, window.y + 1); y < kMenuY + kRowPitch * (row + 1); ++y)
      for (int x = menuX + 32; x < window.x + window.w - 1; ++x) {
        const std::uint32_t p = At(x, y);
        EXPECT_NE(p, kKeyColour) << x << "," << y;
        if (Same(p, box.PixelRgb(x - window.x - 1, y - window.y - 1))) continue;
        EXPECT_TRUE(Same(p, kInk)) << x << "," << y << ": " << std::hex << p;
        ++ink;
        right = std::max(right, x);
      }
    EXPECT_GT(ink, 100);
    EXPECT_LT(right, menuX + 32 + 32 * kCaptionChars[row]);
    EXPECT_GE(right, menuX + 32 + 32 * (kCaptionChars[row] - 1));
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const DrawingMode& mode : kModes)
    for (bool image : {true, false}) cases.push_back({mode, image});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryDrawingMode, Picture, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.mode.name;
                           name += info.param.imageMenu ? " image menu" : " text menu";
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
