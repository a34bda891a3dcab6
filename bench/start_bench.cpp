// The program's start as a person meets it: the built program on a default
// game folder, headless, frames back to back, then closing. Each iteration
// is one start to the program's exit; the counters are the wall time and the
// child's peak memory. BM_StartToFirstFrame stops after the first frame,
// BM_StartToTitle after the first frame of the title's menu (its opening
// fade done), found once from the frame hashes of a longer run.
// BM_StartTrue spawns /bin/true the same way: the baseline the start figures
// are read against. The kernel counts the spawning process's memory into a
// child's peak (the image its exec replaced), so the baseline's peak is the
// floor of both. BM_MeasureCpuClock is the fixed wait inside every start:
// the processor clock measured for the report log. BM_LoadSoundFont is the
// music's SoundFont, which every start loads.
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
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/system_report.h"
#include "platform/midi/midi_synth.h"
#include "platform/midi/soundfont_threads.h"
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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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
    if (Spawn({LUMENFOLD_MAKE_DEFAULT_GAME, m_path}, m_path).exitCode != 0 || !SetUpIni()) m_error = true;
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
  // Direct3D without the start dialog, which would wait for a player, and
  // no frame-rate text, whose clock-made numbers would make every frame
  // hash differ.
  bool SetUpIni() const {
    const std::string path = m_path + "/System.ini";
    std::string ini = ReadAll(path);
    for (const auto& [from, to] : {std::pair{"Direct3D=2", "Direct3D=1"}, std::pair{"ShowFps=1", "ShowFps=0"}}) {
      const std::size_t at = ini.find(from);
      if (at == std::string::npos) return false;
      ini.replace(at, std::string(from).size(), to);
    }
    std::ofstream(path, std::ios::binary) << ini;
    return true;
  }

  std::string m_path;
  bool m_error = false;
};

const std::string& GameFolder() {
  static DefaultGameFolder folder;
  return folder.Path();
}

// The first frame of the still picture a run of `frames` frames ends on:
// the title's menu once its fade is over. 0 when the run failed or never
// held still.
int FirstStillFrame(const std::string& folder, int frames) {
  const std::string hashes = folder + "/title_hashes.txt";
  const std::vector<std::string> args = {LUMENFOLD_BINARY, "--frames", std::to_string(frames), "--fast",
                                         "--hash", hashes};
  if (Spawn(args, folder).exitCode != 0) return 0;
  std::istringstream lines(ReadAll(hashes));
  std::vector<std::string> hash;
  for (std::string number, value; lines >> number >> value;) hash.push_back(value);
  if (static_cast<int>(hash.size()) != frames) return 0;
  std::size_t first = hash.size() - 1;
  while (first > 0 && hash[first - 1] == hash.back()) --first;
  return first + 1 < hash.size() ? static_cast<int>(first) + 1 : 0;
}

int TitleFrame() {
  static const int frame = GameFolder().empty() ? 0 : FirstStillFrame(GameFolder(), 120);
  return frame;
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

void BM_StartToTitle(benchmark::State& state) {
  const int frame = TitleFrame();
  if (frame == 0) {
    state.SkipWithError("no run of the default game ended on a still title");
    return;
  }
  state.counters["title_frame"] = frame;
  RunStarts(state, {LUMENFOLD_BINARY, "--frames", std::to_string(frame), "--fast"});
}
BENCHMARK(BM_StartToTitle)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MeasureCpuClock(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MeasureCpuClock());
}
BENCHMARK(BM_MeasureCpuClock)->Unit(benchmark::kMillisecond);

void BM_StartTrue(benchmark::State& state) { RunStarts(state, {"/bin/true"}); }
BENCHMARK(BM_StartTrue)->UseManualTime()->Unit(benchmark::kMillisecond);

// The General MIDI SoundFont a start loads for its music, into a fresh
// synthesizer: with OpenMP's pool of a thread a core (0) and with the
// loading thread alone (1). A fresh thread each time, so each load starts
// its pool (or not) as a start does. Last: the SoundFont raises this
// process's peak, which every later spawn inherits.
void BM_LoadSoundFont(benchmark::State& state) {
  const bool alone = state.range(0) != 0;
  for (auto _ : state) {
    std::thread([alone] {
      if (alone) LoadSoundFontsOnThisThreadOnly();
      benchmark::DoNotOptimize(MakeFluidSynth(MidiMapperSetup{}.soundFont, 44100));
    }).join();
  }
}
BENCHMARK(BM_LoadSoundFont)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
