// Row access shared by the bitmap reader, the writer and the blits. Not for
// the game.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/raster/raster.h"

// Sides beyond this are refused: no game picture comes near it, and it keeps
// a bad header from turning into a giant allocation.
constexpr int kMaxDibSide = 32767;

// Bytes of one stored row of `width` pixels at `bitCount`, padded to 4.
std::int64_t DibStride(std::int64_t width, int bitCount);

// True when the image's fields describe rows its `bits` really hold, so the
// accessors stay inside them.
bool DibLayoutValid(const DIBSECTION_DATA& image);

// Colour-table entry `index` as 0x00RRGGBB; an index past the table reads black.
std::uint32_t DibTableRgb(const DIBSECTION_DATA& image, std::uint32_t index);

// Row y (from the top) as image.width values: indexes for indexed images
// (1, 4, 8 bits), else colours 0x00RRGGBB.
void DecodeDibRow(const DIBSECTION_DATA& image, int y, std::uint32_t* out);
// What each of an indexed image's 256 indexes becomes on a surface of
// `format` (an 8-bit surface keeps the index), as a copy through a device
// context stores it.
void DibIndexTable(const DIBSECTION_DATA& image, RasterFormat format, std::array<std::uint32_t, 256>& table);

// Columns [first, end) of a row, inside the image.
struct DibColumns {
  int first;
  int end;
};

// Those columns of row y (from the top) of an indexed image as the `table`
// entries their indexes pick (256 entries), at the same places of `out`:
// the conversion of a row in one pass.
void MapDibRow(const DIBSECTION_DATA& image, int y, DibColumns columns, const std::uint32_t* table, std::uint32_t* out);
