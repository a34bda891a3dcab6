// Creates the scene object of a scene type (0 title .. 5 options).
#pragma once

class cScene;

// Null only when the allocation failed.
cScene* NewScene(int type);
