// The software objects behind the Direct3D 9 interfaces, shared by the
// device, its resources and the texture helpers. Not for the game.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"

class D3DDevice;

constexpr DWORD kDefaultVideoMemory = 256u * 1024u * 1024u;
// What the one adapter calls its driver and itself.
constexpr const char* kSoftwareDriver = "software";
constexpr const char* kSoftwareDevice = "Software rasterizer";
constexpr DWORD kDefaultMaxTextureSize = 4096;
constexpr UINT kDefaultBackBufferWidth = 640;
constexpr UINT kDefaultBackBufferHeight = 480;
// Plain surfaces have no device limit; this one keeps a bad size from
// turning into a giant allocation.
constexpr UINT kMaxPlainSurfaceSize = 16384;

// The test switches (one set for the process; tests change them between runs).
struct D3D9TestSwitches {
  std::atomic<bool> bLost{false};
  std::atomic<bool> bResettable{false};
  std::atomic<bool> bRefuseHardware{false};
  std::atomic<bool> bRefuseDevice{false};
  std::atomic<DWORD> dwVideoMemory{kDefaultVideoMemory};
  std::atomic<DWORD> dwTextureCaps{0};
  std::atomic<DWORD> dwMaxTextureSize{kDefaultMaxTextureSize};
  std::atomic<int> nDriverVersion{9};
  // A frame was presented since the last test reset (it is the video layer's).
  std::atomic<bool> bPresented{false};
};
D3D9TestSwitches& D3D9Switches();

// The raster format of a surface format; false for formats that hold no
// pixels here (index formats, unknown values).
bool D3D9RasterFormat(D3DFORMAT format, RasterFormat& out);

// True when the rectangle is not empty and lies inside width x height.
bool D3D9RectInside(const RECT& rect, int width, int height);

// What every object made by a device shares: the device (null once the device
// is gone) and the pool, which Reset looks at.
class D3DChild {
 public:
  D3DChild(D3DDevice* device, D3DPOOL pool, bool countsForReset);
  virtual ~D3DChild();
  D3DChild(const D3DChild&) = delete;
  D3DChild& operator=(const D3DChild&) = delete;

  D3DDevice* Device() const { return m_device; }
  D3DPOOL Pool() const { return m_pool; }
  // Default-pool objects must be gone before Reset (the back buffer is the
  // device's own and does not count).
  bool BlocksReset() const { return m_countsForReset && m_pool == D3DPOOL_DEFAULT; }
  void Orphan() { m_device = nullptr; }

 protected:
  D3DDevice* m_device;

 private:
  D3DPOOL m_pool;
  bool m_countsForReset;
};

struct SurfaceInfo {
  int nWidth = 0;
  int nHeight = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  DWORD dwUsage = 0;
  D3DPOOL pool = D3DPOOL_SYSTEMMEM;
  bool bLockable = true;
  bool bBackBuffer = false;
  std::size_t videoBytes = 0;  // taken from the device's video memory
};

class D3DSurface final : public IDirect3DSurface9, public D3DChild {
 public:
  // `info.format` must have a raster format (the creators check it).
  D3DSurface(D3DDevice* device, const SurfaceInfo& info);
  ~D3DSurface() override;

  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  // The bytes are made on first use (a read-back twin that is never locked
  // holds no memory), with a pending fill applied. The caller may change
  // them: the coverage is dropped.
  RasterSurface& Pixels() override;
  // The pixels made as Pixels makes them, for reading only.
  const RasterSurface& PixelsToRead();
  // The size and format; the bytes may not be made yet.
  const RasterSurface& Shape() const { return m_pixels; }
  // A fill of a rectangle inside the surface, made when the pixels are next
  // used (pending fills it overlaps are made now): a surface without bytes
  // stays without them.
  void FillLater(const RasterFillRect& fill);
  // Hands the pending fills over to a draw that makes them (or leaves out
  // those the draw covers).
  void TakePendingFills(std::vector<RasterFillRect>& fills);
  // What the new bytes show, drawn into them when they are made: a texture
  // from a file keeps its smaller picture until it is used.
  void DrawWhenMade(std::function<void(RasterSurface&)> content) { m_pendingContent = std::move(content); }
  // The coverage of the pixels as a texture, once they were drawn twice
  // without a change in between (a texture drawn once a change is not worth
  // it); null before, and while locked.
  const RasterCoverage* Coverage();
  // The coverage Coverage last made, without counting a draw.
  const RasterCoverage* KnownCoverage() const { return m_bLocked ? nullptr : m_coverage.get(); }

  const SurfaceInfo& Info() const { return m_info; }
  bool IsLocked() const { return m_bLocked; }
  bool IsRenderTarget() const { return (m_info.dwUsage & D3DUSAGE_RENDERTARGET) != 0; }
  void SetTextureLevel() { m_bTextureLevel = true; }
  bool IsTextureLevel() const { return m_bTextureLevel; }
  bool HoldsPixels() const { return !m_pixels.bytes.empty(); }
  RasterFormat PixelFormat() const { return m_pixels.format; }

 private:
  void MakePixels();

