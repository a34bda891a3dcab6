// The control procedures: buttons, static texts, single-line edits and list
// boxes, as the window manager's own classes behave for the program.
#include <algorithm>
#include <cstring>

#include "platform/ui/ui_internal.h"
#include "platform/video/key_codes.h"
#include "platform/win/codepage.h"

namespace ui {
namespace {

bool IsButtonKind(DlgControlKind kind) {
  return kind == DlgControlKind::kPushButton || kind == DlgControlKind::kDefPushButton ||
         kind == DlgControlKind::kAutoRadioButton || kind == DlgControlKind::kAutoCheckBox;
}

int TextLength(const Window& w) { return static_cast<int>(w.text.size()); }

// The size counts the closing zero, the result doesn't: 5 bytes into a buffer of 4 copy 3 and
// return 3.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

// ---- buttons ----

void Click(Window& b) {
  Dialog* d = DialogOf(b.hwnd);
  if (!d) return;
  if (b.kind == DlgControlKind::kAutoCheckBox) b.checked = !b.checked;
  if (b.kind == DlgControlKind::kAutoRadioButton) ChooseRadio(*d, b.hwnd);
  d->dirty = true;
  // Comes after the check state has changed, so a handler that asks for it gets the new one.
  Notify(b, BN_CLICKED);
}

// The coordinates are signed 16-bit values: a release one pixel left of the control arrives as
// 0xFFFF and must read as -1. The right and bottom edges lie outside.
bool Inside(const Window& w, LPARAM point) {
  const int x = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(point)));
  const int y = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(point)));
  return x >= 0 && y >= 0 && x < w.rect.right - w.rect.left && y < w.rect.bottom - w.rect.top;
}

LRESULT ButtonMessage(Window& b, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK: return b.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      b.checked = wParam == BST_CHECKED;
      MarkDirty(b.hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; taking it as a press lets both
    // count as clicks.
    case WM_LBUTTONDBLCLK:
      b.pressed = true;
      MarkDirty(b.hwnd);
      return 0;
    case WM_LBUTTONUP:
      // A release counts only after a press on this button, and letting go outside it gives the
      // click up.
      if (!b.pressed) return 0;
      b.pressed = false;
      MarkDirty(b.hwnd);
      if (Inside(b, lParam)) Click(b);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) Click(b);
      return 0;
    default: return 0;
  }
}

// ---- edits ----

int SelStart(const Window& e) { return std::min(e.anchor, e.caret); }
// The anchor stays where the selection began while the caret moves, so either can be the larger.
int SelEnd(const Window& e) { return std::max(e.anchor, e.caret); }

// Call it once the text and caret are final, as handlers may read them during the notifications.
void Changed(Window& e) {
  MarkDirty(e.hwnd);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

// With nothing selected this inserts at the caret. In "abcd" with anchor 3 and caret 1, "X" gives
// "aXd" and leaves both at 2. It checks neither the read-only style nor the limit; that is up to
// the callers.
void Replace(Window& e, const std::string& with) {
  const int start = SelStart(e);
  e.text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(SelEnd(e) - start), with);
  e.anchor = e.caret = start + static_cast<int>(with.size());
  Changed(e);
}

void TypeChar(Window& e, WPARAM code) {
  if (e.style & ES_READONLY) return;
  std::string bytes;
  // A code above 0xFF is a double-byte character with its lead in the high byte.
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  // The selection is about to go, so its bytes don't count. With a limit of 10, 10 bytes of text
  // and 2 of them selected, a double-byte character still fits (8 + 2). A limit of 0 means none,
  // and a character that doesn't fit is refused whole.
  const std::size_t kept = e.text.size() - static_cast<std::size_t>(SelEnd(e) - SelStart(e));
  if (e.limit && kept + bytes.size() > e.limit) return;
  Replace(e, bytes);
}

void MoveCaret(Window& e, int to, bool extend) {
  e.caret = std::clamp(to, 0, TextLength(e));
  // Leaving the anchor behind is what stretches the selection.
  if (!extend) e.anchor = e.caret;
  MarkDirty(e.hwnd);
}

void EraseChar(Window& e, bool before) {
  if (e.style & ES_READONLY) return;
  if (e.anchor == e.caret) {
    // Returning at either end of the text also keeps EN_CHANGE from being sent when nothing
    // changes.
    if (before && e.caret == 0) return;
    if (!before && e.caret >= TextLength(e)) return;
    // Selects the neighbouring character, so that Replace removes both bytes of a double-byte one.
    e.anchor = before ? PreviousCharStart(e.text, e.caret) : NextCharEnd(e.text, e.caret);
  }
  Replace(e, "");
}

