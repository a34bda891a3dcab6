// Threads as the game's code expects them: a start call with one pointer
// argument and an unsigned result, waits on the thread handle, suspend and
// resume, and Sleep.
//
// Suspend is cooperative: a suspended thread stops at its next safe point
// (PeekMessage, GetMessage, WaitMessage, Sleep, a wait, the end of a
// SendMessage) until it is resumed. Threads are never killed; closing the
// handle of a thread that still runs leaves it to end by itself or with the
// process.
#pragma once

#include "platform/win/wintypes.h"

using THREAD_START_ROUTINE = unsigned (*)(void*);

// Starts body(argument) on a new thread; the handle, or null when the thread
// could not start. threadId receives the new thread's id.
HANDLE BeginThreadEx(THREAD_START_ROUTINE body, void* argument, DWORD* threadId);

// Non-zero, unique per thread for the whole run; threads not started here get
// an id on their first call.
DWORD GetCurrentThreadId();

// WAIT_OBJECT_0 when the thread has ended, WAIT_TIMEOUT when it still runs
// after `milliseconds` (0 = just look), WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE thread, DWORD milliseconds);

// Previous suspend count, or 0xFFFFFFFF for a bad handle.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Releases the handle. A thread that still runs is detached, never stopped.
BOOL CloseHandle(HANDLE thread);

// Sleeps at least `milliseconds`, unless a message sent to the thread waits
// or comes meanwhile: each such call ends one sleep, and the thread serves it
// at its next look at its queue. A safe point before and after.
void Sleep(DWORD milliseconds);

// Blocks the calling thread while it is suspended.
void ThreadSafePoint();
// True while the thread is held at a safe point by a suspension.
BOOL IsThreadParked(HANDLE thread);
