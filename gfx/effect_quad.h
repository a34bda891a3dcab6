// The one quad an effect draws in Direct3D: the plain rectangle's (the tint
// and the translucency) or vertices of the effect's own (the turned
// rectangle, the colour change, whose source may have no texture).
#pragma once

#include <functional>

#include "gfx/blit.h"
#include "gfx/surface.h"

// Writes the four vertices into the source's own vertex buffer and draws them
// onto the destination with the source's texture; a source without a texture
// (BackBuffer while render to buffer is off) leaves stage 0 without one, so
// the device reads the target's own pixel. `setStages` sets texture stage 0.
// The queued blits are drawn first so that they stay underneath. False when
// nothing was drawn (no vertex buffer, its lock, the scene or the target failed).
bool DDDrawEffectVertices(DDSURFACEDATA& destination, DDSURFACEDATA& source, const DDVERTEX quad[4],
                          const std::function<void()>& setStages);

// The quad of the destination rectangle (x, y, w, h) over the source
// rectangle (sx, sy, sw, sh) with the effect's diffuse colour, drawn as
// DDDrawEffectVertices draws; a source without a texture draws nothing.
// False when nothing was drawn.
bool DDDrawEffectQuad(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
                      int sw, int sh, DWORD diffuse, const std::function<void()>& setStages);
