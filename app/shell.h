// The shell: the program's entry, the game thread's body and the worker
// threads' suspension around dialogs.
#pragma once

#include <string>

// The program's version text, the current data version.
extern const char* const kProgramVersion;

// The program's main: the command line without the automation options.
int WinMain(const std::string& commandLine, int showCommand);
// Body of the game thread.
unsigned GameLoop(void*);
void ExitApplication();
// Brings the subsystems up in their fixed order; false when the game cannot start.
bool InitApplication(const std::string& commandLine, int showCommand);

void SuspendWorkerThreads();
void ResumeWorkerThreads();
void NotifyEditorStarted();
void NotifyEditorExit(int value);
