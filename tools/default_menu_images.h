// The pictures of the menus, written under a game folder's "bmp\\":
// - "Title.bmp", 640 x 480: the game's name in large letters of the game's
//   font over the sky, hills and clouds (rows 72-155), grass from row 448;
//   no menu is painted in: the title menu's rows bring their own plates and
//   the slot list draws its own window;
// - "GameMode.bmp", 192 x 224: the title menu's row captions, strip k (row
//   type k) at y = 32 k, each on a dark plate of 192 x 30 from the strip's
//   second row, on the transparent colour;
// - "WorldMapChip.bmp", 160 x 64: ten map chips of 32 x 32, five a row (0 sea,
//   see-through to the background, 1 grass, 2 road, 3 forest, 4 mountain,
//   5 bridge, 6 sand, 7 snow, 8 rock, 9 lava);
// - "WorldEvent.bmp", 64 x 256: map-point icons, one a row (0 stage, 1 locked
//   gate, 2 castle, 3 signpost, 4-7 badges), column 1 the cleared look (the
//   same for the gate and the signpost, whose links name no stage);
// - "WorldBack.bmp", 768 x 480: the sea under the default world map, one dot
//   per map dot.
#pragma once

#include <cstdint>
#include <string>

#include "tools/default_pictures.h"

// Rows of the map-point icons.
constexpr int kMapIconStage = 0;
constexpr int kMapIconLocked = 1;
constexpr int kMapIconCastle = 2;
constexpr int kMapIconSign = 3;

// The sea's colour: the map's fill around the background picture.
constexpr std::uint8_t kMapSeaColour = Cube(0, 1, 3);

bool WriteDefaultMenuImages(const std::string& folder, std::string& error);
