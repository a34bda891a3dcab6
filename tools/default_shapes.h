// Shapes and figures the default game's pictures are drawn with: the play
// screen's sheets and the menus' pictures share the ground chips and the two
// figures, so the title and the map look like the stages.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/default_pictures.h"

constexpr int kCell = 32;

constexpr std::uint8_t kSkin = Cube(5, 4, 3);
constexpr std::uint8_t kBrown = Cube(2, 1, 0);
constexpr std::uint8_t kYellow = Cube(5, 5, 0);
constexpr std::uint8_t kGold = Cube(4, 3, 0);
constexpr std::uint8_t kRed = Cube(5, 1, 1);
constexpr std::uint8_t kDark = Cube(1, 1, 1);
// Body colours, one per picture in turn.
std::uint8_t Hue(int n);

// An ellipse around (cx, cy) with radii rx, ry, in dots.
void Oval(DIBSECTION_DATA& p, double cx, double cy, double rx, double ry, std::uint8_t index);
void Disc(DIBSECTION_DATA& p, double cx, double cy, double r, std::uint8_t index);
void Frame(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index);
// A triangle pointing right, its left edge at x, `height` dots tall.
void ArrowRight(DIBSECTION_DATA& p, int x, int y, int height, std::uint8_t index);
// A triangle pointing up with its base `w` dots wide at y + h.
void Peak(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index);
// Letters with a dark rim `rim` dots thick, so that they read over any
// background.
void OutlinedLetters(DIBSECTION_DATA& p, int x, int y, std::string_view text, int scale, std::uint8_t ink,
                     int rim = 1);
// The text as large as it fits the box (at most 4 dots a dot), centred.
void WordInBox(DIBSECTION_DATA& p, int x, int y, int w, int h, std::string_view text, std::uint8_t ink);

// A 32 x 32 ground chip: earth, or earth under a strip of grass.
void EarthChip(DIBSECTION_DATA& p, int x, int y);
void GrassChip(DIBSECTION_DATA& p, int x, int y);
// Figures in a 32 x 32 cell, facing left; `step` swaps the legs.
void Walker(DIBSECTION_DATA& p, int x, int y, std::uint8_t body, bool step);
void Crawler(DIBSECTION_DATA& p, int x, int y, std::uint8_t body, bool step);
