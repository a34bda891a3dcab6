// The images the play scene owns beside the fixed surface table: the
// dedicated character bitmaps, the sword and effect images (each in the
// forms the drawing picks from), the shots padded into 32 x 32 cells, the
// view-range mask, and the picture and message surface lists a stage set-up
// empties.
#pragma once

#include <list>
#include <vector>

#include "gfx/surface.h"
#include "gfx/surface_numbers.h"

class cDatabase;

constexpr int kBackgroundImages = 8;

// Four per dedicated bitmap record 1.. (record 0 has none): plain, mirrored,
// plain in system memory, mirrored in system memory.
extern std::vector<DDSURFACEDATA> g_CharaBmpSD;
extern std::vector<DDSURFACEINFO> g_CharaBmpInfo;
// Four per sword type from 0: first image, second image, then both in
// system memory.
extern std::vector<DDSURFACEDATA> g_SwordSD;
extern std::vector<DDSURFACEINFO> g_SwordInfo;
// Two per effect record 1..: plain, plain in system memory.
extern std::vector<DDSURFACEDATA> g_EffectSD;
extern std::vector<DDSURFACEINFO> g_EffectInfo;
// One image per shown picture and the message-surface pool, each with its
// descriptors in the same order.
extern std::list<DDSURFACEDATA> g_PictureSD;
extern std::list<DDSURFACEINFO> g_PictureInfo;
extern std::list<DDSURFACEDATA> g_MessageSD;
extern std::list<DDSURFACEINFO> g_MessageInfo;

// Each 16 x 16 cell (column c 0..7, row r 0..29) of the sheet, copied keyed
// to (8 + 32c, 8 + 32r) of `cells` after it is cleared to palette colour 0:
// every shot picture centred in a 32 x 32 cell with a transparent margin.
// Made alike whatever a frame being drawn has queued or set.
void PadShotCells(DDSURFACEDATA& cells, DDSURFACEDATA& sheet);

// Each loader releases what its vectors held first. A file that does not
// load writes one error-log line and loading goes on.
void LoadCharaBitmapImages(const cDatabase& db);
void LoadSwordImageSet(const cDatabase& db);
void LoadEffectImageSet(const cDatabase& db);
// The three vectors released and emptied (the scene's end).
void ReleasePlayImages();

// The mask (2r + 1280) x (2r + 960) in palette colour 16 with a transparent
// hole of radius r at its centre: round for shapes 1 and 2, square
// otherwise, none for r = 0. False when a surface could not be made (the
// out-of-memory box has been shown and the window asked to close).
bool CreateViewRangeMask(DDSURFACEDATA& mask, DDSURFACEDATA& work, int range, int shape);

// The surfaces the world's picture look-ups name by index (null outside the
// vectors), for the play scene's IPlayPictures.
DDSURFACEDATA* CharaBitmapSurface(int index);
DDSURFACEDATA* SwordImageSurface(int index);
