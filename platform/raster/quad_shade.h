// The stage-0 combiner, the source-alpha blend and the span kernels of the
// quad rasterizer. Every kernel stores what Put stores, so the fast kernels
// and the general one give identical results; they differ in how much of the
// combiner they can skip and in how many pixels they take at once (the
// vector kernels, on raster_simd.h, and the translucent sprite's blocks in
// wider lanes, on one_alpha_blocks.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/raster/one_alpha_blocks.h"
#include "platform/raster/raster_pixel.h"
#include "platform/raster/raster_rows.h"
#include "platform/raster/raster_simd.h"

namespace raster_detail {

// The stage with its operations normalised (unknown operations act as
// DISABLE) and its constants.
struct Combiner {
  std::uint32_t colorOp = kTexOpDisable;
  std::uint32_t alphaOp = kTexOpDisable;
  std::uint32_t colorArg1 = kTexArgTexture, colorArg2 = kTexArgDiffuse;
  std::uint32_t alphaArg1 = kTexArgTexture, alphaArg2 = kTexArgDiffuse;
  std::uint32_t diffuse = 0xFFFFFFFFu;
  std::uint32_t tfactor = 0xFFFFFFFFu;
};

// CURRENT is the diffuse colour on stage 0, and so is any argument we do
// not draw with.
inline std::uint32_t PickArg(std::uint32_t arg, std::uint32_t texel, const Combiner& c) {
  if (arg == kTexArgTexture) return texel;
  return arg == kTexArgTFactor ? c.tfactor : c.diffuse;
}

inline std::uint32_t RoundDiv255(std::uint32_t x) { return (x + 127u) / 255u; }

// One 8-bit channel of an operation; f is the texture factor's alpha.
inline std::uint32_t CombineChannel(std::uint32_t op, std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  switch (op) {
    case kTexOpSelectArg1: return a;
    case kTexOpSelectArg2: return b;
    case kTexOpModulate: return RoundDiv255(a * b);
    case kTexOpAdd: return std::min(a + b, 255u);
    case kTexOpSubtract: return a > b ? a - b : 0u;
    case kTexOpBlendFactorAlpha: return RoundDiv255(a * f + b * (255u - f));
    default: return b;
  }
}

inline std::uint32_t Combine(const Combiner& c, std::uint32_t texel) {
  const std::uint32_t f = c.tfactor >> 24;
  std::uint32_t rgb = c.diffuse & 0xFFFFFFu;
  if (c.colorOp != kTexOpDisable) {
    const std::uint32_t x1 = PickArg(c.colorArg1, texel, c), x2 = PickArg(c.colorArg2, texel, c);
    rgb = 0;
    for (int shift = 0; shift < 24; shift += 8)
      rgb |= CombineChannel(c.colorOp, (x1 >> shift) & 255u, (x2 >> shift) & 255u, f) << shift;
  }
  std::uint32_t alpha = c.diffuse >> 24;
  if (c.alphaOp != kTexOpDisable)
    alpha = CombineChannel(c.alphaOp, PickArg(c.alphaArg1, texel, c) >> 24, PickArg(c.alphaArg2, texel, c) >> 24, f);
  return alpha << 24 | rgb;
}

// The four channels spread into 16-bit lanes (B, R, G, A from the bottom),
// so one 64-bit multiply weighs all of them at once.
inline std::uint64_t Spread(std::uint32_t p) {
  return (p & 0x00FF00FFu) | static_cast<std::uint64_t>(p & 0xFF00FF00u) << 24;
}
inline std::uint32_t Pack(std::uint64_t lanes) {
  return static_cast<std::uint32_t>(lanes & 0x00FF00FFu) | static_cast<std::uint32_t>((lanes >> 24) & 0xFF00FF00u);
}

// (x + 127) / 255 in every lane, exact for x <= 255 * 255.
inline std::uint64_t LanesDiv255(std::uint64_t x) {
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
  x += 0x007F007F007F007Full;
  return ((x + ((x >> 8) & kLow) + 0x0001000100010001ull) >> 8) & kLow;
}

// SRCALPHA / INVSRCALPHA on all four channels, so the destination alpha
// becomes a*a + dstA*(1-a).
inline std::uint32_t BlendArgb(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t a = src >> 24;
  return Pack(LanesDiv255(Spread(src) * a + Spread(dst) * (255u - a)));
}

// Stores one shaded pixel. Alpha 0 leaves the pixel as it is; alpha 255
// equals the blend's result, so it stores without reading.
template <RasterFormat D, bool Blend>
inline void Put(std::uint8_t* p, std::uint32_t src) {
  using T = Px<D>;
  if constexpr (Blend) {
    const std::uint32_t a = src >> 24;
    if (a == 0) return;
    if (a != 255) src = BlendArgb(src, T::ToArgb(Load<T::kBytes>(p)));
  }
  Store<T::kBytes>(p, T::FromArgb(src));
}

// Every channel of the result depends on the same channel of the texel
// only (the other arguments are constants), so a draw's combiner is four
// 256-entry tables.
struct ChannelTables {
  std::uint8_t a[256], r[256], g[256], b[256];

  void Build(const Combiner& c) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      const std::uint32_t out = Combine(c, v * 0x01010101u);
      a[v] = static_cast<std::uint8_t>(out >> 24);
      r[v] = static_cast<std::uint8_t>(out >> 16);
      g[v] = static_cast<std::uint8_t>(out >> 8);
      b[v] = static_cast<std::uint8_t>(out);
    }
  }
  // The alpha table alone (all TexelAlphaTable reads): it depends on the
  // alpha operation, its arguments and the two constants' alphas only, so
  // draw after draw of one sprite state takes it from the last one made.
  void BuildAlpha(const Combiner& c) {
    struct Key {
      std::uint32_t op, arg1, arg2, diffuse, tfactor;
      bool operator==(const Key&) const = default;
    };
    thread_local Key last{~0u, 0, 0, 0, 0};
    thread_local std::uint8_t table[256];
    const Key key{c.alphaOp, c.alphaArg1, c.alphaArg2, c.diffuse >> 24, c.tfactor >> 24};
    if (!(key == last)) {
      const std::uint32_t f = c.tfactor >> 24;
      for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t texel = v << 24;
        table[v] = static_cast<std::uint8_t>(
            CombineChannel(c.alphaOp, PickArg(c.alphaArg1, texel, c) >> 24, PickArg(c.alphaArg2, texel, c) >> 24, f));
      }
      last = key;
    }
    std::memcpy(a, table, sizeof a);
  }
  std::uint32_t Map(std::uint32_t t) const {
    return static_cast<std::uint32_t>(a[t >> 24]) << 24 | static_cast<std::uint32_t>(r[(t >> 16) & 255]) << 16 |
           static_cast<std::uint32_t>(g[(t >> 8) & 255]) << 8 | b[t & 255];
  }
};

