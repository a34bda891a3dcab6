/*
 * Wraps native windows and dialogs in objects that keep their layout, mouse state and message
 * handling. A message enters through WindowProc, which stores the handle, refreshes the mouse and
 * hands over to Dispatch; a dialog lets this base step run first and then adds controls, scrolling
 * and keys. Layout derives the margins between client and outer size, and the code that moves,
 * resizes or restyles a window relies on them. The registry holds plain pointers to windows and
 * dialogs, so that a modal dialog can hide or disable the others while it runs.
 */
#include "app/window.h"

#include "app/main_window.h"
#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/log.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "platform/video/video.h"
#include "platform/win/message_queue.h"

cWindowRegistry g_WindowRegistry;

namespace {

constexpr const char* kDialogProperty = "DLG_CLASS";

// The held states the press and release edges are measured against, shared
// by every window.
struct SharedButtons {
  int bLeft = 0;
  int bRight = 0;
};
SharedButtons g_PrevButtons;

// The top bit tells whether the key is down now; the other bits are masked off because they do
// not.
bool Held(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// Right and bottom edges are outside, as is usual for a RECT: in a client area 640 wide, x = 639
// is in and 640 is not.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT WorkArea() {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace

cParentWindow MainWindowAsParent() {
  cParentWindow parent;
  parent.hWnd = g_MainWindow.Handle();
  VideoGetPosition(parent.nX, parent.nY);
  return parent;
}

POINT ClampIntoWorkArea(POINT position, SIZE size, const RECT& workArea) {
  if (position.x < 0) position.x = 0;
  // With a right edge of 1920, a window 400 wide wanted at 1600 would reach 2000, so it moves back
  // to 1520.
  if (position.x + size.cx >= workArea.right) position.x = workArea.right - size.cx;
  if (position.y < 0) position.y = 0;
  if (position.y + size.cy >= workArea.bottom) position.y = workArea.bottom - size.cy;
  return position;
}

// ---- geometry ----

void cWindow::SetGeometry(int clientWidth, int clientHeight, int minTrackWidth, int minTrackHeight,
                          int maxTrackWidth, int maxTrackHeight, DWORD style, int menu, int toolbar, int statusBar,
                          int, int scrollFlags) {
  m_szInitClient = {clientWidth, clientHeight};
  m_szMinTrack = {minTrackWidth, minTrackHeight};
  m_szMaxTrack = {maxTrackWidth, maxTrackHeight};
  m_dwStyle = style;
  m_bMenu = menu;
  m_bToolbar = toolbar;
  m_bStatusBar = statusBar;
  m_nScrollFlags = scrollFlags;
  // A window built from a resource has no known size yet; OnInitDialog lays it out once the real
  // window can be measured.
  if (!m_bFromResource) Layout();
}

// Computes how much the outer window exceeds its client size on each side, then the outer
// rectangle and the area left for content. Run it again after any change to style, bars, position
// or size, because Resize and OnGetMinMaxInfo use the stored margins.
void cWindow::Layout() {
  RECT e{};
  // WS_CAPTION consists of two bits, so the whole mask is compared; a plain border sets just one
  // of them and has no title bar.
  if ((m_dwStyle & WS_CAPTION) == WS_CAPTION) e.top += GetSystemMetrics(SM_CYCAPTION);
  int frameX = 0, frameY = 0;
  if (m_dwStyle & WS_THICKFRAME) {
    frameX = GetSystemMetrics(SM_CXFRAME);
    frameY = GetSystemMetrics(SM_CYFRAME);
  } else if (m_dwStyle & WS_DLGFRAME) {
    frameX = GetSystemMetrics(SM_CXDLGFRAME);
    frameY = GetSystemMetrics(SM_CYDLGFRAME);
  }
  e.left += frameX;
  e.right += frameX;
  e.top += frameY;
  e.bottom += frameY;
  // A scroll bar counts whether the window style asks for it or the scroll flags do: bit 1 is the
  // horizontal one, bit 2 the vertical one.
  const int hScroll = (m_dwStyle & WS_HSCROLL) || (m_nScrollFlags & 1) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  const int vScroll = (m_dwStyle & WS_VSCROLL) || (m_nScrollFlags & 2) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  e.bottom += hScroll + (m_bStatusBar ? m_nStatusBarHeight : 0);
  e.right += vScroll;
  e.top += m_bToolbar ? m_nToolbarHeight : 0;
  if (m_bMenu) {
    if (m_bFromResource && m_hWnd) {
      RECT window, client;
      GetWindowRect(m_hWnd, &window);
      GetClientRect(m_hWnd, &client);
      // The menu may wrap to several rows, so its height is what remains of the real window: 500
      // outer - 430 client - 22 caption - 8 for both frames = 40.
      e.top += Height(window) - Height(client) - GetSystemMetrics(SM_CYCAPTION) - 2 * frameY;
    } else {
      e.top += GetSystemMetrics(SM_CYMENU);
    }
  }
  m_rcExtra = e;
  // Before the window exists there is no client rectangle to read, so the requested size stands
  // in.
  const LONG clientW = m_hWnd ? Width(m_rcClient) : m_szInitClient.cx;
  const LONG clientH = m_hWnd ? Height(m_rcClient) : m_szInitClient.cy;
  m_rcWindow = {m_ptPos.x, m_ptPos.y, m_ptPos.x + clientW + e.left + e.right, m_ptPos.y + clientH + e.top + e.bottom};
  m_nClientX = 0;
  m_nClientY = m_bToolbar ? m_nToolbarHeight : 0;
  m_nClientW = clientW - vScroll;
  m_nClientH = clientH - m_nClientY - hScroll - (m_bStatusBar ? m_nStatusBarHeight : 0);
}

void cWindow::RecalcClientArea() {
  // The fresh client size has to be read first, since Layout works from m_rcClient.
  if (m_hWnd) GetClientRect(m_hWnd, &m_rcClient);
  Layout();
}

void cWindow::Move(int x, int y) {
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_ptPos = {x, y};
  Layout();
}

void cWindow::Resize(int clientWidth, int clientHeight) {
  // The system expects an outer size: a client width of 640 with frames of 4 on both sides asks
  // for 648. The margins must therefore match the present style.
  SetWindowPos(m_hWnd, nullptr, 0, 0, clientWidth + m_rcExtra.left + m_rcExtra.right,
               clientHeight + m_rcExtra.top + m_rcExtra.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RecalcClientArea();
}

void cWindow::AddStyle(DWORD bits) {
  SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetWindowLongPtrA(m_hWnd, GWL_STYLE) | bits));
  // The style is read back so that m_dwStyle holds what the window really has; the layout follows
  // because style bits decide the margins.
  m_dwStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  RecalcClientArea();
}

void cWindow::RemoveStyle(DWORD bits) {
  // The bits are widened before they are inverted, so a 64-bit value keeps its upper half.
  SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetWindowLongPtrA(m_hWnd, GWL_STYLE) & ~LONG_PTR{bits}));
  m_dwStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  RecalcClientArea();
}

