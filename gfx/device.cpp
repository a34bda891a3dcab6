#include "gfx/device.h"

#include "app/log.h"
#include "platform/win/message_box.h"

DDINITPARAMS g_DDInitParams;
DTCONTEXT* lpDTCon = nullptr;
DDCONTEXT* lpDDCon = nullptr;

namespace {

// Makes the desktop visible over a full-screen picture and back; a window
// needs nothing.
int SetDialogModeGdi(bool) { return 1; }

}  // namespace

int DDMesBox(const char* text, const char* caption, UINT type) {
  if (!SetDialogModeGdi(true)) {
    ErrorLogPrint("DDMesBox 失敗! %s, %s", text, caption);
    return 0;
  }
  MessageBoxA(g_DDInitParams.hWnd, text, caption, type);
  SetDialogModeGdi(false);
  return 1;
}
