// Process services: the single-instance lock, the runtime folder, the
// termination signal and the datagram link to the editor.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

// The user's runtime folder (XDG_RUNTIME_DIR, else a private folder under
// /tmp), created when missing.
std::string RuntimeFolder();

// The named single-instance lock: a lock file named after `name` (CP932) in
// the runtime folder holding the owner's process id. `alreadyExists` is set
// when another process holds it; the handle is then not the owner.
HANDLE CreateInstanceMutex(const char* name, bool& alreadyExists);
// Tries again to own a lock that another process held; true when owned now.
bool AcquireInstanceMutex(HANDLE mutex);
void CloseInstanceMutex(HANDLE mutex);
// The process id written in the lock by its owner; 0 when none runs.
DWORD FindInstanceOwner(HANDLE mutex);
// Asks process `pid` to close in its own orderly way (SIGTERM) and waits up
// to `waitMs` for the lock to become free; true when it did.
bool AskInstanceToClose(HANDLE mutex, DWORD pid, DWORD waitMs);

// SIGTERM and SIGINT become WM_CLOSE for `window`. Call before any other
// thread starts, so that every thread inherits the blocked signal mask.
void RouteTerminationToWindow();
void SetTerminationTarget(HWND window);

// WM_COPYDATA towards the editor: a datagram to the socket named after the
// editor's window class in the runtime folder. False when there is none.
bool SendCopyDataToWindowClass(const char* windowClass, HWND from, DWORD dwData, const void* data, DWORD size);
