/*
 * Defines the graphics layer's global state and fills the descriptor tables that the rest of the
 * layer reads. ResetSurfaceTables turns the constant rows into g_SurfaceInfo and g_FontInfo
 * entries and blanks the surfaces, palettes and pixel formats; a static object runs it once before
 * main. LinkSurfaceAliases is a separate step that must come after a reset, because the reset
 * wipes the links. From then on DDResolveAlias swaps an alias-only surface for its base, but only
 * while a Direct3D context exists. The plain rows and the two character series together set each
 * index from 0 to 70 exactly once.
 */
#include <string>

#include "gfx/surface.h"
#include "gfx/surface_numbers.h"
#include "platform/video/screen_geometry.h"

DDINITPARAMS g_DDInitParams;
DTCONTEXT* lpDTCon = nullptr;
DDCONTEXT* lpDDCon = nullptr;

IDirect3D9* lpD3D = nullptr;
IDirect3DDevice9* lpDevice = nullptr;
IDirectDraw7* lpDD = nullptr;
IDirectDrawPalette* lpDDPalette = nullptr;
IDirectDrawClipper* lpDDClipper = nullptr;

std::array<DDSURFACEINFO, kFixedSurfaceCount> g_SurfaceInfo;
std::array<DDSURFACEDATA, kFixedSurfaceCount> g_SD;
std::array<DDFONTINFO, 3> g_FontInfo;

DDSURFACEDATA PrimarySD;
DDSURFACEDATA BackBuffer;
DDSURFACEDATA DDWorkSD;
DDSURFACEDATA VirBackBuffer;
DDSURFACEDATA WorkSD;

// Holds bare pointers, so clearing the list drops the entries without deleting the surfaces they
// point to.
std::list<DDSURFACEDATA*> g_SurfaceList;

std::array<PALETTEENTRY, 256> g_Palette;
std::array<PALETTEENTRY, 256> g_CurrentPalette;
// ResetSurfaceTables leaves this palette alone, unlike the two above it.
std::array<PALETTEENTRY, 256> g_SavedPalette{};
DWORD g_dwTransmit = 0;

DDPIXELFORMATINFO g_PixelFormat;
DDPIXELFORMATINFO g_BackBufferPixelFormat;

