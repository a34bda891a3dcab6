// The digit strips of the three fonts in every back end and depth, with and
// without glyph atlases: each strip's size and glyphs, the numbers drawn from
// it onto video and system-memory surfaces, the redraw after a loss and the
// release.
#include "gfx/digit_strips.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "gfx/device.h"
#include "gfx/device_restore.h"
#include "gfx/draw_helpers.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/font/font_face.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"

namespace {

constexpr int kTextColor = 241;  // the font descriptors' text colour

using Mask = std::vector<std::string>;

RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

std::uint32_t TextPixel(const TestBackEnd& mode) {
  if (mode.nBpp == 8) return kTextColor;
  if (mode.nBpp == 16) return 0xFFE0;  // yellow in A1R5G5B5 and R5G6B5 alike
  return mode.bDirect3D ? 0xFFFFFF00u : 0x00FFFF00u;
}

// '#' for the text colour, '.' for palette colour 0, '?' for anything else.
Mask MaskOf(DDSURFACEDATA& s, const TestBackEnd& mode) {
  Mask mask(static_cast<std::size_t>(s.nHeight), std::string(static_cast<std::size_t>(s.nWidth), '.'));
  for (int y = 0; y < s.nHeight; ++y)
    for (int x = 0; x < s.nWidth; ++x) {
      const std::uint32_t v = Pix(s).Get(x, y);
      if (v == PalNumToRGB(0)) continue;
      mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = v == TextPixel(mode) ? '#' : '?';
    }
  return mask;
}

// The strip as the face draws it: digit d in cell d, a single-byte glyph at
// (cell width / 8, line height / 16 - 1) of its cell; glyphs from an atlas
// keep only what lies inside their cell.
Mask ExpectedStrip(const DDFONTINFO& info, bool fromAtlas) {
  const int cell = info.nCellWidth, line = info.nLineHeight;
  Mask mask(static_cast<std::size_t>(line), std::string(static_cast<std::size_t>(10 * cell), '.'));
  std::shared_ptr<FontFace> face = FontFace::Open(info.strFace, info.nGlyphHeight, info.nGlyphWidth);
  if (!face) return mask;
  const int dy = line / 16 - 1;
  for (int d = 0; d < 10; ++d) {
    const int left = d * cell;
    face->DrawRun(std::string(1, static_cast<char>('0' + d)), left + cell / 8, dy, [&](int x, int y) {
      const bool inCell = x >= left && x < left + cell && y >= std::min(0, dy) && y < std::min(0, dy) + line;
      if ((fromAtlas && !inCell) || x < 0 || y < 0 || x >= 10 * cell || y >= line) return;
      mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    });
  }
  return mask;
}

// Digit d's part of a row of a strip mask.
std::string CellOf(const std::string& row, int d, int cell) {
  return row.substr(static_cast<std::size_t>(d * cell), static_cast<std::size_t>(cell));
}

// The cells of a strip mask in the order of the digits of a text.
Mask CellsInOrder(const Mask& strip, int cell, const std::string& digits) {
  Mask out(strip.size());
  for (std::size_t y = 0; y < strip.size(); ++y)
    for (const char d : digits) out[y] += CellOf(strip[y], d - '0', cell);
  return out;
}

bool EveryCellHasText(const Mask& strip, int cell) {
  for (int d = 0; d < 10; ++d) {
    bool found = false;
    for (const std::string& row : strip) found = found || CellOf(row, d, cell).find('#') != std::string::npos;
    if (!found) return false;
  }
  return true;
}

class DigitStripsTest : public testing::TestWithParam<std::tuple<TestBackEnd, int>> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    g_FontList.clear();
    ASSERT_TRUE(StartTestBackEnd(Mode())) << DescribeBackEnd(Mode());
    g_Palette[0] = {0, 0, 0, 0};
    const bool fields16 = !Mode().bDirect3D && Mode().nBpp == 16;
    g_Palette[kTextColor] = fields16 ? PALETTEENTRY{31, 63, 0, 0} : PALETTEENTRY{255, 255, 0, 0};
    // Fonts 0 and 1 take the atlas mode under test; font 2 never has atlases.
    g_FontInfo[0].nFastFontMode = g_FontInfo[1].nFastFontMode = Fast();
    ASSERT_EQ(CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), 3), 1);
    ASSERT_EQ(CreateDigitStrips(g_DigitSD.data(), g_DigitSurfaceInfo.data(), 3, g_Font.data(), g_FontInfo.data()), 1);
  }
  void TearDown() override {
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    ReleaseFonts();
    ReleaseDigitStrips();
    g_FontList.clear();
    StopTestBackEnd();
  }
  const TestBackEnd& Mode() const { return std::get<0>(GetParam()); }
  int Fast() const { return std::get<1>(GetParam()); }
  Mask Expected(int n) const { return ExpectedStrip(g_FontInfo[static_cast<std::size_t>(n)], n < 2 && Fast()); }
  Mask Strip(int n) { return MaskOf(g_DigitSD[static_cast<std::size_t>(n)], Mode()); }

  // A keyed surface of palette colour 0.
  DDSURFACEDATA& Make(int w, int h, bool system) {
    DDSURFACEDATA& s = made.emplace_back();
    const int memoryType = system ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT;
    EXPECT_TRUE(DDCreateSurface(s, w, h, 1, system ? 1 : 0, memoryType, 0, 0));
    DDFillRect(s, 0, 0, w, h, 0);
    return s;
  }

  std::list<DDSURFACEDATA> made;  // stable addresses for the restore list
};

