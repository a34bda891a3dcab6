// The keyboard and joystick stand-ins: the virtual-key table, the snapshot
// the main thread publishes and the readers see whole, the joystick reads and
// their reopen requests, and an installed source in place of the devices.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/input/input_devices.h"
#include "platform/input/input_script.h"
#include "platform/input/virtual_keys.h"

namespace {

// Checks the table that turns SDL scancodes and mouse masks into Windows virtual-key codes and
// names, then the Windows-style readers GetAsyncKeyState and joyGetPosEx. Snapshots go in through
// PublishInputSnapshot and come out through those two readers, unless an installed source answers
// in their place. The snapshot, the source and the pending reopen requests outlive a single test,
// so the fixture clears them before and after each of its tests. The table tests touch none of
// these and use plain TEST.
class InputDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    InstallInputSource(nullptr);
    PublishInputSnapshot(InputSnapshot{});
    // Taking the requests also empties them; a bit left by a failed read would otherwise turn up
    // in the next test's mask.
    TakeJoystickReopenRequests();
  }
  // The 0xDEAD marks let a test tell a field left alone from one filled with 0. dwSize has to
  // match the record, or joyGetPosEx answers JOYERR_PARMS.
  static JOYINFOEX Record(DWORD flags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS) {
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = flags;
    info.dwXpos = info.dwYpos = info.dwButtons = 0xDEAD;
    return info;
  }
};

// Codes come out in ascending order, so expected lists must be sorted: left shift gives {0x10,
// 0xA0}, the general code before the sided one.
std::vector<int> Codes(const VirtualKeySet& keys) {
  std::vector<int> codes;
  for (int k = 0; k < kVirtualKeyCount; ++k)
    if (keys.test(static_cast<std::size_t>(k))) codes.push_back(k);
  return codes;
}

TEST(VirtualKeyTableTest, EachScancodeGivesItsCodes) {
  const struct {
    SDL_Scancode scancode;
    std::vector<int> codes;
  } cases[] = {
      {SDL_SCANCODE_A, {'A'}},
      {SDL_SCANCODE_Z, {'Z'}},
      {SDL_SCANCODE_0, {'0'}},
      {SDL_SCANCODE_9, {'9'}},
      {SDL_SCANCODE_LEFT, {VK_LEFT}},
      {SDL_SCANCODE_UP, {VK_UP}},
      {SDL_SCANCODE_RIGHT, {VK_RIGHT}},
      {SDL_SCANCODE_DOWN, {VK_DOWN}},
      {SDL_SCANCODE_SPACE, {0x20}},
      {SDL_SCANCODE_ESCAPE, {0x1B}},
      {SDL_SCANCODE_RETURN, {0x0D}},
      {SDL_SCANCODE_KP_ENTER, {0x0D}},
      {SDL_SCANCODE_F1, {VK_F1}},
      {SDL_SCANCODE_F3, {VK_F3}},
      {SDL_SCANCODE_F24, {0x87}},
      {SDL_SCANCODE_LSHIFT, {0x10, 0xA0}},
      {SDL_SCANCODE_RSHIFT, {0x10, 0xA1}},
      {SDL_SCANCODE_RCTRL, {0x11, 0xA3}},
      {SDL_SCANCODE_LALT, {0x12, 0xA4}},
      {SDL_SCANCODE_KP_4, {0x64}},
      {SDL_SCANCODE_KP_DIVIDE, {0x6F}},
      {SDL_SCANCODE_SEMICOLON, {0xBA}},
      {SDL_SCANCODE_GRAVE, {0xC0}},
      {SDL_SCANCODE_BACKSLASH, {0xDC}},
      {SDL_SCANCODE_INTERNATIONAL3, {0xDC}},  // the yen key
      {SDL_SCANCODE_INTERNATIONAL1, {0xE2}},  // the ro key
      {SDL_SCANCODE_INTERNATIONAL4, {0x1C}},
      {SDL_SCANCODE_NUMLOCKCLEAR, {0x90}},
      {SDL_SCANCODE_UNKNOWN, {}},
  };
  for (const auto& c : cases) {
    std::uint8_t state[SDL_NUM_SCANCODES] = {};
    // One key is down in a fresh array, so each code found must come from this scancode.
    state[c.scancode] = 1;
    EXPECT_EQ(Codes(VirtualKeysFromScancodes(state, SDL_NUM_SCANCODES)), c.codes) << c.scancode;
  }
  // A state array shorter than the table's scancodes is read only as far as it goes.
  std::uint8_t shortState[SDL_SCANCODE_F1 + 1] = {};
  shortState[SDL_SCANCODE_F1] = 1;
  // The count equals F1's own index, so the last entry read is the one before it. The pressed
  // entry exists in the array but must not be seen.
  EXPECT_EQ(Codes(VirtualKeysFromScancodes(shortState, SDL_SCANCODE_F1)), std::vector<int>{});
  EXPECT_EQ(Codes(VirtualKeysFromScancodes(nullptr, 0)), std::vector<int>{});
}

