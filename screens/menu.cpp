/*
 * Provides what scene menus share: windows of enabled commands, text menus made of system texts,
 * and the cursor stack g_MenuCursor. A scene pushes a level for a sub-menu, moves it with MoveGrid
 * or MoveList, then draws its cursor at the pixel position which that move stored in the level.
 * The centring and drawing functions use the same width rule, the widest text plus one character
 * for the cursor, so positions and boxes agree.
 */
#include "screens/menu.h"

#include <algorithm>
#include <string>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/text_util.h"
#include "gfx/font.h"

cMenuCursor g_MenuCursor;

namespace {

constexpr int kCharSize = 16;  // dots per character and per line of font 1

// The widest enabled caption, in characters.
int WidestCaption(const std::vector<cCmdEntry>& list) {
  int widest = 0;
  for (const cCmdEntry& e : list)
    if (e.bEnabled) widest = std::max(widest, CountChars(e.strCaption));
  return widest;
}

int WidestSystemText(int first, int count) {
  const std::vector<std::string>& texts = g_SystemData.SystemTexts();
  int widest = 0;
  for (int i = 0; i < count; ++i) widest = std::max(widest, CountChars(CheckedAt(texts, first + i)));
  return widest;
}

// Keeps index in 0..total - 1, the upper bound first so that an empty list
// still gives 0.
int ClampIndex(int index, int total) { return std::max(std::min(index, total - 1), 0); }

// Right pages forward (from the last page: to the last entry), left back
// (from the first page: to the first entry); the caller clamps.
void PageList(int keys, int& index, int& top, int page, int lastTop, int total) {
  if (keys & kMenuKeyRight) {
    if (top == lastTop) {
      index = total - 1;
    } else {
      top += page;
      index += page;
    }
  } else if (keys & kMenuKeyLeft) {
    if (top != 0) {
      top -= page;
      index -= page;
    } else {
      index = 0;
    }
  }
}

}  // namespace

// ---- command lists ----------------------------------------------------------

int cCmd::CountEnabled(const std::vector<cCmdEntry>& list) {
  return static_cast<int>(std::count_if(list.begin(), list.end(), [](const cCmdEntry& e) { return e.bEnabled; }));
}

int cCmd::GetCmdNum(int n, const std::vector<cCmdEntry>& list) {
  int seen = 0;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    // Counts only enabled entries: with the second of three switched off, n = 1 gives index 2. A
    // negative n or one past the last enabled entry ends in the error box, and the 0 returned then
    // looks like the first entry.
    if (!CheckedAt(list, i).bEnabled) continue;
    if (seen == n) return i;
    ++seen;
  }
  DebugErrorBoxF("cCmd::GetCmdNum 番号が不正です！");
  return 0;
}

void cCmd::DrawList(DDSURFACEDATA& surface, int x, int y, const std::vector<cCmdEntry>& list) {
  const int count = CountEnabled(list);
  const int widest = WidestCaption(list);
  // Covers an empty list, one with nothing enabled and one whose enabled captions are all empty.
  if (widest == 0) return;
  cFont& font = g_Font[1];
  font.DrawWindow(surface, x, y, (widest + 1) * kCharSize, count * kCharSize);
  for (int j = 0; j < count; ++j)
    font.DrawText(surface, x + kCharSize, y + kCharSize * j, CheckedAt(list, GetCmdNum(j, list)).strCaption);
}

int cCmd::GetCenterX(int x, const std::vector<cCmdEntry>& list) {
  const int widest = WidestCaption(list);
  return widest > 0 ? x - ((widest + 1) * kCharSize) / 2 : x;
}

// ---- the cursor stack ---------------------------------------------------------

void cMenuCursor::Relink() {
  // Growing the vector can move its elements, so both pointers must be taken again after a push or
  // pop; a reference kept from Current() or Parent() across a push may dangle. The depth is at
  // least 1 here, as Reset leaves one level and Pop never removes the last.
  const int depth = Depth();
  m_lpCurrent = &CheckedAt(m_vecPos, depth - 1);
  m_lpParent = depth >= 2 ? &CheckedAt(m_vecPos, depth - 2) : nullptr;
}

