// The pictures the program loads at start: the palette image (the game
// palette and the transparent colour) and the debug text font.
#pragma once

#include <string>

bool WriteDefaultPictures(const std::string& folder, std::string& error);
