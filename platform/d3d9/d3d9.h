// The part of the Direct3D 9 interface (and of its helper library) the game
// uses, drawn in software: one device with a lockable back buffer, textures
// and render-target textures, system-memory twins, vertex and index buffers,
// quads of four transformed vertices through texture stage 0 with the fixed
// source-alpha blend, Clear, Present, and Reset after a device loss that a
// test switch can cause.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/win/wintypes.h"

struct DIBSECTION_DATA;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);

enum D3DFORMAT : DWORD {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_INDEX16 = 101,
};
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1 };
enum D3DRESOURCETYPE : DWORD { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_COPY = 3 };
enum D3DPRIMITIVETYPE : DWORD { D3DPT_TRIANGLESTRIP = 5 };
enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DFVF_XYZRHW = 0x4;
constexpr DWORD D3DFVF_DIFFUSE = 0x40;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;
constexpr DWORD D3DCAPS2_DYNAMICTEXTURES = 0x20000000;
constexpr DWORD D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD = 0x20;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;

// Render states, sampler states and texture-stage states the game sets. Only
// the ones that change what is drawn are honoured: alpha blending on/off,
// the texture factor and the stage-0 operations and arguments; the others
// are kept as given (the device draws with no culling, no depth, point
// sampling and wrapping whatever they say).
enum D3DRENDERSTATETYPE : DWORD {
  D3DRS_ZENABLE = 7,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_COLORVERTEX = 141,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
};
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DMCS_COLOR1 = 1;
enum D3DSAMPLERSTATETYPE : DWORD {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
};
constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTEXF_POINT = 1;
enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
};
// Operation and argument numbers are the rasterizer's (and the game's).
using D3DTEXTUREOP = DWORD;
constexpr D3DTEXTUREOP D3DTOP_DISABLE = kTexOpDisable;
constexpr D3DTEXTUREOP D3DTOP_SELECTARG1 = kTexOpSelectArg1;
constexpr D3DTEXTUREOP D3DTOP_SELECTARG2 = kTexOpSelectArg2;
constexpr D3DTEXTUREOP D3DTOP_MODULATE = kTexOpModulate;
constexpr D3DTEXTUREOP D3DTOP_ADD = kTexOpAdd;
constexpr D3DTEXTUREOP D3DTOP_SUBTRACT = kTexOpSubtract;
constexpr D3DTEXTUREOP D3DTOP_BLENDFACTORALPHA = kTexOpBlendFactorAlpha;
constexpr DWORD D3DTA_DIFFUSE = kTexArgDiffuse;
constexpr DWORD D3DTA_CURRENT = kTexArgCurrent;
constexpr DWORD D3DTA_TEXTURE = kTexArgTexture;
constexpr DWORD D3DTA_TFACTOR = kTexArgTFactor;

struct D3DSURFACE_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  DWORD MultiSampleType = 0;
  DWORD MultiSampleQuality = 0;
  UINT Width = 0;
  UINT Height = 0;
};

struct D3DLOCKED_RECT {
  INT Pitch = 0;  // bytes
  void* pBits = nullptr;
};

struct D3DCAPS9 {
  DWORD Caps2 = 0;
  DWORD Caps3 = 0;
  DWORD TextureCaps = 0;
  DWORD MaxTextureWidth = 0;
  DWORD MaxTextureHeight = 0;
  DWORD MaxTextureBlendStages = 0;
  DWORD MaxSimultaneousTextures = 0;
};

// The display driver of an adapter: its file name, its description and its
// version, four 16-bit parts from the most significant down.
struct D3DADAPTER_IDENTIFIER9 {
  char Driver[512] = {};
  char Description[512] = {};
  std::int64_t DriverVersion = 0;
};

struct D3DDISPLAYMODE {
  UINT Width = 0;
  UINT Height = 0;
  UINT RefreshRate = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth = 0;  // 0 in a window: the client size, here 640 x 480
  UINT BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  UINT BackBufferCount = 0;
  DWORD MultiSampleType = 0;
  DWORD MultiSampleQuality = 0;
  D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
  HWND hDeviceWindow = nullptr;
  BOOL Windowed = FALSE;
  BOOL EnableAutoDepthStencil = FALSE;
  DWORD AutoDepthStencilFormat = 0;
  DWORD Flags = 0;
  UINT FullScreen_RefreshRateInHz = 0;
  UINT PresentationInterval = 0;
};

// Reference-counted objects; Release returns the references left and frees
// the object at 0.
class IDirect3DResource9 {
 public:
  virtual ~IDirect3DResource9() = default;
  ULONG AddRef() { return ++m_refs; }
  ULONG Release();

 private:
  ULONG m_refs = 1;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // The whole surface (or `rect` of it, which must lie inside); fails while
  // the surface is locked, or when it is a render target of the default pool
  // (those are read back instead).
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
  // Not part of the interface: the pixels, for the device and for tests.
  virtual RasterSurface& Pixels() = 0;
};

