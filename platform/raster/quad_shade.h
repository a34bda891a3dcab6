// The stage-0 combiner, the source-alpha blend and the span kernels of the
// quad rasterizer. Every kernel ends in Put, so the fast kernels and the
// general one store identical results; they differ only in how much of the
// combiner they can skip.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/raster/raster_pixel.h"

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
  if constexpr (K == Kernel::TexelAlphaTable) return (t & 0xFFFFFFu) | static_cast<std::uint32_t>(shade.tables.a[t >> 24]) << 24;
  if constexpr (K == Kernel::Tables) return shade.tables.Map(t);
  if constexpr (K == Kernel::Reference) return Combine(shade.comb, t);
  return shade.constant;
}

using SpanFn = void (*)(std::uint8_t* dst, const std::uint32_t* tex, int n, const Shade& shade);

template <RasterFormat D, bool Blend, Kernel K>
void SpanTexels(std::uint8_t* dst, const std::uint32_t* tex, int n, const Shade& shade) {
  for (int i = 0; i < n; ++i) Put<D, Blend>(dst + i * Px<D>::kBytes, Source<K>(tex ? tex[i] : 0u, shade));
}

// A constant blended over 16-bit pixels: every channel of the result depends
// on the same channel of the pixel only, so each 16-bit pixel value maps
// through one table built for this span (the same arithmetic as below).
template <RasterFormat D>
void BlendConst16(std::uint8_t* dst, int n, std::uint64_t src, std::uint32_t ia) {
  using T = Px<D>;
  // Each channel's field is taken alone: pixels with only that field set.
  constexpr std::uint32_t kFields[3] = {D == RasterFormat::R5G6B5 ? 0xF800u : 0x7C00u,
                                        D == RasterFormat::R5G6B5 ? 0x07E0u : 0x03E0u, 0x001Fu};
  std::uint16_t out[3][64];
  int shifts[3];
  for (int c = 0; c < 3; ++c) {
    shifts[c] = __builtin_ctz(kFields[c]);
    const std::uint32_t count = (kFields[c] >> shifts[c]) + 1;
    for (std::uint32_t v = 0; v < count; ++v) {
      const std::uint32_t d = T::ToArgb(v << shifts[c]);
      out[c][v] = static_cast<std::uint16_t>(T::FromArgb(Pack(LanesDiv255(src + Spread(d) * ia))) & kFields[c]);
    }
  }
  // The alpha bit of the result depends on the pixel's own alpha bit alone.
  std::uint32_t alphaOut[2] = {0, 0};
  if constexpr (D == RasterFormat::A1R5G5B5)
    for (std::uint32_t bit = 0; bit < 2; ++bit)
      alphaOut[bit] = T::FromArgb(Pack(LanesDiv255(src + Spread(T::ToArgb(bit << 15)) * ia))) & 0x8000u;
  for (int i = 0; i < n; ++i) {
    std::uint8_t* p = dst + i * 2;
    const std::uint32_t v = Load<2>(p);
    Store<2>(p, out[0][(v & kFields[0]) >> shifts[0]] | out[1][(v & kFields[1]) >> shifts[1]] |
                    out[2][(v & kFields[2]) >> shifts[2]] | alphaOut[(v >> 15) & 1]);
  }
}

