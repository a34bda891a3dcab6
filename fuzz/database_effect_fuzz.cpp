// Seeds: data/database/Effect.dat old/*/data/database/Effect.dat
#include "fuzz/database_target.h"

// Overwrites database file 4 with the input before the full load and table building.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(4, data, size);
}
