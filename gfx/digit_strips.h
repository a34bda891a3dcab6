// The three digit strips: "0123456789" drawn once in each font, one cell per
// digit, so that numbers are blitted from them (DDDrawNumber, digit d at
// d x cell width) instead of rendered glyph by glyph.
#pragma once

#include <array>

#include "gfx/font.h"
#include "gfx/surface.h"

// Strip n belongs to font n of g_Font.
extern std::array<DDSURFACEDATA, 3> g_DigitSD;
extern std::array<DDSURFACEINFO, 3> g_DigitSurfaceInfo;

// For each font: its descriptor becomes an empty colour-keyed surface ten
// cells wide and one line high, which is created and drawn with the font; 1.
int CreateDigitStrips(DDSURFACEDATA* surfaces, DDSURFACEINFO* infos, int count, cFont* fonts,
                      const DDFONTINFO* fontInfos);
// Clears the strip to transparent, draws the ten digits at (0, 0) and
// unmarks it.
void RenderDigitStrip(DDSURFACEDATA& surface, cFont& font);
// DirectDraw, after DDRestore (which brought the fonts back): restores each
// strip and draws those it emptied again; false when one fails.
bool RestoreDigitStrips();
// The strip of font n to draw numbers from, drawn again first when a device
// reset emptied it (Direct3D marks it lost then). Call it outside a
// draw-queue bracket: the redraw is a draw of its own.
DDSURFACEDATA& DigitStrip(int font);
// Exit, after the fonts: releases the three strips.
void ReleaseDigitStrips();
