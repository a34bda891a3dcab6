#include "screens/scene_factory.h"

#include <new>

#include "data/system_data.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "screens/scene_manager.h"

namespace {

constexpr DWORD kBackgroundColour = 19;  // a dark blue of the default palette

// Until the screens exist every scene type shows the game's title in the
// debug font over a filled screen: the frame loop, its pacing and the
// picture path run on their own.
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

}  // namespace

cScene* NewScene(int) { return new (std::nothrow) PlaceholderScene; }
