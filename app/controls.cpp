/*
 * Keeps dialog controls and the program's variables in step and limits the text of edit fields.
 * Attach ties an object to its window; DataToControl then shows the variable and ControlToData
 * stores the control's value, unless the dialog is loading. In an edit field a change leads to
 * OnChange, which runs LimitEditText on the present text and the last accepted one and puts the
 * outcome back into the control. A scroll control keeps range and position in the object and
 * replaces its window's procedure, which finds the object again through a window property.
 */
#include "app/controls.h"

#include <algorithm>

#include "app/dialog_window.h"
#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/process.h"
#include "core/text_util.h"
#include "platform/input/input_devices.h"
#include "platform/win/message_queue.h"

namespace {

constexpr int kVkBack = 0x08;
constexpr int kDefaultByteLimit = 4096;
constexpr int kDefaultLineChars = 1024;
constexpr int kDefaultLines = 32;
constexpr const char* kScrollProperty = "CTRL_SCROLL_CLASS";

int OrDefault(int value, int fallback) { return value != 0 ? value : fallback; }

// Counts \n only: an empty text is one line, "a\r\nb" is two, and a lone \r adds none, although
// WrapLines ends a line at it.
int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }

int Measure(std::string_view text, bool countChars) {
  return countChars ? CountChars(text) : static_cast<int>(text.size());
}

// The longest head of `text` that fits the per-line limit, taken off its end
// one byte at a time from at most 2 × limit bytes (limit bytes for a byte count).
std::size_t FittingLength(std::string_view text, const EditLimits& limits) {
  // A character takes at most two bytes, so a head of 10 characters cannot be longer than 20 bytes
  // and the search may start there.
  const auto bound = static_cast<std::size_t>(limits.bCountChars ? 2 * limits.nLineChars : limits.nLineChars);
  std::size_t cut = std::min(text.size(), bound);
  while (cut > 0 && Measure(text.substr(0, cut), limits.bCountChars) > limits.nLineChars) --cut;
  return cut;
}

// Keeps a selection end at its character when `by` bytes are inserted at `from`: with 2 bytes put
// in at 10, an end at 10 becomes 12 and one at 9 stays.
void MoveOn(DWORD& end, std::size_t from, DWORD by) {
  if (end >= from) end += by;
}

// Backspace that removed a line break may not join two lines into one too long.
bool JoinTooLong(const EditLimitInput& in, const EditLimits& limits) {
  if (!in.backspaceDown || in.selStart != in.selEnd) return false;
  // A removed break is exactly two bytes and at least one line less: "ab\r\ncd" (6 bytes, 2 lines)
  // became "abcd" (4 bytes, 1 line).
  if (in.previous.size() != in.text.size() + 2 || LineCount(in.text) >= LineCount(in.previous)) return false;
  const std::size_t caret = std::min<std::size_t>(in.selStart, in.text.size());
  // Looks for the last \n before the caret. In "x\r\nabcd" with the caret at 5 it is found at 2,
  // so the line starts at 3 and "ab" is measured. With the caret at 0 a \n found there is not
  // before it, and the start is 0.
  const std::size_t newline = in.text.rfind('\n', caret == 0 ? 0 : caret - 1);
  const std::size_t lineStart = newline == std::string::npos || newline >= caret ? 0 : newline + 1;
  // The part before the caret is the former upper line. If it is already full nothing from the
  // lower line fits behind it: at a limit of 10, a part of 10 refuses the join and one of 9 lets
  // WrapLines deal with the rest.
  return Measure(std::string_view(in.text).substr(lineStart, caret - lineStart), limits.bCountChars) >=
         limits.nLineChars;
}

