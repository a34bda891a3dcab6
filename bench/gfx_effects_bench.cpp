// The processor's pixel effects over a whole 640 x 480 screen, in the back
// ends and depths that run them: the box blur by radius, the mosaic, and the
// software tint and translucency. BM_EffectMemcpy moves one screen's bytes of
// the same depth with memcpy: the baseline each figure is read against (the
// effects read the source and write the destination once per pixel, the blur
// 4 x rx x ry source pixels per pixel).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/blur.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"
#include "gfx/tint.h"
#include "platform/win/message_queue.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Mode {
  bool direct3D;
  int bpp;
  int windowMode;
  const char* name;
};

const Mode kModes[] = {{true, 32, 1, "D3D 32"},
                       {true, 16, 1, "D3D 16"},
                       {false, 16, 0, "DD 16"},
                       {false, 32, 1, "DD 32"},
                       {false, 8, 0, "DD 8"}};

const Mode& ModeOf(const benchmark::State& state) { return kModes[state.range(0)]; }

// A source in system memory (Direct3D: the software path) and a render
// target; both hold a pattern of varied colours.
struct EffectSurfaces {
  DDSURFACEDATA source;
  DDSURFACEDATA target;
  bool ok = false;

  explicit EffectSurfaces(const Mode& mode) {
    ResetSurfaceTables();
    static HWND window = CreateWindowHandle(nullptr, nullptr);
    if (!DDInit(mode.direct3D, window, kWidth, kHeight, mode.bpp, 0, mode.windowMode, 1, 60, 0, g_SD.data(),
                g_SurfaceInfo.data(), kFixedSurfaceCount, 0))
      return;
    ok = DDCreateSurface(source, kWidth, kHeight, 0, 1, DTMEMORYTYPE_SYSTEM, 0, 0) &&
         DDCreateSurface(target, kWidth, kHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0);
    for (int i = 0; ok && i < 192; ++i) DDFillRect(source, (i % 16) * 40, (i / 16) * 40, 40, 40, 16 + i);
  }
  ~EffectSurfaces() {
    DDReleaseSurface(&source);
    DDReleaseSurface(&target);
    DDReleaseAll();
    ResetSurfaceTables();
  }
};

void Label(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * (ModeOf(state).bpp / 8));
  state.SetLabel(ModeOf(state).name);
}

template <typename Effect>
void RunEffect(benchmark::State& state, Effect&& effect) {
  EffectSurfaces s(ModeOf(state));
  if (!s.ok) {
    state.SkipWithError("the back end did not start");
    return;
  }
  for (auto _ : state) {
    effect(s);
    benchmark::ClobberMemory();
  }
  Label(state);
}

// Argument 1: the radius on both axes; argument 2: 0 running sums, 1 the
// pixel-by-pixel reference.
void BM_EffectBlur(benchmark::State& state) {
  const int r = static_cast<int>(state.range(1));
  const auto blur = state.range(2) ? DDBlurReference : DDBlur;
  RunEffect(state, [r, blur](EffectSurfaces& s) { blur(s.target, 0, 0, kWidth, kHeight, r, r, s.source, 0, 0, 0); });
}
BENCHMARK(BM_EffectBlur)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4, 16}, {0}})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4}, {1}})
    ->Unit(benchmark::kMillisecond);

void BM_EffectMosaic(benchmark::State& state) {
  RunEffect(state, [](EffectSurfaces& s) { DDMosaic(s.target, 0, 0, kWidth, kHeight, 8, s.source, 0, 0, 0); });
}
BENCHMARK(BM_EffectMosaic)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Argument 1: the level (1 halves once; 3 is the float form in Direct3D and
// three halvings in DirectDraw).
void BM_EffectTint(benchmark::State& state) {
  std::array<PALETTEENTRY, 256> palette{};
  palette[31] = {200, 40, 90, 0};
  const int level = static_cast<int>(state.range(1));
  RunEffect(state, [&](EffectSurfaces& s) {
    BltTint(s.target, 0, 0, kWidth, kHeight, s.source, 0, 0, 1, palette, g_BlendTable, 31, level);
  });
}
BENCHMARK(BM_EffectTint)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 3}})->Unit(benchmark::kMillisecond);

void BM_EffectHalf(benchmark::State& state) {
  RunEffect(state,
            [](EffectSurfaces& s) { BltHalf(s.target, 0, 0, kWidth, kHeight, s.source, 0, 0, 1, g_BlendTable); });
}
BENCHMARK(BM_EffectHalf)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_EffectMemcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * (ModeOf(state).bpp / 8);
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  Label(state);
}
BENCHMARK(BM_EffectMemcpy)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
