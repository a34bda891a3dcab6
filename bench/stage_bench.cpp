// Building a large stage: a 1000 x 200-block map filled with a few kinds of
// block, built by SetStage. Reports the build time and the heap the block
// map takes, beside what it would take with a full definition per cell.
// BM_SetStageStatedLarge builds a stage whose file states the largest map
// and holds two blocks. BM_SetStageTypical builds the default game's first stage, a stage of the
// size most stages have, with its characters, items and start flows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/large_stage.h"
#include "data/data_record.h"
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
      benchmark::DoNotOptimize(world.MapCells.size());
    }
  }

  World world;
  WorldScope scope;
};

// A stage's block map built into an empty world (current while it lives),
// with the heap it took.
struct FreshMap {
  explicit FreshMap(const cStage& stage) {
    const std::size_t before = HeapInUse();
    world.SetupMotion(stage);
    world.SetupAxes(stage);
    world.SetupMap(stage);
    nBytes = HeapInUse() - before;
  }

  World world;
  WorldScope scope{world};
  std::size_t nBytes = 0;
};

void BM_SetStageLarge(benchmark::State& state) {
  BenchStage bench;
  StageWorld built(bench);
  built.TimeSetStage(state);

  const FreshMap map(bench.stage);
  const World& fresh = map.world;
  // The same map with a full definition per cell, as a comparison.
  const std::size_t beforeFull = HeapInUse();
  std::size_t fullBytes = 0;
  {
    std::vector<cBlockData> full(fresh.MapCells.size());
    const int shift = fresh.ScrollX.nPitch_Shift;
    for (const cBlockData& b : bench.stage.vecBlocks)
      full[static_cast<std::size_t>(b.nColumn + 10) + (static_cast<std::size_t>(b.nRow + 10) << shift)] = b;
    fullBytes = HeapInUse() - beforeFull;
  }
  state.counters["cells"] = static_cast<double>(fresh.MapCells.size());
  state.counters["map_MiB"] = static_cast<double>(map.nBytes) / (1 << 20);
  state.counters["full_copy_MiB"] = static_cast<double>(fullBytes) / (1 << 20);
  state.counters["cell_bytes"] = sizeof(cMapCell);
}
BENCHMARK(BM_SetStageLarge)->Unit(benchmark::kMillisecond);

// A stage that states the largest map (4096 x 4096 cells with the margins)
// and holds two blocks far apart: what its map costs beside what its file
// holds.
void BM_SetStageStatedLarge(benchmark::State& state) {
  StageRecords records;
  records.stage.SetDefaults();
  records.stage.nWidth = records.stage.nHeight = 4076;
  for (int at : {0, 4075}) {
    cBlockData block = records.stage.vecPaletteBlocks.back();
    block.nHit = 1;
    block.nColumn = block.nRow = at;
    records.stage.vecBlocks.push_back(block);
  }
  DataFile file = DataFile::ForWriting("");
  records.stage.Write(file);
  StageWorld built(records);
  built.TimeSetStage(state);

  const FreshMap map(records.stage);
  state.counters["cells"] = static_cast<double>(map.world.MapCells.size());
  state.counters["file_bytes"] = static_cast<double>(file.Bytes().size());
  state.counters["map_bytes"] = static_cast<double>(map.nBytes);
  state.counters["chunks"] = static_cast<double>(map.world.MapCells.ChunksMade());
}
BENCHMARK(BM_SetStageStatedLarge)->Unit(benchmark::kMicrosecond);

void BM_SetStageTypical(benchmark::State& state) {
  StageRecords records;
  records.stage = DefaultStage(records.database);
  StageWorld built(records);
  built.TimeSetStage(state);
  const World& world = built.world;
  state.counters["cells"] = static_cast<double>(world.MapCells.size());
  state.counters["blocks"] = static_cast<double>(records.stage.vecBlocks.size());
  state.counters["charas"] = static_cast<double>(world.CharaList.size());
  state.counters["items"] = static_cast<double>(world.ItemList.size());
}
BENCHMARK(BM_SetStageTypical)->Unit(benchmark::kMicrosecond);

}  // namespace
