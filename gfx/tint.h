// Colour effects over a rectangle: tint toward a palette colour in strength
// steps, translucency over what the destination holds, and the 8-bit blend
// table the DirectDraw palette forms of both rest on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gfx/surface.h"

// [a × 256 + b] = the palette index of the half mix of indexes a and b
// (8-bit DirectDraw only). Zero until a palette theme loads it.
using DDBLENDTABLE = std::array<BYTE, 65536>;
extern DDBLENDTABLE g_BlendTable;

// The whole table from a file of its 65,536 bytes (a shorter file fills only
// the start). Direct3D reads nothing and gives true; false when the file
// cannot be opened, the table left as it was.
bool LoadBlendTable(DDBLENDTABLE& table, const char* path);
// "bmp\\hbt\\hbt07.dat" for theme 7: the theme with at least two digits.
std::string BlendTablePath(int theme);

// The palette theme of 8-bit DirectDraw (0..23): its blend table, then the
// game palette reloaded from the palette image and recoloured for the theme
// (themes 0..11 turn entries 16..207 by 16 per theme, 12..23 repeat one
// group of 16 in all twelve), kept in `savedPalette` and g_CurrentPalette and
// shown from entry 0 for 255 entries (255 keeps its colour). 1 at once in
// every other mode; 0 when a file fails (the table's with a box).
int LoadHbtPalette(int theme, std::array<PALETTEENTRY, 256>& savedPalette);

// Pulls the rectangle toward palette entry n & 255: level 1 is the weakest
// step, 0 draws nothing (Direct3D: a negative level too). The table argument
// is not read; the 8-bit form uses g_BlendTable. False only when a
// DirectDraw lock fails.
bool BltTint(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
             int colorKey, const std::array<PALETTEENTRY, 256>& palette, const DDBLENDTABLE& table, DWORD n, int level);

// Lays the rectangle over the destination translucently, alpha 0 opaque ..
// 255 invisible. Only the Direct3D quad honours the alpha: every software
// form mixes half and half (8-bit DirectDraw through `table`, where index 0
// stands for transparent). False only when a DirectDraw lock fails.
bool BltAlpha(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
              int colorKey, const DDBLENDTABLE& table, int alpha);
bool BltHalf(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
             int colorKey, const DDBLENDTABLE& table);
