// The window registry: the windows a modal run can hide or disable as a
// group.
#pragma once

#include <vector>

#include "app/window.h"

// Two lists a modal run can hide or disable as a group. Modeless dialogs
// enter the dialog list when initialised and leave it when destroyed.
class cWindowRegistry {
 public:
  void AddDialog(cWindow* dialog);
  bool RemoveDialog(cWindow* dialog);
  void ShowAll(int show);
  void EnableAll(int enable);

  std::vector<cWindow*> m_Windows;
  std::vector<cWindow*> m_Dialogs;
};
extern cWindowRegistry g_WindowRegistry;