// What the kernels need besides the texels: the combiner (and its tables),
// and for the constant kernels the colour (or the alpha in its top byte).
struct Shade {
  Combiner comb;
  std::uint32_t constant = 0;
  ChannelTables tables;
};

// Texel: the texel as it is; TexelConstAlpha: its colour with a constant
// alpha; TexelAlphaTable: its colour with the alpha table; Const: no texel;
// Tables: any stage through the tables; Reference: the combiner per pixel,
// the path the others are checked against.
enum class Kernel { Texel, TexelConstAlpha, TexelAlphaTable, Const, Tables, Reference };

template <Kernel K>
inline std::uint32_t Source(std::uint32_t t, const Shade& shade) {
  if constexpr (K == Kernel::Texel) return t;
  if constexpr (K == Kernel::TexelConstAlpha) return (t & 0xFFFFFFu) | shade.constant;
  if constexpr (K == Kernel::TexelAlphaTable)
    return (t & 0xFFFFFFu) | static_cast<std::uint32_t>(shade.tables.a[t >> 24]) << 24;
  if constexpr (K == Kernel::Tables) return shade.tables.Map(t);
  if constexpr (K == Kernel::Reference) return Combine(shade.comb, t);
  return shade.constant;
}

using SpanFn = void (*)(std::uint8_t* dst, const std::uint32_t* tex, int n, const Shade& shade);

// --- vector kernels ----------------------------------------------------------
// Each stores exactly what Put stores, pixel for pixel; the last pixels of
// a row that fill no whole vector go through Put (or the scalar blend).

using L = raster_simd::Lanes;
using V = L::V;

// Sources staged for the vector kernels (and texels fetched for the span
// kernels), a piece at a time.
constexpr int kStage = 256;

// A 32-bit texel's source pixel as (raw & keep) | add: TexelConstAlpha swaps
// the alpha for the constant, Texel adds what the format's ToArgb adds.
struct TexelBits {
  std::uint32_t keep, add;
};

template <Kernel K>
TexelBits BitsFor(std::uint32_t formatAlpha, const Shade& shade) {
  if constexpr (K == Kernel::TexelConstAlpha) return {0x00FFFFFFu, shade.constant};
  return {~0u, formatAlpha};
}

// The pixels after the last whole vector, apart so that the vector loop
// keeps its registers.
template <RasterFormat D, bool Blend>
[[gnu::noinline]] void Row32Tail(std::uint8_t* dst, const std::uint8_t* src, int n, TexelBits bits) {
  for (int i = 0; i < n; ++i) Put<D, Blend>(dst + 4 * i, (Load<4>(src + 4 * i) & bits.keep) | bits.add);
}

// Put<D, true> of four source pixels of any alpha: clear ones leave the
// pixel, the rest blend (a blend at alpha 255 gives the source itself, so
// a group with no partial alpha only selects).
template <RasterFormat D>
[[gnu::always_inline]] inline void BlendGroup(std::uint8_t* p, V s) {
  const V dstOr = L::Splat32(Px<D>::FromArgb(0));
  const V alpha = L::Shr32(s, 24);
  const V clear = L::Eq32(alpha, L::Splat32(0));
  const V d = L::Load(p);
  V out = s;
  if (L::Mask32(L::Or(clear, L::Eq32(alpha, L::Splat32(255)))) != 15)
    out = raster_simd::BlendArgb<L>(s, L::Or(d, dstOr));
  L::Store(p, L::Select(clear, d, L::Or(out, dstOr)));
}

// The texels of the 32-bit rows below, as (raw & keep) | add unless Plain,
// and the blocks they store.
template <RasterFormat D, bool Blend, bool Plain>
struct Texels32 {
  V keep, add, dstOr;

  explicit Texels32(TexelBits bits)
      : keep(L::Splat32(bits.keep)), add(L::Splat32(bits.add)), dstOr(L::Splat32(Px<D>::FromArgb(0))) {}

  [[gnu::always_inline]] V At(const std::uint8_t* src) const {
    const V raw = L::Load(src);
    return Plain ? raw : L::Or(L::And(raw, keep), add);
  }

  // Sixteen pixels.
  [[gnu::always_inline]] void Block(std::uint8_t* p, const std::uint8_t* src) const {
    V s[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) s[k] = At(src + 16 * k);
    if constexpr (Blend) {
      // Keyed texels have alpha 0 or 255 only: their alpha bytes, sign-
      // extended, are 0 or -1, the very mask that selects them. Narrowed with
      // saturation, which keeps -128..127 as they are, the sixteen alphas are
      // checked at once. An opaque texel's alpha byte already holds what the
      // target adds.
      V opaque[4];
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) opaque[k] = L::TopByte32(s[k]);
      const V alphas = L::PackSigned16(L::PackSigned32(opaque[0], opaque[1]), L::PackSigned32(opaque[2], opaque[3]));
      if (L::MaskBytes(L::Eq8(alphas, L::Spread8(alphas))) == 0xFFFF) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) L::Store(p + 16 * k, L::Select(opaque[k], s[k], L::Load(p + 16 * k)));
      } else {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) BlendGroup<D>(p + 16 * k, s[k]);
      }
    } else {
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) L::Store(p + 16 * k, L::Or(s[k], dstOr));
    }
  }
};

