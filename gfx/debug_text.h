// Single-byte diagnostic text drawn with a bitmap font surface.
#pragma once

#include <string_view>

struct DDSURFACEDATA;

// The pacing statistics text on the back buffer, drawn with a font surface.
void DrawPacingText(DDSURFACEDATA* fontSurface, int x, int y, std::string_view text);
