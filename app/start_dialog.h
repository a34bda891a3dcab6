// The start dialog: the drawing mode, and whether to ask again next time.
#pragma once

#include "app/start_cancel_dialog.h"
#include "data/boot_data.h"

class cStartDialog : public cStartCancelDialog<cStartDialog> {
 public:
  // Placed so that its centre falls on the centre of the 640 × 480 main
  // window at `parent`'s position; the cursor is put on the start button.
  cStartDialog(const cParentWindow& parent, cWindowRegistry* registry, cBootData& boot = g_BootData);

  int OnInitDialog(WPARAM wParam, LPARAM lParam) override;

 private:
  // The choice is written to "Boot.dat".
  void OnStart() override;
  void UseEnglishTexts();

  cBootData& m_Boot;
  cRadioCtrl m_Direct3D;
  cRadioCtrl m_DirectDraw;
  cCheckBoxCtrl m_NoAsk;
  cControl m_Note;
};

// IDOK after Start (the choice then written to "Boot.dat"), 0 after Cancel
// or a close.
INT_PTR RunStartDialog(const cParentWindow& parent);
