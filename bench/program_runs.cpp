#include "bench/program_runs.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/support/program_env.h"

namespace {

// The child's own peak from /proc while it is stopped at its exit (its
// memory is still there); 0 when it cannot be read.
double PeakRssMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kilobytes
  return 0.0;
}

// Waits for the traced child to end, passing its signals on, and reads its
// peak when it stops at its exit.
int WaitTraced(pid_t pid, double& peakMiB, rusage& usage) {
  int status = 0;
  for (;;) {
    if (wait4(pid, &status, 0, &usage) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (!WIFSTOPPED(status)) return status;
    int signal = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peakMiB = PeakRssMiB(pid);
      signal = 0;
    } else if (signal == SIGTRAP) {
      // The stop after exec: from now on only its exit stops it.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
      signal = 0;
    }
    ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
}

}  // namespace

// The child is traced to its exit for its peak memory: what wait4 reports
// also counts the memory of the process it was forked from, which here is
// the benchmark with everything it has loaded.
ChildRun Spawn(std::vector<std::string> args, const std::string& folder) {
  std::vector<std::string> env = ProgramEnvironment(folder + "/.run");
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  // vfork: a fork would copy the benchmark's page tables, milliseconds
  // that the start benchmarks would count.
  const pid_t pid = vfork();
  if (pid < 0) return run;
  if (pid == 0) {
    // Only system calls between vfork and exec: the memory is the parent's.
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (null > 2) close(null);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  rusage usage{};
  double peakMiB = 0.0;
  const int status = WaitTraced(pid, peakMiB, usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Without the exit stop (tracing refused) the rusage figure stands in.
  run.maxRssMiB = peakMiB > 0.0 ? peakMiB : static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (status >= 0 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

DefaultGameFolder::DefaultGameFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    m_error = true;
    return;
  }
  m_path = pattern;
  std::filesystem::create_directory(m_path + "/.run");
  if (Spawn({LUMENFOLD_MAKE_DEFAULT_GAME, m_path}, m_path).exitCode != 0 || !SetUpIni()) m_error = true;
}

DefaultGameFolder::~DefaultGameFolder() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

const std::string& DefaultGameFolder::Path() const {
  static const std::string none;
  return m_error ? none : m_path;
}

bool DefaultGameFolder::SetUpIni() const {
  const std::string path = File("System.ini");
  std::string ini = ReadAll(path);
  const std::size_t at = ini.find("Direct3D=2");
  if (at == std::string::npos || ini.find("ShowFps=0") == std::string::npos) return false;
  ini.replace(at, 10, "Direct3D=1");
  WriteAll(path, ini);
  return true;
}

bool DefaultGameFolder::UseBackEnd(int direct3D) const {
  const std::string path = File("System.ini");
  std::string ini = ReadAll(path);
  const std::size_t at = ini.find("Direct3D=");
  if (at == std::string::npos) return false;
  ini.replace(at, ini.find_first_of("\r\n", at) - at, "Direct3D=" + std::to_string(direct3D));
  WriteAll(path, ini);
  return true;
}
