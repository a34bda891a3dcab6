// Bitmap files as device-independent sections and the device contexts that
// copy them into surfaces: the part of the classic drawing interface the
// game uses to load its pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/win/wintypes.h"

// A loaded BMP file, rows kept as the file stores them.
struct DIBSECTION_DATA {
  int width = 0;
  int height = 0;        // always positive
  int bitCount = 0;      // 1, 4, 8, 16, 24 or 32
  bool bottomUp = true;  // the first stored row is the bottom row
  int stride = 0;        // bytes per stored row, a multiple of 4
  std::vector<std::uint8_t> bits;
  std::vector<RGBQUAD> colors;  // the file's colour table (biClrUsed entries, or 2^bitCount)
  // 16 and 32-bit images: the channel masks (BI_BITFIELDS, else 5-5-5 / 8-8-8).
  std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;

  // Row y counted from the top of the picture.
  const std::uint8_t* TopRow(int y) const;
  // The colour of pixel (x, y) from the top, 0x00RRGGBB (indexed images
  // through the colour table; an index past it reads black).
  std::uint32_t PixelRgb(int x, int y) const;
  // The index of pixel (x, y) of an indexed image (0 for other images).
  std::uint8_t PixelIndex(int x, int y) const;
  // Row y from the top, `width` values: PixelRgb, PixelIndex of each pixel.
  void RowRgb(int y, std::uint32_t* out) const;
  void RowIndexes(int y, std::uint8_t* out) const;
};

using HBITMAP = DIBSECTION_DATA*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x10;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// Loads a BMP file (a game path, resolved like every game file) as a DIB
// section; null when the file is missing or not a readable bitmap. The
// reason, when one is wanted, comes from LoadBitmapFile.
HBITMAP LoadImageA(void* instance, const char* path, UINT type, int cx, int cy, UINT flags);
BOOL DeleteObject(HBITMAP bitmap);

// The reader behind LoadImageA: false with a reason that names the path.
bool LoadBitmapFile(const char* path, DIBSECTION_DATA& out, std::string& error);

// The same reader on bytes already in memory; false with a reason.
bool ReadBitmapBytes(std::span<const std::uint8_t> file, DIBSECTION_DATA& out, std::string& error);

// A bottom-up 8-bit image of index 0 with the colour table `colours`
// (0x00RRGGBB each), and the setter of one index counted from the top.
DIBSECTION_DATA MakeIndexedDib(int width, int height, const std::vector<std::uint32_t>& colours);
void SetDibIndex(DIBSECTION_DATA& image, int x, int y, std::uint8_t index);

// Writes an uncompressed bottom-up BMP (8-bit with a colour table, or 24-bit);
// used by the tools that make game folders.
std::vector<std::uint8_t> WriteBitmapBytes(const DIBSECTION_DATA& image);

// A drawing context: either a surface's pixels (from a surface's GetDC) or a
// memory context with a bitmap selected into it.
struct HDC__ {
  RasterSurface* surface = nullptr;
  HBITMAP bitmap = nullptr;
};
using HDC = HDC__*;

HDC CreateCompatibleDC(HDC reference);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);  // the bitmap selected before
BOOL DeleteDC(HDC dc);

// Copies a context's bitmap into a surface context, converting colours to the
// surface's format: 8-bit surfaces take the image's indexes (indexed images)
// or 0; 16-bit surfaces keep each channel's top bits; 32-bit take the
// colour. A negative width or height mirrors: the rectangle then runs from
// x + w + 1 to x (GDI's rule), so StretchBlt(d, x + w - 1, y, -w, h, ...)
// draws a cell reversed in place. Pixels outside either side are skipped.
constexpr DWORD SRCCOPY = 0x00CC0020;
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
