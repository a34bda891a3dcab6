// Small surfaces for the pixel-effect tests: one back end per case, surfaces
// that send a Direct3D effect down the quad or the software path, raw pixel
// access and the error log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>

#include "core/log.h"
#include "gfx/surface.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

// The quad needs a render-target destination and a source outside system
// memory; a system-memory source sends every Direct3D effect to the loop.
enum class EffectPath { kQuad, kSoftware };

inline const char* PathName(EffectPath p) { return p == EffectPath::kQuad ? "quad" : "software"; }

// Direct3D 16 bits full screen: the back buffer holds R5G6B5.
inline constexpr TestBackEnd kD3D16Full{true, 16, 0};
inline constexpr TestBackEnd kD3D16{true, 16, 1};
inline constexpr TestBackEnd kD3D32{true, 32, 1};
inline constexpr TestBackEnd kDD8{false, 8, 0};
inline constexpr TestBackEnd kDD16{false, 16, 0};
inline constexpr TestBackEnd kDD32{false, 32, 1};

inline RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

class EffectFixture {
 protected:
  bool Start(const TestBackEnd& mode) {
    Stop();
    SetAutomationAnswers({});
    if (ReportOpen("Report_Game.txt") != 1) return false;
    ErrorLogInit(1, "EC_Game.txt");
    return StartTestBackEnd(mode);
  }
  void Stop() {
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    made.clear();
    StopTestBackEnd();
    ErrorLogInit(0, "EC_Game.txt");
  }
  // A source: a system-memory texture for the Direct3D software path.
  DDSURFACEDATA& Source(int w, int h, EffectPath path = EffectPath::kSoftware) {
    return Make(w, h, path == EffectPath::kSoftware);
  }
  // A destination: always a render target in Direct3D.
  DDSURFACEDATA& Target(int w, int h) { return Make(w, h, false); }
  DDSURFACEDATA& Make(int w, int h, bool system) {
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_TRUE(
        DDCreateSurface(s, w, h, 0, system ? 1 : 0, system ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT, 0, 0));
    return s;
  }
  static void Fill(DDSURFACEDATA& s, std::uint32_t v) {
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) Pix(s).Set(x, y, v);
  }
  std::string ErrorLog() const {
    return Exists(folder.File("EC_Game.txt")) ? ReadText(folder.File("EC_Game.txt")) : "";
  }

  ScopedGameFolder folder;
  std::list<DDSURFACEDATA> made;  // stable addresses
};
