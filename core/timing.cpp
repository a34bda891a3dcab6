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

TimingState g_timing;

// The millisecond counter wraps every 49.7 days: compare by signed difference.
bool Reached(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

}  // namespace

void ResetTimingState() { g_timing = TimingState{}; }

DWORD StopwatchStart() {
  g_timing.frameStamp = timeGetTime();
  return g_timing.frameStamp;
}

DWORD StopwatchElapsed(int update) {
  if (update) g_timing.lastFrameTime = timeGetTime() - g_timing.frameStamp;
  return g_timing.lastFrameTime;
}

bool FrameDivider(int mode, int n) {
  if (mode == 0) {
    g_timing.dividerCount = 0;
    return false;
  }
  if (mode == 2) return g_timing.dividerCount == 0;
  if (++g_timing.dividerCount >= n) {
    g_timing.dividerCount = 0;
    return true;
  }
  return false;
}

DWORD FpsCounter(int update) {
  const DWORD now = timeGetTime();
  if (!g_timing.fpsStarted) {
    g_timing.fpsStarted = true;
    g_timing.fpsSecondStart = now;
  }
  if (update) {
    if (now - g_timing.fpsSecondStart > 999) {
      g_timing.fpsPublished = g_timing.fpsFrames;
      g_timing.fpsSecondStart = now;
      g_timing.fpsFrames = 0;
    } else {
      ++g_timing.fpsFrames;
    }
  }
  return g_timing.fpsPublished;
}

bool FrameLimiter(int rate) {
  const DWORD now = timeGetTime();
  if (!g_timing.limiterStarted) {
    g_timing.limiterStarted = true;
    g_timing.limiterDue = now;
  }
  if (rate == 0) return true;
  if (!Reached(now, g_timing.limiterDue)) return false;
  // The schedule restarts from the frame let through: lateness is not made up.
  g_timing.limiterDue = now + static_cast<DWORD>(1000 / rate);
  return true;
}
