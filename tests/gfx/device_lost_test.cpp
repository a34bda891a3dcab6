// Recovery after the video memory was lost: the Direct3D reset through the
// restore list, the DirectDraw restore of the fixed table and of surface
// groups, and the bLost flag that asks owners of empty surfaces to redraw.
#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/device_restore.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

std::vector<std::uint32_t> Pixels(DDSURFACEDATA& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.nHeight; ++y)
    for (int x = 0; x < s.nWidth; ++x) out.push_back(Pix(s).Get(x, y));
  return out;
}

const std::vector<std::uint32_t> kImageColors = {0x102030, 0x405060, 0x708090, 0xA0B0C0};

class DeviceLostTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ErrorLogInit(1, "EC_Game.txt");
    // A font is never taken off the list: those of earlier tests may be gone.
    g_FontList.clear();
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
    // An 8-bit image whose entries are also the palette's, so every depth
    // loads the same colours.
    for (std::size_t i = 0; i < kImageColors.size(); ++i) {
      const std::uint32_t c = kImageColors[i];
      g_Palette[i + 1] = PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0};
    }
    std::vector<std::uint32_t> table = {0};
    table.insert(table.end(), kImageColors.begin(), kImageColors.end());
    WriteTestBitmap(kImage, MakeIndexedImage(4, 1, table, {1, 2, 3, 4}));
  }
  void TearDown() override {
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    StopTestBackEnd();
    ErrorLogInit(0, "EC_Game.txt");
  }
  std::string ErrorLog() const {
    return Exists(folder.File("EC_Game.txt")) ? ReadText(folder.File("EC_Game.txt")) : "";
  }
  int Bpp() const { return GetParam().nBpp; }

  DDSURFACEDATA& MakeEmpty(int d3dMemoryType, int systemMemory = 0) {
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_TRUE(DDCreateSurface(s, 4, 4, 0, systemMemory, d3dMemoryType, 0, 0));
    return s;
  }
  DDSURFACEDATA& MakeFromFile(DDSURFACEDATA& s, int mirrorWidth = 0, int keepPixelMap = 0) {
    EXPECT_EQ(
        DDCreateSurfaceFromFile(s, kImage, 0, Bpp(), 0, DTMEMORYTYPE_VIDEO_RT, 0, keepPixelMap, mirrorWidth, 0, 0), 0);
    return s;
  }

  static constexpr const char* kImage = "bmp\\restore.bmp";
  ScopedGameFolder folder;
  std::list<DDSURFACEDATA> made;  // stable addresses for the restore list
};

class D3DDeviceLostTest : public DeviceLostTest {};
class DDSurfaceLostTest : public DeviceLostTest {};

std::vector<TestBackEnd> ModesOf(bool direct3D) {
  std::vector<TestBackEnd> modes;
  for (const TestBackEnd& m : AllTestBackEnds())
    if (m.bDirect3D == direct3D) modes.push_back(m);
  return modes;
}

INSTANTIATE_TEST_SUITE_P(Direct3D, D3DDeviceLostTest, testing::ValuesIn(ModesOf(true)), BackEndName());
INSTANTIATE_TEST_SUITE_P(DirectDraw, DDSurfaceLostTest, testing::ValuesIn(ModesOf(false)), BackEndName());

