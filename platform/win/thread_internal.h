// Between the thread and message-queue parts of the layer only.
#pragma once

#include "platform/win/wintypes.h"

// Called on a thread started by BeginThreadEx when its body has returned:
// its queue goes away and every SendMessage still waiting on it gets 0.
void ThreadQueueEnded(DWORD threadId);
