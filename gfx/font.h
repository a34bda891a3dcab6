// The three fonts of the game: Shift-JIS text on a fixed character grid,
// drawn glyph by glyph (GDI fonts in DirectDraw, the helper library's fonts
// through a sprite in Direct3D) or blitted from glyph atlases, with the
// picture font for the letters a..z and the framed text boxes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"
#include "platform/d3d9/d3dx_font.h"
#include "platform/gdi/font.h"

enum : int { kGlyphAtlasHalf = 0, kGlyphAtlasFull = 1 };

struct DDGLYPHENTRY {
  char code[2] = {};
  int nIndex = 0;
  int x = 0, y = 0;
};

// Pre-rendered glyphs in a grid of cells: cell i at ((i mod columns) x cell
// width, (i div columns) x cell height).
class cGlyphAtlas {
 public:
  cGlyphAtlas() = default;
  cGlyphAtlas(const cGlyphAtlas&) = delete;
  cGlyphAtlas& operator=(const cGlyphAtlas&) = delete;
  ~cGlyphAtlas();

  bool Init(int kind, int cellWidth, int cellHeight, int columns, int rows);
  // 1, or 0 when full; the first two bytes of the code are kept.
  int Add(std::string_view code);
  void DrawIndex(DDSURFACEDATA& destination, int x, int y, char code, DWORD flags);
  // 1 when the double-byte code is in the atlas (and was drawn), else 0.
  int DrawCode(DDSURFACEDATA& destination, int x, int y, std::string_view code, DWORD flags);
  // The index of a code in the glyph list, or -1.
  int Find(std::string_view code) const;
  void Release();

  int nKind = kGlyphAtlasHalf;
  int nCellWidth = 0;
  int nCellHeight = 0;
  int nColumns = 0;
  int nRows = 0;
  int nCapacity = 0;
  DDSURFACEDATA Surface;
  std::vector<DDGLYPHENTRY> vecGlyphs;
  int nCount = 0;
};

struct DDTEXTSIZE {
  int nWidth = 0;
  int nHeight = 0;
};

// The 256 characters the full-width atlas starts with, in cell order.
extern const char* const kFullAtlasPreset;

class cFont {
 public:
  cFont() = default;
  cFont(const cFont&) = delete;
  cFont& operator=(const cFont&) = delete;
  ~cFont();

  void Create(std::string_view face, int glyphWidth, int glyphHeight, int cellWidth, int lineHeight,
              int textColorNumber, DDSURFACEDATA* boxImage, int frameThickness, int frameColorNumber,
              DDSURFACEDATA* pictureFont, int fastFont);
  void DrawText(DDSURFACEDATA& destination, int x, int y, std::string_view text, int noPicture = 0);
  void RenderText(DDSURFACEDATA& target, HDC dc, int x, int y, DDSURFACEDATA* atlasTarget, int ax, int ay,
                  std::string_view text, int picture);
  void RenderGlyph(DDSURFACEDATA& target, HDC dc, int x, int y, std::string_view character);
  void DrawPictureFont(DDSURFACEDATA& surface, int x, int y, std::string_view text);
  void FillHalfAtlas(int restore);
  void FillFullAtlas(int restore);
  void DrawBoxedText(DDSURFACEDATA& destination, int x, int y, int width, int height, std::string_view text,
                     int indent);
  static void DrawTextF(cFont& font, DDSURFACEDATA& destination, int x, int y, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void DrawWindow(DDSURFACEDATA& destination, int x, int y, int width, int height);
  void DrawTextBox(DDSURFACEDATA& destination, int x, int y, int width, int height, std::string_view text, int indent);
  static void DrawTextBoxF(cFont& font, DDSURFACEDATA& destination, int x, int y, int width, int height,
                           const char* format, ...) __attribute__((format(printf, 7, 8)));
  DDTEXTSIZE MeasureTextLines(std::string_view text) const;
  DDTEXTSIZE Measure(HDC dc, std::string_view text) const;
  void Restore();
  void Release();

  std::int32_t nSerial = 0;
  HFONT hFont = nullptr;
  ID3DXFont* lpD3DXFont = nullptr;
  ID3DXSprite* lpSprite = nullptr;
  std::string strFace;
  int nGlyphWidth = 0;
  int nGlyphHeight = 0;
  int nCellWidth = 0;
  int nLineHeight = 0;
  int nTextColorNumber = 0;
  DWORD dwTextColor = 0;
  int bCentre = 0;
  static DDSURFACEDATA Work;  // shared by every font
  DDSURFACEDATA* lpBoxImage = nullptr;
  int nFrameThickness = 0;
  int nFrameColorNumber = 0;
  DDSURFACEDATA* lpPictureFont = nullptr;
  int bPictureFont = 0;
  int bFastFont = 0;
  cGlyphAtlas* m_lpFastFont_Half = nullptr;
  cGlyphAtlas* m_lpFastFont_FullAdd = nullptr;

 private:
  DDTEXTSIZE MeasureAny(std::string_view text) const;
  void DrawFrame(DDSURFACEDATA& destination, int x, int y, int width, int height);
  void DrawTextD3D(DDSURFACEDATA& destination, int x, int y, std::string_view text, bool overlay);
  void DrawTextDD(DDSURFACEDATA& destination, int x, int y, std::string_view text, bool overlay);
  void RenderLines(DDSURFACEDATA& target, HDC dc, int x, int y, std::string_view text);
  void RenderFullWidth(DDSURFACEDATA& target, HDC dc, int gx, int gy, DDSURFACEDATA* atlasTarget, int ax, int ay,
                       std::string_view character);
  bool RenderIntoAtlas(const DDGLYPHENTRY& entry, std::string_view character);
  void DrawGlyphRun(DDSURFACEDATA& target, HDC dc, int x, int y, std::string_view run);
  DDTEXTSIZE GlyphSize(HDC dc, std::string_view character) const;
  void DeleteAtlases();
  void MakeAtlases();
  void FillAtlasRows(cGlyphAtlas& atlas, const std::vector<std::string>& rows, int lift);
  int HalfAtlasLift() const;
};

extern std::array<cFont, 3> g_Font;
// Every font created, each once.
extern std::vector<cFont*> g_FontList;

// Creates each font from its descriptor, surface indexes resolved in the
// surface table given to DDInit (an index outside it is no surface); 1.
int CreateFontsFromTable(cFont* fonts, const DDFONTINFO* infos, int count);
// Releases the fonts of g_Font (exit).
void ReleaseFonts();