// Put<D, Blend> of n 32-bit texels onto a 32-bit target, as (raw & keep) |
// add unless Plain. Blocks of four vectors are loaded before any of them is
// stored: a load right behind a store to the same place in another page
// waits for it, and texture and target rows often lie so. `src` may be
// `dst` itself: every block reads its texels before it stores.
template <RasterFormat D, bool Blend, bool Plain>
[[gnu::always_inline]] inline void Row32(std::uint8_t* dst, const std::uint8_t* src, int n, TexelBits bits) {
  const Texels32<D, Blend, Plain> texels(bits);
  int i = 0;
  for (; i + 16 <= n; i += 16) texels.Block(dst + 4 * i, src + 4 * i);
  for (; i + 4 <= n; i += 4) {
    if constexpr (Blend)
      BlendGroup<D>(dst + 4 * i, texels.At(src + 4 * i));
    else
      L::Store(dst + 4 * i, L::Or(texels.At(src + 4 * i), texels.dstOr));
  }
  if (i < n) Row32Tail<D, Blend>(dst + 4 * i, src + 4 * i, n - i, bits);
}

// Rows of whole 64-byte blocks (both surfaces) in one loop over the blocks,
// the next row taken where one ends: sprites 16 or 32 pixels wide spend
// less on starting rows. `block(p, q)` stores the block at p from texels q.
template <typename Block>
[[gnu::always_inline]] inline void BlockRows(std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src,
                                             std::size_t srcPitch, std::size_t rowBytes, int rows, Block block) {
  std::uint8_t* p = dst;
  const std::uint8_t* q = src;
  std::uint8_t* end = dst + rowBytes;
  for (;;) {
    block(p, q);
    p += 64;
    q += 64;
    if (p == end) {
      if (--rows == 0) return;
      dst += dstPitch;
      src += srcPitch;
      p = dst;
      q = src;
      end = dst + rowBytes;
    }
  }
}

// The one alpha a translucent sprite's table gives its keyed texels (alpha
// 0 or 255): clear ones stay clear, opaque ones all blend with it. 0 when
// the table is not of that kind (or the alpha needs no blend).
inline std::uint32_t KeyedAlpha(const Shade& shade) {
  const std::uint32_t a = shade.tables.a[255];
  return shade.tables.a[0] == 0 && a < 255 ? a : 0;
}

// The weights of one alpha for BlendOneAlpha. The channels in the low byte
// of each 16-bit lane (B, R) are masked, those in the high byte (G, A)
// shifted down, so that no lane is widened or narrowed by a shuffle. The
// source's alpha byte is weighed by 0: the result's alpha takes a * a as
// its source term through the bias instead.
struct OneAlpha {
  V low, a, ia, highA, lowBias, highBias, div;

  explicit OneAlpha(std::uint32_t alpha)
      : low(L::Splat32(0x00FF00FFu)),
        a(L::Splat16(alpha)),
        ia(L::Splat16(255u - alpha)),
        highA(L::Splat32(alpha)),
        lowBias(L::Splat16(kBias)),
        highBias(L::Splat32(kBias | (alpha * alpha + kBias) << 16)),
        div(L::Splat16(257)) {}

  // (x + 127) / 255 == (x + 128) * 257 >> 16 for x <= 255 * 255.
  static constexpr std::uint32_t kBias = 128;
};

// Put<D, true> of four opaque source pixels at the weights' alpha, stored
// where `opaque` is set, the rest left (Opaque: set everywhere): one alpha
// needs no per-pixel weights.
template <std::uint32_t DstOr, bool Opaque>
[[gnu::always_inline]] inline void BlendOneAlpha(std::uint8_t* p, V s, V opaque, const OneAlpha& w) {
  const V dstOr = L::Splat32(DstOr);
  const V d = L::Load(p);
  const V dd = L::Or(d, dstOr);
  auto weigh = [&w](V src, V dst, V a, V bias) {
    return L::MulHi16(L::Add16(L::Add16(L::Mul16(src, a), L::Mul16(dst, w.ia)), bias), w.div);
  };
  const V lowOut = weigh(L::And(s, w.low), L::And(dd, w.low), w.a, w.lowBias);
  const V highOut = weigh(L::Shr16(s, 8), L::Shr16(dd, 8), w.highA, w.highBias);
  const V out = L::Or(L::Or(lowOut, L::Shl16(highOut, 8)), dstOr);
  L::Store(p, Opaque ? out : L::Select(opaque, out, d));
}

// True when all sixteen pixels' alpha bytes are 255.
[[gnu::always_inline]] inline bool AllOpaque(const V (&s)[4]) {
  const V all = L::Or(L::And(L::And(s[0], s[1]), L::And(s[2], s[3])), L::Splat32(0x00FFFFFFu));
  return L::MaskBytes(L::Eq32(all, L::Splat32(~0u))) == 0xFFFF;
}

// The one-alpha blocks in 128-bit lanes, where no wider ones serve, with
// the blend's add and dstOr as constants: these lanes have no registers to
// spare for them.
template <std::uint32_t Add, std::uint32_t DstOr>
int OneAlphaBlocksOf128(std::uint8_t* dst, const std::uint8_t* src, int n, std::uint32_t alpha) {
  const V add = L::Splat32(Add);
  const OneAlpha weights(alpha);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    std::uint8_t* p = dst + 4 * i;
    const std::uint8_t* q = src + 4 * i;
    V s[4], opaque[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) s[k] = L::Or(L::Load(q + 16 * k), add);
    // Opaque runs, the common case, are told apart with the fewest steps.
    if (AllOpaque(s)) {
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) BlendOneAlpha<DstOr, true>(p + 16 * k, s[k], s[k], weights);
      continue;
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) opaque[k] = L::TopByte32(s[k]);
    // As in Texels32::Block: sixteen alphas of 0 or 255 at once.
    const V alphas = L::PackSigned16(L::PackSigned32(opaque[0], opaque[1]), L::PackSigned32(opaque[2], opaque[3]));
    if (L::MaskBytes(L::Eq8(alphas, L::Spread8(alphas))) != 0xFFFF) break;
    if (L::MaskBytes(alphas) == 0) continue;  // all clear
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) BlendOneAlpha<DstOr, false>(p + 16 * k, s[k], opaque[k], weights);
  }
  return i;
}

