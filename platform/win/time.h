// The multimedia timer and the high-resolution counter.
#pragma once

#include <cstdint>

#include "platform/win/wintypes.h"

constexpr UINT TIMERR_NOERROR = 0;
constexpr UINT TIMERR_NOCANDO = 97;

// Milliseconds since an arbitrary start, in 32 bits: wraps every 2^32 ms.
DWORD timeGetTime();
// Linux sleeps with a fine resolution already; the calls only check their
// argument and pair up.
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);

BOOL QueryPerformanceCounter(std::int64_t* count);
BOOL QueryPerformanceFrequency(std::int64_t* frequency);

// Test seam: replaces the millisecond clock (null restores the real one), so
// that pacing can be checked across the 32-bit wrap without waiting 49 days.
void SetMillisecondClockForTesting(DWORD (*clock)());
