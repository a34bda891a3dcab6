// The keyboard hook of the framework's dialogs. Inside a modal dialog the
// keys go to the focused control, so the dialog would never see them: a
// thread keyboard hook copies every key to the active dialog window, leaves
// Return to the input method while a composition is open, and turns the
// navigation and function keys into WM_HOOKKEY.
#pragma once

#include "platform/ui/dialog_box.h"

// Posted by the hook for a forwarded key; the dialog sends it back to itself
// as WM_KEYDOWN with the same wParam and lParam.
constexpr UINT WM_HOOKKEY = WM_USER + 1000;  // 2024

class cHook {
 public:
  cHook() = default;
  virtual ~cHook();
  cHook(const cHook&) = delete;
  cHook& operator=(const cHook&) = delete;

  // Registers the window (property "cHook" = this) and installs the thread
  // hook when none is installed yet; 1 when the hook is installed.
  int Set(HWND window, int modeless);

  static LRESULT HookProc(int code, WPARAM virtualKey, LPARAM keyData);
  // 1 for Space, the arrows, Delete and F1..F8.
  static int IsForwardedKey(WPARAM virtualKey);
  // Removes the hook; called once at shut-down.
  static void Unhook();

  static int IsCtrlHeld() { return s_bCtrlHeld; }
  static HHOOK InstalledHook() { return s_hHook; }

  HWND m_hWnd = nullptr;
  int m_bModeless = 0;

 private:
  static void PostKey(const cHook& hook, UINT message, WPARAM virtualKey, LPARAM keyData);
  static void OnKeyPress(const cHook& hook, WPARAM virtualKey, LPARAM keyData);

  static HHOOK s_hHook;
  static HHOOK s_hHook2;  // a second slot, only cleared at shut-down
  static int s_bCtrlHeld;
};
