// The game palette from the palette image, the transparent colour in every
// mode, palette numbers as filled pixels, fill clipping and the pixel map.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/d3d9/d3d9.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr std::uint32_t kOrange = 0xC86432;  // (200, 100, 50)
constexpr const char* kPalettePath = "bmp\\plt\\Palette.bmp";

// The value comes back raw, in the surface's own format, so callers compare it with numbers worked
// out per mode. For X8R8G8B8 the top byte carries no colour and is masked off, otherwise its
// contents could fail a comparison.
std::uint32_t PixelAt(const DDSURFACEDATA& s, int x, int y) {
  if (s.lpDT) return s.lpDT->lpSurface->Pixels().Get(x, y);
  const RasterSurface& pixels = s.lpDDS->lpDDS->Pixels();
  return pixels.Get(x, y) & (pixels.format == RasterFormat::X8R8G8B8 ? 0xFFFFFFu : ~0u);
}

// The reference points into the surface's own storage, so it must not be used after
// DDReleaseSurface.
RasterSurface& PixelsOf(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

// Entry e is (e, 255 - e, e / 2): every entry differs from the others.
std::vector<std::uint32_t> RampColors() {
  std::vector<std::uint32_t> colors;
  // Entry 200 gives 200, 55, 100, that is 0xC83764; the tests below rely on these values.
  for (std::uint32_t e = 0; e < 256; ++e) colors.push_back(e << 16 | (255 - e) << 8 | e / 2);
  return colors;
}

// The back end runs from SetUp to TearDown, while the members outlive both. A test therefore
// releases its surface itself, before TearDown stops the back end that made it.
class PaletteModeTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
  }
  void TearDown() override { StopTestBackEnd(); }
  const TestBackEnd& Mode() const { return GetParam(); }

  ScopedGameFolder folder;
  DDSURFACEDATA surface;
};

// 8-bit DirectDraw takes the colour table with the hardware flags, Direct3D
// with flag 255; 16/32-bit DirectDraw reads the pixels of rows 8..23 (16
// bits: each channel's own field value).
TEST_P(PaletteModeTest, PaletteImageGivesTheEntriesOfTheMode) {
  const std::vector<std::uint32_t> colors = RampColors();
  // The second argument is the palette index of the top-left pixel.
  WriteTestBitmap(kPalettePath, MakePaletteImage(colors, 0));
  std::array<PALETTEENTRY, 256> palette{};
  ASSERT_TRUE(DDLoadPaletteFromFile(palette, kPalettePath, 1));
  // The picks include both sides of the two borders where the 8-bit flags change: 9 and 10, 245
  // and 246.
  for (int e : {0, 9, 10, 17, 200, 245, 246, 255}) {
    SCOPED_TRACE(e);
    const std::uint32_t c = colors[static_cast<std::size_t>(e)];
    const BYTE r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    const PALETTEENTRY& entry = palette[static_cast<std::size_t>(e)];
    // Entry 200 is (200, 55, 100) and must arrive as the 5-6-5 fields 25, 13 and 12. The
    // comparisons with whole bytes below would fail for this mode, hence the continue.
    if (!Mode().bDirect3D && Mode().nBpp == 16) {
      EXPECT_EQ(entry.peRed, r >> 3);
      EXPECT_EQ(entry.peGreen, g >> 2);
      EXPECT_EQ(entry.peBlue, b >> 3);
      continue;
    }
    EXPECT_EQ(entry.peRed, r);
    EXPECT_EQ(entry.peGreen, g);
    EXPECT_EQ(entry.peBlue, b);
    if (Mode().bDirect3D) {
      EXPECT_EQ(entry.peFlags, 255);
    }
    // The ten entries at either end are PC_EXPLICIT and the 236 between them PC_RESERVED.
    if (Mode().nBpp == 8) {
      EXPECT_EQ(entry.peFlags, e < 10 || e >= 246 ? PC_EXPLICIT : PC_RESERVED);
    }
  }
  // The load must reach the DirectDraw palette object as well as the caller's array, so two
  // channels of entry 200 are read back from it: red 200 and green 255 - 200 = 55.
  if (Mode().nBpp == 8) {
    std::array<PALETTEENTRY, 256> hardware{};
    ASSERT_NE(lpDDPalette, nullptr);
    lpDDPalette->GetEntries(0, 0, 256, hardware.data());
    EXPECT_EQ(hardware[200].peRed, 200);
    EXPECT_EQ(hardware[200].peGreen, 55);
  }
}

