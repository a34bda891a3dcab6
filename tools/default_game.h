// Writes the smallest complete game the program can start: the system data
// (defaults, two challenge stages), the ten databases, the common palette,
// the story's world map (tools/default_world_map.h) and the stages
// (tools/default_stage.h), under a game folder's "data\\"; the palette
// image, the debug font, the play screen's and the menus' pictures and the
// colour themes' blend tables under "bmp\\"; the sound effects under
// "se\\"; and "System.ini" in the folder itself with every key of the
// system data at its default, except WindowMode=1 (a window). A
// "System.ini" already in the folder is kept.
#pragma once

#include <string>

// `folder` is a game path ("" for the current folder); false with a reason.
bool WriteDefaultGame(const std::string& folder, std::string& error);
