// Loading a large stage file: 200 000 named blocks less the hero's tile (about 15 MiB) written
// once into a temporary folder, then read back through cStage::Load the way
// the loader thread reads g_Stage. The baseline beside it reads the same
// file's bytes into memory the cheapest way (its size by fstat, then one
// read()), so the load is judged as a multiple of that.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/large_stage.h"
#include "data/stage.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 200;

// The stage file, written on first use and removed at exit.
class StageFile {
 public:
  StageFile() {
    m_folder = std::filesystem::temp_directory_path() / ("lumenfold_stage_file_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    m_path = (m_folder / "stage.lvl").string();
    cStage stage;
    FillLargeStage(stage, kWidth, kHeight);
    m_bWritten = stage.SaveToFile(m_path);
    m_nBlocks = stage.vecBlocks.size();
  }
  ~StageFile() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  StageFile(const StageFile&) = delete;
  StageFile& operator=(const StageFile&) = delete;

  const std::string& Path() const { return m_path; }
  bool Written() const { return m_bWritten; }
  std::size_t Blocks() const { return m_nBlocks; }
  std::size_t Bytes() const { return static_cast<std::size_t>(std::filesystem::file_size(m_path)); }

 private:
  std::filesystem::path m_folder;
  std::string m_path;
  bool m_bWritten = false;
  std::size_t m_nBlocks = 0;
};

const StageFile& TheStageFile() {
  static const StageFile file;
  return file;
}

void SetCounters(benchmark::State& state, const StageFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.Bytes()));
  state.counters["MiB"] = static_cast<double>(file.Bytes()) / (1 << 20);
  state.counters["blocks"] = static_cast<double>(file.Blocks());
}

// The file's bytes into fresh memory: fstat for the size, one read().
bool ReadAtOnce(const std::string& path, std::unique_ptr<char[]>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_size > 0;
  if (ok) {
    const auto size = static_cast<std::size_t>(st.st_size);
    bytes.reset(new char[size]);
    ok = read(fd, bytes.get(), size) == static_cast<ssize_t>(size);
  }
  close(fd);
  return ok;
}

// The baseline: no loader can have the bytes sooner.
void BM_StageFileReadBytes(benchmark::State& state) {
  const StageFile& file = TheStageFile();
  if (!file.Written()) state.SkipWithError("the stage file could not be written");
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes;
    if (!ReadAtOnce(file.Path(), bytes)) state.SkipWithError("the stage file could not be read");
    benchmark::DoNotOptimize(bytes.get());
  }
  SetCounters(state, file);
}
BENCHMARK(BM_StageFileReadBytes)->Unit(benchmark::kMillisecond);

// The load into a stage that holds nothing yet, as the first stage of a
// game is loaded. Freeing what was loaded is left out of the time.
void BM_StageFileLoad(benchmark::State& state) {
  const StageFile& file = TheStageFile();
  if (!file.Written()) state.SkipWithError("the stage file could not be written");
  std::size_t blocks = 0;
  for (auto _ : state) {
    auto stage = std::make_unique<cStage>();
    if (!stage->Load(file.Path())) state.SkipWithError("the stage file could not be loaded");
    benchmark::DoNotOptimize(stage->vecBlocks.data());
    state.PauseTiming();
    blocks = stage->vecBlocks.size();
    stage.reset();
    state.ResumeTiming();
  }
  if (blocks != file.Blocks()) state.SkipWithError("the stage did not load every block");
  SetCounters(state, file);
}
BENCHMARK(BM_StageFileLoad)->Unit(benchmark::kMillisecond);

// Seconds `work` takes in a forked child, in memory it gets from the system
// page by page as a first load does; negative when it fails.
template <class Work>
double SecondsInFreshChild(Work work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    // What the parent freed goes back to the system, as a fresh process has
    // none of it: shared with the parent, each page would be copied on its
    // first write instead of made.
    malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    const bool done = work();
    const double seconds = done ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
    const bool sent = write(pipeEnds[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  double seconds = -1;
  if (child > 0 && read(pipeEnds[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) seconds = -1;
  close(pipeEnds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return seconds;
}

template <class Work>
void TimeInFreshChildren(benchmark::State& state, Work work) {
  const StageFile& file = TheStageFile();
  if (!file.Written()) state.SkipWithError("the stage file could not be written");
  for (auto _ : state) {
    const double seconds = SecondsInFreshChild([&] { return work(file); });
    if (seconds < 0) {
      state.SkipWithError("the child could not do its work");
      break;
    }
    state.SetIterationTime(seconds);
  }
  SetCounters(state, file);
}

// The baseline of the first load: the bytes into memory of a process that
// has never held a stage.
void BM_StageFileFirstReadBytes(benchmark::State& state) {
  TimeInFreshChildren(state, [](const StageFile& file) {
    std::unique_ptr<char[]> bytes;
    return ReadAtOnce(file.Path(), bytes);
  });
}
BENCHMARK(BM_StageFileFirstReadBytes)->UseManualTime()->Unit(benchmark::kMillisecond);

// The load a player waits for: the first stage of a process.
void BM_StageFileFirstLoad(benchmark::State& state) {
  TimeInFreshChildren(state, [](const StageFile& file) {
    // Left to the child's exit: freeing it is not the load's time.
    auto* stage = new cStage;
    return stage->Load(file.Path()) && stage->vecBlocks.size() == file.Blocks();
  });
}
BENCHMARK(BM_StageFileFirstLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same as play asks for it: the trailer checked, then the load on the
// loader thread while this one pumps messages.
void BM_StageFileFirstPlayLoad(benchmark::State& state) {
  TimeInFreshChildren(state, [](const StageFile& file) {
    return LoadStageForPlay(file.Path(), false, nullptr) && g_Stage.vecBlocks.size() == file.Blocks();
  });
}
BENCHMARK(BM_StageFileFirstPlayLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// The load replacing the stage loaded before, as g_Stage is replaced: the
// old stage is freed within the time.
void BM_StageFileReload(benchmark::State& state) {
  const StageFile& file = TheStageFile();
  if (!file.Written()) state.SkipWithError("the stage file could not be written");
  cStage stage;
  for (auto _ : state) {
    if (!stage.Load(file.Path())) state.SkipWithError("the stage file could not be loaded");
    benchmark::DoNotOptimize(stage.vecBlocks.data());
  }
  if (stage.vecBlocks.size() != file.Blocks()) state.SkipWithError("the stage did not load every block");
  SetCounters(state, file);
}
BENCHMARK(BM_StageFileReload)->Unit(benchmark::kMillisecond);

}  // namespace
