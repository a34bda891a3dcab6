/*
 * Decides whether the next frame may be drawn yet, and draws optional frame-rate text. A call that
 * comes too early returns false and is meant to be repeated. Grid position, averages and the text
 * flag live in one shared state that lasts between calls until it is reset.
 */
#include "gfx/frame_pacing.h"

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/timing.h"
#include "gfx/debug_text.h"
#include "gfx/device.h"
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
      // The average is refreshed just once per 16 values and is 0 until the first wrap. The shift
      // by 4 divides by kRingSize, so both must change together.
      DWORD sum = 0;
      for (DWORD s : samples) sum += s;
      average = sum >> 4;
    }
  }
};

struct PacingState {
  bool paceStarted = false;
  DWORD paceSecondStart = 0;
  DWORD paceFrames = 0;
  SampleRing frameTimes;
  SampleRing frameCounts;
  bool textDrawn = false;
};

PacingState pacing;

}  // namespace

void ResetFramePacing() { pacing = PacingState{}; }

bool PaceFrameD3D(int rate, bool showText, DDSURFACEDATA* textSurface) {
  if (!lpDTCon || rate == 0) return true;
  const DWORD now = timeGetTime();
  if (!pacing.paceStarted) {
    pacing.paceStarted = true;
    pacing.paceSecondStart = now;
  }
  const bool withText = showText && textSurface;
  if (withText && pacing.textDrawn) {
    pacing.textDrawn = false;
    pacing.frameTimes.Put(StopwatchElapsed(0));
    pacing.frameCounts.Put(FpsCounter(0));
  }
  // Frame k of a second is due at k * 1000 / rate ms, on a fixed grid.
  const double due = static_cast<double>(pacing.paceFrames) * 1000.0 / rate;
  // At rate 50, frame 3 is due 60 ms into the second. The unsigned difference stays right when
  // timeGetTime wraps.
  if (static_cast<double>(now - pacing.paceSecondStart) < due) return false;
  if (++pacing.paceFrames >= static_cast<DWORD>(rate)) {
    pacing.paceFrames = 0;
    pacing.paceSecondStart = now;
  }
  if (withText) {
    const std::string text =
        StrFormat("FPS-Ave %u(%u)\ndwTime_OneSec %u\nnFrameCt_OneSec %u", pacing.frameCounts.average,
                  pacing.frameTimes.average, pacing.paceSecondStart, pacing.paceFrames);
    DrawPacingText(textSurface, 16, 8, text);
    pacing.textDrawn = true;
  }
  return true;
}
