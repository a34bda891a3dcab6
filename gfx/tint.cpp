/*
 * Draws tinted and translucent rectangles and loads the 8-bit palette themes. BltTint and BltAlpha
 * first let DDPrepareEffect settle the surfaces and source rectangle, then split by mode: Direct3D
 * draws a textured quad where DDEffectUsesQuad allows it and otherwise works on locked pixels,
 * while DirectDraw always works on locked pixels. The pixel loops take a small rule object with
 * one method per colour depth. 8-bit tinting also depends on g_BlendTable, so LoadHbtPalette has
 * to succeed before it gives meaningful colours.
 */
#include "gfx/tint.h"

#include <algorithm>
#include <cstdio>

#include "core/error_box.h"
#include "core/log.h"
#include "gfx/effect_quad.h"
#include "gfx/half_rows.h"
#include "gfx/palette_effects.h"
#include "gfx/pixel_rules.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/win/file_system.h"

// While the table is still zero, an 8-bit tint of level 1 or more turns each drawn pixel into
// index 0.
DDBLENDTABLE g_BlendTable{};

namespace {

using U32 = std::uint32_t;

// Strength of the source per tint level 1..4; 0 from level 5 on (the plain
// palette colour). The quad's device blend and the processor's loop were
// tuned apart and keep their own steps.
constexpr int kQuadTintFactor[4] = {128, 80, 48, 16};
constexpr int kSoftTintFactor[4] = {128, 64, 32, 16};

// Level 2 gives 80 for the quad and 64 for the processor. A level outside 1..4 gives 0, which also
// keeps the array index in range.
int TintFactor(const int (&factors)[4], int level) { return level >= 1 && level <= 4 ? factors[level - 1] : 0; }

// The second alpha argument is set only on request, because D3DTOP_SELECTARG1 ignores it.
void SetStage(DWORD colorOp, DWORD colorArg2, DWORD alphaOp, bool alphaArg2) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, colorArg2);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  if (alphaArg2) lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// The size comes from the destination rectangle; the source extents contribute only their sign,
// where a negative one marks that axis as mirrored.
DDEffectRect RectOf(const DDEffectSurfaces& s, int x, int y, int w, int h) {
  return DDEffectRect{x, y, w, h, s.sx, s.sy, s.sw < 0, s.sh < 0};
}

// Locks both surfaces and hands every visited pixel to the depth's form of
// `ops`; a depth without a form (24 bits) changes nothing. False when a lock
// failed.
template <typename Ops>
bool RunOnLockedPixels(const DDEffectSurfaces& s, const DDEffectRect& r, const Ops& ops) {
  DDEffectLocks locks;
  if (!locks.Lock(*s.lpDestination, *s.lpSource)) return false;
  // The destination's depth picks the pixel type for both surfaces, so the source must have the
  // same depth.
  switch (locks.destination.nBitsPerPixel) {
    case 8:
      DDVisitEffectRect<std::uint8_t>(locks, r, [&](std::uint8_t& d, std::uint8_t v) { ops.Pixel8(d, v); });
      break;
    case 16:
      DDVisitEffectRect<std::uint16_t>(locks, r, [&](std::uint16_t& d, std::uint16_t v) { ops.Pixel16(d, v); });
      break;
    case 32: DDVisitEffectRect<U32>(locks, r, [&](U32& d, U32 v) { ops.Pixel32(d, v); }); break;
    default: break;
  }
  return true;
}

// Byte 0 is blue, 1 green and 2 red: Byte(0x00102030, 1) is 0x20.
U32 Byte(U32 p, int i) { return p >> (8 * i) & 0xFF; }
// Nothing is masked here, so each argument must already be within 0..255 or it spills into its
// neighbour.
U32 Bgr(U32 b, U32 g, U32 r) { return r << 16 | g << 8 | b; }

// --- Tint, Direct3D --------------------------------------------------------

