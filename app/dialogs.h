// The modal dialogs the main thread runs for other threads' requests.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

// Around every dialog run for another thread: the back end's dialog mode on
// and every worker thread suspended, and both undone at the end.
class DialogSession {
 public:
  DialogSession();
  ~DialogSession();
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;
};

// Neither dialog exists yet: both end at once as cancelled, show nothing and
// take no answer from --answers.

// The ranking-name entry; today it enters no name.
void RunNameEntryDialog();
// The file choice: mode 0 stage file, 1 replay to open, 2 replay to save
// (`which` is the replay log for mode 2). True when a file was chosen and
// what was asked of it succeeded; today always false, `chosen` untouched.
bool RunFileSelectDialog(int mode, WPARAM which, std::string& chosen);
