// Driving and looking at a live dialog from a test, without automation
// answers: the events go the way a player's would (through the keyboard
// hook, the focused control and the dialog procedure).
#pragma once

#include <functional>
#include <string>

#include "platform/raster/raster.h"
#include "platform/ui/dialog_box.h"

// Called on the dialog's thread once the dialog has run WM_INITDIALOG and
// then once per turn of its modal loop, with the dialog; null removes it.
// Events injected from it are handled before the next turn.
void SetDialogTurnHook(std::function<void(HWND dialog)> hook);

// A key pressed and released (virtual key) as the keyboard delivers it.
void InjectDialogKey(HWND dialog, int virtualKey);
// Typed text (UTF-8), as text input delivers it to the focused control.
void InjectDialogText(HWND dialog, const std::string& utf8);
// A composition in progress (UTF-8; empty ends it without committing).
void InjectDialogComposition(HWND dialog, const std::string& utf8);
// A left click at the centre of the control.
void InjectDialogClick(HWND control);

// The dialog as it is drawn now: its frame, caption and controls, the size
// of its window.
void RenderDialog(HWND dialog, RasterSurface& out);
