/*
 * Serves the millisecond clock and the nanosecond counter from the steady clock, so setting the
 * wall clock does not move them. A test clock replaces the milliseconds alone.
 */
#include "platform/win/time.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<DWORD (*)()> testClock{nullptr};

DWORD RealMilliseconds() {
  using namespace std::chrono;
  // Fixed by the first call, so readings start near 0; the cast below keeps the low 32 bits, and
  // unsigned differences stay right across the wrap.
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

}  // namespace

DWORD timeGetTime() {
  if (auto clock = testClock.load()) return clock();
  return RealMilliseconds();
}

UINT timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
UINT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

BOOL QueryPerformanceCounter(std::int64_t* count) {
  if (!count) return FALSE;
  *count =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return TRUE;
}

BOOL QueryPerformanceFrequency(std::int64_t* frequency) {
  if (!frequency) return FALSE;
  *frequency = 1000000000;
  return TRUE;
}

void SetMillisecondClockForTesting(DWORD (*clock)()) { testClock.store(clock); }
