/*
 * Describes a message box as an in-memory dialog template, runs it and returns the result of the
 * button pressed. ShowMessageBoxDialog wraps and measures the text in pixels, turns the sizes into
 * dialog units with Du and puts the text above a centred row of buttons. BoxProcedure keeps the
 * WM_INITDIALOG parameter as the answer to a cancel that has no button of its own.
 */
#include "platform/ui/message_box_dialog.h"

#include <algorithm>

#include "platform/gdi/font.h"
#include "platform/ui/ui_internal.h"

namespace {

constexpr const char* kFace = "ＭＳ Ｐゴシック";
constexpr int kMarginDu = 8, kButtonWidthDu = 50, kButtonHeightDu = 16, kGapDu = 6;
constexpr int kMostTextWidthPx = 540;

INT_PTR BoxProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  // A real button answers with its own id, even when that is IDCANCEL; only without one does the
  // stored answer step in.
  if (GetDlgItem(dialog, id))
    EndDialog(dialog, id);
  else if (id == IDCANCEL)
    EndDialog(dialog, GetWindowLongPtrA(dialog, GWLP_USERDATA));
  return TRUE;
}

// Two thirds, rounded up so the text isn't cut: 10 pixels give 22 / 3 = 7 units.
short Du(int px) { return static_cast<short>((px * 2 + 2) / 3); }

}  // namespace

int ShowMessageBoxDialog(const std::string& textCp932, const std::string& captionCp932,
                         const std::vector<MessageBoxButton>& buttons, int cautious) {
  HFONT font = CreateFontA(ui::kFontCell, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, kFace);
  const auto lines = ui::WrapLines(font, textCp932, kMostTextWidthPx);
  int textWidth = 0;
  for (const auto& line : lines) textWidth = std::max(textWidth, ui::Measure(font, line));
  if (font) DeleteObject(font);
  const int count = static_cast<int>(buttons.size());
  const int buttonsDu = count * kButtonWidthDu + (count - 1) * kGapDu;
  const short textDu = Du(textWidth + 4), textHeightDu = Du(static_cast<int>(lines.size()) * ui::kFontCell);

  DlgTemplate box;
  box.caption = captionCp932;
  box.fontFace = kFace;
  box.cx = static_cast<short>(std::max<int>(textDu, buttonsDu) + 2 * kMarginDu);
  box.cy = static_cast<short>(textHeightDu + kButtonHeightDu + 3 * kMarginDu);
  box.items.push_back(DlgItemTemplate{0xFFFF, DlgControlKind::kStaticText, textCp932, kMarginDu, kMarginDu, textDu,
                                      textHeightDu, WS_VISIBLE});
  // Two buttons take 2 * 50 + 6 = 106 units. With text 90 units wide the box is 106 + 16 = 122, so
  // the row starts at 8.
  int x = (box.cx - buttonsDu) / 2;
  for (const MessageBoxButton& b : buttons) {
    const auto kind = &b == &buttons.front() ? DlgControlKind::kDefPushButton : DlgControlKind::kPushButton;
    box.items.push_back(DlgItemTemplate{static_cast<WORD>(b.result), kind, b.label, static_cast<short>(x),
                                        static_cast<short>(textHeightDu + 2 * kMarginDu), kButtonWidthDu,
                                        kButtonHeightDu, WS_VISIBLE});
    x += kButtonWidthDu + kGapDu;
  }
  return static_cast<int>(ui::RunDialog(box, nullptr, BoxProcedure, cautious));
}
