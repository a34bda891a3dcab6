/*
 * Keeps one file-wide state in which a stopwatch, a call divider, a frame counter and a limiter
 * each use their own fields. Nothing here sleeps or locks: the limiter only answers whether a
 * frame may go, so the caller has to ask again. StopwatchStart must run before an updating
 * StopwatchElapsed, or the time is measured from stamp 0.
 */
#include "core/timing.h"

#include <cstdint>

#include "platform/win/time.h"

namespace {

struct TimingState {
  DWORD frameStamp = 0;
  DWORD lastFrameTime = 0;
  int dividerCount = 0;
  bool fpsStarted = false;
  DWORD fpsFrames = 0;
  DWORD fpsSecondStart = 0;
  DWORD fpsPublished = 0;
  bool limiterStarted = false;
  DWORD limiterDue = 0;
};

TimingState clockState;

// The millisecond counter wraps every 49.7 days: compare by signed difference.
bool Reached(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

}  // namespace

void ResetTimingState() { clockState = TimingState{}; }

DWORD StopwatchStart() {
  clockState.frameStamp = timeGetTime();
  return clockState.frameStamp;
}

DWORD StopwatchElapsed(int update) {
  // Unsigned subtraction stays right across a counter wrap.
  if (update) clockState.lastFrameTime = timeGetTime() - clockState.frameStamp;
  return clockState.lastFrameTime;
}

// Mode 0 restarts the count, mode 2 looks without counting, other modes count. With n = 3 the
// calls give false, false, true.
bool FrameDivider(int mode, int n) {
  if (mode == 0) {
    clockState.dividerCount = 0;
    return false;
  }
  if (mode == 2) return clockState.dividerCount == 0;
  if (++clockState.dividerCount >= n) {
    clockState.dividerCount = 0;
    return true;
  }
  return false;
}

DWORD FpsCounter(int update) {
  const DWORD now = timeGetTime();
  if (!clockState.fpsStarted) {
    clockState.fpsStarted = true;
    clockState.fpsSecondStart = now;
  }
  if (update) {
    if (now - clockState.fpsSecondStart > 999) {
      // The call that closes the second publishes the count and is not counted itself.
      clockState.fpsPublished = clockState.fpsFrames;
      clockState.fpsSecondStart = now;
      clockState.fpsFrames = 0;
    } else {
      ++clockState.fpsFrames;
    }
  }
  return clockState.fpsPublished;
}

bool FrameLimiter(int rate) {
  const DWORD now = timeGetTime();
  if (!clockState.limiterStarted) {
    clockState.limiterStarted = true;
    clockState.limiterDue = now;
  }
  // Rate 0 lets the call through and leaves the due time alone.
  if (rate == 0) return true;
  if (!Reached(now, clockState.limiterDue)) return false;
  // The schedule restarts from the frame let through: lateness is not made up.
  clockState.limiterDue = now + static_cast<DWORD>(1000 / rate);
  return true;
}
