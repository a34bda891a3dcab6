/*
 * Turns keyboard and joystick readings into direction bits, button bits and a direction code, and
 * keeps a history of the bits. PollFrameInput picks one of two mappings by the use flag of
 * g_KeyConfig, and either one overwrites the bits of the state. The later steps work on those bits
 * as they stand: UpdateKeyRepeat and LatchButtons take held bits out of them, RecordHistory and
 * UpdateRunLists record them. The poll must therefore come first in a frame, and a filter called
 * before the recording makes a held key look released there.
 */
#include "core/input_state.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

#include "core/checked_access.h"
#include "core/key_config.h"
#include "platform/input/input_devices.h"
#include "platform/input/joystick_limits.h"

std::vector<cInputState> g_Input(1);

namespace {

struct RunListTest {
  std::uint16_t nTest;
  int bMask;
};

// Exact combinations, except "any direction", which takes any of the four.
constexpr RunListTest kDirTests[cInputState::kDirListCount] = {
    {0, 0}, {1, 0}, {2, 0}, {4, 0}, {8, 0}, {5, 0}, {9, 0}, {6, 0}, {10, 0}, {15, 1},
};

// "No button" is exact; buttons 1..8 each test their own bit.
constexpr RunListTest kButtonTests[cInputState::kButtonListCount] = {
    {0, 0}, {1 << 0, 1}, {1 << 1, 1}, {1 << 2, 1}, {1 << 3, 1}, {1 << 4, 1}, {1 << 5, 1}, {1 << 6, 1}, {1 << 7, 1},
};

constexpr DWORD kAxisLow = 10000, kAxisHigh = 55535;
constexpr int kKeyboardButtons[cInputState::kButtonCount] = {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};

// The steps add up from the centre code 5: left and up give 5 - 1 - 3 = 1, left and right give 5 -
// 1 + 1 = 5.
struct ArrowKey {
  int nVirtualKey;
  std::uint16_t wBit;
  int nCodeStep;
};
constexpr ArrowKey kArrowKeys[] = {
    {VK_LEFT, cInputState::kLeft, -1},
    {VK_RIGHT, cInputState::kRight, 1},
    {VK_UP, cInputState::kUp, -3},
    {VK_DOWN, cInputState::kDown, 3},
};

std::atomic<void (*)(const cInputState&)> pollObserver{nullptr};

bool KeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

// The fixed mapping's joystick: left before right, up before down.
std::uint16_t JoystickDirections(const JOYINFOEX& info) {
  std::uint16_t bits = 0;
  if (info.dwXpos <= kAxisLow)
    bits |= cInputState::kLeft;
  else if (info.dwXpos >= kAxisHigh)
    bits |= cInputState::kRight;
  if (info.dwYpos <= kAxisLow)
    bits |= cInputState::kUp;
  else if (info.dwYpos >= kAxisHigh)
    bits |= cInputState::kDown;
  return bits;
}

std::uint16_t JoystickButtons(const JOYINFOEX& info,
                              const std::array<std::uint16_t, cInputState::kButtonCount>& masks) {
  std::uint16_t bits = 0;
  for (int i = 0; i < cInputState::kButtonCount; ++i)
    if (info.dwButtons & masks[static_cast<std::size_t>(i)]) bits |= static_cast<std::uint16_t>(1u << i);
  return bits;
}

std::uint16_t KeyboardButtons() {
  std::uint16_t bits = 0;
  for (int i = 0; i < cInputState::kButtonCount; ++i)
    if (KeyDown(kKeyboardButtons[i])) bits |= static_cast<std::uint16_t>(1u << i);
  return bits;
}

void CountFrame(std::int32_t& frames) {
  if (frames < INT32_MAX) ++frames;
}

// The menus' repeat for one pair of direction bits: a change shows at once
// and restarts the count; a hold shows at the delay and every interval after.
void RepeatPair(std::uint16_t& dirBits, std::uint16_t word, std::uint16_t pair, int& hold, int delay, int interval) {
  // The low four bits are this frame, the next four the frame before. A change of either key in
  // the pair counts, so going from left to left plus right also shows at once.
  if ((word & pair) != ((word >> 4) & pair)) {
    hold = 0;
    return;
  }
  // With delay 10 and interval 4 a hold shows at 12, 16 and 20: the interval counts from the
  // press, not from the delay.
  if (hold < INT_MAX) ++hold;
  // A zero interval repeats on every frame past the delay.
  const bool due = hold >= delay && (interval <= 0 || hold % interval == 0);
  if (!due) dirBits = static_cast<std::uint16_t>(dirBits & ~pair);
}

template <int N>
void UpdateGroup(std::vector<InputRunList>& lists, std::uint16_t bits, const RunListTest (&tests)[N]) {
  for (int i = 0; i < N; ++i) cInputState::UpdateRunList(CheckedAt(lists, i), bits, tests[i].nTest, tests[i].bMask);
}

}  // namespace