// What X8R8G8B8 adds: the only value besides 0 that add and dstOr take.
constexpr std::uint32_t kFormatAlpha = Px<RasterFormat::X8R8G8B8>::FromArgb(0);

// The instance for the blend's add and dstOr.
inline int OneAlphaBlocks128(std::uint8_t* dst, const std::uint8_t* src, int n, const OneAlphaBlend& blend) {
  using Blocks = int (*)(std::uint8_t*, const std::uint8_t*, int, std::uint32_t);
  constexpr Blocks kBlocks[2][2] = {
      {OneAlphaBlocksOf128<0, 0>, OneAlphaBlocksOf128<0, kFormatAlpha>},
      {OneAlphaBlocksOf128<kFormatAlpha, 0>, OneAlphaBlocksOf128<kFormatAlpha, kFormatAlpha>}};
  return kBlocks[blend.add != 0][blend.dstOr != 0](dst, src, n, blend.alpha);
}

// The blocks in lanes of the given width; null where the processor has
// none that wide.
inline OneAlphaBlocksFn OneAlphaBlocksFor(OneAlphaLanes lanes) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (lanes == OneAlphaLanes::k512)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? OneAlphaBlocks512 : nullptr;
  if (lanes == OneAlphaLanes::k256) return __builtin_cpu_supports("avx2") ? OneAlphaBlocks256 : nullptr;
#endif
  return lanes == OneAlphaLanes::k128 ? OneAlphaBlocks128 : nullptr;
}

// The widest, chosen once.
inline OneAlphaBlocksFn WidestOneAlphaBlocks() {
  static const OneAlphaBlocksFn widest = [] {
    for (OneAlphaLanes lanes : {OneAlphaLanes::k512, OneAlphaLanes::k256})
      if (const OneAlphaBlocksFn blocks = OneAlphaBlocksFor(lanes)) return blocks;
    return &OneAlphaBlocks128;
  }();
  return widest;
}

// Put<D, true> of n 32-bit texels (as raw | FormatAlpha) whose alpha goes
// through the table, when KeyedAlpha gives `alpha`: blocks of sixteen keyed
// texels take the one alpha without a lookup, and any other block goes
// through the table and the general blend.
template <RasterFormat D, std::uint32_t FormatAlpha>
void KeyedAlphaRow32(std::uint8_t* dst, const std::uint8_t* src, int n, std::uint32_t alpha, const Shade& shade,
                     OneAlphaBlocksFn blocks = WidestOneAlphaBlocks()) {
  constexpr std::uint32_t kDstOr = Px<D>::FromArgb(0);
  static_assert((FormatAlpha == 0 || FormatAlpha == kFormatAlpha) && (kDstOr == 0 || kDstOr == kFormatAlpha));
  const OneAlphaBlend blend{alpha, FormatAlpha, kDstOr};
  int i = 0;
  while ((i += blocks(dst + 4 * i, src + 4 * i, n - i, blend)) + 16 <= n) {
    std::uint32_t buf[16];
    for (int k = 0; k < 16; ++k)
      buf[k] = Source<Kernel::TexelAlphaTable>(Load<4>(src + 4 * (i + k)) | FormatAlpha, shade);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
      BlendGroup<D>(dst + 4 * (i + 4 * k), L::Load(reinterpret_cast<const std::uint8_t*>(buf + 4 * k)));
    i += 16;
  }
  for (; i < n; ++i)
    Put<D, true>(dst + 4 * i, Source<Kernel::TexelAlphaTable>(Load<4>(src + 4 * i) | FormatAlpha, shade));
}

// Sources that take a table or the combiner per texel: shaded into a buffer
// first, then stored through Row32.
template <RasterFormat D, bool Blend, Kernel K, typename TexelAt>
void StagedRow32(std::uint8_t* dst, int n, const Shade& shade, TexelAt texelAt) {
  std::uint32_t buf[kStage];
  for (int done = 0; done < n; done += kStage) {
    const int m = std::min(kStage, n - done);
    for (int k = 0; k < m; ++k) buf[k] = Source<K>(texelAt(done + k), shade);
    Row32<D, Blend, true>(dst + 4 * done, reinterpret_cast<const std::uint8_t*>(buf), m, {~0u, 0u});
  }
}

// A1R5G5B5 texels in a 16-bit target's bits, alpha aside: red and blue keep
// their five bits, green widens to six as the conversion through 8 bits
// rounds it.
constexpr std::uint32_t WidenGreen(std::uint32_t g) { return (g << 1) | (g >> 4); }
constexpr bool WidensLikeTheConversion() {
  for (std::uint32_t c = 0; c < 32; ++c)
    if (WidenGreen(c) != Reduce<63>(Expand<31>(c)) || Reduce<31>(Expand<31>(c)) != c) return false;
  return true;
}
static_assert(WidensLikeTheConversion());

template <RasterFormat D>
V FromA1R5G5B5(V raw) {
  if constexpr (D == RasterFormat::A1R5G5B5) {
    return raw;
  } else {
    const V g = L::And(L::Shr16(raw, 5), L::Splat16(31));
    const V rb = L::Or(L::Shl16(L::And(raw, L::Splat16(0x7C00)), 1), L::And(raw, L::Splat16(31)));
    return L::Or(rb, L::Shl16(L::Or(L::Shl16(g, 1), L::Shr16(g, 4)), 5));
  }
}

// Keyed 1-bit-alpha texels onto a 16-bit target: alpha 0 skips (or stores
// when not blending), alpha 1 stores. Blocks of four vectors as in Row32.
template <RasterFormat D, bool Blend>
[[gnu::always_inline]] inline void Keyed16(std::uint8_t* p, V raw) {
  if constexpr (Blend)
    L::Store(p, L::Select(L::Spread16(raw), FromA1R5G5B5<D>(raw), L::Load(p)));
  else
    L::Store(p, FromA1R5G5B5<D>(raw));
}