// Every key field comes from the exact top-left colour, also for 24-bit
// palette images.
TEST_P(PaletteModeTest, TransmitFromTheTopLeftPixel) {
  for (bool rgbImage : {false, true}) {
    // The 8-bit key is a palette index, and a 24-bit image holds colours instead of indexes.
    if (rgbImage && Mode().nBpp == 8) continue;
    SCOPED_TRACE(rgbImage ? "24-bit image" : "8-bit image");
    std::vector<std::uint32_t> colors(256, 0x808080);
    colors[3] = kMagenta;
    DIBSECTION_DATA image = MakePaletteImage(colors, 3);
    if (rgbImage) {
      // Pixel 0 alone is magenta, so a key read from a different pixel would come out as grey 0x80
      // in each channel.
      std::vector<std::uint32_t> pixels(16 * 24, 0x808080);
      pixels[0] = kMagenta;
      image = MakeRgbImage(16, 24, pixels);
    }
    WriteTestBitmap(kPalettePath, image);
    ASSERT_EQ(DDSetTransmit(kPalettePath), 1);
    if (Mode().bDirect3D) {
      // rgbTransmit16 keeps full 8-bit channels at both depths, unlike rgbTransmit, which holds
      // 5-bit fields in the 16-bit mode.
      EXPECT_EQ(lpDTCon->rgbTransmit16.rgbtRed, 255);
      EXPECT_EQ(lpDTCon->rgbTransmit16.rgbtGreen, 0);
      EXPECT_EQ(lpDTCon->rgbTransmit16.rgbtBlue, 255);
      EXPECT_EQ(lpDTCon->dwClearValue, 0u);
      if (Mode().nBpp == 16) {
        // The 1-5-5-5 form of magenta with the alpha bit set: 0x8000 + (31 << 10) + 31 = 0xFC1F.
        EXPECT_EQ(g_dwTransmit, 0xFC1Fu);
        EXPECT_EQ(lpDTCon->wTransmit_16, 0xFC1F);
        EXPECT_EQ(lpDTCon->rgbTransmit.rgbtRed, 31) << "the 16-bit mode keeps field values";
      } else {
        // In 32 bits the key is a pixel with alpha 0, so the magenta itself survives only in the
        // channel fields and in dwOpaqueTransmit.
        EXPECT_EQ(g_dwTransmit, 0u);
        EXPECT_EQ(lpDTCon->wTransmit_16, 0);
        EXPECT_EQ(lpDTCon->rgbTransmit.rgbtRed, 255);
        EXPECT_EQ(lpDTCon->dwOpaqueTransmit, 0xFFFF00FFu);
      }
    } else if (Mode().nBpp == 8) {
      EXPECT_EQ(g_dwTransmit, 3u) << "the palette index";
    } else {
      EXPECT_EQ(lpDDCon->rgbTransmit16.rgbtRed, 255);
      EXPECT_EQ(lpDDCon->rgbTransmit16.rgbtGreen, 0);
      EXPECT_EQ(lpDDCon->rgbTransmit16.rgbtBlue, 255);
      // In 5-6-5 magenta is (31 << 11) + 31 = 0xF81F. The mask leaves the top byte of a 32-bit key
      // out of the comparison.
      EXPECT_EQ(g_dwTransmit & 0xFFFFFF, Mode().nBpp == 16 ? 0xF81Fu : 0xFF00FFu);
      if (Mode().nBpp == 32) {
        EXPECT_EQ(lpDDCon->rgbTransmit32.rgbtBlue, 255);
      }
    }
  }
}

