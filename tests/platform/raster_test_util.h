// What the raster tests share: every surface format and a tiny deterministic
// generator for the fast-path comparisons.
#pragma once

#include <cstdint>

#include "platform/raster/raster.h"

namespace raster_test {

constexpr RasterFormat kAllFormats[] = {RasterFormat::I8, RasterFormat::R5G6B5, RasterFormat::A1R5G5B5,
                                        RasterFormat::X8R8G8B8, RasterFormat::A8R8G8B8};

struct Lcg {
  std::uint32_t state;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8 ^ state << 16;
  }
};

}  // namespace raster_test
