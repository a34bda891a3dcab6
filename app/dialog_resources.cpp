/*
 * Builds the program's dialog templates in code and registers them under their ids. Each template
 * function lists its controls as id, kind, text, position, size and style, and Dialog adds the
 * shared font. A dialog is later run by the id alone, so RegisterProgramDialogs has to come before
 * it.
 */
#include "app/dialog_resources.h"

#include "platform/ui/dialog_box.h"

namespace {

using Kind = DlgControlKind;

const char* const kDialogFont = "ＭＳ Ｐゴシック";
constexpr DWORD kTabStop = WS_VISIBLE | WS_TABSTOP;

DlgTemplate Dialog(WORD id, short cx, short cy, DWORD style, const char* caption, std::vector<DlgItemTemplate> items) {
  DlgTemplate t;
  t.id = id;
  t.cx = cx;
  t.cy = cy;
  t.caption = caption;
  // Positions and sizes in a Windows dialog template scale with its font, so another face or point
  // size would resize the dialogs.
  t.fontFace = kDialogFont;
  t.pointSize = 9;
  t.style = style;
  t.items = std::move(items);
  return t;
}

const DlgItemTemplate kPicture{IDC_PICTURE, Kind::kStaticPicture, "", 7, 7, 20, 21, WS_VISIBLE};

// IDC_NAME has the same number, 1003, as IDC_DIRECTDRAW. That works because an id only has to be
// unique within its own dialog.
DlgTemplate NameEntryTemplate() {
  return Dialog(IDD_NAMEENTRY, 110, 65, WS_POPUP | WS_VISIBLE | DS_MODALFRAME, "",
                {kPicture,
                 {IDC_NAME, Kind::kEdit, "", 75, 12, 24, 14, kTabStop | WS_BORDER | ES_AUTOHSCROLL},
                 {IDC_START, Kind::kDefPushButton, "OK", 30, 35, 50, 18, kTabStop},
                 {IDC_NAMELABEL, Kind::kStaticText, "登録名(3文字まで)", 15, 15, 56, 16, WS_VISIBLE}});
}

// WS_GROUP on the Direct3D button opens the radio group, and the next one, on the check box,
// closes it. An item put between the two radio buttons must not carry that style.
DlgTemplate StartTemplate() {
  return Dialog(
      IDD_START, 222, 171, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, "",
      {kPicture,
       {IDC_START, Kind::kDefPushButton, "ゲーム開始", 80, 105, 50, 25, kTabStop},
       {IDC_CANCEL, Kind::kPushButton, "ゲーム中止", 80, 140, 50, 18, kTabStop},
       {IDC_DRAWGROUP, Kind::kGroupBox, "描画モード", 15, 15, 190, 55, WS_VISIBLE},
       {IDC_DIRECT3D, Kind::kAutoRadioButton, "Direct3D", 20, 30, 42, 10, kTabStop | WS_GROUP},
       {IDC_DIRECTDRAW, Kind::kAutoRadioButton, "DirectDraw", 80, 30, 45, 10, WS_VISIBLE},
       {IDC_NOTE, Kind::kStaticText, "詳細な設定は環境設定ファイル「System.ini」で行って下さい。", 20, 50, 177, 12,
        WS_VISIBLE},
       {IDC_NOASK, Kind::kAutoCheckBox, "次回からこのダイアログを表示しない", 50, 85, 120, 10, kTabStop | WS_GROUP}});
}

// Never shown: it only owns the common file dialog.
DlgTemplate FileSelectTemplate() {
  return Dialog(IDD_FILESELECT, 53, 35, WS_POPUP | WS_CAPTION | DS_MODALFRAME, "ファイルの選択", {kPicture});
}

}  // namespace

void RegisterProgramDialogs() {
  RegisterDialogTemplate(NameEntryTemplate());
  RegisterDialogTemplate(StartTemplate());
  RegisterDialogTemplate(FileSelectTemplate());
}
