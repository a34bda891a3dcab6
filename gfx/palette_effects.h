// Colours outside a hardware palette: blending and rotating palette ranges,
// the DirectDraw screen fade toward a colour at 16 and 32 bits, and the
// Direct3D colour change of a rectangle. The palette block of a palette image
// is read by DDSetPalette_UnPal (gfx/surface_create.h).
#pragma once

#include <array>

#include "gfx/surface.h"

// Entries first..last copied from `source`, then each component pulled toward
// the colour: (colour × (256 − level) + source × level) >> 8, flags 1. The
// range is clamped to 0..255; an empty range changes nothing.
void DDBlendPaletteRange(std::array<PALETTEENTRY, 256>& destination, int first, int last, int level, BYTE red,
                         BYTE green, BYTE blue, const std::array<PALETTEENTRY, 256>& source);

// All 256 entries copied from `source` (which may be `destination`), then
// first..last rotated by n: direction 0 moves the last n entries to the front,
// direction 1 the first n to the end, any other direction rotates nothing.
// The range is clamped to 0..255 and n taken modulo its length. Nothing at
// all happens at depths other than 8, 16 and 32.
void DDRotatePalette(std::array<PALETTEENTRY, 256>& destination, int first, int last, int n, int direction,
                     const std::array<PALETTEENTRY, 256>& source);

// DirectDraw at 16 and 32 bits: the destination becomes the source faded
// toward the colour, level 0 (the colour) .. 256 (the source). Only the part
// both surfaces cover is written. 0 when a lock fails; Direct3D refuses with
// a log line and gives 1.
int DDFade_UnPal(DDSURFACEDATA& destination, int level, BYTE red, BYTE green, BYTE blue, DDSURFACEDATA& source);

// Direct3D: one quad over (x, y, w, h) of the destination that multiplies the
// source's texels at the same positions by the colour with strength
// (255 − alpha) / 255 (alpha 255 leaves the picture, 0 is the full change).
// A source without a texture of its own (BackBuffer with render to buffer
// off) is read from the target itself. DirectDraw refuses with a log line.
// Always 1.
int DDChangeColorFrom(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int alpha,
                      BYTE red, BYTE green, BYTE blue);
// The colour change of the destination's own picture.
int DDChangeColor(DDSURFACEDATA& destination, int x, int y, int w, int h, int alpha, BYTE red, BYTE green, BYTE blue);
