#include "platform/video/frame_hash.h"

#include <xxhash.h>
// After xxhash.h: the library's entry that picks the widest vector unit at
// run time (the plain entry is its SSE2 build). Same hash on every machine.
#include <xxh_x86dispatch.h>

#include <immintrin.h>

#include <bit>
#include <cstddef>

namespace {

// The wide code leaves the vector registers' upper halves in use; the SSE2
// code that runs next (the whole rasteriser) would be slowed by a false
// dependency on them until they are cleared.
__attribute__((target("avx"))) void ClearUpperHalves() { _mm256_zeroupper(); }

std::uint64_t HashBytes(const void* bytes, std::size_t length) {
  const std::uint64_t hash = XXH3_64bits_dispatch(bytes, length);
  static const bool wide = __builtin_cpu_supports("avx");
  if (wide) ClearUpperHalves();
  return hash;
}

}  // namespace

// XXH3 64 over the pixels' bytes as they lie in memory: each pixel's four
// bytes, lowest first.
std::uint64_t HashFrame(const std::uint32_t* pixels, int width, int height) {
  static_assert(std::endian::native == std::endian::little, "pixels are hashed as little-endian bytes");
  if (!pixels || width <= 0 || height <= 0) return HashBytes(nullptr, 0);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return HashBytes(pixels, count * sizeof *pixels);
}
