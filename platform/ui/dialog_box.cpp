/*
 * Runs modal dialogs built from registered templates and answers the Win32 calls made on their
 * windows. DialogBoxParamA copies a template and passes it to RunDialog, which makes the windows,
 * sends WM_INITDIALOG and turns a loop until EndDialog or a WM_QUIT marks the dialog as ended.
 * Messages reach a window through Thunk, which looks up its current procedure. One Toolkit holds
 * the shared state, chiefly the windows by handle and the stack of running dialogs. A dialog must
 * be on that stack before item look-up, focus changes or EndDialog can find it.
 */
#include "platform/ui/dialog_box.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/font.h"
#include "platform/ui/dialog_testing.h"
#include "platform/ui/ui_internal.h"
#include "platform/video/dialog_windows.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/video_window.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

namespace ui {
namespace {

struct Toolkit {
  std::unordered_map<WORD, DlgTemplate> templates;
  // Owns the windows. A Window keeps its address while others come and go; DialogProcedure holds
  // one across a call that may run a nested dialog.
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  // Points at the Dialog locals of RunDialog calls that have not returned yet.
  std::vector<Dialog*> running;  // innermost last
  std::function<void(HWND)> turnHook;
  POINT cursor;
};

// Built on first use, so templates can be registered from static initialisers.
Toolkit& The() {
  static Toolkit toolkit;
  return toolkit;
}

// Every handle made by NewWindow is registered with this procedure. The real one is read from the
// Window at each message, so a replaced procedure takes effect with the next message; a handle
// outside the map gets 0.
LRESULT Thunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w || !w->procedure) return 0;
  return w->procedure(hwnd, message, wParam, lParam);
}

// The default dialog procedure: the template's DLGPROC first, then what the
// window manager does with what it leaves.
LRESULT DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Dialog* d = DialogOf(hwnd);
  Window* w = Find(hwnd);
  if (!d || !w) return 0;
  const INT_PTR handled = d->procedure ? d->procedure(hwnd, message, wParam, lParam) : FALSE;
  // Returned even when FALSE: RunDialog reads it as the answer about the focus.
  if (message == WM_INITDIALOG) return handled;
  if (handled) return handled;
  switch (message) {
    case WM_CLOSE: {
      // Closing is only a click on Cancel: the dialog stays open unless its procedure ends it.
      // Without an IDCANCEL control the command still goes out, with a null lParam.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      MarkDirty(hwnd);
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return ControlProcedure(hwnd, message, wParam, lParam);
    default: return 0;
  }
}

DWORD ImpliedStyle(DlgControlKind kind) {
  constexpr DWORD kBorderedScroll = WS_BORDER | WS_VSCROLL;
  switch (kind) {
    case DlgControlKind::kEdit: return WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    case DlgControlKind::kListBox: return WS_TABSTOP | kBorderedScroll;
    default: return IsTabStopKind(kind) ? WS_TABSTOP : 0;
  }
}

HWND NewWindow(WNDPROC procedure) {
  auto w = std::make_unique<Window>();
  HWND hwnd = CreateWindowHandle(Thunk, nullptr);
  w->hwnd = hwnd;
  w->procedure = procedure;
  The().windows.emplace(hwnd, std::move(w));
  return hwnd;
}

void MakeControls(Dialog& d) {
  for (const DlgItemTemplate& item : d.source.items) {
    HWND hwnd = NewWindow(ControlProcedure);
    Window& c = *Find(hwnd);
    c.dialog = d.hwnd;
    c.kind = item.kind;
    c.id = item.id;
    c.text = item.text;
    c.style = item.style | ImpliedStyle(item.kind);
    // The far edges are converted themselves, not added up from a converted size, so items that
    // meet in dialog units also meet in pixels, however the conversion rounds.
    c.rect = RECT{DuToPxX(item.x), DuToPxY(item.y), DuToPxX(item.x + item.cx), DuToPxY(item.y + item.cy)};
    d.controls.push_back(hwnd);
  }
}

// Centred in the work area: the framework places the dialog itself afterwards.
RECT InitialRect(const DlgTemplate& source) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int width = DuToPxX(source.cx) + 2 * FrameOf(source.style);
  const int height = DuToPxY(source.cy) + 2 * FrameOf(source.style) + CaptionOf(source.style);
  // A work area from 0 to 1024 and a width of 400 give x = 312; a width of 1100 gives -38.
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  return RECT{x, y, x + width, y + height};
}

