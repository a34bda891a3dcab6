// The window framework: a window object bound to its HWND with virtual
// handlers for the messages the program cares about, the geometry that turns
// a wanted client size into a window size, and the message trace. The
// dialog class builds on it (app/dialog_window.h). Everything here runs on
// the main thread.
#pragma once

#include <string>

#include "platform/ui/dialog_box.h"

class cWindowRegistry;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// The mouse as a window saw it at its last message. The previous held
// states behind the edges are shared by all windows.
struct cMouseState {
  int nX = 0, nY = 0;  // client coordinates
  int bLeft = 0, bRight = 0;
  int bLeftPressed = 0, bRightPressed = 0;
  int bLeftReleased = 0, bRightReleased = 0;
};

// UpdateMouse flags.
constexpr int MOUSE_HELD = 1;
constexpr int MOUSE_PRESSED = 2;
constexpr int MOUSE_RELEASED = 4;

// "No wanted position".
constexpr int kNoPosition = -1000;

class cWindow {
 public:
  cWindow() = default;
  virtual ~cWindow() = default;
  cWindow(const cWindow&) = delete;
  cWindow& operator=(const cWindow&) = delete;

  virtual void OnCommand(WPARAM, LPARAM) {}
  virtual void OnMouseMove(WPARAM, LPARAM) {}
  virtual void OnLButtonDown(WPARAM, LPARAM) {}
  virtual void OnRButtonDown(WPARAM, LPARAM) {}
  virtual void OnLButtonDblClk(WPARAM, LPARAM) {}
  virtual void OnRButtonDblClk(WPARAM, LPARAM) {}
  virtual void OnLButtonUp(WPARAM, LPARAM) {}
  virtual void OnRButtonUp(WPARAM, LPARAM) {}
  virtual int OnMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
  // The standard message processing: 1 when the message was handled.
  virtual int WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void RefreshLists() {}
  virtual void OnPaint() {}

  // Wanted client size, tracking sizes and frame options, before the window
  // exists; the layout follows at once unless built from a template.
  void SetGeometry(int clientWidth, int clientHeight, int minTrackWidth, int minTrackHeight, int maxTrackWidth,
                   int maxTrackHeight, DWORD style, int menu, int toolbar, int statusBar, int reserved,
                   int scrollFlags);
  void Layout();
  void Move(int x, int y);
  void Resize(int clientWidth, int clientHeight);
  void AddStyle(DWORD bits);
  void RemoveStyle(DWORD bits);
  void PlaceWindow();
  void OnGetMinMaxInfo(MINMAXINFO* info) const;
  // 0 when the cursor is outside the client area and anyPosition is 0;
  // else 1 after reading what `flags` (MOUSE_*) ask for.
  int UpdateMouse(int anyPosition, int flags);

  void SetWantedPosition(int x, int y) { m_ptWanted = {x, y}; }
  HWND Handle() const { return m_hWnd; }

  // Identity.
  int m_bFromResource = 0;
  HWND m_hWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  WORD m_wResourceId = 0;
  HWND m_hParent = nullptr;
  POINT m_ptParent;  // the parent's stored screen position
  DLGPROC m_pProc = nullptr;
  cWindowRegistry* m_pRegistry = nullptr;

  POINT m_ptPos;  // stored window position
  // Usable client area.
  int m_nClientX = 0, m_nClientY = 0, m_nClientW = 0, m_nClientH = 0;
  cMouseState m_Mouse;
  POINT m_ptMouseScreen;

  SIZE m_szInitClient;
  RECT m_rcClient;
  SIZE m_szMinTrack;
  SIZE m_szMaxTrack;
  RECT m_rcWindow;

  DWORD m_dwStyle = 0;
  int m_bMenu = 0, m_bToolbar = 0, m_bStatusBar = 0;
  int m_nScrollFlags = 0;  // bit 0 horizontal, bit 1 vertical
  HWND m_hToolbar = nullptr, m_hStatusBar = nullptr;
  int m_nToolbarHeight = 0, m_nStatusBarHeight = 0;
  RECT m_rcExtra;  // non-client extras: left, top, right, bottom

  int m_bModeless = 0;
  int m_bReady = 0;
  int m_bFirstLayoutDone = 0;
  int m_bInCommand = 0;

  std::string m_strName;
  int m_bTrace = 0;

  POINT m_ptWanted{kNoPosition, kNoPosition};
  cWindow* m_pAnchorWindow = nullptr;
  HWND m_hAnchorControl = nullptr;
  int m_bCenterOnAnchor = 0;

  // Re-reads the client rectangle, then Layout.
  void RecalcClientArea();

 private:
  void FirstLayout();
  int Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  POINT AnchoredPosition(const RECT& window) const;
};

// The sides of a rectangle.
inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }

// A wanted position clamped into the work area: x < 0 becomes 0 and a right
// edge at or past the work area's becomes right − width; y the same.
POINT ClampIntoWorkArea(POINT position, SIZE size, const RECT& workArea);

// The trace line of one message; an unknown message number is written in
// decimal.
std::string FormatMessageTrace(const std::string& windowName, UINT message, WPARAM wParam, LPARAM lParam);
// The standard name of a window message, null when the table lacks it.
const char* WindowMessageName(UINT message);
