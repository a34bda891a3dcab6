// Seeds: user_data/story/*.rkg user_data/challenge/*.rkg user_data/free/*.rkg
// Max-len: 262144
// A ranking file: loaded as a stage's result does, a new value put into every
// table, written and read back whole.
#include <cstdlib>

#include "data/ranking.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* kStage = "fuzz.";

bool Shaped(const cRankingData& ranking) {
  if (ranking.vTable.size() < kRankingKindCount) return false;
  for (const cRankTable& table : ranking.vTable)
    if (table.vEntry.size() != kRankPlaces) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  std::string path;
  MakeRankingPath(path, 0, kStage, 0, 0, 0);
  input.Write(path, data, size);
  cRankingData ranking;
  LoadRanking(ranking, 0, kStage, 0, 0, 0);
  // Loaded or reset, the screens draw five tables of 20 places.
  if (!Shaped(ranking)) std::abort();
  for (int kind = 0; kind < kRankingKindCount; ++kind) {
    cRankTable& table = ranking.Table(kind);
    const std::int32_t value = table.vEntry.front().nScore;
    table.FindInsertPos(value);
    table.Insert("fuzz", value);
  }
  if (!Shaped(ranking)) std::abort();
  fuzz::CheckReadsBackWhole(ranking);
  return 0;
}