TEST_P(PaletteModeTest, SetTransOfAnExplicitColour) {
  const TestBackEnd m = Mode();
  // The seed also lets the last branch tell an untouched key from a rewritten one.
  g_dwTransmit = 3;  // an 8-bit key is a palette index, set from the palette image only
  // Direct3D 16 bits takes field values.
  if (m.bDirect3D && m.nBpp == 16)
    SetTrans(31, 0, 31);
  else
    SetTrans(255, 0, 255);
  // The packed key matches the one taken from a magenta palette image: fields 31, 0, 31 with the
  // alpha bit give 0xFC1F, and the 32-bit mode keeps 0.
  if (m.bDirect3D) {
    EXPECT_EQ(lpDTCon->rgbTransmit.rgbtRed, m.nBpp == 16 ? 31 : 255);
    EXPECT_EQ(lpDTCon->wTransmit_16, m.nBpp == 16 ? 0xFC1F : 0);
    if (m.nBpp == 32) {
      EXPECT_EQ(g_dwTransmit, 0u);
    }
  } else if (m.nBpp == 16) {
    EXPECT_EQ(g_dwTransmit, 0xF81Fu);
  } else if (m.nBpp == 32) {
    EXPECT_EQ(g_dwTransmit, 0xFF00FFu);
    EXPECT_EQ(lpDDCon->rgbTransmit32.rgbtRed, 255);
  } else {
    EXPECT_EQ(g_dwTransmit, 3u) << "an explicit colour leaves the 8-bit key alone";
  }
}

// Palette number to pixel: 1 x 1 fills of a render target (Direct3D) or an
// off-screen surface; number 0 in Direct3D draws nothing on an unkeyed one.
TEST_P(PaletteModeTest, PaletteNumberFillsTheModesPixel) {
  const TestBackEnd m = Mode();
  const bool fields = !m.bDirect3D && m.nBpp == 16;
  // Both forms mean the same orange: 16-bit DirectDraw expects the entry as fields, 200 >> 3 = 25,
  // 100 >> 2 = 25 and 50 >> 3 = 6.
  g_Palette[5] = fields ? PALETTEENTRY{25, 25, 6, 0} : PALETTEENTRY{200, 100, 50, 0};
  // One number serves as two arguments of the creation. In Direct3D the rounds differ: with 0 the
  // fill is blended, with 1 the value is written as it is.
  for (int memory : {0, 1}) {
    SCOPED_TRACE(memory);
    ASSERT_TRUE(DDCreateSurface(surface, 4, 1, 0, memory, memory, 0, 0));
    RasterSurface& pixels = PixelsOf(surface);
    // 0x34 equals neither 0 nor a filled value of the modes, so a pixel that still holds it was
    // not drawn on. Pixel 0 gets no fill and shows that its neighbours' fills stay in their own
    // column.
    for (int x = 0; x < 4; ++x) pixels.Set(x, 0, 0x34);
    DDFillRect(surface, 1, 0, 1, 1, 5);
    DDFillRect(surface, 2, 0, 1, 1, 0);
    DDFillRect(surface, 3, 0, 1, 1, 256);
    DWORD five = 0;
    // Direct3D scales to five bits by division where DirectDraw shifts: 200 * 31 / 255 = 24, not
    // 25; 100 gives 12 and 50 gives 6. The 0x8000 is the alpha bit, without which the texel would
    // count as transparent.
    if (m.bDirect3D)
      five = m.nBpp == 32 ? 0xFFC86432u : 0x8000u | 24u << 10 | 12u << 5 | 6u;
    else
      five = m.nBpp == 8 ? 5u : m.nBpp == 16 ? (25u << 11 | 25u << 5 | 6u) : kOrange;
    EXPECT_EQ(PixelAt(surface, 0, 0), 0x34u);
    EXPECT_EQ(PixelAt(surface, 1, 0), five);
    if (m.bDirect3D && memory == 0) {
      EXPECT_EQ(PixelAt(surface, 2, 0), 0x34u) << "transparent ARGB 0 blends to nothing";
    } else {
      EXPECT_EQ(PixelAt(surface, 2, 0), 0u);
    }
    // Pixel 3 of the blended Direct3D target is not checked.
    if (!m.bDirect3D || memory == 1) {
      EXPECT_EQ(PixelAt(surface, 3, 0), 0u) << "numbers above 255 fill 0";
    }
    DDReleaseSurface(&surface);
  }
}

