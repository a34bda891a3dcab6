#include "gfx/debug_text.h"

#include "gfx/lock.h"

// The font bitmap is a grid of 16 x 10 cells.
void DrawPacingText(DDSURFACEDATA* fontSurface, int x, int y, std::string_view text) {
  if (!fontSurface) return;
  DrawDebugText(BackBuffer, x, y, fontSurface->nWidth / 16, fontSurface->nHeight / 10, *fontSurface, text);
}
