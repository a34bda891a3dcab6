// The handles every thread shares: the main window, the run state, the
// requests other threads send to the main window and their hand-shake words.
#pragma once

#include <atomic>

#include "platform/win/wintypes.h"

// The main window; every WM_CLOSE and every request of another thread goes to
// it. Written by the main thread, read by all.
extern std::atomic<HWND> g_hWnd;
extern std::atomic<int> g_bStartedByEditor;
// A stage file given on the command line or by FreeStage is being played.
extern std::atomic<int> g_bTestPlay;
extern std::atomic<bool> g_bRunning;
extern std::atomic<int> g_bAppActive;

constexpr UINT WM_NAMEENTRY = WM_USER + 1;
constexpr UINT WM_OPENSTAGEFILE = WM_USER + 2;
constexpr UINT WM_OPENREPLAY = WM_USER + 3;
constexpr UINT WM_SAVEREPLAY = WM_USER + 4;
constexpr UINT WM_PLAYSE = WM_USER + 5;
constexpr UINT WM_PLAYBGM = WM_USER + 6;
constexpr UINT WM_RESTOREDEVICE = WM_USER + 100;

// Hand-shake words of the dialog requests: cleared by the requester, set by
// the main thread.
extern std::atomic<int> g_bNameEntryDone;
extern std::atomic<int> g_bFileDialogDone;
extern std::atomic<int> g_bFileDialogResult;
extern std::atomic<int> g_nStageBgm;
extern std::atomic<int> g_bStageBgmLoop;
