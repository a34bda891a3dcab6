// Runs the real program in a folder and collects what it printed. Each run
// gets its own runtime folder (single-instance lock, editor socket) inside
// the game folder unless the caller names one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The program's exit status when its start failed (its reason shown); a
// normal close and a start the player declined end with 0.
inline constexpr int kFailedStartExitCode = 1;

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

// How long a stuck program may hold a test up before it is killed. A bound
// for a hung run only: a healthy one ends in a few seconds; under the
// sanitizers, which draw every dot of the stages' full-screen layers several
// times slower, the whole story takes minutes.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::milliseconds kProgramDeadline = std::chrono::seconds(600);
#else
inline constexpr std::chrono::milliseconds kProgramDeadline = std::chrono::seconds(120);
#endif

// A started copy of the program, in a process group of its own. Whatever
// ends the test, the copy goes with it: the destructor kills the group
// (SIGKILL) and reaps the program if it is still there, and the program dies
// with the test process.
class StartedProgram {
 public:
  StartedProgram(const std::string& binary, const std::string& folder, const ProgramOptions& options);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t Pid() const { return m_pid; }
  // True while the program has not ended (an ended one is not yet reaped).
  bool Running() const;
  // Waits for the end and collects the output. Past the deadline the
  // program is killed and the test fails saying so.
  ProgramRun Wait(std::chrono::milliseconds deadline = kProgramDeadline);
  // Polls until `ready` holds. When the program ends first or the deadline
  // passes, the program is killed, the test fails naming `what`, and the
  // answer is false.
  bool WaitUntil(const std::function<bool()>& ready, const std::string& what,
                 std::chrono::milliseconds deadline = kProgramDeadline);

 private:
  void KillAndReap();
  ProgramRun Collect();

  pid_t m_pid = -1;
  bool m_reaped = false;
  int m_status = 0;
  std::string m_outPath;
  std::string m_errPath;
};

// Starts the program and waits for its end (at most kProgramDeadline).
ProgramRun RunProgram(const std::string& binary, const std::string& folder, const ProgramOptions& options = {});
