/*
 * Runs a template dialog as a window object and spreads its messages over the attached controls.
 * Init stores the resource id, parent and registry; DoModal then runs the dialog, and
 * WM_INITDIALOG leads to OnInitDialog, which subclasses the window and sets the key hook. Later
 * messages go through DialogProc, which hands keys, notifications and scrolling to the controls in
 * m_Controls. That list is emptied by OnInitDialog and again by EndDialog, so controls have to be
 * added after the first and their values read back before the second.
 */
#include "app/dialog_window.h"

#include "app/main_window.h"
#include "app/window_registry.h"
#include "core/checked_access.h"
#include "core/error_box.h"
#include "platform/input/virtual_keys.h"
#include "platform/video/video_window.h"
#include "platform/win/message_queue.h"

namespace {

constexpr const char* kDialogProperty = "DLG_CLASS";

}  // namespace

cParentWindow MainWindowAsParent() {
  cParentWindow parent;
  parent.hWnd = g_MainWindow.Handle();
  VideoGetPosition(parent.nX, parent.nY);
  return parent;
}

cDialog::~cDialog() {
  // A modal dialog has no window left to close once DoModal has returned. A modeless one must also
  // leave the registry, which would otherwise keep a pointer to a dead object.
  if (m_bModeless && m_hWnd && IsWindow(m_hWnd)) {
    EndDialog(0);
    if (!m_pRegistry || !m_pRegistry->RemoveDialog(this)) ErrorBox("ウインドウの破棄に失敗！");
  }
  m_Controls.clear();
  // The scroll bars belong to the dialog, while the controls in the list are only pointed at and
  // are not deleted.
  delete m_pHScroll;
  delete m_pVScroll;
}

void cDialog::Init(WORD resourceId, const cParentWindow& parent, int createdFromResource, cWindowRegistry* registry,
                   DLGPROC procedure) {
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
  if (parentWindow) parent = {parentWindow->m_hWnd, parentWindow->m_ptPos.x, parentWindow->m_ptPos.y};
  Init(resourceId, parent, createdFromResource, registry, procedure);
}

INT_PTR cDialog::DoModal(int flags) {
  // A call while the window is still up does nothing; its 0 looks the same to the caller as a
  // dialog ended with 0.
  if (m_hWnd && IsWindow(m_hWnd)) return 0;
  m_nResult = 0;
  m_Controls.clear();
  m_bModeless = 0;
  m_nDoModalFlags = flags;
  // Flags of 6 ask for both steps. They are kept in m_nDoModalFlags so that RestoreRegistry undoes
  // exactly what was done here.
  if (m_pRegistry && (flags & 2)) m_pRegistry->ShowAll(0);
  if (m_pRegistry && (flags & 4)) m_pRegistry->EnableAll(0);
  const INT_PTR result = DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(m_wResourceId), m_hParent, m_pProc, 0);
  m_hWnd = nullptr;
  // WM_DESTROY has already done this for a dialog that had a window; the repeat also covers one
  // that could not be created.
  RestoreRegistry();
  return result;
}

void cDialog::RestoreRegistry() {
  if (!m_pRegistry) return;
  if (m_nDoModalFlags & 2) m_pRegistry->ShowAll(1);
  if (m_nDoModalFlags & 4) m_pRegistry->EnableAll(1);
}

void cDialog::EndDialog(INT_PTR result) {
  m_nResult = result;
  // Emptied before the window goes, so messages raised by its destruction, such as a lost focus,
  // find no control.
  m_Controls.clear();
  if (m_bModeless)
    DestroyWindow(m_hWnd);
  else
    ::EndDialog(m_hWnd, result);
}

void cDialog::DataToControls() {
  // Filling a control can raise notifications. While the flag is set ControlToData stores nothing,
  // so a half-filled dialog cannot overwrite the variables.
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

int cDialog::OnInitDialog(WPARAM, LPARAM) {
  m_Controls.clear();
  if (m_bModeless && m_pRegistry) m_pRegistry->AddDialog(this);
  // Without this test a second WM_INITDIALOG would store SubclassProc as its own old procedure,
  // and it would then call itself without end.
  if (!GetPropA(m_hWnd, kDialogProperty)) Subclass();
  m_dwStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  RECT window;
  if (GetWindowRect(m_hWnd, &window)) m_ptPos = {window.left, window.top};
  RecalcClientArea();
  PlaceWindow();
  if (!m_Hook.Set(m_hWnd, m_bModeless)) ErrorBox("KeyboardHookに失敗!");
  UpdateMouse(0, MOUSE_HELD | MOUSE_PRESSED | MOUSE_RELEASED);
  m_MouseAtInit = m_Mouse;
  return 1;
}

void cDialog::Subclass() {
  SetPropA(m_hWnd, kDialogProperty, this);
  m_pOldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&cDialog::SubclassProc)));
}

LRESULT cDialog::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<cDialog*>(GetPropA(window, kDialogProperty));
  if (!self || !self->m_pOldProc) return 0;
  // Copied before WM_DESTROY clears the member, since that message still has to be passed on
  // below.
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
  // The size is read again on each pass, because a handler may end the dialog and so empty the
  // list.
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i) {
    cControl* control = CheckedAt(m_Controls, i);
    if (control->m_wId != id) continue;
    const int kind = control->m_nKind;
    const bool edit = IsEditKind(kind);
    const bool list = IsListKind(kind);
    // The break leaves only this search; the loop over the lists below still runs. A control with
    // the right id but another code lets the search go on.
    if ((edit && code == EN_UPDATE) || (list && code == LBN_SELCHANGE)) {
      control->OnChange();
      break;
    }
    if ((edit && code == EN_KILLFOCUS) || (kind == CTRL_LIST && code == 5)) {
      control->OnKillFocus();
      break;
    }
  }
  // Lists get AfterCommand after any command, whichever control sent it.
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i) {
    cControl* control = CheckedAt(m_Controls, i);
    if (!IsListKind(control->m_nKind)) continue;
    SendMessageA(control->m_hWnd, WM_SETREDRAW, FALSE, 0);
    control->AfterCommand();
  }
}

