// The dialog class of the window framework: it runs a template dialog
// modally with its bound controls and the keyboard hook, and the base of the
// program's dialog classes that registers each with its procedure.
// Everything here runs on the main thread.
#pragma once

#include <vector>

#include "app/controls.h"
#include "app/keyboard_hook.h"
#include "app/window.h"
#include "platform/ui/dialog_box.h"

// The window a dialog belongs to: its handle and its stored screen position
// (the main window is not a cWindow; its position is the one it was placed at).
struct cParentWindow {
  HWND hWnd = nullptr;
  int nX = 0;
  int nY = 0;
};
// The main window as a dialog's parent: its handle and its current position.
cParentWindow MainWindowAsParent();

class cDialog : public cWindow {
 public:
  cDialog() = default;
  ~cDialog() override;

  // Slot 11: the dialog message processing.
  int WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Control dispatch; the dialog classes call it first, then look at their
  // button ids.
  void OnCommand(WPARAM wParam, LPARAM lParam) override;
  void RefreshLists() override;
  // Slot 14, on WM_INITDIALOG; each class calls it first, then attaches its
  // controls, runs DataToControls and sets m_bReady.
  virtual int OnInitDialog(WPARAM wParam, LPARAM lParam);

  // `procedure` is the class's static procedure (see DialogProcedure).
  void Init(WORD resourceId, const cParentWindow& parent, int createdFromResource, cWindowRegistry* registry,
            DLGPROC procedure);
  void Init(WORD resourceId, cWindow* parentWindow, int createdFromResource, cWindowRegistry* registry,
            DLGPROC procedure);
  // The EndDialog value, or 0 at once when the dialog is already open.
  // Flags: 2 hides the registered windows meanwhile, 4 disables them.
  INT_PTR DoModal(int flags);
  void EndDialog(INT_PTR result);
  void DataToControls();
  void ControlsToData();

  // The dialog procedure body the program's dialog classes share as their
  // OnMessage: TRUE for WM_DESTROY, WM_CLOSE ends with 0, otherwise TRUE
  // when the dialog processing handled the message.
  int StandardDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  cHook m_Hook;
  cScrollCtrl* m_pHScroll = nullptr;
  cScrollCtrl* m_pVScroll = nullptr;
  std::vector<cControl*> m_Controls;
  int m_nDoModalFlags = 0;
  INT_PTR m_nResult = 0;
  int m_bLoading = 0;
  cMouseState m_MouseAtInit;  // the mouse as the dialog opened

 private:
  static LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Subclass();
  void RestoreRegistry();
  void OnKeyDown(WPARAM key, LPARAM lParam);
  void OnScrollMessage(UINT message, WPARAM wParam, LPARAM lParam);
  int NotifyControls(WPARAM wParam, LPARAM lParam);

  WNDPROC m_pOldProc = nullptr;
};

// The procedure given to the system for dialog class T: forwards to the
// class's current instance, so only one dialog of a class exists at a time.
// The instance sets Current() as it is made and clears it as it goes
// (cSingleDialog does both).
template <class T>
struct DialogProcedure {
  static cDialog*& Current() {
    static cDialog* current = nullptr;
    return current;
  }
  static INT_PTR Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    cDialog* dialog = Current();
    return dialog ? dialog->OnMessage(window, message, wParam, lParam) : FALSE;
  }
};

// The base of the program's dialog classes: the instance is the current one
// of DialogProcedure<T> while it lives, and its messages take the standard
// dialog processing.
template <class T>
class cSingleDialog : public cDialog {
 public:
  cSingleDialog() { DialogProcedure<T>::Current() = this; }
  ~cSingleDialog() override {
    if (DialogProcedure<T>::Current() == this) DialogProcedure<T>::Current() = nullptr;
  }
  cSingleDialog(const cSingleDialog&) = delete;
  cSingleDialog& operator=(const cSingleDialog&) = delete;

  int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return StandardDialogMessage(window, message, wParam, lParam);
  }
};

// Deletes the dialog and nulls the pointer.
template <class T>
void DeleteDialog(T** dialog) {
  delete *dialog;
  *dialog = nullptr;
}