// Needs an anchor window or an anchor control; the window wins when both are set. Without
// centring, the result is the anchor's top left corner.
POINT cWindow::AnchoredPosition(const RECT& window) const {
  RECT anchor{};
  if (m_pAnchorWindow) {
    GetWindowRect(m_pAnchorWindow->m_hWnd, &anchor);
  } else {
    GetWindowRect(m_hAnchorControl, &anchor);
    if (m_bCenterOnAnchor) {
      RECT client;
      // For a control, centring uses its client size, set at the corner of its outer rectangle.
      GetClientRect(m_hAnchorControl, &client);
      anchor.right = anchor.left + Width(client);
      anchor.bottom = anchor.top + Height(client);
    }
  }
  if (!m_bCenterOnAnchor) return {anchor.left, anchor.top};
  // Half the difference in size is added: an anchor at 100 with width 400 puts a window 200 wide
  // at 200. A window larger than its anchor sticks out on both sides.
  return {anchor.left + (Width(anchor) - Width(window)) / 2, anchor.top + (Height(anchor) - Height(window)) / 2};
}

void cWindow::PlaceWindow() {
  RECT window;
  GetWindowRect(m_hWnd, &window);
  POINT at;
  // An anchor goes before a wanted position; with neither, the window stays where the system put
  // it.
  if (m_pAnchorWindow || m_hAnchorControl)
    at = AnchoredPosition(window);
  else if (m_ptWanted.x != kNoPosition || m_ptWanted.y != kNoPosition)
    at = m_ptWanted;
  else
    return;
  at = ClampIntoWorkArea(at, {Width(window), Height(window)}, WorkArea());
  Move(at.x, at.y);
}

