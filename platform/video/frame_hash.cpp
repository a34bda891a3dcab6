#include "platform/video/frame_hash.h"

#include <xxhash.h>

#include <bit>
#include <cstddef>

// XXH3 64 over the pixels' bytes as they lie in memory: each pixel's four
// bytes, lowest first.
std::uint64_t HashFrame(const std::uint32_t* pixels, int width, int height) {
  static_assert(std::endian::native == std::endian::little, "pixels are hashed as little-endian bytes");
  if (!pixels || width <= 0 || height <= 0) return XXH3_64bits(nullptr, 0);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return XXH3_64bits(pixels, count * sizeof *pixels);
}
