// Message boxes. Texts are CP932 and are shown converted to UTF-8. A box is
// shown by the box thread (the main thread, which owns every window); a box
// asked for on another thread is handed to it and the caller waits.
//
// Automation (tests): with an answer list installed, no box is shown: every
// box writes its caption and text to standard error and takes the next answer.
#pragma once

#include <string>
#include <vector>

#include "platform/win/wintypes.h"

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// The thread that shows boxes; 0 (the default) shows them on the caller.
void SetMessageBoxThread(DWORD threadId);

// Answers for boxes and dialogs, used in order, one per box ("yes", "no",
// "ok", "cancel"; dialogs take paths or texts). Installing a list, even an
// empty one, turns automation mode on.
void SetAutomationAnswers(std::vector<std::string> answers);
bool IsAutomationMode();
// The next answer; false when none is left.
bool TakeAutomationAnswer(std::string& answer);
