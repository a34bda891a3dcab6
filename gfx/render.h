// The Direct3D drawing plumbing every draw shares: the scene bracket, the
// render target of one draw and the fill batch.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "gfx/blit.h"
#include "gfx/surface.h"

struct DDFILLITEM {
  DDSURFACEDATA* lpTarget = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  DWORD dwColor = 0;
};

struct DDFILLBATCH {
  bool bOn = false;
  std::vector<DDFILLITEM> items;
};
extern DDFILLBATCH g_FillBatch;

bool BeginSceneD3D();
void EndSceneD3D();
bool SetRenderTargetSD(DDSURFACEDATA& surface);
// Binds the target draws rest on between draws (none without Direct3D).
void DDBindRestingTarget();

void DDBeginFillBatch();
void DDEndFillBatch();
// Used by the rectangle fill while the batch is on.
void DDAppendFill(DDSURFACEDATA& target, int x, int y, int w, int h, DWORD color);
void DDFillSurfaceARGB(DDSURFACEDATA& surface, DWORD color);

// Runs of quads drawn from one vertex and one index buffer (the fill batch
// and the draw queue). 16-bit indices address 65,536 vertices: four per quad.
constexpr std::size_t kMaxRunQuads = 65536 / 4;

// Releases a device object when the run is done with it, whichever way it ends.
template <typename T>
class ScopedResource {
 public:
  ScopedResource() = default;
  ~ScopedResource() {
    if (m_object) m_object->Release();
  }
  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;
  T** Out() { return &m_object; }
  T* Get() const { return m_object; }

 private:
  T* m_object = nullptr;
};

// Releases a device object and clears the pointer; the references left.
template <typename T>
ULONG DDReleaseObject(T*& object) {
  const ULONG left = object ? object->Release() : 0;
  object = nullptr;
  return left;
}

enum QuadRunResult {
  kQuadRunDrawn,
  kQuadRunSkipped,     // a buffer could not be filled: the run is dropped
  kQuadRunNotStarted,  // no vertex buffer, scene or target: the caller goes on from the run's second item
};
// Draws the quads (four vertices each) onto the target as indexed strips;
// `setStages` sets the texture stage once the target is bound. The resting
// target is bound again afterwards.
QuadRunResult DDDrawQuadRun(DDSURFACEDATA& target, const std::vector<DDVERTEX>& vertices,
                            const std::function<void()>& setStages);
