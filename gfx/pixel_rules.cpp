/*
 * Picks what a pixel effect works with under the running back end: the transparency key, the
 * resolved surfaces and source rectangle, and the pair of pixel locks.
 */
#include "gfx/pixel_rules.h"

#include "gfx/blit.h"

DDPixelKey DDCurrentPixelKey() {
  DDPixelKey key;
  key.bDirect3D = lpDTCon != nullptr;
  key.nBpp = g_DDInitParams.nBpp;
  key.dwTransmit = key.nBpp == 8 ? (g_dwTransmit & 0xFFu) : g_dwTransmit;
  return key;
}

DDEffectSurfaces DDPrepareEffect(DDSURFACEDATA& destination, DDSURFACEDATA& source, int sx, int sy, int w, int h) {
  DDEffectSurfaces s{&destination, &source, sx, sy, w, h};
  if (!lpDTCon) return s;
  // The mirror is worked out on the source as passed, so this comes before the alias replaces
  // s.lpSource.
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

// When either lock fails, both records go through Unlock, even if the source was never tried.
bool DDEffectLocks::Lock(DDSURFACEDATA& dst, DDSURFACEDATA& src) {
  if (DDLockPixels(destination, dst) && DDLockPixels(source, src)) return true;
  Unlock();
  return false;
}

void DDEffectLocks::Unlock() {
  DDUnlockPixels(source);
  DDUnlockPixels(destination);
}
