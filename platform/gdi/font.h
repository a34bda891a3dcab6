// The text part of the classic drawing interface: fonts made by face name and
// size, selected into a device context and drawn with TextOutA in the
// context's text colour, or measured. Glyphs come from FreeType (see
// platform/font/font_face.h); text is CP932.
#pragma once

#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/win/wintypes.h"

class FontFace;

struct HFONT__ {
  std::shared_ptr<FontFace> face;
};
using HFONT = HFONT__*;

constexpr int FW_NORMAL = 400;
constexpr DWORD SHIFTJIS_CHARSET = 128;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// A colour that names entry n of an 8-bit surface's palette: the form text
// takes on 8-bit surfaces, whose context has no palette to match against.
constexpr COLORREF PALETTEINDEX(WORD n) { return 0x01000000u | n; }

// Height > 0 is the cell height, < 0 the character height; width 0 keeps the
// face's aspect. The face is found as FontMatchFace says. Null when no face
// can be opened. Escapement, orientation, weight, the style flags, charset,
// precisions, quality and pitch are taken as the game passes them (upright,
// normal weight, Shift-JIS) and not otherwise honoured.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* face);
BOOL DeleteObject(HFONT font);

// A context's text state: font (none at first), text colour (black) and
// background mode (OPAQUE). Selecting the previous font back (null) ends the
// state, so a context the game gives back starts afresh next time.
HFONT SelectObject(HDC dc, HFONT font);  // the font selected before
COLORREF SetTextColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// Draws the first `length` bytes at (x, y), the top-left of the first cell,
// into a surface context: set glyph pixels in the text colour, clipped to the
// surface; the background is never filled (both modes act as TRANSPARENT:
// the game draws only transparently). 8-bit surfaces take PALETTEINDEX
// colours (an RGB colour draws index 0); 16-bit ones each channel's top bits.
// FALSE without a surface or a font.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);
// The run's width (sum of advances) and the font's cell height; FALSE
// without a font.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
