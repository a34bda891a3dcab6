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
  lpDevice->SetTexture(0, part.lpTexture);
  lpDevice->SetStreamSource(0, part.lpVertexBuffer, 0, sizeof(DDVERTEX));
  lpDevice->SetFVF(kVertexFvf);
  lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  DDBindRestingTarget();
  return true;
}
