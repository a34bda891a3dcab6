// The keyboard and joysticks played from a script (the --input option): for
// each frame the keys and joystick parts held, one line per frame range:
//
//   # frames    held
//   120-180     Right Z
//   200         Escape
//   300-359     Joy0.Left Joy0.Button1
//
// Frames are counted as the game polls them, the first poll being frame 1;
// overlapping lines add up; a frame no line names holds nothing. A joystick
// the script names anywhere is present for the whole run, centred while
// nothing of it is held (Left wins over Right, Up over Down); the others are
// absent. Key names as VirtualKeyByName takes them; "#" starts a comment.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_devices.h"

class InputScript final : public InputSource {
 public:
  // False with "line N: reason" for the first malformed line.
  bool Parse(std::string_view text, std::string& error);

  bool KeyHeld(int virtualKey) override;
  bool ReadJoystick(UINT id, JoystickState& out) override;
  // The next frame's keys become the held ones; the sink hears every key
  // that goes down or up with it.
  void FrameBegins() override;

  // WM_KEYDOWN or WM_KEYUP with the key's code, on the polling thread.
  void SetKeyMessageSink(std::function<void(UINT message, int virtualKey)> sink);
  // Frames begun so far.
  int Frame() const;
  // What the script holds on a frame.
  InputSnapshot SnapshotAt(int frame) const;

 private:
  struct JoystickHold {
    unsigned nDirections = 0;  // 1 left, 2 right, 4 up, 8 down
    DWORD dwButtons = 0;
  };
  struct Span {
    int nFirst = 0;
    int nLast = 0;
    VirtualKeySet keys;
    JoystickHold joysticks[kMaxJoysticks];
  };
  bool ParseLine(std::string_view line, std::string& error);

  std::vector<Span> m_Spans;
  std::uint32_t m_dwNamedJoysticks = 0;
  std::function<void(UINT, int)> m_KeyMessageSink;
  mutable std::mutex m_Mutex;  // the frame and its held keys, read from any thread
  int m_nFrame = 0;
  InputSnapshot m_Held;
};
