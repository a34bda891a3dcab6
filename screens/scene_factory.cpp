#include "screens/scene_factory.h"

#include <new>

#include "data/system_data.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "screens/game_scene.h"
#include "screens/scene_manager.h"

namespace {

constexpr DWORD kBackgroundColour = 19;  // a dark blue of the default palette

// Until the other screens exist every scene type but the play scene shows
// the game's title in the debug font over a filled screen: the frame loop,
// its pacing and the picture path run on their own.
class PlaceholderScene : public cScene {
 public:
  void Run() override {
    DDFillSurface(BackBuffer, kBackgroundColour);
    DDSURFACEDATA& font = g_SD[1];
    if (!font.lpDT && !font.lpDDS) return;
    DrawDebugText(BackBuffer, 16, 16, font.nWidth / 16, font.nHeight / 10, font,
                  g_SystemData.strTitle);
  }
};

constexpr int kScenePlay = 4;

}  // namespace

cScene* NewScene(int type) {
  if (type == kScenePlay) return new (std::nothrow) cGameScene;
  return new (std::nothrow) PlaceholderScene;
}