// Rectangles crossing any edge are clipped edge by edge; empty and outside
// ones fill nothing.
TEST_P(PaletteModeTest, FillRectClipsEachEdge) {
  struct Fill {
    int x, y, w, h;
  };
  // The first four cross the edges: {-2, -1, 4, 3} keeps columns 0 to 1 of rows 0 to 1, {6, 4, 5,
  // 5} the 2 x 2 bottom right corner, the next two a whole row and a whole column. The last four
  // must add nothing: right of the surface, below it, zero width, and one that ends exactly at the
  // left edge.
  const Fill fills[] = {{-2, -1, 4, 3}, {6, 4, 5, 5}, {-3, 3, 20, 1}, {4, -10, 1, 30},
                        {10, 0, 2, 2},  {0, 7, 3, 3}, {1, 1, 0, 5},   {-5, 1, 5, 1}};
  const char* const expected[6] = {
      "xx..x...", "xx..x...", "....x...", "xxxxxxxx", "....x.xx", "....x.xx",
  };
  g_Palette[7] = PALETTEENTRY{1, 2, 3, 0};
  ASSERT_TRUE(DDCreateSurface(surface, 8, 6, 0, 1, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  RasterSurface& pixels = PixelsOf(surface);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) pixels.Set(x, y, 0x21);
  for (const Fill& f : fills) DDFillRect(surface, f.x, f.y, f.w, f.h, 7);
  // The first fill covers (0, 0), so its pixel serves as the filled value and one expected picture
  // fits every depth. The assertion stops the test if that fill drew nothing.
  const std::uint32_t filled = PixelAt(surface, 0, 0);
  ASSERT_NE(filled, 0x21u);
  for (int y = 0; y < 6; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += PixelAt(surface, x, y) == filled ? 'x' : '.';
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
  DDReleaseSurface(&surface);
}

// The pixel map names the first palette entry of each pixel's colour: in
// 16-bit Direct3D compared in the texture's 5-bit form.
TEST_P(PaletteModeTest, PixelMapHoldsPaletteNumbers) {
  if (Mode().nBpp == 8) GTEST_SKIP() << "8-bit surfaces hold the numbers themselves";
  // Grey stands in entry 0 and in all entries not set below, so a grey pixel can tell whether the
  // first match wins.
  std::vector<std::uint32_t> colors(256, 0x808080);
  colors[1] = kMagenta;
  colors[10] = 0xFF0000;
  colors[20] = 0x00FF00;
  colors[30] = kOrange;
  colors[40] = 0x0000FF;
  WriteTestBitmap(kPalettePath, MakePaletteImage(colors, 1));
  // Palette and key are set before the surface is created, so that it is made with both in force.
  ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, kPalettePath, 1));
  ASSERT_EQ(DDSetTransmit(kPalettePath), 1);
  // One pixel per colour under test; pixel 0 has index 1, the magenta that was just made the key.
  WriteTestBitmap("bmp\\Chip.bmp", MakeIndexedImage(6, 1, colors, {1, 10, 20, 30, 40, 0}));
  // Success is 0 here, whereas DDCreateSurface gives a true value.
  ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Chip.bmp", 1, Mode().nBpp, 1, 1, 0, 1, 0, 0, 0), 0);
  const std::uint8_t* map = Mode().bDirect3D ? surface.lpDT->lpPixelMap : surface.lpDDS->lpPixelMap;
  ASSERT_NE(map, nullptr);
  // The keyed pixel is where the back ends part: DirectDraw still matches magenta to entry 1,
  // Direct3D gives 0, the same number as a real match with entry 0.
  EXPECT_EQ(map[0], Mode().bDirect3D ? 0 : 1) << "a keyed texel names no entry";
  EXPECT_EQ(map[1], 10);
  EXPECT_EQ(map[2], 20);
  EXPECT_EQ(map[3], 30);
  EXPECT_EQ(map[4], 40);
  EXPECT_EQ(map[5], 0) << "grey: entry 0";
  DDReleaseSurface(&surface);
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, PaletteModeTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

// For tests that pick their own modes, often several in a loop. Those stop the back end themselves
// at the end of a round and TearDown stops it once more, so StopTestBackEnd has to accept a second
// call.
class PaletteTest : public testing::Test {
 protected:
  void Start(bool direct3D, int bpp, int windowMode) {
    SetAutomationAnswers({});
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(StartTestBackEnd({direct3D, bpp, windowMode}));
  }
  void TearDown() override { StopTestBackEnd(); }
  // A 16 x 24 surface whose palette-block pixels are set directly.
  void MakeBlock(int width, int height, DWORD blockValue) {
    // blockValue is written raw, so the caller gives it in the format of the running mode. The
    // surface must be released before the next call reuses the record.
    ASSERT_TRUE(DDCreateSurface(surface, width, height, 0, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
    RasterSurface& pixels = PixelsOf(surface);
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) pixels.Set(x, y, blockValue);
  }

  ScopedGameFolder folder;
  DDSURFACEDATA surface;
  std::array<PALETTEENTRY, 256> palette{};
};

// Modes that take the palette from the colour table.
TEST_F(PaletteTest, ShortColourTableLeavesTheRestBlack) {
  for (const TestBackEnd mode : {TestBackEnd{true, 16, 1}, TestBackEnd{true, 32, 1}, TestBackEnd{false, 8, 0}}) {
    SCOPED_TRACE(DescribeBackEnd(mode));
    Start(mode.bDirect3D, mode.nBpp, mode.nWindowMode);
    // The pixels all use index 1; in these modes they have no say, as the entries come from the
    // colour table.
    std::vector<std::uint8_t> indexes(16 * 24, 1);
    WriteTestBitmap(kPalettePath, MakeIndexedImage(16, 24, {0x112233, 0x445566, 0x778899, 0xAABBCC}, indexes));
    // A filler other than 0 shows that the load itself blackens the missing entries.
    palette.fill(PALETTEENTRY{0xAB, 0xAB, 0xAB, 0xAB});
    ASSERT_TRUE(DDLoadPaletteFromFile(palette, kPalettePath, 1));
    EXPECT_EQ(palette[3].peRed, 0xAA);
    EXPECT_EQ(palette[3].peBlue, 0xCC);
    // The table has four colours, so 4 is the first entry without one.
    for (int e : {4, 100, 255}) {
      EXPECT_EQ(palette[static_cast<std::size_t>(e)].peRed, 0) << e;
      EXPECT_EQ(palette[static_cast<std::size_t>(e)].peGreen, 0) << e;
      EXPECT_EQ(palette[static_cast<std::size_t>(e)].peBlue, 0) << e;
    }
    StopTestBackEnd();
  }
}

TEST_F(PaletteTest, UnPalDirect3D16SkipsEntriesWithoutAlpha) {
  Start(true, 16, 1);
  palette.fill(PALETTEENTRY{1, 2, 3, 4});
  MakeBlock(16, 24, 0x7C00);
  // The block is 16 wide and starts at row 8, so pixel (x, y) is entry (y - 8) * 16 + x, here 16 +
  // 1 = 17. 0xFC00 is full red with the alpha bit; the 0x7C00 around it is the same red without.
  PixelsOf(surface).Set(1, 9, 0xFC00);  // entry 17
  EXPECT_EQ(DDSetPalette_UnPal(palette, surface), 1);
  EXPECT_EQ(palette[16].peRed, 1) << "alpha bit clear: unchanged";
  EXPECT_EQ(palette[17].peRed, 255);
  EXPECT_EQ(palette[17].peGreen, 0);
  EXPECT_EQ(palette[17].peBlue, 0);
  EXPECT_EQ(palette[17].peFlags, 4) << "the flag stays";
  DDReleaseSurface(&surface);
}

TEST_F(PaletteTest, UnPalDirectDraw16KeepsFieldValues) {
  Start(false, 16, 0);
  MakeBlock(16, 24, 0xFFFF);
  EXPECT_EQ(DDSetPalette_UnPal(palette, surface), 1);
  // Fields stay as they are in the pixel, 31, 63, 31 for white, where Direct3D widens a full field
  // to 255.
  EXPECT_EQ(palette[255].peRed, 31);
  EXPECT_EQ(palette[255].peGreen, 63);
  EXPECT_EQ(palette[255].peBlue, 31);
  DDReleaseSurface(&surface);
}

TEST_F(PaletteTest, UnPalOfAnImageSmallerThanTheBlockChangesNothing) {
  for (bool direct3D : {true, false}) {
    SCOPED_TRACE(direct3D ? "D3D" : "DD");
    Start(direct3D, 32, 1);
    palette.fill(PALETTEENTRY{1, 2, 3, 4});
    // The block needs 16 columns and rows up to 23; this image is too low and the next one too
    // narrow. The alpha byte is set, so transparency cannot be why the entries stay. The call
    // still returns 1.
    MakeBlock(16, 20, 0xFF102030);
    EXPECT_EQ(DDSetPalette_UnPal(palette, surface), 1);
    EXPECT_EQ(palette[0].peRed, 1);
    EXPECT_EQ(palette[255].peBlue, 3);
    DDReleaseSurface(&surface);
    MakeBlock(15, 24, 0xFF102030);
    EXPECT_EQ(DDSetPalette_UnPal(palette, surface), 1);
    EXPECT_EQ(palette[0].peRed, 1);
    DDReleaseSurface(&surface);
    StopTestBackEnd();
  }
}

TEST_F(PaletteTest, PalToRGB16PacksFieldsOnlyInDirectDraw) {
  Start(false, 16, 0);
  EXPECT_EQ(DDPalToRGB16(PALETTEENTRY{31, 63, 0, 0}), 0xFFE0u);
  // One in each field shows the positions: 0x0800 + 0x0020 + 0x0001.
  EXPECT_EQ(DDPalToRGB16(PALETTEENTRY{1, 1, 1, 0}), 0x0821u);
  StopTestBackEnd();
  Start(true, 16, 1);
  EXPECT_EQ(DDPalToRGB16(PALETTEENTRY{31, 63, 0, 0}), 0u);
}

// Palette number 0 clears a keyed render target to transparent, unblended;
// on the unkeyed back buffer it blends to nothing.
TEST_F(PaletteTest, FillWithZeroMakesKeyedTargetsTransparentAndLeavesTheBackBuffer) {
  for (int bpp : {16, 32}) {
    SCOPED_TRACE(bpp);
    Start(true, bpp, 1);
    g_Palette[9] = PALETTEENTRY{10, 200, 30, 0};
    // The 1 after the size asks for the keyed target; the unkeyed surfaces in these tests pass 0
    // there.
    ASSERT_TRUE(DDCreateSurface(surface, 4, 4, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    DDFillSurface(surface, 9);
    DDFillSurface(BackBuffer, 9);
    // The scene is closed before pixels are read, here and after the second pair of fills.
    EndSceneD3D();
    const std::uint32_t backBefore = PixelAt(BackBuffer, 1, 1);
    ASSERT_NE(PixelAt(surface, 1, 1), 0u);
    // Only the inner 2 x 2 is cleared, so (0, 0) must keep the colour of entry 9.
    DDFillRect(surface, 1, 1, 2, 2, 0);
    DDFillRect(BackBuffer, 0, 0, 4, 4, 0);
    EndSceneD3D();
    EXPECT_EQ(PixelAt(surface, 1, 1), 0u);
    EXPECT_EQ(PixelAt(surface, 2, 2), 0u);
    EXPECT_NE(PixelAt(surface, 0, 0), 0u);
    EXPECT_EQ(PixelAt(BackBuffer, 1, 1), backBefore);
    DDReleaseSurface(&surface);
    StopTestBackEnd();
  }
}

TEST_F(PaletteTest, FillBatchCollectsRenderTargetFills) {
  Start(true, 32, 1);
  ASSERT_TRUE(DDCreateSurface(surface, 8, 8, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  g_Palette[3] = PALETTEENTRY{1, 2, 3, 0};
  DDBeginFillBatch();
  // Columns -2 to 1 are asked for; clipping leaves x = 0 and w = 2.
  DDFillRect(surface, -2, 1, 4, 2, 3);
  ASSERT_EQ(g_FillBatch.items.size(), 1u);
  // The batch keeps the address of the record, not a copy, so the surface has to stay alive until
  // DDEndFillBatch has drawn.
  EXPECT_EQ(g_FillBatch.items[0].lpTarget, &surface);
  EXPECT_EQ(g_FillBatch.items[0].x, 0) << "appended after clipping";
  EXPECT_EQ(g_FillBatch.items[0].w, 2);
  EXPECT_EQ(g_FillBatch.items[0].dwColor, 0xFF010203u);
  DDEndFillBatch();
  EndSceneD3D();
  DDReleaseSurface(&surface);
}

}  // namespace
