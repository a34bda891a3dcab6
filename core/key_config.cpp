/*
 * Loads the key configuration from its stored block and replaces one that cannot work by the
 * default keys. ReadKeyConfig encodes the current configuration into a block, reads the file over
 * it, decodes the result and lets ConfigFault judge it before it takes the place of the old one.
 * Refuse handles every fault the same way: one report line, the defaults and a result of 0.
 */
#include "core/key_config.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "platform/input/joystick_limits.h"
#include "platform/input/virtual_keys.h"
#include "platform/win/file_system.h"

// All zero until it is filled: the clear use flag selects the fixed mapping, which needs no
// entries.
cKeyConfig g_KeyConfig;

namespace {

constexpr int kEntrySize = 8;
// Twelve entries of 8 bytes end at 96; three 4-byte numbers follow and end at 108.
constexpr int kEntryCountAt = 96, kJoystickCountAt = 100, kUseFlagAt = 104;

const std::uint16_t kDefaultKeys[cKeyConfig::kMaxEntries] = {
    VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F',
};

std::int32_t Int32At(const unsigned char* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t UInt16At(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void PutLittleEndian(unsigned char* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Encode(const cKeyConfig& c, unsigned char* block) {
  for (int i = 0; i < cKeyConfig::kMaxEntries; ++i) {
    unsigned char* e = block + i * kEntrySize;
    const cKeyConfigEntry& entry = c.entries[static_cast<std::size_t>(i)];
    PutLittleEndian(e, static_cast<std::uint32_t>(entry.nDevice), 4);
    PutLittleEndian(e + 4, entry.wCode, 2);
    PutLittleEndian(e + 6, entry.wUnused, 2);
  }
  PutLittleEndian(block + kEntryCountAt, static_cast<std::uint32_t>(c.nEntryCount), 4);
  PutLittleEndian(block + kJoystickCountAt, static_cast<std::uint32_t>(c.nJoystickCount), 4);
  PutLittleEndian(block + kUseFlagAt, static_cast<std::uint32_t>(c.bUseConfig), 4);
}

cKeyConfig Decode(const unsigned char* block) {
  cKeyConfig c;
  for (int i = 0; i < cKeyConfig::kMaxEntries; ++i) {
    const unsigned char* e = block + i * kEntrySize;
    c.entries[i] = {Int32At(e), UInt16At(e + 4), UInt16At(e + 6)};
  }
  c.nEntryCount = Int32At(block + kEntryCountAt);
  c.nJoystickCount = Int32At(block + kJoystickCountAt);
  c.bUseConfig = Int32At(block + kUseFlagAt);
  return c;
}

// Why an entry in use can never be held, or null.
const char* EntryFault(const cKeyConfigEntry& e, std::int32_t joysticks) {
  if (e.nDevice == cKeyConfig::kKeyboard)
    return e.wCode > 0 && e.wCode < kVirtualKeyCount - 1 ? nullptr : "a key code no keyboard has";
  // The joystick count may exceed 8, but device number 8 is the keyboard, so no entry can name a
  // joystick above 7.
  if (e.nDevice < 0 || e.nDevice >= joysticks || e.nDevice >= cKeyConfig::kKeyboard) return "a device no joystick has";
  // Code 0 matches no axis and no button bit in PollInputDevices.
  return e.wCode != 0 ? nullptr : "an empty joystick code";
}

// Why the configuration cannot be used, or null.
const char* ConfigFault(const cKeyConfig& c, int& entry) {
  entry = -1;
  if (c.nEntryCount < cKeyConfig::kMinEntries || c.nEntryCount > cKeyConfig::kMaxEntries)
    return "an entry count outside 4..12";
  if (c.nJoystickCount < 0 || c.nJoystickCount > kMaxJoysticks) return "a joystick count outside 0..16";
  if (c.bUseConfig != 0 && c.bUseConfig != 1) return "a use flag other than 0 or 1";
  // Only entries in use are judged. On a fault the index stays in entry for the message; -1 says
  // the fault lies outside the entries.
  for (entry = 0; entry < c.nEntryCount; ++entry)
    if (const char* fault = EntryFault(c.entries[static_cast<std::size_t>(entry)], c.nJoystickCount)) return fault;
  entry = -1;
  return nullptr;
}

int Refuse(const std::string& path, cKeyConfig& config, const std::string& why) {
  ReportPrint("%s : %s; the default keys are used", path.c_str(), why.c_str());
  SetDefaultKeyConfig(config);
  return 0;
}

}  // namespace

void SetDefaultKeyConfig(cKeyConfig& config) {
  config = cKeyConfig{};
  for (int i = 0; i < cKeyConfig::kMaxEntries; ++i) config.entries[i] = {cKeyConfig::kKeyboard, kDefaultKeys[i], 0};
  config.nEntryCount = cKeyConfig::kMaxEntries;
  config.nJoystickCount = 1;
  // The entries above take effect only when this flag is set; until then PollJoystick uses its own
  // fixed keys.
  config.bUseConfig = 0;
}

int ReadKeyConfig(const std::string& path, cKeyConfig& config) {
  std::FILE* f = OpenGameFile(path, "rb");
  if (!f) return 0;
  // The file's bytes over the block as it stands: a short file leaves the
  // rest as it was, a long one is read to 108 bytes.
  unsigned char block[cKeyConfig::kStoredSize];
  Encode(config, block);
  // The count read is not checked, since the block is already filled: an 8-byte file changes just
  // entry 0.
  std::fread(block, 1, sizeof block, f);
  std::fclose(f);
  const cKeyConfig read = Decode(block);
  int entry = -1;
  if (const char* fault = ConfigFault(read, entry))
    return Refuse(path, config, entry < 0 ? fault : "entry " + std::to_string(entry) + " holds " + fault);
  config = read;
  return 1;
}
