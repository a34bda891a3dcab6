// What the dialogs (platform/ui) need of the video layer: SDL events before
// the main window sees them, windows of their own, and pictures over the frame
// in full screen. Main thread only.
#pragma once

#include <cstdint>

#include "platform/win/wintypes.h"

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
