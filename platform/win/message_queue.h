// Windows and message queues. Each thread has its own queue, created on its
// first PeekMessage / GetMessage / WaitMessage; PostThreadMessage to a thread
// without a queue fails, as the start hand-shake of the game relies on.
// A window belongs to the thread that created it: PostMessage queues for that
// thread, SendMessage from another thread blocks until that thread's
// PeekMessage / GetMessage has run the window procedure and returned its
// result. Sent messages are served before posted ones.
#pragma once

#include <functional>

#include "platform/win/wintypes.h"

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// 0 on WM_QUIT, else non-zero.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Blocks until the calling thread's queue holds a message.
BOOL WaitMessage();
void PostQuitMessage(int exitCode);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);

// A window of this layer: a procedure, a user pointer and an owner thread.
// The platform's video part gives it a picture; here it is only a target.
HWND CreateWindowHandle(WNDPROC procedure, void* userData);
// Runs WM_DESTROY through the procedure on the calling thread, then the handle
// is dead: sends still waiting for it get 0, later posts and sends fail.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// A null window posts to the calling thread's queue.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs `task` on thread `threadId` from inside its message pump and returns
// its result, as SendMessage does for a window. Runs it at once when the
// target is the calling thread. `served` is false (result 0) when the target
// has no queue or ended before serving it.
LRESULT RunOnThread(DWORD threadId, const std::function<LRESULT()>& task, bool* served = nullptr);

// Called (on the posting thread) whenever a message is queued for the thread
// that installed it, so that a thread blocked outside this layer (the main
// thread waiting for SDL events) wakes up.
void SetMessageWakeHook(void (*hook)());