// Thirty-two pixels.
template <RasterFormat D, bool Blend>
[[gnu::always_inline]] inline void KeyedBlock16(std::uint8_t* p, const std::uint8_t* src) {
  V raw[4];
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) raw[k] = L::Load(src + 16 * k);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) Keyed16<D, Blend>(p + 16 * k, raw[k]);
}

template <RasterFormat D, bool Blend>
[[gnu::always_inline]] inline void KeyedRow16(std::uint8_t* dst, const std::uint8_t* src, int n) {
  int i = 0;
  for (; i + 32 <= n; i += 32) KeyedBlock16<D, Blend>(dst + 2 * i, src + 2 * i);
  for (; i + 8 <= n; i += 8) Keyed16<D, Blend>(dst + 2 * i, L::Load(src + 2 * i));
  for (; i < n; ++i) Put<D, Blend>(dst + 2 * i, Px<RasterFormat::A1R5G5B5>::ToArgb(Load<2>(src + 2 * i)));
}

// One pixel of a constant blend; src is Spread(constant) * alpha.
template <RasterFormat D>
std::uint32_t BlendConstPixel(std::uint32_t raw, std::uint64_t src, std::uint32_t ia) {
  return Px<D>::FromArgb(Pack(LanesDiv255(src + Spread(Px<D>::ToArgb(raw)) * ia)));
}

// A constant blended over n pixels, one at a time, with the source side
// worked out once.
template <RasterFormat D>
void BlendConstScalar(std::uint8_t* dst, int n, std::uint32_t constant) {
  constexpr int kBytes = Px<D>::kBytes;
  const std::uint32_t a = constant >> 24;
  const std::uint64_t src = Spread(constant) * a;
  for (std::uint8_t* p = dst; p < dst + n * kBytes; p += kBytes)
    Store<kBytes>(p, BlendConstPixel<D>(Load<kBytes>(p), src, 255u - a));
}

template <RasterFormat D>
void BlendConst32(std::uint8_t* dst, int n, std::uint32_t constant) {
  const std::uint32_t a = constant >> 24;
  std::uint64_t term = 0;  // each channel times alpha plus 127, in memory order B G R A
  for (int c = 0; c < 4; ++c) term |= static_cast<std::uint64_t>(((constant >> (8 * c)) & 255u) * a + 127u) << (16 * c);
  const V srcTerm = L::Splat64(term), ia = L::Splat16(255u - a), dstOr = L::Splat32(Px<D>::FromArgb(0));
  int i = 0;
  // A pixel's byte 3 only reaches the result's, which X8R8G8B8 overwrites:
  // it blends as it is.
  // Four loads ahead of their stores: the blend's chain is long, and the
  // loads of the next pixels need not wait for it.
  for (; i + 16 <= n; i += 16) {
    std::uint8_t* p = dst + 4 * i;
    V d[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) d[k] = L::Load(p + 16 * k);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) L::Store(p + 16 * k, L::Or(raster_simd::BlendOver<L>(d[k], srcTerm, ia), dstOr));
  }
  for (; i + 4 <= n; i += 4) {
    std::uint8_t* p = dst + 4 * i;
    L::Store(p, L::Or(raster_simd::BlendOver<L>(L::Load(p), srcTerm, ia), dstOr));
  }
  BlendConstScalar<D>(dst + 4 * i, n - i, constant);
}

// Expand<Mask>(c) == (c * kMul + kAdd) >> 6 for every c, so 16-bit lanes
// widen channels without dividing.
template <std::uint32_t Mask>
struct LaneExpand;
template <>
struct LaneExpand<31> {
  static constexpr std::uint32_t kMul = 527, kAdd = 23;
};
template <>
struct LaneExpand<63> {
  static constexpr std::uint32_t kMul = 259, kAdd = 33;
};
template <std::uint32_t Mask>
constexpr bool ExpandsExactly() {
  for (std::uint32_t c = 0; c <= Mask; ++c)
    if (((c * LaneExpand<Mask>::kMul + LaneExpand<Mask>::kAdd) >> 6) != Expand<Mask>(c)) return false;
  return true;
}
static_assert(ExpandsExactly<31>() && ExpandsExactly<63>());

// Reduce<Mask>(c) == (c * kMul + kAdd) >> kShift for every 8-bit c, with
// no product past 16 bits: rounding back takes a multiply, an add and a
// shift (or a mask, when the field sits at kShift).
template <std::uint32_t Mask>
struct LaneReduce;
template <>
struct LaneReduce<31> {
  static constexpr std::uint32_t kMul = 249, kAdd = 1020, kShift = 11;
};
template <>
struct LaneReduce<63> {
  static constexpr std::uint32_t kMul = 253, kAdd = 510, kShift = 10;
};
template <std::uint32_t Mask>
constexpr bool ReducesExactly() {
  using R = LaneReduce<Mask>;
  for (std::uint32_t c = 0; c < 256; ++c)
    if (((c * R::kMul + R::kAdd) >> R::kShift) != Reduce<Mask>(c) || c * R::kMul + R::kAdd > 0xFFFFu) return false;
  return true;
}
static_assert(ReducesExactly<31>() && ReducesExactly<63>());

// x * mul + add in every 16-bit lane, the multiply kept one instruction.
inline V MulAdd16(V x, std::uint32_t mul, std::uint32_t add) {
  return L::Add16(L::Mul16(x, L::Opaque(L::Splat16(mul))), L::Splat16(add));
}

// One channel field of eight 16-bit pixels with the constant blended in,
// back in its place: widened, blended (srcTerm: the constant's channel times
// alpha plus 127), rounded back.
template <std::uint32_t Mask, int Shift>
V BlendField16(V pixels, V srcTerm, V ia) {
  using R = LaneReduce<Mask>;
  constexpr bool kTop = (Mask << Shift) + (1u << Shift) == 0x10000u;  // nothing above to mask off
  V c = Shift ? L::Shr16(pixels, Shift) : pixels;
  if constexpr (!kTop) c = L::And(c, L::Splat16(Mask));
  const V c8 = L::Shr16(MulAdd16(c, LaneExpand<Mask>::kMul, LaneExpand<Mask>::kAdd), 6);
  const V blended = raster_simd::Div255Floor<L>(L::Add16(L::Mul16(c8, ia), srcTerm));
  const V reduced = MulAdd16(blended, R::kMul, R::kAdd);  // the field at kShift
  // Bits above kShift hold the field alone; those below it are cleared.
  constexpr int kDown = static_cast<int>(R::kShift) - Shift;
  static_assert(kDown >= 0);
  if constexpr (Shift == 0) return L::Shr16(reduced, kDown);
  return L::And(kDown ? L::Shr16(reduced, kDown) : reduced, L::Splat16(Mask << Shift));
}

