// Seeds: data/database/CharaEffect.dat old/*/data/database/CharaEffect.dat
#include "fuzz/database_target.h"

// Takes the input as database file 5, building frame tables only after a successful load.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(5, data, size);
}
