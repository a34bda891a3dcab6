// The common open and save dialogs: a modal dialog (dialog_box.h) that lists
// the folders and the files matching the chosen filter of one folder, with a
// file-name field, folder navigation, OK and Cancel. Paths are the system's
// own form (CP932, '\\' separators, relative to the current folder when not
// absolute); the dialog never changes the current folder.
//
// Automation (tests): with an answer list installed, nothing is shown; the
// next answer is the chosen path, or `cancel` (none left cancels too). The
// path is checked as a choice made in the dialog would be (it must exist for
// an open dialog; an existing file asks before it is overwritten when the
// flags say so, through a message box that takes the next answer). Each
// dialog writes "FileDialog [title] answer" to standard error.
#pragma once

#include "platform/ui/dialog_box.h"

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_ENABLEHOOK = 0x20;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x20000;
constexpr DWORD OFN_EXPLORER = 0x80000;

using LPOFNHOOKPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize = 76;
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  // Pairs of description and pattern ("*.a;*.b"), each ending with a zero
  // byte, the list ending with a second one.
  const char* lpstrFilter = nullptr;
  char* lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  // 1-based; 0 takes the first
  // In: the proposed name (save) or empty; out: the chosen path. For a
  // multiple choice the folder, a zero byte, the names each ending with a
  // zero byte and a second zero byte at the end (one file: its path alone).
  char* lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  char* lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  // Appended to a typed name that has no extension (its first pattern when
  // it holds several separated by ';'; a '*' in it is not appended).
  const char* lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
  LPOFNHOOKPROC lpfnHook = nullptr;  // called with WM_INITDIALOG when OFN_ENABLEHOOK is set
  const char* lpTemplateName = nullptr;
};

// TRUE when a file was chosen; FALSE when cancelled or the buffer is too
// small for the path (CommDlgExtendedError then gives FNERR_BUFFERTOOSMALL).
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
DWORD CommDlgExtendedError();
