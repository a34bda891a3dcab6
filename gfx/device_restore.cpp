#include "gfx/device_restore.h"

#include <vector>

#include "core/log.h"
#include "gfx/device.h"
#include "gfx/font.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/video/video_window.h"

namespace {

bool HasFile(const DDSURFACEDATA& surface) { return !surface.strFile.empty() && surface.strFile != "E"; }

// Glyph atlases marked lost are drawn again.
void RestoreFonts() {
  for (cFont* font : g_FontList) font->Restore();
}

// --- Direct3D -------------------------------------------------------------

// Video-memory textures die with the device; system-memory ones survive.
void ReleaseVideoTextures(const std::vector<DDSURFACEDATA*>& surfaces) {
  for (DDSURFACEDATA* surface : surfaces) {
    DTDATA* part = surface->lpDT;
    if (!part || part->nMemoryType == DTMEMORYTYPE_SYSTEM) continue;
    DDReleaseObject(part->lpSurface);
    DDReleaseObject(part->lpTexture);
  }
}

bool ResetDevice() {
  if (lpDevice->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) {
    ErrorLogWrite("復旧失敗…リセット可能な状態ではありません…");
    return false;
  }
  if (FAILED(lpDevice->Reset(&lpDTCon->PresentParameters))) return false;
  DDSetDefaultRenderStates();
  DTDATA& back = *BackBuffer.lpDT;
  if (FAILED(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back.lpSurface))) back.lpSurface = nullptr;
  return true;
}

// In restoring mode: nothing joins the list, no serial or vertex buffer is
// made again and a surviving system-memory texture is used as it is.
void RecreateSurface(DDSURFACEDATA& surface) {
  DTDATA& part = *surface.lpDT;
  // A surviving texture hands out its level again: the old reference goes.
  DDReleaseObject(part.lpSurface);
  const int colorKey = part.bColorKey;
  const int aliasOnly = surface.lpAlias != nullptr;
  if (HasFile(surface)) {
    // The pixel map is built again when the surface had one.
    const int keepPixelMap = part.lpPixelMap != nullptr;
    if (DDCreateSurfaceFromFile(surface, surface.strFile.c_str(), colorKey, g_DDInitParams.nBpp, surface.nMemoryType,
                                part.nMemoryType, aliasOnly, keepPixelMap, surface.nMirrorWidth, surface.nMirrorHeight,
                                1) != 0)
      ErrorLogWrite("Err");
    return;
  }
  if (!DDCreateSurface(surface, surface.nWidth, surface.nHeight, colorKey, surface.nMemoryType, part.nMemoryType,
                       aliasOnly, 1))
    ErrorLogWrite("Err");
  surface.bLost = 1;
}

int RestoreDirect3D() {
  ErrorLogWrite("Restore In");
  // A mirrored image is re-created through a temporary record that joins and
  // leaves the list meanwhile: walk a copy.
  const std::vector<DDSURFACEDATA*> surfaces(g_SurfaceList.begin(), g_SurfaceList.end());
  ReleaseVideoTextures(surfaces);
  if (BackBuffer.lpDT) DDReleaseObject(BackBuffer.lpDT->lpSurface);
  // The helper library's fonts and sprites hold managed resources only:
  // nothing of theirs goes before the reset or is made again after it.
  if (!BackBuffer.lpDT || !ResetDevice()) return 0;
  // No scene survives a reset.
  lpDTCon->bSceneOpen = 0;
  for (DDSURFACEDATA* surface : surfaces)
    if (surface->lpDT) RecreateSurface(*surface);
  RestoreFonts();
  if (g_DDInitParams.nWindowMode == 0) VideoShowWindow();
  ErrorLogWrite("Restore Out");
  return 1;
}

// --- DirectDraw -----------------------------------------------------------

IDirectDrawSurface7* SurfaceDD(const DDSURFACEDATA& surface) { return surface.lpDDS ? surface.lpDDS->lpDDS : nullptr; }

bool IsLostDD(const DDSURFACEDATA& surface) {
  IDirectDrawSurface7* s = SurfaceDD(surface);
  return s && s->IsLost() == DDERR_SURFACELOST;
}

// A restored video surface is empty: an image is loaded again, any other
// surface is left for its owner to redraw. System memory keeps its pixels.
bool RestoreOneDD(DDSURFACEDATA& surface) {
  if (!IsLostDD(surface)) return true;
  SurfaceDD(surface)->Restore();
  if (surface.nMemoryType != 0) return true;
  if (HasFile(surface)) return DDReloadBitmap(surface, g_DDInitParams.nBpp);
  surface.bLost = 1;
  return true;
}

void RestoreDirectDraw() {
  if (!IsLostDD(PrimarySD)) return;
  SurfaceDD(PrimarySD)->Restore();
  if (IsLostDD(BackBuffer)) SurfaceDD(BackBuffer)->Restore();
  DDSURFACEDATA* table = g_DDInitParams.lpSurfaces;
  for (int i = 0; table && i < g_DDInitParams.nSurfaceCount; ++i) RestoreOneDD(table[i]);
  if (g_DDInitParams.nBpp == 8 && lpDDPalette) lpDDPalette->SetEntries(0, 0, 256, g_CurrentPalette.data());
  RestoreFonts();
}

template <typename Group>
bool RestoreGroup(Group& surfaces) {
  for (DDSURFACEDATA& surface : surfaces)
    if (!RestoreOneDD(surface)) return false;
  return true;
}

}  // namespace

bool DDDeviceLost() { return lpDTCon && lpDevice && lpDevice->TestCooperativeLevel() != D3D_OK; }

int DDRestoreSurface() {
  if (lpDTCon) return lpDevice ? RestoreDirect3D() : 0;
  if (lpDDCon) ErrorLogWrite("DDではDDRestoreSurfaceは未対応");
  return 1;
}

bool DDRestore() {
  if (lpDTCon) {
    ErrorLogWrite("D3DではDDRestoreは未対応");
    return true;
  }
  if (lpDDCon) RestoreDirectDraw();
  return true;
}

bool RestoreSurface(DDSURFACEDATA& surface) { return lpDTCon || RestoreOneDD(surface); }
bool RestoreSurface(std::vector<DDSURFACEDATA>& surfaces) { return lpDTCon || RestoreGroup(surfaces); }
bool RestoreSurface(std::list<DDSURFACEDATA>& surfaces) { return lpDTCon || RestoreGroup(surfaces); }
