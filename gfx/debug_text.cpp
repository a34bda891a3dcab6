#include "gfx/debug_text.h"

// The bitmap-font drawing arrives with the surfaces; until then there is no
// back end that could ask for it (the pacing text needs a Direct3D device).
void DrawPacingText(DDSURFACEDATA*, int, int, std::string_view) {}
