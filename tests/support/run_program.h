// Runs the real program in a folder and collects what it printed. Each run
// gets its own runtime folder (single-instance lock, editor socket) inside
// the game folder unless the caller names one.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::string runtimeFolder;  // default: FOLDER/.run
};

struct StartedProgram {
  pid_t pid = -1;
  std::string outPath;
  std::string errPath;
};

StartedProgram StartProgram(const std::string& binary, const std::string& folder,
                            const ProgramOptions& options);
ProgramRun WaitProgram(const StartedProgram& program);
ProgramRun RunProgram(const std::string& binary, const std::string& folder,
                      const ProgramOptions& options = {});
