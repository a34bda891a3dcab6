// Creating surfaces empty and from bitmaps in each back end, the transparent
// colour of loaded pixels, mirrored cells, memory fallbacks, texture sizes,
// loading the fixed table and the surface containers.
#include "gfx/surface_create.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/lock.h"
#include "platform/d3d9/d3d9.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_internal.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr std::uint32_t kOrange = 0xC86432;  // (200, 100, 50): not exact in 5 bits

// DirectDraw 32-bit pixels are compared without their unused top byte.
std::uint32_t PixelAt(const DDSURFACEDATA& s, int x, int y) {
  // A record with lpDT belongs to Direct3D and its pixel is returned whole, so alpha takes part in
  // every comparison. Both branches dereference the inner surface, so a record that has none, such
  // as an alias-only row in Direct3D, must be sorted out by the caller first.
  if (s.lpDT) return s.lpDT->lpSurface->Pixels().Get(x, y);
  const RasterSurface& pixels = s.lpDDS->lpDDS->Pixels();
  return pixels.Get(x, y) & (pixels.format == RasterFormat::X8R8G8B8 ? 0xFFFFFFu : ~0u);
}

bool InRestoreList(const DDSURFACEDATA* s) {
  return std::find(g_SurfaceList.begin(), g_SurfaceList.end(), s) != g_SurfaceList.end();
}

// What a loaded 8-bit colour becomes: D3D through the loader (c * 31 / 255),
// DD 16 through GDI (top bits) for indexed images, by c * mask / 255 for
// 24-bit ones; DD 8 keeps the index.
std::uint32_t Loaded(const TestBackEnd& mode, std::uint32_t rgb, int index, bool rgbImage) {
  const std::uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  // Opaque alpha is part of the expected value: 0xFF000000 in 32 bits and the top bit 0x8000 in
  // 16. In 16 bits kOrange gives the fields 24, 12 and 6, so the pixel is 0xE186.
  if (mode.bDirect3D)
    return mode.nBpp == 32 ? 0xFF000000u | rgb : 0x8000u | (r * 31 / 255) << 10 | (g * 31 / 255) << 5 | b * 31 / 255;
  if (mode.nBpp == 8) return static_cast<std::uint32_t>(index);
  if (mode.nBpp == 32) return rgb;
  // The two 16-bit routes disagree on kOrange, which is why the image kind must be passed in.
  // Division gives the fields 24, 24, 6 and the pixel 0xC306, while taking the top bits below
  // gives 25, 25, 6 and 0xCB26.
  if (rgbImage) return (r * 31 / 255) << 11 | (g * 63 / 255) << 5 | b * 31 / 255;
  return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
}

// A pixel of the key colour (magenta, entry 0): transparent black in a
// texture; in DirectDraw the key colour itself, which the blits skip.
std::uint32_t KeyedValue(const TestBackEnd& mode, bool rgbImage) {
  // Opaque black in Direct3D is 0xFF000000 or 0x8000, so a result of 0 can only mean a keyed
  // pixel. In 16-bit DirectDraw both routes turn magenta into 0xF81F, so rgbImage makes no
  // difference to the key.
  return mode.bDirect3D ? 0 : Loaded(mode, kMagenta, 0, rgbImage);
}

// Palette entry 0 made a colour no zero-filled pixel holds (8 bits: the
// index 0 itself), and the pixel a fill with it gives.
std::uint32_t MarkPaletteZero(const TestBackEnd& mode) {
  // Must run before the surface is created, because the fill happens during creation. In 16 bits
  // the entry's 1, 2, 3 go into the fields unscaled, giving 0x0843 rather than the black that
  // scaled 8-bit values would round to.
  g_Palette[0] = PALETTEENTRY{1, 2, 3, 0};  // 16-bit DirectDraw: field values
  if (mode.nBpp == 8) return 0;
  return mode.nBpp == 16 ? 1u << 11 | 2u << 5 | 3u : 0x010203u;
}

// Runs each test body once per back end. When the start in SetUp fails, GoogleTest skips the body
// but still calls TearDown, so stopping must also cope with a start that did not succeed.
class SurfaceModeTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
  }
  void TearDown() override { StopTestBackEnd(); }

  // Start-up's palette and transparent colour from a palette image whose
  // top-left pixel is entry 0, magenta.
  void LoadPaletteAndKey() {
    // Entries 0 to 2 match the palettes of the small test images in colour and order, so in 8 bits
    // the expected pixel is simply the image's index. The grey in the remaining entries keeps them
    // from matching any of those three colours.
    std::vector<std::uint32_t> colors(256, 0x808080);
    colors[0] = kMagenta;
    colors[1] = kOrange;
    colors[2] = 0x000000;
    WriteTestBitmap("bmp\\plt\\Palette.bmp", MakePaletteImage(colors, 0));
    // A failing ASSERT leaves only this helper, and the calling test carries on with a palette or
    // key that was not set. Look at the first failure reported when several follow.
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, "bmp\\plt\\Palette.bmp", 1));
    ASSERT_EQ(DDSetTransmit("bmp\\plt\\Palette.bmp"), 1);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the folder outlives the
  // back end.
  ScopedGameFolder folder;
  DDSURFACEDATA surface;
};

