// Keys, typed text, compositions and the mouse reaching a dialog: the
// keyboard hooks first, then the dialog's own keys (Tab, Return, Escape,
// arrows in a radio group), then the focused control.
#include <SDL.h>

#include <algorithm>
#include <list>

#include "platform/ui/dialog_testing.h"
#include "platform/ui/ui_internal.h"
#include "platform/video/dialog_windows.h"
#include "platform/video/key_codes.h"
#include "platform/win/codepage.h"

namespace ui {
namespace {

// Key data as Windows packs it: a repeat count of 1 in the low bits, bit 30 when the key was
// already down, bit 31 when it is being released.
constexpr LPARAM kPressData = 1;
constexpr LPARAM kRepeatData = static_cast<LPARAM>(1u | 1u << 30);
constexpr LPARAM kReleaseData = static_cast<LPARAM>(1u | 1u << 30 | 1u << 31);

struct Hook {
  HOOKPROC procedure;
};

// Newest first, as the chain calls them.
std::list<Hook>& Hooks() {
  // A list, because the address of an element is the handle given to the caller and must hold
  // while other hooks come and go.
  static std::list<Hook> hooks;
  return hooks;
}

// Calls the newest hook alone; an older one runs if that hook passes the key on through
// CallNextHookEx. The result is ignored, so a hook cannot hold a key back from the dialog.
void CallHooks(WPARAM virtualKey, LPARAM keyData) {
  if (Hooks().empty()) return;
  Hooks().front().procedure(HC_ACTION, virtualKey, keyData);
}

Window* Focused(Dialog& d) { return d.focus ? Find(d.focus) : nullptr; }

bool IsEdit(const Window* w) { return w && w->kind == DlgControlKind::kEdit; }

bool IsPushButton(const Window* w) {
  return w && (w->kind == DlgControlKind::kPushButton || w->kind == DlgControlKind::kDefPushButton);
}

bool Usable(const Window& w) { return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED); }

// A radio stands for its group in the tab order when it is the checked one
// (or the first when none is).
bool IsTabStop(Dialog& d, HWND control) {
  const Window& w = *Find(control);
  if (!(w.style & WS_TABSTOP) || !Usable(w)) return false;
  if (w.kind != DlgControlKind::kAutoRadioButton) return true;
  const auto group = GroupOf(d, control);
  const bool anyChecked = std::any_of(group.begin(), group.end(), [](HWND r) { return Find(r)->checked; });
  // With three radios and the second checked, Tab stops at the second alone; with none checked, at
  // the first.
  return w.checked || (!anyChecked && group.front() == control);
}

// A focused push button takes Return ahead of the one marked as default. Null when there is
// neither.
HWND DefaultButton(Dialog& d) {
  if (IsPushButton(Focused(d))) return d.focus;
  for (HWND c : d.controls)
    if (Find(c)->kind == DlgControlKind::kDefPushButton) return c;
  return nullptr;
}

void SendCommand(Dialog& d, WORD id, HWND control) {
  // A hidden or disabled button blocks its command, but a null control does not: Return and Escape
  // work in dialogs that have no such button.
  if (control && !Usable(*Find(control))) return;
  SendMessageA(d.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void PressReturn(Dialog& d) {
  Window* f = Focused(d);
  if (IsEdit(f) && !f->composition.empty()) {
    // The input method delivers the finished text as typed text.
    SendMessageA(f->hwnd, WM_IME_COMMIT, 0, 0);
    return;
  }
  // In a list, Return counts as a double click on the list and does not reach the default button.
  if (f && f->kind == DlgControlKind::kListBox) {
    Notify(*f, LBN_DBLCLK);
    return;
  }
  HWND button = DefaultButton(d);
  SendCommand(d, button ? Find(button)->id : static_cast<WORD>(IDOK), button);
}

void PressEscape(Dialog& d) {
  Window* f = Focused(d);
  // During a composition Escape ends the composition and leaves the dialog open; a further press
  // then cancels.
  if (IsEdit(f) && !f->composition.empty()) {
    SendMessageA(f->hwnd, WM_IME_COMMIT, 0, 0);
    return;
  }
  SendCommand(d, IDCANCEL, GetDlgItem(d.hwnd, IDCANCEL));
}

// Arrows move the choice within a radio group, as the dialog manager does.
bool MoveInGroup(Dialog& d, WPARAM key) {
  Window* f = Focused(d);
  if (!f || f->kind != DlgControlKind::kAutoRadioButton) return false;
  if (key != VK_UP && key != VK_DOWN && key != VK_LEFT && key != VK_RIGHT) return false;
  auto group = GroupOf(d, f->hwnd);
  // Hidden and disabled radios are passed over. The focused one is kept in any case, since its
  // place is looked up next.
  std::erase_if(group, [f](HWND r) { return r != f->hwnd && !Usable(*Find(r)); });
  const auto at = std::find(group.begin(), group.end(), f->hwnd) - group.begin();
  const auto n = static_cast<std::ptrdiff_t>(group.size());
  // A step of n - 1 is one step back without going negative: from 0 in a group of 3, (0 + 2) % 3
  // is 2, the last one.
  const std::ptrdiff_t step = key == VK_UP || key == VK_LEFT ? n - 1 : 1;
  HWND next = group[static_cast<std::size_t>((at + step) % n)];
  FocusControl(d, next, false);
  ChooseRadio(d, next);
  // The dialog hears of the new choice as if the radio had been clicked.
  Notify(*Find(next), BN_CLICKED);
  return true;
}

// Tab, Return, Escape and the arrows in a radio group are used up here, so the focused control
// gets no WM_KEYDOWN for them.
void DialogKey(Dialog& d, WPARAM key, bool shift) {
  switch (key) {
    case VK_TAB: MoveFocus(d, shift); return;
    case VK_RETURN: PressReturn(d); return;
    case VK_ESCAPE: PressEscape(d); return;
    default: break;
  }
  if (MoveInGroup(d, key)) return;
  if (d.focus) SendMessageA(d.focus, WM_KEYDOWN, key, kPressData);
}

// ---- the mouse ----

// False for a window the dialog is not in (an outer dialog's, or the main
// window's behind a dialog of its own).
bool ScreenPoint(Dialog& d, Uint32 windowId, int x, int y, POINT& screen) {
  if (d.video && windowId == VideoDialogWindowId(d.video)) {
    const Window& w = *Find(d.hwnd);
    // SDL counts from the corner of the dialog's own window, so the window's position is added to
    // reach screen coordinates.
    screen = POINT{w.rect.left + x, w.rect.top + y};
    return true;
  }
  // The call turns x and y into frame coordinates in place. For an overlay these serve as the
  // screen coordinates. `screen` keeps its old value when the answer is false.
  if (!d.overlay || !VideoMainWindowPointToFrame(windowId, x, y)) return false;
  screen = POINT{x, y};
  return true;
}

// Searches from the last control to the first, so the later of two overlapping ones wins. Group
// boxes are passed over, or they would catch clicks meant for the controls inside. Disabled
// controls are returned, so callers must test for them; `local` has a meaning only when a control
// is found.
HWND ControlAt(Dialog& d, POINT screen, POINT& local) {
  const POINT origin = ClientOrigin(*Find(d.hwnd));
  for (auto it = d.controls.rbegin(); it != d.controls.rend(); ++it) {
    const Window& c = *Find(*it);
    if (!(c.style & WS_VISIBLE) || c.kind == DlgControlKind::kGroupBox) continue;
    local = POINT{screen.x - origin.x - c.rect.left, screen.y - origin.y - c.rect.top};
    if (local.x >= 0 && local.y >= 0 && local.x < c.rect.right - c.rect.left && local.y < c.rect.bottom - c.rect.top)
      return *it;
  }
  return nullptr;
}

// x goes into the low word and y into the high one. A negative value keeps its 16-bit pattern, -3
// as 0xFFFD, so the receiver must read each word as signed.
LPARAM PointParam(POINT p) { return static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

void MousePress(Dialog& d, POINT screen, bool twice) {
  POINT local;
  HWND c = ControlAt(d, screen, local);
  if (!c || !Usable(*Find(c))) return;
  // The focus moves before the button message is sent, so the control already has it when it
  // handles the press.
  if (IsTabStopKind(Find(c)->kind)) FocusControl(d, c, false);
  // Remembered so that the release goes to the same control, wherever the mouse is by then.
  d.capture = c;
  SendMessageA(c, twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, 0, PointParam(local));
}

void MouseRelease(Dialog& d, POINT screen) {
  HWND c = d.capture;
  // Cleared before the message goes out, as its handler may run code that looks at the capture or
  // ends the dialog.
  d.capture = nullptr;
  if (!c || !Find(c)) return;
  RECT r;
  GetWindowRect(c, &r);
  // The point may lie outside the control, even at negative coordinates, when the mouse was
  // dragged off before the release.
  SendMessageA(c, WM_LBUTTONUP, 0, PointParam(POINT{screen.x - r.left, screen.y - r.top}));
}

// Scrolls the list under the mouse, focused or not, three lines for each wheel step. Positive
// steps scroll up.
void MouseWheel(Dialog& d, int steps) {
  POINT local;
  HWND c = ControlAt(d, Cursor(), local);
  if (!c || Find(c)->kind != DlgControlKind::kListBox) return;
  for (int i = 0; i < std::abs(steps) * 3; ++i) SendMessageA(c, WM_VSCROLL, steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

bool OnMouse(Dialog& d, const SDL_Event& e) {
  switch (e.type) {
    // A point that is not in the dialog leaves the stored cursor as it was. The event still counts
    // as handled, here and for the buttons below.
    case SDL_MOUSEMOTION: ScreenPoint(d, e.motion.windowID, e.motion.x, e.motion.y, Cursor()); return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!ScreenPoint(d, e.button.windowID, e.button.x, e.button.y, Cursor())) return true;
      if (e.button.button != SDL_BUTTON_LEFT) return true;
      if (e.type == SDL_MOUSEBUTTONUP)
        MouseRelease(d, Cursor());
      else
        MousePress(d, Cursor(), e.button.clicks >= 2);
      return true;
    }
    case SDL_MOUSEWHEEL: MouseWheel(d, e.wheel.y); return true;
    default: return false;
  }
}

bool OnWindowEvent(Dialog& d, const SDL_WindowEvent& e) {
  int x = 0, y = 0;
  // Called here only to learn whether the event belongs to the main window; the converted point is
  // not used.
  if (VideoMainWindowPointToFrame(e.windowID, x, y)) {
    if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) d.dirty = true;
    return false;  // the main window still moves, resizes and defers its close
  }
  // Closing the window only sends WM_CLOSE, and the dialog's procedure decides what follows.
  if (d.video && e.windowID == VideoDialogWindowId(d.video) && e.event == SDL_WINDOWEVENT_CLOSE)
    SendMessageA(d.hwnd, WM_CLOSE, 0, 0);
  d.dirty = true;
  return true;
}

// Input goes to the top dialog alone, which keeps the windows behind it from reacting. False hands
// the event back to the main program's handling.
bool RouteEvent(const SDL_Event& e) {
  Dialog* d = TopDialog();
  if (!d) return false;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Zero stands for a key without a virtual key code. Such a key does nothing but is still
      // used up.
      const WPARAM key = VideoVirtualKeyOfEvent(e);
      if (key && e.type == SDL_KEYDOWN) PressKey(*d, key, (e.key.keysym.mod & KMOD_SHIFT) != 0, e.key.repeat != 0);
      if (key && e.type == SDL_KEYUP) ReleaseKey(*d, key);
      return true;
    }
    case SDL_TEXTINPUT: TypeText(*d, e.text.text); return true;
    case SDL_TEXTEDITING: SetComposition(*d, e.edit.text); return true;
    case SDL_WINDOWEVENT: return OnWindowEvent(*d, e.window);
    default: return OnMouse(*d, e);
  }
}

// Splits UTF-8 into characters (a broken byte stands alone).
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size();) {
    // Bytes of the form 10xxxxxx continue a character, so 61 C3 A9 splits into one of one byte and
    // one of two.
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

// The CP932 form of the characters CP932 can hold.
std::string Representable(const std::string& utf8) {
  std::string out;
  // Converted one character at a time, so one that CP932 lacks is left out without losing the
  // rest. Control characters below 0x20 are left out as well.
  for (const std::string& c : Characters(utf8)) {
    std::string bytes;
    if (Utf8ToCp932(c, bytes) && !bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x20) out += bytes;
  }
  return out;
}

}  // namespace

