// One whole composed frame per mode, read back as shown and written as a PNG:
// a background dimmed by a fade half-way, Shift-JIS text in the three fonts,
// a sprite from a BMP drawn plain, translucent, tinted and turned, and a lens
// over a chequer board. Landmark pixels say which element broke; a hash of
// the shown pixels pins the rest.
//
// With LUMENFOLD_DUMP_DIR set, the PNGs are also copied into that folder
// (frame_D3D32Window.png, ...) for a person to look at; the test's own copy
// goes with its temporary folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/geometry_effects.h"
#include "gfx/surface_create.h"
#include "gfx/tint.h"
#include "platform/d3d9/d3d9.h"
#include "platform/ddraw/ddraw.h"
#include "platform/video/frame_hash.h"
#include "platform/video/png_file.h"
#include "platform/video/video.h"
#include "tests/gfx/effect_fixture.h"

namespace {

// Palette entries of the frame. Entry 0 is the palette image's top-left
// pixel, so magenta is the transparent colour; 240 and 241 are the frame and
// text colours of the font table.
enum : int {
  kKey = 0,
  kSpriteRed = 1,
  kSpriteYellow = 2,
  kSpriteBlue = 3,
  kTintBlue = 4,
  kCheckDark = 5,
  kCheckLight = 6,
  kFadeFirst = 16,  // 16..23 the only entries the 8-bit fade dims; the bands are 16..19
  kFadeLast = 23,
  kCubeFirst = 24,  // a 6 x 6 x 6 colour cube for the 8-bit blend table's mixes
  kFrameColor = 240,
  kTextColor = 241,
};
constexpr int kBandCount = 4;
constexpr int kBandHeight = 120;

std::vector<std::uint32_t> FramePalette() {
  std::vector<std::uint32_t> c(256, 0);
  c[kKey] = 0xFF00FF;
  c[kSpriteRed] = 0xE02020;
  c[kSpriteYellow] = 0xF0E040;
  c[kSpriteBlue] = 0x2040C0;
  c[kTintBlue] = 0x0000FF;
  c[kCheckDark] = 0x303030;
  c[kCheckLight] = 0xD0D0A0;
  const std::uint32_t bands[kBandCount] = {0xC86428, 0x2878C8, 0x3CA03C, 0xDCDCDC};
  for (int b = 0; b < kBandCount; ++b) c[static_cast<std::size_t>(kFadeFirst + b)] = bands[b];
  for (int i = 0; i < 216; ++i)
    c[static_cast<std::size_t>(kCubeFirst + i)] = static_cast<std::uint32_t>(i / 36 * 51) << 16 |
                                                  static_cast<std::uint32_t>(i / 6 % 6 * 51) << 8 |
                                                  static_cast<std::uint32_t>(i % 6 * 51);
  c[kFrameColor] = 0xFF0000;
  c[kTextColor] = 0xFFFFFF;
  return c;
}

std::uint32_t Channel(std::uint32_t rgb, int shift) { return rgb >> shift & 0xFF; }

// The 8-bit half mixes: the nearest entry to the mean of two colours. The
// fade's entries are left out, so that a mix never dims with the background.
void MakeBlendTable(const std::vector<std::uint32_t>& colors, DDBLENDTABLE& table) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      int best = 1, bestDistance = 1 << 30;
      for (int e = 1; e < 256; ++e) {
        if (e >= kFadeFirst && e <= kFadeLast) continue;
        int distance = 0;
        for (int shift : {16, 8, 0}) {
          const int mean = static_cast<int>(Channel(colors[static_cast<std::size_t>(a)], shift) +
                                            Channel(colors[static_cast<std::size_t>(b)], shift)) /
                           2;
          const int d = mean - static_cast<int>(Channel(colors[static_cast<std::size_t>(e)], shift));
          distance += d * d;
        }
        if (distance < bestDistance) best = e, bestDistance = distance;
      }
      table[static_cast<std::size_t>(a * 256 + b)] = static_cast<BYTE>(best);
    }
}

// 32 x 32: a keyed border of 4, a blue bar on the left, a yellow top, red.
DIBSECTION_DATA SpriteImage(const std::vector<std::uint32_t>& colors) {
  std::vector<std::uint8_t> indexes;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool border = x < 4 || y < 4 || x >= 28 || y >= 28;
      indexes.push_back(border ? kKey : x < 8 ? kSpriteBlue : y < 12 ? kSpriteYellow : kSpriteRed);
    }
  return MakeIndexedImage(32, 32, colors, indexes);
}

