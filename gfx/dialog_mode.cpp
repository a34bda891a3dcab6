/*
 * Shows a message box over a full-screen picture by switching the device into a state where GDI
 * windows are visible, running the box and switching back. SetDialogModeGdi picks the back end,
 * Direct3D before DirectDraw, and DDMesBox puts its two calls around the box. DDFullScreenBoxes
 * offers the same path behind an interface.
 */
#include "core/log.h"
#include "gfx/device.h"
#include "gfx/render.h"
#include "platform/win/message_box.h"

// The mouse cursor belongs to the video layer here, so the cursor steps of
// the dialog mode have nothing to do.
namespace {

int EnterDialogModeD3D() {
  // SetDialogBoxMode is refused between BeginScene and EndScene, so the scene ends first.
  EndSceneD3D();
  if (FAILED(lpDevice->SetDialogBoxMode(TRUE))) {
    ErrorLogWrite("D3D_OK != lpDevice->SetDialogBoxMode(TRUE)");
    return 0;
  }
  return 1;
}

int LeaveDialogModeD3D() { return FAILED(lpDevice->SetDialogBoxMode(FALSE)) ? 0 : 1; }

int EnterDialogModeDD() { return FAILED(lpDD->FlipToGDISurface()) ? 0 : 1; }

class DialogModeBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return g_DDInitParams.bInitialized && g_DDInitParams.nWindowMode == 0; }
  int Show(const char* text, const char* caption, UINT type) override { return DDMesBox(text, caption, type); }
};

}  // namespace

IFullScreenBoxes& DDFullScreenBoxes() {
  static DialogModeBoxes boxes;
  return boxes;
}

int SetDialogModeGdi(int on) {
  // A window shows dialogs as it is.
  if (g_DDInitParams.nWindowMode != 0) return 1;
  if (lpDTCon && lpDevice) return on ? EnterDialogModeD3D() : LeaveDialogModeD3D();
  // The DirectDraw flip has no counterpart, so leaving makes no call and returns 1.
  if (lpDDCon && lpDD) return on ? EnterDialogModeDD() : 1;
  return 1;
}

int DDMesBox(const char* text, const char* caption, UINT type) {
  const char* shownText = text ? text : "";
  const char* shownCaption = caption ? caption : "";
  if (!SetDialogModeGdi(1)) {
    ErrorLogPrint("DDMesBox 失敗! %s, %s", shownText, shownCaption);
    // No box was shown; 0 is also what MessageBoxA returns when it fails.
    return 0;
  }
  const int result = MessageBoxA(g_DDInitParams.hWnd, shownText, shownCaption, type);
  SetDialogModeGdi(0);
  return result;
}
