// The base of the dialogs that end with a Start (or OK) and a Cancel button.
#pragma once

#include "app/dialog_resources.h"
#include "app/dialog_window.h"

// After the framework's dispatch, Start takes the controls' values into
// their variables, runs OnStart and ends the dialog with IDOK; Cancel ends
// it with 0. Other ids (Escape's IDCANCEL among them) do nothing.
template <class T>
class cStartCancelDialog : public cSingleDialog<T> {
 public:
  void OnCommand(WPARAM wParam, LPARAM lParam) override {
    cDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
      case IDC_START:
        this->ControlsToData();
        OnStart();
        this->EndDialog(IDOK);
        break;
      case IDC_CANCEL: this->EndDialog(0); break;
      default: break;
    }
  }

 protected:
  // What Start does with the taken values before the dialog ends.
  virtual void OnStart() {}
};
