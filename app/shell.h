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
// How a start ends: ready to play, given up by the player (who said no), or
// failed, its reason shown.
enum class StartResult { kReady, kDeclined, kFailed };
// Brings the subsystems up in their fixed order.
StartResult InitApplication(const std::string& commandLine, int showCommand);

void SuspendWorkerThreads();
void ResumeWorkerThreads();
void NotifyEditorStarted();
void NotifyEditorExit(int value);