// 64 x 64 in squares of 8.
DIBSECTION_DATA ChequerImage(const std::vector<std::uint32_t>& colors) {
  std::vector<std::uint8_t> indexes;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) indexes.push_back((x / 8 + y / 8) % 2 ? kCheckLight : kCheckDark);
  return MakeIndexedImage(64, 64, colors, indexes);
}

// Where each element goes.
constexpr int kSpriteTop = 200;
constexpr int kPlainX = 40, kAlphaX = 104, kTintX = 168, kRotateX = 232;
constexpr int kRotateAngle = 30;
constexpr int kPlainChequerX = 320, kLensChequerX = 400, kChequerTop = 184;
constexpr int kLensRadius = 28, kLensDepth = 24;

struct TextLine {
  int font;
  int y;
  const char* text;
};
const TextLine kTextLines[] = {
    {0, 16, "Font 0: 日本語の文字、かな カナ ｶﾀｶﾅ ①"},
    {1, 40, "Font 1: 漢字とひらがな"},
    {2, 72, "Font 2: 影絵芝居"},
};
// The end of the rows a line's glyphs may touch; they start a dot above the
// line, where single-byte glyphs begin.
int TextRowsEnd(const TextLine& line) { return line.y + g_FontInfo[static_cast<std::size_t>(line.font)].nLineHeight; }

struct DumpCase {
  TestBackEnd mode;
  // Taken once from the shown frame: the glyphs are those of
  // fonts-ipafont-gothic 00303-23 through FreeType 2.12.1 (Debian 12).
  std::uint64_t hash;
};
void PrintTo(const DumpCase& c, std::ostream* os) { *os << DescribeBackEnd(c.mode); }

const DumpCase kDumpCases[] = {
    {kD3D32, 0x6caf7f0bdd5e3bf4ull},
    {kDD32, 0x3cb3bad858d4cf92ull},
    {kDD8, 0x99886ec72f9228c5ull},
};

using Frame = std::vector<std::uint32_t>;

std::uint32_t At(const Frame& f, int x, int y) { return f[static_cast<std::size_t>(y) * kScreenWidth + x]; }