// Each of the first `lines` lines longer than the limit is cut; the overflow
// joins the next line.
void WrapLines(EditLimitResult& r, const EditLimits& limits) {
  std::size_t pos = 0;
  // With one allowed line a split yields two, which LimitEditText then refuses as too many.
  for (int line = 0; line < limits.nLines && pos <= r.text.size(); ++line) {
    std::size_t end = r.text.find('\r', pos);
    if (end == std::string::npos) end = r.text.size();
    const std::string_view current = std::string_view(r.text).substr(pos, end - pos);
    if (Measure(current, limits.bCountChars) > limits.nLineChars) {
      // At a limit of 4, "abcdef\r\ngh" splits at 4, loses its old break and becomes
      // "abcd\r\nefgh"; the next pass starts at 6 and measures "efgh". The split is worked out
      // first because `current` points into r.text, which the erase changes.
      const std::size_t split = pos + FittingLength(current, limits);
      // The old break is 2 bytes for \r\n, 1 for a lone \r and 0 at the end of the text.
      std::size_t breakLength = end < r.text.size() ? 1 : 0;
      if (breakLength && end + 1 < r.text.size() && r.text[end + 1] == '\n') breakLength = 2;
      // The erase comes before the insert, which lies further to the front and would shift `end`.
      r.text.erase(end, breakLength);
      r.text.insert(split, "\r\n");
      MoveOn(r.selStart, split, 2);
      MoveOn(r.selEnd, split, 2);
      pos = split + 2;
      continue;
    }
    if (end == r.text.size()) break;
    pos = end + 1;
    if (pos < r.text.size() && r.text[pos] == '\n') ++pos;
  }
}

// A selection end may not stand between \r and \n: in "ab\r\nc" 3 becomes 4. An end behind the
// text is pulled back to its length.
void FixSelectionEnd(DWORD& end, const std::string& text) {
  if (end > 0 && end < text.size() && text[end] == '\n' && text[end - 1] == '\r') ++end;
  if (end > text.size()) end = static_cast<DWORD>(text.size());
}

}  // namespace

bool IsEditKind(int kind) { return kind == CTRL_EDIT_ALT || kind == CTRL_EDIT; }
bool IsListKind(int kind) { return kind == CTRL_LIST || kind == CTRL_LIST_ALT; }

EditLimitResult LimitEditText(const EditLimitInput& in, const EditLimits& limits) {
  EditLimitResult r{in.text, in.selStart, in.selEnd, !in.loading};
  if (limits.nLines <= 0 && limits.nLineChars <= 0) return r;
  if (limits.nLineChars > 0 && JoinTooLong(in, limits)) {
    // The selection stays where the backspace left it, at the end of the upper line and so just
    // before the restored break.
    r.text = in.previous;
    return r;
  }
  if (limits.nLineChars > 0) WrapLines(r, limits);
  if (limits.nLines > 0 && LineCount(r.text) > limits.nLines) {
    if (in.loading) {
      // While loading, Bind has made `previous` the bound string itself, so going back to it would
      // not help. It is cut to the length of a single line instead, with its breaks counted in.
      r.text = in.previous.substr(0, limits.nLineChars > 0 ? FittingLength(in.previous, limits) : std::string::npos);
      return r;
    }
    // The whole edit is refused. The selection is taken from the input again, since WrapLines may
    // have moved it to suit the text now dropped.
    r.text = in.previous;
    r.selStart = in.selStart;
    r.selEnd = in.selEnd;
  }
  FixSelectionEnd(r.selStart, r.text);
  FixSelectionEnd(r.selEnd, r.text);
  return r;
}

// ---- cControl ----

void cControl::Enable(bool enable) { EnableWindow(m_hWnd, enable ? TRUE : FALSE); }

void cControl::Attach(cDialog* dialog, WORD id) {
  m_pDialog = dialog;
  m_hDialog = dialog ? dialog->m_hWnd : nullptr;
  m_wId = id;
  m_hWnd = GetDlgItem(m_hDialog, id);
  RECT control, owner;
  GetWindowRect(m_hWnd, &control);
  GetWindowRect(m_hDialog, &owner);
  const RECT extra = dialog ? dialog->m_rcExtra : RECT{};
  // Both rectangles are in screen coordinates. A control at left 130 in a dialog at 100 with an
  // extra of 8 gets x = 22, which Place later uses.
  m_ptPos = {control.left - owner.left - extra.left, control.top - owner.top - extra.top};
}

