// Shapes and figures the default game's pictures are drawn with: the play
// screen's sheets and the menus' pictures share the ground chips and the two
// figures, so the title and the map look like the stages. Every figure is
// lit from the upper left and rimmed in one dark ink.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tools/default_pictures.h"
#include "world/cell_size.h"

// Three tones of one colour: lit, plain and in shade.
struct Ramp {
  std::uint8_t light, mid, shade;
};
// The ramp around a cube colour: one step lighter and one darker in each part.
constexpr Ramp RampOf(int r, int g, int b) {
  const auto up = [](int v) { return v < 5 ? v + 1 : 5; };
  const auto down = [](int v) { return v > 0 ? v - 1 : 0; };
  return {Cube(up(r), up(g), up(b)), Cube(r, g, b), Cube(down(r), down(g), down(b))};
}

// The rim of every figure and letter.
constexpr std::uint8_t kInk = Cube(0, 0, 1);
constexpr std::uint8_t kSkin = Cube(5, 4, 3);
constexpr std::uint8_t kYellow = Cube(5, 5, 0);
constexpr std::uint8_t kRed = Cube(5, 1, 1);
constexpr std::uint8_t kDark = Cube(1, 1, 1);
constexpr Ramp kSkinRamp = {Cube(5, 5, 4), kSkin, Cube(4, 3, 2)};
constexpr Ramp kGoldRamp = {Cube(5, 5, 2), Cube(5, 4, 0), Cube(4, 2, 0)};
constexpr Ramp kGreyRamp = RampOf(3, 3, 3);
constexpr Ramp kWoodRamp = {Cube(4, 3, 1), Cube(3, 2, 1), Cube(2, 1, 0)};
// Body colours, one per picture in turn.
Ramp HueRamp(int n);

// An ellipse around (cx, cy) with radii rx, ry, in dots.
void Oval(DIBSECTION_DATA& p, double cx, double cy, double rx, double ry, std::uint8_t index);
void Disc(DIBSECTION_DATA& p, double cx, double cy, double r, std::uint8_t index);
// The same as a lit ball: the ramp's light on the upper left, its shade on
// the lower right.
void ShadedOval(DIBSECTION_DATA& p, double cx, double cy, double rx, double ry, const Ramp& ramp);
// A lit box: light on its top and left, shade on its bottom and right, the
// corners cut when `round`.
void ShadedBox(DIBSECTION_DATA& p, int x, int y, int w, int h, const Ramp& ramp, bool round = false);
void Frame(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index);
// Rims what is drawn inside the box with `index`: every transparent dot
// beside or above or below a drawn one takes it.
void Outline(DIBSECTION_DATA& p, int x, int y, int w, int h, std::uint8_t index = kInk);
// A triangle pointing right, its left edge at x, `height` dots tall.
void ArrowRight(DIBSECTION_DATA& p, int x, int y, int height, std::uint8_t index);
// Letters with a dark rim `rim` dots thick, so that they read over any
// background.
void OutlinedLetters(DIBSECTION_DATA& p, int x, int y, std::string_view text, int scale, std::uint8_t ink, int rim = 1);

// Lettering in the game's own font (the face the project names, through the
// program's font layer), `height` dots a line: lit from above (the ramp's
// tones from top to bottom), thickened by `bold`, rimmed in ink `rim` dots
// thick and cast `shadow` dots down and right. Without the face it falls
// back to the 5 x 7 letters. Sizes and places count the rim and the shadow,
// from the inked dots (not the font's cell).
struct Lettering {
  int height;
  Ramp fill;
  int rim = 1;
  int shadow = 0;
  std::uint8_t shadowColour = kInk;
  int bold = 0;  // strokes thickened by this many dots across (half of it down)
};
struct LetteringSize {
  int width, height;
};
LetteringSize MeasureLettering(std::string_view text, const Lettering& style);
void DrawLettering(DIBSECTION_DATA& p, int x, int y, std::string_view text, const Lettering& style);
// The text as large as it fits the box (the style's height at most), centred.
void WordInBox(DIBSECTION_DATA& p, int x, int y, int w, int h, std::string_view text, Lettering style);

// Two colours mixed in a checker, `level` of four steps of the second.
bool Dither(int x, int y, int level);
// A sky in even bands from overhead down to row `horizon`, each fading into
// the next through a dithered seam; the last goes on down to row `bottom`.
void SkyBands(DIBSECTION_DATA& p, std::span<const std::uint8_t> colours, int horizon, int bottom);

// A 32 x 32 ground chip: earth, or earth under a strip of grass.
void EarthChip(DIBSECTION_DATA& p, int x, int y);
void GrassChip(DIBSECTION_DATA& p, int x, int y);
// Figures in a 32 x 32 cell, facing left; `step` swaps the legs.
void Walker(DIBSECTION_DATA& p, int x, int y, const Ramp& body, bool step);
void Crawler(DIBSECTION_DATA& p, int x, int y, const Ramp& body, bool step);