TEST(VirtualKeyTableTest, EveryLetterDigitAndFunctionKeyHasAKey) {
  std::vector<int> codes;
  for (int k = 'A'; k <= 'Z'; ++k) codes.push_back(k);
  for (int k = '0'; k <= '9'; ++k) codes.push_back(k);
  // This range covers the numpad codes from 0x60 and the function keys up to F24 at 0x87.
  for (int k = 0x60; k <= 0x87; ++k) codes.push_back(k);
  for (int code : codes) {
    std::uint8_t state[SDL_NUM_SCANCODES];
    // With all scancodes down, the test asks only that some key gives the code, not which one.
    std::fill(std::begin(state), std::end(state), 1);
    EXPECT_TRUE(VirtualKeysFromScancodes(state, SDL_NUM_SCANCODES).test(static_cast<std::size_t>(code))) << code;
    EXPECT_NE(VirtualKeyName(code), "") << code;
  }
}

TEST(VirtualKeyTableTest, NamesFindTheirCodesWhateverTheCase) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"Right", VK_RIGHT},
      {"right", VK_RIGHT},
      {"RIGHT", VK_RIGHT},
      {"z", 'Z'},
      {"7", '7'},
      {"Space", 0x20},
      {"Escape", 0x1B},
      {"F2", VK_F2},
      {"Return", 0x0D},
      {"Enter", 0x0D},
      {"Numpad4", 0x64},
      {"LShift", 0xA0},
      {"Shift", 0x10},
      {"Yen", 0xDC},
      {"LButton", VK_LBUTTON},
      {"Rihgt", 0},
      {"", 0},
      {"F25", 0},
      {"Joy0.Left", 0},
  };
  // Code 0 means no such key: misspelt, empty and joystick names all give it.
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyByName(c.name), c.code) << c.name;
  // Every name leads back to its code.
  for (int code = 0; code < kVirtualKeyCount; ++code) {
    const std::string_view name = VirtualKeyName(code);
    if (name.empty()) continue;
    // This fails if two codes share a name, since a name can lead to only one of them.
    EXPECT_EQ(VirtualKeyByName(name), code) << name;
  }
  // Enter and Return both find 0x0D, but the code gives back only Return.
  EXPECT_EQ(VirtualKeyName(0x0D), "Return");
  EXPECT_EQ(VirtualKeyName(0), "");
}

TEST(VirtualKeyTableTest, MouseButtons) {
  EXPECT_EQ(Codes(VirtualKeysFromMouseButtons(SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)),
            (std::vector<int>{VK_LBUTTON, VK_RBUTTON}));
  // SDL's mask has the middle button at 2 and the right at 4, while VK_RBUTTON is 2 and VK_MBUTTON
  // is 4, so the mask bits cannot be used as codes.
  EXPECT_EQ(Codes(VirtualKeysFromMouseButtons(SDL_BUTTON_MMASK)), std::vector<int>{VK_MBUTTON});
  EXPECT_EQ(Codes(VirtualKeysFromMouseButtons(0)), std::vector<int>{});
}

TEST_F(InputDevicesTest, GetAsyncKeyStateReadsTheLatestSnapshot) {
  InputSnapshot s;
  s.keys.set('Z');
  s.keys.set(0xFF);
  PublishInputSnapshot(s);
  // The comparison is exact: a held key sets the high bit and nothing else.
  EXPECT_EQ(GetAsyncKeyState('Z'), static_cast<SHORT>(0x8000));
  EXPECT_EQ(GetAsyncKeyState(0xFF), static_cast<SHORT>(0x8000));
  EXPECT_EQ(GetAsyncKeyState('X'), 0);
  // -1 and 256 lie just outside the codes 0 to 255 and must read as not held.
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
  PublishInputSnapshot(InputSnapshot{});
  EXPECT_EQ(GetAsyncKeyState('Z'), 0) << "released with the next snapshot";
}

