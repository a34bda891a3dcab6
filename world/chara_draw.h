// Drawing of the characters: the animation frame shown, the picture and
// the renderer of the running character effect, the death sequence, the
// mark, the small HP and SP gauges, and the player's hit-box display and
// view-range mask. The members are declared with the character classes.
#pragma once

#include <cstdint>

#include "gfx/blit.h"
#include "gfx/surface.h"
#include "world/picture_cell.h"

struct cSysMenuItem;

// What one character is drawn from this frame.
struct cCharaDrawInfo {
  PictureCell cell;
  DDSURFACEDATA* pSheet = nullptr;  // the cell's sheet for the facing; null: nothing to draw
  std::int32_t bScaled = 0;         // stretched from the cell onto the rectangle
  std::int32_t bColourState = 0;    // drawn with the colour state below
  DDBLTSTATE state;
};

// g_CharaEffectSteps and g_CharaEffectStepsReversed from g_Database, once
// at database load, after its reversed copies were made.
void BuildCharaEffectSteps();

// Status item 2 (HP) or 3 (SP) of the system data's status bar is at or
// below its warning threshold (a percentage of the maximum when the item
// says so).
int CompareCharaStatus(int item, int value, int max);
int CompareCharaStatus(const cSysMenuItem& item, int value, int max);

// The gauge rows of the accessory image (fixed surface 49): a taller image
// packs them 2 rows apart from row 208, an older one 16 apart from row 128.
struct GaugeRows {
  int nBase = 0;
  int nStep = 0;
};
GaugeRows GaugeRowsFor(int imageHeight);

// The source top-left of the view-range mask's 640 x 480 window over the
// screen: the hole centred on the player's drawing rectangle, ahead of it
// for shapes 2 and 4.
void ViewMaskOrigin(int shape, int sight, int screenX, int screenY, int rectW, int rectH, int facingSign, int& sx,
                    int& sy);
