// Seeds: data/database/Bgm.dat old/*/data/database/Bgm.dat
#include "fuzz/database_target.h"

// Puts the input in place of database file 9, then loads everything.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(9, data, size);
}