void PressKey(Dialog& d, WPARAM virtualKey, bool shift, bool repeat) {
  // Set for the length of this call, so that hooks and message handlers can ask for the shift
  // state.
  ShiftHeld() = shift;
  CallHooks(virtualKey, repeat ? kRepeatData : kPressData);
  // A hook may have ended the dialog or destroyed its window, so both are tested before the key
  // goes on.
  if (!d.ended && Find(d.hwnd)) DialogKey(d, virtualKey, shift);
  ShiftHeld() = false;
}

void ReleaseKey(Dialog& d, WPARAM virtualKey) {
  CallHooks(virtualKey, kReleaseData);
  if (!d.ended && d.focus) SendMessageA(d.focus, WM_KEYUP, virtualKey, kReleaseData);
}

void TypeText(Dialog& d, const std::string& utf8) {
  Window* f = Focused(d);
  if (!IsEdit(f)) return;
  // Finished text takes the place of the composition, which would otherwise still be drawn beside
  // it.
  f->composition.clear();
  const std::string text = Representable(utf8);
  for (int i = 0; i < static_cast<int>(text.size());) {
    const int end = NextCharEnd(text, i);
    WPARAM code = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    // A two-byte character travels as one code with its lead byte on top: 0x82 and 0xA0 become
    // 0x82A0.
    if (end - i == 2) code = code << 8 | static_cast<unsigned char>(text[static_cast<std::size_t>(i) + 1]);
    SendMessageA(f->hwnd, WM_CHAR_CP932, code, 1);
    i = end;
  }
}

