// The one-alpha blocks over lanes wider than 128 bits, for the files that
// build them with their own instruction sets (and include nothing else with
// inline code). W gives the lanes: V, its mask M, kPixels per vector, and
// the operations below.
//
// Each channel pair (texel, target) is weighed in one multiply-add of bytes,
// which takes one side unsigned and the other signed: the weights (alpha,
// 255 - alpha) are the unsigned side, the pixel bytes less 128 the signed
// one, and the 128 * 255 taken off comes back in the bias. The texel's
// alpha byte is weighed by 0, and the result's alpha takes alpha * alpha as
// its texel term through the bias instead. Then (x + 127) / 255 ==
// (x + 128) * 257 >> 16 for x <= 255 * 255 rounds as the scalar blend does.
#pragma once

#include <cstdint>

#include "platform/raster/one_alpha_blocks.h"

namespace raster_detail {

template <class W>
struct WideWeights {
  using V = typename W::V;
  V weights, bias, div, flip, add, dstOr;

  explicit WideWeights(const OneAlphaBlend& b)
      : weights(W::Splat64(Pairs(b.alpha))),
        bias(W::Splat64(Bias(b.alpha))),
        div(W::Splat16(257)),
        flip(W::Splat32(0x80808080u)),
        add(W::Splat32(b.add)),
        dstOr(W::Splat32(b.dstOr)) {}

  // Bytes (a, 255 - a) for blue, green and red, (0, 255 - a) for alpha.
  static std::uint64_t Pairs(std::uint32_t a) {
    const std::uint64_t pair = a | (255u - a) << 8;
    return pair | pair << 16 | pair << 32 | static_cast<std::uint64_t>(255u - a) << 56;
  }
  // x + 128 less the sum of products: 128 * 255 + 128 (2^15) in the colour
  // lanes, a * a + 128 * (255 - a) + 128 in the alpha lane. A negative sum
  // wraps, and the lane ends up holding x + 128 all the same.
  static std::uint64_t Bias(std::uint32_t a) {
    const std::uint64_t alpha = a * a + 128u * (255u - a) + 128u;
    return 0x0000800080008000ull | alpha << 48;
  }
};

template <class W>
[[gnu::always_inline]] inline typename W::V BlendAtOneAlpha(typename W::V s, typename W::V d, const WideWeights<W>& w) {
  using V = typename W::V;
  const V xs = W::Xor(s, w.flip), xd = W::Xor(d, w.flip);
  const V lo = W::MulHi16(W::Add16(W::MulAddBytes(w.weights, W::ZipLo8(xs, xd)), w.bias), w.div);
  const V hi = W::MulHi16(W::Add16(W::MulAddBytes(w.weights, W::ZipHi8(xs, xd)), w.bias), w.div);
  // An X8R8G8B8 target's byte 3 reaches its own result only, which the
  // format overwrites: it blends as it is.
  return W::Or(W::PackUs16(lo, hi), w.dstOr);
}

// Four vectors of texels, all opaque: every pixel is loaded before any is
// stored, since a load right behind a store to the same place in another
// page waits for it, and texture and target rows often lie so. False, with
// nothing stored, when one texel is not opaque.
template <class W>
[[gnu::always_inline]] inline bool OpaqueRun(std::uint8_t* p, const std::uint8_t* q, const WideWeights<W>& w) {
  using V = typename W::V;
  constexpr int kBytes = 4 * W::kPixels;
  V s[4], d[4];
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) s[k] = W::Load(q + kBytes * k);
  // The alpha bytes are all 255 when those of their AND are.
  if (!W::All(W::Opaque(W::Or(W::And(W::And(s[0], s[1]), W::And(s[2], s[3])), w.add)))) return false;
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) d[k] = W::Load(p + kBytes * k);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) W::Store(p + kBytes * k, BlendAtOneAlpha<W>(s[k], d[k], w));
  return true;
}

// One block of sixteen keyed texels; false, with nothing stored, when one
// is neither opaque nor clear.
template <class W>
[[gnu::always_inline]] inline bool KeyedBlock(std::uint8_t* p, const std::uint8_t* q, const WideWeights<W>& w) {
  using V = typename W::V;
  using M = typename W::M;
  constexpr int kVectors = 16 / W::kPixels, kBytes = 4 * W::kPixels;
  V s[kVectors];
  M opaque[kVectors];
  bool keyed = true;
#pragma GCC unroll 4
  for (int k = 0; k < kVectors; ++k) {
    s[k] = W::Load(q + kBytes * k);
    const V alpha = W::Or(s[k], w.add);
    opaque[k] = W::Opaque(alpha);
    keyed = keyed && W::Covers(opaque[k], W::Clear(alpha));
  }
  if (!keyed) return false;
#pragma GCC unroll 4
  for (int k = 0; k < kVectors; ++k) {
    if (W::None(opaque[k])) continue;
    const V d = W::Load(p + kBytes * k);
    W::StoreWhere(p + kBytes * k, opaque[k], BlendAtOneAlpha<W>(s[k], d, w), d);
  }
  return true;
}

template <class W>
int WideOneAlphaBlocks(std::uint8_t* dst, const std::uint8_t* src, int n, const OneAlphaBlend& blend) {
  constexpr int kRun = 4 * W::kPixels;
  const WideWeights<W> w(blend);
  int i = 0;
  while (i + 16 <= n) {
    if (i + kRun <= n && OpaqueRun<W>(dst + 4 * i, src + 4 * i, w)) {
      i += kRun;
    } else {
      if (!KeyedBlock<W>(dst + 4 * i, src + 4 * i, w)) break;
      i += 16;
    }
  }
  return i;
}

}  // namespace raster_detail
