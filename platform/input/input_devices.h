// The keyboard and joysticks as the game reads them: GetAsyncKeyState and
// joyGetPosEx. The main thread pumps SDL and publishes a snapshot of every
// key and joystick each time it pumps; the stand-ins read the latest snapshot
// under one lock, from whichever thread polls (the game or the pause thread).
// An installed source (the --input script, a test's fake) takes the place of
// the devices for every reader.
#pragma once

#include <array>
#include <cstdint>

#include "platform/input/joystick_limits.h"
#include "platform/input/virtual_keys.h"
#include "platform/win/wintypes.h"

using SHORT = std::int16_t;
using MMRESULT = UINT;

constexpr MMRESULT JOYERR_NOERROR = 0;
constexpr MMRESULT JOYERR_PARMS = 165;
constexpr MMRESULT JOYERR_UNPLUGGED = 167;
constexpr DWORD JOY_RETURNX = 0x01;
constexpr DWORD JOY_RETURNY = 0x02;
constexpr DWORD JOY_RETURNBUTTONS = 0x80;

struct JOYINFOEX {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos;
  DWORD dwYpos;
  DWORD dwZpos;
  DWORD dwRpos;
  DWORD dwUpos;
  DWORD dwVpos;
  DWORD dwButtons;
  DWORD dwButtonNumber;
  DWORD dwPOV;
  DWORD dwReserved1;
  DWORD dwReserved2;
};
static_assert(sizeof(JOYINFOEX) == 52);

// One joystick as last seen: axes 0..65535 (SDL's -32768..32767 plus 32768),
// buttons as a bit mask (button 1 is bit 0).
struct JoystickState {
  bool bPresent = false;
  DWORD dwXpos = kJoystickCentre;
  DWORD dwYpos = kJoystickCentre;
  DWORD dwButtons = 0;
  bool operator==(const JoystickState&) const = default;
};

struct InputSnapshot {
  VirtualKeySet keys;
  std::array<JoystickState, kMaxJoysticks> joysticks{};
};

// What the stand-ins read. Called from any thread; an implementation guards
// its own state.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual bool KeyHeld(int virtualKey) = 0;
  // False for an absent joystick.
  virtual bool ReadJoystick(UINT id, JoystickState& out) = 0;
  // The poller starts a new frame (once per frame, on the polling thread).
  virtual void FrameBegins() {}
};

// Null puts the devices back. The source must outlive its installation.
void InstallInputSource(InputSource* source);
InputSource* InstalledInputSource();  // null while the devices are read

// Held: the high bit (0x8000). Codes outside 0..255 are never held.
SHORT GetAsyncKeyState(int virtualKey);
// JOYERR_PARMS for a bad id, a null or wrongly sized record; JOYERR_UNPLUGGED
// for an absent joystick. Fills X, Y and the buttons.
MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info);

// Called by the frame's poll before it reads anything.
void InputFrameBegins();

// Main thread, after each SDL pump: reads the devices into the snapshot
// (nothing while a source is installed). Opens the joystick part of SDL on
// its first call.
void InputPublishDevices();
// Main thread, before SDL's events stop: closes the joysticks.
void InputDevicesQuit();

// The snapshot as the devices' source sees it (tests publish their own).
void PublishInputSnapshot(const InputSnapshot& snapshot);
// Ids that a reader found absent since the last call: the main thread tries
// to open them again at its next pump. Every id is asked for at the start.
std::uint32_t TakeJoystickReopenRequests();