void TintQuad(const DDEffectSurfaces& s, int x, int y, int w, int h, const PALETTEENTRY& p, int level) {
  // The factor's alpha is the texture's share and its colour is the tint. Level 2 toward pure red
  // gives 0x50FF0000: 80/255 of the texture plus 175/255 of red. From level 5 the alpha is 0 and
  // only the tint colour is left.
  const DWORD factor = static_cast<DWORD>(TintFactor(kQuadTintFactor, level)) << 24 | DWORD{p.peRed} << 16 |
                       DWORD{p.peGreen} << 8 | p.peBlue;
  DDDrawEffectQuad(*s.lpDestination, x, y, w, h, *s.lpSource, s.sx, s.sy, s.sw, s.sh, 0xFFFFFFFFu, [&] {
    lpDevice->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    // Alpha is taken from the texture alone, so the factor's alpha steers the colour blend without
    // making the quad translucent.
    SetStage(D3DTOP_BLENDFACTORALPHA, D3DTA_TFACTOR, D3DTOP_SELECTARG1, false);
  });
}

// The processor's tint: level 1 halves toward the colour, higher levels
// weigh the source by a = f / 255 in single precision.
struct SoftTintD3D {
  int level = 0;
  float a = 0;
  U32 c[3] = {};  // red, green, blue of the colour in the texture format
  // The colour's share of the result, c × (1 - a), worked out once so that each pixel needs one
  // multiplication and one addition.
  float t[3] = {};
  bool bBackBuffer = false;
  bool bKey = false;

  SoftTintD3D(const PALETTEENTRY& p, int lvl, bool backBuffer, bool key, int depth)
      : level(lvl), bBackBuffer(backBuffer), bKey(key) {
    // From level 5 on a is 0 and t equals c, so the source drops out entirely. At level 1 a is
    // computed but Channel does not use it.
    a = static_cast<float>(TintFactor(kSoftTintFactor, level)) * (1.0f / 255.0f);
    const U32 rgb[3] = {p.peRed, p.peGreen, p.peBlue};
    const U32 masks[3] = {g_PixelFormat.dwRMask, g_PixelFormat.dwGMask, g_PixelFormat.dwBMask};
    for (int i = 0; i < 3; ++i) {
      c[i] = depth == 32 ? rgb[i] : DDChannelFrom8(rgb[i], masks[i]);
      t[i] = static_cast<float>(c[i]) * (1.0f - a);
    }
  }
  // With source 100 and colour 200 at 32 bits, level 1 gives (100 + 200) >> 1 = 150. Level 2 has a
  // = 64/255 and gives 25.1 + 149.8, cut down to 174.
  U32 Channel(int i, U32 s) const {
    if (level == 1) return (s + c[i]) >> 1;
    return static_cast<U32>(static_cast<double>(s) * static_cast<double>(a) + static_cast<double>(t[i]));
  }
  // Only here so that RunOnLockedPixels compiles for each depth; TintD3D turns away anything but
  // 16 and 32 bits first.
  void Pixel8(std::uint8_t&, std::uint8_t) const {}
  void Pixel16(std::uint16_t& d, U32 s) const {
    if (bKey && DDIsTransparentD3D16(s)) return;
    const DDChannels in = DDSplitPixel(s, g_PixelFormat);
    DDChannels out{Channel(0, in.r), Channel(1, in.g), Channel(2, in.b)};
    // A texture gets its opaque bit set, since a clear bit would not mark the pixel as opaque. The
    // back buffer has its own format: with source green 11 and colour green 20, level 1 stores the
    // full sum 31, where doubling the halved value would give 30.
    if (!bBackBuffer) {
      d = static_cast<std::uint16_t>(DDJoinPixel(out, g_PixelFormat) | DDOpaqueBit(g_PixelFormat));
      return;
    }
    // Two 5-bit greens fill the 6-bit field.
    out.g = level == 1 ? in.g + c[1] : 2 * out.g;
    d = static_cast<std::uint16_t>(DDJoinPixel(out, g_BackBufferPixelFormat));
  }
  void Pixel32(U32& d, U32 s) const {
    if (bKey && DDIsTransparentD3D32(s)) return;
    // The array c is ordered red, green, blue while the bytes run blue, green, red, hence the
    // crossed indexes. The top byte is set to full alpha.
    d = 0xFF000000u | Bgr(Channel(2, Byte(s, 0)), Channel(1, Byte(s, 1)), Channel(0, Byte(s, 2)));
  }
};

