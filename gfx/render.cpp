/*
 * Draws runs of quads through Direct3D and keeps the scene and render target they need. Fills
 * gathered in g_FillBatch between DDBeginFillBatch and DDEndFillBatch are cut into runs of
 * neighbours with the same target, and each run goes to DDDrawQuadRun with one vertex and one
 * index buffer. The scene is opened by the first draw that needs it and stays open for later ones
 * until EndSceneD3D, with lpDTCon->bSceneOpen as the shared flag.
 */
#include "gfx/render.h"

#include <cstring>

#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"

DDFILLBATCH g_FillBatch;

namespace {

unsigned ResultCode(HRESULT hr) { return static_cast<unsigned>(hr); }

// Only neighbours are joined, so fills keep the order they were appended in: targets A, A, B, A
// give runs of 2, 1 and 1.
std::size_t RunEnd(const std::vector<DDFILLITEM>& items, std::size_t begin) {
  std::size_t end = begin + 1;
  while (end < items.size() && end - begin < kMaxRunQuads && items[end].lpTarget == items[begin].lpTarget) ++end;
  return end;
}

// The quad of one fill: the positions of every quad, texture coordinates in
// pixels (the texture is never sampled).
void MakeFillQuad(DDVERTEX quad[4], const DDFILLITEM& item) {
  // Direct3D 9 has pixel centres at whole coordinates, so the half-pixel shift puts the edges
  // between pixels: x 10 and w 4 span 9.5 to 13.5 and cover pixels 10 to 13.
  const float left = static_cast<float>(item.x) - 0.5f, top = static_cast<float>(item.y) - 0.5f;
  const float w = static_cast<float>(item.w), h = static_cast<float>(item.h);
  // Strip order: top left, bottom left, top right, bottom right, so the two triangles share a
  // diagonal.
  quad[0] = {left, top, 0.0f, 1.0f, item.dwColor, 0.0f, 0.0f};
  quad[1] = {left, top + h, 0.0f, 1.0f, item.dwColor, 0.0f, h};
  quad[2] = {left + w, top, 0.0f, 1.0f, item.dwColor, w, 0.0f};
  quad[3] = {left + w, top + h, 0.0f, 1.0f, item.dwColor, w, h};
}

bool FillVertices(IDirect3DVertexBuffer9* buffer, const std::vector<DDVERTEX>& vertices) {
  void* data = nullptr;
  const auto bytes = static_cast<UINT>(vertices.size() * sizeof(DDVERTEX));
  if (FAILED(buffer->Lock(0, bytes, &data, 0))) return false;
  std::memcpy(data, vertices.data(), bytes);
  buffer->Unlock();
  return true;
}

bool FillIndices(IDirect3DIndexBuffer9* buffer, std::size_t n) {
  void* data = nullptr;
  if (FAILED(buffer->Lock(0, static_cast<UINT>(8 * n), &data, 0))) return false;
  auto* indices = static_cast<std::uint16_t*>(data);
  // With the largest run of 16384 quads the last index is 65535, the highest 16 bits can hold.
  for (std::size_t i = 0; i < 4 * n; ++i) indices[i] = static_cast<std::uint16_t>(i);
  buffer->Unlock();
  return true;
}

// The colour comes from the diffuse alone, its alpha blends the fill.
void SetFillStageStates() {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  lpDevice->SetTexture(0, WorkSD.lpDT ? WorkSD.lpDT->lpTexture : nullptr);
}

// Draws items [begin, end) of one run; returns where drawing goes on (the
// run's second item when the run could not start).
std::size_t DrawRun(const std::vector<DDFILLITEM>& items, std::size_t begin, std::size_t end) {
  std::vector<DDVERTEX> vertices(4 * (end - begin));
  for (std::size_t i = begin; i < end; ++i) MakeFillQuad(&vertices[4 * (i - begin)], items[i]);
  // A skipped run counts as finished and its fills are lost. One that could not start gives up
  // only its first item, so the caller's loop still advances.
  return DDDrawQuadRun(*items[begin].lpTarget, vertices, SetFillStageStates) == kQuadRunNotStarted ? begin + 1 : end;
}

}  // namespace

