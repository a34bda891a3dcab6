// The program's start as a person meets it: the built program on a default
// game folder, headless, frames back to back, then closing. Each iteration
// is one start to the program's exit; the counters are the wall time and the
// child's peak memory. BM_StartToFirstFrame stops after the first frame,
// BM_StartToTitle after the first frame of the title's menu (its opening
// fade done), found once from the frame hashes of a longer run.
// BM_StartTrue spawns /bin/true the same way: the baseline the start figures
// are read against. The kernel counts the spawning process's memory into a
// child's peak (the image its exec replaced), so the baseline's peak is the
// floor of both. BM_MeasureCpuClock is the processor clock measured for the
// report log, beside the start (a start shorter than it waits for the rest
// at its exit). BM_LoadSoundFont is the music's SoundFont, which every start
// loads.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/system_report.h"
#include "bench/program_runs.h"
#include "platform/midi/midi_synth.h"
#include "platform/midi/soundfont_threads.h"

namespace {

const DefaultGameFolder& Game() {
  static const DefaultGameFolder folder("lf_start");
  return folder;
}

const std::string& GameFolder() { return Game().Path(); }

// The first frame of the still picture a run of `frames` frames ends on:
// the title's menu once its fade is over. 0 when the run failed or never
// held still.
int FirstStillFrame(const std::string& folder, int frames) {
  const std::string hashes = folder + "/title_hashes.txt";
  const std::vector<std::string> args = {LUMENFOLD_BINARY, "--frames", std::to_string(frames),
                                         "--fast",         "--hash",   hashes};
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

void BM_StartToFirstFrame(benchmark::State& state) { RunStarts(state, {LUMENFOLD_BINARY, "--frames", "1", "--fast"}); }
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument: 1 Direct3D, 0 DirectDraw (the frame found with Direct3D: both
// count the same frames).
void BM_StartToTitle(benchmark::State& state) {
  const int frame = TitleFrame();
  if (frame == 0) {
    state.SkipWithError("no run of the default game ended on a still title");
    return;
  }
  const bool direct3D = state.range(0) != 0;
  if (!Game().UseBackEnd(direct3D ? 1 : 0)) {
    state.SkipWithError("the default game's System.ini has no back end to choose");
    return;
  }
  state.SetLabel(direct3D ? "Direct3D" : "DirectDraw");
  state.counters["title_frame"] = frame;
  RunStarts(state, {LUMENFOLD_BINARY, "--frames", std::to_string(frame), "--fast"});
  Game().UseBackEnd(1);
}
BENCHMARK(BM_StartToTitle)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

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
