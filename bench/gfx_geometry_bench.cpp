// A full-screen lens (radius 400 around the centre, so every pixel of the
// 640 x 480 back buffer lies inside it; one square root and two divisions
// serve the pixel pair ±i of a row) in every back end and depth, and the
// rotation's software loop over the whole screen turned by 30 degrees.
// BM_LensMemcpy moves one 32-bit screen of bytes with memcpy: the baseline
// the figures are read against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/geometry_effects.h"
#include "gfx/surface_create.h"
#include "platform/win/message_queue.h"

namespace {

struct Mode {
  bool direct3D;
  int bpp;
  int windowMode;
};

const Mode kModes[] = {{true, 32, 1}, {true, 16, 1}, {false, 8, 0}, {false, 16, 0}, {false, 32, 1}};

// The screen copy the screen effects read: a system-memory texture in
// Direct3D, so the loop reads it without a read-back.
bool Start(const Mode& mode, DDSURFACEDATA& copy) {
  ResetSurfaceTables();
  static HWND window = CreateWindowHandle(nullptr, nullptr);
  if (!DDInit(mode.direct3D, window, 640, 480, mode.bpp, 0, mode.windowMode, 1, 60, 0, g_SD.data(),
              g_SurfaceInfo.data(), kFixedSurfaceCount, 0))
    return false;
  if (!DDCreateSurface(copy, 640, 480, 0, 1, DTMEMORYTYPE_SYSTEM, 0, 0)) return false;
  for (int i = 0; i < 64; ++i) DDFillRect(copy, (i % 8) * 80, (i / 8) * 60, 80, 60, 16 + i);
  return true;
}

void Stop(DDSURFACEDATA& copy) {
  DDReleaseSurface(&copy);
  DDReleaseAll();
  ResetSurfaceTables();
}

std::string Name(const Mode& mode) {
  return std::string(mode.direct3D ? "Direct3D " : "DirectDraw ") + std::to_string(mode.bpp);
}

template <typename Draw>
void RunScreenEffect(benchmark::State& state, Draw&& draw) {
  const Mode& mode = kModes[state.range(0)];
  DDSURFACEDATA copy;
  if (!Start(mode, copy)) {
    state.SkipWithError("the back end did not start");
    return;
  }
  for (auto _ : state) {
    draw(copy);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * (mode.bpp / 8));
  state.SetLabel(Name(mode));
  Stop(copy);
}

void BM_LensFullScreen(benchmark::State& state) {
  RunScreenEffect(state, [](DDSURFACEDATA& copy) { BltLens(BackBuffer, 320, 240, 400, 200, copy, 320, 240, 0, 0); });
}

void BM_RotateFullScreen(benchmark::State& state) {
  RunScreenEffect(state,
                  [](DDSURFACEDATA& copy) { BltRotate(BackBuffer, 320, 240, 640, 480, 320, 240, 30, copy, 0, 0, 0); });
}

void BM_LensMemcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{640} * 480 * 4;
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

const int kLastMode = static_cast<int>(std::size(kModes)) - 1;
BENCHMARK(BM_LensFullScreen)->DenseRange(0, kLastMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateFullScreen)->DenseRange(0, kLastMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LensMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
