// Seeds: data/database/Bmp_CharaExc.dat old/*/data/database/Bmp_CharaExc.dat
#include "fuzz/database_target.h"

// Loads all databases with the input as file 2; a refused load ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzDatabaseFile(2, data, size);
}