void cWindow::OnGetMinMaxInfo(MINMAXINFO* info) const {
  const LONG extraW = m_rcExtra.left + m_rcExtra.right;
  const LONG extraH = m_rcExtra.top + m_rcExtra.bottom;
  // The limits are stored as client sizes, while the system compares outer sizes, so the margins
  // are added.
  info->ptMinTrackSize = {m_szMinTrack.cx + extraW, m_szMinTrack.cy + extraH};
  info->ptMaxTrackSize = {m_szMaxTrack.cx + extraW, m_szMaxTrack.cy + extraH};
}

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
  // A rejected position leaves the window's mouse data and the shared button states as they were.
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
  if (flags & MOUSE_PRESSED) {
    // An edge needs the button down now and up at the last reading: 0 then 1 is a press, and 1
    // then 1 is not.
    m_Mouse.bLeftPressed = left && !g_PrevButtons.bLeft;
    m_Mouse.bRightPressed = right && !g_PrevButtons.bRight;
  }
  if (flags & MOUSE_RELEASED) {
    m_Mouse.bLeftReleased = !left && g_PrevButtons.bLeft;
    m_Mouse.bRightReleased = !right && g_PrevButtons.bRight;
  }
  // Asking for held states alone does not use up an edge. Asking for edges does, for all windows,
  // because the previous states are shared.
  if (flags & (MOUSE_PRESSED | MOUSE_RELEASED)) g_PrevButtons = {left, right};
  return 1;
}

// ---- message processing ----

void cWindow::FirstLayout() {
  if (m_bFirstLayoutDone || !(m_bToolbar || m_bStatusBar)) return;
  // WindowProc tries this at each message, so the layout waits until the bars that were asked for
  // have been created.
  if ((m_bToolbar && !m_hToolbar) || (m_bStatusBar && !m_hStatusBar)) return;
  // Set before the calls below: moving and resizing send messages that come back through
  // WindowProc and would start this again.
  m_bFirstLayoutDone = 1;
  Layout();
  Move(m_ptPos.x, m_ptPos.y);
  if (m_szInitClient.cx > 0 && m_szInitClient.cy > 0) Resize(m_szInitClient.cx, m_szInitClient.cy);
}

int cWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages arrive while the creating call is still running, so the handle is taken from the
  // message and not from that call's result.
  m_hWnd = window;
  // A command handler that makes another command (a control's text set in
  // its change handler) must not run itself again.
  if (message == WM_COMMAND && m_bInCommand) return 0;
  if (m_bTrace && message != WM_GETTEXT) ErrorLogWrite(FormatMessageTrace(m_strName, message, wParam, lParam));
  FirstLayout();
  UpdateMouse(0, MOUSE_HELD | MOUSE_PRESSED | MOUSE_RELEASED);
  return Dispatch(message, wParam, lParam);
}

int cWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // A null handle is how the registry and DoModal see that there is no window any more.
      m_hWnd = nullptr;
      return 1;
    case WM_MOVE: {
      RECT window;
      // The message carries the client area's origin, but m_ptPos is the outer corner, so that is
      // queried.
      GetWindowRect(m_hWnd, &window);
      m_ptPos = {window.left, window.top};
      return 1;
    }
    case WM_SIZE:
      // Comes first, because the status bar is placed with the new client rectangle.
      RecalcClientArea();
      if (m_hToolbar) SendMessageA(m_hToolbar, WM_SIZE, wParam, lParam);
      if (m_hStatusBar) {
        SetWindowPos(m_hStatusBar, nullptr, 0, Height(m_rcClient) - m_nStatusBarHeight, Width(m_rcClient),
                     m_nStatusBarHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(m_hStatusBar, WM_SIZE, wParam, lParam);
      }
      return 1;
    case WM_ACTIVATEAPP:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 1;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return 1;
    case WM_COMMAND:
      // Raised only around the handler. A nested command is turned away in WindowProc before it
      // gets here, so it can't lower the flag early.
      m_bInCommand = 1;
      OnCommand(wParam, lParam);
      m_bInCommand = 0;
      return 1;
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, lParam);
      return 1;
    case WM_LBUTTONDOWN:
      OnLButtonDown(wParam, lParam);
      return 1;
    case WM_RBUTTONDOWN:
      OnRButtonDown(wParam, lParam);
      return 1;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(wParam, lParam);
      return 1;
    case WM_RBUTTONDBLCLK:
      OnRButtonDblClk(wParam, lParam);
      return 1;
    case WM_LBUTTONUP:
      OnLButtonUp(wParam, lParam);
      return 1;
    case WM_RBUTTONUP:
      OnRButtonUp(wParam, lParam);
      return 1;
    default:
      // 0 reports the message as not handled.
      return 0;
  }
}

