// Loading a large stage file: 200 000 named blocks less the hero's tile (about 15 MiB) written
// once into a temporary folder, then read back through cStage::Load the way
// the loader thread reads g_Stage. The baseline beside it reads the same
// file's bytes into memory the cheapest way (its size by fstat, then one
// read()), so the load is judged as a multiple of that.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/large_stage.h"
#include "bench/program_runs.h"
#include "bench/read_at_once.h"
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
  std::string Folder() const { return m_folder.string(); }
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

// Each iteration one step in a process of its own, which has held nothing
// before: the memory a first load gets from the system, page by page.
void TimeInFreshProcesses(benchmark::State& state, const char* step) {
  const StageFile& file = TheStageFile();
  if (!file.Written()) state.SkipWithError("the stage file could not be written");
  const std::string out = file.Folder() + "/seconds.txt";
  for (auto _ : state) {
    const ChildRun run = Spawn({LUMENFOLD_STAGE_LOAD, step, file.Path(), out}, file.Folder());
    const std::string seconds = ReadAll(out);
    if (run.exitCode != 0 || seconds.empty()) {
      state.SkipWithError("the process could not do its step");
      break;
    }
    state.SetIterationTime(std::stod(seconds));
  }
  SetCounters(state, file);
}

// The baseline of the first load: the bytes into fresh memory.
void BM_StageFileFirstReadBytes(benchmark::State& state) { TimeInFreshProcesses(state, "read"); }
BENCHMARK(BM_StageFileFirstReadBytes)->UseManualTime()->Unit(benchmark::kMillisecond);

// The load a player waits for: the first stage of a process.
void BM_StageFileFirstLoad(benchmark::State& state) { TimeInFreshProcesses(state, "load"); }
BENCHMARK(BM_StageFileFirstLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same as play asks for it: the trailer checked, then the load on the
// loader thread while the main thread pumps messages.
void BM_StageFileFirstPlayLoad(benchmark::State& state) { TimeInFreshProcesses(state, "play"); }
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
