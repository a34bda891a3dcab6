// Two processor effects over locked pixels: a box blur and a mosaic of
// square blocks, from a rectangle of one surface into another.
#pragma once

#include "gfx/surface.h"

// Every pixel of the rectangle (x, y, w, h) becomes the average of the
// source box sx + k - rx .. sx + k + rx - 1 by sy + j - ry .. sy + j + ry - 1,
// cut to the rectangle and to the source surface. Flags 1 skips transparent
// pixels, both as centres (left unchanged) and in the averages. Direct3D and
// DirectDraw at 16 and 32 bits; 8 bits refuses with a log line. rx or ry 0
// does nothing; false only when a lock fails.
bool DDBlur(DDSURFACEDATA& destination, int x, int y, int w, int h, int rx, int ry, DDSURFACEDATA& source, int sx,
            int sy, int flags);
// The same blur summing every window pixel by pixel: the reference the
// running sums of DDBlur are checked against.
bool DDBlurReference(DDSURFACEDATA& destination, int x, int y, int w, int h, int rx, int ry, DDSURFACEDATA& source,
                     int sx, int sy, int flags);

// n x n blocks of one colour each: the block's top-left source pixel in
// Direct3D and in 8-bit DirectDraw, the average of its source pixels in
// DirectDraw at 16 and 32 bits. n below 1 does nothing; false only when a
// lock fails.
bool DDMosaic(DDSURFACEDATA& destination, int x, int y, int w, int h, int n, DDSURFACEDATA& source, int sx, int sy,
              int flags);
