/*
 * Draws a window sized for the asked-for rows, then fills it from `first` until the rows or the
 * slots run out, so a short list leaves the lower part of the window blank.
 */
#include "screens/save_slot_list.h"

#include <string>

#include "core/checked_access.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"

namespace {

constexpr int kListWidth = 320;
constexpr int kRowHeight = 16;
constexpr int kNumberX = 16;  // from the list's left edge
constexpr int kDateX = 64;
constexpr DWORD kRuleColour = 240;

}  // namespace

void DrawSaveSlotList(DDSURFACEDATA& surface, int x, int y, const std::vector<cSaveSlotInfo>& slots, int first,
                      int rows) {
  cFont& font = g_Font[1];
  font.DrawWindow(surface, x, y, kListWidth, rows * kRowHeight);
  const int count = static_cast<int>(slots.size());
  for (int i = 0; i < rows && first + i < count; ++i) {
    const int rowY = y + kRowHeight * i;
    // With rows = 5 the rules follow rows 0 to 3; a list that ends early keeps the rule under its
    // last entry.
    if (i != rows - 1) DDFillRect(surface, x, rowY + kRowHeight - 1, kListWidth, 1, kRuleColour);
    cFont::DrawTextF(font, surface, x + kNumberX, rowY, "%d", first + i + 1);
    const cSaveSlotInfo& slot = CheckedAt(slots, first + i);
    if (!slot.bUsed) continue;
    std::string date;
    slot.FormatSlotDate(date);
    cFont::DrawTextF(font, surface, x + kDateX, rowY, "%s", date.c_str());
  }
}