namespace {

// One row of the descriptor table; fields not given are 0.
struct SurfaceRow {
  int nIndex;
  const char* lpPath;
  int bColorKey;
  int bSystemMemory;
  int bAliasOnly;
  int bOptional;
  int nMirrorWidth;
  // A size is given only in the rows whose path is "E"; the rows naming an image leave both fields
  // 0.
  int nWidth = 0;
  int nHeight = 0;
  int nD3DMemoryType = 0;
};

// The rows that are not one of the eight character series.
constexpr SurfaceRow kPlainRows[] = {
    {0, "bmp\\plt\\Palette.bmp", 0, 1, 0, 0, 0},
    {1, "bmp\\Debug.bmp", 1, 0, 0, 0, 0},
    {2, "bmp\\Block.bmp", 1, 0, 0, 0, 0},
    {3, "bmp\\Block.bmp", 1, 1, 1, 0, 0},
    {20, "bmp\\Shot.bmp", 1, 0, 0, 0, 0},
    {21, "bmp\\Shot.bmp", 1, 0, 1, 0, 16},
    {38, "bmp\\Shot.bmp", 1, 1, 1, 0, 0},
    {39, "bmp\\Shot.bmp", 1, 1, 1, 0, 16},
    {40, "bmp\\Item.bmp", 1, 0, 0, 0, 0},
    {41, "bmp\\Item.bmp", 1, 1, 1, 0, 0},
    {42, "bmp\\Item_Mini.bmp", 1, 0, 0, 0, 0},
    {43, "bmp\\Mark.bmp", 1, 0, 0, 0, 0},
    {44, "bmp\\Mark.bmp", 1, 1, 1, 0, 0},
    {45, "bmp\\Window.bmp", 0, 0, 0, 0, 0},
    {46, "bmp\\StatusWindow.bmp", 1, 0, 0, 0, 0},
    {47, "bmp\\Title.bmp", 0, 0, 0, 0, 0},
    {48, "bmp\\GameMode.bmp", 1, 0, 0, 1, 0},
    {49, "bmp\\Accessory.bmp", 1, 0, 0, 0, 0},
    {50, "bmp\\Symbol.bmp", 1, 0, 0, 0, 0},
    {51, "bmp\\Word.bmp", 1, 0, 0, 0, 0},
    {52, "bmp\\WorldMapChip.bmp", 1, 0, 0, 0, 0},
    {53, "bmp\\WorldEvent.bmp", 1, 1, 0, 0, 0},
    {54, "bmp\\WorldBack.bmp", 0, 1, 0, 1, 0},
    {55, "背景その1.bmp", 1, 0, 0, 1, 0},
    {56, "背景その2.bmp", 1, 0, 0, 1, 0},
    {57, "背景その3.bmp", 1, 0, 0, 1, 0},
    {58, "背景その4.bmp", 1, 0, 0, 1, 0},
    {59, "背景その5.bmp", 1, 0, 0, 1, 0},
    {60, "背景その6.bmp", 1, 0, 0, 1, 0},
    {61, "背景その7.bmp", 1, 0, 0, 1, 0},
    {62, "背景その8.bmp", 1, 0, 0, 1, 0},
    {63, "E", 1, 1, 0, 0, 0, 256, 960},
    {64, "E", 1, 1, 0, 0, 0, 256, 960},
    {65, "E", 1, 1, 0, 0, 0, kScreenWidth, kScreenHeight},
    {66, "E", 0, 1, 0, 0, 0, kScreenWidth, kScreenHeight},
    {67, "E", 1, 0, 0, 0, 0, kScreenWidth, kScreenHeight},
    {68, "E", 1, 1, 1, 0, 0, kScreenWidth, kScreenHeight},
    {69, "E", 1, 0, 0, 0, 0, 1024, 1024, DTMEMORYTYPE_VIDEO_NORT},
    {70, "E", 1, 1, 0, 0, 0, 1024, 1024, DTMEMORYTYPE_SYSTEM},
};

// Each character image k = 1..8 has four rows: the image, its mirror, and
// the system-memory copies of both.
struct CharacterSeries {
  // Character k takes index nFirstIndex + 2(k - 1) and its mirror the index after it.
  int nFirstIndex;
  int bSystemMemory;
  int bAliasOnly;  // of the image row; the mirror row is always alias only
};
// The series fill indexes 4..19 and 22..37, the gaps that kPlainRows leaves; a plain row given one
// of these numbers would be overwritten by SetCharacterRows, which runs later.
constexpr CharacterSeries kCharacterSeries[] = {{4, 0, 0}, {22, 1, 1}};
constexpr int kCharacterMirrorWidth = 32;

void SetRow(const SurfaceRow& row) {
  DDSURFACEINFO& info = g_SurfaceInfo[static_cast<std::size_t>(row.nIndex)];
  // Starts from a blank record so that a second reset leaves nothing from the earlier contents in
  // fields the row does not carry.
  info = DDSURFACEINFO{};
  info.strPath = row.lpPath;
  info.bColorKey = row.bColorKey;
  info.bSystemMemory = row.bSystemMemory;
  info.nD3DMemoryType = row.nD3DMemoryType;
  info.bAliasOnly = row.bAliasOnly;
  info.bOptional = row.bOptional;
  info.nMirrorWidth = row.nMirrorWidth;
  info.nWidth = row.nWidth;
  info.nHeight = row.nHeight;
}

// For k = 3 this writes Character3.bmp to rows 8 and 9 and again to rows 26 and 27. Only character
// 1 is required; images 2 to 8 are marked optional.
void SetCharacterRows() {
  for (const CharacterSeries& series : kCharacterSeries) {
    for (int k = 1; k <= 8; ++k) {
      const std::string path = "bmp\\Character" + std::to_string(k) + ".bmp";
      const int index = series.nFirstIndex + 2 * (k - 1);
      const int optional = k == 1 ? 0 : 1;
      // The row borrows the local string's characters, which is enough because SetRow stores the
      // path before the string goes out of scope.
      SetRow({index, path.c_str(), 1, series.bSystemMemory, series.bAliasOnly, optional, 0});
      SetRow({index + 1, path.c_str(), 1, series.bSystemMemory, 1, optional, kCharacterMirrorWidth});
    }
  }
}

struct FontRow {
  int nGlyphHeight;
  int nCellWidth;
  int nLineHeight;
  int nFastFontMode;
};
constexpr FontRow kFontRows[] = {{9, 10, 10, 2}, {16, 16, 16, 2}, {30, 32, 32, 0}};

// kFontRows is indexed by the position in g_FontInfo, so the two must keep the same number of
// entries.
void SetFontRows() {
  for (std::size_t i = 0; i < g_FontInfo.size(); ++i) {
    DDFONTINFO& font = g_FontInfo[i];
    font = DDFONTINFO{};
    font.strFace = "ＭＳ ゴシック";
    font.nGlyphWidth = 0;
    font.nGlyphHeight = kFontRows[i].nGlyphHeight;
    font.nCellWidth = kFontRows[i].nCellWidth;
    font.nLineHeight = kFontRows[i].nLineHeight;
    font.nTextColor = 241;
    font.nBoxImage = kSurfWindow;
    font.nFrameThickness = 1;
    font.nFrameColor = 240;
    font.nPictureFont = kSurfSymbol;
    font.nFastFontMode = kFontRows[i].nFastFontMode;
  }
}

// {alias-only row, the row it draws through}.
struct AliasLink {
  // Rows marked bAliasOnly in the descriptor tables are the ones listed here; a new alias-only row
  // needs a link as well.
  int nRow;
  int nBase;
};

// The size 31 is the exact sum of the three groups below: 10 odd rows, 16 character copies and 5
// single links. Adding a link means raising it, since nothing checks n against the end.
std::array<AliasLink, 31> AliasLinks() {
  std::array<AliasLink, 31> links{};
  std::size_t n = 0;
  // Links each odd row from 3 to 21 to the even row before it, for example 5 to 4 and 21 to 20.
  for (int row = 3; row <= 21; row += 2) links[n++] = {row, row - 1};
  for (int k = 0; k < 8; ++k) {
    // Both the system-memory image and its mirror go to the plain image: for k = 1, rows 24 and 25
    // link to row 6.
    links[n++] = {22 + 2 * k, 4 + 2 * k};
    links[n++] = {23 + 2 * k, 4 + 2 * k};
  }
  for (const AliasLink link : {AliasLink{38, 20}, {39, 20}, {41, 40}, {44, 43}, {68, 67}}) links[n++] = link;
  return links;
}

}  // namespace

