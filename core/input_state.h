// The input of one player for the current frame: the held directions and
// buttons, a keypad-style direction code, the menus' repeat and press-once
// filters, and the two histories that the key sequences of flows read: a ring
// of the last 32 values per channel and the run lists. A run list keeps the
// last 32 runs of one key test (held or not, for how many frames), newest
// first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/input/joystick_limits.h"

struct JOYINFOEX;

struct InputRun {
  static constexpr int kStoredSize = 8;
  std::int32_t nPressed = 0;  // 0 or 1
  std::int32_t nFrames = 0;   // saturates at INT32_MAX
  bool operator==(const InputRun&) const = default;
};

// Always exactly kRunCount runs: a change of state drops the oldest one.
struct InputRunList : std::vector<InputRun> {
  static constexpr int kStoredSize = 16;  // a vector in the 32-bit layout
  static constexpr int kRunCount = 32;
  InputRunList() : std::vector<InputRun>(kRunCount) {}
};

struct cInputState {
  // The whole input state in the 32-bit layout (devices, repeat and the
  // history rings included).
  static constexpr int kStoredSize = 880;
  // Direction bits 1 left, 2 right, 4 up, 8 down; button bit i - 1 for button i.
  static constexpr std::uint16_t kLeft = 1, kRight = 2, kUp = 4, kDown = 8;
  // Direction lists: 0 none, 1 left, 2 right, 3 up, 4 down, 5 up-left,
  // 6 down-left, 7 up-right, 8 down-right, 9 any direction.
  static constexpr int kDirListCount = 10;
  // Button lists: 0 none, 1..8 that button held.
  static constexpr int kButtonListCount = 9;
  // Keys 0..9 are the direction lists, 10..18 the button lists.
  static constexpr int kKeyCount = kDirListCount + kButtonListCount;

  static constexpr int kButtonCount = 8;
  static constexpr int kHistoryLength = 32;

  // One entry of a history ring: a value and the frames it has lasted.
  struct HistoryEntry {
    std::uint16_t nValue = 0;
    std::int32_t nFrames = 0;
    bool operator==(const HistoryEntry&) const = default;
  };
  using HistoryRing = std::array<HistoryEntry, kHistoryLength>;

  // Whether a joystick answered its last read, and how many frames an absent
  // one waits before it is read again. Kept per joystick, so that one
  // unplugged joystick does not make another count as absent.
  struct JoystickRetry {
    std::int32_t bPresent = 0;
    std::int32_t nCountdown = 0;
    bool operator==(const JoystickRetry&) const = default;
  };

  std::uint16_t nDirBits = 0;
  std::uint16_t nButtonBits = 0;
  // Raw direction bits of this frame in bits 0-3, of the frames before above.
  std::uint16_t nRepeatWord = 0;
  // Channel 0 direction bits, channel 1 button bits; heads index the newest.
  std::array<HistoryRing, 2> rings{};
  std::array<int, 2> nRingHeads{};
  std::vector<InputRunList> vecDirRuns = std::vector<InputRunList>(kDirListCount);
  std::vector<InputRunList> vecButtonRuns = std::vector<InputRunList>(kButtonListCount);
  int nDirCode = 0;  // 1..9, 5 when no direction
  int nHoldH = 0;    // frames the horizontal pair has stayed unchanged
  int nHoldV = 0;
  int nRepeatDelay = 0;
  int nRepeatInterval = 0;
  int bLatch = 0;
  std::array<std::uint16_t, kButtonCount> wButtonMasks{};  // joystick button i gives button bit i
  std::array<JoystickRetry, kMaxJoysticks> joysticks{};

  // The fixed mapping (use flag clear): joystick `joystick` with flags bit 0,
  // the keyboard's arrows and Z X C V A S D F with bit 1, the keyboard taking
  // over what the joystick did not give. 0 when the use flag is set.
  int PollJoystick(int joystick, int flags, int retryFrames);
  // The configured mapping (use flag set): every configured joystick, then
  // the entries; left wins over right and up over down. 0 when the use flag
  // is clear.
  int PollInputDevices(int players, int retryFrames);
  // Axis codes 256 X <= 10000, 512 X >= 55535, 1024 Y <= 10000,
  // 2048 Y >= 55535; any other code is false.
  static bool AxisTest(const JOYINFOEX& joystick, int code);

  // Menus: a direction is seen on its first frame, then once the hold
  // reaches the delay on every multiple of the interval.
  void SetKeyRepeat(int delay, int interval);
  void UpdateKeyRepeat();
  // Press-once: a masked button is reported on the frame it is pressed and
  // no masked button again until all are released (mask 0: all eight).
  void LatchButtons(std::uint16_t mask);
  void ClearDirection();  // no direction, code 5
  void ClearButtons();
  void SetButtonMasks();

  // Once per frame, both channels: the value lengthens the newest entry or
  // starts a new one.
  void RecordHistory();
  // The value the channel had `framesBack` frames ago (0: this frame); past
  // the oldest entry, the entry reached after 32 steps back.
  std::uint16_t HistoryValue(int channel, int framesBack) const;
  void ClearHistory();

  // Once per frame: every list takes this frame's bits.
  void UpdateRunLists();
  // state = (value & test) != 0 in mask mode, else value == test; a state
  // equal to the newest run's lengthens it, another starts a new run.
  static void UpdateRunList(InputRunList& list, std::uint16_t value, std::uint16_t test, int maskMode);
  // Every list back to kRunCount runs {0, 0}.
  void NormalizeRunLists();
  // The index 0..9 of the first direction list whose newest run is pressed,
  // 0 when none: the direction a flow records when its trigger starts it.
  int ActiveDirCode() const;

  // Key 0..18 as a key condition names it (checked).
  InputRunList& KeyRuns(int key);
  const InputRunList& KeyRuns(int key) const;

 private:
  // Reads a joystick when it is present or its countdown has run out;
  // false (and the countdown drops) while it waits.
  bool ReadJoystick(int joystick, JOYINFOEX& info, int retryFrames);
};

// Keypad code of direction bits: 4 left, else 6 right, else 5; then -3 up,
// else +3 down.
int GetDirectionCode(std::uint16_t dirBits);

// The input states of the pads; the frame driver polls element 0.
extern std::vector<cInputState> g_Input;

// The frame driver's poll of input state 0 (checked): the configured
// mapping with (1, 60) when the key configuration says so, else the fixed
// one with (0, 3, 60). The devices' frame begins first, and the observer
// sees the result.
void PollFrameInput(std::vector<cInputState>& inputs);
// Sees every frame's polled state on the polling thread (the automation's
// input report); null removes it.
void SetInputPollObserver(void (*observer)(const cInputState& input));
