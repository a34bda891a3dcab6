// Seeds: data/database/Sound.dat old/*/data/database/Sound.dat
#include "fuzz/database_target.h"

// Has the input read as database file 8 during a complete load.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(8, data, size);
}
