/*
 * Starts, runs and releases one of two graphics back ends, Direct3D 9 or DirectDraw 7. DDInit
 * releases whatever still runs, records its arguments in g_DDInitParams and branches to one start
 * path; the later steps read that struct and the global device, screen surfaces and contexts.
 * lpDTCon exists only for Direct3D, so functions that need it do nothing or give a neutral answer
 * without it. A failed start leaves its partial objects in the globals, and DDRelease or the next
 * DDInit frees them. With render to buffer on, a Direct3D frame is drawn into VirBackBuffer and
 * copied to BackBuffer by DDEndFrame before it is presented.
 */
#include "gfx/device.h"

#include <climits>
#include <cstdint>

#include "core/log.h"
#include "core/timing.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/display_report.h"
#include "gfx/frame_pacing.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_box.h"
#include "platform/win/thread.h"

int g_bNoFlip = 0;

namespace {

// The video layer shows a 640 x 480 picture scaled into the window, so the
// client area and the desktop are fixed.
constexpr int kDesktopBpp = 32;

// ---- Direct3D start ----

struct FormatName {
  D3DFORMAT format;
  const char* lpName;
};
constexpr FormatName kBackBufferFormatNames[] = {
    {D3DFMT_X8R8G8B8, "X8R8G8B8"},
    {D3DFMT_R5G6B5, "R5G6B5"},
    {D3DFMT_A1R5G5B5, "A1R5G5B5"},
};

// The fields run red, green, blue, alpha shifts, then the four channel masks already shifted down
// to bit 0. In R5G6B5 red is (pixel >> 11) & 31 and green (pixel >> 5) & 63; its alpha mask of 0
// yields 0 whatever the alpha shift is.
constexpr DDPIXELFORMATINFO kFormatA8R8G8B8{16, 8, 0, 24, 255, 255, 255, 255};
constexpr DDPIXELFORMATINFO kFormatA1R5G5B5{10, 5, 0, 15, 31, 31, 31, 1};
constexpr DDPIXELFORMATINFO kFormatR5G6B5{11, 5, 0, 16, 31, 63, 31, 0};

// A format that is not in the table logs nothing.
void LogBackBufferFormat(D3DFORMAT format) {
  for (const FormatName& name : kBackBufferFormatNames)
    if (name.format == format) ReportPrintBoth("%s", name.lpName);
}

// The desktop is asked for 60 Hz; a display that stays at another rate
// leaves the pacing to the frame pacer.
void CheckRefreshRate() {
  D3DDISPLAYMODE mode;
  lpD3D->GetAdapterDisplayMode(0, &mode);
  ReportPrintBoth("RefreshRate : %d", static_cast<int>(mode.RefreshRate));
  if (mode.RefreshRate == 60) return;
  // SetPresentSize reads this flag after the call to choose the presentation interval, and
  // DDEndFrame reads it each frame to decide whether to pace. At 59 Hz, for example, presents
  // become immediate and the frame pacer sets the rate.
  g_DDInitParams.bVSync = 0;
  ReportPrintBoth("リフレッシュレートの変更に失敗しました！垂直同期が無効になります！");
}

// The interval is chosen last because the windowed branch may clear bVSync on the way.
void SetPresentSize(D3DPRESENT_PARAMETERS& present, int width, int height) {
  if (g_DDInitParams.nWindowMode == 1) {
    present.Windowed = TRUE;
    // Zero sizes make Direct3D take the client area of the window, and a windowed device must have
    // a refresh rate of 0.
    present.BackBufferWidth = 0;
    present.BackBufferHeight = 0;
    present.FullScreen_RefreshRateInHz = 0;
    if (g_DDInitParams.bVSync) CheckRefreshRate();
  } else {
    present.Windowed = FALSE;
    present.BackBufferWidth = static_cast<UINT>(width);
    present.BackBufferHeight = static_cast<UINT>(height);
    present.FullScreen_RefreshRateInHz = 60;
  }
  present.PresentationInterval = g_DDInitParams.bVSync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// Fills the context's capabilities and returns the swap effect. DISCARD is used only where the
// driver reports that alpha blending works in full screen with flip or discard; otherwise COPY is
// used. The texture flags kept here drive DDRoundTextureSize.
D3DSWAPEFFECT ReadCaps(DTCONTEXT& context) {
  if (FAILED(lpD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &context.Caps))) ErrorLogPrint("GetDeviceCaps Err");
  const D3DCAPS9& caps = context.Caps;
  context.bPow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
  context.bSquare = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
  context.bDynamicTextures = (caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0;
  return (caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
}

// False for a depth the Direct3D back end does not run in.
bool ChooseFormats(DTCONTEXT& context, int bpp) {
  // At 32 bits this stays all zero, as textures and back buffer share the same colour layout there
  // and DDUsesBackBufferFormat gives false.
  g_BackBufferPixelFormat = {};
  if (bpp == 32) {
    context.BackBufferFormat = D3DFMT_X8R8G8B8;
    context.TextureFormat = D3DFMT_A8R8G8B8;
    g_PixelFormat = kFormatA8R8G8B8;
    return true;
  }
  if (bpp != 16) return false;
  // Textures at 16 bits are A1R5G5B5 in both modes. The back buffer matches them in a window but
  // is R5G6B5 in full screen, so pixels written straight to it need g_BackBufferPixelFormat
  // instead of g_PixelFormat.
  const bool window = g_DDInitParams.nWindowMode == 1;
  context.BackBufferFormat = window ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
  context.TextureFormat = D3DFMT_A1R5G5B5;
  g_BackBufferPixelFormat = window ? kFormatA1R5G5B5 : kFormatR5G6B5;
  g_PixelFormat = kFormatA1R5G5B5;
  return true;
}

bool CreateDeviceD3D(HWND hWnd, DTCONTEXT& context) {
  // A reference into the context, not a copy: CreateDevice writes the values it settled on back
  // into this struct, and the device restore passes the same struct to Reset.
  D3DPRESENT_PARAMETERS& present = context.PresentParameters;
  HRESULT hr = lpD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &present, &lpDevice);
  if (SUCCEEDED(hr)) {
    ReportPrintBoth("Device HAL-HARD");
  } else {
    // Second try with vertex processing on the processor, for adapters that refuse it in hardware.
    hr = lpD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &lpDevice);
    if (FAILED(hr)) {
      lpDevice = nullptr;
      ErrorLogPrint("CreateDevice Err");
      return false;
    }
    ReportPrintBoth("Device HAL-SOFT");
  }
  LogBackBufferFormat(present.BackBufferFormat);
  context.DisplayFormat = present.BackBufferFormat;
  return true;
}

// Needs the device and a fresh context. The back buffer takes serial 0, so the surface counter
// starts at 1. Its vertex buffer is in the managed pool and therefore survives a device reset.
bool SetUpBackBufferD3D(int width, int height) {
  DDAllocSurfaceParts(BackBuffer);
  BackBuffer.nWidth = BackBuffer.nTexWidth = width;
  BackBuffer.nHeight = BackBuffer.nTexHeight = height;
  BackBuffer.strName = "BackBuffer";
  DTDATA& part = *BackBuffer.lpDT;
  part.nMemoryType = DTMEMORYTYPE_VIDEO_RT;
  part.bRenderTarget = 1;
  part.nSerial = 0;
  const HRESULT hr = lpDevice->CreateVertexBuffer(kQuadBytes, D3DUSAGE_WRITEONLY, kVertexFvf, D3DPOOL_MANAGED,
                                                  &part.lpVertexBuffer, nullptr);
  if (FAILED(hr)) {
    part.lpVertexBuffer = nullptr;
    ReportPrintBoth("Back CreateVertexBuffer Err %x", static_cast<unsigned>(hr));
    return false;
  }
  // GetBackBuffer adds a reference. It has to be released before any Reset, which fails while a
  // reference to the back buffer is held.
  if (SUCCEEDED(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &part.lpSurface)) && part.lpSurface)
    part.lpSurface->GetDesc(&part.desc);
  lpDTCon->nSurfaceCounter = 1;
  lpDTCon->nFontCounter = 0;
  return true;
}

