// User-facing error boxes (caption "エラー"); they work in a window and in
// full screen, from any thread.
#pragma once

#include "platform/win/wintypes.h"

int MessageBoxSafe(const char* text, const char* caption, UINT type);
int ErrorBox(const char* text);
int ErrorBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Developer diagnostics: shown only while the error log is switched on.
int DebugErrorBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OutOfMemoryExit();

// The caption of every error box.
extern const char* const kErrorCaption;