HWND FirstTabStop(Dialog& d) {
  for (HWND c : d.controls) {
    const Window* w = Find(c);
    if ((w->style & WS_TABSTOP) && !(w->style & WS_DISABLED) && (w->style & WS_VISIBLE)) return c;
  }
  return nullptr;
}

void OpenPicture(Dialog& d) {
  Window& w = *Find(d.hwnd);
  if (IsAutomationMode()) return;
  if (VideoIsFullscreen()) {
    d.overlay = true;
    return;
  }
  d.video = VideoCreateDialogWindow(w.text.c_str(), w.rect.left, w.rect.top, WindowWidth(w), WindowHeight(w));
}

void ClosePicture(Dialog& d) {
  if (d.video) VideoDestroyDialogWindow(d.video);
  d.video = nullptr;
  if (d.overlay) VideoEndOverlay();
}

}  // namespace

void DispatchPosted() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the program's own loop; a modal run ends on it, each in turn.
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Only the innermost run ends here. The quit posted again is still waiting when the next
      // outer loop drains its messages, and ends that one too.
      if (Dialog* d = TopDialog()) {
        d->ended = true;
        d->result = 0;
      }
      // Going round again would fetch the quit just posted, without end.
      return;
    }
    DispatchMessageA(&msg);
  }
}

namespace {

// One turn: injected events (each followed by what it posted), SDL events,
// posted messages, the picture, the turn hook.
bool RunTurn(Dialog& d) {
  // True asks for another turn at once; false lets RunModalLoop sleep until an event comes.
  bool busy = false;
  while (!d.injected.empty() && !d.ended) {
    Turn next = std::move(d.injected.front());
    // Off the queue before it runs, so the event itself may queue more.
    d.injected.pop_front();
    next();
    DispatchPosted();
    busy = true;
  }
  if (d.ended) return true;
  VideoPumpEvents();
  DispatchPosted();
  if (d.ended) return true;
  if (d.dirty) PresentDialog(d);
  // The main window behind a dialog of its own still repaints when exposed.
  if (!d.overlay) VideoPresentPending();
  if (The().turnHook) {
    // With a hook set, a turn that gets this far counts as busy, so the loop does not sleep.
    The().turnHook(d.hwnd);
    busy = true;
  }
  return busy;
}

void RunModalLoop(Dialog& d) {
  if (IsAutomationMode()) PlayAutomation(d);
  while (!d.ended) {
    if (!RunTurn(d) && !d.ended) VideoWaitEvents();
  }
}

// WM_DESTROY while the dialog still counts as running, so that its
// procedure and the controls' (subclassed) procedures all get it; the dialog
// first, as the window manager destroys a parent before its children.
void ForgetWindows(Dialog& d) {
  DestroyWindow(d.hwnd);
  for (HWND c : d.controls) {
    DestroyWindow(c);
    // Erased only after DestroyWindow, because Thunk needs the entry to deliver WM_DESTROY.
    The().windows.erase(c);
  }
  The().windows.erase(d.hwnd);
}

}  // namespace

Window* Find(HWND window) {
  auto it = The().windows.find(window);
  return it == The().windows.end() ? nullptr : it->second.get();
}

// Takes a control's handle or the dialog's own, whose Window names itself as its dialog. Null once
// the dialog has left the running stack, or before it is on it.
Dialog* DialogOf(HWND window) {
  const Window* w = Find(window);
  if (!w) return nullptr;
  for (Dialog* d : The().running)
    if (d->hwnd == w->dialog) return d;
  return nullptr;
}

Dialog* TopDialog() { return The().running.empty() ? nullptr : The().running.back(); }

LRESULT Notify(Window& control, WORD code) {
  return SendMessageA(control.dialog, WM_COMMAND, MAKEWPARAM(control.id, code), reinterpret_cast<LPARAM>(control.hwnd));
}

void MarkDirty(HWND window) {
  if (Dialog* d = DialogOf(window)) d->dirty = true;
}

