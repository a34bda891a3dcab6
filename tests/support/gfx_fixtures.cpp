/*
 * Starts and stops a graphics back end for tests on the global surface tables g_SD and
 * g_SurfaceInfo. Both paths release the running back end first, then reset tables and switches, so
 * each start begins from the same state.
 */
#include "tests/support/gfx_fixtures.h"

#include "gfx/device.h"
#include "platform/d3d9/d3d9.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/message_queue.h"

namespace {

void ResetSwitches() {
  D3D9TestReset();
  DDrawTestReset();
}

}  // namespace

HWND TestBackEndWindow() {
  // Static, so the handle is made on the first call and every later start gets the same one.
  static HWND window = CreateWindowHandle(nullptr, nullptr);
  return window;
}

bool StartTestBackEnd(const TestBackEnd& mode) {
  // Zero-filling the tables under a running back end would leak its records.
  DDReleaseAll();
  ResetSwitches();
  ResetSurfaceTables();
  return DDInit(mode.bDirect3D, TestBackEndWindow(), 640, 480, mode.nBpp, 0, mode.nWindowMode, 1, 60, 0, g_SD.data(),
                g_SurfaceInfo.data(), kFixedSurfaceCount, 0);
}

void StopTestBackEnd() {
  DDReleaseAll();
  ResetSurfaceTables();
  ResetSwitches();
}

std::vector<TestBackEnd> AllTestBackEnds() {
  return {{true, 16, 1}, {true, 32, 1}, {false, 8, 0}, {false, 16, 0}, {false, 32, 1}};
}

std::string DescribeBackEnd(const TestBackEnd& mode) {
  return std::string(mode.bDirect3D ? "D3D" : "DD") + std::to_string(mode.nBpp) +
         (mode.nWindowMode ? "Window" : "Full");
}
