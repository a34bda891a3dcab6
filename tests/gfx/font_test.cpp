// The three fonts' text in every back end: glyph pixels on the fixed grid,
// with and without glyph atlases, onto render targets and system-memory
// surfaces, the picture font, measuring, the bounded formatted texts and
// the full-width atlas growing until it is full.
#include "gfx/font.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/font/font_face.h"
#include "tests/support/gfx_fixtures.h"

namespace {

constexpr int kTextColor = 241;
constexpr int kCell = 16;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// "ＭＳ ゴシック" is not installed: it falls back to IPA Gothic.
const char* const kFace = "ＭＳ ゴシック";

// Yellow, so that a swap of red and blue shows.
void SetTextPalette(const TestBackEnd& mode) {
  g_Palette[0] = {0, 0, 0, 0};
  const bool fields16 = !mode.bDirect3D && mode.nBpp == 16;
  g_Palette[kTextColor] = fields16 ? PALETTEENTRY{31, 63, 0, 0} : PALETTEENTRY{255, 255, 0, 0};
}

// The pixel value yellow text has in each mode.
std::uint32_t TextPixel(const TestBackEnd& mode) {
  if (mode.nBpp == 8) return kTextColor;
  if (mode.nBpp == 16) return 0xFFE0;  // A1R5G5B5 and R5G6B5 agree for yellow
  return mode.bDirect3D ? 0xFFFFFF00u : 0x00FFFF00u;
}

// The pixel value palette number n has on a surface of the mode (the
// Direct3D 16-bit textures hold A1R5G5B5).
std::uint32_t PalettePixel(const TestBackEnd& mode, DWORD n) {
  const std::uint32_t value = PalNumToRGB(n);
  return mode.bDirect3D && mode.nBpp == 16 ? RasterFromArgb(RasterFormat::A1R5G5B5, value) : value;
}

RasterSurface& PixelsOf(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

using Mask = std::vector<std::string>;

Mask EmptyMask() { return Mask(kHeight, std::string(kWidth, '.')); }

// Where each character's glyph should land: its cell and the font's offset
// (single-byte glyphs at cell width / 8, line height / 16 - 1).
struct Placed {
  const char* character;
  int x, y;
};

// The sizes of a font: glyph height, cell width, line height.
struct FontSize {
  int glyphHeight, cellWidth, lineHeight;
};
constexpr FontSize kSize16{kCell, kCell, kCell};

// With `inCells`, each glyph keeps only the part inside its cell, as a glyph
// blitted from an atlas cell does; a single-byte glyph's cell starts as far
// above as the glyph does (line heights below 16: one dot).
Mask ExpectedMask(const std::vector<Placed>& placed, int originX = 0, int originY = 0, const FontSize& size = kSize16,
                  bool inCells = false) {
  std::shared_ptr<FontFace> face = FontFace::Open(kFace, size.glyphHeight, 0);
  Mask mask = EmptyMask();
  for (const Placed& p : placed) {
    const std::string_view c(p.character);
    const int dx = c.size() == 1 ? size.cellWidth / 8 : 0, dy = c.size() == 1 ? size.lineHeight / 16 - 1 : 0;
    const int left = originX + p.x, top = originY + p.y, cellTop = top + std::min(0, dy);
    face->DrawRun(c, left + dx, top + dy, [&](int x, int y) {
      const bool inCell = x >= left && y >= cellTop && x < left + size.cellWidth && y < cellTop + size.lineHeight;
      if (inCells && !inCell) return;
      if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
        mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    });
  }
  return mask;
}

class FontTest : public testing::TestWithParam<std::tuple<TestBackEnd, int>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestBackEnd(Mode()));
    SetTextPalette(Mode());
  }
  void TearDown() override {
    font.Release();
    DDReleaseSurface(&target);
    DDReleaseSurface(&picture);
    StopTestBackEnd();
  }
  const TestBackEnd& Mode() const { return std::get<0>(GetParam()); }
  int Fast() const { return std::get<1>(GetParam()); }

  void MakeFont(DDSURFACEDATA* pictureFont = nullptr, int fast = -1) {
    font.Create(kFace, 0, kCell, kCell, kCell, kTextColor, nullptr, 1, 240, pictureFont, fast < 0 ? Fast() : fast);
  }
  // A keyed surface of palette colour 0; system memory on request.
  void MakeTarget(bool systemMemory = false) {
    ASSERT_TRUE(DDCreateSurface(target, kWidth, kHeight, 1, systemMemory && !Mode().bDirect3D,
                                systemMemory ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT, 0, 0));
    DDFillRect(target, 0, 0, kWidth, kHeight, 0);
  }
  // '#' where the target has the text colour, '?' for any other changed pixel.
  Mask Drawn() {
    RasterSurface& pixels = PixelsOf(target);
    const std::uint32_t text = TextPixel(Mode()), background = PalNumToRGB(0);
    Mask mask = EmptyMask();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t v = pixels.Get(x, y);
        if (v != background) mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = v == text ? '#' : '?';
      }
    return mask;
  }

  cFont font;
  DDSURFACEDATA target;
  DDSURFACEDATA picture;
};

