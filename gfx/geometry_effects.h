// Effects that move pixels: a round window of a picture (BltCircle), a
// magnifying lens (BltLens) and a turned rectangle (BltRotate).
#pragma once

#include "gfx/surface.h"

// Copies the part of the source inside the disc of radius r around (scx, scy)
// to around (cx, cy), one blit per row (step 1) or per band of `step` rows,
// collected in the draw queue; rows beyond the half height hh and source
// columns beyond the half width hw are left out.
void BltCircle(DDSURFACEDATA& destination, int cx, int cy, int hw, int hh, int r, int step, DDSURFACEDATA& source,
               int scx, int scy, DWORD flags);

// The disc of radius r around (cx, cy) shows the source around (scx, scy)
// through a lens of depth v: magnified about √(r² + v²) / v times at the
// centre, unmoved at the rim. The colour-key flag acts in Direct3D at 16 bits,
// the clear-outside flag (the rest of the square becomes transparent) in
// Direct3D at 32 bits. False when r or v is negative, the lens is flat or a
// lock fails.
bool BltLens(DDSURFACEDATA& destination, int cx, int cy, int r, int v, DDSURFACEDATA& source, int scx, int scy,
             int colorKey, int clearOutside);

// The w x h rectangle at (sx, sy) of the source turned clockwise by `angle`
// degrees about (pcx, pcy) of the rectangle, with that pivot on (dx, dy)
// (the centre pivot every caller passes lands on (dx, dy) on both paths).
// The quad path draws with the stored draw colour and operations. False when
// a lock fails.
bool BltRotate(DDSURFACEDATA& destination, int dx, int dy, int w, int h, int pcx, int pcy, int angle,
               DDSURFACEDATA& source, int sx, int sy, int colorKey);

// The software rotation's fixed-point sine and cosine: trunc(× 1024).
struct DDRotation {
  int S = 0, C = 0;
};
DDRotation DDRotationOf(int angle);