INT_PTR RunDialog(const DlgTemplate& source, HWND parent, DLGPROC procedure, LPARAM initParam) {
  Dialog d;
  d.procedure = procedure;
  d.source = source;
  d.hwnd = NewWindow(DialogProcedure);
  Window& w = *Find(d.hwnd);
  w.dialog = d.hwnd;
  w.isDialog = true;
  w.text = source.caption;
  w.style = source.style;
  w.rect = InitialRect(source);
  w.parent = parent;
  MakeControls(d);
  d.font = CreateFontA(kFontCell, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, source.fontFace.c_str());
  // Must come before WM_INITDIALOG: DialogProcedure finds the dialog through this stack and would
  // drop the message.
  The().running.push_back(&d);
  InstallEventRouting(true);
  HWND first = FirstTabStop(d);
  const bool focusFirst = SendMessageA(d.hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) != 0;
  // FALSE keeps the focus the dialog set; one that set none is activated
  // with its first tab stop focused, as TRUE asks.
  if (first && !d.ended && (focusFirst || !d.focus)) FocusControl(d, first, true);
  // Shown once it has placed and named itself.
  if (!d.ended) OpenPicture(d);
  if (!d.ended) RunModalLoop(d);
  // Also reached when WM_INITDIALOG ended the dialog and no picture was opened.
  ClosePicture(d);
  ForgetWindows(d);
  The().running.pop_back();
  // Routing stays on while an outer dialog is still running.
  InstallEventRouting(!The().running.empty());
  if (d.font) DeleteObject(d.font);
  if (Dialog* outer = TopDialog()) outer->dirty = true;
  return d.result;
}

POINT& Cursor() { return The().cursor; }

}  // namespace ui

using namespace ui;

void RegisterDialogTemplate(const DlgTemplate& dialogTemplate) { The().templates[dialogTemplate.id] = dialogTemplate; }

INT_PTR DialogBoxParamA(HINSTANCE, const char* templateName, HWND parent, DLGPROC procedure, LPARAM initParam) {
  // The name is a number carried in a pointer, never read as a string; its low 16 bits are the
  // template id.
  const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(templateName));
  auto it = The().templates.find(id);
  if (it == The().templates.end()) return -1;
  const DlgTemplate source = it->second;  // a dialog may register templates while it runs
  return RunDialog(source, parent, procedure, initParam);
}

// Only sets the result and a flag: the windows live on until the modal loop notices. A control's
// handle is refused, and a second call replaces the first result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* w = Find(dialog);
  Dialog* d = DialogOf(dialog);
  if (!w || !w->isDialog || !d) return FALSE;
  d->ended = true;
  d->result = result;
  return TRUE;
}

void SetDialogTurnHook(std::function<void(HWND dialog)> hook) { The().turnHook = std::move(hook); }

HWND GetDlgItem(HWND dialog, int id) {
  Dialog* d = DialogOf(dialog);
  if (!d) return nullptr;
  // Ids compare as 16 bits, so -1 looks for 65535. Of several controls with one id, the first in
  // template order wins.
  for (HWND c : d->controls)
    if (Find(c)->id == static_cast<WORD>(id)) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  const Window* w = Find(control);
  return w && !w->isDialog ? w->id : 0;
}

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, buffer, size));
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

int GetWindowTextA(HWND window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so the caller has a valid string even if nothing answers WM_GETTEXT.
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetWindowTextA(HWND window, const char* text) {
  if (!Find(window)) return FALSE;
  SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = Find(window);
  if (!w) return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  SetWindowLongPtrA(window, GWL_STYLE, enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED));
  // Sent only on a change: enabling a disabled window compares 1 with 0 and sends, disabling it
  // again compares 1 with 1 and does not.
  if (wasDisabled != !enable) SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL ShowWindow(HWND window, int command) {
  Window* w = Find(window);
  if (!w) return FALSE;
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  // Every command but SW_HIDE simply shows the window.
  if (command == SW_HIDE)
    w->style &= ~WS_VISIBLE;
  else
    w->style |= WS_VISIBLE;
  MarkDirty(window);
  return wasVisible;
}

HWND SetFocus(HWND window) {
  Dialog* d = DialogOf(window);
  if (!d) return nullptr;
  HWND before = d->focus;
  FocusControl(*d, window == d->hwnd ? nullptr : window, false);
  return before;
}

HWND GetFocus() {
  Dialog* d = TopDialog();
  // With no control focused this gives the dialog itself, where SetFocus returns null as the
  // previous focus.
  return d ? (d->focus ? d->focus : d->hwnd) : nullptr;
}

HWND GetActiveWindow() {
  Dialog* d = TopDialog();
  return d ? d->hwnd : nullptr;
}
