#include "screens/scene_factory.h"

#include <new>

#include "app/scene_manager.h"

// Until the screens exist every type is an empty scene: the frame loop, its
// pacing and its presenting run on their own.
cScene* NewScene(int) { return new (std::nothrow) cScene; }