std::string ParamName(const testing::TestParamInfo<std::tuple<TestBackEnd, int>>& info) {
  return DescribeBackEnd(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Fast" : "Glyphs");
}

INSTANTIATE_TEST_SUITE_P(Modes, FontTest, testing::Combine(testing::ValuesIn(AllTestBackEnds()), testing::Values(0, 1)),
                         ParamName);

struct GridCase {
  const char* name;
  const char* text;
  std::vector<Placed> placed;
};

const GridCase kGridCases[] = {
    {"Ascii", "Ag", {{"A", 0, 0}, {"g", 16, 0}}},
    {"FullWidth", "あ漢", {{"あ", 0, 0}, {"漢", 16, 0}}},
    // Half-width and full-width characters both advance one cell.
    {"MixedWidths", "Aあb", {{"A", 0, 0}, {"あ", 16, 0}, {"b", 32, 0}}},
    // Spaces of both widths advance without drawing.
    {"Spaces", "A 　B", {{"A", 0, 0}, {"B", 48, 0}}},
    {"LineBreaks", "A\nあ\n\nZ", {{"A", 0, 0}, {"あ", 0, 16}}},
    // Half-width katakana (single bytes 0xA1..0xDF) and a NEC row character.
    {"KatakanaAndNecRow", "ｱ①", {{"ｱ", 0, 0}, {"①", 16, 0}}},
    // A text running off the right edge is clipped.
    {"ClippedAtTheEdge", "ABCDE", {{"A", 0, 0}, {"B", 16, 0}, {"C", 32, 0}, {"D", 48, 0}, {"E", 64, 0}}},
};

TEST_P(FontTest, GlyphsLandOnTheGridOfEveryDestination) {
  MakeFont();
  for (const bool systemMemory : {false, true}) {
    for (const GridCase& c : kGridCases) {
      SCOPED_TRACE(std::string(c.name) + (systemMemory ? " system memory" : " video memory"));
      MakeTarget(systemMemory);
      font.DrawText(target, 0, 0, c.text);
      EXPECT_EQ(Drawn(), ExpectedMask(c.placed));
      DDReleaseSurface(&target);
      target = DDSURFACEDATA{};
    }
  }
}

// The sizes of the three fonts of the game.
TEST_P(FontTest, EachSizeOfTheGameDrawsOnItsOwnGrid) {
  for (const FontSize& size : {FontSize{9, 10, 10}, kSize16, FontSize{30, 32, 32}}) {
    SCOPED_TRACE(size.glyphHeight);
    font.Create(kFace, 0, size.glyphHeight, size.cellWidth, size.lineHeight, kTextColor, nullptr, 1, 240, nullptr,
                Fast());
    MakeTarget();
    font.DrawText(target, 0, 0, "Aあ\nｱ");
    // Glyphs from an atlas are cut to their cells.
    EXPECT_EQ(Drawn(), ExpectedMask({{"A", 0, 0}, {"あ", size.cellWidth, 0}, {"ｱ", 0, size.lineHeight}}, 0, 0, size,
                                    Fast() != 0));
    DDReleaseSurface(&target);
    target = DDSURFACEDATA{};
    font.Release();
  }
}

TEST_P(FontTest, TextMovesWithItsOriginAndIsClippedOnTheLeft) {
  MakeFont();
  MakeTarget();
  font.DrawText(target, -10, 20, "AB\nC");
  EXPECT_EQ(Drawn(), ExpectedMask({{"A", 0, 0}, {"B", 16, 0}, {"C", 0, 16}}, -10, 20));
}

TEST_P(FontTest, CentredGlyphsSitInTheMiddleOfTheirCell) {
  MakeFont();
  font.bCentre = 1;
  MakeTarget();
  font.DrawText(target, 0, 0, "A");
  // x + cell width / 2 - advance / 2, y + line height / 2 - cell height / 2.
  // A fast font's half-width atlas was filled at creation, before the flag
  // was set, so its 'A' keeps the uncentred place (x + 16/8, y + 16/16 - 1).
  std::shared_ptr<FontFace> face = FontFace::Open(kFace, kCell, 0);
  const int centred = kCell / 2 - face->Glyph("A").advance / 2;
  Mask expected = EmptyMask();
  face->DrawRun("A", Fast() ? 2 : centred, 0,
                [&](int x, int y) { expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#'; });
  EXPECT_EQ(Drawn(), expected);
}

TEST_P(FontTest, PictureLettersDrawPictureCellsInsteadOfGlyphs) {
  // Cell n of the picture font is a solid block of palette colour n + 1.
  ASSERT_TRUE(DDCreateSurface(picture, 3 * kCell, kCell, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  g_Palette[1] = Mode().nBpp == 16 && !Mode().bDirect3D ? PALETTEENTRY{0, 0, 31, 0} : PALETTEENTRY{0, 0, 255, 0};
  g_Palette[2] = Mode().nBpp == 16 && !Mode().bDirect3D ? PALETTEENTRY{0, 63, 0, 0} : PALETTEENTRY{0, 255, 0, 0};
  for (int n = 0; n < 3; ++n) DDFillRect(picture, n * kCell, 0, kCell, kCell, static_cast<DWORD>(n + 1));
  MakeFont(&picture);
  ASSERT_EQ(font.bPictureFont, 1);
  MakeTarget();
  font.DrawText(target, 0, 0, "abA");
  RasterSurface& pixels = PixelsOf(target);
  for (int n = 0; n < 2; ++n)
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x)
        ASSERT_EQ(pixels.Get(n * kCell + x, y), PalettePixel(Mode(), static_cast<DWORD>(n + 1)))
            << n << " " << x << "," << y;
  // The 'A' after the pictures is a glyph, and the letters left no glyph pixels.
  Mask drawn = Drawn();
  for (std::string& row : drawn) row.replace(0, 2 * kCell, 2 * kCell, '.');
  EXPECT_EQ(drawn, ExpectedMask({{"A", 32, 0}}));

  DDFillRect(target, 0, 0, kWidth, kHeight, 0);
  font.DrawText(target, 0, 0, "abA", 1);
  EXPECT_EQ(Drawn(), ExpectedMask({{"a", 0, 0}, {"b", 16, 0}, {"A", 32, 0}}));
}

// A formatted text keeps at most 255 (DrawTextF) or 511 (DrawTextBoxF) bytes
// and never half a double-byte character: n spaces, then "あB".
struct CutCase {
  int spaces;
  bool kanaKept;
  bool letterKept;
};

TEST_P(FontTest, FormattedTextsAreCutAtTheirLimitOnACharacterBoundary) {
  // DirectDraw draws glyphs through the screen-sized work surface, so a text
  // reaching past 640 pixels is cut there; only its atlases draw in place.
  if (!Mode().bDirect3D && !Fast()) GTEST_SKIP() << "glyphs pass through the 640 x 480 work surface";
  MakeFont();
  for (const int limit : {255, 511}) {
    const CutCase cases[] = {{limit - 3, true, true}, {limit - 2, true, false}, {limit - 1, false, false}};
    for (const CutCase& c : cases) {
      SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(c.spaces));
      MakeTarget();
      const std::string text = std::string(static_cast<std::size_t>(c.spaces), ' ') + "あB";
      // Cell `limit - 3` lands at x = 8.
      const int x = 8 - (limit - 3) * kCell;
      if (limit == 255)
        cFont::DrawTextF(font, target, x, 0, "%s", text.c_str());
      else
        cFont::DrawTextBoxF(font, target, x, 0, 1, 1, "%s", text.c_str());
      std::vector<Placed> placed;
      const int kanaCell = c.spaces - (limit - 3);
      if (c.kanaKept) placed.push_back({"あ", 8 + kanaCell * kCell, 0});
      if (c.letterKept) placed.push_back({"B", 8 + (kanaCell + 1) * kCell, 0});
      EXPECT_EQ(Drawn(), ExpectedMask(placed));
      DDReleaseSurface(&target);
      target = DDSURFACEDATA{};
    }
  }
}

TEST_P(FontTest, GridTextsMeasureByCharacterCount) {
  MakeFont();
  const struct {
    const char* text;
    int width, height;
  } cases[] = {{"ああ\nあ", 32, 32}, {"", 0, 16}, {"AB\n", 32, 32}, {"ｱｲあ", 48, 16}};
  for (const auto& c : cases) {
    const DDTEXTSIZE size = font.MeasureTextLines(c.text);
    EXPECT_EQ(size.nWidth, c.width) << c.text;
    EXPECT_EQ(size.nHeight, c.height) << c.text;
  }
}

class FastFontTest : public FontTest {};
INSTANTIATE_TEST_SUITE_P(Modes, FastFontTest,
                         testing::Combine(testing::ValuesIn(AllTestBackEnds()), testing::Values(1)), ParamName);

TEST_P(FastFontTest, AtlasesHoldTheHalfWidthCodesAndThePresetList) {
  MakeFont();
  ASSERT_NE(font.m_lpFastFont_Half, nullptr);
  ASSERT_NE(font.m_lpFastFont_FullAdd, nullptr);
  const cGlyphAtlas& full = *font.m_lpFastFont_FullAdd;
  EXPECT_EQ(full.nColumns, 32);
  EXPECT_EQ(full.nRows, Mode().bDirect3D ? 32 : 30);
  EXPECT_EQ(full.nCount, 256);
  EXPECT_EQ(full.Find("０"), 0);
  EXPECT_EQ(full.Find("："), 255);
  EXPECT_EQ(full.Find("漢"), -1);
  // Cell (c mod 16, c div 16) of the half-width atlas holds code c.
  const unsigned char code = 0xB1;  // ｱ
  RasterSurface& half = PixelsOf(font.m_lpFastFont_Half->Surface);
  std::shared_ptr<FontFace> face = FontFace::Open(kFace, kCell, 0);
  const int cx = code % 16 * kCell, cy = code / 16 * kCell;
  int set = 0;
  face->DrawRun("ｱ", cx + kCell / 8, cy + kCell / 16 - 1, [&](int x, int y) {
    EXPECT_EQ(half.Get(x, y), TextPixel(Mode())) << x << "," << y;
    ++set;
  });
  EXPECT_GT(set, 10);
}

TEST_P(FastFontTest, NewFullWidthCharactersJoinTheAtlasAndShowAtOnce) {
  MakeFont();
  MakeTarget(true);
  font.DrawText(target, 0, 0, "漢字");
  EXPECT_EQ(Drawn(), ExpectedMask({{"漢", 0, 0}, {"字", 16, 0}}));
  const cGlyphAtlas& full = *font.m_lpFastFont_FullAdd;
  EXPECT_EQ(full.nCount, 258);
  EXPECT_EQ(full.Find("漢"), 256);
  EXPECT_EQ(full.vecGlyphs[257].x, 257 % 32 * kCell);
  EXPECT_EQ(full.vecGlyphs[257].y, 257 / 32 * kCell);
}

TEST_P(FastFontTest, AFullAtlasRendersFurtherCharactersDirectly) {
  MakeFont();
  cGlyphAtlas& full = *font.m_lpFastFont_FullAdd;
  while (full.Add("＃")) {
  }
  ASSERT_EQ(full.nCount, full.nCapacity);
  MakeTarget();
  for (int i = 0; i < 2; ++i) {
    DDFillRect(target, 0, 0, kWidth, kHeight, 0);
    font.DrawText(target, 0, 0, "漢");
    EXPECT_EQ(Drawn(), ExpectedMask({{"漢", 0, 0}}));
  }
  EXPECT_EQ(full.nCount, full.nCapacity);
}

TEST(FontCreateTest, FastFontsWithoutAGridRunWithoutAtlases) {
  ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
  cFont font;
  font.Create(kFace, 0, kCell, 0, kCell, kTextColor, nullptr, 1, 240, nullptr, 1);
  EXPECT_EQ(font.m_lpFastFont_Half, nullptr);
  EXPECT_EQ(font.m_lpFastFont_FullAdd, nullptr);
  EXPECT_EQ(font.bPictureFont, 0);
  font.Release();
  StopTestBackEnd();
}

TEST(FontCreateTest, TheTableResolvesSurfacesAndListsEachFontOnce) {
  ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
  g_FontList.clear();
  std::array<cFont, 3> fonts;
  ASSERT_EQ(CreateFontsFromTable(fonts.data(), g_FontInfo.data(), 3), 1);
  ASSERT_EQ(CreateFontsFromTable(fonts.data(), g_FontInfo.data(), 3), 1);
  ASSERT_EQ(g_FontList.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_FontList[i], &fonts[i]);
    EXPECT_EQ(fonts[i].lpBoxImage, &g_SD[45]);
    EXPECT_EQ(fonts[i].lpPictureFont, &g_SD[50]);
    EXPECT_NE(fonts[i].hFont, nullptr);
  }
  // Fast-font mode 2 counts as on; font 2 has none.
  EXPECT_NE(fonts[0].m_lpFastFont_FullAdd, nullptr);
  EXPECT_EQ(fonts[2].m_lpFastFont_FullAdd, nullptr);
  for (cFont& f : fonts) f.Release();
  g_FontList.clear();
  StopTestBackEnd();
}

}  // namespace