QuadRunResult DDDrawQuadRun(DDSURFACEDATA& target, const std::vector<DDVERTEX>& vertices,
                            const std::function<void()>& setStages) {
  const std::size_t n = vertices.size() / 4;
  ScopedResource<IDirect3DVertexBuffer9> vertexBuffer;
  if (FAILED(lpDevice->CreateVertexBuffer(static_cast<UINT>(n * kQuadBytes), D3DUSAGE_WRITEONLY, kVertexFvf,
                                          D3DPOOL_MANAGED, vertexBuffer.Out(), nullptr))) {
    ReportPrintBoth("CreateVertexBuffer Err");
    return kQuadRunNotStarted;
  }
  if (!FillVertices(vertexBuffer.Get(), vertices)) return kQuadRunSkipped;
  ScopedResource<IDirect3DIndexBuffer9> indexBuffer;
  if (FAILED(lpDevice->CreateIndexBuffer(static_cast<UINT>(8 * n), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         indexBuffer.Out(), nullptr)) ||
      !FillIndices(indexBuffer.Get(), n))
    return kQuadRunSkipped;
  // If the scene opens but the target cannot be bound, the scene stays open for the next draw.
  if (!BeginSceneD3D() || !SetRenderTargetSD(target)) return kQuadRunNotStarted;
  setStages();
  lpDevice->SetStreamSource(0, vertexBuffer.Get(), 0, sizeof(DDVERTEX));
  lpDevice->SetIndices(indexBuffer.Get());
  lpDevice->SetFVF(kVertexFvf);
  // Each quad is a strip of its own, so neighbours are not joined by stray triangles: quad 2
  // starts at index 8 and uses vertices 8 to 11.
  for (std::size_t j = 0; j < n; ++j)
    lpDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(4 * j), 4, static_cast<UINT>(4 * j), 2);
  // The device must not keep buffers that are released now.
  lpDevice->SetStreamSource(0, nullptr, 0, 0);
  lpDevice->SetIndices(nullptr);
  DDBindRestingTarget();
  return kQuadRunDrawn;
}

bool BeginSceneD3D() {
  if (!lpDTCon || !lpDevice) return false;
  // Direct3D 9 rejects a BeginScene inside an open scene, so an open one is simply reused.
  if (lpDTCon->bSceneOpen) return true;
  const HRESULT hr = lpDevice->BeginScene();
  if (FAILED(hr)) {
    ReportPrintBoth("BeginScene Err %x", ResultCode(hr));
    return false;
  }
  lpDTCon->bSceneOpen = 1;
  return true;
}

void EndSceneD3D() {
  if (!lpDTCon || !lpDevice || !lpDTCon->bSceneOpen) return;
  lpDevice->EndScene();
  lpDTCon->bSceneOpen = 0;
}

bool SetRenderTargetSD(DDSURFACEDATA& surface) {
  // A surface that is no render target is turned down without a log line.
  if (!surface.lpDT || !surface.lpDT->bRenderTarget || !lpDevice) return false;
  const HRESULT hr = lpDevice->SetRenderTarget(0, surface.lpDT->lpSurface);
  if (FAILED(hr)) {
    ReportPrintBoth("SetRenderTarget Err %x (%s)", ResultCode(hr), surface.strFile.c_str());
    return false;
  }
  return true;
}

void DDBindRestingTarget() {
  if (lpDTCon && lpDTCon->lpRestingTarget) SetRenderTargetSD(*lpDTCon->lpRestingTarget);
}

void DDBeginFillBatch() {
  if (!lpDTCon) return;
  g_FillBatch.bOn = true;
  // Fills left from a batch that was not ended are dropped.
  g_FillBatch.items.clear();
}

void DDEndFillBatch() {
  // Taken out first: nothing drawn below can append to the batch.
  std::vector<DDFILLITEM> items;
  items.swap(g_FillBatch.items);
  g_FillBatch.bOn = false;
  if (!lpDTCon || !lpDevice || items.empty()) return;
  // Blits queued before the fills stay underneath them.
  DDFlushPendingDraws();
  for (std::size_t i = 0; i < items.size();) i = DrawRun(items, i, RunEnd(items, i));
}

void DDAppendFill(DDSURFACEDATA& target, int x, int y, int w, int h, DWORD color) {
  DDFILLITEM item;
  // Only the pointer is kept, so the surface must outlive the batch.
  item.lpTarget = &target;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.dwColor = color;
  g_FillBatch.items.push_back(item);
}

void DDFillSurfaceARGB(DDSURFACEDATA& surface, DWORD color) {
  DDFillRectARGB(surface, 0, 0, surface.nWidth, surface.nHeight, color);
}
