// Seeds: bmp/*.bmp
// A BMP file: loaded as the game loads its pictures, copied into a surface of
// each format straight and mirrored, and written back out and read again.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/gdi/dib_rows.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr const char* kPath = "bmp\\fuzz.bmp";
constexpr RasterFormat kFormats[] = {RasterFormat::I8, RasterFormat::R5G6B5, RasterFormat::X8R8G8B8};
constexpr int kSurfaceSide = 64;

void BlitInto(HBITMAP bitmap) {
  HDC source = CreateCompatibleDC(nullptr);
  SelectObject(source, bitmap);
  for (const RasterFormat format : kFormats) {
    RasterSurface surface(kSurfaceSide, kSurfaceSide, format);
    HDC__ target{&surface, nullptr};
    BitBlt(&target, -3, -3, bitmap->width, bitmap->height, source, 0, 0, SRCCOPY);
    StretchBlt(&target, kSurfaceSide - 1, 0, -kSurfaceSide, kSurfaceSide, source, 1, 1, bitmap->width - 1,
               bitmap->height - 1, SRCCOPY);
  }
  SelectObject(source, nullptr);
  DeleteDC(source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  input.Write(kPath, data, size);
  HBITMAP bitmap = LoadImageA(nullptr, kPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (!bitmap) return 0;
  // Whatever the reader took, the accessors must be able to stay inside.
  if (!DibLayoutValid(*bitmap)) std::abort();
  bitmap->PixelRgb(0, 0);
  bitmap->PixelRgb(bitmap->width - 1, bitmap->height - 1);
  BlitInto(bitmap);
  const std::vector<std::uint8_t> written = WriteBitmapBytes(*bitmap);
  DIBSECTION_DATA back;
  std::string error;
  if (!ReadBitmapBytes(written, back, error) || back.width != bitmap->width || back.height != bitmap->height)
    std::abort();
  DeleteObject(bitmap);
  return 0;
}