// A constant source: a fill, or one blend with the source side worked out
// once.
template <RasterFormat D, bool Blend>
void SpanConst(std::uint8_t* dst, const std::uint32_t*, int n, const Shade& shade) {
  using T = Px<D>;
  const std::uint32_t a = shade.constant >> 24;
  if (!Blend || a == 255) {
    const std::uint32_t raw = T::FromArgb(shade.constant);
    for (int i = 0; i < n; ++i) Store<T::kBytes>(dst + i * T::kBytes, raw);
    return;
  }
  const std::uint64_t src = Spread(shade.constant) * a;
  const std::uint32_t ia = 255u - a;
  if constexpr (T::kBytes == 2) {
    if (n >= 32) {
      BlendConst16<D>(dst, n, src, ia);
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    std::uint8_t* p = dst + i * T::kBytes;
    const std::uint32_t d = T::ToArgb(Load<T::kBytes>(p));
    Store<T::kBytes>(p, T::FromArgb(Pack(LanesDiv255(src + Spread(d) * ia))));
  }
}

template <RasterFormat D, bool Blend>
constexpr SpanFn kSpans[] = {SpanTexels<D, Blend, Kernel::Texel>,           SpanTexels<D, Blend, Kernel::TexelConstAlpha>,
                             SpanTexels<D, Blend, Kernel::TexelAlphaTable>, SpanConst<D, Blend>,
                             SpanTexels<D, Blend, Kernel::Tables>,          SpanTexels<D, Blend, Kernel::Reference>};

inline SpanFn SpanFor(RasterFormat format, bool blend, Kernel kernel) {
  SpanFn fn = nullptr;
  WithFormat(format, [&]<RasterFormat D>() {
    fn = blend ? kSpans<D, true>[static_cast<int>(kernel)] : kSpans<D, false>[static_cast<int>(kernel)];
  });
  return fn;
}

// Rows whose texels lie side by side, fetched and shaded in one loop, for
// the format pairs the back ends draw with. `src` may be `dst` itself.
using RowFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, int n, const Shade& shade);

// 1-bit-alpha texels drawn as they are: alpha 0 skips (or stores when not
// blending), alpha 1 stores the texel converted, taken from a table built
// from the same conversions.
template <RasterFormat D>
const std::uint16_t* OpaqueTexelTable() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(0x10000);
    for (std::uint32_t raw = 0; raw < 0x10000; ++raw)
      t[raw] = static_cast<std::uint16_t>(Px<D>::FromArgb(Px<RasterFormat::A1R5G5B5>::ToArgb(raw) | 0xFF000000u));
    return t;
  }();
  return table.data();
}

template <RasterFormat D, RasterFormat S, bool Blend, Kernel K>
void FusedRow(std::uint8_t* dst, const std::uint8_t* src, int n, const Shade& shade) {
  if constexpr (K == Kernel::Texel && S == RasterFormat::A1R5G5B5 && Px<D>::kBytes == 2) {
    const std::uint16_t* table = OpaqueTexelTable<D>();
    for (int i = 0; i < n; ++i) {
      const std::uint32_t raw = Load<2>(src + i * 2);
      if (raw & 0x8000u) Store<2>(dst + i * 2, table[raw]);
      else if constexpr (!Blend) Store<2>(dst + i * 2, Px<D>::FromArgb(Px<S>::ToArgb(raw)));
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    const std::uint32_t t = Px<S>::ToArgb(Load<Px<S>::kBytes>(src + i * Px<S>::kBytes));
    Put<D, Blend>(dst + i * Px<D>::kBytes, Source<K>(t, shade));
  }
}

template <RasterFormat D, RasterFormat S>
constexpr RowFn kFusedRows[2][4] = {
    {FusedRow<D, S, false, Kernel::Texel>, FusedRow<D, S, false, Kernel::TexelConstAlpha>,
     FusedRow<D, S, false, Kernel::TexelAlphaTable>, FusedRow<D, S, false, Kernel::Tables>},
    {FusedRow<D, S, true, Kernel::Texel>, FusedRow<D, S, true, Kernel::TexelConstAlpha>,
     FusedRow<D, S, true, Kernel::TexelAlphaTable>, FusedRow<D, S, true, Kernel::Tables>},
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

// Null when the pair or the kernel has no fused row.
inline RowFn FusedRowFor(RasterFormat texture, RasterFormat target, bool blend, Kernel kernel) {
  constexpr int kSlots[] = {0, 1, 2, -1, 3, -1};  // in Kernel order
  const int slot = kSlots[static_cast<int>(kernel)];
  if (slot < 0) return nullptr;
  for (const FusedPair& pair : kFusedPairs)
    if (pair.texture == texture && pair.target == target) return pair.rows[blend ? 1 : 0][slot];
  return nullptr;
}

}  // namespace raster_detail
