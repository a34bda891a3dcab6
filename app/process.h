// Process-wide state of the shell and the program's entry.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

// The main window; every WM_CLOSE and every request of another thread goes to
// it. Written by the main thread, read by all.
extern std::atomic<HWND> g_hWnd;
extern std::atomic<int> g_bStartedByEditor;
extern std::atomic<bool> g_bRunning;
extern std::atomic<int> g_bAppActive;

// The program's version text, the current data version.
extern const char* const kProgramVersion;

// The program's main: the command line without the automation options.
int WinMain(const std::string& commandLine, int showCommand);
// Body of the game thread.
unsigned GameLoop(void*);
void ExitApplication();
// Brings the subsystems up in their fixed order; false when the game cannot start.
bool InitApplication(const std::string& commandLine, int showCommand);

void SuspendWorkerThreads();
void ResumeWorkerThreads();
void NotifyEditorStarted();
void NotifyEditorExit(int value);
