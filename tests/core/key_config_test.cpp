// The key configuration: its defaults, a hand-made KeyConfig.dat read back,
// short and long files read over the block up to 108 bytes, and the broken
// files that give the defaults and a report line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/key_config.h"
#include "core/log.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::int32_t K = cKeyConfig::kKeyboard;

// The file's bytes as a person lays them out: twelve entries, then three ints.
struct KeyConfigBytes {
  std::string s;
  // Appends v as four bytes, lowest first, so 256 becomes 00 01 00 00. The cast to unsigned keeps
  // the shifts well defined for negatives: -1 gives four FF bytes.
  KeyConfigBytes& Int(std::int32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i) & 0xFF);
    return *this;
  }
  // An entry is eight bytes: the device, then one word with the code in its low half and the
  // unused part in its high half. Code 1024 with 0xBEEF makes 0xBEEF0400, stored as 00 04 EF BE.
  KeyConfigBytes& Entry(std::int32_t device, std::uint16_t code, std::uint16_t unused = 0) {
    Int(device);
    return Int(static_cast<std::int32_t>(code | static_cast<std::uint32_t>(unused) << 16));
  }
};

// A configuration of two joysticks: directions on joystick 1's axes, buttons
// 1 and 2 on joystick 0, the rest on the keyboard; six buttons in use.
KeyConfigBytes MixedFile(std::int32_t entries = 10, std::int32_t joysticks = 2, std::int32_t use = 1) {
  KeyConfigBytes b;
  b.Entry(1, 256).Entry(1, 512).Entry(1, 1024, 0xBEEF).Entry(1, 2048);
  b.Entry(0, 0x0001).Entry(0, 0x0002).Entry(K, 0x20).Entry(K, 0x0D).Entry(K, 'A').Entry(K, 'B');
  b.Entry(0, 0).Entry(99, 0);  // past the entry count: not looked at
  // Twelve entries of 8 bytes and three ints make 108 bytes, with the two counts and the flag at
  // offsets 96, 100 and 104.
  return b.Int(entries).Int(joysticks).Int(use);
}

class KeyConfigTest : public ::testing::Test {
 protected:
  // The folder member is built before SetUp runs, so the bare name lands inside it, and Report()
  // starts out empty for each test.
  void SetUp() override { ASSERT_TRUE(ReportOpen("Report_Game.txt")); }
  std::string Report() const { return ReadText(folder.File("Report_Game.txt")); }
  // A configuration that is neither empty nor the defaults.
  static cKeyConfig Marked() {
    cKeyConfig c;
    // 7 is neither the 0 of an empty configuration nor the default 12, so a test can tell
    // untouched from reset.
    c.nEntryCount = 7;
    return c;
  }

  ScopedGameFolder folder;
};

TEST_F(KeyConfigTest, TheDefaultsAreTheArrowsAndZXCVASDFOnTheKeyboard) {
  cKeyConfig c = Marked();
  SetDefaultKeyConfig(c);
  // Left, right, up, down as Windows virtual-key codes; a letter key's code is its capital in
  // ASCII.
  const std::uint16_t codes[] = {0x25, 0x27, 0x26, 0x28, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c.entries[i], (cKeyConfigEntry{K, codes[i], 0})) << i;
  EXPECT_EQ(c.nEntryCount, 12);
  EXPECT_EQ(c.nJoystickCount, 1);
  EXPECT_EQ(c.bUseConfig, 0);
  EXPECT_EQ(g_KeyConfig, cKeyConfig{}) << "before start-up reads it, every word is 0";
}

TEST_F(KeyConfigTest, AHandMadeFileReadsBackFieldByField) {
  const std::string bytes = MixedFile().s;
  ASSERT_EQ(bytes.size(), 108u);
  WriteText(folder.File("KeyConfig.dat"), bytes);
  cKeyConfig c;
  EXPECT_EQ(ReadKeyConfig("KeyConfig.dat", c), 1);
  EXPECT_EQ(c.entries[0], (cKeyConfigEntry{1, 256, 0}));
  EXPECT_EQ(c.entries[2], (cKeyConfigEntry{1, 1024, 0xBEEF}));
  EXPECT_EQ(c.entries[5], (cKeyConfigEntry{0, 2, 0}));
  EXPECT_EQ(c.entries[7], (cKeyConfigEntry{K, 0x0D, 0}));
  EXPECT_EQ(c.entries[11], (cKeyConfigEntry{99, 0, 0}));
  EXPECT_EQ(c.nEntryCount, 10);
  EXPECT_EQ(c.nJoystickCount, 2);
  EXPECT_EQ(c.bUseConfig, 1);
  EXPECT_EQ(Report(), "") << "a sound file says nothing";
  EXPECT_EQ(ReadText(folder.File("KeyConfig.dat")), bytes) << "read, never written";
}

TEST_F(KeyConfigTest, AMissingFileLeavesTheConfigurationAndSaysNothing) {
  cKeyConfig c = Marked();
  // A missing file returns 0 just as a broken one does, but keeps the caller's values, so 0 alone
  // doesn't mean that the defaults were set.
  EXPECT_EQ(ReadKeyConfig("user_data\\KeyConfig.dat", c), 0);
  EXPECT_EQ(c, Marked());
  EXPECT_EQ(Report(), "");
  EXPECT_FALSE(Exists(folder.File("user_data")));
}