void EditKey(Window& e, WPARAM key) {
  const bool extend = ShiftHeld();
  switch (key) {
    case VK_LEFT:
      // Without Shift, an arrow key on a selection only collapses it to that side; the caret
      // doesn't move a further character.
      MoveCaret(e, e.anchor != e.caret && !extend ? SelStart(e) : PreviousCharStart(e.text, e.caret), extend);
      break;
    case VK_RIGHT:
      MoveCaret(e, e.anchor != e.caret && !extend ? SelEnd(e) : NextCharEnd(e.text, e.caret), extend);
      break;
    case VK_HOME: MoveCaret(e, 0, extend); break;
    case VK_END: MoveCaret(e, TextLength(e), extend); break;
    case VK_BACK: EraseChar(e, true); break;
    case VK_DELETE: EraseChar(e, false); break;
    default: break;
  }
}

// A byte offset of the message, clamped to the text and moved off the
// middle of a double-byte character.
int Boundary(const Window& e, LPARAM offset) {
  // This is how the usual end of -1 selects up to the end of the text.
  if (offset < 0 || offset > TextLength(e)) return TextLength(e);
  const int at = static_cast<int>(offset);
  // If the character before the offset ends beyond it, the offset is inside that character and
  // falls back to its start.
  return NextCharEnd(e.text, PreviousCharStart(e.text, at)) > at ? PreviousCharStart(e.text, at) : at;
}

void CommitComposition(Window& e, bool keep) {
  const std::string text = std::move(e.composition);
  // A moved-from string may hold anything, so it is cleared outright before the typing begins.
  e.composition.clear();
  MarkDirty(e.hwnd);
  if (!keep) return;
  for (int i = 0; i < static_cast<int>(text.size()); i = NextCharEnd(text, i)) {
    const int end = NextCharEnd(text, i);
    const auto lead = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    const WPARAM code =
        end - i == 2 ? (WPARAM{lead} << 8 | static_cast<unsigned char>(text[static_cast<std::size_t>(i) + 1])) : lead;
    // Goes through TypeChar, so the read-only style and the limit hold for each character, and a
    // text too long is taken in part.
    TypeChar(e, code);
  }
}

LRESULT EditMessage(Window& e, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      e.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // Unlike typing, setting the text ignores the limit and the read-only style, but it does
      // send the change notifications.
      e.anchor = e.caret = 0;
      e.scrollX = 0;
      Changed(e);
      return TRUE;
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(SelStart(e)), end = static_cast<DWORD>(SelEnd(e));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // Both ends are packed into 16 bits each, 3 and 5 giving 0x50003; the pointers, either of
      // which may be null, receive the full values.
      return static_cast<LRESULT>(MAKEWPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
    }
    case EM_SETSEL: {
      const auto start = static_cast<LPARAM>(static_cast<std::intptr_t>(wParam));
      // A negative start drops the selection and leaves the caret in place.
      if (start < 0) {
        e.anchor = e.caret;
      } else {
        e.anchor = Boundary(e, start);
        e.caret = Boundary(e, lParam);
      }
      MarkDirty(e.hwnd);
      return 0;
    }
    case EM_LIMITTEXT: e.limit = wParam; return 0;
    case WM_KEYDOWN: EditKey(e, wParam); return 0;
    case WM_CHAR_CP932: TypeChar(e, wParam); return 0;
    case WM_IME_COMMIT: CommitComposition(e, wParam != 0); return 0;
    case WM_LBUTTONDOWN:
      MoveCaret(e, CaretAtX(e, static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)))), false);
      return 0;
    case WM_SETFOCUS: Notify(e, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing the focus discards an unfinished composition, and does so before the owner hears of
      // it.
      CommitComposition(e, false);
      Notify(e, EN_KILLFOCUS);
      return 0;
    default: return 0;
  }
}

// ---- lists ----

int VisibleRows(const Window& l) {
  // At least one row, so that paging still moves in a very low list.
  return std::max(1, static_cast<int>(l.rect.bottom - l.rect.top - 2) / kListRowHeight);
}

void ScrollTo(Window& l, int top) {
  // The last page stays full: 10 items with 4 rows showing scroll to 6 at most, and a list that
  // fits doesn't scroll.
  const int most = std::max(0, static_cast<int>(l.items.size()) - VisibleRows(l));
  l.top = std::clamp(top, 0, most);
  MarkDirty(l.hwnd);
}

