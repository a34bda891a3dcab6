/*
 * Measures and paces frames with the millisecond clock: a stopwatch, a call divider, a frame
 * counter and two ways to hold a frame back. The functions don't wait; a limiter returns false and
 * the caller asks again. All of them share g_timing without a lock, and the Direct3D pacing also
 * reads the last results of the stopwatch and the frame counter, which other calls must keep up to
 * date.
 */
#include "app/timing.h"

#include <cstdint>

#include "app/format.h"
#include "gfx/device.h"
#include "gfx/debug_text.h"
#include "platform/win/time.h"

namespace {

constexpr int kRingSize = 16;

struct SampleRing {
  DWORD samples[kRingSize] = {};
  int position = 0;
  DWORD average = 0;

  void Put(DWORD value) {
    samples[position] = value;
    if (++position >= kRingSize) {
      position = 0;
      DWORD sum = 0;
      for (DWORD s : samples) sum += s;
      // The average changes once per 16 samples and is 0 until the first round is full. The shift
      // divides by 16 and drops the rest: a sum of 264 gives 16.
      average = sum >> 4;
    }
  }
};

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
  bool paceStarted = false;
  DWORD paceSecondStart = 0;
  DWORD paceFrames = 0;
  SampleRing frameTimes;
  SampleRing frameCounts;
  bool textDrawn = false;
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
  // Mode 2 asks without counting whether a cycle is at its start. Other nonzero modes count: with
  // n = 3 the calls give false, false, true.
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
    // Unsigned subtraction stays right when the clock wraps. The call that closes the second
    // publishes the count and starts again from 0.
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
    // Due at once, so the first call lets its frame through.
    g_timing.limiterDue = now;
  }
  if (rate == 0) return true;
  if (!Reached(now, g_timing.limiterDue)) return false;
  // The schedule restarts from the frame let through: lateness is not made up.
  g_timing.limiterDue = now + static_cast<DWORD>(1000 / rate);
  return true;
}

bool PaceFrameD3D(int rate, bool showText, DDSURFACEDATA* textSurface) {
  if (!lpDTCon || rate == 0) return true;
  const DWORD now = timeGetTime();
  if (!g_timing.paceStarted) {
    g_timing.paceStarted = true;
    g_timing.paceSecondStart = now;
  }
  const bool withText = showText && textSurface;
  // textDrawn limits sampling to once per drawn text; repeated calls that are still too early add
  // nothing to the rings.
  if (withText && g_timing.textDrawn) {
    g_timing.textDrawn = false;
    g_timing.frameTimes.Put(StopwatchElapsed(0));
    g_timing.frameCounts.Put(FpsCounter(0));
  }
  // Frame k of a second is due at k * 1000 / rate ms, on a fixed grid.
  const double due = static_cast<double>(g_timing.paceFrames) * 1000.0 / rate;
  // At rate 60, frame 1 is due at 16.67 ms, so 16 is refused and 17 passes. Frame 2 stays due at
  // 33.33, however late frame 1 was.
  if (static_cast<double>(now - g_timing.paceSecondStart) < due) return false;
  if (++g_timing.paceFrames >= static_cast<DWORD>(rate)) {
    g_timing.paceFrames = 0;
    g_timing.paceSecondStart = now;
  }
  if (withText) {
    const std::string text = StrFormat("FPS-Ave %u(%u)\ndwTime_OneSec %u\nnFrameCt_OneSec %u",
                                       g_timing.frameCounts.average, g_timing.frameTimes.average,
                                       g_timing.paceSecondStart, g_timing.paceFrames);
    DrawPacingText(textSurface, 16, 8, text);
    g_timing.textDrawn = true;
  }
  return true;
}
