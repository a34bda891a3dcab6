// What the start-up sequence decides for the rest of the run.
#pragma once

#include <array>

#include "platform/win/wintypes.h"

extern int g_bWindowed;   // the back end runs in a window
extern int g_nScreenBpp;  // the colour depth given to the back end
