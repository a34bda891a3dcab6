// The stages' backdrops, written under a game folder's "bmp\\": for each
// mood three pictures of 640 x 480 in the game palette, drawn back to front
// and tiled across the stage, each following a share of the view's scroll:
// - the sky, opaque, with its clouds, sun or moon and stars (a tenth);
// - the far land, mountains or a castle on its hill (a quarter);
// - the near hills and trees (a half).
// The plain backdrop is one picture of a day-sky colour; a small clear
// picture fills the spare slots.
// Above the land's outline the two front pictures are the transparent
// colour. Every shape that crosses a picture's side is drawn again on the
// other side, so the tiles meet without a seam. The pictures stand still
// on the vertical axis: the horizon stays where it is drawn.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/stage.h"

// kPlain: one picture of a flat day-sky colour.
enum class Backdrop { kPlain, kDay, kDusk, kNight };

// The layer slots the play screen fills from a stage's first layers.
inline constexpr std::size_t kBackdropSlots = 8;

// The stage's background layers for the mood, back to front, and hidden
// ones naming a small clear picture in the slots after them: every slot
// names a picture that is there.
std::vector<cBgLayer> BackdropLayers(Backdrop mood);
bool WriteDefaultBackdrops(const std::string& folder, std::string& error);
