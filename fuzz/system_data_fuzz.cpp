// Seeds: data/System.dat old/*/data/System.dat
#include "data/system_data.h"
#include "fuzz/fuzz_support.h"

// Loads the input as system data; LoadDataFile ignores Load's result, so a refused file passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::LoadDataFile<cSystemData>(DP_SYSTEM_DATA, data, size);
}
