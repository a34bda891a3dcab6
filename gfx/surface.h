// The surface record every image is drawn from or into, the fixed surface
// table, the two back ends' contexts and the pixel formats.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/ddraw/ddraw.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/wintypes.h"

enum DTMEMORYTYPE : std::int32_t {
  DTMEMORYTYPE_VIDEO_RT = 0,
  DTMEMORYTYPE_SYSTEM = 1,
  DTMEMORYTYPE_VIDEO_NORT = 2,
};

// The Direct3D part of a surface.
struct DTDATA {
  std::int32_t nSerial = 0;
  IDirect3DSurface9* lpSurface = nullptr;
  IDirect3DSurface9* lpSystemSurface = nullptr;  // read-back twin of a render target
  IDirect3DVertexBuffer9* lpVertexBuffer = nullptr;
  IDirect3DTexture9* lpTexture = nullptr;
  D3DSURFACE_DESC desc;
  std::int32_t nMemoryType = DTMEMORYTYPE_VIDEO_RT;
  std::int32_t bColorKey = 0;
  std::int32_t bRenderTarget = 0;
  std::uint8_t* lpPixelMap = nullptr;  // palette number per pixel, pitch x height
};

// The DirectDraw part of a surface.
struct DDSDATA {
  IDirectDrawSurface7* lpDDS = nullptr;
  std::uint8_t* lpPixelMap = nullptr;
};

// Zero-filled at construction; owned by value by whoever holds it.
struct DDSURFACEDATA {
  DTDATA* lpDT = nullptr;
  DDSDATA* lpDDS = nullptr;
  std::string strName;  // Direct3D only: "OffScreen", "OffScreenFromFile", ...
  std::int32_t nWidth = 0;
  std::int32_t nHeight = 0;
  std::int32_t nTexWidth = 0;
  std::int32_t nTexHeight = 0;
  std::string strFile;           // "E" for an empty Direct3D surface
  std::int32_t nMemoryType = 0;  // DirectDraw memory used: 0 video, 1 system
  std::int32_t nMirrorWidth = 0;
  std::int32_t nMirrorHeight = 0;
  DDSURFACEDATA* lpAlias = nullptr;
  std::int32_t bLost = 0;
};

struct DDSURFACEINFO {
  std::string strPath;  // "E" makes an empty surface of nWidth x nHeight
  std::int32_t bColorKey = 0;
  std::int32_t bSystemMemory = 0;
  std::int32_t nD3DMemoryType = 0;
  std::int32_t bAliasOnly = 0;
  std::int32_t bKeepPixelMap = 0;
  std::int32_t bOptional = 0;
  std::int32_t nMirrorWidth = 0;
  std::int32_t nMirrorHeight = 0;
  std::int32_t nWidth = 0;
  std::int32_t nHeight = 0;
};

struct DDFONTINFO {
  std::string strFace;
  std::int32_t nGlyphWidth = 0;
  std::int32_t nGlyphHeight = 0;
  std::int32_t nCellWidth = 0;
  std::int32_t nLineHeight = 0;
  std::int32_t nTextColor = 0;
  std::int32_t nBoxImage = 0;
  std::int32_t nFrameThickness = 0;
  std::int32_t nFrameColor = 0;
  std::int32_t nPictureFont = 0;
  std::int32_t nFastFontMode = 0;
};

// Shift and mask of each channel: value = (pixel >> shift) & mask.
struct DDPIXELFORMATINFO {
  std::int32_t nRShift = 0, nGShift = 0, nBShift = 0, nAShift = 0;
  std::uint32_t dwRMask = 0, dwGMask = 0, dwBMask = 0, dwAMask = 0;
};

struct RGBTRIPLE {
  BYTE rgbtBlue = 0;
  BYTE rgbtGreen = 0;
  BYTE rgbtRed = 0;
};