class FrameDumpTest : public testing::TestWithParam<DumpCase>, protected EffectFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start(GetParam().mode)) << DescribeBackEnd(GetParam().mode);
    colors = FramePalette();
    WriteTestBitmap("bmp\\plt\\Palette.bmp", MakePaletteImage(colors, kKey));
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, "bmp\\plt\\Palette.bmp", 1));
    ASSERT_EQ(DDSetTransmit("bmp\\plt\\Palette.bmp"), 1);
    g_CurrentPalette = g_Palette;
    if (EightBit()) MakeBlendTable(colors, g_BlendTable);
    ASSERT_EQ(CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), 3), 1);
    sprite = &Load("bmp\\Sprite.bmp", SpriteImage(colors), 1);
    chequer = &Load("bmp\\Chequer.bmp", ChequerImage(colors), 0);
  }
  void TearDown() override {
    // The fade's angle lives for the process: re-arm it for the next test.
    Fade(true);
    ReleaseFonts();
    g_FontList.clear();
    g_BlendTable.fill(0);
    Stop();
  }
  bool EightBit() const { return !GetParam().mode.bDirect3D && GetParam().mode.nBpp == 8; }

  DDSURFACEDATA& Load(const char* path, const DIBSECTION_DATA& image, int colorKey) {
    WriteTestBitmap(path, image);
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_EQ(
        DDCreateSurfaceFromFile(s, path, colorKey, GetParam().mode.nBpp, 0, DTMEMORYTYPE_VIDEO_NORT, 0, 0, 0, 0, 0), 0)
        << path;
    return s;
  }
  bool Fade(bool reset, double step = 60.0) {
    return DDFadeOut(fadeWork, kFadeFirst, kFadeLast, 0, 0, 0, step, g_Palette, reset);
  }

  void DrawBackground() {
    for (int b = 0; b < kBandCount; ++b)
      DDFillRect(BackBuffer, 0, b * kBandHeight, kScreenWidth, kBandHeight, kFadeFirst + b);
  }
  // Steps of 60 degrees: the first call shows all of the picture, the second
  // sin 30 = half of it, and the fade is not over yet.
  void FadeHalfWay() {
    fadeWork = g_Palette;
    ASSERT_TRUE(Fade(true)) << "a reset completes at once";
    DrawBackground();
    ASSERT_FALSE(Fade(false));
    ASSERT_FALSE(Fade(false));
  }
  void DrawText() {
    for (const TextLine& line : kTextLines)
      g_Font[static_cast<std::size_t>(line.font)].DrawText(BackBuffer, 16, line.y, line.text, 1);
  }
  void DrawSprites() {
    DDBlt(BackBuffer, kPlainX, kSpriteTop, 32, 32, *sprite, 0, 0, 1);
    EXPECT_TRUE(BltAlpha(BackBuffer, kAlphaX, kSpriteTop, 32, 32, *sprite, 0, 0, 1, g_BlendTable, 128));
    EXPECT_TRUE(
        BltTint(BackBuffer, kTintX, kSpriteTop, 32, 32, *sprite, 0, 0, 1, g_Palette, g_BlendTable, kTintBlue, 2));
    EXPECT_TRUE(BltRotate(BackBuffer, kRotateX + 16, kSpriteTop + 16, 32, 32, 16, 16, kRotateAngle, *sprite, 0, 0, 1));
  }
  void DrawLens() {
    DDBlt(BackBuffer, kPlainChequerX, kChequerTop, 64, 64, *chequer, 0, 0, 0);
    DDBlt(BackBuffer, kLensChequerX, kChequerTop, 64, 64, *chequer, 0, 0, 0);
    EXPECT_TRUE(
        BltLens(BackBuffer, kLensChequerX + 32, kChequerTop + 32, kLensRadius, kLensDepth, *chequer, 32, 32, 0, 0));
  }
  // The end of the frame as each back end shows it; the shown picture.
  Frame Present() {
    if (lpDTCon) {
      EXPECT_EQ(DDEndFrame(0, 0, nullptr), 1);
      return D3D9TestLastPresentedFrame();
    }
    IDirectDrawSurface7* primary = PrimarySD.lpDDS->lpDDS;
    if (g_DDInitParams.nWindowMode) {
      RECT client{0, 0, kScreenWidth, kScreenHeight};
      EXPECT_EQ(primary->Blt(&client, BackBuffer.lpDDS->lpDDS, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    } else {
      EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    }
    return DDrawTestLastShownFrame();
  }

  std::uint32_t Color(int entry) const { return colors[static_cast<std::size_t>(entry)]; }
  // The picture's half that the fade leaves at sin 30 degrees, which in
  // doubles falls just short of 0.5: DirectDraw weighs by trunc(256 sin) =
  // 127 of 256 (its palette at 8 bits, the pixels above), Direct3D lays black
  // at alpha 255 - trunc(255 sin) = 128 over it and rounds.
  std::uint32_t Halved(std::uint32_t rgb) const {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const std::uint32_t c = Channel(rgb, shift);
      out |= (lpDTCon ? (c * 127 + 127) / 255 : c * 127 / 256) << shift;
    }
    return out;
  }
  std::uint32_t Band(int y) const { return Halved(Color(kFadeFirst + y / kBandHeight)); }

  // The PNG in the test's folder, read back; copied for a person to look at
  // when LUMENFOLD_DUMP_DIR names a folder.
  void Dump(const Frame& frame) {
    const std::string name = "frame_" + DescribeBackEnd(GetParam().mode) + ".png";
    std::string error;
    ASSERT_TRUE(WritePng(folder.File(name), frame.data(), kScreenWidth, kScreenHeight, error)) << error;
    Frame read;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(folder.File(name), read, w, h, error)) << error;
    EXPECT_EQ(read, frame) << "the PNG holds the shown pixels";
    if (const char* dumpDir = std::getenv("LUMENFOLD_DUMP_DIR")) {
      std::filesystem::create_directories(dumpDir);
      std::filesystem::copy_file(folder.File(name), std::filesystem::path(dumpDir) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // The right edge of each band is far from every element.
  void ExpectFade(const Frame& f) const {
    for (int band = 0; band < kBandCount; ++band) {
      const int y = band * kBandHeight + kBandHeight - 1;
      EXPECT_EQ(At(f, kScreenWidth - 1, y), Band(y)) << "fade: band " << band << " is halved";
    }
  }
  // Ink of the text colour on every line, and nowhere else.
  void ExpectText(const Frame& f) const {
    std::vector<int> ink(std::size(kTextLines), 0);
    int elsewhere = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        if (At(f, x, y) != Color(kTextColor)) continue;
        bool inLine = false;
        for (std::size_t i = 0; i < std::size(kTextLines); ++i)
          if (y >= kTextLines[i].y - 1 && y < TextRowsEnd(kTextLines[i])) ++ink[i], inLine = true;
        elsewhere += !inLine;
      }
    for (std::size_t i = 0; i < std::size(kTextLines); ++i)
      EXPECT_GT(ink[i], 100) << "text: font " << kTextLines[i].font << " has ink on its line";
    EXPECT_EQ(elsewhere, 0) << "text: no ink outside the lines";
  }
  // The plain sprite keeps its colours; translucent and tinted show neither
  // the sprite's colour nor the background, the tint pulling red toward blue;
  // the key shows the faded background in all three.
  void ExpectSprites(const Frame& f) const {
    const int cy = kSpriteTop + 16, corner = kSpriteTop + 1;
    EXPECT_EQ(At(f, kPlainX + 16, cy), Color(kSpriteRed)) << "sprite: plain centre";
    EXPECT_EQ(At(f, kPlainX + 5, cy), Color(kSpriteBlue)) << "sprite: plain bar";
    const std::uint32_t alpha = At(f, kAlphaX + 16, cy), tint = At(f, kTintX + 16, cy);
    EXPECT_NE(alpha, Color(kSpriteRed)) << "alpha: the background shows through";
    EXPECT_NE(alpha, Band(cy)) << "alpha: the sprite shows";
    EXPECT_GT(Channel(tint, 0), Channel(Color(kSpriteRed), 0)) << "tint: more blue";
    EXPECT_LT(Channel(tint, 16), Channel(Color(kSpriteRed), 16)) << "tint: less red";
    for (const int x : {kPlainX, kAlphaX, kTintX})
      EXPECT_EQ(At(f, x + 1, corner), Band(corner)) << "sprite at " << x << ": the key is transparent";
  }
  // The pivot keeps its colour; the picture around it differs from the plain one.
  void ExpectRotation(const Frame& f) const {
    EXPECT_EQ(At(f, kRotateX + 16, kSpriteTop + 16), Color(kSpriteRed)) << "rotate: pivot";
    int turned = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) turned += At(f, kRotateX + x, kSpriteTop + y) != At(f, kPlainX + x, kSpriteTop + y);
    EXPECT_GT(turned, 100) << "rotate: the sprite is turned";
  }
  // Inside the disc the chequer differs from its plain copy; the corners of
  // the square outside it do not.
  void ExpectLens(const Frame& f) const {
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool differs = At(f, kLensChequerX + x, kChequerTop + y) != At(f, kPlainChequerX + x, kChequerTop + y);
        const int dx = x - 32, dy = y - 32;
        (dx * dx + dy * dy < kLensRadius * kLensRadius ? inside : outside) += differs;
      }
    EXPECT_GT(inside, 200) << "lens: the disc is magnified";
    EXPECT_EQ(outside, 0) << "lens: nothing outside the disc";
  }

  std::vector<std::uint32_t> colors;
  std::array<PALETTEENTRY, 256> fadeWork{};
  DDSURFACEDATA* sprite = nullptr;
  DDSURFACEDATA* chequer = nullptr;
};

TEST_P(FrameDumpTest, EveryElementShowsInTheDumpedFrame) {
  FadeHalfWay();
  DrawText();
  DrawSprites();
  DrawLens();
  const Frame frame = Present();
  ASSERT_EQ(frame.size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
  Dump(frame);
  ExpectFade(frame);
  ExpectText(frame);
  ExpectSprites(frame);
  ExpectRotation(frame);
  ExpectLens(frame);
  const std::uint64_t hash = HashFrame(frame.data(), kScreenWidth, kScreenHeight);
  EXPECT_EQ(hash, GetParam().hash) << std::hex << "the frame's hash is 0x" << hash;
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameDumpTest, testing::ValuesIn(kDumpCases),
                         [](const testing::TestParamInfo<DumpCase>& info) { return DescribeBackEnd(info.param.mode); });

}  // namespace
