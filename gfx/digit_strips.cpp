/*
 * Keeps one pre-drawn picture of the ten digits per font and redraws it when its contents are
 * lost. CreateDigitStrips sizes and draws the strips, DigitStrip hands one out, and
 * RestoreDigitStrips brings them back. The bLost mark connects them: it asks for a redraw, and
 * RenderDigitStrip clears it.
 */
#include "gfx/digit_strips.h"

#include <cstddef>

#include "gfx/device_restore.h"
#include "gfx/surface_create.h"

std::array<DDSURFACEDATA, 3> g_DigitSD;
std::array<DDSURFACEINFO, 3> g_DigitSurfaceInfo;

namespace {

constexpr const char* kDigits = "0123456789";
constexpr int kDigitCount = 10;

void RedrawIfLost(std::size_t n) {
  // RenderDigitStrip resets bLost, so one loss costs one redraw.
  if (g_DigitSD[n].bLost) RenderDigitStrip(g_DigitSD[n], g_Font[n]);
}

}  // namespace

int CreateDigitStrips(DDSURFACEDATA* surfaces, DDSURFACEINFO* infos, int count, cFont* fonts,
                      const DDFONTINFO* fontInfos) {
  for (int i = 0; i < count; ++i) {
    DDSURFACEINFO& info = infos[i];
    info = DDSURFACEINFO{.strPath = "E",
                         .bColorKey = 1,
                         .nD3DMemoryType = DTMEMORYTYPE_VIDEO_RT,
                         .nWidth = kDigitCount * fontInfos[i].nCellWidth,
                         .nHeight = fontInfos[i].nLineHeight};
    DDSURFACEDATA& strip = surfaces[i];
    DDCreateSurface(strip, info.nWidth, info.nHeight, info.bColorKey, info.bSystemMemory, info.nD3DMemoryType, 0, 0);
    RenderDigitStrip(strip, fonts[i]);
  }
  return 1;
}

void RenderDigitStrip(DDSURFACEDATA& surface, cFont& font) {
  // A new Direct3D target starts opaque: the clear is what makes it keyed.
  DDFillRect(surface, 0, 0, surface.nWidth, surface.nHeight, 0);
  // Digits are glyphs, never picture-font cells.
  font.DrawText(surface, 0, 0, kDigits, 1);
  surface.bLost = 0;
}

bool RestoreDigitStrips() {
  for (std::size_t n = 0; n < g_DigitSD.size(); ++n) {
    // The first failure ends the loop, so the strips after it are neither restored nor redrawn in
    // this call.
    if (!RestoreSurface(g_DigitSD[n])) return false;
    RedrawIfLost(n);
  }
  return true;
}

DDSURFACEDATA& DigitStrip(int font) {
  // The index is not checked: font must be 0 to 2.
  const auto n = static_cast<std::size_t>(font);
  RedrawIfLost(n);
  return g_DigitSD[n];
}

void ReleaseDigitStrips() {
  for (DDSURFACEDATA& strip : g_DigitSD) {
    DDReleaseSurface(&strip);
    // The default value drops what the released strip still described.
    strip = DDSURFACEDATA{};
  }
}
