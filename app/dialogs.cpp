#include "app/dialogs.h"

#include "app/shell.h"
#include "core/process.h"

DialogSession::DialogSession() { SuspendWorkerThreads(); }

DialogSession::~DialogSession() { ResumeWorkerThreads(); }

// Not built yet: nothing can be entered or chosen, which the requesters
// handle as a cancelled dialog.
void RunNameEntryDialog() {}

bool RunFileSelectDialog(int, WPARAM, std::string&) { return false; }