std::string ParamName(const testing::TestParamInfo<std::tuple<TestBackEnd, int>>& info) {
  return DescribeBackEnd(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Fast" : "Glyphs");
}

INSTANTIATE_TEST_SUITE_P(Modes, DigitStripsTest,
                         testing::Combine(testing::ValuesIn(AllTestBackEnds()), testing::Values(0, 1)), ParamName);

// Each strip is ten cells of its font wide and one line high, holds the ten
// digits on the grid and nothing else, and a number drawn from it shows the
// cells of its digits, through the quad and the software copy alike.
TEST_P(DigitStripsTest, EachStripHoldsItsFontsDigitsAndNumbersDrawFromIt) {
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("font " + std::to_string(n));
    const DDFONTINFO& font = g_FontInfo[static_cast<std::size_t>(n)];
    DDSURFACEDATA& strip = g_DigitSD[static_cast<std::size_t>(n)];
    const DDSURFACEINFO& info = g_DigitSurfaceInfo[static_cast<std::size_t>(n)];
    EXPECT_EQ(strip.nWidth, 10 * font.nCellWidth);
    EXPECT_EQ(strip.nHeight, font.nLineHeight);
    EXPECT_EQ(info.strPath, "E");
    EXPECT_EQ(info.bColorKey, 1);
    EXPECT_EQ(info.nWidth, strip.nWidth);
    EXPECT_EQ(info.nHeight, strip.nHeight);
    EXPECT_EQ(strip.bLost, 0);
    const Mask want = Expected(n);
    ASSERT_TRUE(EveryCellHasText(want, font.nCellWidth)) << "the face draws every digit";
    EXPECT_EQ(Strip(n), want);
    for (const bool system : {false, true}) {
      DDSURFACEDATA& number = Make(strip.nWidth, strip.nHeight, system);
      DDDrawNumber(number, 0, 0, font.nCellWidth, font.nLineHeight, strip, 0, 0, 1, 1234567890, 0, 0);
      EXPECT_EQ(MaskOf(number, Mode()), CellsInOrder(want, font.nCellWidth, "1234567890"))
          << (system ? "system memory" : "video memory");
    }
  }
}

// A loss empties the strips: DirectDraw restores and redraws them after
// DDRestore; a Direct3D reset marks them lost and their next use redraws them.
TEST_P(DigitStripsTest, AStripEmptiedByALossIsDrawnAgain) {
  if (Mode().bDirect3D) {
    D3D9TestSetDeviceLost(true, true);
    ASSERT_EQ(DDRestoreSurface(), 1);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(g_DigitSD[static_cast<std::size_t>(n)].bLost, 1) << n;
      EXPECT_NE(Strip(n), Expected(n)) << n << ": the reset emptied it";
      EXPECT_EQ(&DigitStrip(n), &g_DigitSD[static_cast<std::size_t>(n)]);
    }
  } else {
    DDrawTestLoseSurfaces();
    ASSERT_TRUE(DDRestore());
    EXPECT_TRUE(RestoreDigitStrips());
  }
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("font " + std::to_string(n));
    DDSURFACEDATA& strip = g_DigitSD[static_cast<std::size_t>(n)];
    EXPECT_EQ(strip.bLost, 0);
    EXPECT_EQ(strip.lpDDS ? strip.lpDDS->lpDDS->IsLost() : DD_OK, DD_OK);
    EXPECT_EQ(Strip(n), Expected(n));
  }
}

// Whatever emptied a strip marked lost, its next use draws it again; an
// unmarked strip is used as it is.
TEST_P(DigitStripsTest, TheNextUseRedrawsOnlyAMarkedStrip) {
  DDSURFACEDATA& strip = g_DigitSD[1];
  DDFillRect(strip, 0, 0, strip.nWidth, strip.nHeight, kTextColor);
  const Mask scribbled = Strip(1);
  DigitStrip(1);
  EXPECT_EQ(Strip(1), scribbled);
  strip.bLost = 1;
  DigitStrip(1);
  EXPECT_EQ(Strip(1), Expected(1));
  EXPECT_EQ(strip.bLost, 0);
}

TEST_P(DigitStripsTest, ReleaseLeavesEmptyRecordsOffTheRestoreList) {
  ReleaseDigitStrips();
  for (const DDSURFACEDATA& strip : g_DigitSD) {
    EXPECT_EQ(strip.lpDT, nullptr);
    EXPECT_EQ(strip.lpDDS, nullptr);
    EXPECT_EQ(strip.nWidth, 0);
    for (const DDSURFACEDATA* listed : g_SurfaceList) EXPECT_NE(listed, &strip);
  }
}

}  // namespace
