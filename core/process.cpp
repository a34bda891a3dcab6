/*
 * Defines the shared atomics with constant initial values, so they are set before any dynamic
 * initialiser could read them.
 */
#include "core/process.h"

std::atomic<HWND> g_hWnd{nullptr};
std::atomic<int> g_bStartedByEditor{0};
std::atomic<int> g_bTestPlay{0};
std::atomic<bool> g_bRunning{false};
std::atomic<int> g_bAppActive{0};

std::atomic<int> g_bNameEntryDone{0};
std::atomic<int> g_bFileDialogDone{0};
std::atomic<int> g_bFileDialogResult{0};
std::atomic<int> g_nStageBgm{0};
std::atomic<int> g_bStageBgmLoop{0};
