// The display's vertical blank, which the drawing thread waits for.
#pragma once

// 60 times a second on a fixed grid: waits for the next one. Off (returns at
// once) until switched on; the program switches it on unless frames are to
// run back to back.
void VideoSetVerticalBlankWait(bool on);
void VideoWaitForVerticalBlank();
constexpr int kDisplayRefreshRate = 60;
// Test seam: every wait calls `wait` instead, switched on or not (null
// restores the display's), so a test can run its own clock to the blank.
void VideoSetVerticalBlankWaitForTesting(void (*wait)());