void cInputState::UpdateRunLists() {
  UpdateGroup(vecDirRuns, nDirBits, kDirTests);
  UpdateGroup(vecButtonRuns, nButtonBits, kButtonTests);
}

void cInputState::UpdateRunList(InputRunList& list, std::uint16_t value, std::uint16_t test, int maskMode) {
  const std::int32_t state = maskMode ? (value & test) != 0 : value == test;
  if (list.empty()) {
    list.push_back({state, 1});
    return;
  }
  InputRun& newest = list.front();
  if (state == newest.nPressed) {
    if (newest.nFrames < INT32_MAX) ++newest.nFrames;
    return;
  }
  // The oldest run goes; the list keeps its length.
  std::rotate(list.rbegin(), list.rbegin() + 1, list.rend());
  list.front() = {state, 1};
}

void cInputState::NormalizeRunLists() {
  for (auto* group : {&vecDirRuns, &vecButtonRuns})
    for (InputRunList& list : *group) list.assign(InputRunList::kRunCount, InputRun{});
}

int cInputState::ActiveDirCode() const {
  // Exact lists come before "any direction": up and left (bits 5) press lists 5 and 9 and give 5,
  // while left, right and up (bits 7) match no exact list and give 9.
  for (int i = 0; i < kDirListCount; ++i)
    if (CheckedAt(CheckedAt(vecDirRuns, i), 0).nPressed != 0) return i;
  return 0;
}

InputRunList& cInputState::KeyRuns(int key) {
  if (key < kDirListCount) return CheckedAt(vecDirRuns, key);
  return CheckedAt(vecButtonRuns, key - kDirListCount);
}

const InputRunList& cInputState::KeyRuns(int key) const { return const_cast<cInputState*>(this)->KeyRuns(key); }

void cInputState::SetKeyRepeat(int delay, int interval) {
  nRepeatDelay = delay;
  nRepeatInterval = interval;
}

void cInputState::UpdateKeyRepeat() {
  // The raw bits enter the word before RepeatPair hides any; hidden bits in it would look like a
  // release and restart the count. nDirCode is not filtered.
  nRepeatWord = static_cast<std::uint16_t>(nRepeatWord << 4 | nDirBits);
  RepeatPair(nDirBits, nRepeatWord, kLeft | kRight, nHoldH, nRepeatDelay, nRepeatInterval);
  RepeatPair(nDirBits, nRepeatWord, kUp | kDown, nHoldV, nRepeatDelay, nRepeatInterval);
}

// With one masked button held for three frames, the first sets bLatch and returns with the bits
// intact, the next two clear them, and the first frame without it resets bLatch. Buttons that go
// down on the same frame are all reported; one pressed while another is held is swallowed. The
// single bLatch is shared by all masks.
void cInputState::LatchButtons(std::uint16_t mask) {
  if (mask == 0) mask = (1u << kButtonCount) - 1;
  const bool heldAtStart = (nButtonBits & mask) != 0;
  for (int i = 0; i < kButtonCount; ++i) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
    if (!(mask & bit) || !(nButtonBits & bit)) continue;
    if (!bLatch) {
      bLatch = 1;  // this frame reports what is held
      return;
    }
    nButtonBits = static_cast<std::uint16_t>(nButtonBits & ~bit);
  }
  // Remembered from before the loop, which has cleared the very bits a new test would look at.
  if (heldAtStart)
    nButtonBits = static_cast<std::uint16_t>(nButtonBits & ~mask);
  else
    bLatch = 0;
}