// A render-target texture of screen size; a failure shows later as failed
// draws.
void CreateScreenTexture(DDSURFACEDATA& surface, const char* name) {
  DDAllocSurfaceParts(surface);
  DDCreateSurface(surface, g_DDInitParams.nWidth, g_DDInitParams.nHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0);
  surface.strName = name;
}

// ---- DirectDraw start ----

void SetScreenSizes(int width, int height) {
  for (DDSURFACEDATA* screen : {&PrimarySD, &BackBuffer, &DDWorkSD}) {
    screen->nWidth = screen->nTexWidth = width;
    screen->nHeight = screen->nTexHeight = height;
  }
  PrimarySD.nMemoryType = 0;
  BackBuffer.nMemoryType = 0;
  DDWorkSD.nMemoryType = 1;
}

// Like the other DirectDraw steps, returns 0 for success or an error code that DDErrorName can
// log. When only the cooperative level fails, lpDD stays set so that a later release finds it.
int CreateDirectDraw(HWND hWnd, DWORD cooperativeLevel) {
  if (FAILED(DirectDrawCreateEx(nullptr, &lpDD, nullptr, nullptr)) || !lpDD) {
    lpDD = nullptr;
    ReportPrintBoth("DirectDrawCreateEx Err");
    return CREATEEX_ERR;
  }
  if (FAILED(lpDD->SetCooperativeLevel(hWnd, cooperativeLevel))) {
    ReportPrintBoth("SetCooperativeLevel Err");
    return SETCOOPLEVEL_ERR;
  }
  return 0;
}

