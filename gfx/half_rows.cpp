#include "gfx/half_rows.h"

#include "platform/raster/raster_simd.h"

namespace {

using raster_simd::Lanes;
using V = Lanes::V;
using U32 = std::uint32_t;

// The multiplier and shift that give c × 255 / mask from the high half of a
// 16-bit product, checked for every channel value; false when none is exact.
bool FindTo8Multiplier(HalfMix16Format::Channel& c) {
  const U32 m = c.dwMask;
  if (m == 0 || m > 255 || c.nShift < 0 || c.nShift > 15) return false;
  for (int shift = 0; shift < 16; ++shift) {
    const U32 mul = static_cast<U32>(((std::uint64_t{1} << (16 + shift)) + m - 1) / m);
    if (mul > 0xFFFFu) return false;
    bool exact = true;
    for (U32 v = 0; v <= m && exact; ++v) exact = ((v * 255 * mul) >> 16 >> shift) == v * 255 / m;
    if (exact) {
      c.dwTo8Mul = mul;
      c.nTo8Shift = shift;
      return true;
    }
  }
  return false;
}

// A channel's constants splatted once per row.
struct ChannelLanes {
  V mask, to8Mul;
  int nShift, nTo8Shift;

  explicit ChannelLanes(const HalfMix16Format::Channel& c)
      : mask(Lanes::Splat16(c.dwMask)), to8Mul(Lanes::Splat16(c.dwTo8Mul)), nShift(c.nShift), nTo8Shift(c.nTo8Shift) {}

  // Lanes of 0..255 from the channel's field of eight pixels.
  [[gnu::always_inline]] V To8(V pixels, V k255) const {
    const V v = Lanes::And(Lanes::Shr16(pixels, nShift), mask);
    return Lanes::Shr16(Lanes::MulHi16(Lanes::Mul16(v, k255), to8Mul), nTo8Shift);
  }
  [[gnu::always_inline]] V Mix(V s, V d, V k255) const {
    const V half = Lanes::Shr16(Lanes::Add16(To8(s, k255), To8(d, k255)), 1);
    return Lanes::Shl16(raster_simd::Div255Floor<Lanes>(Lanes::Mul16(half, mask)), nShift);
  }
};

// Rows sharing memory keep the in-order reference: a pixel may read one
// the row has already mixed.
template <typename Pixel>
bool Overlap(const Pixel* d, const Pixel* s, std::size_t n) {
  const auto a = reinterpret_cast<std::uintptr_t>(d), b = reinterpret_cast<std::uintptr_t>(s);
  return a < b + n * sizeof(Pixel) && b < a + n * sizeof(Pixel);
}

bool SameFormat(const DDPIXELFORMATINFO& a, const DDPIXELFORMATINFO& b) {
  return a.nRShift == b.nRShift && a.nGShift == b.nGShift && a.nBShift == b.nBShift && a.nAShift == b.nAShift &&
         a.dwRMask == b.dwRMask && a.dwGMask == b.dwGMask && a.dwBMask == b.dwBMask && a.dwAMask == b.dwAMask;
}

// Per channel, (a + b) >> 1 is (a & b) + ((a ^ b) >> 1) with each field's
// lowest bit of the xor dropped, so no bit crosses into the next field:
// A1R5G5B5 over itself, the alpha bit set.
[[gnu::always_inline]] inline V MixTexture16(V s, V d) {
  const V same = Lanes::And(Lanes::And(s, d), Lanes::Splat16(0x7FFF));
  const V apart = Lanes::Shr16(Lanes::And(Lanes::Xor(s, d), Lanes::Splat16(0x7BDE)), 1);
  return Lanes::Or(Lanes::Add16(same, apart), Lanes::Splat16(0x8000));
}

// A1R5G5B5 over R5G6B5, the source's green doubled.
[[gnu::always_inline]] inline V MixBackBuffer16(V s, V d) {
  const V five = Lanes::Splat16(31), six = Lanes::Splat16(63);
  auto field = [](V x, int shift, V mask) { return Lanes::And(Lanes::Shr16(x, shift), mask); };
  const V r = Lanes::Shr16(Lanes::Add16(field(s, 10, five), field(d, 11, five)), 1);
  const V g = Lanes::Shr16(Lanes::Add16(field(d, 5, six), Lanes::Shl16(field(s, 5, five), 1)), 1);
  const V b = Lanes::Shr16(Lanes::Add16(Lanes::And(s, five), Lanes::And(d, five)), 1);
  return Lanes::Or(Lanes::Or(Lanes::Shl16(r, 11), Lanes::Shl16(g, 5)), b);
}

// The three low bytes of four pixels halved, the fourth byte zero.
[[gnu::always_inline]] inline V MixBytes32(V s, V d) {
  const V same = Lanes::And(Lanes::And(s, d), Lanes::Splat32(0x00FFFFFFu));
  return Lanes::Add16(same, Lanes::Shr32(Lanes::And(Lanes::Xor(s, d), Lanes::Splat32(0x00FEFEFEu)), 1));
}

// Sixteen pixels at a time: the lanes build the table indexes (d × 256 + s)
// and the zero tests; only the lookups stay one by one.
template <bool kKeyed>
void Row8(std::uint8_t* __restrict d, const std::uint8_t* __restrict s, std::size_t n, const BYTE* __restrict table) {
  const V zero = Lanes::Splat32(0);
  alignas(16) std::uint16_t index[16];
  alignas(16) std::uint8_t looked[16];
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const V sv = Lanes::Load(s + i), dv = Lanes::Load(d + i);
    Lanes::Store(reinterpret_cast<std::uint8_t*>(index),
                 Lanes::Or(Lanes::Shl16(Lanes::WidenLo(dv), 8), Lanes::WidenLo(sv)));
    Lanes::Store(reinterpret_cast<std::uint8_t*>(index + 8),
                 Lanes::Or(Lanes::Shl16(Lanes::WidenHi(dv), 8), Lanes::WidenHi(sv)));
    for (int k = 0; k < 16; ++k) looked[k] = table[index[k]];
    V out = Lanes::Select(Lanes::Eq8(dv, zero), sv, Lanes::Load(looked));
    if (kKeyed) out = Lanes::Select(Lanes::Eq8(sv, zero), dv, out);
    Lanes::Store(d + i, out);
  }
  HalfMixRow8Reference(d + i, s + i, n - i, table, kKeyed);
}

}  // namespace