// ---- registry ----

namespace {

// Removes the first match only and leaves the object itself alone. It returns straight after
// erase, which has invalidated the iterator.
bool RemoveFrom(std::vector<cWindow*>& list, cWindow* window) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it != window) continue;
    list.erase(it);
    return true;
  }
  return false;
}

template <class F>
void ForEachWindow(cWindowRegistry& registry, F f) {
  // Runs over the live lists, so the function passed in must not add or remove entries. Empty
  // entries and windows without a handle are skipped.
  for (auto* list : {&registry.m_Windows, &registry.m_Dialogs})
    for (cWindow* window : *list)
      if (window && window->m_hWnd) f(*window);
}

}  // namespace

void cWindowRegistry::AddDialog(cWindow* dialog) { m_Dialogs.push_back(dialog); }
bool cWindowRegistry::RemoveDialog(cWindow* dialog) { return RemoveFrom(m_Dialogs, dialog); }

void cWindowRegistry::ShowAll(int show) {
  ForEachWindow(*this, [show](cWindow& w) { ShowWindow(w.m_hWnd, show ? SW_SHOW : SW_HIDE); });
}

void cWindowRegistry::EnableAll(int enable) {
  // Works through the style bit, so each window's m_dwStyle and layout are refreshed as well.
  ForEachWindow(*this, [enable](cWindow& w) {
    if (enable)
      w.RemoveStyle(WS_DISABLED);
    else
      w.AddStyle(WS_DISABLED);
  });
}

// ---- dialogs ----

cDialog::~cDialog() {
  // Only a modeless dialog can still be open in the ordinary course; a modal one keeps DoModal
  // from returning until it has closed.
  if (m_bModeless && m_hWnd && IsWindow(m_hWnd)) {
    EndDialog(0);
    if (!m_pRegistry || !m_pRegistry->RemoveDialog(this)) ErrorBox("ウインドウの破棄に失敗！");
  }
  m_Controls.clear();
  // Both scroll bars belong to the dialog; deleting a null pointer does nothing.
  delete m_pHScroll;
  delete m_pVScroll;
}

void cDialog::Init(WORD resourceId, const cParentWindow& parent, int createdFromResource,
                   cWindowRegistry* registry, DLGPROC procedure) {
  // Only stores the settings; the resource is loaded when the dialog is opened.
  m_wResourceId = resourceId;
  m_hParent = parent.hWnd;
  m_ptParent = {parent.nX, parent.nY};
  m_bFromResource = createdFromResource;
  m_pRegistry = registry;
  m_pProc = procedure;
}

void cDialog::Init(WORD resourceId, cWindow* parentWindow, int createdFromResource, cWindowRegistry* registry,
                   DLGPROC procedure) {
  cParentWindow parent;
  // The parent's handle and position are copied here, so a later move of the parent is not
  // followed. No parent window leaves the defaults of cParentWindow.
  if (parentWindow) parent = {parentWindow->m_hWnd, parentWindow->m_ptPos.x, parentWindow->m_ptPos.y};
  Init(resourceId, parent, createdFromResource, registry, procedure);
}

INT_PTR cDialog::DoModal(int flags) {
  // An object can run one window at a time; a second call while it is open returns 0 and changes
  // nothing.
  if (m_hWnd && IsWindow(m_hWnd)) return 0;
  m_nResult = 0;
  m_Controls.clear();
  m_bModeless = 0;
  m_nDoModalFlags = flags;
  // Flag 2 hides the registered windows and flag 4 disables them; 6 does both.
  if (m_pRegistry && (flags & 2)) m_pRegistry->ShowAll(0);
  if (m_pRegistry && (flags & 4)) m_pRegistry->EnableAll(0);
  // Blocks in the system's own message loop until the dialog ends. The last argument is 0, so
  // WM_INITDIALOG brings no object pointer and the procedure has to know its dialog.
  const INT_PTR result = DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(m_wResourceId), m_hParent, m_pProc, 0);
  m_hWnd = nullptr;
  RestoreRegistry();
  return result;
}

void cDialog::RestoreRegistry() {
  // Runs at WM_DESTROY and again when DoModal goes on. Showing or enabling twice does no more than
  // once, and if the dialog could not be created, the second call is the one that brings the
  // windows back.
  if (!m_pRegistry) return;
  if (m_nDoModalFlags & 2) m_pRegistry->ShowAll(1);
  if (m_nDoModalFlags & 4) m_pRegistry->EnableAll(1);
}