void ShowCurrent(Window& l) {
  if (l.current < 0) return;
  // Scrolls no further than needed. With 4 rows showing, choosing row 9 from above makes 6 the top
  // row.
  if (l.current < l.top) ScrollTo(l, l.current);
  if (l.current >= l.top + VisibleRows(l)) ScrollTo(l, l.current - VisibleRows(l) + 1);
}

// The index is clamped here, so callers may pass one beyond either end. An empty list keeps its
// state.
void Choose(Window& l, int index, bool notify) {
  if (l.items.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(l.items.size()) - 1);
  const bool changed = index != l.current;
  l.current = index;
  ShowCurrent(l);
  MarkDirty(l.hwnd);
  // Only a real change is reported, and only for the user's own moves; LB_SETCURSEL passes false.
  if (notify && changed) Notify(l, LBN_SELCHANGE);
}

void ListKey(Window& l, WPARAM key) {
  const int page = VisibleRows(l);
  const int at = l.current;
  // Targets may overshoot, as Choose clamps them. With nothing chosen `at` is -1, so Up asks for
  // row -2 and lands on row 0.
  const struct {
    WPARAM key;
    int to;
  } kMoves[] = {{VK_UP, at - 1},       {VK_DOWN, at < 0 ? 0 : at + 1},
                {VK_PRIOR, at - page}, {VK_NEXT, at + page},
                {VK_HOME, 0},          {VK_END, static_cast<int>(l.items.size()) - 1}};
  for (const auto& m : kMoves)
    if (m.key == key) Choose(l, m.to, true);
}

// Moves the view only; the chosen row stays chosen even when it scrolls out of sight.
void ListScroll(Window& l, WPARAM code) {
  const int page = VisibleRows(l);
  switch (LOWORD(code)) {
    case SB_LINEUP: ScrollTo(l, l.top - 1); break;
    case SB_LINEDOWN: ScrollTo(l, l.top + 1); break;
    case SB_PAGEUP: ScrollTo(l, l.top - page); break;
    case SB_PAGEDOWN: ScrollTo(l, l.top + page); break;
    // The high word is the wanted top row itself, not a distance.
    case SB_THUMBTRACK: ScrollTo(l, HIWORD(code)); break;
    case SB_TOP: ScrollTo(l, 0); break;
    case SB_BOTTOM: ScrollTo(l, static_cast<int>(l.items.size())); break;
    default: break;
  }
}

bool HasScrollBar(const Window& l) {
  return (l.style & WS_VSCROLL) && static_cast<int>(l.items.size()) > VisibleRows(l);
}

// A press on the bar: the arrows scroll a line, the rest a page.
void ScrollBarPress(Window& l, int y) {
  const int height = l.rect.bottom - l.rect.top;
  if (y < kScrollBarSize)
    ListScroll(l, SB_LINEUP);
  else if (y >= height - kScrollBarSize)
    ListScroll(l, SB_LINEDOWN);
  else
    ListScroll(l, y < height / 2 ? SB_PAGEUP : SB_PAGEDOWN);
}

void ListPress(Window& l, LPARAM point, bool twice) {
  const int x = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(point)));
  const int y = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(point)));
  // The bar covers the right edge of the list, so it has to be tested before the press is read as
  // a row.
  if (HasScrollBar(l) && x >= l.rect.right - l.rect.left - kScrollBarSize) {
    ScrollBarPress(l, y);
    return;
  }
  // Skips the top pixel. With rows 12 high and row 3 on top, y = 25 gives 3 + 24 / 12 = row 5.
  const int row = l.top + std::max(0, y - 1) / kListRowHeight;
  if (row >= static_cast<int>(l.items.size())) return;
  Choose(l, row, true);
  // Sent after the choice is made, so a handler asking for the current row gets the one
  // double-clicked.
  if (twice) Notify(l, LBN_DBLCLK);
}