struct DTCONTEXT {
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  D3DFORMAT TextureFormat = D3DFMT_UNKNOWN;
  D3DPRESENT_PARAMETERS PresentParameters;
  UINT nAdapter = 0;
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  D3DFORMAT DisplayFormat = D3DFMT_UNKNOWN;
  D3DCAPS9 Caps;
  std::int32_t bPow2 = 0;
  std::int32_t bSquare = 0;
  std::int32_t bDynamicTextures = 0;
  std::int32_t bRenderToBuffer = 0;
  DDSURFACEDATA* lpRestingTarget = nullptr;
  std::int32_t bCopying = 0;
  std::int32_t bSceneOpen = 0;
  RGBTRIPLE rgbTransmit;
  RGBTRIPLE rgbTransmit16;  // the colour the 16-bit texture loader keys out
  DWORD dwClearValue = 0;
  DWORD dwOpaqueTransmit = 0;
  DWORD dwTransmit16Value = 0;
  WORD wTransmit_16 = 0;
  DWORD dwDrawColor = 0xFFFFFFFFu;
  D3DTEXTUREOP dwColorOp = D3DTOP_MODULATE;
  D3DTEXTUREOP dwAlphaOp = D3DTOP_SELECTARG1;
  std::int32_t nSurfaceCounter = 0;
  std::int32_t nFontCounter = 0;
  std::string strFailureText;
};

struct DDCONTEXT {
  RGBTRIPLE rgbTransmit32;
  RGBTRIPLE rgbTransmit16;  // what the 16-bit bitmap copy compares against
  std::int32_t nFontCounter = 0;
};

// The start-up settings; also read by the shell.
struct DDINITPARAMS {
  int bDirect3D = 0;
  HWND hWnd = nullptr;
  int nWidth = kScreenWidth;
  int nHeight = kScreenHeight;
  int nBpp = 0;
  int nBytesPerPixel = 0;
  int nWindowMode = 1;  // 0 full screen, 1 window
  int nBackBuffers = 1;
  int bVSync = 0;
  int nRefreshRate = 60;
  int bUseRefreshRate = 0;
  DDSURFACEDATA* lpSurfaces = nullptr;
  DDSURFACEINFO* lpSurfaceInfo = nullptr;
  int nSurfaceCount = 0;
  int bInitialized = 0;
  int bStartedOnce = 0;
};

constexpr int kFixedSurfaceCount = 71;

extern DDINITPARAMS g_DDInitParams;
extern DTCONTEXT* lpDTCon;
extern DDCONTEXT* lpDDCon;

extern IDirect3D9* lpD3D;
extern IDirect3DDevice9* lpDevice;
extern IDirectDraw7* lpDD;
extern IDirectDrawPalette* lpDDPalette;
extern IDirectDrawClipper* lpDDClipper;

extern std::array<DDSURFACEINFO, kFixedSurfaceCount> g_SurfaceInfo;
extern std::array<DDSURFACEDATA, kFixedSurfaceCount> g_SD;
extern std::array<DDFONTINFO, 3> g_FontInfo;

extern DDSURFACEDATA PrimarySD;
extern DDSURFACEDATA BackBuffer;
extern DDSURFACEDATA DDWorkSD;
extern DDSURFACEDATA VirBackBuffer;
extern DDSURFACEDATA WorkSD;

// Every Direct3D texture surface created normally, in creation order.
extern std::list<DDSURFACEDATA*> g_SurfaceList;

extern std::array<PALETTEENTRY, 256> g_Palette;
extern std::array<PALETTEENTRY, 256> g_CurrentPalette;
// The game palette as the start-up keeps it (its colour theme at 8 bits):
// what a stage start sets again and the colour rotation turns.
extern std::array<PALETTEENTRY, 256> g_SavedPalette;
extern DWORD g_dwTransmit;

extern DDPIXELFORMATINFO g_PixelFormat;
extern DDPIXELFORMATINFO g_BackBufferPixelFormat;

// Gives the record the part of the requested back end when it has none (a
// zero-filled part made with new; DDReleaseSurface deletes it).
void DDAllocSurfaceParts(DDSURFACEDATA& surface);
// Direct3D: a surface with an alias is drawn through the alias.
void DDResolveAlias(DDSURFACEDATA** surface);
// The 31 alias links of the fixed table (after a Direct3D start).
void LinkSurfaceAliases();
// Frees the contexts that still exist and clears both pointers (process
// exit; the device objects are not touched).
void DDFreeContexts();
// The values of the fixed tables as the program starts with them (also set
// before main): descriptors, font descriptors, zero-filled records and screen
// surfaces, start-up settings, palettes and formats. The device objects and
// contexts are left alone: release the back end first.
void ResetSurfaceTables();
