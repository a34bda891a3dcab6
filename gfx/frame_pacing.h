// The Direct3D frame pacing: frames due on a fixed grid of the second, with
// the optional frame-rate text.
#pragma once

struct DDSURFACEDATA;

// False while the next frame is not yet due; always true without a Direct3D
// back end or at rate 0.
bool PaceFrameD3D(int rate, bool showText, DDSURFACEDATA* textSurface);

// Back to the state of a new run (tests).
void ResetFramePacing();
