// Seeds: data/CommonPalette.cpal9 old/*/data/CommonPalette.cpal9
#include "data/common_palette.h"
#include "fuzz/fuzz_support.h"

// Passes the input to the shared loader as a cCommonPalette stored under DP_COMMON_PALETTE.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::LoadDataFile<cCommonPalette>(DP_COMMON_PALETTE, data, size);
}