void cControl::Place(int width, int height) {
  SetWindowPos(m_hWnd, nullptr, m_ptPos.x, m_ptPos.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void cControl::SetText(const char* text) { SetWindowTextA(m_hWnd, text); }

bool cControl::DialogLoading() const { return m_pDialog && m_pDialog->m_bLoading; }

// ---- check boxes and radio buttons ----

cCheckBoxCtrl::cCheckBoxCtrl(int* value) : m_pnValue(value) { m_nKind = CTRL_CHECKBOX; }

void cCheckBoxCtrl::DataToControl() {
  if (m_pnValue) SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(*m_pnValue), 0);
}

void cCheckBoxCtrl::ControlToData() {
  if (m_pnValue && !DialogLoading()) *m_pnValue = static_cast<int>(SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}

cRadioCtrl::cRadioCtrl(int* value, int ownValue) : m_pnValue(value), m_nOwnValue(ownValue) { m_nKind = CTRL_RADIO; }

void cRadioCtrl::DataToControl() {
  if (!m_pnValue) return;
  SendMessageA(m_hWnd, BM_SETCHECK, *m_pnValue == m_nOwnValue ? BST_CHECKED : BST_UNCHECKED, 0);
}

void cRadioCtrl::ControlToData() {
  if (!m_pnValue || DialogLoading()) return;
  // Only the checked button writes, so the order within the group does not matter, and with none
  // checked the shared int keeps its value.
  if (SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED)) *m_pnValue = m_nOwnValue;
}

// ---- bound edit fields ----

cTextBind::cTextBind(WORD id, std::string* string, int byteLimit, int lineChars, int lines, int countChars)
    : wId(id), pString(string), nByteLimit(byteLimit), nLineChars(lineChars), nLines(lines), bCountChars(countChars) {}

// For max 3 counted in characters the byte limit is 4 and the line limit 3; ReadLimit then gives 4
// × 2 − 1 = 7, three double-byte characters and the zero.
cTextBind::cTextBind(WORD id, std::string* string, int max, int countChars)
    : cTextBind(id, string, max + 1, countChars == 1 ? max : 0, 1, countChars) {}

cEditCtrl::cEditCtrl() { m_nKind = CTRL_EDIT; }

void cEditCtrl::Bind(cDialog* dialog, const cTextBind& bind) {
  m_nKind = CTRL_EDIT;
  Attach(dialog, bind.wId);
  m_pString = bind.pString;
  m_nByteLimit = OrDefault(bind.nByteLimit, kDefaultByteLimit);
  m_Limits = {OrDefault(bind.nLineChars, kDefaultLineChars), OrDefault(bind.nLines, kDefaultLines),
              bind.bCountChars != 0};
  // Set before the limiter runs, which falls back on it when the bound string has too many lines.
  m_strPrevious = m_pString ? *m_pString : std::string();
  SetDlgItemTextA(m_hDialog, m_wId, m_strPrevious.c_str());
  m_bLoading = 1;
  OnChange();
  m_bLoading = 0;
}

int cEditCtrl::ReadLimit() const { return m_Limits.bCountChars ? m_nByteLimit * 2 - 1 : m_nByteLimit; }

std::string cEditCtrl::ReadText() const {
  // At least one byte, so that there is room for the closing zero. The returned length leaves that
  // zero out, and the resize drops the unused rest.
  std::string buffer(static_cast<std::size_t>(std::max(ReadLimit(), 1)), '\0');
  const UINT length = GetDlgItemTextA(m_hDialog, m_wId, buffer.data(), static_cast<int>(buffer.size()));
  buffer.resize(std::min<std::size_t>(length, buffer.size()));
  return buffer;
}

void cEditCtrl::DataToControl() {
  if (m_pString) SetDlgItemTextA(m_hDialog, m_wId, m_pString->c_str());
}

void cEditCtrl::ControlToData() {
  if (m_pString && !DialogLoading()) *m_pString = ReadText();
}

void cEditCtrl::OnChange() {
  // Our own SetDlgItemTextA raises EN_UPDATE again.
  if (m_bInChange) return;
  m_bInChange = 1;
  EditLimitInput in;
  in.text = ReadText();
  // Must be read before the text is put back, because setting the text resets the selection.
  SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&m_dwSelStart), reinterpret_cast<LPARAM>(&m_dwSelEnd));
  in.selStart = m_dwSelStart;
  in.selEnd = m_dwSelEnd;
  in.previous = m_strPrevious;
  in.loading = m_bLoading != 0;
  in.backspaceDown = (GetAsyncKeyState(kVkBack) & 0x8000) != 0;
  const EditLimitResult r = LimitEditText(in, m_Limits);
  SetDlgItemTextA(m_hDialog, m_wId, r.text.c_str());
  if (r.setSelection) SendMessageA(m_hWnd, EM_SETSEL, r.selStart, static_cast<LPARAM>(r.selEnd));
  // The accepted text is what the next run returns to if it refuses an edit.
  m_strPrevious = r.text;
  m_bInChange = 0;
}

