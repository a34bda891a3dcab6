// Seeds: data/System.dat old/*/data/System.dat
#include <cstddef>
#include <cstdint>

#include "data/data_paths.h"
#include "data/system_data.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = g_DataPaths[DP_SYSTEM_DATA];
  input.Write(path, data, size);
  cSystemData system;
  system.Load(path);
  return 0;
}
