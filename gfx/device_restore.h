// Bringing the device and every surface back after the video memory was
// lost. Surfaces made from a file get their image again; empty surfaces come
// back with undefined pixels and bLost set, which asks their owner to redraw
// them on next use (the owner clears the flag).
#pragma once

#include <list>
#include <vector>

#include "gfx/surface.h"

// Direct3D (main thread, while the frame's thread waits for it): resets the
// device and re-creates every surface of the restore list. 0 while the device
// cannot be reset yet (the surfaces released so far stay released until a
// later call succeeds); 1 once everything is back. DirectDraw: logs and 1.
int DDRestoreSurface();
// Direct3D: the device has lost its video memory (a restore is due).
bool DDDeviceLost();
// DirectDraw (the frame's thread): when the primary is lost, restores it, the
// back buffer, the lost surfaces of the fixed table and the 8-bit palette.
// Always true; Direct3D logs and gives true.
bool DDRestore();

// DirectDraw: restores each lost surface of a group with the same rule as the
// fixed table; false when an image could not be loaded again.
bool RestoreSurface(DDSURFACEDATA& surface);
bool RestoreSurface(std::vector<DDSURFACEDATA>& surfaces);
bool RestoreSurface(std::list<DDSURFACEDATA>& surfaces);
