// Seeds: data/WorldMap.dat old/*/data/WorldMap.dat
#include <cstddef>
#include <cstdint>

#include "data/data_paths.h"
#include "data/world_map.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = g_DataPaths[DP_WORLD_MAP];
  input.Write(path, data, size);
  cWorldMap map;
  map.Load(path);
  return 0;
}
