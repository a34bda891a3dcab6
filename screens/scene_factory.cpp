/*
 * Maps a scene type to a newly allocated scene through a table of makers, whose order must match
 * the type numbers.
 */
#include "screens/scene_factory.h"

#include <new>

#include "screens/game_scene.h"
#include "screens/map_menu_scene.h"
#include "screens/option_scene.h"
#include "screens/scene_manager.h"
#include "screens/stage_select_scene.h"
#include "screens/title_scene.h"
#include "screens/world_map_scene.h"

namespace {

template <class Scene>
cScene* Make() {
  // A failed allocation of the object gives null, which SwitchScene answers with OutOfMemoryExit.
  return new (std::nothrow) Scene;
}

// By scene type: title, world map, map menu, stage select, play, options.
constexpr cScene* (*kMakers[kSceneTypeCount])() = {
    Make<cTitleScene>,       Make<cWorldMapScene>, Make<cMapMenuScene>,
    Make<cStageSelectScene>, Make<cGameScene>,     Make<cOptionScene>,
};

}  // namespace

cScene* NewScene(int type) {
  // A type outside the table gives null too.
  if (type < 0 || type >= kSceneTypeCount) return nullptr;
  return kMakers[type]();
}
