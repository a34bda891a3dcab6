#include "core/input_state.h"

#include <algorithm>
#include <cstdint>

#include "core/checked_access.h"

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
  for (int i = 0; i < kDirListCount; ++i)
    if (CheckedAt(CheckedAt(vecDirRuns, i), 0).nPressed != 0) return i;
  return 0;
}

InputRunList& cInputState::KeyRuns(int key) {
  if (key < kDirListCount) return CheckedAt(vecDirRuns, key);
  return CheckedAt(vecButtonRuns, key - kDirListCount);
}

const InputRunList& cInputState::KeyRuns(int key) const { return const_cast<cInputState*>(this)->KeyRuns(key); }
