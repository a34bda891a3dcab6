// Runs the real program in a folder and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& folder);
