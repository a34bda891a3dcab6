// Bitmaps built in a test, and bitmap files to load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

// An 8-bit image of w x h with the colour table `colors` (0x00RRGGBB each)
// and the indexes row by row from the top.
DIBSECTION_DATA MakeIndexedImage(int w, int h, const std::vector<std::uint32_t>& colors,
                                 const std::vector<std::uint8_t>& indexes);
// A 24-bit image of w x h from 0x00RRGGBB pixels row by row from the top.
DIBSECTION_DATA MakeRgbImage(int w, int h, const std::vector<std::uint32_t>& pixels);
// Writes the image as a BMP at a game path ("bmp\\x.bmp") of the current
// folder, creating the folders on the way.
void WriteTestBitmap(const std::string& gamePath, const DIBSECTION_DATA& image);
// A palette image as the game expects it: 16 x 24, 8-bit; the top-left pixel
// uses entry `transparent`, rows 8..23 hold entry e at (e % 16, 8 + e / 16).
DIBSECTION_DATA MakePaletteImage(const std::vector<std::uint32_t>& colors, int transparent);