class IDirect3DTexture9 : public IDirect3DResource9 {
 public:
  // One level: only level 0 exists. The surface is the texture's own pixels.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** out) = 0;
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // Not part of the interface: where the texels are clear or opaque, once
  // the device has worked it out for its draws (null before, and while the
  // pixels are locked or changed since).
  virtual const RasterCoverage* KnownCoverage() const = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class IDirect3DDevice9 : public IDirect3DResource9 {
 public:
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  // Shows the back buffer in the main window (the frame goes to the video
  // layer); D3DERR_DEVICELOST while the device is lost.
  virtual HRESULT Present(const RECT* src, const RECT* dst, HWND window, const void* dirty) = 0;
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Only the back buffer and render-target textures' surfaces can be targets.
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* target) = 0;
  virtual HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, DWORD color, float z, DWORD stencil) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* indices) = 0;
  // Strips of two triangles only, four vertices per quad (the game draws
  // nothing else).
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitives) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertices,
                                       UINT startIndex, UINT primitives) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                     void* shared) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** out, void* shared) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** out, void* shared) = 0;
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* twin) = 0;
  virtual HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* target,
                                const POINT* point) = 0;
  virtual HRESULT SetDialogBoxMode(BOOL on) = 0;
  // Bytes of video memory left for textures and render targets.
  virtual UINT GetAvailableTextureMem() = 0;
};

class IDirect3D9 : public IDirect3DResource9 {
 public:
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* out) = 0;
  // D3D_OK when a resource of that kind, format and usage can be made on
  // the display format; D3DERR_NOTAVAILABLE when not.
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, DWORD usage,
                                    D3DRESOURCETYPE resource, D3DFORMAT format) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** out) = 0;
};

// Null unless `sdkVersion` is D3D_SDK_VERSION (and while a test refuses it).
constexpr UINT D3D_SDK_VERSION = 32;
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// Helper-library texture creation. A new texture's pixels are 0. The file
// form reads a BMP (game path), converts it to the format (8 -> 5 bits as
// c * 31 / 255, truncated, like the game's own conversions) and makes every
// pixel whose 8-bit colour, with alpha 255, equals the colour key ARGB 0; the
// image lands in the top-left corner of a texture of the given size
// (D3DX_DEFAULT or 0: the image's size), the rest is 0. Images are never
// scaled: filters other than D3DX_FILTER_NONE are refused.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** out);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height, UINT levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     DWORD colorKey, void* info, void* palette, IDirect3DTexture9** out);
// The file form on a picture already loaded (LoadImageA), kept by the
// texture until its texels are made: a caller that needed the picture
// itself first does not read the file again.
HRESULT D3DXCreateTextureFromBitmap(IDirect3DDevice9* device, std::shared_ptr<const DIBSECTION_DATA> image, UINT width,
                                    UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                    DWORD colorKey, IDirect3DTexture9** out);

// Test switches, all off after D3D9TestReset: the device reports itself lost
// (Present fails with D3DERR_DEVICELOST; TestCooperativeLevel answers
// D3DERR_DEVICELOST while `resettable` is false, then D3DERR_DEVICENOTRESET
// until Reset); video memory of the given bytes for render targets and
// managed textures (default and managed requests beyond it fail with
// D3DERR_OUTOFVIDEOMEMORY); device caps (power-of-two and square textures, a
// maximum texture size, 0 for the usual 4096); hardware vertex processing
// refused; no device at all.
void D3D9TestSetDeviceLost(bool lost, bool resettable);
void D3D9TestSetVideoMemory(DWORD bytes);
void D3D9TestSetCaps(DWORD textureCaps, DWORD maxTextureSize);
void D3D9TestRefuseHardwareProcessing(bool refuse);
void D3D9TestRefuseDevice(bool refuse);
void D3D9TestReset();
// The video layer's newest frame (640 x 480, 0x00RRGGBB) once Present gave it
// one since the last D3D9TestReset; empty before.
const std::vector<std::uint32_t>& D3D9TestLastPresentedFrame();
// The DirectX interface level the display driver reports (9 unless a test
// sets less).
int D3D9DriverInterfaceVersion();

// What the DirectX diagnostic provider says of the system and of each display
// device, named by the provider's properties. The software device is the one
// display device: no chip of its own, nothing accelerated.
struct D3D9DisplayDiagnostics {
  std::string strChipType;       // szChipType
  std::string strDisplayMemory;  // szDisplayMemoryEnglish
  std::string strDdiVersion;     // szDDIVersionEnglish
  bool bDDAcceleration = false;  // bDDAccelerationEnabled
  bool b3DAcceleration = false;  // b3DAccelerationEnabled
  bool bAgp = false;             // bAGPEnabled
};
struct D3D9Diagnostics {
  std::string strDirectXVersion;  // szDirectXVersionLongEnglish
  std::vector<D3D9DisplayDiagnostics> devices;
};
D3D9Diagnostics D3D9GetDiagnostics();
void D3D9TestSetDriverInterfaceVersion(int version);
