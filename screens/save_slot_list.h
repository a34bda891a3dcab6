// The story slots as a list window: number and date of each slot, one
// 16-dot row each, the rows parted by thin lines.
#pragma once

#include <vector>

#include "data/save_data.h"
#include "gfx/surface.h"

// Rows slots from `first` at (x, y) in font 1's window, 320 dots wide; the
// rows stop at the end of the list. An empty slot shows its number only.
void DrawSaveSlotList(DDSURFACEDATA& surface, int x, int y, const std::vector<cSaveSlotInfo>& slots, int first,
                      int rows);