// While the device cannot be reset the call gives 0 and what it released
// stays released; once it can, every surface is back, the empty ones marked
// lost for their owners, the system-memory texture kept with its pixels, and
// the next frame draws and presents.
TEST_P(D3DDeviceLostTest, ResetOnlyOnceResettableThenEverySurfaceIsBack) {
  DDSURFACEDATA& target = MakeEmpty(DTMEMORYTYPE_VIDEO_RT);
  DDSURFACEDATA& system = MakeEmpty(DTMEMORYTYPE_SYSTEM, 1);
  Pix(system).Set(0, 0, 0xFFFFFFFFu & (Bpp() == 16 ? 0xFFFF : ~0u));
  IDirect3DTexture9* systemTexture = system.lpDT->lpTexture;
  const std::list<DDSURFACEDATA*> listBefore = g_SurfaceList;

  D3D9TestSetDeviceLost(true, false);
  ASSERT_EQ(DDEndFrame(60, 0, nullptr), 0);
  EXPECT_EQ(DDRestoreSurface(), 0);
  const std::string refused = "Restore In\n復旧失敗…リセット可能な状態ではありません…\n";
  EXPECT_NE(ErrorLog().find(refused), std::string::npos) << "not resettable yet";
  EXPECT_EQ(target.lpDT->lpTexture, nullptr);
  EXPECT_EQ(VirBackBuffer.lpDT->lpTexture, nullptr);
  EXPECT_EQ(BackBuffer.lpDT->lpSurface, nullptr);
  EXPECT_EQ(system.lpDT->lpTexture, systemTexture) << "system memory survives";
  EXPECT_EQ(target.bLost, 0) << "nothing is marked before the surfaces are back";

  D3D9TestSetDeviceLost(true, true);
  EXPECT_EQ(DDRestoreSurface(), 1);
  EXPECT_NE(ErrorLog().find("Restore Out\n"), std::string::npos);
  EXPECT_EQ(g_SurfaceList, listBefore) << "restoring adds nothing to the list";
  for (DDSURFACEDATA* s : {&target, &system, &VirBackBuffer, &WorkSD}) {
    EXPECT_NE(s->lpDT->lpTexture, nullptr) << s->strName;
    EXPECT_NE(s->lpDT->lpSurface, nullptr) << s->strName;
    EXPECT_EQ(s->bLost, 1) << s->strName << ": its owner redraws it";
  }
  EXPECT_EQ(system.lpDT->lpTexture, systemTexture);
  EXPECT_EQ(Pix(system).Get(0, 0), Bpp() == 16 ? 0xFFFFu : 0xFFFFFFFFu) << "a kept texture keeps its pixels";
  ASSERT_NE(BackBuffer.lpDT->lpSurface, nullptr);
  DDBlt(BackBuffer, 0, 0, 4, 4, system, 0, 0, 0);
  const std::uint32_t colorBits = Bpp() == 16 ? 0xFFFFu : 0xFFFFFFu;
  EXPECT_EQ(Pix(BackBuffer).Get(0, 0) & colorBits, Pix(system).Get(0, 0) & colorBits) << "drawing works again";
  EXPECT_EQ(DDEndFrame(60, 0, nullptr), 1);
}

// Images load again (a mirrored one through its temporary twin, which must
// not disturb the walk over the list), keep their pixel map and stay unmarked.
TEST_P(D3DDeviceLostTest, ImagesLoadAgainMirroredOnesToo) {
  DDSURFACEDATA& plain = MakeFromFile(made.emplace_back(), 0, 1);
  DDSURFACEDATA& mirrored = MakeFromFile(made.emplace_back(), 2);
  DDSURFACEDATA& empty = MakeEmpty(DTMEMORYTYPE_VIDEO_RT);
  const std::vector<std::uint32_t> plainPixels = Pixels(plain), mirroredPixels = Pixels(mirrored);
  ASSERT_NE(plain.lpDT->lpPixelMap, nullptr);
  const std::list<DDSURFACEDATA*> listBefore = g_SurfaceList;

  D3D9TestSetDeviceLost(true, true);
  ASSERT_EQ(DDRestoreSurface(), 1);
  EXPECT_EQ(g_SurfaceList, listBefore);
  EXPECT_EQ(Pixels(plain), plainPixels);
  EXPECT_EQ(Pixels(mirrored), mirroredPixels);
  EXPECT_EQ(plain.bLost, 0);
  EXPECT_EQ(mirrored.bLost, 0);
  EXPECT_EQ(empty.bLost, 1) << "the empty surface after the images in the list is reached too";
  ASSERT_NE(plain.lpDT->lpPixelMap, nullptr) << "the pixel map is built again";
  for (int x = 0; x < 4; ++x) EXPECT_EQ(plain.lpDT->lpPixelMap[x], x + 1) << x;
}

// The fonts come last: their glyph atlases, marked lost like every empty
// surface, are drawn again and unmarked.
TEST_P(D3DDeviceLostTest, GlyphAtlasesAreDrawnAgain) {
  cFont font;
  font.Create("IPAGothic", 8, 16, 8, 16, 1, nullptr, 0, 0, nullptr, 1);
  ASSERT_NE(font.m_lpFastFont_Half, nullptr);
  DDSURFACEDATA& atlas = font.m_lpFastFont_Half->Surface;
  const std::vector<std::uint32_t> glyphs = Pixels(atlas);
  D3D9TestSetDeviceLost(true, true);
  ASSERT_EQ(DDRestoreSurface(), 1);
  EXPECT_EQ(atlas.bLost, 0);
  EXPECT_EQ(Pixels(atlas), glyphs);
  font.Release();
  g_FontList.clear();
}