HalfMix16Format HalfMix16Prepare(const DDPIXELFORMATINFO& f) {
  HalfMix16Format out;
  out.format = f;
  out.channels[0] = {f.nRShift, f.dwRMask, 0, 0};
  out.channels[1] = {f.nGShift, f.dwGMask, 0, 0};
  out.channels[2] = {f.nBShift, f.dwBMask, 0, 0};
  out.bLanes = true;
  for (HalfMix16Format::Channel& c : out.channels) out.bLanes = FindTo8Multiplier(c) && out.bLanes;
  return out;
}

void HalfMixRow8Reference(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const BYTE* table, bool keyed) {
  for (std::size_t i = 0; i < n; ++i) HalfMixPixel8(d[i], s[i], table, keyed);
}

void HalfMixRow16Reference(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const DDPIXELFORMATINFO& f,
                           U32 transmit, bool keyed) {
  for (std::size_t i = 0; i < n; ++i) HalfMixPixel16(d[i], s[i], f, transmit, keyed);
}

void HalfMixRow32Reference(U32* d, const U32* s, std::size_t n, U32 transmit, bool keyed) {
  for (std::size_t i = 0; i < n; ++i) HalfMixPixel32(d[i], s[i], transmit, keyed);
}

// A table lookup per pixel: no lanes without a gather, so the loop only
// keeps its tests out of branches.
void HalfMixRow8(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const BYTE* table, bool keyed) {
  if (Overlap(d, s, n)) return HalfMixRow8Reference(d, s, n, table, keyed);
  keyed ? Row8<true>(d, s, n, table) : Row8<false>(d, s, n, table);
}

void HalfMixRow16(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const HalfMix16Format& f, U32 transmit,
                  bool keyed) {
  if (!f.bLanes || Overlap(d, s, n)) {
    HalfMixRow16Reference(d, s, n, f.format, transmit, keyed);
    return;
  }
  const ChannelLanes r(f.channels[0]), g(f.channels[1]), b(f.channels[2]);
  const V k255 = Lanes::Opaque(Lanes::Splat16(255));
  // A transparent value wider than a pixel matches none.
  const V any = transmit > 0xFFFFu ? Lanes::Splat16(0) : Lanes::Splat16(0xFFFF), t = Lanes::Splat16(transmit);
  const V skip = keyed ? any : Lanes::Splat16(0);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* dp = reinterpret_cast<std::uint8_t*>(d + i);
    const V sv = Lanes::Load(reinterpret_cast<const std::uint8_t*>(s + i)), dv = Lanes::Load(dp);
    V out = Lanes::Or(Lanes::Or(r.Mix(sv, dv, k255), g.Mix(sv, dv, k255)), b.Mix(sv, dv, k255));
    out = Lanes::Select(Lanes::And(any, Lanes::Eq16(dv, t)), sv, out);
    out = Lanes::Select(Lanes::And(skip, Lanes::Eq16(sv, t)), dv, out);
    Lanes::Store(dp, out);
  }
  HalfMixRow16Reference(d + i, s + i, n - i, f.format, transmit, keyed);
}