void SetComposition(Dialog& d, const std::string& utf8) {
  Window* f = Focused(d);
  if (!IsEdit(f)) return;
  // Each call brings the whole composition, not an addition to it, so an empty string removes it.
  f->composition = Representable(utf8);
  d.dirty = true;
}

void ClickControl(Dialog& d, HWND control, bool twice) {
  RECT r;
  if (!GetWindowRect(control, &r)) return;
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  POINT local;
  // The hit test at the centre must find this very control, so one that is hidden, covered there
  // or disabled is not clicked, just as with a real mouse.
  if (ControlAt(d, centre, local) != control || !Usable(*Find(control))) return;
  MousePress(d, centre, twice);
  MouseRelease(d, centre);
}

void MoveFocus(Dialog& d, bool backwards) {
  const auto& all = d.controls;
  const auto n = static_cast<std::ptrdiff_t>(all.size());
  if (n == 0) return;
  const auto found = std::find(all.begin(), all.end(), d.focus);
  // Without a focused control the search starts just outside the list: forwards from n - 1, so
  // that the first step gives 0, and backwards from 0, so that it gives n - 1.
  const std::ptrdiff_t at = found == all.end() ? (backwards ? 0 : n - 1) : found - all.begin();
  for (std::ptrdiff_t step = 1; step <= n; ++step) {
    // The remainder of a negative number is negative in C++, hence the added n: one step back from
    // 0 among 4 gives -1, then 3. The loop goes up to n and so ends at the starting control; if no
    // control is a tab stop the focus stays where it is.
    const std::ptrdiff_t i = ((backwards ? at - step : at + step) % n + n) % n;
    if (IsTabStop(d, all[static_cast<std::size_t>(i)])) {
      FocusControl(d, all[static_cast<std::size_t>(i)], true);
      return;
    }
  }
}

