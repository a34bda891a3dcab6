#include "gfx/pixel_rules.h"

#include <cstring>

#include "gfx/blit.h"
#include "gfx/render.h"

DDPixelKey DDCurrentPixelKey() {
  DDPixelKey key;
  key.bDirect3D = lpDTCon != nullptr;
  key.nBpp = g_DDInitParams.nBpp;
  key.dwTransmit = key.nBpp == 8 ? (g_dwTransmit & 0xFFu) : g_dwTransmit;
  return key;
}

DDEffectSurfaces DDPrepareEffect(DDSURFACEDATA& destination, DDSURFACEDATA& source, int sx, int sy, int w,
                                 int h) {
  DDEffectSurfaces s{&destination, &source, sx, sy, w, h};
  if (!lpDTCon) return s;
  DDMirrorSourceRect(source, s.sx, s.sy, s.sw, s.sh);
  DDResolveAlias(&s.lpDestination);
  DDResolveAlias(&s.lpSource);
  DDMapBackBuffer(&s.lpDestination);
  DDMapBackBuffer(&s.lpSource);
  return s;
}

bool DDEffectUsesQuad(const DDSURFACEDATA& destination, const DDSURFACEDATA& source) {
  return destination.lpDT && source.lpDT && destination.lpDT->bRenderTarget &&
         source.lpDT->nMemoryType != DTMEMORYTYPE_SYSTEM;
}

bool DDDrawEffectQuad(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx,
                      int sy, int sw, int sh, DWORD diffuse, const std::function<void()>& setStages) {
  if (!lpDTCon || !lpDevice || !source.lpDT) return false;
  DTDATA& part = *source.lpDT;
  if (!part.lpTexture || !part.lpVertexBuffer) return false;
  // Drawn at once: what the queue holds so far goes underneath.
  DDFlushPendingDraws();
  DDVERTEX quad[4];
  DDMakeQuad(quad, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
             static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sw), static_cast<float>(sh),
             static_cast<float>(source.nTexWidth), static_cast<float>(source.nTexHeight), diffuse);
  void* data = nullptr;
  if (FAILED(part.lpVertexBuffer->Lock(0, kQuadBytes, &data, 0))) return false;
  std::memcpy(data, quad, sizeof(quad));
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

bool DDEffectLocks::Lock(DDSURFACEDATA& dst, DDSURFACEDATA& src) {
  if (DDLockPixels(destination, dst) && DDLockPixels(source, src)) return true;
  Unlock();
  return false;
}

void DDEffectLocks::Unlock() {
  DDUnlockPixels(source);
  DDUnlockPixels(destination);
}
