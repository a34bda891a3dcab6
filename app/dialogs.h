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

// The ranking-name entry: the name lands in the string the dialog binds.
void RunNameEntryDialog();
// The file choice: mode 0 a stage file to play, 1 a replay to watch, 2 the
// file to save replay log `which` (0 the attempt in progress, 1 the one
// before) in, the proposed name made from the stage's name. `chosen` ends as
// the dialog left its path (after a cancel: empty, or the proposal in mode
// 2). True when a file was chosen and what was asked of it succeeded; when
// that fails, its box has told the player and the program goes on.
bool RunFileSelectDialog(int mode, WPARAM which, std::string& chosen);