int CreatePrimary(DWORD caps, DWORD backBuffers) {
  DDAllocSurfaceParts(PrimarySD);
  DDSURFACEDESC2 desc;
  desc.dwSize = 124;
  // With 0 back buffers the count field is not marked valid, which gives the plain primary of the
  // windowed start. A flip chain passes 1 or 2.
  desc.dwFlags = DDSD_CAPS | (backBuffers ? DDSD_BACKBUFFERCOUNT : 0);
  desc.ddsCaps.dwCaps = caps;
  desc.dwBackBufferCount = backBuffers;
  if (FAILED(lpDD->CreateSurface(&desc, &PrimarySD.lpDDS->lpDDS, nullptr))) {
    PrimarySD.lpDDS->lpDDS = nullptr;
    ReportPrintBoth("Primary CreateSurface Err");
    return CREATESURFACE_ERR;
  }
  return 0;
}

// The full-screen back buffer already exists as part of the primary's flip chain, so it is fetched
// rather than created; CreatePrimary must have succeeded first.
int AttachBackBuffer() {
  DDAllocSurfaceParts(BackBuffer);
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  if (FAILED(PrimarySD.lpDDS->lpDDS->GetAttachedSurface(&caps, &BackBuffer.lpDDS->lpDDS))) {
    BackBuffer.lpDDS->lpDDS = nullptr;
    ReportPrintBoth("GetAttachedSurface Err");
    return GETATTACHEDSURFACE_ERR;
  }
  return 0;
}

// Full screen: every entry {i, i, 0} but entry 0 with blue 255; a window
// keeps the system colours 0..9 and 246..255 as explicit entries.
int CreateStartPalette(bool window) {
  std::array<PALETTEENTRY, 256> entries{};
  for (int i = 0; i < 256; ++i) {
    const BYTE value = static_cast<BYTE>(i);
    const bool system = window && (i <= 9 || i >= 246);
    // For PC_EXPLICIT the entry's low word is a hardware palette index, so red holds the index and
    // green has to be 0. In a window entry 5 is {5, 0, 0, PC_EXPLICIT} and entry 100 is {100, 100,
    // 0, PC_RESERVED}.
    entries[static_cast<std::size_t>(i)] = {value, system ? BYTE{0} : value, 0, system ? PC_EXPLICIT : PC_RESERVED};
  }
  if (!window) entries[0].peBlue = 255;
  if (FAILED(lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &lpDDPalette, nullptr))) {
    lpDDPalette = nullptr;
    ReportPrintBoth("CreatePalette Err");
    return CREATEPALETTE_ERR;
  }
  return 0;
}

// A palette can only be attached at 8 bits. Deeper modes instead read the channel layout from the
// primary, which must exist by now.
int UsePaletteOrFormat(int depth) {
  if (depth > 8) {
    DDReadPixelFormat(g_PixelFormat);
    return 0;
  }
  if (FAILED(PrimarySD.lpDDS->lpDDS->SetPalette(lpDDPalette))) {
    ReportPrintBoth("SetPalette Err");
    return SETPALETTE_ERR;
  }
  return 0;
}

