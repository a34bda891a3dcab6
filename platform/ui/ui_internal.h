// The toolkit's own state: one record per dialog and control window, the
// running dialogs and the parts the dialog, control, input and drawing files
// share. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/virtual_keys.h"
#include "platform/raster/raster.h"
#include "platform/ui/dialog_box.h"
#include "platform/video/dialog_windows.h"
#include "platform/win/message_queue.h"

struct HFONT__;
struct VideoDialogWindow;

namespace ui {

constexpr int kCaptionHeight = 19;
constexpr int kFrameSize = 3;
constexpr int kScrollBarSize = 17;
constexpr int kFontCell = 12;
constexpr int kListRowHeight = 13;
constexpr WPARAM VK_BACK = 0x08, VK_TAB = 0x09, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                 VK_END = 0x23, VK_HOME = 0x24, VK_DELETE = 0x2E;
// Typed text reaching a control: wParam one CP932 character (a double-byte
// one as lead << 8 | trail).
constexpr UINT WM_CHAR_CP932 = WM_CHAR;
constexpr UINT WM_IME_COMMIT = 0x0286;  // the composition ends; wParam 1 keeps its text

struct Dialog;

// A dialog or control window.
struct Window {
  HWND hwnd = nullptr;
  HWND dialog = nullptr;  // the dialog it belongs to (itself for a dialog)
  bool isDialog = false;
  HWND parent = nullptr;  // a dialog's owner
  DlgControlKind kind = DlgControlKind::kStaticText;
  WORD id = 0;
  DWORD style = 0;
  std::string text;
  RECT rect;  // a dialog's window in screen coordinates; a control's in its dialog's client area
  WNDPROC procedure = nullptr;
  LONG_PTR userData = 0;
  std::map<std::string, HANDLE> props;
  // buttons
  bool checked = false;
  bool pressed = false;
  // edits: selection [anchor, caret) in bytes, either order
  int anchor = 0;
  int caret = 0;
  std::size_t limit = 0;  // 0: no limit
  std::string composition;
  int scrollX = 0;
  // lists
  std::vector<std::string> items;
  int current = -1;
  int top = 0;
};

using Turn = std::function<void()>;

struct Dialog {
  HWND hwnd = nullptr;
  DLGPROC procedure = nullptr;
  DlgTemplate source;
  std::vector<HWND> controls;  // template order
  HWND focus = nullptr;
  HWND capture = nullptr;  // the control a mouse press went to
  bool ended = false;
  INT_PTR result = 0;
  bool dirty = true;
  HFONT__* font = nullptr;
  VideoDialogWindow* video = nullptr;
  bool overlay = false;  // drawn over the main window's picture
  std::deque<Turn> injected;
};

Window* Find(HWND window);
Dialog* DialogOf(HWND window);  // the running dialog a window belongs to
Dialog* TopDialog();
LRESULT Notify(Window& control, WORD code);
void MarkDirty(HWND window);
POINT& Cursor();  // where the mouse is, in screen coordinates
// The top-left of a dialog's client area on the screen.
POINT ClientOrigin(const Window& dialog);

// Runs a template directly (the message boxes build theirs at run time).
INT_PTR RunDialog(const DlgTemplate& source, HWND parent, DLGPROC procedure, LPARAM initParam);

inline int FrameOf(DWORD style) { return (style & (WS_CAPTION | DS_MODALFRAME | WS_THICKFRAME)) ? kFrameSize : 0; }
inline int CaptionOf(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0; }

// Dialog units to pixels: the base units of the dialogs' 9-point face, 6.75
// by 12 pixels (a unit is a quarter of the width, an eighth of the height).
inline int DuToPxX(int du) { return du * 27 / 16; }
inline int DuToPxY(int du) { return du * 3 / 2; }

// Controls (ui_controls.cpp).
LRESULT ControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool IsTabStopKind(DlgControlKind kind);
std::vector<HWND> GroupOf(Dialog& dialog, HWND control);
void ChooseRadio(Dialog& dialog, HWND radio);
bool& ShiftHeld();  // during a key's delivery
// The byte offsets of the character boundaries of a CP932 text.
int PreviousCharStart(const std::string& text, int offset);
int NextCharEnd(const std::string& text, int offset);

// Input (ui_input.cpp).
// A held key repeating comes again with `repeat` (bit 30 of the key data).
void PressKey(Dialog& dialog, WPARAM virtualKey, bool shift, bool repeat = false);
void ReleaseKey(Dialog& dialog, WPARAM virtualKey);
void TypeText(Dialog& dialog, const std::string& utf8);
void SetComposition(Dialog& dialog, const std::string& utf8);
void ClickControl(Dialog& dialog, HWND control, bool twice);
void MoveFocus(Dialog& dialog, bool backwards);
void FocusControl(Dialog& dialog, HWND control, bool selectAll);
void InstallEventRouting(bool on);
void PlayAutomation(Dialog& dialog);

// Drawing (ui_draw.cpp).
void DrawDialog(Dialog& dialog, RasterSurface& out);
void PresentDialog(Dialog& dialog);
int WindowWidth(const Window& dialog);
int Measure(HFONT__* font, std::string_view text);
std::vector<std::string> WrapLines(HFONT__* font, const std::string& text, int width);
// The caret offset nearest to x pixels into an edit.
int CaretAtX(const Window& edit, int x);
// Dispatches what is posted to this thread (the hook's posts, requests).
void DispatchPosted();
int WindowHeight(const Window& dialog);

}  // namespace ui
