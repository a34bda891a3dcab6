// The key configuration "KeyConfig.dat": which keyboard key or joystick part
// gives each direction and button. A raw 108-byte block without a version,
// read at start-up and never written.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/input/joystick_limits.h"

struct cKeyConfigEntry {
  std::int32_t nDevice = 0;  // 0..7 a joystick, 8 the keyboard
  std::uint16_t wCode = 0;   // virtual key, axis code or joystick button mask
  std::uint16_t wUnused = 0;
  bool operator==(const cKeyConfigEntry&) const = default;
};

struct cKeyConfig {
  static constexpr int kStoredSize = 108;
  static constexpr int kMaxEntries = 12;  // left, right, up, down, buttons 1..8
  static constexpr int kMinEntries = 4;
  static constexpr std::int32_t kKeyboard = 8;
  // Joystick axis codes: X at most 10000, X at least 55535, Y likewise.
  static constexpr std::uint16_t kAxisLeft = 256, kAxisRight = 512, kAxisUp = 1024, kAxisDown = 2048;

  std::array<cKeyConfigEntry, kMaxEntries> entries{};
  std::int32_t nEntryCount = 0;
  std::int32_t nJoystickCount = 0;  // joysticks 0 .. count - 1 are polled
  std::int32_t bUseConfig = 0;      // 1: poll through the entries; 0: the fixed mapping
  bool operator==(const cKeyConfig&) const = default;
};

extern cKeyConfig g_KeyConfig;

// Arrows, then Z X C V A S D F for buttons 1 to 8, all on the keyboard;
// twelve entries, one joystick, the fixed mapping.
void SetDefaultKeyConfig(cKeyConfig& config);

// Reads up to 108 bytes of the file over the configuration's block (a short
// file leaves the rest as it was); 1 when the result is sound. A missing file
// gives 0 and leaves the configuration alone; a result with a value no device
// has gives the defaults, a report line and 0.
int ReadKeyConfig(const std::string& path, cKeyConfig& config);
