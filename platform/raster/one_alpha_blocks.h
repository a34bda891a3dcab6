// Keyed 32-bit texels blended at one alpha onto a 32-bit target, sixteen at
// a time, in lanes as wide as the processor has: the translucent sprite's
// inner loop. Every width stores what the scalar blend stores. The wider
// ones are compiled for their own instruction sets, in files that include
// this header and one_alpha_wide.h only, so that no inline code built for
// them is shared with the rest.
#pragma once

#include <cstdint>

namespace raster_detail {

// The one alpha; what a texel's raw value takes on (its format's alpha) and
// what the target's format sets in every pixel it stores.
struct OneAlphaBlend {
  std::uint32_t alpha, add, dstOr;
};

// From the start of the row, whole blocks of sixteen texels whose alphas
// (of raw | add) are all 0 or 255: the opaque ones blend at the one alpha,
// the clear ones leave the pixel. Returns the pixels done, a multiple of
// sixteen: it stops at the first block with any other alpha, or where
// fewer than sixteen are left.
using OneAlphaBlocksFn = int (*)(std::uint8_t* dst, const std::uint8_t* src, int n, const OneAlphaBlend& blend);

enum class OneAlphaLanes { k128, k256, k512 };

#if defined(__x86_64__)
int OneAlphaBlocks256(std::uint8_t* dst, const std::uint8_t* src, int n, const OneAlphaBlend& blend);  // AVX2
int OneAlphaBlocks512(std::uint8_t* dst, const std::uint8_t* src, int n, const OneAlphaBlend& blend);  // AVX-512BW
#endif

}  // namespace raster_detail
