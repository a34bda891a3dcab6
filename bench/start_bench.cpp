// The program's start as a person meets it: the built program on a default
// game folder, headless, showing one frame back to back and closing. Each
// iteration is one start to the program's exit; the counters are the wall
// time and the child's peak memory. BM_StartTrue spawns /bin/true the same
// way: the baseline the start figures are read against. The kernel counts
// the spawning process's memory into a child's peak (the image its exec
// replaced), so the baseline's peak is the floor of both.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_env.h"

namespace {

// One finished child: wall time from the spawn to its reaping, its peak
// resident memory and how it ended.
struct ChildRun {
  double seconds = 0.0;
  double maxRssMiB = 0.0;
  int exitCode = -1;  // -1 when it did not exit normally or did not start
};

// Runs `args` in `folder` with its output discarded and waits for it.
ChildRun Spawn(std::vector<std::string> args, const std::string& folder) {
  std::vector<std::string> env = ProgramEnvironment(folder + "/.run");
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// A default game written by the built tool, shared by every run of this
// process and removed at its end.
class DefaultGameFolder {
 public:
  DefaultGameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lf_start_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    m_path = pattern;
    std::filesystem::create_directory(m_path + "/.run");
    if (Spawn({LUMENFOLD_MAKE_DEFAULT_GAME, m_path}, m_path).exitCode != 0) m_error = true;
  }
  ~DefaultGameFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  DefaultGameFolder(const DefaultGameFolder&) = delete;
  DefaultGameFolder& operator=(const DefaultGameFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const {
    static const std::string none;
    return m_error ? none : m_path;
  }

 private:
  std::string m_path;
  bool m_error = false;
};

const std::string& GameFolder() {
  static DefaultGameFolder folder;
  return folder.Path();
}

void RunStarts(benchmark::State& state, const std::vector<std::string>& args) {
  const std::string& folder = GameFolder();
  if (folder.empty()) {
    state.SkipWithError("the default game could not be written");
    return;
  }
  double rss = 0.0, wall = 0.0;
  for (auto _ : state) {
    const ChildRun run = Spawn(args, folder);
    if (run.exitCode != 0) {
      state.SkipWithError("the program did not exit with 0");
      return;
    }
    state.SetIterationTime(run.seconds);
    wall += run.seconds * 1000.0;
    rss += run.maxRssMiB;
  }
  state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
  state.counters["max_rss_MiB"] = benchmark::Counter(rss, benchmark::Counter::kAvgIterations);
}

void BM_StartToFirstFrame(benchmark::State& state) {
  RunStarts(state, {LUMENFOLD_BINARY, "--frames", "1", "--fast"});
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartTrue(benchmark::State& state) { RunStarts(state, {"/bin/true"}); }
BENCHMARK(BM_StartTrue)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
