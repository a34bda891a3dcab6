// Frames, framed boxes, numbers from a digit strip and the distorted blits
// of the screens: waves, shifted stripes, the turning-card squeeze and the
// split into quarters. Each is a fixed composition of fills and blits.
#pragma once

#include "gfx/surface.h"

// The outline of (x, y, w, h), t pixels thick, in a palette colour: top,
// bottom, left and right edge, in one fill batch.
void DDFrame(DDSURFACEDATA& surface, int x, int y, int w, int h, int thickness, DWORD paletteNumber);
// The source's top-left w x h drawn opaque at (x, y), framed t pixels outside it.
void DDFramedBox(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int thickness,
                 DWORD paletteNumber);

// Digit d comes from the strip at (sx + d * w, sy). Fewer digits than
// `minimumDigits` leave a space on the left, halved when `centre` is set. A
// negative value draws as 0.
void DDDrawNumber(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& strip, int sx, int sy,
                  DWORD flags, int value, int minimumDigits, int centre);

// The w x h image at (sx, sy) in bands of `strip` pixels, each displaced by
// trunc(amplitude * sin(frequency * (phase + a))) degrees, a growing by
// 360 / length * strip before every band. Columns: vertical bands moved up
// and down; otherwise horizontal bands moved left and right.
void DDWaveBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, int frequency, double amplitude, int phase,
               int strip, DDSURFACEDATA& source, int sx, int sy, DWORD flags, bool columns);
// Whole stripes of `stripe` pixels, the odd ones moved by -shift, the even
// ones by +shift; stripe 0 is a plain blit.
void DDStripeShiftBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, int stripe, int shift,
                      DDSURFACEDATA& source, int sx, int sy, DWORD flags, bool columns);
// One step of a card turning between face A and face B: the fixed sw x sh
// face squeezed into the rectangle narrowed by an inset that follows a
// triangle wave of the counter (mode 0 across, 1 down; others draw nothing).
void DDZigzagBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& sourceA, int sxA, int syA,
                 DDSURFACEDATA& sourceB, int sxB, int syB, int sw, int sh, DWORD flags, int counter, int mode);
// The four quarters of the w x h image, each moved gap pixels outward.
void DDSplitBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, int gap,
                DWORD flags);
