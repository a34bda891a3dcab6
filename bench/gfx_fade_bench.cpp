// One step of a 16-bit full-screen fade: Direct3D darkens the R5G6B5 back
// buffer with one black quad; DirectDraw fades its snapshot of the picture
// into the back buffer. A step of 1 degree keeps nearly every call mid-way.
// BM_FadeMemcpy moves one 16-bit screen of bytes with memcpy: the baseline
// the figures are read against.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/device.h"
#include "gfx/fade.h"
#include "gfx/surface_create.h"
#include "platform/win/message_queue.h"

namespace {

struct Mode {
  bool direct3D;
  int bpp;
  int windowMode;
};

const Mode kModes[] = {{true, 16, 0}, {false, 16, 0}};

bool Start(const Mode& mode) {
  ResetSurfaceTables();
  static HWND window = CreateWindowHandle(nullptr, nullptr);
  if (!DDInit(mode.direct3D, window, 640, 480, mode.bpp, 0, mode.windowMode, 1, 60, 0, g_SD.data(),
              g_SurfaceInfo.data(), kFixedSurfaceCount, 0))
    return false;
  for (int i = 0; i < 64; ++i) DDFillRect(BackBuffer, (i % 8) * 80, (i / 8) * 60, 80, 60, 16 + i);
  return true;
}

void Stop() {
  DDReleaseAll();
  ResetSurfaceTables();
}

void BM_FadeFullScreen16(benchmark::State& state) {
  const Mode& mode = kModes[state.range(0)];
  if (!Start(mode)) {
    state.SkipWithError("the back end did not start");
    return;
  }
  std::array<PALETTEENTRY, 256> work = g_Palette;
  DDFadeOut(work, 0, 255, 0, 0, 0, 1.0, g_Palette, true);
  for (auto _ : state) {
    DDFadeOut(work, 0, 255, 0, 0, 0, 1.0, g_Palette, false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
  state.SetLabel(mode.direct3D ? "Direct3D 16 full screen" : "DirectDraw 16 full screen");
  Stop();
}

void BM_FadeMemcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{640} * 480 * 2;
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_FadeFullScreen16)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