// Allocates only the part that the chosen mode uses and keeps one that already exists, so repeated
// calls are harmless. g_DDInitParams.bDirect3D must be set before the first call.
void DDAllocSurfaceParts(DDSURFACEDATA& surface) {
  if (g_DDInitParams.bDirect3D) {
    if (!surface.lpDT) surface.lpDT = new DTDATA{};
  } else if (!surface.lpDDS) {
    surface.lpDDS = new DDSDATA{};
  }
}

// Redirects the caller's pointer and leaves the surface itself unchanged. One hop is enough
// because no base row in AliasLinks is itself an alias row.
void DDResolveAlias(DDSURFACEDATA** surface) {
  if (lpDTCon && surface && *surface && (*surface)->lpAlias) *surface = (*surface)->lpAlias;
}

void LinkSurfaceAliases() {
  for (const AliasLink& link : AliasLinks())
    g_SD[static_cast<std::size_t>(link.nRow)].lpAlias = &g_SD[static_cast<std::size_t>(link.nBase)];
}

// The pointers are nulled because code elsewhere tests them to learn which mode is active; it also
// makes a second call harmless.
void DDFreeContexts() {
  delete lpDTCon;
  lpDTCon = nullptr;
  delete lpDDCon;
  lpDDCon = nullptr;
}

void ResetSurfaceTables() {
  for (const SurfaceRow& row : kPlainRows) SetRow(row);
  SetCharacterRows();
  SetFontRows();
  // This also drops the lpAlias links, so LinkSurfaceAliases has to run again after each reset.
  for (DDSURFACEDATA& surface : g_SD) surface = DDSURFACEDATA{};
  for (DDSURFACEDATA* screen : {&PrimarySD, &BackBuffer, &DDWorkSD, &VirBackBuffer, &WorkSD}) *screen = DDSURFACEDATA{};
  g_SurfaceList.clear();
  g_Palette = {};
  g_CurrentPalette = {};
  g_dwTransmit = 0;
  g_PixelFormat = {};
  g_BackBufferPixelFormat = {};
  g_DDInitParams = DDINITPARAMS{};
}

namespace {

// The tables hold their start values before the program's main function
// runs; contexts a shut-down left behind go with the process.
struct TableFiller {
  TableFiller() { ResetSurfaceTables(); }
  ~TableFiller() { DDFreeContexts(); }
};
// Must stay below the globals it fills: objects in one source file are constructed in the order of
// their definitions, and destroyed in reverse, so the contexts are freed while the tables still
// exist.
const TableFiller tableFiller;

}  // namespace