  SurfaceInfo m_info;
  RasterSurface m_pixels;
  std::function<void(RasterSurface&)> m_pendingContent;  // under the pending fills
  std::vector<RasterFillRect> m_pendingFills;            // apart from one another
  std::unique_ptr<RasterCoverage> m_coverage;
  int m_drawsUnchanged = 0;
  bool m_bLocked = false;
  bool m_bTextureLevel = false;
};

class D3DTexture final : public IDirect3DTexture9, public D3DChild {
 public:
  // Takes over the reference of `level`.
  D3DTexture(D3DDevice* device, D3DSurface* level);
  ~D3DTexture() override;

  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** out) override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  const RasterCoverage* KnownCoverage() const override { return m_level->KnownCoverage(); }

  D3DSurface* Level() const { return m_level; }

 private:
  D3DSurface* m_level;
};

// Bytes for vertex and index buffers, locked by range.
class D3DBufferBytes {
 public:
  explicit D3DBufferBytes(UINT length) : m_bytes(length) {}
  HRESULT Lock(UINT offset, UINT size, void** data);
  HRESULT Unlock();
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
  bool m_bLocked = false;
};

class D3DVertexBuffer final : public IDirect3DVertexBuffer9, public D3DChild {
 public:
  D3DVertexBuffer(D3DDevice* device, UINT length, D3DPOOL pool);
  ~D3DVertexBuffer() override;
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override { return m_bytes.Lock(offset, size, data); }
  HRESULT Unlock() override { return m_bytes.Unlock(); }
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes.Bytes(); }

 private:
  D3DBufferBytes m_bytes;
};

class D3DIndexBuffer final : public IDirect3DIndexBuffer9, public D3DChild {
 public:
  D3DIndexBuffer(D3DDevice* device, UINT length, D3DPOOL pool);
  ~D3DIndexBuffer() override;
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override { return m_bytes.Lock(offset, size, data); }
  HRESULT Unlock() override { return m_bytes.Unlock(); }
  // Index i of the 16-bit indices; false past the end.
  bool Index(UINT i, std::uint32_t& out) const;

 private:
  D3DBufferBytes m_bytes;
};

// The device: one back buffer, the bound objects and the states. Objects it
// made register with it, so that Reset can count the default-pool ones and a
// released object never stays bound.
class D3DDevice final : public IDirect3DDevice9 {
 public:
  static constexpr std::size_t kStages = 8;
  static constexpr std::size_t kStageStates = 33;
  static constexpr std::size_t kSamplers = 16;
  static constexpr std::size_t kSamplerStates = 14;
  static constexpr std::size_t kRenderStates = 256;

  // The parameters must have passed CheckParameters.
  explicit D3DDevice(const D3DPRESENT_PARAMETERS& parameters);
  ~D3DDevice() override;
  // Fills in the default size; D3DERR_INVALIDCALL for formats without a back buffer.
  static HRESULT CheckParameters(D3DPRESENT_PARAMETERS& parameters);

  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND window, const void* dirty) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* target) override;
  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, DWORD color, float z, DWORD stencil) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitives) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertices, UINT startIndex,
                               UINT primitives) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                             void* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                            void* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                      void* shared) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* twin) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* target,
                        const POINT* point) override;
  HRESULT SetDialogBoxMode(BOOL on) override;
  UINT GetAvailableTextureMem() override;

  // Bookkeeping for the objects the device made.
  void Register(D3DChild* child) { m_children.push_back(child); }
  void Unregister(D3DChild* child);
  void Forget(const D3DSurface* surface);
  void Forget(const D3DTexture* texture);
  void Forget(const D3DVertexBuffer* buffer);
  void Forget(const D3DIndexBuffer* buffer);
  bool TakeVideoMemory(std::size_t bytes);
  void ReturnVideoMemory(std::size_t bytes);

 private:
  void MakeBackBuffer();
  void DropBackBuffer();
  void ResetStates();
  bool FetchVertex(std::int64_t index, RasterVertex& out) const;
  HRESULT CheckDraw(D3DPRIMITIVETYPE type, UINT primitives) const;
  void DrawQuad(const RasterVertex quad[4]);
  RasterStage CurrentStage() const;

  D3DPRESENT_PARAMETERS m_parameters;
  D3DSurface* m_backBuffer = nullptr;
  D3DSurface* m_target = nullptr;
  std::array<D3DTexture*, kStages> m_textures{};
  D3DVertexBuffer* m_stream = nullptr;
  UINT m_streamOffset = 0;
  UINT m_streamStride = 0;
  D3DIndexBuffer* m_indices = nullptr;
  DWORD m_fvf = 0;
  bool m_bInScene = false;
  std::array<DWORD, kRenderStates> m_renderStates{};
  std::array<std::array<DWORD, kStageStates>, kStages> m_stageStates{};
  std::array<std::array<DWORD, kSamplerStates>, kSamplers> m_samplerStates{};
  std::vector<D3DChild*> m_children;
  std::size_t m_videoUsed = 0;
  std::vector<RasterFillRect> m_fills;  // the target's pending fills while a quad is drawn
};

// Texture creation shared by the helper library: checks the size against the
// caps, the usage against the pool and the format, takes video memory for
// default and managed pools; pixels are 0.
HRESULT D3D9CreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, D3DTexture** out);
