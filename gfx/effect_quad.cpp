/*
 * Draws a single quad at once, outside the draw queue, with texture stages chosen by the caller.
 * DDDrawEffectQuad builds the vertices from two rectangles and passes them to
 * DDDrawEffectVertices, which does the drawing.
 */
#include "gfx/effect_quad.h"

#include <cstring>

#include "gfx/render.h"

bool DDDrawEffectVertices(DDSURFACEDATA& destination, DDSURFACEDATA& source, const DDVERTEX quad[4],
                          const std::function<void()>& setStages) {
  if (!lpDTCon || !lpDevice || !source.lpDT || !source.lpDT->lpVertexBuffer) return false;
  DTDATA& part = *source.lpDT;
  DDFlushPendingDraws();
  void* data = nullptr;
  if (FAILED(part.lpVertexBuffer->Lock(0, kQuadBytes, &data, 0))) return false;
  std::memcpy(data, quad, kQuadBytes);
  part.lpVertexBuffer->Unlock();
  if (!BeginSceneD3D() || !SetRenderTargetSD(destination)) return false;
  setStages();
  // Set after the callback, so the source's texture is the one bound whatever setStages did to
  // stage 0.
  lpDevice->SetTexture(0, part.lpTexture);
  lpDevice->SetStreamSource(0, part.lpVertexBuffer, 0, sizeof(DDVERTEX));
  lpDevice->SetFVF(kVertexFvf);
  lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // The destination was bound only for this quad; later draws expect the resting target.
  DDBindRestingTarget();
  return true;
}

bool DDDrawEffectQuad(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
                      int sw, int sh, DWORD diffuse, const std::function<void()>& setStages) {
  // Tested here because DDDrawEffectVertices accepts a source without a texture and would draw it.
  if (!source.lpDT || !source.lpDT->lpTexture) return false;
  DDVERTEX quad[4];
  DDMakeQuad(quad, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
             static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sw), static_cast<float>(sh),
             static_cast<float>(source.nTexWidth), static_cast<float>(source.nTexHeight), diffuse);
  return DDDrawEffectVertices(destination, source, quad, setStages);
}