void cDialog::EndDialog(INT_PTR result) {
  m_nResult = result;
  // Emptied before the window goes, so that messages sent while it closes find no controls to
  // call.
  m_Controls.clear();
  // A modal dialog must leave through the system's EndDialog, which ends its message loop and
  // hands the result to DoModal; a modeless one has no such loop and is destroyed directly.
  if (m_bModeless)
    DestroyWindow(m_hWnd);
  else
    ::EndDialog(m_hWnd, result);
}

void cDialog::DataToControls() {
  // Writing to a control can raise change notifications at once; the flag marks that time as
  // loading.
  m_bLoading = 1;
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i) CheckedAt(m_Controls, i)->DataToControl();
  m_bLoading = 0;
}

void cDialog::ControlsToData() {
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i) CheckedAt(m_Controls, i)->ControlToData();
}

void cDialog::RefreshLists() {
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i) {
    cControl* control = CheckedAt(m_Controls, i);
    if (IsListKind(control->m_nKind)) control->RefreshList();
  }
}

// Called after the base WindowProc has stored the handle. The order matters: style and position
// are read from the real window, the margins are computed from them, and only then is the window
// placed, since placing it runs Layout again.
int cDialog::OnInitDialog(WPARAM, LPARAM) {
  m_Controls.clear();
  if (m_bModeless && m_pRegistry) m_pRegistry->AddDialog(this);
  // The property is set while the window is subclassed. Subclassing twice would store SubclassProc
  // as its own predecessor and make it call itself without end.
  if (!GetPropA(m_hWnd, kDialogProperty)) Subclass();
  m_dwStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  RECT window;
  if (GetWindowRect(m_hWnd, &window)) m_ptPos = {window.left, window.top};
  RecalcClientArea();
  PlaceWindow();
  if (!m_Hook.Set(m_hWnd, m_bModeless)) ErrorBox("KeyboardHookに失敗!");
  UpdateMouse(0, MOUSE_HELD | MOUSE_PRESSED | MOUSE_RELEASED);
  // Keeps the mouse state from the opening for later comparison. With the cursor outside the
  // client area, m_Mouse still holds its earlier values.
  m_MouseAtInit = m_Mouse;
  return 1;
}

void cDialog::Subclass() {
  // Set before the procedure is exchanged, because SubclassProc finds its object through this
  // property.
  SetPropA(m_hWnd, kDialogProperty, this);
  m_pOldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&cDialog::SubclassProc)));
}

LRESULT cDialog::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<cDialog*>(GetPropA(window, kDialogProperty));
  if (!self || !self->m_pOldProc) return 0;
  // Copied first: the branch below clears the member, yet WM_DESTROY must still be passed on.
  const WNDPROC old = self->m_pOldProc;
  if (message == WM_DESTROY) {
    // The window goes; a later run of the object makes a new one.
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(window, kDialogProperty);
    self->m_pOldProc = nullptr;
  }
  return CallWindowProcA(old, window, message, wParam, lParam);
}

void cDialog::OnCommand(WPARAM wParam, LPARAM) {
  const WORD id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i) {
    cControl* control = CheckedAt(m_Controls, i);
    // A control with the right id but no matching notification does not end the search; the loop
    // goes on to the next one.
    if (control->m_wId != id) continue;
    const int kind = control->m_nKind;
    const bool edit = IsEditKind(kind);
    const bool list = IsListKind(kind);
    if ((edit && code == EN_UPDATE) || (list && code == LBN_SELCHANGE)) {
      control->OnChange();
      break;
    }
    if ((edit && code == EN_KILLFOCUS) || (kind == CTRL_LIST && code == 5)) {
      control->OnKillFocus();
      break;
    }
  }
  // Follows each command, whichever control sent it, so lists can react to changes made elsewhere.
  // AfterCommand runs with the list's painting switched off.
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i) {
    cControl* control = CheckedAt(m_Controls, i);
    if (!IsListKind(control->m_nKind)) continue;
    SendMessageA(control->m_hWnd, WM_SETREDRAW, FALSE, 0);
    control->AfterCommand();
  }
}

// The first control that returns nonzero takes the notification, so the order of m_Controls
// decides.
int cDialog::NotifyControls(WPARAM wParam, LPARAM lParam) {
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i)
    if (CheckedAt(m_Controls, i)->OnNotify(wParam, lParam)) return 1;
  return 0;
}

