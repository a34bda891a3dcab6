#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <thread>

#include "tests/support/program_env.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(1);

std::string Seconds(std::chrono::milliseconds d) {
  std::ostringstream s;
  s << std::chrono::duration<double>(d).count() << " s";
  return s.str();
}

// The child's side of the fork, with only calls that are safe in a copy of a
// threaded process. Its own group, so a kill reaches anything it starts; and
// it dies with the test process, even one the CTest timeout kills.
[[noreturn]] void BecomeProgram(const char* folder, const char* outPath, const char* errPath, char* const* argv,
                                char* const* envp, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  if (chdir(folder) != 0) _exit(127);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

StartedProgram::StartedProgram(const std::string& binary, const std::string& folder, const ProgramOptions& options) {
  static std::atomic<int> serial{0};
  const std::string tag = std::to_string(serial++);
  m_outPath = folder + "/.stdout" + tag;
  m_errPath = folder + "/.stderr" + tag;
  const std::string runtime = options.runtimeFolder.empty() ? folder + "/.run" : options.runtimeFolder;
  mkdir(runtime.c_str(), 0700);
  // Everything the child needs is made before the fork.
  std::vector<std::string> args{binary};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = ProgramEnvironment(runtime, options.env);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) BecomeProgram(folder.c_str(), m_outPath.c_str(), m_errPath.c_str(), argv.data(), envp.data(), parent);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed for " << binary;
    m_reaped = true;
    return;
  }
  setpgid(pid, pid);  // also from this side: the group exists before any kill
  m_pid = pid;
}

StartedProgram::~StartedProgram() {
  KillAndReap();
  unlink(m_outPath.c_str());
  unlink(m_errPath.c_str());
}

bool StartedProgram::Running() const {
  if (m_reaped) return false;
  siginfo_t info{};
  // WNOWAIT: an ended program stays a zombie, its group id still reserved.
  if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

void StartedProgram::KillAndReap() {
  if (m_reaped) return;
  kill(-m_pid, SIGKILL);
  kill(m_pid, SIGKILL);
  while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
  }
  m_reaped = true;
}

ProgramRun StartedProgram::Collect() {
  ProgramRun run;
  if (m_pid > 0 && WIFEXITED(m_status)) run.exitCode = WEXITSTATUS(m_status);
  run.out = ReadText(m_outPath);
  run.err = ReadText(m_errPath);
  unlink(m_outPath.c_str());
  unlink(m_errPath.c_str());
  return run;
}

ProgramRun StartedProgram::Wait(std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (Running()) {
    if (Clock::now() >= end) {
      KillAndReap();
      ProgramRun run = Collect();
      ADD_FAILURE() << "the program did not end within " << Seconds(deadline) << " and was killed; it printed:\n"
                    << run.err;
      run.exitCode = -1;
      return run;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // Ended on its own: whatever it left in its group goes too, then the reap.
  KillAndReap();
  return Collect();
}

bool StartedProgram::WaitUntil(const std::function<bool()>& ready, const std::string& what,
                               std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (!ready()) {
    const bool ended = !Running();
    if (ended || Clock::now() >= end) {
      KillAndReap();
      ADD_FAILURE() << (ended ? "the program ended before " + what
                              : what + " did not happen within " + Seconds(deadline) + "; the program was killed")
                    << "; it printed:\n"
                    << ReadText(m_errPath);
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

ProgramRun RunProgram(const std::string& binary, const std::string& folder, const ProgramOptions& options) {
  StartedProgram program(binary, folder, options);
  return program.Wait();
}