TEST_F(InputDevicesTest, JoyGetPosExFillsWhatItIsAskedFor) {
  InputSnapshot s;
  // The values are presence, x, y and buttons. Both ends of the axes and the first and last button
  // bits must come through unchanged.
  s.joysticks[3] = {true, 0, 65535, 0x80000001u};
  PublishInputSnapshot(s);
  JOYINFOEX all = Record();
  ASSERT_EQ(joyGetPosEx(3, &all), JOYERR_NOERROR);
  EXPECT_EQ(all.dwXpos, 0u);
  EXPECT_EQ(all.dwYpos, 65535u);
  EXPECT_EQ(all.dwButtons, 0x80000001u);
  // With only x asked for, the marks in y and buttons must survive.
  JOYINFOEX xOnly = Record(JOY_RETURNX);
  ASSERT_EQ(joyGetPosEx(3, &xOnly), JOYERR_NOERROR);
  EXPECT_EQ(xOnly.dwXpos, 0u);
  EXPECT_EQ(xOnly.dwYpos, 0xDEADu);
  EXPECT_EQ(xOnly.dwButtons, 0xDEADu);
  EXPECT_EQ(TakeJoystickReopenRequests(), 0u) << "a present joystick asks for nothing";
}

TEST_F(InputDevicesTest, AnAbsentJoystickIsAskedForAgain) {
  JOYINFOEX info = Record();
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
  EXPECT_EQ(joyGetPosEx(5, &info), JOYERR_UNPLUGGED);
  EXPECT_EQ(info.dwXpos, 0xDEADu) << "an absent joystick fills nothing";
  // Each failed read sets the bit of its joystick number: 0 and 5 give 1 + 32 = 33.
  EXPECT_EQ(TakeJoystickReopenRequests(), (1u << 0) | (1u << 5));
  EXPECT_EQ(TakeJoystickReopenRequests(), 0u) << "taken once";
  JOYINFOEX wrongSize = Record();
  wrongSize.dwSize = 48;
  EXPECT_EQ(joyGetPosEx(0, &wrongSize), JOYERR_PARMS);
  // Joysticks are numbered 0 to 15, so 16 is a bad parameter rather than an unplugged device.
  EXPECT_EQ(joyGetPosEx(16, &info), JOYERR_PARMS);
  EXPECT_EQ(joyGetPosEx(0, nullptr), JOYERR_PARMS);
  EXPECT_EQ(TakeJoystickReopenRequests(), 0u) << "a bad call asks for nothing";
}

TEST_F(InputDevicesTest, AnInstalledSourceTakesThePlaceOfTheDevicesForEveryReader) {
  InputSnapshot devices;
  devices.keys.set(VK_LEFT);
  devices.joysticks[0] = {true, 0, 0, 1};
  PublishInputSnapshot(devices);
  InputScript script;
  std::string error;
  // Script buttons count from 1, so Button2 is bit 1 and reads as 2 below. Only joystick 1 is
  // named, so joystick 0 must read as unplugged although the devices' snapshot has it.
  ASSERT_TRUE(script.Parse("1 Escape Joy1.Button2\n", error)) << error;
  InstallInputSource(&script);
  EXPECT_EQ(InstalledInputSource(), &script);
  // The script's line applies to frame 1, which starts with this call.
  InputFrameBegins();
  EXPECT_EQ(GetAsyncKeyState(0x1B), static_cast<SHORT>(0x8000));
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  JOYINFOEX info = Record();
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
  EXPECT_EQ(joyGetPosEx(1, &info), JOYERR_NOERROR);
  EXPECT_EQ(info.dwButtons, 2u);
  // The devices are not read meanwhile (no SDL is started here), nor asked
  // to reopen what the script does not hold.
  InputPublishDevices();
  // The failed read of joystick 0 above would have left a 1 here had it counted as a request to
  // the devices.
  EXPECT_EQ(TakeJoystickReopenRequests(), 0u);
  InstallInputSource(nullptr);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), static_cast<SHORT>(0x8000)) << "the devices' snapshot is back";
  EXPECT_EQ(GetAsyncKeyState(0x1B), 0);
}

TEST_F(InputDevicesTest, AReaderNeverSeesHalfASnapshot) {
  // The main thread publishes while a poller reads: each joystick record
  // and key set comes from one snapshot.
  constexpr int kRounds = 5000;
  std::thread publisher([] {
    for (int i = 1; i <= kRounds; ++i) {
      InputSnapshot s;
      // All three values are the same number, so a read that mixed two snapshots would show as a
      // difference.
      s.joysticks[0] = {true, static_cast<DWORD>(i), static_cast<DWORD>(i), static_cast<DWORD>(i)};
      PublishInputSnapshot(s);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    JOYINFOEX info = Record();
    // Until the first publish the joystick is absent, and such reads are skipped.
    if (joyGetPosEx(0, &info) != JOYERR_NOERROR) continue;
    ASSERT_EQ(info.dwXpos, info.dwYpos);
    ASSERT_EQ(info.dwXpos, info.dwButtons);
  }
  // Joining first makes the last published snapshot, number 5000, the one read below.
  publisher.join();
  JOYINFOEX last = Record();
  ASSERT_EQ(joyGetPosEx(0, &last), JOYERR_NOERROR);
  EXPECT_EQ(last.dwXpos, static_cast<DWORD>(kRounds));
}

}  // namespace
