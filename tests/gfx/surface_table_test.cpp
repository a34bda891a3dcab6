// The fixed surface table, its alias links and the font descriptors.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gfx/device.h"
#include "gfx/surface.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// The tables are globals shared by all tests, and several tests here change them. Resetting before
// each one makes the result independent of the order in which they run.
class SurfaceTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSurfaceTables(); }
  void TearDown() override { StopTestBackEnd(); }
  ScopedGameFolder folder;
};

// The rows below are filled by position, so the fields must keep this order.
struct ExpectedRow {
  int nIndex;
  const char* lpPath;
  int bColorKey, bSystemMemory, bAliasOnly, bOptional, nMirrorWidth;
  int nWidth, nHeight, nD3DMemoryType;
};

TEST_F(SurfaceTableTest, RepresentativeRowsHoldTheirValues) {
  // A file can appear in several rows. Row 4 is the plain picture, row 5 the same file mirrored in
  // cells 32 wide, and row 22 its system-memory copy. Rows 5 and 22 are both alias only.
  static const ExpectedRow kRows[] = {
      {0, "bmp\\plt\\Palette.bmp", 0, 1, 0, 0, 0, 0, 0, 0},
      {1, "bmp\\Debug.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
      {3, "bmp\\Block.bmp", 1, 1, 1, 0, 0, 0, 0, 0},
      {4, "bmp\\Character1.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
      {5, "bmp\\Character1.bmp", 1, 0, 1, 0, 32, 0, 0, 0},
      {6, "bmp\\Character2.bmp", 1, 0, 0, 1, 0, 0, 0, 0},
      {17, "bmp\\Character7.bmp", 1, 0, 1, 1, 32, 0, 0, 0},
      {21, "bmp\\Shot.bmp", 1, 0, 1, 0, 16, 0, 0, 0},
      {22, "bmp\\Character1.bmp", 1, 1, 1, 0, 0, 0, 0, 0},
      {37, "bmp\\Character8.bmp", 1, 1, 1, 1, 32, 0, 0, 0},
      {39, "bmp\\Shot.bmp", 1, 1, 1, 0, 16, 0, 0, 0},
      {45, "bmp\\Window.bmp", 0, 0, 0, 0, 0, 0, 0, 0},
      {48, "bmp\\GameMode.bmp", 1, 0, 0, 1, 0, 0, 0, 0},
      {54, "bmp\\WorldBack.bmp", 0, 1, 0, 1, 0, 0, 0, 0},
      {55, "背景その1.bmp", 1, 0, 0, 1, 0, 0, 0, 0},
      {62, "背景その8.bmp", 1, 0, 0, 1, 0, 0, 0, 0},
      {64, "E", 1, 1, 0, 0, 0, 256, 960, 0},
      {66, "E", 0, 1, 0, 0, 0, 640, 480, 0},
      {67, "E", 1, 0, 0, 0, 0, 640, 480, 0},
      {68, "E", 1, 1, 1, 0, 0, 640, 480, 0},
      {69, "E", 1, 0, 0, 0, 0, 1024, 1024, DTMEMORYTYPE_VIDEO_NORT},
      {70, "E", 1, 1, 0, 0, 0, 1024, 1024, DTMEMORYTYPE_SYSTEM},
  };
  for (const ExpectedRow& row : kRows) {
    SCOPED_TRACE(row.nIndex);
    const DDSURFACEINFO& info = g_SurfaceInfo[static_cast<std::size_t>(row.nIndex)];
    EXPECT_EQ(info.strPath, row.lpPath);
    EXPECT_EQ(info.bColorKey, row.bColorKey);
    EXPECT_EQ(info.bSystemMemory, row.bSystemMemory);
    EXPECT_EQ(info.bAliasOnly, row.bAliasOnly);
    EXPECT_EQ(info.bOptional, row.bOptional);
    EXPECT_EQ(info.nMirrorWidth, row.nMirrorWidth);
    EXPECT_EQ(info.nWidth, row.nWidth);
    EXPECT_EQ(info.nHeight, row.nHeight);
    EXPECT_EQ(info.nD3DMemoryType, row.nD3DMemoryType);
  }
}

TEST_F(SurfaceTableTest, EveryRowIsFilledAndOnlyEmptyRowsHaveASize) {
  for (int i = 0; i < kFixedSurfaceCount; ++i) {
    SCOPED_TRACE(i);
    const DDSURFACEINFO& info = g_SurfaceInfo[static_cast<std::size_t>(i)];
    EXPECT_FALSE(info.strPath.empty());
    EXPECT_EQ(info.bKeepPixelMap, 0);
    EXPECT_EQ(info.nMirrorHeight, 0);
    // The path "E" marks a surface that is created empty and needs its size from the row. A row
    // with a file takes its size from the picture and must leave both fields 0, so the two
    // conditions have to agree.
    EXPECT_EQ(info.nWidth > 0, info.strPath == "E");
    EXPECT_EQ(info.nHeight > 0, info.strPath == "E");
  }
}

TEST_F(SurfaceTableTest, FontDescriptors) {
  struct Font {
    int nGlyphHeight, nCellWidth, nLineHeight, nFastFontMode;
  };
  // Only these four values differ between the fonts; everything else compared below is common to
  // all three. The glyphs are 9, 16 and 30 high on lines of 10, 16 and 32.
  static const Font kFonts[] = {{9, 10, 10, 2}, {16, 16, 16, 2}, {30, 32, 32, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const DDFONTINFO& font = g_FontInfo[i];
    EXPECT_EQ(font.strFace, "ＭＳ ゴシック");
    EXPECT_EQ(font.nGlyphWidth, 0);
    EXPECT_EQ(font.nGlyphHeight, kFonts[i].nGlyphHeight);
    EXPECT_EQ(font.nCellWidth, kFonts[i].nCellWidth);
    EXPECT_EQ(font.nLineHeight, kFonts[i].nLineHeight);
    EXPECT_EQ(font.nTextColor, 241);
    EXPECT_EQ(font.nBoxImage, 45);
    EXPECT_EQ(font.nFrameThickness, 1);
    EXPECT_EQ(font.nFrameColor, 240);
    EXPECT_EQ(font.nPictureFont, 50);
    EXPECT_EQ(font.nFastFontMode, kFonts[i].nFastFontMode);
  }
}

TEST_F(SurfaceTableTest, TheThirtyOneLinksJoinEveryAliasOnlyRowToItsBase) {
  // Keys are alias rows and values their bases. No base is itself a key, so a single step always
  // ends at a real surface. Changing bAliasOnly for a row means changing its link too.
  const std::map<int, int> kLinks = {
      {3, 2},   {5, 4},   {7, 6},   {9, 8},   {11, 10}, {13, 12}, {15, 14}, {17, 16}, {19, 18}, {21, 20}, {22, 4},
      {23, 4},  {24, 6},  {25, 6},  {26, 8},  {27, 8},  {28, 10}, {29, 10}, {30, 12}, {31, 12}, {32, 14}, {33, 14},
      {34, 16}, {35, 16}, {36, 18}, {37, 18}, {38, 20}, {39, 20}, {41, 40}, {44, 43}, {68, 67},
  };
  // A map silently drops a repeated key, so the count also catches a row that was entered twice.
  ASSERT_EQ(kLinks.size(), 31u);
  LinkSurfaceAliases();
  for (int i = 0; i < kFixedSurfaceCount; ++i) {
    SCOPED_TRACE(i);
    const auto link = kLinks.find(i);
    // Rows that are not listed must have a null link, so the loop finds surplus links as well as
    // missing ones.
    const DDSURFACEDATA* expected = link == kLinks.end() ? nullptr : &g_SD[static_cast<std::size_t>(link->second)];
    EXPECT_EQ(g_SD[static_cast<std::size_t>(i)].lpAlias, expected);
    // The descriptors say the same: exactly the linked rows are alias only.
    EXPECT_EQ(g_SurfaceInfo[static_cast<std::size_t>(i)].bAliasOnly, expected ? 1 : 0);
  }
}

TEST_F(SurfaceTableTest, AliasesAreFollowedInDirect3DOnly) {
  ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
  // The link is set by hand so that DirectDraw has one to ignore; otherwise the check would pass
  // merely because the pointer was null.
  g_SD[23].lpAlias = &g_SD[4];
  DDSURFACEDATA* surface = &g_SD[23];
  DDResolveAlias(&surface);
  EXPECT_EQ(surface, &g_SD[23]) << "DirectDraw never consults the alias";

  // The second start comes without a stop in between, so StartTestBackEnd has to replace the back
  // end that is running.
  ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
  LinkSurfaceAliases();
  surface = &g_SD[23];
  // The function rewrites the caller's pointer, so the record that was passed in cannot be reached
  // through it afterwards.
  DDResolveAlias(&surface);
  EXPECT_EQ(surface, &g_SD[4]);
  DDResolveAlias(&surface);
  EXPECT_EQ(surface, &g_SD[4]) << "a base row stays itself";
  // A null surface is accepted and stays null, so callers need no check of their own before
  // resolving.
  DDSURFACEDATA* none = nullptr;
  DDResolveAlias(&none);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SurfaceTableTest, PartsFollowTheRequestedBackEndAndExistingPartsStay) {
  DDSURFACEDATA surface;
  // No back end is started in this test: the requested mode in g_DDInitParams decides which part
  // is made, not a running device.
  g_DDInitParams.bDirect3D = 1;
  DDAllocSurfaceParts(surface);
  ASSERT_NE(surface.lpDT, nullptr);
  EXPECT_EQ(surface.lpDDS, nullptr);
  EXPECT_EQ(surface.lpDT->lpTexture, nullptr);
  EXPECT_EQ(surface.lpDT->nSerial, 0);
  DTDATA* first = surface.lpDT;
  // A second call must keep the existing part, since a new one would leak the old and lose the
  // texture it may hold.
  DDAllocSurfaceParts(surface);
  EXPECT_EQ(surface.lpDT, first);
  delete surface.lpDT;

  DDSURFACEDATA other;
  g_DDInitParams.bDirect3D = 0;
  DDAllocSurfaceParts(other);
  EXPECT_EQ(other.lpDT, nullptr);
  ASSERT_NE(other.lpDDS, nullptr);
  EXPECT_EQ(other.lpDDS->lpDDS, nullptr);
  delete other.lpDDS;
}

TEST_F(SurfaceTableTest, ResetPutsBackTheStartValues) {
  // Each kind of global gets a value other than its start value, so a table left out of the reset
  // fails one of the checks below.
  g_SurfaceInfo[55].strPath = "stage\\back.bmp";
  g_FontInfo[1].strFace = "other";
  g_SD[7].nWidth = 99;
  g_SD[7].strFile = "x";
  g_SD[7].lpAlias = &g_SD[6];
  VirBackBuffer.nHeight = 5;
  g_dwTransmit = 0x1234;
  g_PixelFormat.nRShift = 3;
  g_Palette[4].peRed = 9;
  g_DDInitParams.bStartedOnce = 1;
  ResetSurfaceTables();
  EXPECT_EQ(g_SurfaceInfo[55].strPath, "背景その1.bmp");
  EXPECT_EQ(g_FontInfo[1].strFace, "ＭＳ ゴシック");
  EXPECT_EQ(g_SD[7].nWidth, 0);
  EXPECT_EQ(g_SD[7].strFile, "");
  // The reset also removes the alias links, so LinkSurfaceAliases has to run again before Direct3D
  // can use them.
  EXPECT_EQ(g_SD[7].lpAlias, nullptr);
  EXPECT_EQ(VirBackBuffer.nHeight, 0);
  EXPECT_EQ(g_dwTransmit, 0u);
  EXPECT_EQ(g_PixelFormat.nRShift, 0);
  EXPECT_EQ(g_Palette[4].peRed, 0);
  EXPECT_EQ(g_DDInitParams.bStartedOnce, 0);
  // Not all start values are zero, so the reset has to restore the defaults and not just clear the
  // memory.
  EXPECT_EQ(g_DDInitParams.nWidth, 640);
}

}  // namespace
