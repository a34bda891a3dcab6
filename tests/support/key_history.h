// Builds an input history for run-list and key-sequence tests: each hold is
// fed frame by frame through cInputState::UpdateRunLists, oldest first, so
// the lists come out exactly as play would leave them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/input_state.h"

struct KeyHold {
  std::uint16_t nDirBits = 0;
  std::uint16_t nButtonBits = 0;
  int nFrames = 1;
};

inline void FeedKeys(cInputState& input, const std::vector<KeyHold>& holds) {
  for (const KeyHold& hold : holds) {
    input.nDirBits = hold.nDirBits;
    input.nButtonBits = hold.nButtonBits;
    for (int f = 0; f < hold.nFrames; ++f) input.UpdateRunLists();
  }
}

inline cInputState KeyHistory(const std::vector<KeyHold>& holds) {
  cInputState input;
  FeedKeys(input, holds);
  return input;
}

// A hold of directions only, or of buttons only.
inline KeyHold Dirs(std::uint16_t bits, int frames) { return {bits, 0, frames}; }
inline KeyHold Buttons(std::uint16_t bits, int frames) { return {0, bits, frames}; }
