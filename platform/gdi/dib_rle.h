// Run-length encoded BMP pixels (RLE8, RLE4) decoded to stored rows. Not for
// the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A run-length encoded picture of `width` × `rows` at `bitCount` (8 or 4)
// bits: its codes, `size` bytes at `codes`.
struct DibRleCodes {
  const std::uint8_t* codes;
  std::size_t size;
  int bitCount;
  int width;
  int rows;
};

// The picture's stored rows (the bottom row first, `stride` bytes each) into
// `bits`. Pixels that end-of-line, delta and end-of-bitmap codes pass over
// are index 0. False with a reason when a run or a delta leaves the picture
// or the codes end before the end-of-bitmap code and the last row.
bool DecodeDibRle(const DibRleCodes& rle, std::size_t stride, std::vector<std::uint8_t>& bits, std::string& error);
