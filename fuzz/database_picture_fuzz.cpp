// Seeds: data/database/Picture.dat old/*/data/database/Picture.dat
#include "fuzz/database_target.h"

// Swaps the input in as database file 7 among otherwise default databases.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(7, data, size);
}
