// The display's vertical blank, which the drawing thread waits for.
#pragma once

#include <cstdint>

// 60 times a second on a fixed grid: waits for the next one. Off (returns at
// once) until switched on; the program switches it on unless frames are to
// run back to back.
void VideoSetVerticalBlankWait(bool on);
void VideoWaitForVerticalBlank();
constexpr int kDisplayRefreshRate = 60;
// Test seam: every wait calls `wait` instead, switched on or not (null
// restores the display's), so a test can run its own clock to the blank.
void VideoSetVerticalBlankWaitForTesting(void (*wait)());
// Main thread: the window shows at most one frame per refresh of that grid,
// as a display does, for frames that run back to back; a newer one waits for
// the next refresh and the drawing thread for nothing. Off until switched on.
void VideoSetOneFramePerRefresh(bool on);
// Test seam: the number of the display's current refresh comes from
// `refresh` (null restores the grid's).
void VideoSetDisplayRefreshForTesting(std::int64_t (*refresh)());
