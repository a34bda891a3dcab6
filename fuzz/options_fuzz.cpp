// Seeds: user_data/Option.dat
// Max-len: 4096
// The options file: taken whole or not at all, every value brought into the
// range of the table it indexes.
#include <cstdlib>

#include "data/option_data.h"
#include "fuzz/fuzz_support.h"

namespace {

bool SameOptions(const cOptionData& a, const cOptionData& b) {
  return a.nColorTheme == b.nColorTheme && a.bMusic == b.bMusic && a.nVolume == b.nVolume &&
         a.nNameEntryMode == b.nNameEntryMode && a.strRankingName == b.strRankingName;
}

bool InRange(const cOptionData& o) {
  return o.nColorTheme >= 0 && o.nColorTheme <= 23 && o.bMusic >= 0 && o.bMusic <= 1 && o.nVolume >= 0 &&
         o.nVolume <= 10 && o.nNameEntryMode >= 0 && o.nNameEntryMode <= 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = input.Write(DP_OPTION, data, size);
  cOptionData options;
  const cOptionData before = options;
  if (options.Load(path)) {
    if (!InRange(options)) std::abort();
  } else if (!SameOptions(options, before)) {
    std::abort();  // a refused file must leave the options as they were
  }
  return 0;
}
