// Starting a graphics back end in a test (the bitmaps it loads come with it).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "tests/support/test_bitmaps.h"

struct TestBackEnd {
  bool bDirect3D = true;
  int nBpp = 32;
  int nWindowMode = 1;  // DirectDraw at 8 and 16 bits needs 0 (full screen)
};

// Releases a back end still running, resets the surface tables and the
// platform's test switches, then DDInit with a window handle of its own;
// false when the start failed.
bool StartTestBackEnd(const TestBackEnd& mode);
// The window handle the test starts use.
HWND TestBackEndWindow();
// DDReleaseAll, then the tables and switches back to their start values.
void StopTestBackEnd();

// The usual modes of the table tests: D3D 16/32 in a window, DD 8/16 full
// screen and 32 in a window.
std::vector<TestBackEnd> AllTestBackEnds();
std::string DescribeBackEnd(const TestBackEnd& mode);
// Test names and failure messages show the mode by name.
inline void PrintTo(const TestBackEnd& mode, std::ostream* os) { *os << DescribeBackEnd(mode); }

// Names the instances of a suite run under every back end:
// INSTANTIATE_TEST_SUITE_P(..., testing::ValuesIn(AllTestBackEnds()), BackEndName()).
struct BackEndName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return DescribeBackEnd(info.param);
  }
};

// Passes every call on to a real device: a test device derives from it and
// overrides only the calls it counts or refuses.
class ForwardingDevice : public IDirect3DDevice9 {
 public:
  explicit ForwardingDevice(IDirect3DDevice9* inner) : m_inner(inner) {}

  HRESULT TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
  HRESULT Reset(D3DPRESENT_PARAMETERS* p) override { return m_inner->Reset(p); }
  HRESULT Present(const RECT* s, const RECT* d, HWND w, const void* r) override { return m_inner->Present(s, d, w, r); }
  HRESULT GetBackBuffer(UINT c, UINT i, D3DBACKBUFFER_TYPE t, IDirect3DSurface9** o) override {
    return m_inner->GetBackBuffer(c, i, t, o);
  }
  HRESULT BeginScene() override { return m_inner->BeginScene(); }
  HRESULT EndScene() override { return m_inner->EndScene(); }
  HRESULT SetRenderTarget(DWORD i, IDirect3DSurface9* t) override { return m_inner->SetRenderTarget(i, t); }
  HRESULT Clear(DWORD n, const RECT* r, DWORD f, DWORD c, float z, DWORD s) override {
    return m_inner->Clear(n, r, f, c, z, s);
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override { return m_inner->SetRenderState(s, v); }
  HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override { return m_inner->GetRenderState(s, v); }
  HRESULT SetSamplerState(DWORD n, D3DSAMPLERSTATETYPE t, DWORD v) override {
    return m_inner->SetSamplerState(n, t, v);
  }
  HRESULT SetTextureStageState(DWORD n, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
    return m_inner->SetTextureStageState(n, t, v);
  }
  HRESULT SetTexture(DWORD n, IDirect3DTexture9* t) override { return m_inner->SetTexture(n, t); }
  HRESULT SetStreamSource(UINT n, IDirect3DVertexBuffer9* b, UINT o, UINT s) override {
    return m_inner->SetStreamSource(n, b, o, s);
  }
  HRESULT SetFVF(DWORD f) override { return m_inner->SetFVF(f); }
  HRESULT SetIndices(IDirect3DIndexBuffer9* i) override { return m_inner->SetIndices(i); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT s, UINT n) override { return m_inner->DrawPrimitive(t, s, n); }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, INT b, UINT m, UINT v, UINT s, UINT n) override {
    return m_inner->DrawIndexedPrimitive(t, b, m, v, s, n);
  }
  HRESULT CreateVertexBuffer(UINT l, DWORD u, DWORD f, D3DPOOL p, IDirect3DVertexBuffer9** o, void* s) override {
    return m_inner->CreateVertexBuffer(l, u, f, p, o, s);
  }
  HRESULT CreateIndexBuffer(UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** o, void* s) override {
    return m_inner->CreateIndexBuffer(l, u, f, p, o, s);
  }
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL p, IDirect3DSurface9** o, void* s) override {
    return m_inner->CreateOffscreenPlainSurface(w, h, f, p, o, s);
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9* r, IDirect3DSurface9* t) override {
    return m_inner->GetRenderTargetData(r, t);
  }
  HRESULT UpdateSurface(IDirect3DSurface9* s, const RECT* r, IDirect3DSurface9* t, const POINT* p) override {
    return m_inner->UpdateSurface(s, r, t, p);
  }
  HRESULT SetDialogBoxMode(BOOL on) override { return m_inner->SetDialogBoxMode(on); }
  UINT GetAvailableTextureMem() override { return m_inner->GetAvailableTextureMem(); }

 private:
  IDirect3DDevice9* m_inner;
};
