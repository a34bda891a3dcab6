// The pictures of the play screen, written under a game folder's "bmp\\":
// the block, character, shot, item and mark sheets, the window, status-bar,
// accessory, symbol and word images, in the cell layouts the drawing
// reads. Every sheet's plain picture faces left (the mirrored copies face
// right); index 0 of the game palette is transparent.
#pragma once

#include <string>

// The item sheet's extra life.
inline constexpr int kExtraLifePicture = 7;

bool WriteDefaultPlayImages(const std::string& folder, std::string& error);
