// Seeds: data/database/ScrEffect.dat old/*/data/database/ScrEffect.dat
#include "fuzz/database_target.h"

// Selects file 6, a database number that DatabasePathIndex turns into a path index.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(6, data, size);
}
