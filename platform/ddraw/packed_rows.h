// A cell of a packed picture through its colours in AVX2 lanes: eight pixels
// a step, each colour picked by permutes of the colours held in registers
// instead of a load a pixel. Built with -mavx2 in a file of its own and called
// only where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ddraw_detail {

// The most colours the permutes hold: eight registers of eight.
constexpr std::size_t kPermutedColours = 64;

// `rows` rows of `width` indexes (`fromPitch` apart) to 32-bit pixels
// (`toPitch` bytes apart).
struct PackedCell {
  std::uint8_t* to;
  std::size_t toPitch;
  const std::uint8_t* from;
  std::size_t fromPitch;
  int width, rows;
};

#if defined(__x86_64__)
// Stores what the one-pixel lookup stores; keyed, a colour equal to the key
// leaves the target's pixel. `count` is at most kPermutedColours and every
// index below it.
void PackedRowsAvx2(const PackedCell& cell, const std::uint32_t* colours, std::size_t count, bool keyed,
                    std::uint32_t key);
#endif

}  // namespace ddraw_detail
