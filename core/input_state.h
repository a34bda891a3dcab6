// The input of one player for the current frame: the held directions and
// buttons, and the run lists that the key sequences of flows read. A run list
// keeps the last 32 runs of one key test (held or not, for how many frames),
// newest first.
#pragma once

#include <cstdint>
#include <vector>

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

  std::uint16_t nDirBits = 0;
  std::uint16_t nButtonBits = 0;
  std::vector<InputRunList> vecDirRuns = std::vector<InputRunList>(kDirListCount);
  std::vector<InputRunList> vecButtonRuns = std::vector<InputRunList>(kButtonListCount);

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
};
