// Seeds: data/database/Anime.dat old/*/data/database/Anime.dat
#include "fuzz/database_target.h"

// Loads the input as database file 1, the rest freshly saved defaults.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(1, data, size);
}