void cInputState::ClearDirection() {
  nDirBits = 0;
  nDirCode = 5;
}

void cInputState::ClearButtons() { nButtonBits = 0; }

// Until this runs the masks are all zero and a joystick gives PollJoystick no buttons.
void cInputState::SetButtonMasks() {
  for (int i = 0; i < kButtonCount; ++i) wButtonMasks[i] = static_cast<std::uint16_t>(1u << i);
}

void cInputState::RecordHistory() {
  const std::uint16_t values[2] = {nDirBits, nButtonBits};
  for (int c = 0; c < 2; ++c) {
    HistoryEntry& newest = rings[c][nRingHeads[c]];
    if (newest.nValue == values[c]) {
      CountFrame(newest.nFrames);
      continue;
    }
    nRingHeads[c] = (nRingHeads[c] + 1) % kHistoryLength;
    rings[c][nRingHeads[c]] = {values[c], 1};
  }
}

std::uint16_t cInputState::HistoryValue(int channel, int framesBack) const {
  if (channel < 0 || channel > 1) return 0;
  const HistoryRing& ring = rings[channel];
  int at = nRingHeads[channel];
  // Counts this frame too, in 64 bits so that the largest framesBack does not overflow. With a
  // newest entry of 3 frames and one of 5 before it, framesBack 4 starts at 5, passes the 3 and
  // stops in the older entry with 2 left.
  std::int64_t remaining = std::int64_t{framesBack} + 1;
  for (int step = 0; step < kHistoryLength && ring[at].nFrames < remaining; ++step) {
    remaining -= ring[at].nFrames;
    at = (at + kHistoryLength - 1) % kHistoryLength;
  }
  return ring[at].nValue;
}

void cInputState::ClearHistory() {
  rings = {};
  nRingHeads = {};
}

bool cInputState::AxisTest(const JOYINFOEX& joystick, int code) {
  switch (code) {
    case cKeyConfig::kAxisLeft: return joystick.dwXpos <= kAxisLow;
    case cKeyConfig::kAxisRight: return joystick.dwXpos >= kAxisHigh;
    case cKeyConfig::kAxisUp: return joystick.dwYpos <= kAxisLow;
    case cKeyConfig::kAxisDown: return joystick.dwYpos >= kAxisHigh;
    default: return false;
  }
}

bool cInputState::ReadJoystick(int joystick, JOYINFOEX& info, int retryFrames) {
  if (joystick < 0 || joystick >= kMaxJoysticks) return false;
  JoystickRetry& r = joysticks[static_cast<std::size_t>(joystick)];
  // A joystick that failed is left alone for the countdown, which drops once per call. With
  // retryFrames 60 that is 120 calls, and the 121st asks the device again. info is not filled on
  // this path.
  if (!r.bPresent && r.nCountdown > 0) {
    --r.nCountdown;
    return false;
  }
  info = JOYINFOEX{};
  info.dwSize = sizeof(JOYINFOEX);
  info.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
  if (joyGetPosEx(static_cast<UINT>(joystick), &info) != JOYERR_NOERROR) {
    r = {0, 2 * retryFrames};
    return false;
  }
  r.bPresent = 1;
  return true;
}

