// Seeds: user_data/Boot.dat
// Max-len: 4096
// The start dialog's record: taken whole or not at all.
#include <cstdlib>

#include "data/boot_data.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = input.Write(DP_BOOT, data, size);
  cBootData boot;
  if (!boot.Load(path) && (boot.nDrawMode != 1 || boot.bNoAsk != 0)) std::abort();
  return 0;
}
