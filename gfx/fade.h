// The screen fades of every scene: one step per call, an angle running from
// 90 to 0 degrees (out) or 0 to 90 (in) whose sine is how much of the picture
// shows. Direct3D darkens the back buffer with one black quad; DirectDraw
// blends the palette at 8 bits and fades a snapshot of the picture at 16, 24
// and 32.
#pragma once

#include <array>

#include "gfx/surface.h"

// One step; true when the fade has completed (that call drew the end state
// and re-armed the fade). `step` is in degrees per call; a step of 0 or less,
// like `reset`, draws the end state and completes at once. The palette range,
// colour and source palette serve the 8-bit blend (and the colour the fade of
// 16 to 32 bits); the Direct3D fade always goes toward black.
bool DDFadeOut(std::array<PALETTEENTRY, 256>& work, int first, int last, BYTE red, BYTE green, BYTE blue, double step,
               const std::array<PALETTEENTRY, 256>& source, bool reset);
bool DDFadeIn(std::array<PALETTEENTRY, 256>& work, int first, int last, BYTE red, BYTE green, BYTE blue, double step,
              const std::array<PALETTEENTRY, 256>& source, bool reset);