namespace {

// The input method shows its candidates under the focused edit.
void PlaceInputMethod(Dialog& d, const Window& edit) {
  const Window& dialog = *Find(d.hwnd);
  const POINT origin = ClientOrigin(dialog);
  SDL_Rect rect{origin.x + edit.rect.left, origin.y + edit.rect.top, edit.rect.right - edit.rect.left,
                edit.rect.bottom - edit.rect.top};
  // SDL wants the place within the window, so the dialog's position is taken off again when it has
  // a window of its own.
  if (d.video) {
    rect.x -= dialog.rect.left;
    rect.y -= dialog.rect.top;
  }
  SDL_SetTextInputRect(&rect);
}

}  // namespace

void FocusControl(Dialog& d, HWND control, bool selectAll) {
  Window* next = control ? Find(control) : nullptr;
  if (IsEdit(next)) PlaceInputMethod(d, *next);
  // Done before the early return below, so tabbing back to the only tab stop still selects its
  // text.
  if (next && selectAll && IsEdit(next)) {
    next->anchor = 0;
    next->caret = static_cast<int>(next->text.size());
  }
  if (control == d.focus) return;
  HWND before = d.focus;
  // Stored before any message is sent, so the handlers of both controls already see the new focus.
  d.focus = control;
  d.dirty = true;
  if (before && Find(before)) SendMessageA(before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(control), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere. The second test then keeps this
  // control from being told it has a focus it has lost.
  if (control && d.focus == control) SendMessageA(control, WM_SETFOCUS, reinterpret_cast<WPARAM>(before), 0);
}

void InstallEventRouting(bool on) {
  VideoSetEventFilter(on ? RouteEvent : nullptr);
  // SDL sends typed text and compositions only while text input is on.
  if (on) SDL_StartTextInput();
}

}  // namespace ui

