// The hash that names a frame in the automation's output and the tests.
#pragma once

#include <cstdint>

// A stable hash of a frame's pixels (XXH3 64 over their little-endian bytes).
std::uint64_t HashFrame(const std::uint32_t* pixels, int width, int height);
