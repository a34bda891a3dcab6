// Drawing of the world's pictures: block icons, small icons, items, shots
// and swords, and the condition ranges of a test play. The cells come from
// world/picture_cell.h; this file only puts them on a surface.
#pragma once

#include "gfx/surface.h"
#include "world/picture_cell.h"

class cBlockData;

// The pictures the play scene loads for itself come from the world's
// screens (IScreens::CharaBitmap, SwordImage): the dedicated character
// bitmaps (four surfaces per database record, from 4n - 4) and the sword
// images (four per sword type: facing left, facing right, then the same two
// for stretching). The surfaces of the four sword images of a sword type:
constexpr int kSwordImagesPerType = 4;
constexpr int kSwordStretchImages = 2;  // the stretching pair follows the plain one

// The picture the block's 32 x 32 icon is copied from, its place there in
// `cell`; null when the block draws none.
DDSURFACEDATA* BlockIconPicture(const cBlockData& block, PictureCell& cell);
// The block's 32 x 32 picture at (x, y), keyed, then its mark when the
// block shows one.
void DrawIcon(const cBlockData& block, DDSURFACEDATA& surface, int x, int y);

// Any picture as a 16 x 16 icon at (x, y).
void DrawSmallIcon(DDSURFACEDATA& surface, int x, int y, int source, int number, int frame);

// The current world's condition ranges over the play screen. The cycle is
// the display's colour cycle, kept by the caller for the whole run.
void DrawCondRanges(DDSURFACEDATA& surface, CondRangeCycle& cycle);
// One shape of the display (lines are fills: the caller brackets a pass of
// them with the fill batch).
void DrawCondRange(DDSURFACEDATA& surface, const CondRange& shape);
