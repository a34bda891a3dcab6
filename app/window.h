// The window and dialog framework: a window object bound to its HWND with
// virtual handlers for the messages the program cares about, the geometry
// that turns a wanted client size into a window size, and the dialog class
// that runs a template dialog modally with its bound controls and the
// keyboard hook. Everything here runs on the main thread.
#pragma once

#include <string>
#include <vector>

#include "app/controls.h"
#include "app/keyboard_hook.h"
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

// The window a dialog belongs to: its handle and its stored screen position
// (the main window is not a cWindow; its position is the one it was placed at).
struct cParentWindow {
  HWND hWnd = nullptr;
  int nX = 0;
  int nY = 0;
};
// The main window as a dialog's parent: its handle and its current position.
cParentWindow MainWindowAsParent();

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

// A wanted position clamped into the work area: x < 0 becomes 0 and a right
// edge at or past the work area's becomes right − width; y the same.
POINT ClampIntoWorkArea(POINT position, SIZE size, const RECT& workArea);

// The trace line of one message; an unknown message number is written in
// decimal.
std::string FormatMessageTrace(const std::string& windowName, UINT message, WPARAM wParam, LPARAM lParam);
// The standard name of a window message, null when the table lacks it.
const char* WindowMessageName(UINT message);

class cDialog : public cWindow {
 public:
  cDialog() = default;
  ~cDialog() override;

  // Slot 11: the dialog message processing.
  int WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Control dispatch; the dialog classes call it first, then look at their
  // button ids.
  void OnCommand(WPARAM wParam, LPARAM lParam) override;
  void RefreshLists() override;
  // Slot 14, on WM_INITDIALOG; each class calls it first, then attaches its
  // controls, runs DataToControls and sets m_bReady.
  virtual int OnInitDialog(WPARAM wParam, LPARAM lParam);

  // `procedure` is the class's static procedure (see DialogProcedure).
  void Init(WORD resourceId, const cParentWindow& parent, int createdFromResource, cWindowRegistry* registry,
            DLGPROC procedure);
  void Init(WORD resourceId, cWindow* parentWindow, int createdFromResource, cWindowRegistry* registry,
            DLGPROC procedure);
  // The EndDialog value, or 0 at once when the dialog is already open.
  // Flags: 2 hides the registered windows meanwhile, 4 disables them.
  INT_PTR DoModal(int flags);
  void EndDialog(INT_PTR result);
  void DataToControls();
  void ControlsToData();

  // The dialog procedure body the program's dialog classes share as their
  // OnMessage: TRUE for WM_DESTROY, WM_CLOSE ends with 0, otherwise TRUE
  // when the dialog processing handled the message.
  int StandardDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  cHook m_Hook;
  cScrollCtrl* m_pHScroll = nullptr;
  cScrollCtrl* m_pVScroll = nullptr;
  std::vector<cControl*> m_Controls;
  int m_nDoModalFlags = 0;
  INT_PTR m_nResult = 0;
  int m_bLoading = 0;
  cMouseState m_MouseAtInit;  // the mouse as the dialog opened

 private:
  static LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Subclass();
  void RestoreRegistry();
  void OnKeyDown(WPARAM key, LPARAM lParam);
  void OnScrollMessage(UINT message, WPARAM wParam, LPARAM lParam);
  int NotifyControls(WPARAM wParam, LPARAM lParam);

  WNDPROC m_pOldProc = nullptr;
};

// The procedure given to the system for dialog class T: forwards to the
// class's current instance, so only one dialog of a class exists at a time.
// The instance sets Current() as it is made and clears it as it goes
// (cSingleDialog does both).
template <class T>
struct DialogProcedure {
  static cDialog*& Current() {
    static cDialog* current = nullptr;
    return current;
  }
  static INT_PTR Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    cDialog* dialog = Current();
    return dialog ? dialog->OnMessage(window, message, wParam, lParam) : FALSE;
  }
};

// The base of the program's dialog classes: the instance is the current one
// of DialogProcedure<T> while it lives, and its messages take the standard
// dialog processing.
template <class T>
class cSingleDialog : public cDialog {
 public:
  cSingleDialog() { DialogProcedure<T>::Current() = this; }
  ~cSingleDialog() override {
    if (DialogProcedure<T>::Current() == this) DialogProcedure<T>::Current() = nullptr;
  }
  cSingleDialog(const cSingleDialog&) = delete;
  cSingleDialog& operator=(const cSingleDialog&) = delete;

  int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return StandardDialogMessage(window, message, wParam, lParam);
  }
};

// Two lists a modal run can hide or disable as a group. Modeless dialogs
// enter the dialog list when initialised and leave it when destroyed.
class cWindowRegistry {
 public:
  void AddDialog(cWindow* dialog);
  bool RemoveDialog(cWindow* dialog);
  void ShowAll(int show);
  void EnableAll(int enable);

  std::vector<cWindow*> m_Windows;
  std::vector<cWindow*> m_Dialogs;
};
extern cWindowRegistry g_WindowRegistry;

// Deletes the dialog and nulls the pointer.
template <class T>
void DeleteDialog(T** dialog) {
  delete *dialog;
  *dialog = nullptr;
}
