// SDL's video and event parts, started once for the program, and the size of
// the frames it shows.
#pragma once

#include <string>

#include "platform/video/screen_geometry.h"

// Starts SDL's video and event parts; false with SDL's reason.
bool VideoInit(std::string& error);
// True for SDL's video drivers without a display ("offscreen", "dummy"):
// there the window draws nothing unless its picture is read back (a renderer
// named, SDL saving frames to files), and then with SDL's software renderer
// alone, no GL.
bool IsHeadlessVideoDriver(const char* driver);
void VideoQuit();