int SetDisplayModeDD(int width, int height, int bpp) {
  const DWORD w = static_cast<DWORD>(width), h = static_cast<DWORD>(height), b = static_cast<DWORD>(bpp);
  // Starting from a failure code lets the next try without a rate serve two cases: no rate was
  // asked for, or the asked one was refused. A rate of 0 leaves the choice to the driver.
  HRESULT hr = DDERR_GENERIC;
  if (g_DDInitParams.bUseRefreshRate)
    hr = lpDD->SetDisplayMode(w, h, b, static_cast<DWORD>(g_DDInitParams.nRefreshRate), 0);
  if (FAILED(hr)) hr = lpDD->SetDisplayMode(w, h, b, 0, 0);
  if (FAILED(hr)) {
    ReportPrintBoth("SetDisplayMode Err");
    return SETDISPLAYMODE_ERR;
  }
  return 0;
}

// A windowed primary covers the whole desktop. The clipper follows the window's visible region, so
// blits to the primary do not paint over other windows.
int AttachClipper(HWND hWnd) {
  if (FAILED(lpDD->CreateClipper(0, &lpDDClipper, nullptr)) || !lpDDClipper) {
    lpDDClipper = nullptr;
    ReportPrintBoth("CreateClipper Err");
    return CLIPPER_ERR;
  }
  if (FAILED(lpDDClipper->SetHWnd(0, hWnd))) {
    ReportPrintBoth("SetHWnd Err");
    return SETHWND_ERR;
  }
  if (FAILED(PrimarySD.lpDDS->lpDDS->SetClipper(lpDDClipper))) {
    ReportPrintBoth("SetClipper Err");
    return SETCLIPPER_ERR;
  }
  return 0;
}

// The window's styles and the cursor belong to the video layer: a start
// changes neither.
bool StartDirectDraw(HWND hWnd, int width, int height, int bpp, int backBuffers) {
  lpDDCon = new DDCONTEXT{};
  const int code =
      g_DDInitParams.nWindowMode == 0 ? DDInitFullScreen(hWnd, width, height, bpp, backBuffers) : DDInitWindow(hWnd);
  return DDErrorName(code);
}

// ---- release ----

void ReleaseTableRecords() {
  DDSURFACEDATA* surfaces = g_DDInitParams.lpSurfaces;
  if (!surfaces) return;
  for (int i = 0; i < g_DDInitParams.nSurfaceCount; ++i) DDReleaseSurface(&surfaces[i]);
}

void ReleaseDirectDraw() {
  ReleaseTableRecords();
  DDReleaseObject(lpDDClipper);
  DDReleaseObject(lpDDPalette);
  for (DDSURFACEDATA* screen : {&BackBuffer, &PrimarySD, &DDWorkSD}) DDReleaseSurface(screen);
  // The DirectDraw object goes last. A reference count still above zero means something made from
  // it was not released, which the box reports.
  if (DDReleaseObject(lpDD) > 0) MessageBoxA(g_DDInitParams.hWnd, "解放漏れがあります", "DirectDraw", MB_ICONHAND);
}

// Surfaces go before the device that made them, and the device before the Direct3D object.
void ReleaseDirect3D() {
  ReleaseTableRecords();
  for (DDSURFACEDATA* screen : {&WorkSD, &VirBackBuffer, &BackBuffer}) DDReleaseSurface(screen);
  DDReleaseObject(lpDevice);
  DDReleaseObject(lpD3D);
}

// ---- render to buffer ----

bool HasTexture(const DDSURFACEDATA& surface) { return surface.lpDT && surface.lpDT->lpTexture; }

}  // namespace

