/*
 * Catches the thread's key events and posts them as messages to the active window, if that window
 * was registered with Set. The window property leads the static hook procedure from the window to
 * its cHook object. Releases go straight to PostKey, while presses pass through OnKeyPress, which
 * consults the input method first. The installed hook and the Ctrl state are static, so all
 * dialogs share them.
 */
#include "app/keyboard_hook.h"

#include <cstdint>

#include "core/error_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

namespace {

constexpr WPARAM kVkReturn = 0x0D;
constexpr WPARAM kVkTab = 0x09;
constexpr WPARAM kVkControl = 0x11;
constexpr WPARAM kVkSpace = 0x20;
constexpr WPARAM kVkLeft = 0x25;
constexpr WPARAM kVkDown = 0x28;
constexpr WPARAM kVkDelete = 0x2E;
constexpr WPARAM kVkF1 = 0x70;
constexpr WPARAM kVkF8 = 0x77;

constexpr const char* kHookProperty = "cHook";

// Bit 31 of the key data is set when the key is going up.
bool IsRelease(LPARAM keyData) { return (static_cast<std::uint32_t>(keyData) & 0x80000000u) != 0; }

// True when the window's focused edit holds an open composition; false with
// `gotContext` false when the window has no input context.
bool CompositionOpen(HWND window, bool& gotContext) {
  // Asking with a null buffer and length 0 returns the size of the composition text and copies
  // nothing; 0 means none is open. A context that was obtained must be released again.
  HIMC context = ImmGetContext(window);
  gotContext = context != nullptr;
  if (!context) {
    DebugErrorBoxF("Err ImmGetContext");
    return false;
  }
  const bool open = ImmGetCompositionStringA(context, GCS_COMPSTR, nullptr, 0) != 0;
  ImmReleaseContext(window, context);
  return open;
}

}  // namespace

HHOOK cHook::s_hHook = nullptr;
HHOOK cHook::s_hHook2 = nullptr;
int cHook::s_bCtrlHeld = 0;

cHook::~cHook() {
  // A dialog object can go while its window lives on only on an abnormal
  // path; the hook must not find a dead object then.
  if (m_hWnd && IsWindow(m_hWnd) && GetPropA(m_hWnd, kHookProperty) == this) RemovePropA(m_hWnd, kHookProperty);
}

// A later dialog only adds its own property, since the one hook serves the whole thread.
int cHook::Set(HWND window, int modeless) {
  m_hWnd = window;
  m_bModeless = modeless;
  SetPropA(window, kHookProperty, this);
  if (!s_hHook) s_hHook = SetWindowsHookExA(WH_KEYBOARD, &cHook::HookProc, nullptr, GetCurrentThreadId());
  return s_hHook ? 1 : 0;
}

int cHook::IsForwardedKey(WPARAM virtualKey) {
  if (virtualKey == kVkSpace || virtualKey == kVkDelete) return 1;
  // The codes 0x25 to 0x28 are left, up, right and down, so the range covers all four arrows.
  if (virtualKey >= kVkLeft && virtualKey <= kVkDown) return 1;
  return virtualKey >= kVkF1 && virtualKey <= kVkF8 ? 1 : 0;
}

void cHook::Unhook() {
  if (s_hHook) UnhookWindowsHookEx(s_hHook);
  if (s_hHook2) UnhookWindowsHookEx(s_hHook2);
  s_hHook = nullptr;
  s_hHook2 = nullptr;
}

void cHook::PostKey(const cHook& hook, UINT message, WPARAM virtualKey, LPARAM keyData) {
  // A modeless dialog gets no key messages from here while Ctrl is held; a modal one gets them
  // regardless.
  if (!hook.m_bModeless || !s_bCtrlHeld) PostMessageA(hook.m_hWnd, message, virtualKey, keyData);
}

void cHook::OnKeyPress(const cHook& hook, WPARAM virtualKey, LPARAM keyData) {
  if (virtualKey == kVkTab) return;
  bool gotContext = false;
  const bool composing = CompositionOpen(hook.m_hWnd, gotContext);
  if (virtualKey == kVkReturn) {
    // The input method takes Return to finish its composition.
    if (composing) return;
  } else if (gotContext) {
    // During a composition these keys skip WM_HOOKKEY and go on as plain WM_KEYDOWN.
    if (!composing && IsForwardedKey(virtualKey)) {
      PostMessageA(hook.m_hWnd, WM_HOOKKEY, virtualKey, keyData);
      return;
    }
    // Set before PostKey, so a modeless dialog does not receive this Ctrl press itself; HookProc
    // clears the flag before posting the release, which therefore arrives.
    if (virtualKey == kVkControl) s_bCtrlHeld = 1;
  }
  PostKey(hook, WM_KEYDOWN, virtualKey, keyData);
}

LRESULT cHook::HookProc(int code, WPARAM virtualKey, LPARAM keyData) {
  // HC_NOREMOVE reports a key that was only peeked at and is still queued; handling it would post
  // the same key twice.
  if (code >= 0 && code != HC_NOREMOVE) {
    HWND active = GetActiveWindow();
    const auto* hook = active ? static_cast<const cHook*>(GetPropA(active, kHookProperty)) : nullptr;
    // Ignores an object that Set has since tied to another window.
    if (hook && hook->m_hWnd == active) {
      if (IsRelease(keyData)) {
        if (virtualKey == kVkControl) s_bCtrlHeld = 0;
        PostKey(*hook, WM_KEYUP, virtualKey, keyData);
      } else {
        OnKeyPress(*hook, virtualKey, keyData);
      }
    }
  }
  // Reached for every event, so the copied key still goes to later hooks and the focused control.
  return CallNextHookEx(s_hHook, code, virtualKey, keyData);
}
