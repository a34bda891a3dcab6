// The default game's story: a world map of 24 x 15 cells, an island whose
// roads link five stages ("Stage1" .. "Stage5", stage numbers 1-5). The
// start cell holds Stage1 with an automatic link, so a new game starts it at
// once; every other stage asks for the decide key and stays a locked gate
// (a wall) until the stage before it is cleared. Beyond Stage2 the road
// forks at a signpost (a road point) to Stage3 and Stage4, and either one
// opens the castle, Stage5, over the bridge. The sea picture lies under the
// map.
#pragma once

class cWorldMap;

inline constexpr int kDefaultMapWidth = 24;
inline constexpr int kDefaultMapHeight = 15;

cWorldMap DefaultWorldMap();
