// A typical full frame through the graphics back end: a background copy,
// rows of keyed sprites, fills, a translucent full-screen pass and the end of
// the frame, in both back ends and their depths. The translucent pass is a
// half-black quad in Direct3D and, in DirectDraw, the software half mix the
// play screen's translucency runs on (8 bits through the blend table).
// BM_SurfaceCopyMemcpy/2 (raster_copy_bench.cpp) copies one 32-bit frame's
// bytes: the baseline the frame figures are read against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "gfx/tint.h"
#include "platform/video/frame_hash.h"
#include "platform/video/video.h"
#include "platform/win/message_queue.h"

namespace {

struct Mode {
  bool direct3D;
  int bpp;
  int windowMode;
};

const Mode kModes[] = {{true, 32, 1}, {true, 16, 0}, {false, 8, 0}, {false, 16, 0}, {false, 32, 1}};

struct FrameSurfaces {
  DDSURFACEDATA background;
  DDSURFACEDATA sprites;
  DDSURFACEDATA shade;  // DirectDraw: what the translucent pass mixes in
};

// Any table serves the timing: each 8-bit pixel looks one entry up.
void FillBlendTable() {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) g_BlendTable[static_cast<std::size_t>(a * 256 + b)] = static_cast<BYTE>((a + b) / 2);
}

bool Start(const Mode& mode, FrameSurfaces& s) {
  ResetSurfaceTables();
  static HWND window = CreateWindowHandle(nullptr, nullptr);
  if (!DDInit(mode.direct3D, window, 640, 480, mode.bpp, 0, mode.windowMode, 1, 60, 0, g_SD.data(),
              g_SurfaceInfo.data(), kFixedSurfaceCount, 0))
    return false;
  if (!DDCreateSurface(s.background, 640, 480, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0)) return false;
  if (!DDCreateSurface(s.sprites, 256, 256, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0)) return false;
  for (int i = 0; i < 64; ++i) DDFillRect(s.background, (i % 8) * 80, (i / 8) * 60, 80, 60, 16 + i);
  for (int i = 0; i < 16; ++i) DDFillRect(s.sprites, (i % 8) * 32 + 4, (i / 8) * 32 + 4, 24, 24, 40 + i);
  if (mode.direct3D) return true;
  FillBlendTable();
  if (!DDCreateSurface(s.shade, 640, 480, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0)) return false;
  DDFillRect(s.shade, 0, 0, 640, 480, 7);
  return true;
}

void Stop(FrameSurfaces& s) {
  DDReleaseSurface(&s.background);
  DDReleaseSurface(&s.sprites);
  DDReleaseSurface(&s.shade);
  DDReleaseAll();
  ResetSurfaceTables();
  g_BlendTable.fill(0);
}

// DirectDraw has no end of frame in the back end: the scene manager shows the
// back buffer itself, a window's primary taking a copy, a full screen flipping.
void PresentDirectDraw() {
  IDirectDrawSurface7* primary = PrimarySD.lpDDS ? PrimarySD.lpDDS->lpDDS : nullptr;
  IDirectDrawSurface7* back = BackBuffer.lpDDS ? BackBuffer.lpDDS->lpDDS : nullptr;
  if (!primary || !back) return;
  if (g_DDInitParams.nWindowMode) {
    RECT client{0, 0, 640, 480};
    primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr);
  } else {
    primary->Flip(nullptr, DDFLIP_WAIT);
  }
}

void DrawFrame(FrameSurfaces& s) {
  DDBlt(BackBuffer, 0, 0, 640, 480, s.background, 0, 0, 0);
  BeginDrawQueue(false);
  for (int y = 0; y < 480; y += 32)
    for (int x = 0; x < 640; x += 32) DDBlt(BackBuffer, x, y, 32, 32, s.sprites, (x / 32 % 8) * 32, 0, 1);
  FlushDrawQueue();
  DDBeginFillBatch();
  for (int i = 0; i < 32; ++i) DDFillRect(BackBuffer, i * 20, 440, 18, 30, 100 + i);
  DDEndFillBatch();
  if (lpDTCon) {
    DDFillRectARGB(BackBuffer, 0, 0, 640, 480, 0x80000000u);
    DDEndFrame(0, 0, nullptr);  // rate 0: not paced
    return;
  }
  BltHalf(BackBuffer, 0, 0, 640, 480, s.shade, 0, 0, 0, g_BlendTable);
  PresentDirectDraw();  // not paced: the vertical blank wait is off
}

void BM_Frame(benchmark::State& state) {
  const Mode& mode = kModes[state.range(0)];
  FrameSurfaces surfaces;
  if (!Start(mode, surfaces)) {
    state.SkipWithError("the back end did not start");
    return;
  }
  for (auto _ : state) DrawFrame(surfaces);
  state.SetLabel(std::string(mode.direct3D ? "Direct3D " : "DirectDraw ") + std::to_string(mode.bpp));
  Stop(surfaces);
}

BENCHMARK(BM_Frame)->DenseRange(0, static_cast<int>(std::size(kModes)) - 1)->Unit(benchmark::kMillisecond);

// What --hash adds to every shown frame: one 640 x 480 frame hashed.
void BM_HashFrame(benchmark::State& state) {
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint32_t>(i * 2654435761u);
  for (auto _ : state) benchmark::DoNotOptimize(HashFrame(frame.data(), kScreenWidth, kScreenHeight));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frame.size() * 4));
}
BENCHMARK(BM_HashFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