bool DDInit(int bDirect3D, HWND hWnd, int width, int height, int bpp, int vsync, int windowMode, int backBuffers,
            int refreshRate, int useRefreshRate, DDSURFACEDATA* surfaces, DDSURFACEINFO* infos, int count,
            int /*unused*/) {
  // A back end still running (an earlier start, or a failed one) goes first,
  // before the new context exists.
  if (!bDirect3D && windowMode == 1 && lpDD) lpDD->RestoreDisplayMode();
  // All four pointers are tested because a failed start may leave just a context. This must come
  // before g_DDInitParams is overwritten below, since the release walks the old surface table and
  // count.
  if (lpD3D || lpDD || lpDTCon || lpDDCon) DDReleaseAll();
  DDINITPARAMS& p = g_DDInitParams;
  p.bDirect3D = bDirect3D;
  p.hWnd = hWnd;
  p.nWidth = width;
  p.nHeight = height;
  p.nBpp = bpp;
  p.nBytesPerPixel = bpp / 8;
  p.nWindowMode = windowMode;
  p.nBackBuffers = backBuffers;
  p.bVSync = vsync;
  p.nRefreshRate = refreshRate;
  p.bUseRefreshRate = useRefreshRate;
  p.lpSurfaces = surfaces;
  p.lpSurfaceInfo = infos;
  p.nSurfaceCount = count;
  ReportPrintBoth("VSync : %d", vsync);
  const bool started = bDirect3D ? DDInitD3D(hWnd, width, height, bpp, backBuffers) != 0
                                 : StartDirectDraw(hWnd, width, height, bpp, backBuffers);
  if (!started) return false;
  // Set only after a complete start. DDRelease clears bInitialized again but leaves bStartedOnce.
  p.bInitialized = 1;
  p.bStartedOnce = 1;
  return true;
}

// Gives 1 on success and 0 on the first failed step, leaving what was made so far for DDRelease.
// The order matters: capabilities before the swap effect, formats before the device, and the
// device before render states, buffers and textures.
int DDInitD3D(HWND hWnd, int width, int height, int bpp, int /*backBuffers*/) {
  const int version = GetDdiVersion();
  if (version < 9) {
    ReportPrintBoth("ビデオカードのドライバがDirectX9をサポートしていません！ %d", version);
    return 0;
  }
  lpD3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (!lpD3D) {
    ReportPrintBoth("ビデオカードがDirectX9をサポートしていません！");
    return 0;
  }
  lpDTCon = new DTCONTEXT{};
  lpDTCon->dwAlphaOp = D3DTOP_MODULATE;
  D3DPRESENT_PARAMETERS& present = lpDTCon->PresentParameters;
  SetPresentSize(present, width, height);
  present.SwapEffect = ReadCaps(*lpDTCon);
  if (!ChooseFormats(*lpDTCon, bpp)) return 0;
  present.BackBufferFormat = lpDTCon->BackBufferFormat;
  // The COPY swap effect allows exactly one back buffer, so the count is fixed and the caller's
  // request is ignored.
  present.BackBufferCount = 1;
  present.MultiSampleType = 0;
  present.MultiSampleQuality = 0;
  present.hDeviceWindow = nullptr;
  present.EnableAutoDepthStencil = FALSE;
  // Without this flag the back buffer could not be locked for direct pixel access. It also rules
  // out multisampling, which is off above.
  present.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  if (!CreateDeviceD3D(hWnd, *lpDTCon)) return 0;
  DDSetDefaultRenderStates();
  DDResetDrawColor();
  DDResetColorOp();
  DDResetAlphaOp();
  if (!SetUpBackBufferD3D(width, height)) return 0;
  DDAllocSurfaceParts(VirBackBuffer);
  // VirBackBuffer has no texture yet, so this sets the flag and the resting target without
  // switching the device's render target.
  DDSetRenderToBuffer(0);
  lpDTCon->bCopying = 0;
  CreateScreenTexture(VirBackBuffer, "VirBackBuffer");
  CreateScreenTexture(WorkSD, "WorkSD");
  return 1;
}

// Called at the start and again after each device reset, because a reset puts render and sampler
// states back to Direct3D's defaults.
void DDSetDefaultRenderStates() {
  if (!lpDevice) return;
  struct RenderState {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  static constexpr RenderState kRenderStates[] = {
      {D3DRS_CULLMODE, D3DCULL_NONE},
      {D3DRS_ZENABLE, 0},
      {D3DRS_ALPHABLENDENABLE, 1},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_COLORVERTEX, 1},
  };
  for (const RenderState& rs : kRenderStates) lpDevice->SetRenderState(rs.state, rs.value);
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    lpDevice->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    lpDevice->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // Point sampling takes the nearest texel without mixing neighbours, so an unscaled blit keeps
    // its pixels sharp.
    lpDevice->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    lpDevice->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }
}

