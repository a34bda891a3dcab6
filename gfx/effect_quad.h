// The one quad of an effect whose vertices are not the plain rectangle's
// (the turned rectangle) or whose source has no texture of its own.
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
