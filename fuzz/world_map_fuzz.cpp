// Seeds: data/WorldMap.dat old/*/data/WorldMap.dat
#include "data/world_map.h"
#include "fuzz/fuzz_support.h"

// Loads the input into a fresh local cWorldMap, dropped afterwards without being drawn or checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::LoadDataFile<cWorldMap>(DP_WORLD_MAP, data, size);
}
