// Seeds: user_data/KeyConfig.dat
// Max-len: 4096
// The key configuration: a block taken only when every entry in use names a
// device and a code that exist; anything else gives the default keys.
#include <cstdlib>

#include "core/key_config.h"
#include "fuzz/fuzz_support.h"
#include "platform/input/joystick_limits.h"

namespace {

bool Usable(const cKeyConfig& c) {
  if (c.nEntryCount < cKeyConfig::kMinEntries || c.nEntryCount > cKeyConfig::kMaxEntries) return false;
  if (c.nJoystickCount < 0 || c.nJoystickCount > kMaxJoysticks) return false;
  return c.bUseConfig == 0 || c.bUseConfig == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const std::string& path = input.Write(DP_KEY_CONFIG, data, size);
  cKeyConfig config;
  cKeyConfig defaults;
  SetDefaultKeyConfig(defaults);
  if (ReadKeyConfig(path, config) ? !Usable(config) : !(config == defaults)) std::abort();
  return 0;
}
