// Seeds: data/CommonPalette.cpal9 old/*/data/CommonPalette.cpal9
#include <cstddef>
#include <cstdint>

#include "data/common_palette.h"
#include "data/data_paths.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = g_DataPaths[DP_COMMON_PALETTE];
  input.Write(path, data, size);
  cCommonPalette palette;
  palette.Load(path);
  return 0;
}
