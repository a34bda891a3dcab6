// The menus of the scenes: lists of commands of which only the enabled ones
// are shown, the one cursor stack that lets a sub-menu open and close while
// its parent keeps its place, and the vertical text menus of the system texts.
#pragma once

#include <vector>

#include "data/system_data.h"
#include "gfx/surface.h"

// Key bits of the cursor moves (newly pressed or repeat).
enum : int { kMenuKeyLeft = 1, kMenuKeyRight = 2, kMenuKeyUp = 4, kMenuKeyDown = 8 };

class cCmd {
 public:
  static int CountEnabled(const std::vector<cCmdEntry>& list);
  // The list index of the n-th enabled entry (n from 0); 0 when there is none.
  static int GetCmdNum(int n, const std::vector<cCmdEntry>& list);
  // The menu window at (x, y) with the enabled captions, one 16-dot line each.
  static void DrawList(DDSURFACEDATA& surface, int x, int y, const std::vector<cCmdEntry>& list);
  // The x at which the menu window is centred on x.
  static int GetCenterX(int x, const std::vector<cCmdEntry>& list);
};

struct cMenuCursorPos {
  static constexpr int kStoredSize = 16;

  int nCol = 0;  // column, or the index of a horizontal list
  int nRow = 0;  // row, or the index of a vertical list
  int nX = 0;    // pixels
  int nY = 0;
};

class cMenuCursor {
 public:
  cMenuCursor() { Reset(); }
  cMenuCursor(const cMenuCursor&) = delete;
  cMenuCursor& operator=(const cMenuCursor&) = delete;

  // One zeroed position.
  void Reset();
  // A new top: zeroed, or with mode 1 a copy of the one below.
  void Push(int mode);
  // Back to the position below (only with two or more): mode 0 zeroes it,
  // 1 keeps it, 2 gives it the values of the removed top.
  void Pop(int mode);
  // Column and row wrap around; the pixel position follows the cell.
  void MoveGrid(int keys, int x0, int y0, int dx, int dy, int columns, int rows);
  // A list of `total` entries of which `visible` show from `top` (held by
  // the caller); no wrap-around. Left and right page when `paging` is set.
  void MoveList(int keys, bool vertical, int& top, int origin, int step, int other, int visible, int total,
                bool paging);

  cMenuCursorPos& Current() { return *m_lpCurrent; }
  // The position below the top; null when there is only one.
  cMenuCursorPos* Parent() { return m_lpParent; }
  int Depth() const { return static_cast<int>(m_vecPos.size()); }

 private:
  // Current and parent again after the stack changed size.
  void Relink();

  cMenuCursorPos* m_lpCurrent = nullptr;
  cMenuCursorPos* m_lpParent = nullptr;
  std::vector<cMenuCursorPos> m_vecPos;  // bottom first
};

extern cMenuCursor g_MenuCursor;

// The centring x of a text menu of the system texts first..first + count - 1;
// a marked menu leaves one character of room for the marker.
int GetMenuCenterX(int x, int first, int count, bool marked);
// Such a text menu in a box of font 1 on BackBuffer at (x, y).
void DrawMenuTexts(int x, int y, int first, int count, bool marked);
