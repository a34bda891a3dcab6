// The stages' backdrops, written under a game folder's "bmp\\": for each
// mood three pictures of 640 x 480 in the game palette, drawn back to front
// and tiled across the stage, each following a share of the view's scroll:
// - the sky, opaque, with its clouds, sun or moon and stars (a tenth);
// - the far land, mountains or a castle on its hill (a quarter);
// - the near hills and trees (a half).
// Above the land's outline the two front pictures are the transparent
// colour. Every shape that crosses a picture's side is drawn again on the
// other side, so the tiles meet without a seam. The pictures stand still
// on the vertical axis: the horizon stays where it is drawn.
#pragma once

#include <string>
#include <vector>

#include "data/stage.h"

// kPlain: one layer of a flat day-sky colour, no pictures.
enum class Backdrop { kPlain, kDay, kDusk, kNight };

// The stage's background layers for the mood, back to front; the plain one
// is a single layer of that colour.
std::vector<cBgLayer> BackdropLayers(Backdrop mood);
bool WriteDefaultBackdrops(const std::string& folder, std::string& error);