LRESULT ListMessage(Window& l, UINT message, WPARAM wParam, LPARAM lParam) {
  const int count = static_cast<int>(l.items.size());
  // An index of -1 is invalid too, which is how LB_SETCURSEL clears the choice, returning LB_ERR
  // as it does so.
  const bool valid = static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < count;
  switch (message) {
    case LB_ADDSTRING:
      l.items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
      MarkDirty(l.hwnd);
      // Counted before the item was added, so this is the new item's index.
      return count;
    case LB_RESETCONTENT:
      l.items.clear();
      l.current = -1;
      l.top = 0;
      MarkDirty(l.hwnd);
      return 0;
    case LB_SETCURSEL:
      if (!valid) {
        l.current = -1;
        MarkDirty(l.hwnd);
        return LB_ERR;
      }
      Choose(l, static_cast<int>(wParam), false);
      return static_cast<LRESULT>(wParam);
    case LB_GETCURSEL: return l.current < 0 ? LB_ERR : l.current;
    case LB_GETCOUNT: return count;
    case LB_GETTEXT: {
      if (!valid) return LB_ERR;
      const std::string& item = l.items[wParam];
      // The message carries no buffer size: the caller must have room for the text and its zero
      // byte, and can learn the length first by passing null.
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
      return static_cast<LRESULT>(item.size());
    }
    case WM_KEYDOWN: ListKey(l, wParam); return 0;
    case WM_VSCROLL: ListScroll(l, wParam); return 0;
    case WM_LBUTTONDOWN: ListPress(l, lParam, false); return 0;
    case WM_LBUTTONDBLCLK: ListPress(l, lParam, true); return 0;
    default: return 0;
  }
}

LRESULT KindMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsButtonKind(w.kind)) return ButtonMessage(w, message, wParam, lParam);
  if (w.kind == DlgControlKind::kEdit) return EditMessage(w, message, wParam, lParam);
  if (w.kind == DlgControlKind::kListBox) return ListMessage(w, message, wParam, lParam);
  return 0;
}

}  // namespace

// One state shared by all the edits, returned by reference so that the key handling can set it.
bool& ShiftHeld() {
  static bool held = false;
  return held;
}

bool IsTabStopKind(DlgControlKind kind) {
  return IsButtonKind(kind) || kind == DlgControlKind::kEdit || kind == DlgControlKind::kListBox;
}

LRESULT ControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(window);
  if (!w) return 0;
  switch (message) {
    case WM_GETTEXT: return CopyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(*w);
    case WM_SETTEXT:
      // An edit handles this itself, as its caret, scrolling and notifications have to follow the
      // new text.
      if (w->kind == DlgControlKind::kEdit) break;
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      MarkDirty(window);
      return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // These only mark the redraw and then go on to the control's own handling.
    case WM_ENABLE: MarkDirty(window); break;
    default: break;
  }
  return KindMessage(*w, message, wParam, lParam);
}

// A group runs from the nearest WS_GROUP control at or before this one up to the next. If A and D
// of A, B, C, D carry the style, B's group is A to C, less whatever isn't a radio button. A
// control the dialog doesn't hold gives an empty group.
std::vector<HWND> GroupOf(Dialog& dialog, HWND control) {
  const auto& all = dialog.controls;
  const auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return {};
  auto first = at;
  while (first != all.begin() && !(Find(*first)->style & WS_GROUP)) --first;
  auto last = at + 1;
  while (last != all.end() && !(Find(*last)->style & WS_GROUP)) ++last;
  std::vector<HWND> group;
  for (auto it = first; it != last; ++it)
    if (Find(*it)->kind == DlgControlKind::kAutoRadioButton) group.push_back(*it);
  return group;
}

void ChooseRadio(Dialog& dialog, HWND radio) {
  for (HWND r : GroupOf(dialog, radio)) Find(r)->checked = r == radio;
  dialog.dirty = true;
}

// Has to scan from the start, since a byte alone doesn't show whether it is a lead or a trail.
// With characters of 1, 2 and 1 bytes, offset 3 gives 1, and so does offset 2 in the middle of the
// pair.
int PreviousCharStart(const std::string& text, int offset) {
  int at = 0, last = 0;
  while (at < offset && at < static_cast<int>(text.size())) {
    last = at;
    at = NextCharEnd(text, at);
  }
  return last;
}

// The offset must be the start of a character. Before the end of the text the result is always
// larger than the offset, which is what lets the loops built on it finish.
int NextCharEnd(const std::string& text, int offset) {
  const int size = static_cast<int>(text.size());
  if (offset >= size) return size;
  // A lead byte that ends the text counts as a single byte, so the result never passes the size.
  const bool pair =
      IsDBCSLeadByte(static_cast<unsigned char>(text[static_cast<std::size_t>(offset)])) && offset + 1 < size;
  return offset + (pair ? 2 : 1);
}

}  // namespace ui