TEST_P(SurfaceModeTest, EmptySurfaceRecordsItsSizeMemoryAndRestoreOrder) {
  // The counter holds the serial that the next surface will get. Reading it first keeps the test
  // independent of the surfaces made at start-up; DirectDraw has no lpDTCon, and the value goes
  // unused there.
  const int serial = lpDTCon ? lpDTCon->nSurfaceCounter : 0;
  const std::uint32_t paletteZero = GetParam().bDirect3D ? 0 : MarkPaletteZero(GetParam());
  // Memory is requested twice, once per back end. DirectDraw follows the fifth argument, 0 here
  // and 1 for the second surface, while Direct3D follows the DTMEMORYTYPE value after it, which
  // also decides bRenderTarget.
  ASSERT_TRUE(DDCreateSurface(surface, 10, 6, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  DDSURFACEDATA second;
  ASSERT_TRUE(DDCreateSurface(second, 4, 4, 0, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
  EXPECT_EQ(surface.nWidth, 10);
  EXPECT_EQ(surface.nHeight, 6);
  EXPECT_EQ(surface.nTexWidth, 10);
  EXPECT_EQ(surface.nTexHeight, 6);
  if (GetParam().bDirect3D) {
    EXPECT_EQ(surface.strName, "OffScreen");
    EXPECT_EQ(surface.strFile, "E");
    EXPECT_EQ(surface.lpDT->nSerial, serial);
    EXPECT_EQ(second.lpDT->nSerial, serial + 1);
    EXPECT_EQ(surface.lpDT->bRenderTarget, 1);
    EXPECT_EQ(surface.lpDT->bColorKey, 1);
    EXPECT_EQ(second.lpDT->bRenderTarget, 0);
    EXPECT_EQ(second.lpDT->nMemoryType, DTMEMORYTYPE_SYSTEM);
    // Other surfaces may already be registered, so only the last two entries are checked: new
    // surfaces go to the end, in creation order.
    ASSERT_GE(g_SurfaceList.size(), 2u);
    EXPECT_EQ(*std::prev(g_SurfaceList.end(), 2), &surface);
    EXPECT_EQ(g_SurfaceList.back(), &second);
  } else {
    EXPECT_EQ(surface.nMemoryType, 0);
    EXPECT_EQ(second.nMemoryType, 1);
    EXPECT_TRUE(second.lpDDS->lpDDS->InSystemMemory());
    // (9, 5) is the last pixel of the 10 by 6 surface, so a fill that stopped short would show
    // here.
    EXPECT_EQ(PixelAt(surface, 9, 5), paletteZero) << "a new surface is filled with palette 0";
  }
  DDReleaseSurface(&surface);
  DDReleaseSurface(&second);
  EXPECT_EQ(surface.lpDT, nullptr);
  EXPECT_EQ(surface.lpDDS, nullptr);
  EXPECT_EQ(surface.nWidth, 10) << "the neutral fields stay";
  // The restore list holds plain addresses, so a release has to take the record out or a later
  // restore would work on a dead surface.
  EXPECT_FALSE(InRestoreList(&surface));
  EXPECT_FALSE(InRestoreList(&second));
}

TEST_P(SurfaceModeTest, FromFileKeyedPixelsAreTransparentOthersConverted) {
  LoadPaletteAndKey();
  WriteTestBitmap("bmp\\Chip.bmp", MakeIndexedImage(3, 1, {kMagenta, kOrange, 0x000000}, {0, 1, 2}));
  // Success is 0 here, whereas DDCreateSurface returns a true value. Swapping the two checks would
  // turn failures into passes.
  ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Chip.bmp", 1, GetParam().nBpp, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(surface.nWidth, 3);
  EXPECT_EQ(surface.strFile, "bmp\\Chip.bmp");
  const TestBackEnd mode = GetParam();
  EXPECT_EQ(PixelAt(surface, 0, 0), KeyedValue(mode, false));
  EXPECT_EQ(PixelAt(surface, 1, 0), Loaded(mode, kOrange, 1, false));
  EXPECT_EQ(PixelAt(surface, 2, 0), Loaded(mode, 0, 2, false)) << "black is not the key";
  if (mode.bDirect3D) {
    EXPECT_EQ(surface.strName, "OffScreenFromFile");
    EXPECT_TRUE(InRestoreList(&surface));
  }
  DDReleaseSurface(&surface);
}

TEST_P(SurfaceModeTest, TwentyFourBitImagesAreKeyedByTheExactColour) {
  // True-colour pictures drawn into an 8-bit surface become index 0 (no
  // palette matching is built): there is nothing to key.
  if (GetParam().nBpp == 8) GTEST_SKIP() << "true-colour images in 8-bit surfaces are not matched to the palette";
  LoadPaletteAndKey();
  WriteTestBitmap("bmp\\Rgb.bmp", MakeRgbImage(3, 1, {kMagenta, kOrange, 0x000000}));
  ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Rgb.bmp", 1, GetParam().nBpp, 0, 0, 0, 0, 0, 0, 0), 0);
  const TestBackEnd mode = GetParam();
  // With a 24-bit image there is no index to go by, so the match has to be made on the colour
  // itself; the expected value for the key is the same as for an indexed image.
  EXPECT_EQ(PixelAt(surface, 0, 0), KeyedValue(mode, true));
  EXPECT_EQ(PixelAt(surface, 1, 0), Loaded(mode, kOrange, 1, true));
  EXPECT_EQ(PixelAt(surface, 2, 0), Loaded(mode, 0, 2, true)) << "black is not the key";
  DDReleaseSurface(&surface);
}

// Cells of two pixels reversed in place; the incomplete last cell stays as
// the surface was before the copy (palette 0 in DirectDraw, the image in
// Direct3D, whose mirror only draws whole cells over the loaded texture).
TEST_P(SurfaceModeTest, MirrorCellsReverseEachWholeCell) {
  const std::vector<std::uint32_t> colors = {0x204060, 0x10C010, 0xC01010, 0x1010C0, 0xC0C010, 0x10C0C0};
  WriteTestBitmap("bmp\\Cells.bmp", MakeIndexedImage(5, 1, colors, {1, 2, 3, 4, 5}));
  const TestBackEnd mode = GetParam();
  // The marked entry makes the untouched last cell recognisable. In 8 bits it reads 0 where the
  // image would have given 5, and in the deeper modes it reads a colour that the image does not
  // contain.
  const std::uint32_t paletteZero = mode.bDirect3D ? 0 : MarkPaletteZero(mode);
  ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Cells.bmp", 0, mode.nBpp, 0, 0, 0, 0, 2, 0, 0), 0);
  EXPECT_EQ(surface.nMirrorWidth, 2);
  // Five pixels in cells of two make two whole cells and one pixel over: 1 2 | 3 4 | 5 becomes 2 1
  // | 4 3, and x = 4 is checked separately below.
  const int source[4] = {2, 1, 4, 3};
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(PixelAt(surface, x, 0), Loaded(mode, colors[source[x]], source[x], false)) << "x " << x;
  EXPECT_EQ(PixelAt(surface, 4, 0), mode.bDirect3D ? Loaded(mode, colors[5], 5, false) : paletteZero);
  DDReleaseSurface(&surface);
}

// A back end added to AllTestBackEnds is tested here without further work, provided Loaded and
// MarkPaletteZero can handle its depth. Direct3D depths other than 32 are treated as 16-bit, and
// so are DirectDraw depths other than 8 and 32.
INSTANTIATE_TEST_SUITE_P(EveryBackEnd, SurfaceModeTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

// Single-mode cases share one start.
class SurfaceCreateTest : public testing::Test {
 protected:
  void Start(bool direct3D, int bpp, int windowMode) {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({direct3D, bpp, windowMode}));
  }
  void TearDown() override { StopTestBackEnd(); }

  ScopedGameFolder folder;
  DDSURFACEDATA surface;
};

// 16-bit DirectDraw, 24-bit images: the key colour becomes the key; another
// colour that converts onto the key is moved one step off it.
struct NudgeCase {
  std::uint32_t key, nearKey;
  WORD keyValue, nudged;
};

TEST_F(SurfaceCreateTest, SixteenBitCopyKeysByTheImageColourAndNudgesLookAlikes) {
  // Both look-alikes collide through the division. For 0xFF04FF green is 4 * 63 / 255 = 0, which
  // leaves 0xF81F, the key. For 0xFF0203 green and blue both come to 0, which leaves 0xF800. Blue
  // is then raised by one, or lowered when it is already 31.
  const NudgeCase cases[] = {
      {kMagenta, 0xFF04FF, 0xF81F, 0xF81E},  // blue field at its maximum: minus one
      {0xFF0000, 0xFF0203, 0xF800, 0xF801},
  };
  for (const NudgeCase& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case starts and stops its own back end, so no key is carried over from the case before.
    Start(false, 16, 0);
    std::vector<std::uint32_t> colors(256, 0x808080);
    colors[0] = c.key;
    WriteTestBitmap("bmp\\plt\\Palette.bmp", MakePaletteImage(colors, 0));
    ASSERT_EQ(DDSetTransmit("bmp\\plt\\Palette.bmp"), 1);
    // The key is held in the surface's pixel format, not as RGB, so it can be compared directly
    // with stored pixels.
    EXPECT_EQ(g_dwTransmit, c.keyValue);
    WriteTestBitmap("bmp\\Rgb.bmp", MakeRgbImage(3, 1, {c.key, c.nearKey, 0x000000}));
    ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Rgb.bmp", 1, 16, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(PixelAt(surface, 0, 0), c.keyValue);
    // The blits skip every pixel equal to the key, so without the nudge this visible colour would
    // become a hole.
    EXPECT_EQ(PixelAt(surface, 1, 0), c.nudged);
    EXPECT_EQ(PixelAt(surface, 2, 0), 0u) << "black stays opaque black";
    DDReleaseSurface(&surface);
    StopTestBackEnd();
  }
}

TEST_F(SurfaceCreateTest, AliasOnlyRecordHasNoTextureButKeepsItsMirrorCells) {
  for (int bpp : {16, 32}) {
    SCOPED_TRACE(bpp);
    Start(true, bpp, 1);
    WriteTestBitmap("bmp\\Chip.bmp", MakeIndexedImage(4, 2, {0x102030}, std::vector<std::uint8_t>(8, 0)));
    ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Chip.bmp", 1, bpp, 1, 0, 1, 0, 2, 0, 0), 0);
    // The size is still read from the file although no texture is made. Direct3D draws such a row
    // through its base surface, which DDResolveAlias finds, but the mirror cells belong to this
    // row and must be kept here.
    EXPECT_EQ(surface.lpDT->lpTexture, nullptr);
    EXPECT_EQ(surface.nWidth, 4);
    EXPECT_EQ(surface.nTexHeight, 2);
    EXPECT_EQ(surface.nMirrorWidth, 2);
    EXPECT_EQ(surface.nMemoryType, 1);
    // There is no texture to rebuild after a device loss, so the record must stay out of the list.
    EXPECT_FALSE(InRestoreList(&surface));
    DDReleaseSurface(&surface);
    StopTestBackEnd();
  }
}

TEST_F(SurfaceCreateTest, ReloadRedrawsTheFileWithItsMirrorCells) {
  Start(false, 32, 1);
  WriteTestBitmap("bmp\\Two.bmp", MakeRgbImage(2, 1, {0x102030, 0x405060}));
  ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Two.bmp", 0, 32, 1, 0, 0, 0, 2, 0, 0), 0);
  // Clearing first proves that the pixels checked below come from the file and are not left over
  // from creation.
  DDFillSurface(surface, 0);
  ASSERT_EQ(PixelAt(surface, 0, 0), 0u);
  // The reload is given no cell width, so it has to use the recorded nMirrorWidth of 2. Without it
  // the two pixels would come back in file order.
  ASSERT_TRUE(DDReloadBitmap(surface, 32));
  EXPECT_EQ(PixelAt(surface, 0, 0), 0x405060u);
  EXPECT_EQ(PixelAt(surface, 1, 0), 0x102030u);
  DDReleaseSurface(&surface);
}

// DirectDraw keeps one copy of a picture loaded again into system memory
// while neither surface changes.
TEST_F(SurfaceCreateTest, ASystemMemoryCopyOfAPictureSharesItsBytesUntilOneChanges) {
  Start(false, 32, 1);
  WriteTestBitmap(g_SurfaceInfo[2].strPath, MakeRgbImage(2, 1, {0x102030, 0x405060}));
  // Row 3 is the system-memory row linked to row 2. The link counts only in Direct3D, so in
  // DirectDraw row 3 gets a surface of its own, and only the bytes are shared.
  ASSERT_TRUE(DDLoadSurfaces(g_SD.data(), {2, 3}, 2));
  const auto shares = [](std::size_t row) {
    // The cast gives null when the surface is of another class, and the lambda then reports no
    // sharing instead of crashing.
    const auto* own = dynamic_cast<const DDrawSurface*>(g_SD[row].lpDDS->lpDDS);
    return own && own->SharesBytes();
  };
  EXPECT_TRUE(shares(2) && shares(3));
  // Writing to one surface must first give it bytes of its own. If the fill went to the shared
  // bytes, row 3 would turn black as well, which the last check rules out.
  DDFillSurface(g_SD[2], 0);
  EXPECT_FALSE(shares(2));
  EXPECT_EQ(PixelAt(g_SD[2], 1, 0), 0u);
  EXPECT_EQ(PixelAt(g_SD[3], 1, 0), 0x405060u);
}

// Rows of one list that name one file (its mirrored twin, its system-memory
// copies, Direct3D's aliases of them) come out as each row loaded alone.
TEST_F(SurfaceCreateTest, RowsNamingOneFileLoadAsEachRowAlone) {
  // This local type hides the function Loaded for the rest of the test. The defaulted comparison
  // covers all the sizes and each pixel, so a field added here is compared too.
  struct Loaded {
    int width, height, texWidth, texHeight, mirrorWidth;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Loaded&) const = default;
  };
  // Rows 5, 22 and 23 link to row 4, and row 21 links to row 20, so two files serve all six rows.
  // Base rows come before the rows that depend on them.
  const std::vector<int> rows = {4, 5, 20, 21, 22, 23};
  const auto take = [](int row) {
    const DDSURFACEDATA& s = g_SD[static_cast<std::size_t>(row)];
    Loaded l{s.nWidth, s.nHeight, s.nTexWidth, s.nTexHeight, s.nMirrorWidth, {}};
    // Alias-only rows in Direct3D have no surface to read. They keep an empty pixel list, so for
    // them only the sizes are compared.
    if ((s.lpDT && s.lpDT->lpSurface) || (s.lpDDS && s.lpDDS->lpDDS))
      for (int y = 0; y < s.nHeight; ++y)
        for (int x = 0; x < s.nWidth; ++x) l.pixels.push_back(PixelAt(s, x, y));
    return l;
  };
  for (const TestBackEnd& mode : AllTestBackEnds()) {
    SCOPED_TRACE(DescribeBackEnd(mode));
    Start(mode.bDirect3D, mode.nBpp, mode.nWindowMode);
    // One 24-bit picture and one indexed (DirectDraw copies them apart).
    std::vector<std::uint32_t> cells, colours;
    std::vector<std::uint8_t> shots;
    // Red gives the column and green adds the row, so a mirrored, shifted or swapped pixel cannot
    // go unnoticed. The largest green is 63 * 2 + 31 = 157, so nothing carries into red.
    for (int i = 0; i < 64 * 32; ++i)
      cells.push_back(0x010203u * static_cast<std::uint32_t>(i % 64) + 0x100u * (i / 64));
    for (int i = 0; i < 256; ++i) colours.push_back(0x030201u * static_cast<std::uint32_t>(i));
    // The largest index is 31 + 7 * 15 = 136, which fits the byte. Neighbours in a row always
    // differ, so a missing mirror shows.
    for (int i = 0; i < 32 * 16; ++i) shots.push_back(static_cast<std::uint8_t>(i % 32 + 7 * (i / 32)));
    WriteTestBitmap(g_SurfaceInfo[4].strPath, MakeRgbImage(64, 32, cells));
    WriteTestBitmap(g_SurfaceInfo[20].strPath, MakeIndexedImage(32, 16, colours, shots));
    ASSERT_TRUE(DDLoadSurfaces(g_SD.data(), rows, static_cast<int>(rows.size())));
    // All six rows must be copied before the first single load, because each of those loads
    // overwrites its row in g_SD.
    std::vector<Loaded> together;
    for (int row : rows) together.push_back(take(row));
    for (std::size_t k = 0; k < rows.size(); ++k) {
      ASSERT_TRUE(DDLoadSurfaces(g_SD.data(), {rows[k]}, 1));
      EXPECT_EQ(take(rows[k]), together[k]) << "row " << rows[k];
    }
    StopTestBackEnd();
  }
}

TEST_F(SurfaceCreateTest, DirectDrawWithoutVideoMemoryFallsBackToSystem) {
  Start(false, 32, 1);
  // The limit is set after the start, so the surfaces that start-up makes are not affected by it.
  DDrawTestSetVideoMemory(16);
  ASSERT_TRUE(DDCreateSurface(surface, 64, 64, 1, 0, 0, 0, 0));
  // Video memory was requested, so nMemoryType records where the surface ended up, not what the
  // caller asked for.
  EXPECT_EQ(surface.nMemoryType, 1);
  EXPECT_TRUE(surface.lpDDS->lpDDS->InSystemMemory());
  DDReleaseSurface(&surface);
}

TEST_F(SurfaceCreateTest, Direct3DWithoutVideoMemoryMakesSystemTextures) {
  Start(true, 32, 1);
  WriteTestBitmap("bmp\\Chip.bmp", MakeIndexedImage(8, 8, {0x336699}, std::vector<std::uint8_t>(64, 0)));
  D3D9TestSetVideoMemory(1);
  ASSERT_TRUE(DDCreateSurface(surface, 64, 64, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  EXPECT_EQ(surface.lpDT->nMemoryType, DTMEMORYTYPE_SYSTEM);
  // Direct3D 9 allows render targets only in the default pool, so falling back to system memory
  // has to drop the flag too.
  EXPECT_EQ(surface.lpDT->bRenderTarget, 0);
  DDSURFACEDATA loaded;
  ASSERT_EQ(DDCreateSurfaceFromFile(loaded, "bmp\\Chip.bmp", 1, 32, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(loaded.lpDT->nMemoryType, DTMEMORYTYPE_SYSTEM);
  // Checking the last pixel shows that the picture is loaded into the fallback texture as well,
  // not just that one is created.
  EXPECT_EQ(PixelAt(loaded, 7, 7), 0xFF336699u);
  DDReleaseSurface(&surface);
  DDReleaseSurface(&loaded);
}

TEST_F(SurfaceCreateTest, PowerOfTwoDevicesRoundTheTextureButNotTheImage) {
  Start(true, 32, 1);
  // The flag is set by hand after the start, so only surfaces made from here on are rounded up.
  lpDTCon->bPow2 = 1;
  WriteTestBitmap("bmp\\Chip.bmp", MakeRgbImage(20, 12, std::vector<std::uint32_t>(240, 0x123456)));
  ASSERT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Chip.bmp", 1, 32, 0, 0, 0, 0, 0, 0, 0), 0);
  // nWidth and nHeight stay those of the picture while the texture grows to the next power of two,
  // 20 by 12 becoming 32 by 16. Code that needs the used part of the texture has to work with both
  // pairs.
  EXPECT_EQ(surface.nWidth, 20);
  EXPECT_EQ(surface.nHeight, 12);
  EXPECT_EQ(surface.nTexWidth, 32);
  EXPECT_EQ(surface.nTexHeight, 16);
  DDSURFACEDATA empty;
  // 33 is one past a power of two and so doubles to 64, while 5 goes up to 8.
  ASSERT_TRUE(DDCreateSurface(empty, 33, 5, 0, 0, 0, 0, 0));
  EXPECT_EQ(empty.nWidth, 33);
  EXPECT_EQ(empty.nTexWidth, 64);
  EXPECT_EQ(empty.nTexHeight, 8);
  DDReleaseSurface(&surface);
  DDReleaseSurface(&empty);
}

TEST_F(SurfaceCreateTest, ResultCodesOfTheChecker) {
  Start(true, 32, 1);
  // The checker looks for these particular codes and not for the sign of an HRESULT, so a failing
  // value such as D3DERR_INVALIDCALL passes. Callers must not rely on it to catch Direct3D errors
  // in general.
  EXPECT_FALSE(DDCheckSurfaceResult(CREATESURFACE_ERR));
  EXPECT_FALSE(DDCheckSurfaceResult(LOADIMAGE_ERR));
  EXPECT_FALSE(DDCheckSurfaceResult(SETCOLORKEY_ERR));
  EXPECT_TRUE(DDCheckSurfaceResult(0));
  EXPECT_TRUE(DDCheckSurfaceResult(D3DERR_INVALIDCALL)) << "the checker's own table stays as it is";
  EXPECT_EQ(DDCreateSurfaceFromFile(surface, "bmp\\Missing.bmp", 1, 32, 0, 0, 0, 0, 0, 0, 0), LOADIMAGE_ERR);
  DDReleaseSurface(&surface);
}

// Loading rows of the fixed table: what a failure shows and returns.
struct LoadCase {
  const char* name;
  bool direct3D;
  int index;
  bool writeFile;
  DWORD maxTextureSize;  // 0: the device's default
  bool result;
  const char* box;  // UTF-8, null: no box
};

// GoogleTest finds this function through the argument's type and prints the case name in failures;
// without it the struct would appear as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadSurfacesTest : public testing::TestWithParam<LoadCase> {
 protected:
  void TearDown() override { StopTestBackEnd(); }
  ScopedGameFolder folder;
};

TEST_P(LoadSurfacesTest, RequiredRowsStopOptionalRowsAreSkipped) {
  const LoadCase& c = GetParam();
  // The answer has to be in place before the load, since the cases that fail open a message box.
  SetAutomationAnswers({"ok"});
  ASSERT_TRUE(StartTestBackEnd({c.direct3D, 32, 1}));
  if (c.writeFile)
    WriteTestBitmap(g_SurfaceInfo[c.index].strPath,
                    MakeIndexedImage(16, 16, {0x405060}, std::vector<std::uint8_t>(256, 0)));
  // A limit of 8 makes the texture creation fail although the 16 by 16 file itself can be read.
  if (c.maxTextureSize) D3D9TestSetCaps(0, c.maxTextureSize);
  // The box text is looked for in stderr, so the capture covers just the load and leaves out
  // whatever start-up prints.
  testing::internal::CaptureStderr();
  EXPECT_EQ(DDLoadSurfaces(g_SD.data(), {c.index}, 1), c.result);
  const std::string err = testing::internal::GetCapturedStderr();
  if (c.box)
    EXPECT_NE(err.find(c.box), std::string::npos) << err;
  else
    EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
}

// The u8 prefix spreads to the literals joined to it, so path and text become one UTF-8 string.
// The cast is needed because such literals are char8_t in C++20.
#define BOX_TEXT(path, text) reinterpret_cast<const char*>(u8"[エラー] " path text)
// Row 1 is required and row 48 optional, so the same missing file stops the load in one and is
// passed over in the other. A texture that cannot be made shows the same box as a missing file,
// while row 63, which needs no file, has a message of its own.
const LoadCase kLoadCases[] = {
    {"RequiredFileLoads", true, 1, true, 0, true, nullptr},
    {"RequiredFileMissingD3D", true, 1, false, 0, false, BOX_TEXT("bmp\\Debug.bmp", " の読み込みに失敗！")},
    {"RequiredFileMissingDD", false, 1, false, 0, false, BOX_TEXT("bmp\\Debug.bmp", " の読み込みに失敗！")},
    {"FailedTextureOfARequiredRow", true, 1, true, 8, false, BOX_TEXT("bmp\\Debug.bmp", " の読み込みに失敗！")},
    {"OptionalFileMissingD3D", true, 48, false, 0, true, nullptr},
    {"OptionalFileMissingDD", false, 48, false, 0, true, nullptr},
    {"EmptyRowIsCreated", true, 63, false, 0, true, nullptr},
    {"EmptyRowThatCannotBeMade", true, 63, false, 8, false,
     reinterpret_cast<const char*>(u8"メモリが不足しています！")},
};
#undef BOX_TEXT

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LoadSurfacesTest, testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SurfaceCreateTest, MissingOptionalRowLeavesNoTextureAndNoRestoreEntry) {
  for (bool direct3D : {true, false}) {
    SCOPED_TRACE(direct3D ? "D3D" : "DD");
    Start(direct3D, 32, 1);
    ASSERT_TRUE(DDLoadSurfaces(g_SD.data(), {48}, 1));
    EXPECT_EQ(g_SD[48].lpDDS, nullptr);
    if (direct3D) {
      ASSERT_NE(g_SD[48].lpDT, nullptr);
      // The record and its vertex buffer exist even without a picture, so a non-null lpDT does not
      // mean that the row can be drawn; lpTexture tells.
      EXPECT_NE(g_SD[48].lpDT->lpVertexBuffer, nullptr);
      EXPECT_EQ(g_SD[48].lpDT->lpTexture, nullptr);
      EXPECT_FALSE(InRestoreList(&g_SD[48]));
    } else {
      EXPECT_EQ(g_SD[48].lpDT, nullptr);
    }
    StopTestBackEnd();
  }
}

TEST_F(SurfaceCreateTest, CheckBitmapSizeOnlyMeasuresInDirectDraw) {
  WriteTestBitmap("bmp\\Back.bmp", MakeRgbImage(8, 4, std::vector<std::uint32_t>(32, 0)));
  Start(false, 32, 1);
  // 7 is neither of the values the function writes, so it shows whether the flag was touched at
  // all.
  int tooLarge = 7;
  EXPECT_EQ(DDCheckBitmapSize(&tooLarge, "bmp\\Back.bmp", 8, 4), 1);
  EXPECT_EQ(tooLarge, 0);
  EXPECT_EQ(DDCheckBitmapSize(&tooLarge, "bmp\\Back.bmp", 7, 4), 1);
  EXPECT_EQ(tooLarge, 1);
  // A missing file returns 0 and also clears the flag that the call before had set to 1, so the
  // flag alone cannot tell a fitting picture from an unreadable one.
  EXPECT_EQ(DDCheckBitmapSize(&tooLarge, "bmp\\Missing.bmp", 7, 4), 0);
  EXPECT_EQ(tooLarge, 0);
  StopTestBackEnd();
  Start(true, 32, 1);
  tooLarge = 7;
  // Direct3D reports success without opening the file, and the flag keeps the caller's value.
  // Callers therefore have to initialise it themselves.
  EXPECT_EQ(DDCheckBitmapSize(&tooLarge, "bmp\\Missing.bmp", 1, 1), 1);
  EXPECT_EQ(tooLarge, 7);
}

// Containers: surfaces are told apart by their width.
std::vector<int> Widths(const std::list<DDSURFACEDATA>& surfaces) {
  std::vector<int> widths;
  for (const DDSURFACEDATA& s : surfaces) widths.push_back(s.nWidth);
  return widths;
}

TEST_F(SurfaceCreateTest, InsertPastTheEndAppendsNegativeInsertsAtTheFront) {
  Start(true, 32, 1);
  std::list<DDSURFACEDATA> surfaces;
  std::list<DDSURFACEINFO> infos;
  for (int w : {1, 2, 3}) ASSERT_TRUE(DDAddSurfaceToList(surfaces, infos, w, 1, 0, 0, 0, 0));
  // The third argument is the position. From 1 2 3, position 5 appends the 4, position -2 puts the
  // 5 in front, and position 2 puts the 6 before the third element, giving 5 1 6 2 3 4.
  ASSERT_TRUE(DDInsertSurfaceToList(surfaces, infos, 5, 4, 1, 1, 0, 0, 0));
  ASSERT_TRUE(DDInsertSurfaceToList(surfaces, infos, -2, 5, 1, 0, 1, 1, 0));
  ASSERT_TRUE(DDInsertSurfaceToList(surfaces, infos, 2, 6, 1, 0, 0, 0, 0));
  EXPECT_EQ(Widths(surfaces), (std::vector<int>{5, 1, 6, 2, 3, 4}));
  ASSERT_EQ(infos.size(), 6u);
  EXPECT_EQ(infos.front().bSystemMemory, 1) << "the descriptor moves with its surface";
  EXPECT_EQ(infos.front().nD3DMemoryType, 1);
  EXPECT_EQ(infos.back().bColorKey, 1);
  EXPECT_TRUE(infos.back().strPath.empty());

  DDSURFACEDATA foreign;
  // Removal goes by address, so a record that is not in the list changes nothing and returns 0.
  EXPECT_EQ(DDRemoveSurfaceFromList(surfaces, infos, &foreign), 0);
  EXPECT_EQ(surfaces.size(), 6u);
  DDSURFACEDATA* third = &*std::next(surfaces.begin(), 2);
  EXPECT_EQ(DDRemoveSurfaceFromList(surfaces, infos, third), 1);
  EXPECT_EQ(Widths(surfaces), (std::vector<int>{5, 1, 2, 3, 4}));
  EXPECT_EQ(infos.size(), 5u);
  // The element behind this pointer has been erased, so it must not be dereferenced any more;
  // InRestoreList only compares the address.
  EXPECT_FALSE(InRestoreList(third));
  DDReleaseSurfaceList(surfaces);
  // Releasing keeps the elements in the list and clears their back-end parts only.
  for (const DDSURFACEDATA& s : surfaces) EXPECT_EQ(s.lpDT, nullptr);
}

TEST_F(SurfaceCreateTest, GrowingVectorKeepsTheRestoreListOnItsRecords) {
  Start(true, 32, 1);
  std::vector<DDSURFACEDATA> surfaces;
  std::vector<DDSURFACEINFO> infos;
  // The restore list stores addresses, and a growing vector moves its records. Each reallocation
  // therefore has to be followed by an update of the list, or the entries made earlier would point
  // into freed memory.
  for (int w = 1; w <= 5; ++w) ASSERT_TRUE(DDAddSurface(surfaces, infos, w, 2, 1, 0, 0, 0));
  for (const DDSURFACEDATA& s : surfaces) EXPECT_TRUE(InRestoreList(&s)) << s.nWidth;
  DDReleaseSurfaceVector(surfaces);
  for (const DDSURFACEDATA& s : surfaces) EXPECT_FALSE(InRestoreList(&s)) << s.nWidth;
}

TEST_F(SurfaceCreateTest, AddSurfaceReportsAFailedCreation) {
  Start(true, 32, 1);
  D3D9TestSetCaps(0, 8);
  std::vector<DDSURFACEDATA> surfaces;
  std::vector<DDSURFACEINFO> infos;
  EXPECT_FALSE(DDAddSurface(surfaces, infos, 16, 16, 0, 0, 0, 0));
  // The failed record stays in the vector, so the caller still has to release it or take it out.
  EXPECT_EQ(surfaces.size(), 1u);
  DDReleaseSurfaceVector(surfaces);
}

}  // namespace
