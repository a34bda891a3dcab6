// The graphics back end's start-up state as the shell reads it. The back end
// fills it when it starts.
#pragma once

#include "platform/win/wintypes.h"

struct DTCONTEXT;  // the Direct3D back end's context
struct DDCONTEXT;  // the DirectDraw back end's holder

struct DDINITPARAMS {
  int bDirect3D = 0;
  HWND hWnd = nullptr;
  int nWidth = 640;
  int nHeight = 480;
  int nBpp = 0;
  int nWindowMode = 1;  // 0 full screen, 1 window
  int bInitialized = 0;
  int bStartedOnce = 0;
};

extern DDINITPARAMS g_DDInitParams;
extern DTCONTEXT* lpDTCon;
extern DDCONTEXT* lpDDCon;

// A message box that also shows over a full-screen picture.
int DDMesBox(const char* text, const char* caption, UINT type);
