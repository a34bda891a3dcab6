// The part of the DirectDraw 7 interface the game uses, drawn in software:
// off-screen and screen surfaces, source colour keys, colour fills, plain and
// stretched blits, locks, an 8-bit palette applied when a frame is shown,
// device contexts for text. The primary surface shows a frame whenever it is
// flipped or blitted to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/raster/raster.h"
#include "platform/win/wintypes.h"

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096u);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x887602A8u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FFu);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
constexpr HRESULT DDERR_NOTFLIPPABLE = static_cast<HRESULT>(0x88760246u);
constexpr HRESULT DDERR_DCALREADYCREATED = static_cast<HRESULT>(0x8876026Cu);

// Cooperative levels.
constexpr DWORD DDSCL_NORMAL = 0x08;
constexpr DWORD DDSCL_FULLSCREEN = 0x01;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x02;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

// Surface description fields and capabilities.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;

constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;

struct DDPIXELFORMAT {
  DWORD dwSize = sizeof(DDPIXELFORMAT);
  DWORD dwFlags = 0;
  DWORD dwRGBBitCount = 0;
  DWORD dwRBitMask = 0;
  DWORD dwGBitMask = 0;
  DWORD dwBBitMask = 0;
  DWORD dwRGBAlphaBitMask = 0;
};

struct DDSCAPS2 {
  DWORD dwCaps = 0;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue = 0;
  DWORD dwColorSpaceHighValue = 0;
};

struct DDSURFACEDESC2 {
  DWORD dwSize = 0;  // callers set 124, the size the game knows
  DWORD dwFlags = 0;
  DWORD dwHeight = 0;
  DWORD dwWidth = 0;
  LONG lPitch = 0;  // bytes
  DWORD dwBackBufferCount = 0;
  void* lpSurface = nullptr;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
};

struct DDBLTFX {
  DWORD dwSize = sizeof(DDBLTFX);
  DWORD dwFillColor = 0;
};

constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_KEYSRC = 0x8000;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr DWORD DDBLTFAST_WAIT = 0x10;
constexpr DWORD DDCKEY_SRCBLT = 0x8;
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDFLIP_WAIT = 0x1;
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x1;
constexpr DWORD DDPCAPS_8BIT = 0x4;
constexpr DWORD DDPCAPS_ALLOW256 = 0x40;

class IDirectDrawPalette;
class IDirectDrawClipper;

// Reference-counted like the interface it stands for: Release returns the
// references left.
class IDirectDrawSurface7 {
 public:
  virtual ~IDirectDrawSurface7() = default;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Colour fill (DDBLT_COLORFILL with fx) or a copy of srcRect into dstRect,
  // stretched by nearest sampling, keyed with DDBLT_KEYSRC. Null rectangles
  // mean the whole surface. A rectangle reaching outside its surface fails
  // with DDERR_INVALIDRECT (off-screen surfaces have no clipper); an empty or
  // inverted one too.
  virtual HRESULT Blt(const RECT* dstRect, IDirectDrawSurface7* src, const RECT* srcRect, DWORD flags,
                      const DDBLTFX* fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, const RECT* srcRect, DWORD flags) = 0;
  virtual HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT Unlock(const RECT* rect) = 0;
  virtual HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key) = 0;
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT GetAttachedSurface(const DDSCAPS2* caps, IDirectDrawSurface7** out) = 0;
  virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;
  virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
  // Not part of the interface: the pixels, for tests and for presenting.
  virtual RasterSurface& Pixels() = 0;
  virtual bool InSystemMemory() const = 0;
  // Also not part of it: takes on the bytes of an off-screen surface whose
  // pixels equal its own, so that both keep one copy until either changes;
  // false (nothing shared) when they differ or either is busy.
  virtual bool SharePixelsWith(IDirectDrawSurface7* other) = 0;
  // Where a source-keyed copy from the surface skips its pixels and where it
  // copies them all, once worked out for its copies (null before, and while
  // its pixels are open to writing or changed since).
  virtual const RasterCoverage* KnownKeyCoverage() const = 0;
  // Holds a picture finished by several draws as indexes into its colours
  // while it has no more than 256, until it is next drawn on, as a picture
  // loaded through its first context is held; false when it keeps its bytes.
  virtual bool PackPixels() = 0;
  // A fresh 32-bit surface of an 8-bit picture's size takes the picture as
  // the packed pixels a copy through its first context would leave it with,
  // each cell of `mirrorWidth` x `mirrorHeight` (0: the picture's) turned over
  // along x and y for the ones not 0, as a mirrored stretch of it would; false
  // (nothing done) for any other surface or picture, and for one that is not
  // whole cells.
  virtual bool PackPicture(const DIBSECTION_DATA& image, int mirrorWidth, int mirrorHeight) = 0;
};

class IDirectDrawPalette {
 public:
  virtual ~IDirectDrawPalette() = default;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) = 0;
  virtual HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) = 0;
};

class IDirectDrawClipper {
 public:
  virtual ~IDirectDrawClipper() = default;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
};

class IDirectDraw7 {
 public:
  virtual ~IDirectDraw7() = default;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  // The display's depth (8, 16 or 32) decides the format of every surface
  // made afterwards: I8, R5G6B5 (see DDrawTestSetSixteenBitFormat) or
  // X8R8G8B8. Without a call the display is the desktop: 32 bits.
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, void* outer) = 0;
  virtual HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** out, void* outer) = 0;
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, void* outer) = 0;
  virtual HRESULT GetMonitorFrequency(DWORD* hz) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
  virtual HRESULT GetAvailableVidMem(const DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
};

HRESULT DirectDrawCreateEx(void* guid, IDirectDraw7** out, void* iid, void* outer);

// Test switches: video memory of the given size (off-screen video surfaces
// that do not fit fail with DDERR_OUTOFVIDEOMEMORY; default 64 MB; the
// screen's own surfaces are not counted); every video-memory surface, the
// primary and its back buffer included, reports DDERR_SURFACELOST until
// restored (its pixels are then 0); the 16-bit display format X1R5G5B5
// instead of R5G6B5, read when the display mode is set. Reset: 64 MB, nothing
// lost, R5G6B5, no frame shown.
void DDrawTestSetVideoMemory(DWORD bytes);
void DDrawTestLoseSurfaces();
void DDrawTestSetSixteenBitFormat(bool x1r5g5b5);
void DDrawTestReset();
// The last frame shown (640 x 480, 0x00RRGGBB); empty before the first.
const std::vector<std::uint32_t>& DDrawTestLastShownFrame();
