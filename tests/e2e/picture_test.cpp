// The real program draws its first picture through the graphics back end in
// every drawing mode: the debug font, loaded with its transparent colour,
// stands over the filled screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "platform/video/video.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

struct DrawingMode {
  const char* name;
  const char* ini;
};

const DrawingMode kModes[] = {
    {"Direct3D window 32", "Direct3D=1\nWindowMode=1\nBpp=32\n"},
    {"Direct3D full screen 16", "Direct3D=1\nWindowMode=0\nBpp=16\n"},
    {"Direct3D full screen 32", "Direct3D=1\nWindowMode=0\nBpp=32\n"},
    {"DirectDraw full screen 8", "Direct3D=0\nWindowMode=0\nBpp=8\n"},
    {"DirectDraw full screen 16", "Direct3D=0\nWindowMode=0\nBpp=16\n"},
    {"DirectDraw window 32", "Direct3D=0\nWindowMode=1\nBpp=32\n"},
};

void PrintTo(const DrawingMode& mode, std::ostream* os) { *os << mode.name; }

// Palette entry 19 of the default game, (0, 0, 153); 16-bit modes round it.
bool IsBackground(std::uint32_t p) {
  const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
  return r == 0 && g == 0 && std::abs(b - 153) <= 8;
}

class Picture : public testing::TestWithParam<DrawingMode> {};

TEST_P(Picture, TheTitleInTheDebugFontStandsOverTheFilledScreen) {
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
  WriteText(folder.File("System.ini"), std::string(GetParam().ini) + "Exit\n");
  ProgramOptions o;
  o.args = {"--frames", "3", "--fast", "--dump-frame", "2:frame.png"};
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(folder.File("frame.png"), pixels, width, height, error)) << error;
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
  EXPECT_TRUE(IsBackground(at(600, 400))) << std::hex << at(600, 400);
  // "Lumenfold" from (16, 16) in 8 x 12 cells: the 'L' stem is white at
  // column 17, its cell's empty right part shows the screen, never the key.
  int white = 0;
  for (int y = 16; y < 28; ++y)
    for (int x = 16; x < 16 + 9 * 8; ++x) {
      const std::uint32_t p = at(x, y);
      EXPECT_NE(p, 0xFF00FFu) << "transparent colour shown at " << x << "," << y;
      if (p == 0xFFFFFFu) ++white;
    }
  EXPECT_EQ(white, 111) << "the title's ink, the same in every mode";
  EXPECT_EQ(at(17, 18), 0xFFFFFFu) << "the L's stem";
  EXPECT_TRUE(IsBackground(at(22, 18))) << std::hex << at(22, 18);
}

INSTANTIATE_TEST_SUITE_P(EveryDrawingMode, Picture, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<DrawingMode>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