// A constant blended over 16-bit pixels, eight at a time, each channel field
// on its own; the alpha bit of the result depends on the pixel's own alpha
// bit alone.
template <RasterFormat D>
void BlendConst16(std::uint8_t* dst, int n, std::uint32_t constant) {
  constexpr bool k565 = D == RasterFormat::R5G6B5;
  const std::uint32_t a = constant >> 24;
  const V ia = L::Splat16(255u - a);
  auto term = [&](int shift) { return L::Splat16(((constant >> shift) & 255u) * a + 127u); };
  const V red = term(16), green = term(8), blue = term(0);
  const std::uint64_t src = Spread(constant) * a;
  const V alpha0 = L::Splat16(BlendConstPixel<D>(0x0000u, src, 255u - a) & 0x8000u);
  const V alpha1 = L::Splat16(BlendConstPixel<D>(0x8000u, src, 255u - a) & 0x8000u);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint8_t* p = dst + 2 * i;
    const V v = L::Load(p);
    V out = L::Or(BlendField16 < 31, k565 ? 11 : 10 > (v, red, ia), BlendField16 < k565 ? 63 : 31, 5 > (v, green, ia));
    out = L::Or(out, BlendField16<31, 0>(v, blue, ia));
    if constexpr (!k565) out = L::Or(out, L::Select(L::Spread16(v), alpha1, alpha0));
    L::Store(p, out);
  }
  BlendConstScalar<D>(dst + 2 * i, n - i, constant);
}

// Eight texels for KeyedAlphaRow16: each channel widened to 8 bits in its
// 16-bit lane, and the lanes whose texel is opaque. A source's Get is false
// when one of them is neither opaque nor clear.
struct Texels16 {
  V r, g, b, set;
};

// A1R5G5B5 texels (always keyed), widened as ToArgb widens them.
struct A1R5G5B5Texels {
  static constexpr int kBytes = 2;
  static bool Get(const std::uint8_t* src, Texels16& t) {
    using E = LaneExpand<31>;
    const V raw = L::Load(src);
    auto widen = [raw](int shift) {
      const V c = L::And(shift ? L::Shr16(raw, shift) : raw, L::Splat16(31));
      return L::Shr16(MulAdd16(c, E::kMul, E::kAdd), 6);
    };
    t = {widen(10), widen(5), widen(0), L::Spread16(raw)};
    return true;
  }
  static std::uint32_t Argb(const std::uint8_t* src) { return Px<RasterFormat::A1R5G5B5>::ToArgb(Load<2>(src)); }
};

// ARGB texels (fetched for the span kernels).
struct ArgbTexels {
  static constexpr int kBytes = 4;
  static bool Get(const std::uint8_t* src, Texels16& t) {
    const V lo = L::Load(src), hi = L::Load(src + 16);
    auto channel = [&](int shift) {
      const V mask = L::Splat32(255);
      return L::PackSigned32(L::And(L::Shr32(lo, shift), mask), L::And(L::Shr32(hi, shift), mask));
    };
    const V alpha = L::PackSigned32(L::Shr32(lo, 24), L::Shr32(hi, 24));
    const V set = L::Eq16(alpha, L::Splat16(255));
    if (L::MaskBytes(L::Or(set, L::Eq16(alpha, L::Splat16(0)))) != 0xFFFF) return false;
    t = {channel(16), channel(8), channel(0), set};
    return true;
  }
  static std::uint32_t Argb(const std::uint8_t* src) { return Load<4>(src); }
};

// Put<D, true> of n texels onto a 16-bit target, their alpha through the
// table, when KeyedAlpha gives `alpha`: the opaque ones blend with that one
// alpha, eight at a time, each channel field as BlendConst16 blends it with
// the texel's own channel as source.
template <RasterFormat D, typename Texels>
void KeyedAlphaRow16(std::uint8_t* dst, const std::uint8_t* src, int n, std::uint32_t alpha, const Shade& shade) {
  constexpr bool k565 = D == RasterFormat::R5G6B5;
  const V a = L::Splat16(alpha), ia = L::Splat16(255u - alpha);
  auto term = [&](V c8) { return L::Add16(L::Mul16(c8, a), L::Splat16(127)); };  // times alpha plus 127
  const std::uint64_t white = Spread(0x00FFFFFFu | alpha << 24) * alpha;         // any colour: the alpha bit ignores it
  const V alpha0 = L::Splat16(BlendConstPixel<D>(0x0000u, white, 255u - alpha) & 0x8000u);
  const V alpha1 = L::Splat16(BlendConstPixel<D>(0x8000u, white, 255u - alpha) & 0x8000u);
  auto scalar = [&](int from, int to) {
    for (int k = from; k < to; ++k)
      Put<D, true>(dst + 2 * k, Source<Kernel::TexelAlphaTable>(Texels::Argb(src + Texels::kBytes * k), shade));
  };
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint8_t* p = dst + 2 * i;
    Texels16 t;
    if (!Texels::Get(src + Texels::kBytes * i, t)) {
      scalar(i, i + 8);
      continue;
    }
    if (L::MaskBytes(t.set) == 0) continue;
    const V v = L::Load(p);
    V out = L::Or(BlendField16 < 31, k565 ? 11 : 10 > (v, term(t.r), ia), BlendField16 < k565 ? 63 : 31,
                  5 > (v, term(t.g), ia));
    out = L::Or(out, BlendField16<31, 0>(v, term(t.b), ia));
    if constexpr (!k565) out = L::Or(out, L::Select(L::Spread16(v), alpha1, alpha0));
    L::Store(p, L::Select(t.set, out, v));
  }
  scalar(i, n);
}

