// Seeds: System.ini
// Max-len: 4096
// The hand-edited start-up settings, read with the default game's keys.
#include <cstdlib>

#include "app/system_ini.h"
#include "data/sys_option_entry.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  input.Write("System.ini", data, size);
  static const std::vector<cSysOptionEntry> keys = DefaultIniKeys();
  cSystemIni values;
  SetSystemIniDefaults(values, keys);
  ReadSystemIni("System.ini", values, keys);
  if (values.FreeStage.size() > kFreeStageMax) std::abort();
  return 0;
}