// The DirectDraw requests belong to the other back end: a line and success.
TEST_P(D3DDeviceLostTest, DirectDrawRestoreIsRefusedWithALine) {
  EXPECT_TRUE(DDRestore());
  EXPECT_NE(ErrorLog().find("D3DではDDRestoreは未対応\n"), std::string::npos);
  DDSURFACEDATA& empty = MakeEmpty(DTMEMORYTYPE_VIDEO_RT);
  EXPECT_TRUE(RestoreSurface(empty));
  EXPECT_EQ(empty.bLost, 0);
}

TEST_P(DDSurfaceLostTest, Direct3DRestoreIsRefusedWithALine) {
  EXPECT_EQ(DDRestoreSurface(), 1);
  EXPECT_NE(ErrorLog().find("DDではDDRestoreSurfaceは未対応\n"), std::string::npos);
}

// Nothing lost: nothing happens.
TEST_P(DDSurfaceLostTest, NothingLostNothingTouched) {
  DDSURFACEDATA& empty = g_SD[4];
  ASSERT_TRUE(DDCreateSurface(empty, 4, 4, 0, 0, 0, 0, 0));
  Pix(empty).Set(0, 0, 5);
  EXPECT_TRUE(DDRestore());
  EXPECT_EQ(Pix(empty).Get(0, 0), 5u);
  EXPECT_EQ(empty.bLost, 0);
}

// The screen and the fixed table come back: images reloaded, empty video
// surfaces marked, system memory kept as it was; at 8 bits the hardware
// palette shows the current palette, a palette effect in progress included.
TEST_P(DDSurfaceLostTest, FixedTableImagesReloadEmptySurfacesAreMarked) {
  DDSURFACEDATA& image = MakeFromFile(g_SD[3]);
  DDSURFACEDATA& empty = g_SD[4];
  DDSURFACEDATA& system = g_SD[5];
  ASSERT_TRUE(DDCreateSurface(empty, 4, 4, 0, 0, 0, 0, 0));
  ASSERT_TRUE(DDCreateSurface(system, 4, 4, 0, 1, 0, 0, 0));
  Pix(system).Set(0, 0, 5);
  const std::vector<std::uint32_t> imagePixels = Pixels(image);
  g_CurrentPalette[7] = PALETTEENTRY{1, 2, 3, 0};

  DDrawTestLoseSurfaces();
  EXPECT_TRUE(DDRestore());
  for (DDSURFACEDATA* s : {&PrimarySD, &BackBuffer, &image, &empty}) EXPECT_EQ(s->lpDDS->lpDDS->IsLost(), DD_OK);
  EXPECT_EQ(Pixels(image), imagePixels);
  EXPECT_EQ(image.bLost, 0);
  EXPECT_EQ(empty.bLost, 1);
  EXPECT_EQ(Pix(system).Get(0, 0), 5u);
  EXPECT_EQ(system.bLost, 0) << "system memory is never lost";
  if (Bpp() == 8) {
    PALETTEENTRY shown{};
    lpDDPalette->GetEntries(0, 7, 1, &shown);
    EXPECT_EQ(shown.peRed, 1);
    EXPECT_EQ(shown.peGreen, 2);
    EXPECT_EQ(shown.peBlue, 3);
  }
}

// The scenes' groups: every lost surface of a vector, a list or one record;
// an image that cannot be read again fails the group.
TEST_P(DDSurfaceLostTest, GroupsRestoreEverySurfaceAndFailOnAMissingImage) {
  std::vector<DDSURFACEDATA> group(2);
  MakeFromFile(group[0]);
  ASSERT_TRUE(DDCreateSurface(group[1], 4, 4, 0, 0, 0, 0, 0));
  std::list<DDSURFACEDATA> listed(1);
  ASSERT_TRUE(DDCreateSurface(listed.front(), 4, 4, 0, 0, 0, 0, 0));
  DDSURFACEDATA& single = MakeEmpty(0);
  const std::vector<std::uint32_t> imagePixels = Pixels(group[0]);

  DDrawTestLoseSurfaces();
  EXPECT_TRUE(RestoreSurface(group));
  EXPECT_TRUE(RestoreSurface(listed));
  EXPECT_TRUE(RestoreSurface(single));
  EXPECT_EQ(Pixels(group[0]), imagePixels);
  EXPECT_EQ(group[0].bLost, 0);
  EXPECT_EQ(group[1].bLost, 1);
  EXPECT_EQ(listed.front().bLost, 1);
  EXPECT_EQ(single.bLost, 1);

  std::remove(folder.File("bmp/restore.bmp").c_str());
  DDrawTestLoseSurfaces();
  EXPECT_FALSE(RestoreSurface(group));
  DDReleaseSurfaceVector(group);
  DDReleaseSurfaceList(listed);
}

}  // namespace