void TintD3D(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
             int colorKey, const PALETTEENTRY& p, int level) {
  const DDEffectSurfaces s = DDPrepareEffect(destination, source, sx, sy, w, h);
  // A surface without Direct3D data makes the whole call a no-op.
  if (!s.lpDestination->lpDT || !s.lpSource->lpDT) return;
  if (DDEffectUsesQuad(*s.lpDestination, *s.lpSource)) {
    TintQuad(s, x, y, w, h, p, level);
    return;
  }
  const int depth = g_DDInitParams.nBpp;
  if (depth != 16 && depth != 32) return;
  // The back buffer's format matters only at 16 bits, because the 32-bit form writes one fixed
  // layout.
  const SoftTintD3D ops(p, level, depth == 16 && DDUsesBackBufferFormat(s.lpDestination), DDKeyOn(colorKey), depth);
  RunOnLockedPixels(s, RectOf(s, x, y, w, h), ops);
}

// --- Tint, DirectDraw ------------------------------------------------------

// c := (c + target) >> 1, `times` times. The halving reaches its fixed point
// (target or target - 1) within nine steps, so a huge level costs no more.
U32 HalveToward(U32 c, U32 target, int times) {
  // Toward 200, a start of 0 goes 100, 150, 175 and settles at 199, while a start of 255 settles
  // at 200. A count of 0 or less returns c unchanged.
  for (int i = std::min(times, 16); i > 0; --i) c = (c + target) >> 1;
  return c;
}

// The palette index after `times` steps through the blend table toward n,
// for every index at once (powers of one step by squaring).
std::array<BYTE, 256> BlendSteps(const DDBLENDTABLE& table, BYTE n, int times) {
  // At first step is one pass through the table and result is the identity, so a count of 0 or
  // less maps each index to itself.
  std::array<BYTE, 256> step{}, result{};
  for (int i = 0; i < 256; ++i) {
    step[i] = table[static_cast<std::size_t>(i) * 256 + n];
    result[i] = static_cast<BYTE>(i);
  }
  // Walks the bits of the count. For 5, binary 101, it applies the one-step map, skips the
  // two-step map and applies the four-step map. Even a huge level takes at most 31 rounds.
  for (unsigned k = times > 0 ? static_cast<unsigned>(times) : 0; k; k >>= 1) {
    if (k & 1)
      for (auto& r : result) r = step[r];
    // The doubled map needs its own array: writing into step directly would let later entries read
    // values that were already doubled.
    std::array<BYTE, 256> twice{};
    for (int i = 0; i < 256; ++i) twice[i] = step[step[i]];
    step = twice;
  }
  return result;
}

// DirectDraw's tint repeats a halving level times instead of using the weighted factors of
// SoftTintD3D, so equal levels above 1 look different in the two modes: level 2 leaves a quarter
// of the source here.
struct SoftTintDD {
  int level = 0;
  // A reference into the palette passed to BltTint, which must outlive the pixel loop.
  const PALETTEENTRY& p;
  DDPixelKey key;
  bool bKey = false;
  // Filled only at 8 bits, the one depth that reads it.
  std::array<BYTE, 256> steps{};

  // Halves at 8-bit precision and only then returns to the width of the mask, so that repeated
  // halving does not lose low bits at each step.
  U32 Mix16(U32 s, U32 mask, U32 paletteValue) const {
    const U32 c = HalveToward(DDChannelTo8(s, mask), DDChannelTo8(paletteValue, mask), level);
    return DDChannelFrom8(c, mask);
  }
  void Pixel8(std::uint8_t& d, std::uint8_t s) const {
    if (bKey && key.IsTransparent(s)) return;
    // The tint depends on the source index alone; the destination's old pixel is never mixed in.
    d = steps[s];
  }
  void Pixel16(std::uint16_t& d, U32 s) const {
    if (bKey && key.IsTransparent(s)) return;
    const DDPIXELFORMATINFO& f = g_PixelFormat;
    const DDChannels in = DDSplitPixel(s, f);
    // The palette holds the display's own channel values at 16 bits.
    const DDChannels out{Mix16(in.r, f.dwRMask, p.peRed), Mix16(in.g, f.dwGMask, p.peGreen),
                         Mix16(in.b, f.dwBMask, p.peBlue)};
    d = static_cast<std::uint16_t>(DDJoinPixel(out, f));
  }
  void Pixel32(U32& d, U32 s) const {
    if (bKey && key.IsTransparent(s)) return;
    const U32 rgb = Bgr(HalveToward(Byte(s, 0), p.peBlue, level), HalveToward(Byte(s, 1), p.peGreen, level),
                        HalveToward(Byte(s, 2), p.peRed, level));
    // Keeps the destination's own top byte and replaces only the three colour bytes.
    d = (d & 0xFF000000u) | rgb;
  }
};

