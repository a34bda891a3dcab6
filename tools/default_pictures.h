// The pictures the program loads at start: the palette image (the game
// palette and the transparent colour) and the debug text font; and the
// small drawing kit the other default pictures are made with: 8-bit
// pictures in the game palette, where index 0 is the transparent colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

bool WriteDefaultPictures(const std::string& folder, std::string& error);

// Palette indexes of the game palette.
constexpr std::uint8_t kClear = 0;  // the transparent colour
constexpr std::uint8_t kBlack = 1;
constexpr std::uint8_t kWhite = 2;
// Entry of the 6 x 6 x 6 colour cube, each part 0..5 (0, 51, .. 255).
constexpr std::uint8_t Cube(int r, int g, int b) { return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b); }

// A picture of the size in the game palette, all transparent.
DIBSECTION_DATA MakeGamePicture(int width, int height);
// Drawing; whatever falls outside the picture is cut off.
void FillBox(DIBSECTION_DATA& picture, int x, int y, int w, int h, std::uint8_t index);
// Letters of the 5 x 7 font (bytes 0x20..0x7E), each dot `scale` x `scale`.
void DrawLetters(DIBSECTION_DATA& picture, int x, int y, std::string_view text, int scale, std::uint8_t index);
int LettersWidth(std::string_view text, int scale);
constexpr int kLetterHeight = 7;
// Writes the picture as a BMP at a game path; false when that failed.
bool WriteGamePicture(const std::string& path, const DIBSECTION_DATA& picture);
