// Seeds: data/WorldMap.dat old/*/data/WorldMap.dat
// Max-len: 65536
// The world map drawn from a file: the map scene entered on the default
// game's pictures (its page, chips, points, walker and stage panel drawn
// by the DirectDraw back end, headless), then the cursor walked a few cells
// each way with the page drawn again at every step.
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/input_state.h"
#include "data/save_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "fuzz/fuzz_support.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "screens/world_map_scene.h"
#include "tools/default_game.h"

namespace {

constexpr int kStepsEachWay = 6;

// The scene entered on the map in g_WorldMap with the cursor at its start,
// drawn, and walked each way with the page drawn at every step.
void DrawMap() {
  g_SaveData = cSaveData();
  g_SaveData.nMapX = g_WorldMap.nStartX;
  g_SaveData.nMapY = g_WorldMap.nStartY;
  g_Input.assign(1, cInputState{});
  {
    cWorldMapScene scene;
    scene.Enter();
    scene.Draw(1);
    for (int direction : {kMenuKeyRight, kMenuKeyDown, kMenuKeyLeft, kMenuKeyUp}) {
      for (int i = 0; i < kStepsEachWay; ++i) {
        cMenuCursorPos& cursor = g_MenuCursor.Current();
        scene.MoveCursor(cursor, direction);
        scene.SetViewOrigin(cursor);
        scene.DrawMapPage(BackBuffer);
        scene.Draw(1);
      }
    }
  }
  g_MenuCursor.Reset();
}

}  // namespace

// The default game's pictures and system data in the scratch folder, and an
// 8-bit DirectDraw back end on a window of our own. The default map is drawn
// once here: the font library's first configuration load leaks a little of
// what it parses (its own fault, not an input's), so that load is kept out
// of the leak checks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan::ScopedDisabler fontLibraryLoad;
  fuzz::ScratchFolder();
  std::string error;
  if (!WriteDefaultGame("", error)) fuzz::Fail("default game: " + error);
  if (!g_SystemData.Load(g_DataPaths[DP_SYSTEM_DATA])) fuzz::Fail("default system data");
  const HWND window = CreateWindowHandle(nullptr, nullptr);
  if (!DDInit(0, window, 640, 480, 8, 0, 0, 1, 60, 0, g_SD.data(), g_SurfaceInfo.data(), kFixedSurfaceCount, 0))
    fuzz::Fail("back end");
  fuzz::FuzzInput input;
  if (!g_WorldMap.Load(g_DataPaths[DP_WORLD_MAP])) fuzz::Fail("default world map");
  DrawMap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = input.Write(DP_WORLD_MAP, data, size);
  g_WorldMap = cWorldMap();
  if (g_WorldMap.Load(path)) DrawMap();
  return 0;
}