template <RasterFormat D, bool Blend, Kernel K>
void SpanTexels(std::uint8_t* dst, const std::uint32_t* tex, int n, const Shade& shade) {
  constexpr bool kWide = Px<D>::kBytes == 4 && K != Kernel::Reference;
  if constexpr (kWide && (K == Kernel::Texel || K == Kernel::TexelConstAlpha)) {
    Row32<D, Blend, K == Kernel::Texel>(dst, reinterpret_cast<const std::uint8_t*>(tex), n, BitsFor<K>(0, shade));
  } else if constexpr (kWide) {
    if constexpr (Blend && K == Kernel::TexelAlphaTable) {
      if (const std::uint32_t alpha = KeyedAlpha(shade)) {
        KeyedAlphaRow32<D, 0>(dst, reinterpret_cast<const std::uint8_t*>(tex), n, alpha, shade);
        return;
      }
    }
    StagedRow32<D, Blend, K>(dst, n, shade, [tex](int i) { return tex[i]; });
  } else {
    if constexpr (Blend && K == Kernel::TexelAlphaTable && Px<D>::kBytes == 2) {
      if (const std::uint32_t alpha = KeyedAlpha(shade)) {
        KeyedAlphaRow16<D, ArgbTexels>(dst, reinterpret_cast<const std::uint8_t*>(tex), n, alpha, shade);
        return;
      }
    }
    for (int i = 0; i < n; ++i) Put<D, Blend>(dst + i * Px<D>::kBytes, Source<K>(tex ? tex[i] : 0u, shade));
  }
}

// BlendConst32 in the widest lanes the processor has (a fade blends the
// whole screen): the constant as an opaque texel, blended at its own alpha
// by the one-alpha blocks, which store the same; the rest of the row goes
// through BlendConst32.
template <RasterFormat D>
void BlendConstWide(std::uint8_t* dst, int n, std::uint32_t constant) {
  constexpr int kRun = 256;
  constexpr std::uint32_t kDstOr = Px<D>::FromArgb(0);
  int i = 0;
  if (n >= 16) {
    const OneAlphaBlocksFn blocks = WidestOneAlphaBlocks();
    // Made again only for another constant: a fade's rows share one.
    thread_local std::uint32_t texels[kRun] = {};
    if (texels[0] != (constant | kFormatAlpha)) std::fill(texels, texels + kRun, constant | kFormatAlpha);
    const OneAlphaBlend blend{constant >> 24, 0, kDstOr};
    while (n - i >= 16) {
      const int done = blocks(dst + 4 * i, reinterpret_cast<const std::uint8_t*>(texels), std::min(kRun, n - i), blend);
      if (done == 0) break;
      i += done;
    }
  }
  BlendConst32<D>(dst + 4 * i, n - i, constant);
}

// A constant source: a fill, or one blend with the source side worked out
// once.
template <RasterFormat D, bool Blend>
void SpanConst(std::uint8_t* dst, const std::uint32_t*, int n, const Shade& shade) {
  using T = Px<D>;
  if (!Blend || (shade.constant >> 24) == 255) {
    raster_rows::FillRow<T::kBytes>(dst, n, T::FromArgb(shade.constant));
  } else if constexpr (T::kBytes == 4) {
    BlendConstWide<D>(dst, n, shade.constant);
  } else if constexpr (T::kBytes == 2) {
    BlendConst16<D>(dst, n, shade.constant);
  } else {
    BlendConstScalar<D>(dst, n, shade.constant);
  }
}

template <RasterFormat D, bool Blend>
constexpr SpanFn kSpans[] = {
    SpanTexels<D, Blend, Kernel::Texel>,           SpanTexels<D, Blend, Kernel::TexelConstAlpha>,
    SpanTexels<D, Blend, Kernel::TexelAlphaTable>, SpanConst<D, Blend>,
    SpanTexels<D, Blend, Kernel::Tables>,          SpanTexels<D, Blend, Kernel::Reference>};

// One entry per format, in RasterFormat order: a lookup where a draw picks
// its kernels, so that a small quad's set-up stays short.
constexpr int kRasterFormats = 5;
static_assert(static_cast<int>(RasterFormat::A8R8G8B8) == kRasterFormats - 1);
template <typename T, typename Make>
constexpr std::array<T, kRasterFormats> PerFormat(Make make) {
  return {make.template operator()<RasterFormat::I8>(), make.template operator()<RasterFormat::R5G6B5>(),
          make.template operator()<RasterFormat::A1R5G5B5>(), make.template operator()<RasterFormat::X8R8G8B8>(),
          make.template operator()<RasterFormat::A8R8G8B8>()};
}
constexpr int FormatIndex(RasterFormat f) { return static_cast<int>(f); }

using SpanSet = std::array<const SpanFn*, 2>;  // without, with blending
inline constexpr auto kSpanSets = PerFormat<SpanSet>([]<RasterFormat D>() {
  return SpanSet{kSpans<D, false>, kSpans<D, true>};
});

inline SpanFn SpanFor(RasterFormat format, bool blend, Kernel kernel) {
  return kSpanSets[FormatIndex(format)][blend ? 1 : 0][static_cast<int>(kernel)];
}

// Rows whose texels lie side by side, fetched and shaded in one loop, for
// the format pairs the back ends draw with: `rows` rows, each a pitch (in
// bytes) after the last in both surfaces, so a same-size blit is one call.
// `src` may be `dst` itself, with the same pitch.
using RowFn = void (*)(std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src, std::size_t srcPitch, int n,
                       int rows, const Shade& shade);

