// Writes the smallest complete game the program can start: the system data,
// the ten databases, the common palette and the world map, all with their
// defaults, and the first stage (tools/default_stage.h), under a game
// folder's "data\\"; the palette image, the debug font, the play screen's
// pictures and the colour themes' blend tables under "bmp\\"; the sound
// effects under "se\\"; and "System.ini" in the folder itself with every
// key of the system data at its default, except WindowMode=1 (a window). A
// "System.ini" already in the folder is kept.
#pragma once

#include <string>

// `folder` is a game path ("" for the current folder); false with a reason.
bool WriteDefaultGame(const std::string& folder, std::string& error);
