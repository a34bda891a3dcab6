// The main window's picture, its events and the frames shown in it, on SDL2.
// Everything here runs on the main thread except VideoSubmitFrame, which the
// drawing thread calls when a frame is finished.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

#include "platform/video/screen_geometry.h"

// Virtual-key codes the game reads from WM_KEYDOWN.
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;

// WM_MOVE's lParam holds the client area's x and y, WM_SIZE's its width and
// height (low and high 16 bits); WM_SIZE's wParam tells the window's state.

// Starts SDL's video and event parts; false with SDL's reason.
bool VideoInit(std::string& error);
// True for SDL's video drivers without a display ("offscreen", "dummy"):
// there the picture is drawn by SDL's software renderer alone, no GL.
bool IsHeadlessVideoDriver(const char* driver);
void VideoQuit();

// The one main window: hidden until shown. `target` receives the window
// messages that SDL events turn into (WM_CLOSE for the close button,
// WM_KEYDOWN / WM_KEYUP with virtual-key codes, WM_ACTIVATEAPP for focus,
// WM_MOVE, WM_SIZE). The title is CP932.
bool VideoCreateWindow(HWND target, const char* title, int clientWidth, int clientHeight,
                       std::string& error);
void VideoDestroyWindow();
void VideoSetTitle(const char* title);
void VideoShowWindow();
void VideoSetResizable(bool resizable);  // made fixed-size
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

// A finished frame: 640 x 480 pixels 0x00RRGGBB, row after row. Called on the
// drawing thread; the newest frame replaces one not yet shown.
void VideoSubmitFrame(const std::uint32_t* pixels);
// The same for a producer that writes the frame itself: `fill` gets the
// mailbox's own buffer (under its lock) to leave 640 x 480 pixels in, so the
// producer keeps no copy of its own; what it leaves short is black.
void VideoSubmitFrameWith(const std::function<void(std::vector<std::uint32_t>& frame)>& fill);
// A copy of the newest submitted frame; empty before the first.
void VideoCopyLatestFrame(std::vector<std::uint32_t>& out);
// Sees every submitted frame on the submitting thread, before it is queued
// (the automation's dumps and hashes); null removes it.
void VideoSetFrameObserver(void (*observer)(const std::uint32_t* pixels));
// Shows the newest submitted frame scaled to the client area (nearest,
// letterboxed); false when none was waiting. Also redraws the last frame when
// the window needs it (exposed, resized).
bool VideoPresentPending();

// The display's vertical blank, 60 times a second on a fixed grid: waits for
// the next one. Off (returns at once) until switched on; the program switches
// it on unless frames are to run back to back.
void VideoSetVerticalBlankWait(bool on);
void VideoWaitForVerticalBlank();
constexpr int kDisplayRefreshRate = 60;
// Test seam: every wait calls `wait` instead, switched on or not (null
// restores the display's), so a test can run its own clock to the blank.
void VideoSetVerticalBlankWaitForTesting(void (*wait)());

// Writes 640 x 480 pixels 0x00RRGGBB as an RGB PNG file (a Linux path).
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              std::string& error);
// Reads an RGB PNG back as 0x00RRGGBB pixels (tests look at dumped frames).
bool ReadPng(const std::string& path, std::vector<std::uint32_t>& pixels, int& width, int& height,
             std::string& error);
// A stable hash of a frame's pixels (XXH3 64 over their little-endian bytes).
std::uint64_t HashFrame(const std::uint32_t* pixels, int width, int height);

// ---- dialog windows (platform/ui) ----
// While a filter is installed it is offered every SDL event before the main
// window's handling; true takes the event.
union SDL_Event;
using VideoEventFilter = bool (*)(const SDL_Event& event);
void VideoSetEventFilter(VideoEventFilter filter);
// The virtual key of an SDL key event, 0 for none (or not a key event).
WPARAM VideoVirtualKeyOfEvent(const SDL_Event& event);
// A borderless window of its own for a dialog, at screen position (x, y);
// null when SDL refuses one. Pictures are 0x00RRGGBB rows of w pixels.
struct VideoDialogWindow;
VideoDialogWindow* VideoCreateDialogWindow(const char* titleCp932, int x, int y, int width, int height);
void VideoPlaceDialogWindow(VideoDialogWindow* window, int x, int y, int width, int height);
void VideoPresentDialogWindow(VideoDialogWindow* window, const std::uint32_t* pixels, int width, int height);
std::uint32_t VideoDialogWindowId(const VideoDialogWindow* window);
void VideoWarpMouseInDialogWindow(VideoDialogWindow* window, int x, int y);
void VideoDestroyDialogWindow(VideoDialogWindow* window);
// Full screen: the last frame shown with a picture over it at (x, y) of the
// 640 x 480 frame; VideoEndOverlay shows the frame alone again.
void VideoPresentOverlay(const std::uint32_t* pixels, int x, int y, int width, int height);
void VideoEndOverlay();
// A point of an SDL mouse event in the main window as a point of the frame;
// false when the event is not the main window's.
bool VideoMainWindowPointToFrame(std::uint32_t windowId, int& x, int& y);