// ---- scroll controls ----

cScrollCtrl::cScrollCtrl() { m_nKind = CTRL_SCROLL; }

cScrollCtrl::~cScrollCtrl() { Unsubclass(); }

void cScrollCtrl::Create(cDialog* dialog, const cScrollSettings& settings) {
  Attach(dialog, settings.wId);
  m_nKind = CTRL_SCROLL;
  m_hTarget = settings.hTarget ? settings.hTarget : m_hWnd;
  m_nBar = settings.hTarget ? settings.nBar : SB_CTL;
  m_nMin = settings.nMin;
  m_nMax = settings.nMax;
  m_nPage = settings.nPage;
  m_bRedraw = settings.bRedraw;
  // The position is clamped again once the new range and page are stored, so one kept from an
  // earlier Create fits them.
  SetPos(m_nPos, m_bRedraw);
  if (!m_hWnd) return;
  SetPropA(m_hWnd, kScrollProperty, this);
  m_pOldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&cScrollCtrl::SubclassProc)));
}

void cScrollCtrl::SetPos(int position, int) {
  // With a range of 0 to 99 and a page of 10 the last position is 90, which shows 90 to 99. If the
  // page exceeds the range, top falls below m_nMin and the outer max gives m_nMin.
  const int top = m_nPage > 0 ? m_nMax - m_nPage + 1 : m_nMax;
  m_nPos = std::max(m_nMin, std::min(position, top));
}

void cScrollCtrl::Unsubclass() {
  if (!m_pOldProc) return;
  // A window that is already gone has no procedure to restore. Clearing m_pOldProc makes a second
  // call, such as the destructor's after WM_DESTROY, do nothing.
  if (IsWindow(m_hWnd)) {
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldProc));
    RemovePropA(m_hWnd, kScrollProperty);
  }
  m_pOldProc = nullptr;
}

LRESULT cScrollCtrl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<cScrollCtrl*>(GetPropA(window, kScrollProperty));
  if (!self || !self->m_pOldProc) return 0;
  // Copied because Unsubclass clears the member, and WM_DESTROY must still reach the old
  // procedure.
  const WNDPROC old = self->m_pOldProc;
  if (message == WM_DESTROY) self->Unsubclass();
  // A right-button release would open the bar's own menu.
  if (message == WM_RBUTTONUP) return 0;
  return CallWindowProcA(old, window, message, wParam, lParam);
}

cControl* FindControlById(std::vector<cControl*>& list, WORD id) {
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    cControl* control = CheckedAt(list, i);
    if (control && control->m_wId == id) return control;
  }
  DebugErrorBoxF("コントロールID 【%u】 が見つかりません！", static_cast<unsigned>(id));
  // Posted, so the close is handled later and the caller gets null first; it has to check for
  // that.
  PostMessageA(g_hWnd.load(), WM_CLOSE, 0, 0);
  return nullptr;
}
