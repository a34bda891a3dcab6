// The window registry: the modeless dialogs a modal run can hide or disable
// as a group.
#pragma once

#include <vector>

#include "app/window.h"

// Modeless dialogs enter when initialised and leave when destroyed. The
// main window is not a cWindow, so the dialogs are all there is to list.
class cWindowRegistry {
 public:
  void AddDialog(cWindow* dialog);
  bool RemoveDialog(cWindow* dialog);
  void ShowAll(int show);
  void EnableAll(int enable);

 private:
  std::vector<cWindow*> m_Dialogs;
};
extern cWindowRegistry g_WindowRegistry;
