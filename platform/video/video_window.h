// The one main window on SDL2, and its events turned into window messages.
// Everything here runs on the main thread.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

// WM_MOVE's lParam holds the client area's x and y, WM_SIZE's its width and
// height (low and high 16 bits); WM_SIZE's wParam tells the window's state.

// The one main window: hidden until shown. `target` receives the window
// messages that SDL events turn into (WM_CLOSE for the close button,
// WM_KEYDOWN / WM_KEYUP with virtual-key codes, WM_ACTIVATEAPP for focus,
// WM_MOVE, WM_SIZE). The title is CP932.
bool VideoCreateWindow(HWND target, const char* title, int clientWidth, int clientHeight, std::string& error);
void VideoDestroyWindow();
void VideoSetTitle(const char* title);
void VideoShowWindow();
void VideoSetResizable(bool resizable);    // made fixed-size
void VideoSetFullscreen(bool fullscreen);  // desktop full screen, scaled
bool VideoIsFullscreen();
void VideoSetPosition(int x, int y);
void VideoGetPosition(int& x, int& y);  // the outer window's top-left corner
void VideoSetClientSize(int width, int height);
void VideoGetClientSize(int& width, int& height);
bool VideoIsMinimized();
bool VideoIsMaximized();
void VideoMaximize();
void VideoCenter();
// The usable desktop area (for clamping a stored window position).
void VideoGetDesktopSize(int& width, int& height);

// Turns pending SDL events into window messages for the target; a window that
// is shown but never gets focus (no window manager, offscreen driver) reports
// itself active once, right after it was shown.
void VideoPumpEvents();
// Blocks until an SDL event or a message for the main thread arrives.
void VideoWaitEvents();
// Installs the wake-up that lets a message posted from another thread end
// VideoWaitEvents (call once, on the main thread).
void VideoInstallMessageWake();