template <RasterFormat D, RasterFormat S, bool Blend, Kernel K>
[[gnu::always_inline]] inline void FusedRow(std::uint8_t* dst, const std::uint8_t* src, int n, const Shade& shade) {
  constexpr bool kWide = Px<D>::kBytes == 4 && Px<S>::kBytes == 4;
  if constexpr (kWide && (K == Kernel::Texel || K == Kernel::TexelConstAlpha)) {
    constexpr bool kPlain = K == Kernel::Texel && Px<S>::ToArgb(0) == 0;
    Row32<D, Blend, kPlain>(dst, src, n, BitsFor<K>(Px<S>::ToArgb(0), shade));
  } else if constexpr (kWide) {
    if constexpr (Blend && K == Kernel::TexelAlphaTable) {
      if (const std::uint32_t alpha = KeyedAlpha(shade)) {
        KeyedAlphaRow32<D, Px<S>::ToArgb(0)>(dst, src, n, alpha, shade);
        return;
      }
    }
    StagedRow32<D, Blend, K>(dst, n, shade, [src](int i) { return Px<S>::ToArgb(Load<4>(src + 4 * i)); });
  } else if constexpr (K == Kernel::Texel && S == RasterFormat::A1R5G5B5 && Px<D>::kBytes == 2) {
    KeyedRow16<D, Blend>(dst, src, n);
  } else {
    if constexpr (Blend && K == Kernel::TexelAlphaTable && S == RasterFormat::A1R5G5B5 && Px<D>::kBytes == 2) {
      if (const std::uint32_t alpha = KeyedAlpha(shade)) {
        KeyedAlphaRow16<D, A1R5G5B5Texels>(dst, src, n, alpha, shade);
        return;
      }
    }
    for (int i = 0; i < n; ++i) {
      const std::uint32_t t = Px<S>::ToArgb(Load<Px<S>::kBytes>(src + i * Px<S>::kBytes));
      Put<D, Blend>(dst + i * Px<D>::kBytes, Source<K>(t, shade));
    }
  }
}

template <RasterFormat D, RasterFormat S, bool Blend, Kernel K>
void FusedRows(std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src, std::size_t srcPitch, int n, int rows,
               const Shade& shade) {
  constexpr bool kWide = Px<D>::kBytes == 4 && Px<S>::kBytes == 4;
  constexpr bool kKeyed16 = K == Kernel::Texel && S == RasterFormat::A1R5G5B5 && Px<D>::kBytes == 2;
  const std::size_t rowBytes = static_cast<std::size_t>(n) * Px<D>::kBytes;
  const bool wholeBlocks = n > 0 && rows > 0 && rowBytes % 64 == 0;
  if constexpr (kWide && (K == Kernel::Texel || K == Kernel::TexelConstAlpha)) {
    if (wholeBlocks) {
      constexpr bool kPlain = K == Kernel::Texel && Px<S>::ToArgb(0) == 0;
      const Texels32<D, Blend, kPlain> texels(BitsFor<K>(Px<S>::ToArgb(0), shade));
      BlockRows(dst, dstPitch, src, srcPitch, rowBytes, rows,
                [&texels](std::uint8_t* p, const std::uint8_t* q) { texels.Block(p, q); });
      return;
    }
  } else if constexpr (kKeyed16) {
    if (wholeBlocks) {
      BlockRows(dst, dstPitch, src, srcPitch, rowBytes, rows, KeyedBlock16<D, Blend>);
      return;
    }
  }
  for (int r = 0; r < rows; ++r, dst += dstPitch, src += srcPitch) FusedRow<D, S, Blend, K>(dst, src, n, shade);
}

template <RasterFormat D, RasterFormat S>
constexpr RowFn kFusedRows[2][4] = {
    {FusedRows<D, S, false, Kernel::Texel>, FusedRows<D, S, false, Kernel::TexelConstAlpha>,
     FusedRows<D, S, false, Kernel::TexelAlphaTable>, FusedRows<D, S, false, Kernel::Tables>},
    {FusedRows<D, S, true, Kernel::Texel>, FusedRows<D, S, true, Kernel::TexelConstAlpha>,
     FusedRows<D, S, true, Kernel::TexelAlphaTable>, FusedRows<D, S, true, Kernel::Tables>},
};

struct FusedPair {
  RasterFormat texture, target;
  const RowFn (*rows)[4];
};

constexpr FusedPair kFusedPairs[] = {
    {RasterFormat::A8R8G8B8, RasterFormat::A8R8G8B8, kFusedRows<RasterFormat::A8R8G8B8, RasterFormat::A8R8G8B8>},
    {RasterFormat::A8R8G8B8, RasterFormat::X8R8G8B8, kFusedRows<RasterFormat::X8R8G8B8, RasterFormat::A8R8G8B8>},
    {RasterFormat::X8R8G8B8, RasterFormat::X8R8G8B8, kFusedRows<RasterFormat::X8R8G8B8, RasterFormat::X8R8G8B8>},
    {RasterFormat::X8R8G8B8, RasterFormat::A8R8G8B8, kFusedRows<RasterFormat::A8R8G8B8, RasterFormat::X8R8G8B8>},
    {RasterFormat::A1R5G5B5, RasterFormat::A1R5G5B5, kFusedRows<RasterFormat::A1R5G5B5, RasterFormat::A1R5G5B5>},
    {RasterFormat::A1R5G5B5, RasterFormat::R5G6B5, kFusedRows<RasterFormat::R5G6B5, RasterFormat::A1R5G5B5>},
    {RasterFormat::R5G6B5, RasterFormat::R5G6B5, kFusedRows<RasterFormat::R5G6B5, RasterFormat::R5G6B5>},
};

// The pairs by texture and target format; null where there is none.
using FusedRowsOf = const RowFn (*)[4];
inline constexpr auto kFusedByFormat = [] {
  std::array<std::array<FusedRowsOf, kRasterFormats>, kRasterFormats> table{};
  for (const FusedPair& pair : kFusedPairs) table[FormatIndex(pair.texture)][FormatIndex(pair.target)] = pair.rows;
  return table;
}();

// Null when the pair or the kernel has no fused row.
inline RowFn FusedRowFor(RasterFormat texture, RasterFormat target, bool blend, Kernel kernel) {
  constexpr int kSlots[] = {0, 1, 2, -1, 3, -1};  // in Kernel order
  const int slot = kSlots[static_cast<int>(kernel)];
  const FusedRowsOf rows = kFusedByFormat[FormatIndex(texture)][FormatIndex(target)];
  return slot < 0 || !rows ? nullptr : rows[blend ? 1 : 0][slot];
}

}  // namespace raster_detail
