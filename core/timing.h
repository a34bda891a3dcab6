// The frame clock: a millisecond stopwatch, the frames-per-second counter and
// the frame limiter of the DirectDraw pacing. All time
// comes from timeGetTime; the state is used by one thread at a time (the game
// thread, or the pause thread while the game thread waits for it).
#pragma once

#include "platform/win/wintypes.h"

DWORD StopwatchStart();
DWORD StopwatchElapsed(int update);
bool FrameDivider(int mode, int n);
DWORD FpsCounter(int update);
bool FrameLimiter(int rate);

// Back to the state of a new run (tests).
void ResetTimingState();