// Returns false only when the lock fails, which BltTint passes on to its caller.
bool TintDD(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy, int colorKey,
            const PALETTEENTRY& p, BYTE n, int level) {
  const DDEffectSurfaces s = DDPrepareEffect(destination, source, sx, sy, w, h);
  SoftTintDD ops{level, p, DDCurrentPixelKey(), DDKeyOn(colorKey), {}};
  // Builds the 256-entry map once per rectangle, so each pixel costs one lookup whatever the
  // level.
  if (g_DDInitParams.nBpp == 8) ops.steps = BlendSteps(g_BlendTable, n, level);
  return RunOnLockedPixels(s, RectOf(s, x, y, w, h), ops);
}

// --- Translucency ----------------------------------------------------------

void AlphaQuad(const DDEffectSurfaces& s, int x, int y, int w, int h, int alpha) {
  // The API's alpha counts transparency, so it is inverted: 0 becomes 255, opaque, and 64 becomes
  // 191. The mask keeps the value to one byte before the shift. White in the colour bits leaves
  // the texture's colours unchanged when multiplied.
  const DWORD diffuse = 0x00FFFFFFu | static_cast<DWORD>((255 - alpha) & 255) << 24;
  const bool drawn = DDDrawEffectQuad(*s.lpDestination, x, y, w, h, *s.lpSource, s.sx, s.sy, s.sw, s.sh, diffuse,
                                      [] { SetStage(D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, true); });
  if (!drawn) return;
  // Takes alpha from the texture alone again; otherwise this quad's modulation by the diffuse
  // alpha would stay set on the device for later draws.
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// Every software form mixes half and half, whatever the alpha; the pixel
// rules are half_rows.h's.
struct SoftHalf {
  bool bDirect3D = false;
  bool bBackBuffer = false;
  bool bKey = false;
  DDPixelKey key;
  const DDBLENDTABLE& table;

  // A null result tells the mixing functions that the destination has the texture format.
  const DDPIXELFORMATINFO* BackBufferFormat() const { return bBackBuffer ? &g_BackBufferPixelFormat : nullptr; }
  void Pixel8(std::uint8_t& d, std::uint8_t s) const { HalfMixPixel8(d, s, table.data(), bKey); }
  void Pixel16(std::uint16_t& d, U32 s) const {
    // The two modes detect transparency differently: the DirectDraw forms take the colour key
    // value, while the Direct3D forms are given none.
    if (bDirect3D)
      HalfMixPixel16D3D(d, s, g_PixelFormat, BackBufferFormat(), bKey);
    else
      HalfMixPixel16(d, s, g_PixelFormat, key.dwTransmit, bKey);
  }
  void Pixel32(U32& d, U32 s) const {
    if (bDirect3D)
      HalfMixPixel32D3D(d, s, bKey);
    else
      HalfMixPixel32(d, s, key.dwTransmit, bKey);
  }
};

// The rectangle's rows as spans inside both surfaces (no mirrored axis),
// `row(dst, src, n)` once per row, top to bottom.
template <typename Pixel, typename Row>
void VisitEffectRows(const DDEffectLocks& locks, const DDEffectRect& r, Row&& row) {
  // 64-bit arithmetic keeps the negations and sums below from overflowing with extreme int
  // coordinates.
  const std::int64_t dstW = locks.destination.lpSurface->nWidth, dstH = locks.destination.lpSurface->nHeight;
  const std::int64_t srcW = locks.source.lpSurface->nWidth, srcH = locks.source.lpSurface->nHeight;
  // Clips the columns once for all rows. With x = -5, sx = 2, w = 20, a destination 320 wide and a
  // source 64 wide, first is 5 and end is 20: 15 pixels from source column 7 go to destination
  // column 0.
  const std::int64_t first = std::max({std::int64_t{0}, -std::int64_t{r.x}, -std::int64_t{r.sx}});
  const std::int64_t end = std::min({std::int64_t{r.w}, dstW - r.x, srcW - r.sx});
  if (end <= first) return;
  auto* dstPixels = static_cast<Pixel*>(locks.destination.lpPixels);
  const auto* srcPixels = static_cast<const Pixel*>(locks.source.lpPixels);
  for (std::int64_t i = 0; i < r.h; ++i) {
    const std::int64_t dy = std::int64_t{r.y} + i, sy = std::int64_t{r.sy} + i;
    // Rows are tested one by one, so a row outside either surface is skipped and the rest keep
    // their pairing.
    if (dy < 0 || dy >= dstH || sy < 0 || sy >= srcH) continue;
    // Pitches are counted in pixels here, not bytes, since the offsets are added to typed
    // pointers.
    const std::int64_t d = dy * locks.destination.nPitch + r.x + first, s = sy * locks.source.nPitch + r.sx + first;
    row(dstPixels + d, srcPixels + s, static_cast<std::size_t>(end - first));
  }
}

// The software half mix a row at a time; a mirrored axis keeps the pixel
// loop.
bool HalfMixRows(const DDEffectSurfaces& s, const DDEffectRect& r, const SoftHalf& ops) {
  // VisitEffectRows only walks left to right and top to bottom, so a mirrored axis falls back to
  // the same rules applied pixel by pixel.
  if (r.bMirrorX || r.bMirrorY) return RunOnLockedPixels(s, r, ops);
  DDEffectLocks locks;
  if (!locks.Lock(*s.lpDestination, *s.lpSource)) return false;
  const U32 transmit = ops.key.dwTransmit;
  const bool keyed = ops.bKey, d3d = ops.bDirect3D;
  switch (locks.destination.nBitsPerPixel) {
    case 8:
      VisitEffectRows<std::uint8_t>(locks, r, [&](std::uint8_t* d, const std::uint8_t* p, std::size_t n) {
        HalfMixRow8(d, p, n, ops.table.data(), keyed);
      });
      break;
    case 16: {
      // Prepared once per rectangle, outside the row loop, because it depends only on the pixel
      // format.
      const HalfMix16Format format = HalfMix16Prepare(g_PixelFormat);
      VisitEffectRows<std::uint16_t>(locks, r, [&](std::uint16_t* d, const std::uint16_t* p, std::size_t n) {
        if (d3d)
          HalfMixRow16D3D(d, p, n, g_PixelFormat, ops.BackBufferFormat(), keyed);
        else
          HalfMixRow16(d, p, n, format, transmit, keyed);
      });
      break;
    }
    case 32:
      VisitEffectRows<U32>(locks, r, [&](U32* d, const U32* p, std::size_t n) {
        d3d ? HalfMixRow32D3D(d, p, n, keyed) : HalfMixRow32(d, p, n, transmit, keyed);
      });
      break;
    default: break;
  }
  return true;
}

// --- Palette themes --------------------------------------------------------

constexpr int kThemeFirst = 16, kThemeGroups = 12, kGroup = 16;

// Themes below 12 rotate entries 16..207 in place, theme 3 by 48 entries. The other entries,
// outside that range, keep their colours.
void RecolourForTheme(std::array<PALETTEENTRY, 256>& palette, int theme) {
  if (theme < kThemeGroups) {
    DDRotatePalette(palette, kThemeFirst, kThemeFirst + kThemeGroups * kGroup - 1, theme * kGroup, 1, palette);
    return;
  }
  // Theme 12 picks the group at 16..31 and theme 23 the one at 192..207. A group that would run
  // past entry 255 leaves the palette unchanged.
  const int from = (theme - kThemeGroups + 1) * kGroup;
  if (from < 0 || from + kGroup > 256) return;
  // The group is copied out first because the fill below overwrites the range it usually comes
  // from.
  std::array<PALETTEENTRY, kGroup> group{};
  std::copy_n(palette.begin() + from, kGroup, group.begin());
  for (int g = 0; g < kThemeGroups; ++g)
    std::copy(group.begin(), group.end(), palette.begin() + kThemeFirst + g * kGroup);
}

}  // namespace

