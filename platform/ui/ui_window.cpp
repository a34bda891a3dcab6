// Window geometry, the cursor, system metrics, properties and window longs.
#include <algorithm>

#include "platform/ui/dialog_box.h"
#include "platform/ui/ui_internal.h"
#include "platform/video/dialog_windows.h"
#include "platform/video/video.h"
#include "platform/video/video_window.h"

namespace ui {

// Left and top insets of the client area: the frame on both axes, the caption on the vertical one
// alone. A captioned dialog at (100, 50) has its origin at (103, 72), from 50 + 3 + 19.
// GetClientRect takes off the same insets, so the two must change together.
POINT ClientOrigin(const Window& dialog) {
  const int frame = FrameOf(dialog.style);
  return POINT{dialog.rect.left + frame, dialog.rect.top + frame + CaptionOf(dialog.style)};
}

}  // namespace ui

using namespace ui;

namespace {

RECT Offset(RECT r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

// In full screen the dialogs are laid out in the dots of the 640 x 480 picture, not in desktop
// pixels.
bool ScreenIsGamePicture() { return VideoIsFullscreen(); }

// The dirty flag is set even without a window of its own, since the dialog may be drawn over the
// main window's picture instead.
void MoveDialogPicture(const Window& w) {
  Dialog* d = DialogOf(w.hwnd);
  if (!d) return;
  d->dirty = true;
  if (d->video) VideoPlaceDialogWindow(d->video, w.rect.left, w.rect.top, WindowWidth(w), WindowHeight(w));
}

}  // namespace

// Position and size are in the space the window's rect uses: the screen for a dialog, its dialog's
// client area for a control. The insert-after window is ignored, and so is every flag but the two
// tested here.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(window);
  if (!w) return FALSE;
  RECT& r = w->rect;
  // The move keeps the old size and comes first, because the resize measures from the new corner.
  // {10, 10, 60, 30} sent to (20, 5) with size 80 x 20 becomes {20, 5, 70, 25}, then {20, 5, 100,
  // 25}.
  if (!(flags & SWP_NOMOVE)) {
    r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  if (w->isDialog)
    MoveDialogPicture(*w);
  else
    MarkDirty(window);
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  const Window* w = Find(window);
  if (!w || !rect) return FALSE;
  *rect = w->isDialog ? w->rect : Offset(w->rect, ClientOrigin(*Find(w->dialog)));
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const Window* w = Find(window);
  if (!w || !rect) return FALSE;
  // The frame counts on both sides, the caption once: a captioned 200 x 100 dialog leaves 194 x
  // 75. A window smaller than its borders gets an empty area, not a negative one.
  const int inset = w->isDialog ? FrameOf(w->style) : 0;
  const int top = w->isDialog ? CaptionOf(w->style) : 0;
  *rect = RECT{0, 0, std::max(0, static_cast<int>(w->rect.right - w->rect.left) - 2 * inset),
               std::max(0, static_cast<int>(w->rect.bottom - w->rect.top) - 2 * inset - top)};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  const Window* w = Find(window);
  if (!w || !point) return FALSE;
  // A control's client area is all of it.
  RECT r;
  GetWindowRect(window, &r);
  const POINT origin = w->isDialog ? ClientOrigin(*w) : POINT{r.left, r.top};
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  // Client (0, 0) taken to the screen gives the origin to subtract, so this stays the exact
  // inverse of ClientToScreen.
  POINT origin{0, 0};
  if (!point || !ClientToScreen(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // The stored position changes even when no real pointer is warped; GetCursorPos reads only this.
  Cursor() = POINT{x, y};
  Dialog* d = TopDialog();
  if (d && d->video) {
    const Window& w = *Find(d->hwnd);
    // Right and bottom edges are exclusive. The warp is relative to the dialog's outer corner,
    // frame and caption included, as its video window covers the whole rect.
    if (x >= w.rect.left && x < w.rect.right && y >= w.rect.top && y < w.rect.bottom)
      VideoWarpMouseInDialogWindow(d->video, x - w.rect.left, y - w.rect.top);
  }
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = Cursor();
  return TRUE;
}

int GetSystemMetrics(int index) {
  int width = kScreenWidth, height = kScreenHeight;
  if (!ScreenIsGamePicture()) VideoGetDesktopSize(width, height);
  switch (index) {
    case SM_CXSCREEN: return width;
    case SM_CYSCREEN: return height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBarSize;
    case SM_CYCAPTION:
    case SM_CYMENU: return kCaptionHeight;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kFrameSize;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* value, UINT) {
  if (action != SPI_GETWORKAREA || !value) return FALSE;
  *static_cast<RECT*>(value) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return TRUE;
}

BOOL SetPropA(HWND window, const char* name, HANDLE data) {
  Window* w = Find(window);
  if (!w || !name) return FALSE;
  // A second set under the same name replaces the handle. The name is copied into the map's key,
  // the handle is kept as given and never released here.
  w->props[name] = data;
  return TRUE;
}

HANDLE GetPropA(HWND window, const char* name) {
  const Window* w = Find(window);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  // Null means either no such property or a stored null handle.
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND window, const char* name) {
  Window* w = Find(window);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  // Read before the erase, which invalidates the iterator.
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  const Window* w = Find(window);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_USERDATA: return w->userData;
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  Window* w = Find(window);
  if (!w) return 0;
  // Taken before the switch overwrites it. A caller replacing the procedure needs this old value
  // to pass messages on through CallWindowProcA.
  const LONG_PTR before = GetWindowLongPtrA(window, index);
  switch (index) {
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value);
      // Frame and caption sizes follow from the style, so a new style can shift the client area
      // while the rect stays.
      MarkDirty(window);
      break;
    case GWLP_WNDPROC: w->procedure = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default: return 0;
  }
  return before;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}
