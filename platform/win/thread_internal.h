// Between the thread and message-queue parts of the layer only.
#pragma once

#include <chrono>

#include "platform/win/wintypes.h"

// Called on a thread started by BeginThreadEx when its body has returned:
// its queue goes away and every SendMessage still waiting on it gets 0.
void ThreadQueueEnded(DWORD threadId);

// Sleeps until `until`, or until a message is sent to this thread (one that
// owns a queue): the sender waits for the sleeper to look, and a thread only
// looks after its sleep.
void SleepUntilSent(std::chrono::steady_clock::time_point until);
