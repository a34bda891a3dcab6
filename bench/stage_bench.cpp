// Building a large stage: a 1000 x 200-block map filled with a few kinds of
// block, built by SetStage. Reports the build time and the heap the block
// map takes, beside what it would take with a full definition per cell.
// BM_SetStageTypical builds the default game's first stage, a stage of the
// size most stages have, with its characters, items and start flows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/large_stage.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "tests/support/stage_records.h"
#include "tools/default_stage.h"
#include "world/world.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 200;

struct BenchStage : StageRecords {
  BenchStage() {
    stage.SetDefaults();
    FillLargeStage(stage, kWidth, kHeight);
    stage.SetGameSpeed(1);
  }
};

// Large blocks are mapped apart from the heap's arena: both count.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A world on the records' stage, current while it lives.
struct StageWorld {
  explicit StageWorld(StageRecords& records) : world{records.Sources()}, scope(world) {
    records.Install(world.m_Sources);
  }
  void TimeSetStage(benchmark::State& state) {
    for (auto _ : state) {
      world.SetStage(0, 1);
      benchmark::DoNotOptimize(world.m_MapCells.data());
    }
  }

  World world;
  WorldScope scope;
};

void BM_SetStageLarge(benchmark::State& state) {
  BenchStage bench;
  StageWorld built(bench);
  built.TimeSetStage(state);

  // The map's own heap: build it into an empty world and measure the growth.
  World fresh;
  WorldScope freshScope(fresh);
  const std::size_t before = HeapInUse();
  fresh.SetupMotion(bench.stage);
  fresh.SetupAxes(bench.stage);
  fresh.SetupMap(bench.stage);
  const std::size_t mapBytes = HeapInUse() - before;
  // The same map with a full definition per cell, as a comparison.
  const std::size_t beforeFull = HeapInUse();
  std::size_t fullBytes = 0;
  {
    std::vector<cBlockData> full(fresh.m_MapCells.size());
    const int shift = fresh.m_ScrollX.nPitch_Shift;
    for (const cBlockData& b : bench.stage.vecBlocks)
      full[static_cast<std::size_t>(b.nColumn + 10) + (static_cast<std::size_t>(b.nRow + 10) << shift)] = b;
    fullBytes = HeapInUse() - beforeFull;
  }
  state.counters["cells"] = static_cast<double>(fresh.m_MapCells.size());
  state.counters["map_MiB"] = static_cast<double>(mapBytes) / (1 << 20);
  state.counters["full_copy_MiB"] = static_cast<double>(fullBytes) / (1 << 20);
  state.counters["cell_bytes"] = sizeof(cMapCell);
}
BENCHMARK(BM_SetStageLarge)->Unit(benchmark::kMillisecond);

void BM_SetStageTypical(benchmark::State& state) {
  StageRecords records;
  records.stage = DefaultStage(records.database);
  StageWorld built(records);
  built.TimeSetStage(state);
  const World& world = built.world;
  state.counters["cells"] = static_cast<double>(world.m_MapCells.size());
  state.counters["blocks"] = static_cast<double>(records.stage.vecBlocks.size());
  state.counters["charas"] = static_cast<double>(world.m_CharaList.size());
  state.counters["items"] = static_cast<double>(world.m_ItemList.size());
}
BENCHMARK(BM_SetStageTypical)->Unit(benchmark::kMicrosecond);

}  // namespace