// Exclusive full-screen control comes first, as changing the display mode and creating a flip
// chain depend on it. The first failing step ends the start with its code.
int DDInitFullScreen(HWND hWnd, int width, int height, int bpp, int backBuffers) {
  SetScreenSizes(width, height);
  if (const int code = CreateDirectDraw(hWnd, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE)) return code;
  if (const int code = SetDisplayModeDD(width, height, bpp)) return code;
  const DWORD chain = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  // Only a request for exactly 1 gives one back buffer; 0, 2, 3 or any other number gives two.
  if (const int code = CreatePrimary(chain, backBuffers == 1 ? 1 : 2)) return code;
  if (const int code = AttachBackBuffer()) return code;
  if (!DDCreateSurface(DDWorkSD, width, height, 0, 1, 0, 0, 0)) return CREATESURFACE_ERR;
  if (const int code = CreateStartPalette(false)) return code;
  return UsePaletteOrFormat(bpp);
}

// Leaves the display mode alone. A window cannot flip, so the back buffer is a separate surface
// rather than part of the primary's chain. The clipper is attached to the primary, so it comes
// after the primary is made.
int DDInitWindow(HWND hWnd) {
  SetScreenSizes(kScreenWidth, kScreenHeight);
  if (const int code = CreateDirectDraw(hWnd, DDSCL_NORMAL)) return code;
  if (const int code = CreatePrimary(DDSCAPS_PRIMARYSURFACE, 0)) return code;
  if (!DDCreateSurface(BackBuffer, kScreenWidth, kScreenHeight, 0, 0, 0, 0, 0)) return CREATESURFACE_ERR;
  if (!DDCreateSurface(DDWorkSD, kScreenWidth, kScreenHeight, 0, 1, 0, 0, 0)) return CREATESURFACE_ERR;
  if (const int code = CreateStartPalette(true)) return code;
  if (const int code = UsePaletteOrFormat(kDesktopBpp)) return code;
  return AttachClipper(hWnd);
}

void DDReadPixelFormat(DDPIXELFORMATINFO& format) {
  // Under Direct3D the format was already set by ChooseFormats and must not be replaced. If the
  // primary is absent or the query fails, the caller's format stays unchanged.
  if (lpDTCon || !PrimarySD.lpDDS || !PrimarySD.lpDDS->lpDDS) return;
  DDPIXELFORMAT pixel;
  if (FAILED(PrimarySD.lpDDS->lpDDS->GetPixelFormat(&pixel))) return;
  const int bits = pixel.dwRGBBitCount < 32 ? static_cast<int>(pixel.dwRGBBitCount) : 32;
  // Finds the mask's lowest set bit and moves the mask down to bit 0. At 16 bits, mask 0xF800
  // gives shift 11 and value 31. An empty mask runs to the full depth and gives value 0.
  auto channel = [bits](DWORD mask, std::int32_t& shift, std::uint32_t& value) {
    shift = 0;
    while (shift < bits && !(mask & (1u << shift))) ++shift;
    // An empty mask at 32 bits ends with shift 32, and shifting a 32-bit value by 32 is undefined,
    // hence the test.
    value = shift < 32 ? mask >> shift : 0;
  };
  channel(pixel.dwRBitMask, format.nRShift, format.dwRMask);
  channel(pixel.dwGBitMask, format.nGShift, format.dwGMask);
  channel(pixel.dwBBitMask, format.nBShift, format.dwBMask);
  format.nAShift = 0;
  format.dwAMask = 0;
}

// Turns a start code into success or failure: a listed code is logged by name and gives false,
// while 0 or a code outside the table gives true.
bool DDErrorName(int code) {
  struct ErrorName {
    int nCode;
    const char* lpName;
  };
  static constexpr ErrorName kNames[] = {
      {CREATEEX_ERR, "CREATEEX_ERR"},
      {SETCOOPLEVEL_ERR, "SETCOOPLEVEL_ERR"},
      {SETDISPLAYMODE_ERR, "SETDISPLAYMODE_ERR"},
      {CREATESURFACE_ERR, "CREATESURFACE_ERR"},
      {GETATTACHEDSURFACE_ERR, "GETATTACHEDSURFACE_ERR"},
      {CREATEPALETTE_ERR, "CREATEPALETTE_ERR"},
      {SETPALETTE_ERR, "SETPALETTE_ERR"},
      {CLIPPER_ERR, "CLIPPER_ERR"},
      {SETHWND_ERR, "SETHWND_ERR"},
      {SETCLIPPER_ERR, "SETCLIPPER_ERR"},
  };
  for (const ErrorName& name : kNames)
    if (name.nCode == code) {
      ErrorLogPrint("%s", name.lpName);
      return false;
    }
  return true;
}

