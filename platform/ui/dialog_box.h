// Modal dialogs from templates and their controls: the subset of the window
// manager's dialog services the program uses. A dialog and each of its
// controls are windows of this layer (message_queue.h), owned by the thread
// that runs DialogBoxParamA (the main thread). Texts are CP932; they are drawn
// with the gdi text services in the dialog's own window, or over the game
// picture while the main window is full screen.
//
// Automation (tests): with an answer list installed (message_box.h), no
// dialog is shown. After WM_INITDIALOG the dialog takes the next answer and
// plays it as steps separated by '|', then ends however its procedure ends it:
//   click:ID       a click on the control (a button's BN_CLICKED, a check
//                  box or radio button toggled or chosen first)
//   text:ID=TEXT   the edit control's text replaced as if typed (EN_UPDATE)
//   key:NAME       a key pressed and released on the focused control
//                  (RETURN, ESCAPE, TAB, SPACE, UP, DOWN, LEFT, RIGHT, F1..F8)
//   close          WM_CLOSE to the dialog
// A line without any of these prefixes is typed into the focused control,
// then RETURN is pressed; no answer left (or `cancel`) closes the dialog.
// Each dialog writes "Dialog [caption] answer" to standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using HINSTANCE = void*;
using HHOOK = void*;
using HIMC = void*;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int code, WPARAM, LPARAM);

// ---- messages and notifications ----
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;

constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr LRESULT LB_ERR = -1;

constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2;
constexpr WORD SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBTRACK = 5, SB_TOP = 6,
               SB_BOTTOM = 7;

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | static_cast<WPARAM>(high) << 16; }

// ---- styles (the bits the program's templates and code use) ----
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_DLGFRAME = 0x00400000u;
constexpr DWORD WS_VSCROLL = 0x00200000u;
constexpr DWORD WS_HSCROLL = 0x00100000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;

constexpr int GWL_STYLE = -16;
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_USERDATA = -21;

// ---- templates (the program's dialog resources) ----
enum class DlgControlKind {
  kPushButton,
  kDefPushButton,
  kAutoRadioButton,
  kAutoCheckBox,
  kGroupBox,
  kStaticText,
  kStaticPicture,  // an empty frame
  kEdit,
  kListBox,
};

struct DlgItemTemplate {
  WORD id = 0;
  DlgControlKind kind = DlgControlKind::kStaticText;
  std::string text;                    // CP932
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = WS_VISIBLE;            // WS_* and ES_* bits beyond what the kind implies
};

struct DlgTemplate {
  WORD id = 0;
  short cx = 0, cy = 0;  // dialog units
  std::string caption;   // CP932; empty with no WS_CAPTION
  std::string fontFace;  // CP932 face name
  int pointSize = 9;
  DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
  std::vector<DlgItemTemplate> items;
};

// The resource table: a later template of the same id replaces the earlier.
void RegisterDialogTemplate(const DlgTemplate& dialogTemplate);
inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id)); }

// Runs the dialog modally on the calling thread until EndDialog: the
// procedure gets WM_INITDIALOG (lParam = initParam) first. Returns the
// EndDialog value, or -1 when the template is unknown or no window could be
// made. Messages for other windows of the thread (requests, WM_CLOSE of the
// main window) are dispatched while it runs.
INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC procedure, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
int GetWindowTextA(HWND window, char* buffer, int size);
BOOL SetWindowTextA(HWND window, const char* text);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

BOOL EnableWindow(HWND window, BOOL enable);
BOOL ShowWindow(HWND window, int command);  // SW_HIDE 0, SW_SHOW 5
constexpr int SW_HIDE = 0;
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();

// Screen coordinates: the desktop's for a dialog in its own window; the
// main window's client area counts as the screen while it is full screen.
constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOACTIVATE = 0x10;
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT* point);

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXDLGFRAME = 7,
              SM_CYDLGFRAME = 8, SM_CYMENU = 15, SM_CXFRAME = 32, SM_CYFRAME = 33;
int GetSystemMetrics(int index);
constexpr UINT SPI_GETWORKAREA = 0x0030;
BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT winIni);

BOOL SetPropA(HWND window, const char* name, HANDLE data);
HANDLE GetPropA(HWND window, const char* name);
HANDLE RemovePropA(HWND window, const char* name);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
// GWLP_WNDPROC replaces the window's procedure (subclassing) and returns the
// old one; GWL_STYLE sets the style bits (WS_DISABLED disables).
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the keyboard hook and the input method ----
// A thread keyboard hook: called for every key press and release the
// thread's dialogs receive, before the focused control gets it, with
// wParam = virtual key and lParam = key data (bit 31 set on release; the
// repeat count 1 in the low word). The hook cannot swallow keys.
constexpr int WH_KEYBOARD = 2;
constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;
HHOOK SetWindowsHookExA(int idHook, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);

// The composition in progress in a window's focused edit control (SDL text
// editing): GCS_COMPSTR gives its CP932 bytes, 0 when none is open.
constexpr DWORD GCS_COMPSTR = 0x0008;
HIMC ImmGetContext(HWND window);
LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size);
BOOL ImmReleaseContext(HWND window, HIMC context);
