// Pixel locks for the software effects, palette numbers as pixel values,
// single pixels and circles, and the debug text of a bitmap font.
#pragma once

#include <string_view>

#include "gfx/surface.h"

// Released as by DDUnlockPixels when discarded while still holding a surface.
struct DDLOCKINFO {
  DDSURFACEDATA* lpSurface = nullptr;
  void* lpPixels = nullptr;
  std::int32_t nPitch = 0;  // pixels
  std::int32_t nBitsPerPixel = 32;
  std::int32_t nBytesPerPixel = 4;

  DDLOCKINFO() = default;
  DDLOCKINFO(const DDLOCKINFO&) = delete;
  DDLOCKINFO& operator=(const DDLOCKINFO&) = delete;
  ~DDLOCKINFO();
};

// The whole surface. Direct3D draws the quads still queued first, so the
// pixels are the picture so far. A lock still holding a surface gives it back first.
bool DDLockPixels(DDLOCKINFO& lock, DDSURFACEDATA& surface);
void DDUnlockPixels(DDLOCKINFO& lock);
bool DDLock(DDSURFACEDATA& surface, DDSURFACEDESC2& desc, void** pixels, int bitsPerPixel);

DWORD PalNumToRGB(DWORD paletteNumber);
void SetPixelSD(DDSURFACEDATA& surface, int x, int y, DWORD paletteNumber);
void DrawCircle(DDSURFACEDATA& surface, int cx, int cy, int r, DWORD paletteNumber);

void DrawDebugText(DDSURFACEDATA& destination, int x, int y, int cellWidth, int cellHeight, DDSURFACEDATA& font,
                   std::string_view text);
void DrawDebugTextF(DDSURFACEDATA& destination, int x, int y, int cellWidth, int cellHeight, DDSURFACEDATA& font,
                    const char* format, ...) __attribute__((format(printf, 7, 8)));