// Can be called with nothing running, as each part is guarded by its own pointer. The other start
// parameters, including the surface table, are kept.
void DDRelease() {
  if (lpDD) ReleaseDirectDraw();
  if (lpD3D) ReleaseDirect3D();
  // A start that failed before its device existed leaves only its context.
  DDFreeContexts();
  g_DDInitParams.bInitialized = 0;
}

void DDReleaseAll() { DDRelease(); }

void DDSetRenderToBuffer(int on) {
  if (!lpDTCon) return;
  // Switching off in the middle of a frame first brings the buffered picture to BackBuffer, so
  // what was drawn so far is not lost. The texture test covers a VirBackBuffer whose creation
  // failed.
  if (lpDTCon->bRenderToBuffer && !on && HasTexture(VirBackBuffer)) DDCopyBuffer(BackBuffer, VirBackBuffer);
  lpDTCon->bRenderToBuffer = on ? 1 : 0;
  // The resting target is the one that does not receive the frame's drawing: BackBuffer while
  // render to buffer is on, VirBackBuffer while it is off.
  DDSURFACEDATA& resting = on ? BackBuffer : VirBackBuffer;
  lpDTCon->lpRestingTarget = &resting;
  if (resting.lpDT && resting.lpDT->lpSurface) SetRenderTargetSD(resting);
}

// Redirects drawing aimed at BackBuffer to VirBackBuffer while render to buffer is on. Gives 1
// only when it has changed the caller's pointer; other surfaces pass through untouched.
int DDMapBackBuffer(DDSURFACEDATA** surface) {
  // The copy itself draws into BackBuffer.
  if (!lpDTCon || !lpDTCon->bRenderToBuffer || lpDTCon->bCopying) return 0;
  if (!surface || *surface != &BackBuffer) return 0;
  *surface = &VirBackBuffer;
  return 1;
}

// Copies the whole source, at its own size, to the top-left corner of the destination.
void DDCopyBuffer(DDSURFACEDATA& destination, DDSURFACEDATA& source) {
  if (!lpDTCon) return;
  // An opaque, untinted copy whatever the caller's draw state is.
  const DWORD color = lpDTCon->dwDrawColor;
  const D3DTEXTUREOP colorOp = lpDTCon->dwColorOp;
  const D3DTEXTUREOP alphaOp = lpDTCon->dwAlphaOp;
  // Without this flag DDMapBackBuffer would turn a BackBuffer destination into VirBackBuffer, and
  // the copy would draw the buffer onto itself.
  lpDTCon->bCopying = 1;
  lpDTCon->dwDrawColor = 0xFFFFFFFFu;
  lpDTCon->dwColorOp = D3DTOP_MODULATE;
  lpDTCon->dwAlphaOp = D3DTOP_DISABLE;
  BltSD(destination, 0, 0, source.nWidth, source.nHeight, source, 0, 0, source.nWidth, source.nHeight, kOpaque);
  // The saved state goes back so that the caller's next blit keeps its own tint and stage
  // operations.
  lpDTCon->dwDrawColor = color;
  lpDTCon->dwColorOp = colorOp;
  lpDTCon->dwAlphaOp = alphaOp;
  lpDTCon->bCopying = 0;
}

// Gives 0 only when the device is lost and a restore is due; other Present failures give 1.
// Without a Direct3D device there is nothing to present and the result is 1 too.
int DDEndFrame(int frameRate, int showText, DDSURFACEDATA* textSurface) {
  if (!lpDTCon || !lpDevice) return 1;
  if (lpDTCon->bRenderToBuffer) DDCopyBuffer(BackBuffer, VirBackBuffer);
  // Without vertical sync nothing else holds the frame back, so the pacer is polled until it
  // reports that the frame is due. Sleeping 1 ms between polls keeps the wait from using a full
  // processor core.
  if (!g_DDInitParams.bVSync)
    while (!PaceFrameD3D(frameRate, showText != 0, textSurface)) Sleep(1);
  // The scene has to be closed before Present, which fails between BeginScene and EndScene.
  EndSceneD3D();
  // A lost full-screen device would minimise the window here; the video
  // layer keeps it as it is.
  return lpDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST ? 0 : 1;
}