void cMenuCursor::Reset() {
  m_vecPos.resize(1);
  CheckedAt(m_vecPos, 0) = cMenuCursorPos{};
  Relink();
}

void cMenuCursor::Push(int mode) {
  m_vecPos.emplace_back();
  const int depth = Depth();
  if (mode == 1 && depth >= 2) CheckedAt(m_vecPos, depth - 1) = CheckedAt(m_vecPos, depth - 2);
  Relink();
}

void cMenuCursor::Pop(int mode) {
  if (Depth() < 2) return;
  // Copied before the level is destroyed, because mode 2 hands its values to the level below.
  const cMenuCursorPos removed = CheckedAt(m_vecPos, Depth() - 1);
  m_vecPos.pop_back();
  Relink();
  if (mode == 0) *m_lpCurrent = cMenuCursorPos{};
  if (mode == 2) *m_lpCurrent = removed;
}

void cMenuCursor::MoveGrid(int keys, int x0, int y0, int dx, int dy, int columns, int rows) {
  if (columns < 0 || rows < 0) return;
  cMenuCursorPos& p = Current();
  if (keys & kMenuKeyLeft)
    --p.nCol;
  else if (keys & kMenuKeyRight)
    ++p.nCol;
  if (keys & kMenuKeyUp)
    --p.nRow;
  else if (keys & kMenuKeyDown)
    ++p.nRow;
  // Steps past either end come out at the other: with 3 rows, down from row 2 gives 3 and then 0,
  // up from row 0 gives -1 and then 2.
  const auto wrap = [](int& v, int size) {
    if (v < 0)
      v = size - 1;
    else if (v >= size)
      v = 0;
  };
  wrap(p.nRow, rows);
  wrap(p.nCol, columns);
  p.nX = x0 + dx * p.nCol;
  p.nY = y0 + dy * p.nRow;
}

void cMenuCursor::MoveList(int keys, bool vertical, int& top, int origin, int step, int other, int visible, int total,
                           bool paging) {
  cMenuCursorPos& p = Current();
  int& index = vertical ? p.nRow : p.nCol;
  // The window scrolls only when the cursor leaves its first or last visible line. With 10 visible
  // from top 0, down from index 9 makes top 1 and index 10; steps beyond the list are clamped
  // below.
  if (keys & kMenuKeyUp) {
    if (index - top < 1) --top;
    --index;
  } else if (keys & kMenuKeyDown) {
    if (index - top >= visible - 1) ++top;
    ++index;
  }
  const int lastTop = total - visible;
  // A page is one entry less than the window, so one line stays in view. With 20 entries, 10
  // visible, top 0 and index 3, right gives top 9 and index 12; right again gives 18 and 21,
  // clamped to 10 and 19.
  if (paging) PageList(keys, index, top, visible - 1, lastTop, total);
  index = ClampIndex(index, total);
  // A list shorter than the window makes lastTop negative, and std::clamp needs its upper bound to
  // be no less than the lower.
  top = std::clamp(top, 0, std::max(lastTop, 0));
  const int along = origin + step * (index - top);
  p.nX = vertical ? other : along;
  p.nY = vertical ? along : other;
}

// ---- text menus -------------------------------------------------------------

int GetMenuCenterX(int x, int first, int count, bool marked) {
  return x - ((WidestSystemText(first, count) + (marked ? 1 : 0)) * kCharSize) / 2;
}

void DrawMenuTexts(int x, int y, int first, int count, bool marked) {
  if (count == 0) return;
  const std::vector<std::string>& texts = g_SystemData.SystemTexts();
  int widest = WidestSystemText(first, count);
  if (marked) ++widest;
  std::string joined;
  // The leading space of a marked line keeps the cursor's column free and matches the character
  // added to the width.
  for (int i = 0; i < count; ++i) AppendFormat(joined, marked ? " %s\n" : "%s\n", CheckedAt(texts, first + i).c_str());
  // The texts go in as an argument, so a percent sign in them is not read as a format.
  cFont::DrawTextBoxF(g_Font[1], BackBuffer, x, y, widest * kCharSize, count * kCharSize, "%s", joined.c_str());
}
