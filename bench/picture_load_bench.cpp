// One picture of the default game (the title, 640 x 480 at 8 bits) loaded
// from its file as the game loads it, keyed, at 32 bits: into a Direct3D
// texture (its texels made by a lock, as the first draw would make them)
// and into a DirectDraw surface; then released. Argument: 1 Direct3D, 0
// DirectDraw.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/program_runs.h"
#include "gfx/device.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/win/message_queue.h"

namespace {

constexpr const char* kPicture = "bmp\\Title.bmp";

bool Start(bool direct3D) {
  ResetSurfaceTables();
  static HWND window = CreateWindowHandle(nullptr, nullptr);
  return DDInit(direct3D, window, 640, 480, 32, 0, 1, 1, 60, 0, g_SD.data(), g_SurfaceInfo.data(), kFixedSurfaceCount,
                0);
}

void LoadAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    DDSURFACEDATA surface;
    if (DDCreateSurfaceFromFile(surface, kPicture, 1, 32, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0, 0, 0, 0) != 0) {
      state.SkipWithError("the picture did not load");
      return;
    }
    DDLOCKINFO lock;
    if (DDLockPixels(lock, surface)) {
      benchmark::DoNotOptimize(lock.lpPixels);
      DDUnlockPixels(lock);
    }
    DDReleaseSurface(&surface);
  }
}

void BM_LoadPicture(benchmark::State& state) {
  static const DefaultGameFolder game("lf_picture");
  const bool direct3D = state.range(0) != 0;
  if (game.Path().empty() || !Start(direct3D)) {
    state.SkipWithError("the game folder or the back end could not be made");
    return;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(game.Path());
  LoadAndRelease(state);
  std::filesystem::current_path(previous);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(direct3D ? "Direct3D 32 texture" : "DirectDraw 32 surface");
  DDReleaseAll();
  ResetSurfaceTables();
}
BENCHMARK(BM_LoadPicture)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
