/*
 * Builds small images in memory from pixels listed top row first, and stores them as bitmap files.
 * MakePaletteImage lays out its indexes and passes them to MakeIndexedImage, while MakeRgbImage
 * fills the pixel bytes itself. The pixel lists must hold at least w * h entries, since no size is
 * checked.
 */
#include "tests/support/test_bitmaps.h"

#include "platform/win/file_system.h"

DIBSECTION_DATA MakeIndexedImage(int w, int h, const std::vector<std::uint32_t>& colors,
                                 const std::vector<std::uint8_t>& indexes) {
  DIBSECTION_DATA image = MakeIndexedDib(w, h, colors);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetDibIndex(image, x, y, indexes[static_cast<std::size_t>(y) * w + x]);
  return image;
}

DIBSECTION_DATA MakeRgbImage(int w, int h, const std::vector<std::uint32_t>& pixels) {
  DIBSECTION_DATA image;
  image.width = w;
  image.height = h;
  image.bitCount = 24;
  image.bottomUp = true;
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
  image.stride = (w * 3 + 3) & ~3;
  image.bits.assign(static_cast<std::size_t>(image.stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = pixels[static_cast<std::size_t>(y) * w + x];
      // The bottom row is stored first, so with h = 2 the top row lands at offset stride.
      std::uint8_t* p = &image.bits[static_cast<std::size_t>(h - 1 - y) * image.stride + x * 3];
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  return image;
}

void WriteTestBitmap(const std::string& gamePath, const DIBSECTION_DATA& image) {
  const std::string native = ToNativePath(gamePath.c_str());
  const std::size_t slash = native.rfind('/');
  if (slash != std::string::npos) CreateDirectoryTree(FromNativePath(native.substr(0, slash)));
  const std::vector<std::uint8_t> bytes = WriteBitmapBytes(image);
  WriteFileAtomic(gamePath, bytes.data(), bytes.size());
}

DIBSECTION_DATA MakePaletteImage(const std::vector<std::uint32_t>& colors, int transparent) {
  std::vector<std::uint8_t> indexes(16 * 24, 0);
  indexes[0] = static_cast<std::uint8_t>(transparent);
  // Entry 37 goes to column 5 of row 10, index 165.
  for (int e = 0; e < 256; ++e) indexes[static_cast<std::size_t>(8 + e / 16) * 16 + e % 16] = e;
  std::vector<std::uint32_t> table = colors;
  table.resize(256, 0);
  return MakeIndexedImage(16, 24, table, indexes);
}
