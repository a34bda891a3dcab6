// User-facing error boxes (caption "エラー"); they work in a window and in
// full screen, from any thread.
#pragma once

#include "platform/win/wintypes.h"

// A full-screen picture leaves no room for a window: there the graphics show
// boxes in their dialog mode. The graphics install this at start; until then
// (and in headless runs) NullFullScreenBoxes() says the picture is a window.
class IFullScreenBoxes {
 public:
  virtual ~IFullScreenBoxes() = default;
  virtual bool InFullScreen() const = 0;
  virtual int Show(const char* text, const char* caption, UINT type) = 0;
};
IFullScreenBoxes& NullFullScreenBoxes();
// Null puts the null implementation back.
void InstallFullScreenBoxes(IFullScreenBoxes* boxes);

int MessageBoxSafe(const char* text, const char* caption, UINT type);
int ErrorBox(const char* text);
int ErrorBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Developer diagnostics: shown only while the error log is switched on.
int DebugErrorBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OutOfMemoryExit();

// The caption of every error box.
extern const char* const kErrorCaption;
