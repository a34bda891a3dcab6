// Every copy of pixels between surfaces, and the draw queue that collects
// Direct3D quads and draws runs of them together.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/surface.h"

// The vertex of every quad.
struct DDVERTEX {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
static_assert(sizeof(DDVERTEX) == 28);
constexpr DWORD kVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kQuadBytes = 4 * sizeof(DDVERTEX);

// A draw colour and a colour operation for one blit.
struct DDBLTSTATE {
  DWORD dwColor = 0xFFFFFFFFu;
  D3DTEXTUREOP dwColorOp = D3DTOP_MODULATE;
};

struct DDDRAWITEM {
  std::int32_t nKey = 0;
  DDSURFACEDATA* lpTarget = nullptr;
  DDSURFACEDATA* lpSource = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  DWORD dwFlags = 0;
  DWORD dwDrawColor = 0;
  D3DTEXTUREOP dwColorOp = 0;
  D3DTEXTUREOP dwAlphaOp = 0;
  // 0 for an unregistered source, else its place in the group table + 1; the
  // flush sorts by it (stable), so nKey is kept for inspection only.
  std::int32_t nGroup = 0;
};

struct DDDRAWQUEUE {
  bool bOn = false;
  bool bGrouping = false;
  std::vector<DDDRAWITEM> items;
  std::int32_t nSequence = 0;
  std::vector<std::pair<DDSURFACEDATA*, std::int32_t>> groups;
  // Brackets opened and not yet flushed: an inner bracket only counts here,
  // so the outermost flush draws what every level collected.
  std::int32_t nLevel = 0;
};
extern DDDRAWQUEUE g_DrawQueue;

// The quad of a destination and source rectangle on a texture of tw x th.
void DDMakeQuad(DDVERTEX quad[4], float x, float y, float w, float h, float sx, float sy, float sw, float sh, float tw,
                float th, DWORD color);

void DDBlt(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, DWORD flags);
// Where a keyed DDBlt from `source` onto `destination` writes its pixels outright:
// known once the back end has worked out the picture's coverage for its own
// draws, with the plain draw colour and operations; null otherwise.
const RasterCoverage* DDKeyedCopyCoverage(DDSURFACEDATA& destination, DDSURFACEDATA& source);
void BltSD(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, int sw,
           int sh, DWORD flags);
void DDBltState(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
                DWORD flags, const DDBLTSTATE& state);
void DDStretchBltState(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
                       int sw, int sh, DWORD flags, const DDBLTSTATE& state);
bool BltSDClip(const DDSURFACEDATA& destination, int& x, int& y, int& w, int& h, const DDSURFACEDATA& source, int& sx,
               int& sy, int& sw, int& sh);
void DDMirrorSourceRect(const DDSURFACEDATA& source, int& sx, int& sy, int& sw, int& sh);

void BeginDrawQueue(bool grouping);
void RegisterDrawQueueGroup(DDSURFACEDATA& source);
void FlushDrawQueue();

// Draws what the queue holds so far and keeps it on: every draw done at once
// calls it first, so earlier queued blits stay underneath.
void DDFlushPendingDraws();

// Appends a clipped quad blit to the queue (Direct3D, queue on), with the
// draw state the device context holds now.
void DDSubmitDrawItem(DDSURFACEDATA& target, DDSURFACEDATA& source, int x, int y, int w, int h, int sx, int sy, int sw,
                      int sh, DWORD flags);
// Texture stage 0 and the pre-clear of an opaque copy of a keyed texture,
// shared by the immediate quad and the queue's runs.
void DDSetBlitStageStates(IDirect3DTexture9* texture, D3DTEXTUREOP colorOp, D3DTEXTUREOP alphaOp);
void DDPreClearKeyed(const DDSURFACEDATA& target, const DDSURFACEDATA& source, DWORD flags, int x, int y, int w, int h);
