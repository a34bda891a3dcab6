// The hand-off of finished frames from the drawing thread to the main window:
// a mailbox of one frame, shown by the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A finished frame: 640 x 480 pixels 0x00RRGGBB, row after row. Called on the
// drawing thread; the newest frame replaces one not yet shown.
void VideoSubmitFrame(const std::uint32_t* pixels);
// The same for a producer that writes the frame itself: `fill` gets one of
// the mailbox's own buffers, which nobody else reads meanwhile, to leave
// 640 x 480 pixels in, so the producer keeps no copy of its own and the window
// uploads from that buffer; what it leaves short is black. Frames are
// submitted one at a time; neither the window nor a copy waits for one.
// While the main window's picture is seen by nobody (a display-less driver,
// nothing reading it back) and no observer is set, `fill` is not called and
// nothing is kept: the copy and the window keep the frame before.
void VideoSubmitFrameWith(const std::function<void(std::vector<std::uint32_t>& frame)>& fill);
// A copy of the newest submitted frame; empty before the first. While a frame
// is written over one not yet shown, the frame on display is the newest.
void VideoCopyLatestFrame(std::vector<std::uint32_t>& out);
// Sees every submitted frame on the submitting thread, before it is queued
// (the automation's dumps and hashes); null removes it. With `finished`, the
// observer may go on reading the pixels after it returns, until `finished`
// returns: no frame is written before it is called.
void VideoSetFrameObserver(void (*observer)(const std::uint32_t* pixels), void (*finished)() = nullptr);
// Main thread: shows the newest submitted frame scaled to the client area
// (nearest, letterboxed); false when none was waiting, or when it waits for
// the next display refresh (see VideoSetOneFramePerRefresh). Also redraws the
// last frame when the window needs it (exposed, resized).
bool VideoPresentPending();
