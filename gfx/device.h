// Starting and releasing the graphics back end, the end of a Direct3D frame,
// render to buffer, the draw state of the Direct3D blits and the device's
// texture-size rules.
#pragma once

#include "core/error_box.h"
#include "gfx/surface.h"

// Codes of the DirectDraw starts.
enum : int {
  CREATEEX_ERR = 1,
  SETCOOPLEVEL_ERR = 2,
  SETDISPLAYMODE_ERR = 3,
  CREATESURFACE_ERR = 4,
  GETATTACHEDSURFACE_ERR = 5,
  CREATEPALETTE_ERR = 6,
  SETPALETTE_ERR = 7,
  LOADIMAGE_ERR = 8,
  SETCOLORKEY_ERR = 9,
  CLIPPER_ERR = 10,
  SETHWND_ERR = 11,
  SETCLIPPER_ERR = 12,
};

bool DDInit(int bDirect3D, HWND hWnd, int width, int height, int bpp, int vsync, int windowMode, int backBuffers,
            int refreshRate, int useRefreshRate, DDSURFACEDATA* surfaces, DDSURFACEINFO* infos, int count, int unused);
int DDInitD3D(HWND hWnd, int width, int height, int bpp, int backBuffers);
void DDSetDefaultRenderStates();
int DDInitFullScreen(HWND hWnd, int width, int height, int bpp, int backBuffers);
int DDInitWindow(HWND hWnd);
void DDReadPixelFormat(DDPIXELFORMATINFO& format);
bool DDErrorName(int code);
void DDRelease();
void DDReleaseAll();

void DDSetRenderToBuffer(int on);
int DDMapBackBuffer(DDSURFACEDATA** surface);
void DDCopyBuffer(DDSURFACEDATA& destination, DDSURFACEDATA& source);
int DDEndFrame(int frameRate, int showText, DDSURFACEDATA* textSurface);

void DDSetDrawColor(DWORD argb);
void DDResetDrawColor();
void DDSetColorOp(D3DTEXTUREOP op);
void DDResetColorOp();
void DDSetAlphaOp(D3DTEXTUREOP op);
void DDResetAlphaOp();

void DDRoundTextureSize(int* width, int* height);
int DDCheckTextureSize(int width, int height);

// True while the pixels written for the back buffer need its own format
// (16-bit Direct3D full screen: R5G6B5 under A1R5G5B5 textures).
bool DDUsesBackBufferFormat(const DDSURFACEDATA* surface);

// A message box that also shows over a full-screen picture: the box's result,
// 0 when the dialog mode could not be entered.
// DirectDraw presents by blitting instead of flipping (decided at start).
extern int g_bNoFlip;

int DDMesBox(const char* text, const char* caption, UINT type);
// The error boxes' way into DDMesBox while the picture is full screen; the
// start installs it (InstallFullScreenBoxes).
IFullScreenBoxes& DDFullScreenBoxes();
int SetDialogModeGdi(int on);
