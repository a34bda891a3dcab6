// The standard message processing of a window and the mouse record it
// updates on every message.
#include "app/window.h"

#include "core/log.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "platform/win/message_queue.h"

namespace {

// The held states the press and release edges are measured against, shared
// by every window.
struct SharedButtons {
  int bLeft = 0;
  int bRight = 0;
};
SharedButtons g_PrevButtons;

// The high bit says the button is down now; the low bit is masked off because it concerns earlier
// presses.
bool Held(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

// Right and bottom are exclusive, so a client area 100 wide holds x from 0 to 99.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// Works on the cursor and buttons as they are now, not on the message's parameters. Both early
// returns leave the record and the shared previous states as they were, so a caller that gets 0
// still sees the values of the last successful read.
int cWindow::UpdateMouse(int anyPosition, int flags) {
  POINT screen;
  if (!GetCursorPos(&screen)) {
    ErrorLogWrite("GetCursorPos失敗！");
    return 0;
  }
  POINT client = screen;
  ScreenToClient(m_hWnd, &client);
  RECT area;
  GetClientRect(m_hWnd, &area);
  if (!anyPosition && !Contains(area, client)) return 0;
  m_ptMouseScreen = screen;
  m_Mouse.nX = client.x;
  m_Mouse.nY = client.y;
  const int left = Held(VK_LBUTTON) ? 1 : 0;
  const int right = Held(VK_RBUTTON) ? 1 : 0;
  if (flags & MOUSE_HELD) {
    m_Mouse.bLeft = left;
    m_Mouse.bRight = right;
  }
  // An edge is the difference from the previous read: with the button up before and down now,
  // pressed is 1; at the next read with it still down, pressed falls back to 0 while held stays 1.
  if (flags & MOUSE_PRESSED) {
    m_Mouse.bLeftPressed = left && !g_PrevButtons.bLeft;
    m_Mouse.bRightPressed = right && !g_PrevButtons.bRight;
  }
  if (flags & MOUSE_RELEASED) {
    m_Mouse.bLeftReleased = !left && g_PrevButtons.bLeft;
    m_Mouse.bRightReleased = !right && g_PrevButtons.bRight;
  }
  // Asking for either edge moves the shared states on, so the next window to read measures from
  // here. A read of the held state alone leaves them untouched.
  if (flags & (MOUSE_PRESSED | MOUSE_RELEASED)) g_PrevButtons = {left, right};
  return 1;
}

// Runs from WindowProc until each wanted bar has its handle, then acts once; a window without bars
// never gets past the first test.
void cWindow::FirstLayout() {
  if (m_bFirstLayoutDone || !(m_bToolbar || m_bStatusBar)) return;
  if ((m_bToolbar && !m_hToolbar) || (m_bStatusBar && !m_hStatusBar)) return;
  // Set before the calls below, because SetWindowPos sends messages back into WindowProc, which
  // would start this again.
  m_bFirstLayoutDone = 1;
  // Resize adds the extras that Layout computes, so Layout has to come first.
  Layout();
  Move(m_ptPos.x, m_ptPos.y);
  if (m_szInitClient.cx > 0 && m_szInitClient.cy > 0) Resize(m_szInitClient.cx, m_szInitClient.cy);
}

int cWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stored on each message, so handlers that run before the creating call has returned already
  // have the handle.
  m_hWnd = window;
  // A command handler that makes another command (a control's text set in
  // its change handler) must not run itself again.
  if (message == WM_COMMAND && m_bInCommand) return 0;
  if (m_bTrace && message != WM_GETTEXT) ErrorLogWrite(FormatMessageTrace(m_strName, message, wParam, lParam));
  FirstLayout();
  // Done before Dispatch so that the handlers find the mouse record up to date.
  UpdateMouse(0, MOUSE_HELD | MOUSE_PRESSED | MOUSE_RELEASED);
  return Dispatch(message, wParam, lParam);
}

int cWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: m_hWnd = nullptr; return 1;
    case WM_MOVE: {
      RECT window;
      // The message's own parameters give the client area's corner, while m_ptPos holds the corner
      // of the whole window.
      GetWindowRect(m_hWnd, &window);
      m_ptPos = {window.left, window.top};
      return 1;
    }
    case WM_SIZE:
      // Must come first: the status bar below is placed from the m_rcClient read here. With a
      // client height of 300 and a bar of 20, its top goes to 280.
      RecalcClientArea();
      if (m_hToolbar) SendMessageA(m_hToolbar, WM_SIZE, wParam, lParam);
      if (m_hStatusBar) {
        SetWindowPos(m_hStatusBar, nullptr, 0, RectHeight(m_rcClient) - m_nStatusBarHeight, RectWidth(m_rcClient),
                     m_nStatusBarHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(m_hStatusBar, WM_SIZE, wParam, lParam);
      }
      return 1;
    case WM_ACTIVATEAPP: return 1;
    case WM_PAINT: OnPaint(); return 1;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 1;
    case WM_COMMAND:
      // Raised for this window only, and for as long as OnCommand runs. The object must outlive
      // that call, since the flag is cleared afterwards.
      m_bInCommand = 1;
      OnCommand(wParam, lParam);
      m_bInCommand = 0;
      return 1;
    case WM_MOUSEMOVE: OnMouseMove(wParam, lParam); return 1;
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, lParam); return 1;
    case WM_RBUTTONDOWN: OnRButtonDown(wParam, lParam); return 1;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, lParam); return 1;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(wParam, lParam); return 1;
    case WM_LBUTTONUP: OnLButtonUp(wParam, lParam); return 1;
    case WM_RBUTTONUP: OnRButtonUp(wParam, lParam); return 1;
    default: return 0;
  }
}