// Only stores the colour in the context for later blits. Without a Direct3D context the call has
// no effect, as with the other draw state setters below.
void DDSetDrawColor(DWORD argb) {
  if (lpDTCon) lpDTCon->dwDrawColor = argb;
}

// Opaque white is the neutral tint: under MODULATE each channel is multiplied by 1.
void DDResetDrawColor() { DDSetDrawColor(0xFFFFFFFFu); }

void DDSetColorOp(D3DTEXTUREOP op) {
  if (lpDTCon) lpDTCon->dwColorOp = op;
}

void DDResetColorOp() { DDSetColorOp(D3DTOP_MODULATE); }

void DDSetAlphaOp(D3DTEXTUREOP op) {
  if (lpDTCon) lpDTCon->dwAlphaOp = op;
}

void DDResetAlphaOp() { DDSetAlphaOp(D3DTOP_SELECTARG1); }

namespace {

// A size that is not a power of two becomes twice its highest bit; 0 (and a
// negative size) becomes 2.
int RoundUpToPowerOfTwo(int value) {
  // Also keeps the loop below from meeting 0.
  if (value <= 0) return 2;
  const auto v = static_cast<std::uint32_t>(value);
  // A power of two has a single set bit, so clearing the lowest one leaves 0. Such sizes, 1
  // included, are returned as they are.
  if ((v & (v - 1)) == 0) return value;
  // Doubles until it equals the highest set bit. For 640 it stops at 512 and the result is 1024;
  // for 5 it stops at 4 and the result is 8.
  std::uint32_t high = 1;
  while (v >> 1 >= high) high <<= 1;
  // Above 2^30 the next power would be 2^31, which does not fit an int, so the result is capped.
  return high >= (1u << 30) ? INT_MAX : static_cast<int>(high << 1);
}

}  // namespace

// Adjusts both sizes in place to what the device's textures allow; without a Direct3D context they
// stay as they are.
void DDRoundTextureSize(int* width, int* height) {
  if (!lpDTCon || !width || !height) return;
  if (lpDTCon->bPow2) {
    *width = RoundUpToPowerOfTwo(*width);
    *height = RoundUpToPowerOfTwo(*height);
  }
  // Squaring comes after the rounding, so the larger side is already a power of two if one is
  // needed. With both limits 640 x 480 becomes 1024 x 512 and then 1024 x 1024.
  if (lpDTCon->bSquare) {
    const int side = *width > *height ? *width : *height;
    *width = side;
    *height = side;
  }
}

// Both sides are checked before returning, so an image too large in both directions logs two
// messages. No Direct3D context means no limit and gives 1.
int DDCheckTextureSize(int width, int height) {
  if (!lpDTCon) return 1;
  const D3DCAPS9& caps = lpDTCon->Caps;
  int ok = 1;
  // The limits are unsigned. Comparing in 64 bits keeps a negative size negative instead of
  // letting it turn into a huge unsigned value.
  if (static_cast<long long>(width) > static_cast<long long>(caps.MaxTextureWidth)) {
    ReportPrintBoth("このビデオカードでは横幅%dを超える画像はサポートされていません！",
                    static_cast<int>(caps.MaxTextureWidth));
    ok = 0;
  }
  if (static_cast<long long>(height) > static_cast<long long>(caps.MaxTextureHeight)) {
    ReportPrintBoth("このビデオカードでは縦幅%dを超える画像はサポートされていません！",
                    static_cast<int>(caps.MaxTextureHeight));
    ok = 0;
  }
  return ok;
}

bool DDUsesBackBufferFormat(const DDSURFACEDATA* surface) {
  // R5G6B5 is chosen only for a 16-bit back buffer outside window mode, so the format test also
  // excludes 32 bits. Surfaces other than BackBuffer use g_PixelFormat.
  return lpDTCon && surface == &BackBuffer && g_DDInitParams.nWindowMode == 0 &&
         lpDTCon->BackBufferFormat == D3DFMT_R5G6B5;
}
