// The ranking name entry: at most 3 characters, into the options' ranking
// name or the name the play scene enters into its rankings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/start_cancel_dialog.h"

// The field's binding: the options' name while the title menu's choice is
// the options (menu type 5), else the play scene's name while one exists
// (`playName`), else none.
std::vector<cTextBind> NameEntryBindings(int menuType, std::string* playName);

class cNameEntryDialog : public cStartCancelDialog<cNameEntryDialog> {
 public:
  // `windowed`: the window mode in effect; in full screen the dialog sits at
  // (240, 220) of the screen, in a window that far into the main window.
  cNameEntryDialog(const cParentWindow& parent, cWindowRegistry* registry, bool windowed,
                   std::vector<cTextBind> bindings);

  int OnInitDialog(WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<cTextBind> m_Bindings;
  std::vector<std::unique_ptr<cEditCtrl>> m_Edits;
};

// Runs the dialog over the binding the program's state gives.
void RunNameEntry();