TEST_F(KeyConfigTest, ABrokenFileGivesTheDefaultsAndAReportLine) {
  const auto entry = [](int index, std::int32_t device, std::uint16_t code) {
    std::string s = MixedFile().s;
    KeyConfigBytes e;
    e.Entry(device, code);
    // Entry i starts at byte i * 8, so index 3 replaces bytes 24 to 31. The lambda returns a
    // string by value, so the reference that replace gives doesn't outlive s.
    return s.replace(static_cast<std::size_t>(index) * 8, 8, e.s);
  };
  // The counts are judged before the entries: a joystick count of -1 would also rule out device 1,
  // yet the count is what gets reported. With a count of 1, entries 0 to 3 all name a missing
  // joystick and just entry 0 is reported.
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {MixedFile(3).s, "an entry count outside 4..12"},
      {MixedFile(13).s, "an entry count outside 4..12"},
      {MixedFile(10, -1).s, "a joystick count outside 0..16"},
      {MixedFile(10, 17).s, "a joystick count outside 0..16"},
      {MixedFile(10, 2, 2).s, "a use flag other than 0 or 1"},
      {MixedFile(10, 1).s, "entry 0 holds a device no joystick has"},
      {entry(3, 9, 2048), "entry 3 holds a device no joystick has"},
      {entry(4, -1, 1), "entry 4 holds a device no joystick has"},
      {entry(9, K, 0), "entry 9 holds a key code no keyboard has"},
      {entry(6, K, 0xFF), "entry 6 holds a key code no keyboard has"},
      {entry(5, 0, 0), "entry 5 holds an empty joystick code"},
  };
  cKeyConfig defaults;
  SetDefaultKeyConfig(defaults);
  std::string expected;
  for (const auto& c : cases) {
    WriteText(folder.File("KeyConfig.dat"), c.bytes);
    cKeyConfig read = Marked();
    EXPECT_EQ(ReadKeyConfig("KeyConfig.dat", read), 0) << c.why;
    EXPECT_EQ(read, defaults) << c.why;
    expected += std::string("KeyConfig.dat : ") + c.why + "; the default keys are used\n";
  }
  EXPECT_EQ(Report(), expected);
}

TEST_F(KeyConfigTest, AShortFileLeavesTheRestOfTheBlockAndALongOneIsReadTo108Bytes) {
  KeyConfigBytes keys;
  for (int i = 0; i < 12; ++i) keys.Entry(K, static_cast<std::uint16_t>('A' + i));
  const std::string mixed = MixedFile().s;
  cKeyConfig mixedRead;
  WriteText(folder.File("KeyConfig.dat"), mixed);
  ASSERT_EQ(ReadKeyConfig("KeyConfig.dat", mixedRead), 1);
  cKeyConfig defaults;
  SetDefaultKeyConfig(defaults);
  cKeyConfig lettered = defaults;
  for (int i = 0; i < 12; ++i) lettered.entries[i] = {K, static_cast<std::uint16_t>('A' + i), 0};
  cKeyConfig eightLettered = lettered;
  eightLettered.nEntryCount = 8;
  const struct {
    const char* name;
    std::string bytes;
    cKeyConfig expected;
  } cases[] = {
      {"empty: the block as it was", "", defaults},
      {"the entries alone: the counts and the flag as they were", keys.s, lettered},
      {"to the entry count", keys.s + KeyConfigBytes().Int(8).s, eightLettered},
      {"cut inside an entry", keys.s.substr(0, 21),
       [&] {
         cKeyConfig c = defaults;
         // 21 bytes hold two whole entries (16), the third one's device (4) and one byte of its
         // code. The default high byte of that code is 0, so 'C' comes out whole.
         c.entries[0] = lettered.entries[0];
         c.entries[1] = lettered.entries[1];
         c.entries[2].wCode = 'C';  // the code's low byte from the file, its high byte as it was
         return c;
       }()},
      {"one byte more", mixed + '\x07', mixedRead},
      {"a long tail", mixed + std::string(400, '\x55'), mixedRead},
  };
  for (const auto& c : cases) {
    WriteText(folder.File("KeyConfig.dat"), c.bytes);
    // Bytes the file doesn't reach keep the caller's values, so the starting configuration is part
    // of the expected result.
    cKeyConfig read = defaults;
    EXPECT_EQ(ReadKeyConfig("KeyConfig.dat", read), 1) << c.name;
    EXPECT_EQ(read, c.expected) << c.name;
  }
  EXPECT_EQ(Report(), "") << "nothing to report";
}

TEST_F(KeyConfigTest, OnlyTheEntriesInUseAreChecked) {
  // Four entries: only the directions are checked. Joystick 7 is the last
  // one an entry can name (8 is the keyboard), even with sixteen polled.
  KeyConfigBytes b;
  b.Entry(7, 256).Entry(K, 0x27).Entry(K, 0x26).Entry(K, 0x28);
  // Device -5 with code 0 would be refused in an entry in use; entries 4 to 11 lie past the count
  // of 4.
  for (int i = 4; i < 12; ++i) b.Entry(-5, 0);
  WriteText(folder.File("KeyConfig.dat"), b.Int(4).Int(16).Int(0).s);
  cKeyConfig c;
  EXPECT_EQ(ReadKeyConfig("KeyConfig.dat", c), 1);
  EXPECT_EQ(c.nJoystickCount, 16);
  EXPECT_EQ(c.entries[0], (cKeyConfigEntry{7, 256, 0}));
  // Unused entries are kept as read, so code that walks the entries has to stop at nEntryCount.
  EXPECT_EQ(c.entries[4].nDevice, -5);
  EXPECT_EQ(Report(), "");
}

}  // namespace