// The blend table is loaded before the palette is touched, so a missing table file leaves the
// colours as they were.
int LoadHbtPalette(int theme, std::array<PALETTEENTRY, 256>& savedPalette) {
  if (lpDTCon || !lpDDCon || g_DDInitParams.nBpp != 8) return 1;
  const std::string path = BlendTablePath(theme);
  if (!LoadBlendTable(g_BlendTable, path.c_str())) {
    ErrorBoxF("%s の読み込みに失敗！", path.c_str());
    return 0;
  }
  if (!DDLoadPaletteFromFile(g_Palette, g_SurfaceInfo[kSurfPalette].strPath.c_str(), g_DDInitParams.nWindowMode)) {
    ErrorLogPutBox("DDLoadPaletteFromFile失敗");
    return 0;
  }
  // Recolouring comes before the copies, so savedPalette, g_CurrentPalette and the display all
  // receive the theme's colours.
  RecolourForTheme(g_Palette, theme);
  savedPalette = g_Palette;
  g_CurrentPalette = g_Palette;
  // Without a palette object only the copies in memory change.
  if (lpDDPalette) lpDDPalette->SetEntries(0, 0, 255, g_Palette.data());
  return 1;
}

bool LoadBlendTable(DDBLENDTABLE& table, const char* path) {
  if (lpDTCon) return true;
  std::FILE* file = OpenGameFile(path ? path : "", "rb");
  if (!file) return false;
  // A short file fills only the start of the table.
  const std::size_t read = std::fread(table.data(), 1, table.size(), file);
  static_cast<void>(read);
  std::fclose(file);
  return true;
}

