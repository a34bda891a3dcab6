// The pictures of the character effects: one renderer per effect kind
// (plain, burst, split, wave, blink, rotations, circle, zoom, lens, colour
// change, translucency, mosaic, blur), each drawing the character's cell
// on its screen rectangle and, unless frozen, stepping the effect.
#pragma once

#include "gfx/surface.h"

class cCharaBase;
struct cCharaDrawInfo;

// The renderer of the kind of the character's running effect (kind 0 with
// none). It draws only with draw set, a surface and a sheet; unless frozen
// it then steps the kind's own state and the effect. 1 when the effect has
// ended (kind 0 never ends); the caller clears the number.
int RenderCharaEffect(cCharaBase& c, DDSURFACEDATA* surface, const cCharaDrawInfo& info, int frozen, int draw);
