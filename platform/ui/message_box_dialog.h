// A message box drawn by the dialog toolkit (over the game picture while the
// main window is full screen, where no other window can be seen).
#pragma once

#include <string>
#include <vector>

#include "platform/win/wintypes.h"

struct MessageBoxButton {
  int result;
  const char* label;
};

// The buttons in display order; Return chooses the first, Escape and the
// close the cautious answer. Texts are CP932.
int ShowMessageBoxDialog(const std::string& textCp932, const std::string& captionCp932,
                         const std::vector<MessageBoxButton>& buttons, int cautious);