int cInputState::PollJoystick(int joystick, int flags, int retryFrames) {
  if (g_KeyConfig.bUseConfig) return 0;
  bool joyDirection = false, joyButtons = false;
  JOYINFOEX info;
  if ((flags & 1) && ReadJoystick(joystick, info, retryFrames)) {
    nDirBits = JoystickDirections(info);
    nDirCode = GetDirectionCode(nDirBits);
    nButtonBits = JoystickButtons(info, wButtonMasks);
    // Direction and buttons are judged apart: a pushed stick without buttons still leaves the
    // buttons to the keyboard.
    joyDirection = nDirCode != 5;
    joyButtons = nButtonBits != 0;
  }
  if (!(flags & 2)) return 1;
  if (!joyDirection) {
    // Opposite keys together cancel in the code; both bits stay.
    ClearDirection();
    for (const ArrowKey& a : kArrowKeys)
      if (KeyDown(a.nVirtualKey)) nDirBits |= a.wBit, nDirCode += a.nCodeStep;
  }
  if (!joyButtons) nButtonBits = KeyboardButtons();
  return 1;
}

int cInputState::PollInputDevices(int players, int retryFrames) {
  const cKeyConfig& config = g_KeyConfig;
  if (!config.bUseConfig) return 0;
  const int joystickCount = std::clamp(config.nJoystickCount, 0, kMaxJoysticks);
  std::array<JOYINFOEX, kMaxJoysticks> infos{};
  std::array<bool, kMaxJoysticks> read{};
  // Each joystick is read once, before the entries, so all entries on it see the same reading and
  // its countdown drops once per poll.
  for (int j = 0; j < joystickCount; ++j) read[j] = ReadJoystick(j, infos[j], retryFrames);
  // An entry no device has is never held.
  auto held = [&](const cKeyConfigEntry& e) {
    if (e.nDevice == cKeyConfig::kKeyboard) return KeyDown(e.wCode);
    if (e.nDevice < 0 || e.nDevice >= joystickCount || !read[e.nDevice]) return false;
    const JOYINFOEX& info = infos[e.nDevice];
    // A code is tried both ways: 256 is held by X at most 10000 and also by the joystick button of
    // bit 8.
    return AxisTest(info, e.wCode) || (e.wCode & info.dwButtons) != 0;
  };
  const int entries = std::clamp(config.nEntryCount, cKeyConfig::kMinEntries, cKeyConfig::kMaxEntries);
  // The configuration holds one player's entries.
  for (int player = 0; player < players; ++player) {
    ClearDirection();
    nButtonBits = 0;
    if (held(config.entries[0]))
      nDirBits |= kLeft;
    else if (held(config.entries[1]))
      nDirBits |= kRight;
    if (held(config.entries[2]))
      nDirBits |= kUp;
    else if (held(config.entries[3]))
      nDirBits |= kDown;
    nDirCode = GetDirectionCode(nDirBits);
    // Entries 4 to 11 give button bits 0 to 7; with six entries only bits 0 and 1 can be set.
    for (int j = 0; j + 4 < entries; ++j)
      if (held(config.entries[static_cast<std::size_t>(4 + j)])) nButtonBits |= static_cast<std::uint16_t>(1u << j);
  }
  return 1;
}

int GetDirectionCode(std::uint16_t dirBits) {
  // Up is the row 1 to 3: up and right give 6 - 3 = 3, down and left 4 + 3 = 7.
  int code = dirBits & cInputState::kLeft ? 4 : dirBits & cInputState::kRight ? 6 : 5;
  if (dirBits & cInputState::kUp)
    code -= 3;
  else if (dirBits & cInputState::kDown)
    code += 3;
  return code;
}

void PollFrameInput(std::vector<cInputState>& inputs) {
  InputFrameBegins();
  cInputState& input = CheckedAt(inputs, 0);
  if (g_KeyConfig.bUseConfig)
    input.PollInputDevices(1, 60);
  else
    input.PollJoystick(0, 3, 60);
  // The pointer is loaded once, so clearing it on another thread cannot turn it null between test
  // and call. The observer sees the bits before any repeat or latch filter.
  if (auto observer = pollObserver.load()) observer(input);
}

void SetInputPollObserver(void (*observer)(const cInputState& input)) { pollObserver.store(observer); }
