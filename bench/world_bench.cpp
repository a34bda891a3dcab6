// Stepping a crowded stage headless: a 200 x 30-block stage with a floor,
// ledges and 400 characters that walk, jump and fire all the time (awake
// wherever they are), so that hundreds of shots are in the air. Reports
// world frames per second at one and at four sub-steps per frame, with the
// characters and shots the frames carried on average. The baseline beside
// it hashes the same crowd's whole state: a walk over every object and
// cell that no change to the passes makes faster or slower, so that the
// frame rates on a shared machine are read as ratios to it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/crowd_stage.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "tests/support/scripted_flow.h"
#include "tests/support/stage_records.h"
#include "world/world.h"
#include "world/world_step.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 30;
constexpr int kCharas = 400;
constexpr int kFramesPerRound = 300;

struct StressStage : StageRecords {
  explicit StressStage(int level) {
    StartCrowdStage(stage, kWidth, kHeight);
    cCharaData hero = ScriptedWalker(2, kHeight - 2, 0);
    hero.nOperator = 0;
    hero.nMaxHP = 999999;
    stage.vecCharas.push_back(hero);
    for (int x = 0; x < kWidth; ++x) stage.vecBlocks.push_back(SolidBlock(x, kHeight - 1));
    for (int y = 0; y < kHeight - 1; ++y) {
      stage.vecBlocks.push_back(SolidBlock(0, y));
      stage.vecBlocks.push_back(SolidBlock(kWidth - 1, y));
    }
    // Ledges every ten rows, with gaps to fall through.
    for (int y = 9; y < kHeight - 1; y += 10)
      for (int x = 1; x < kWidth - 1; ++x)
        if (x % 16 < 12) stage.vecBlocks.push_back(SolidBlock(x, y));
    // Two teams, spread over the rows above the floor and the ledges.
    for (int i = 0; i < kCharas; ++i) {
      const int col = 3 + (i * 7) % (kWidth - 6);
      const int row = 8 + 10 * (i % 3) - (i / 3) % 3;
      stage.vecCharas.push_back(ScriptedWalker(col, row, 1 + i % 2));
    }
    stage.SetGameSpeed(level);
  }
};

// The stress stage built into a world stepped by the scripted engine.
struct CrowdWorld {
  StressStage bench;
  World world{bench.Sources()};
  ScriptedFlowEngine flow{world};
  WorldScope scope{world};

  explicit CrowdWorld(int level) : bench(level) {
    flow.nCharaFireChance = 6;
    bench.Install(world.m_Sources);
    world.m_Services.pFlow = &flow;
  }
  void Start() {
    world.m_nSeed = 2024;
    world.SetStage(0, 1);
  }
  // The hero walks one way and the other a second at a time, firing.
  void Frame(int f) {
    PlayerInput keys;
    keys.nDirBits = (f / 60) % 2 ? PlayerInput::kLeft : PlayerInput::kRight;
    keys.nButtonBits = 2;
    StepFrame(world, keys);
  }
};

void BM_WorldStepCrowd(benchmark::State& state) {
  CrowdWorld crowd(static_cast<int>(state.range(0)));
  World& world = crowd.world;
  double charas = 0, shots = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    crowd.Start();
    state.ResumeTiming();
    for (int f = 0; f < kFramesPerRound; ++f) {
      crowd.Frame(f);
      charas += static_cast<double>(world.CharaList.size());
      shots += static_cast<double>(world.m_Shots.size());
    }
    frames += kFramesPerRound;
    benchmark::DoNotOptimize(StateHash(world));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["sub_steps"] = static_cast<double>(world.m_nSubSteps);
  state.counters["charas"] = frames > 0 ? charas / frames : 0;
  state.counters["shots"] = frames > 0 ? shots / frames : 0;
}
BENCHMARK(BM_WorldStepCrowd)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The crowd after a round of four sub-step frames, hashed again and again.
void BM_WorldHashCrowd(benchmark::State& state) {
  CrowdWorld crowd(4);
  crowd.Start();
  for (int f = 0; f < kFramesPerRound; ++f) crowd.Frame(f);
  double hashes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(StateHash(crowd.world));
    ++hashes;
  }
  state.counters["hashes_per_s"] = benchmark::Counter(hashes, benchmark::Counter::kIsRate);
  state.counters["shots"] = static_cast<double>(crowd.world.m_Shots.size());
}
BENCHMARK(BM_WorldHashCrowd)->Unit(benchmark::kMicrosecond);

}  // namespace