std::string BlendTablePath(int theme) {
  char path[64];
  // The widest int still fits in the 64 bytes, so the name is never cut short.
  std::snprintf(path, sizeof path, "bmp\\hbt\\hbt%02d.dat", theme);
  return path;
}

bool BltTint(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
             int colorKey, const std::array<PALETTEENTRY, 256>& palette, const DDBLENDTABLE& /*table*/, DWORD n,
             int level) {
  // Only the low byte of n counts, which keeps the index inside the 256 entries: 257 selects entry
  // 1.
  const PALETTEENTRY& p = palette[n & 255];
  if (lpDTCon) {
    // Direct3D reports success even when nothing could be locked or drawn.
    if (level > 0) TintD3D(destination, x, y, w, h, source, sx, sy, colorKey, p, level);
    return true;
  }
  // A negative level does go on here; HalveToward and BlendSteps then take no step, so the source
  // is drawn untinted.
  if (level == 0) return true;
  return TintDD(destination, x, y, w, h, source, sx, sy, colorKey, p, static_cast<BYTE>(n & 255), level);
}

bool BltAlpha(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
              int colorKey, const DDBLENDTABLE& table, int alpha) {
  const DDEffectSurfaces s = DDPrepareEffect(destination, source, sx, sy, w, h);
  SoftHalf ops{lpDTCon != nullptr, false, DDKeyOn(colorKey), DDCurrentPixelKey(), table};
  // bBackBuffer is still false here, which suits DirectDraw: its 16-bit form uses g_PixelFormat
  // alone.
  if (!lpDTCon) return HalfMixRows(s, RectOf(s, x, y, w, h), ops);
  if (!s.lpDestination->lpDT || !s.lpSource->lpDT) return true;
  if (DDEffectUsesQuad(*s.lpDestination, *s.lpSource)) {
    AlphaQuad(s, x, y, w, h, alpha);
    return true;
  }
  const int depth = g_DDInitParams.nBpp;
  if (depth != 16 && depth != 32) return true;
  ops.bBackBuffer = depth == 16 && DDUsesBackBufferFormat(s.lpDestination);
  // The result is dropped, so a failed lock under Direct3D still returns true.
  HalfMixRows(s, RectOf(s, x, y, w, h), ops);
  return true;
}

bool BltHalf(DDSURFACEDATA& destination, int x, int y, int w, int h, DDSURFACEDATA& source, int sx, int sy,
             int colorKey, const DDBLENDTABLE& table) {
  // On the quad 128 becomes a diffuse alpha of 127, just under half; the software forms ignore the
  // number.
  return BltAlpha(destination, x, y, w, h, source, sx, sy, colorKey, table, 128);
}
