// Seeds: data/database/AnimeSet.dat old/*/data/database/AnimeSet.dat
#include "fuzz/database_target.h"

// Runs the whole database load with the input standing as file 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(0, data, size);
}