// Per byte, (a + b) >> 1 is (a & b) + ((a ^ b) >> 1) with no carry out of
// the byte, so two 16-bit adds serve a whole pixel.
void HalfMixRow32(U32* d, const U32* s, std::size_t n, U32 transmit, bool keyed) {
  if (Overlap(d, s, n)) return HalfMixRow32Reference(d, s, n, transmit, keyed);
  const V rgb = Lanes::Splat32(0x00FFFFFFu), t = Lanes::Splat32(transmit);
  const V skip = keyed ? Lanes::Splat32(~0u) : Lanes::Splat32(0);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* dp = reinterpret_cast<std::uint8_t*>(d + i);
    const V sv = Lanes::Load(reinterpret_cast<const std::uint8_t*>(s + i)), dv = Lanes::Load(dp);
    const V mix = Lanes::Select(Lanes::Eq32(dv, t), Lanes::And(sv, rgb), MixBytes32(sv, dv));
    V out = Lanes::Or(Lanes::And(dv, Lanes::Splat32(0xFF000000u)), mix);
    out = Lanes::Select(Lanes::And(skip, Lanes::Eq32(sv, t)), dv, out);
    Lanes::Store(dp, out);
  }
  HalfMixRow32Reference(d + i, s + i, n - i, transmit, keyed);
}

void HalfMixRow16D3DReference(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const DDPIXELFORMATINFO& f,
                              const DDPIXELFORMATINFO* backBuffer, bool keyed) {
  for (std::size_t i = 0; i < n; ++i) HalfMixPixel16D3D(d[i], s[i], f, backBuffer, keyed);
}

void HalfMixRow32D3DReference(U32* d, const U32* s, std::size_t n, bool keyed) {
  for (std::size_t i = 0; i < n; ++i) HalfMixPixel32D3D(d[i], s[i], keyed);
}

void HalfMixRow16D3D(std::uint16_t* d, const std::uint16_t* s, std::size_t n, const DDPIXELFORMATINFO& f,
                     const DDPIXELFORMATINFO* backBuffer, bool keyed) {
  if (!SameFormat(f, kTextureFormat16) || (backBuffer && !SameFormat(*backBuffer, kBackBufferFormat16)) ||
      Overlap(d, s, n)) {
    HalfMixRow16D3DReference(d, s, n, f, backBuffer, keyed);
    return;
  }
  // Bits 15 and 13 both clear: transparent.
  const V keyBits = Lanes::Splat16(0xA000), zero = Lanes::Splat16(0);
  const V skip = keyed ? Lanes::Splat16(0xFFFF) : zero;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* dp = reinterpret_cast<std::uint8_t*>(d + i);
    const V sv = Lanes::Load(reinterpret_cast<const std::uint8_t*>(s + i)), dv = Lanes::Load(dp);
    const V out = backBuffer ? MixBackBuffer16(sv, dv) : MixTexture16(sv, dv);
    Lanes::Store(dp, Lanes::Select(Lanes::And(skip, Lanes::Eq16(Lanes::And(sv, keyBits), zero)), dv, out));
  }
  HalfMixRow16D3DReference(d + i, s + i, n - i, f, backBuffer, keyed);
}

void HalfMixRow32D3D(U32* d, const U32* s, std::size_t n, bool keyed) {
  if (Overlap(d, s, n)) return HalfMixRow32D3DReference(d, s, n, keyed);
  const V alpha = Lanes::Splat32(0xFF000000u), zero = Lanes::Splat32(0);
  const V skip = keyed ? Lanes::Splat32(~0u) : zero;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* dp = reinterpret_cast<std::uint8_t*>(d + i);
    const V sv = Lanes::Load(reinterpret_cast<const std::uint8_t*>(s + i)), dv = Lanes::Load(dp);
    const V out = Lanes::Or(MixBytes32(sv, dv), alpha);
    Lanes::Store(dp, Lanes::Select(Lanes::And(skip, Lanes::Eq32(Lanes::And(sv, alpha), zero)), dv, out));
  }
  HalfMixRow32D3DReference(d + i, s + i, n - i, keyed);
}
