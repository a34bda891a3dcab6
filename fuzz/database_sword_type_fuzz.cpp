// Seeds: data/database/SwordType.dat old/*/data/database/SwordType.dat
#include "fuzz/database_target.h"

// Replaces database file 3 with the input, then loads the full set.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(3, data, size);
}