int cDialog::NotifyControls(WPARAM wParam, LPARAM lParam) {
  // The first control that answers nonzero ends the round, so the order of the list decides who is
  // asked.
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
// Up, Down and the page keys move the vertical bar; Left, Right, Home and End move the horizontal
// one, with Home and End as its page keys.
constexpr ScrollKey kScrollKeys[] = {
    {kVkPrior, true, SB_PAGEUP},  {kVkNext, true, SB_PAGEDOWN},   {VK_UP, true, SB_LINEUP},
    {VK_DOWN, true, SB_LINEDOWN}, {kVkHome, false, SB_PAGEUP},    {kVkEnd, false, SB_PAGEDOWN},
    {VK_LEFT, false, SB_LINEUP},  {VK_RIGHT, false, SB_LINEDOWN},
};

HWND BarHandle(const cScrollCtrl* bar) { return bar ? bar->m_hWnd : nullptr; }

}  // namespace

void cDialog::OnKeyDown(WPARAM key, LPARAM lParam) {
  for (const ScrollKey& entry : kScrollKeys) {
    if (entry.key != key) continue;
    // Carries the bar's handle, so OnScrollMessage treats the key like a click on the bar. Without
    // a bar the handle is null: no position changes, but the controls still get OnScroll.
    HWND bar = BarHandle(entry.vertical ? m_pVScroll : m_pHScroll);
    PostMessageA(m_hWnd, entry.vertical ? WM_VSCROLL : WM_HSCROLL, entry.code, reinterpret_cast<LPARAM>(bar));
  }
  if (m_bModeless) return;
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i)
    CheckedAt(m_Controls, i)->OnKeyDown(key, lParam, cHook::IsCtrlHeld());
}

void cDialog::OnScrollMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  cScrollCtrl* bar = message == WM_HSCROLL ? m_pHScroll : m_pVScroll;
  // The handle in lParam tells this bar's messages from those of other scroll bars, which go only
  // to the controls.
  if (bar && bar->m_hWnd && lParam == reinterpret_cast<LPARAM>(bar->m_hWnd)) {
    const int old = bar->GetPos();
    int position = old;
    // The position asked for may lie outside the range, as SetPos clamps it. With a range of 0 to
    // 99, a page of 10 and position 85, SB_PAGEDOWN asks for 95 and gets 90; a second one asks for
    // 100, gets 90 again and causes no repaint.
    switch (LOWORD(wParam)) {
      case SB_LINEUP: position = old - 1; break;
      case SB_LINEDOWN: position = old + 1; break;
      case SB_PAGEUP: position = old - bar->m_nPage; break;
      case SB_PAGEDOWN: position = old + bar->m_nPage; break;
      // The message holds 16 bits of position, so dragging cannot report more than 65535.
      case SB_THUMBTRACK: position = HIWORD(wParam); break;
      case SB_TOP: position = bar->m_nMin; break;
      case SB_BOTTOM: position = bar->m_nMax; break;
      default: break;
    }
    bar->SetPos(position, TRUE);
    if (bar->GetPos() != old) OnPaint();
  }
  for (int i = 0; i < static_cast<int>(m_Controls.size()); ++i)
    if (CheckedAt(m_Controls, i)->OnScroll(wParam, lParam)) break;
}

int cDialog::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogProc(window, message, wParam, lParam);
}

int cDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class goes first and its result is the one returned; what the handlers below return
  // is not used.
  const int result = cWindow::WindowProc(window, message, wParam, lParam);
  switch (message) {
    // The other windows are shown and enabled again while this one is still being destroyed,
    // before DoModal gets control back.
    case WM_DESTROY: RestoreRegistry(); break;
    case WM_SIZE: {
      const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
      if (m_pHScroll) m_pHScroll->Place(w, GetSystemMetrics(SM_CYHSCROLL));
      if (m_pVScroll) m_pVScroll->Place(GetSystemMetrics(SM_CXVSCROLL), h);
      break;
    }
    case WM_NOTIFY: NotifyControls(wParam, lParam); break;
    case WM_KEYDOWN: OnKeyDown(wParam, lParam); break;
    case WM_INITDIALOG: OnInitDialog(wParam, lParam); break;
    case WM_HSCROLL:
    case WM_VSCROLL: OnScrollMessage(message, wParam, lParam); break;
    // A key from the hook is sent to the window as WM_KEYDOWN, so it passes through the window's
    // procedure and reaches OnKeyDown like an ordinary key.
    case WM_HOOKKEY: SendMessageA(window, WM_KEYDOWN, wParam, lParam); break;
    default: break;
  }
  return result;
}

int cDialog::StandardDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int result = WindowProc(window, message, wParam, lParam);
  // WM_DESTROY and WM_CLOSE count as handled whatever WindowProc returned. Closing ends the dialog
  // with 0 and stores nothing from the controls.
  if (message == WM_DESTROY) return TRUE;
  if (message == WM_CLOSE) {
    EndDialog(0);
    return TRUE;
  }
  return result ? TRUE : FALSE;
}