using namespace ui;

// Accepts keyboard hooks alone and returns null for other kinds. The handle is the address of the
// stored element, which the two functions below compare against.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC procedure, HINSTANCE, DWORD) {
  if (idHook != WH_KEYBOARD || !procedure) return nullptr;
  Hooks().push_front(Hook{procedure});
  return &Hooks().front();
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  auto& hooks = Hooks();
  auto it = std::find_if(hooks.begin(), hooks.end(), [hook](const Hook& h) { return &h == hook; });
  // The second test also steps to the next older hook. An unknown handle or the oldest hook gives
  // 0, which ends the chain.
  if (it == hooks.end() || ++it == hooks.end()) return 0;
  return it->procedure(code, wParam, lParam);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto& hooks = Hooks();
  const auto before = hooks.size();
  hooks.remove_if([hook](const Hook& h) { return &h == hook; });
  // The list shrinks only if the handle was found, so removing the same hook twice gives FALSE the
  // second time.
  return hooks.size() != before ? TRUE : FALSE;
}

// The context is the window handle itself under another type. Nothing is allocated, so
// ImmReleaseContext has nothing to free.
HIMC ImmGetContext(HWND window) { return Find(window) ? static_cast<HIMC>(window) : nullptr; }

LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size) {
  Dialog* d = DialogOf(static_cast<HWND>(context));
  if (!d || index != GCS_COMPSTR) return 0;
  // The composition comes from the dialog's focused edit, whichever of its windows the context was
  // made for.
  const Window* f = d->focus ? Find(d->focus) : nullptr;
  if (!f || f->kind != DlgControlKind::kEdit) return 0;
  const auto length = static_cast<DWORD>(f->composition.size());
  // Without a buffer the answer is the length in bytes, so a caller can ask for the size first.
  // With one, at most `size` bytes are copied and no closing zero is added.
  if (!buffer || size == 0) return static_cast<LONG>(length);
  const DWORD n = std::min(length, size);
  std::copy_n(f->composition.data(), n, static_cast<char*>(buffer));
  return static_cast<LONG>(n);
}

BOOL ImmReleaseContext(HWND, HIMC) { return TRUE; }

void InjectDialogKey(HWND dialog, int virtualKey) {
  Dialog* d = DialogOf(dialog);
  if (!d) return;
  const auto key = static_cast<WPARAM>(virtualKey);
  // Queued to run later, when the dialog may be gone, so the handle is captured and looked up
  // again rather than the pointer kept. Press and release are separate entries, so a press that
  // closes the dialog leaves a release that does nothing.
  d->injected.push_back([dialog, key] {
    if (Dialog* live = DialogOf(dialog)) PressKey(*live, key, false);
  });
  d->injected.push_back([dialog, key] {
    if (Dialog* live = DialogOf(dialog)) ReleaseKey(*live, key);
  });
}

void InjectDialogText(HWND dialog, const std::string& utf8) {
  if (Dialog* d = DialogOf(dialog))
    d->injected.push_back([dialog, utf8] {
      if (Dialog* live = DialogOf(dialog)) TypeText(*live, utf8);
    });
}

void InjectDialogComposition(HWND dialog, const std::string& utf8) {
  if (Dialog* d = DialogOf(dialog))
    d->injected.push_back([dialog, utf8] {
      if (Dialog* live = DialogOf(dialog)) SetComposition(*live, utf8);
    });
}

void InjectDialogClick(HWND control) {
  if (Dialog* d = DialogOf(control))
    d->injected.push_back([control] {
      // Looked up through the control, so the click is dropped if the control no longer belongs to
      // a dialog by then.
      if (Dialog* live = DialogOf(control)) ClickControl(*live, control, false);
    });
}