namespace {

constexpr WPARAM kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;

struct ScrollKey {
  WPARAM key;
  bool vertical;
  WORD code;
};
// The up and down codes have the same values as left and right, so they serve both directions.
// Home and End page horizontally here.
constexpr ScrollKey kScrollKeys[] = {
    {kVkPrior, true, SB_PAGEUP},   {kVkNext, true, SB_PAGEDOWN}, {VK_UP, true, SB_LINEUP},
    {VK_DOWN, true, SB_LINEDOWN},  {kVkHome, false, SB_PAGEUP},  {kVkEnd, false, SB_PAGEDOWN},
    {VK_LEFT, false, SB_LINEUP},   {VK_RIGHT, false, SB_LINEDOWN},
};

HWND BarHandle(const cScrollCtrl* bar) { return bar ? bar->m_hWnd : nullptr; }

}  // namespace

void cDialog::OnKeyDown(WPARAM key, LPARAM lParam) {
  for (const ScrollKey& entry : kScrollKeys) {
    if (entry.key != key) continue;
    HWND bar = BarHandle(entry.vertical ? m_pVScroll : m_pHScroll);
    // Posted, so the scrolling happens after this key has been dealt with. Without a bar the
    // message still goes out with a null handle, and OnScrollMessage then offers it to the
    // controls.
    PostMessageA(m_hWnd, entry.vertical ? WM_VSCROLL : WM_HSCROLL, entry.code, reinterpret_cast<LPARAM>(bar));
  }
  // In a modeless dialog, keys scroll but are not passed to the controls.
  if (m_bModeless) return;
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i)
    CheckedAt(m_Controls, i)->OnKeyDown(key, lParam, cHook::IsCtrlHeld());
}

void cDialog::OnScrollMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  cScrollCtrl* bar = message == WM_HSCROLL ? m_pHScroll : m_pVScroll;
  // A bar is recognised by its handle in lParam. The test for a null handle keeps a message with
  // lParam 0 from matching a bar that has no window.
  if (bar && bar->m_hWnd && lParam == reinterpret_cast<LPARAM>(bar->m_hWnd)) {
    const int old = bar->GetPos();
    int position = old;
    switch (LOWORD(wParam)) {
      case SB_LINEUP: position = old - 1; break;
      case SB_LINEDOWN: position = old + 1; break;
      case SB_PAGEUP: position = old - bar->m_nPage; break;
      // With position 25 and a page of 10 this asks for 35.
      case SB_PAGEDOWN: position = old + bar->m_nPage; break;
      // The message has only 16 bits for the position, so dragging reaches 65535 at most.
      case SB_THUMBTRACK: position = HIWORD(wParam); break;
      case SB_TOP: position = bar->m_nMin; break;
      case SB_BOTTOM: position = bar->m_nMax; break;
      default: break;
    }
    bar->SetPos(position, TRUE);
    // The position is read back, since it may differ from the one requested; painting is needed
    // only when it moved.
    if (bar->GetPos() != old) OnPaint();
  }
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i)
    if (CheckedAt(m_Controls, i)->OnScroll(wParam, lParam)) break;
}

int cDialog::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogProc(window, message, wParam, lParam);
}

int cDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The base step comes first, so the handle and client rectangle below are already up to date.
  // Its result is returned unchanged, even for messages that only the switch handles.
  const int result = cWindow::WindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      RestoreRegistry();
      break;
    case WM_SIZE: {
      const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
      // Each bar gets the full client length in its direction and the system's thickness in the
      // other.
      if (m_pHScroll) m_pHScroll->Place(w, GetSystemMetrics(SM_CYHSCROLL));
      if (m_pVScroll) m_pVScroll->Place(GetSystemMetrics(SM_CXVSCROLL), h);
      break;
    }
    case WM_NOTIFY:
      NotifyControls(wParam, lParam);
      break;
    case WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      break;
    case WM_INITDIALOG:
      OnInitDialog(wParam, lParam);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScrollMessage(message, wParam, lParam);
      break;
    case WM_HOOKKEY:
      // A key from the hook is sent again as an ordinary key message, so both kinds reach
      // OnKeyDown by the same path.
      SendMessageA(window, WM_KEYDOWN, wParam, lParam);
      break;
    default:
      break;
  }
  return result;
}

int cDialog::StandardDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int result = WindowProc(window, message, wParam, lParam);
  if (message == WM_DESTROY) return TRUE;
  if (message == WM_CLOSE) {
    // Closing the window ends a modal dialog with 0, which DoModal then returns. TRUE stops the
    // dialog manager from handling the message itself.
    EndDialog(0);
    return TRUE;
  }
  return result ? TRUE : FALSE;
}
