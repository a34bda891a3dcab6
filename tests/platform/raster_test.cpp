// Software surfaces: channel conversions, fills, keyed copies and stretches
// clipped at every edge, the XRGB picture, and the quad rasterizer's
// combiner, blend, sampling, coverage and fast paths, pixel by pixel.
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/platform/raster_test_util.h"

namespace {

using Quad = std::array<RasterVertex, 4>;
using raster_test::kAllFormats;

// The third and fourth members stay at 0 and 1 for all vertices here, so the tests vary only
// position, colour and texture coordinates.
RasterVertex Vert(float x, float y, std::uint32_t diffuse, float u, float v) {
  return {x, y, 0.0f, 1.0f, diffuse, u, v};
}

// The quad the game builds for a blit: destination x, y, w, h from source
// sx, sy, sw, sh of a tw x th texture, positions offset by -0.5.
Quad BlitQuad(int x, int y, int w, int h, int sx, int sy, int sw, int sh, int tw, int th,
              std::uint32_t diffuse = 0xFFFFFFFFu) {
  // Pixel centres lie at whole coordinates, so the half pixel puts the edges midway between
  // centres: x = 1 and w = 4 give 0.5 to 4.5, which covers columns 1 to 4.
  const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
  const float r = static_cast<float>(x + w) - 0.5f, b = static_cast<float>(y + h) - 0.5f;
  // Texture coordinates are fractions of the texture's size, measured at texel edges. A negative
  // sw mirrors: sx = 4, sw = -4 on a 4-texel row runs from 1 down to 0. Values outside 0 to 1 are
  // passed on as they are and make the sampler wrap.
  const float u0 = static_cast<float>(sx) / static_cast<float>(tw),
              u1 = static_cast<float>(sx + sw) / static_cast<float>(tw);
  const float v0 = static_cast<float>(sy) / static_cast<float>(th),
              v1 = static_cast<float>(sy + sh) / static_cast<float>(th);
  // Strip order: left top, left bottom, right top, right bottom. The hand-built quads of the
  // axis-aligned tests keep the same order, and a quad listed around its outline would not
  // describe the same shape.
  return {Vert(l, t, diffuse, u0, v0), Vert(l, b, diffuse, u0, v1), Vert(r, t, diffuse, u1, v0),
          Vert(r, b, diffuse, u1, v1)};
}

// Sets the combiner arguments in the order colour, alpha, blend. The texture factor defaults to
// opaque white, and stages that name no factor argument and no factor blend do not depend on it.
RasterStage Stage(std::uint32_t colorOp, std::uint32_t c1, std::uint32_t c2, std::uint32_t alphaOp, std::uint32_t a1,
                  std::uint32_t a2, bool blend, std::uint32_t tfactor = 0xFFFFFFFFu) {
  RasterStage s;
  s.colorOp = colorOp;
  s.colorArg1 = c1;
  s.colorArg2 = c2;
  s.alphaOp = alphaOp;
  s.alphaArg1 = a1;
  s.alphaArg2 = a2;
  s.textureFactor = tfactor;
  s.alphaBlend = blend;
  return s;
}

// Both operations select argument 1, so the texel passes through unchanged and the diffuse colour
// has no effect.
RasterStage CopyStage(bool blend) {
  return Stage(kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse,
               blend);
}
// Both operations select argument 2, the diffuse colour. The texel is not used, which is why tests
// can pass a null texture or a texel of 0 with this stage.
RasterStage SolidStage(bool blend) {
  return Stage(kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse,
               blend);
}

// A surface whose pixel (x, y) holds base + y * width + x (raw).
RasterSurface Numbered(int w, int h, RasterFormat f, std::uint32_t base = 1) {
  // The default base of 1 keeps the first pixel apart from the 0 of an untouched target. Tests
  // that draw the picture with alpha blending pass a base of 0xFF000000, so the numbers sit in the
  // low bytes and the texels stay opaque.
  RasterSurface s(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Set(x, y, base + static_cast<std::uint32_t>(y * w + x));
  return s;
}

// Writes a row per line, with a space after each pixel and a newline after each row, so the
// expected strings end in a space before the newline. Pixels are raw values in hex without leading
// zeros; eight digits, the space and the terminator take 10 of the 16 bytes in buf.
std::string Dump(const RasterSurface& s) {
  std::string out;
  char buf[16];
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      std::snprintf(buf, sizeof buf, "%x ", s.Get(x, y));
      out += buf;
    }
    out += "\n";
  }
  return out;
}

using raster_test::Lcg;

// --- conversions ---------------------------------------------------------

TEST(RasterConvert, EveryRawValueSurvivesTheRoundTrip) {
  for (RasterFormat f : kAllFormats) {
    // Formats of one and two bytes are checked in full, 256 and 65536 values. Four-byte formats
    // get 65536 samples.
    const std::uint32_t count = RasterBytesPerPixel(f) == 4 ? 1u << 16 : 1u << (8 * RasterBytesPerPixel(f));
    for (std::uint32_t i = 0; i < count; ++i) {
      // 32-bit formats: spread the sample over all four bytes.
      const std::uint32_t p = RasterBytesPerPixel(f) == 4 ? i * 0x9E3779B1u : i;
      // X8R8G8B8 has no alpha to keep: the conversion to ARGB reports it as opaque, and on the way
      // back byte 3 stays 0xFF whatever the raw pixel held.
      const std::uint32_t expected = f == RasterFormat::X8R8G8B8 ? (p | 0xFF000000u) : p;
      ASSERT_EQ(RasterFromArgb(f, RasterToArgb(f, p)), expected) << static_cast<int>(f) << " pixel " << p;
    }
  }
}

TEST(RasterConvert, ChannelsRoundToNearest) {
  struct Case {
    RasterFormat format;
    std::uint32_t pixel, argb;
  };
  // Widening scales a channel by 255 over its own maximum. Five-bit 16 gives 16 * 255 / 31 =
  // 131.6, which rounds to 132 or 0x84; six-bit 32 gives 32 * 255 / 63 = 129.5, just above the
  // half, so 130 or 0x82.
  const Case cases[] = {
      {RasterFormat::R5G6B5, 0xF800, 0xFFFF0000u},    // 31 -> 255
      {RasterFormat::R5G6B5, 0x07E0, 0xFF00FF00u},    // 63 -> 255
      {RasterFormat::R5G6B5, 0x8000, 0xFF840000u},    // 16 -> 132
      {RasterFormat::R5G6B5, 0x0400, 0xFF008200u},    // green 32 -> 130
      {RasterFormat::A1R5G5B5, 0x8001, 0xFF000008u},  // 1 -> 8
      {RasterFormat::A1R5G5B5, 0x7FFF, 0x00FFFFFFu}, {RasterFormat::X8R8G8B8, 0x12345678u, 0xFF345678u},
      {RasterFormat::I8, 0x5A, 0xFF5A5A5Au},
  };
  for (const Case& c : cases) EXPECT_EQ(RasterToArgb(c.format, c.pixel), c.argb) << std::hex << c.pixel;

  // Narrowing rounds to nearest too, by (c * max + 127) / 255, so 128 is where the one alpha bit
  // turns on. The I8 row shows that an ARGB value becomes an index by keeping its lowest byte,
  // with no search for a colour.
  const Case down[] = {
      {RasterFormat::A1R5G5B5, 0x0000, 0x7F000000u},  // alpha below 128 is clear
      {RasterFormat::A1R5G5B5, 0x8000, 0x80000000u},  // from 128 up it is set
      {RasterFormat::A1R5G5B5, 0x0010, 0x00000080u},  // 128 -> (128*31+127)/255 = 16
      {RasterFormat::R5G6B5, 0x0020, 0x00000400u},    // green 4 -> (4*63+127)/255 = 1
      {RasterFormat::R5G6B5, 0x0000, 0x00000200u},    // green 2 -> 0
      {RasterFormat::X8R8G8B8, 0xFF123456u, 0x00123456u}, {RasterFormat::I8, 0x56, 0xFF123456u},
  };
  for (const Case& c : down) EXPECT_EQ(RasterFromArgb(c.format, c.argb), c.pixel) << std::hex << c.argb;
}

TEST(RasterConvert, XrgbPictureUsesThePaletteForIndices) {
  // Pixel 0 is not set and reads as index 0, so the picture uses the first, a middle and the last
  // palette entry.
  RasterSurface indexed(3, 1, RasterFormat::I8);
  indexed.Set(1, 0, 5);
  indexed.Set(2, 0, 255);
  std::vector<std::uint8_t> palette(256 * 4, 0);
  // A palette entry is four bytes: red, green, blue and one that must not reach the picture. The
  // fourth bytes are non-zero here so that a leak into the top byte of the output would show.
  const std::uint8_t e0[] = {1, 2, 3, 9}, e5[] = {0x10, 0x20, 0x30, 2}, e255[] = {0xFF, 0x00, 0x80, 1};
  std::copy(e0, e0 + 4, palette.begin());
  std::copy(e5, e5 + 4, palette.begin() + 5 * 4);
  std::copy(e255, e255 + 4, palette.begin() + 255 * 4);
  std::vector<std::uint32_t> out;
  RasterToXrgb(indexed, palette.data(), out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0x010203u, 0x102030u, 0xFF0080u}));

  RasterSurface colour(2, 2, RasterFormat::R5G6B5);
  colour.Set(0, 0, 0xF800);
  colour.Set(1, 1, 0x001F);
  // The palette may be null when the format is not indexed. The same vector is passed to all three
  // calls, so the conversion has to replace its contents and its length: 3 pixels, then 4, then 1.
  RasterToXrgb(colour, nullptr, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF0000u, 0, 0, 0x0000FFu}));

  RasterSurface word(1, 1, RasterFormat::X8R8G8B8);
  word.Set(0, 0, 0x5A123456u);  // byte 3 never shows
  RasterToXrgb(word, nullptr, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0x123456u}));
}

// --- fills, copies, stretches --------------------------------------------

// Pixels touched by an operation on a 4 x 4 surface, as a row-major mask.
struct ClipCase {
  const char* name;
  // The rectangle is left, top, right, bottom, with right and bottom just past the last pixel.
  // {-2, 1, 2, 2} therefore leaves columns 0 and 1 of row 1, which are characters 4 and 5 of the
  // mask.
  RasterRect rect;
  const char* mask;  // 16 characters, 'x' = written
};

// The rectangles cross the edges one at a time, then two and four at once. The last two leave no
// pixels: one starts past the right edge, the other has its right and bottom before its left and
// top.
const ClipCase kFillCases[] = {
    {"left", {-2, 1, 2, 2}, "....xx.........."},        {"right", {2, 0, 9, 1}, "..xx............"},
    {"top", {1, -5, 2, 1}, ".x.............."},         {"bottom", {3, 2, 4, 40}, "...........x...x"},
    {"both sides", {-1, 3, 10, 4}, "............xxxx"}, {"everything", {-9, -9, 9, 9}, "xxxxxxxxxxxxxxxx"},
    {"outside", {4, 0, 8, 4}, "................"},      {"inverted", {3, 3, 1, 1}, "................"},
};

TEST(RasterFill, ClipsEveryEdgeInEveryPixelSize) {
  for (RasterFormat f : {RasterFormat::I8, RasterFormat::R5G6B5, RasterFormat::A8R8G8B8}) {
    for (const ClipCase& c : kFillCases) {
      RasterSurface s(4, 4, f);
      RasterFill(s, c.rect, 0xA5A5A5A5u);
      // The fill value is a raw pixel, not a colour: a narrower format keeps the low bytes of
      // 0xA5A5A5A5 and nothing is converted. Because the bytes are equal, the case says nothing
      // about which byte a narrow format takes.
      const std::uint32_t value = RasterBytesPerPixel(f) == 1   ? 0xA5u
                                  : RasterBytesPerPixel(f) == 2 ? 0xA5A5u
                                                                : 0xA5A5A5A5u;
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.Get(i % 4, i / 4), c.mask[i] == 'x' ? value : 0u) << c.name << " pixel " << i;
    }
  }
}

TEST(RasterCopy, KeepsSourceAndDestinationPairedWhenClipped) {
  struct Case {
    const char* name;
    // x and y say where the left top corner of the source rectangle lands, before clipping; they
    // do not move when that corner lies outside the source.
    int x, y;
    RasterRect src;
  };
  const Case cases[] = {
      {"inside", 1, 1, {0, 0, 2, 2}},
      {"off the left", -1, 0, {0, 0, 3, 2}},
      {"off the right", 3, 2, {0, 0, 3, 3}},
      {"off the top", 0, -2, {1, 0, 3, 4}},
      {"off the bottom", 2, 3, {0, 0, 4, 4}},
      {"source before its left", 1, 1, {-1, -1, 2, 2}},
      {"source past its end", 0, 0, {2, 2, 9, 9}},
      {"nowhere", 5, 5, {0, 0, 4, 4}},
  };
  for (RasterFormat f : {RasterFormat::I8, RasterFormat::A1R5G5B5, RasterFormat::X8R8G8B8}) {
    const RasterSurface source = Numbered(4, 4, f);
    for (const Case& c : cases) {
      RasterSurface target(4, 4, f);
      RasterCopy(target, c.x, c.y, source, c.src, false, 0);
      for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 4; ++px) {
          // Maps a target pixel back to the source pixel that belongs there. In the case "source
          // before its left", target (2, 2) comes from 2 - 1 + -1 = 0, source (0, 0), so row 1 and
          // column 1 of the target stay empty instead of taking the clipped picture's first
          // pixels.
          const int sx = px - c.x + c.src.left, sy = py - c.y + c.src.top;
          // A pixel is expected only where the source rectangle and the source surface overlap.
          // The target's own edges are covered by px and py staying within 0 to 3.
          const bool inside = sx >= std::max(c.src.left, 0) && sx < std::min(c.src.right, 4) &&
                              sy >= std::max(c.src.top, 0) && sy < std::min(c.src.bottom, 4);
          EXPECT_EQ(target.Get(px, py), inside ? source.Get(sx, sy) : 0u) << c.name << " at " << px << "," << py;
        }
    }
  }
}

TEST(RasterCopy, KeyedCopySkipsTheKeyAndSelfCopyReadsTheOldPicture) {
  RasterSurface source(3, 1, RasterFormat::R5G6B5);
  source.Set(0, 0, 0x1234);
  source.Set(1, 0, 0xF81F);  // the key
  source.Set(2, 0, 0x0001);
  RasterSurface target(3, 1, RasterFormat::R5G6B5);
  // Fills the target with a value that is neither the key nor in the source, so the skipped pixel
  // can be told apart from one written with the key or with 0.
  RasterFill(target, {0, 0, 3, 1}, 0x7777);
  RasterCopy(target, 0, 0, source, {0, 0, 3, 1}, true, 0xF81F);
  EXPECT_EQ(Dump(target), "1234 7777 1 \n");

  RasterSurface strip = Numbered(4, 2, RasterFormat::A8R8G8B8);
  RasterCopy(strip, 1, 1, strip, {0, 0, 3, 1}, false, 0);  // down and right, overlapping
  // Source and destination share columns 1 and 2 of row 0. The row 1 2 3 4 must become 2 3 4 4;
  // copying in place from right to left would spread the last pixel and give 4 4 4 4.
  RasterCopy(strip, 0, 0, strip, {1, 0, 4, 1}, false, 0);  // left, overlapping
  EXPECT_EQ(Dump(strip), "2 3 4 4 \n5 1 2 3 \n");

  RasterSurface other(3, 1, RasterFormat::A8R8G8B8);
  RasterCopy(other, 0, 0, source, {0, 0, 3, 1}, false, 0);  // formats differ: nothing
  EXPECT_EQ(Dump(other), "0 0 0 \n");
}

// The source offset is i * source size / destination size, rounded down, with i counted from the
// destination's unclipped edge. In "thirds" two columns spread over three: 0, 1, 2 give 0, 0, 1,
// so columns 1, 1, 2 of the source, the values 2 2 3.
TEST(RasterStretch, NearestColumnsScaledAndClipped) {
  const RasterSurface source = Numbered(4, 2, RasterFormat::I8);  // 1 2 3 4 / 5 6 7 8
  struct Case {
    const char* name;
    RasterRect dst, src;
    const char* expected;
  };
  // Clipping must not restart the scaling. In "off the left and top" target column 0 is i = 2 of
  // 8, which reads source column 1, the value 2. In "source off its edges" the columns and rows
  // that map outside the source leave the target at 0.
  const Case cases[] = {
      {"grow 1:2", {0, 0, 8, 2}, {0, 0, 4, 1}, "1 1 2 2 3 3 4 4 \n1 1 2 2 3 3 4 4 \n"},
      {"shrink 2:1", {0, 0, 2, 2}, {0, 0, 4, 2}, "1 3 0 0 0 0 0 0 \n5 7 0 0 0 0 0 0 \n"},
      {"thirds", {0, 0, 3, 1}, {1, 0, 3, 2}, "2 2 3 0 0 0 0 0 \n0 0 0 0 0 0 0 0 \n"},
      {"off the left and top", {-2, -1, 6, 3}, {0, 0, 4, 2}, "2 2 3 3 4 4 0 0 \n6 6 7 7 8 8 0 0 \n"},
      {"off the right and bottom", {5, 1, 13, 5}, {0, 0, 4, 2}, "0 0 0 0 0 0 0 0 \n0 0 0 0 0 1 1 2 \n"},
      {"source off its edges", {0, 0, 8, 2}, {-2, 1, 6, 3}, "0 0 5 6 7 8 0 0 \n0 0 0 0 0 0 0 0 \n"},
      {"empty", {0, 0, 0, 2}, {0, 0, 4, 2}, "0 0 0 0 0 0 0 0 \n0 0 0 0 0 0 0 0 \n"},
  };
  for (const Case& c : cases) {
    RasterSurface target(8, 2, RasterFormat::I8);
    RasterStretch(target, c.dst, source, c.src, false, 0);
    EXPECT_EQ(Dump(target), c.expected) << c.name;
  }
  RasterSurface target(4, 1, RasterFormat::I8);
  // The background of 9 shows that pixels matching the key keep the old value. The key is compared
  // with source texels, so a 6 that has been stretched to two pixels is skipped in both.
  RasterFill(target, {0, 0, 4, 1}, 9);
  RasterStretch(target, {0, 0, 4, 1}, source, {1, 1, 3, 2}, true, 6);  // 6 6 7 7 keyed on 6
  EXPECT_EQ(Dump(target), "9 9 7 7 \n");
}

// --- the combiner and the blend ------------------------------------------

using DrawFn = void (*)(RasterSurface&, const RasterSurface*, const RasterVertex*, const RasterStage&);
// The combiner and blend tables run through both drawing functions against fixed numbers. That
// ties the reference path itself to known results, on which the comparisons of the fast paths
// further down rest.
struct Path {
  const char* name;
  DrawFn draw;
};
const Path kPaths[] = {{"fast", RasterDrawQuad}, {"reference", RasterDrawQuadReference}};

// One texel, one pixel: the stage's result written without blending.
std::uint32_t Shade1(DrawFn draw, std::uint32_t texel, std::uint32_t diffuse, const RasterStage& stage,
                     std::uint32_t dst = 0, RasterFormat targetFormat = RasterFormat::A8R8G8B8) {
  // Draws a single pixel from a single texel, so no sampling or coverage question enters. The old
  // target value and the result are raw pixels of the target format, while texel and diffuse are
  // ARGB; with a narrow target the result includes the rounding back to that format.
  RasterSurface texture(1, 1, RasterFormat::A8R8G8B8);
  texture.Set(0, 0, texel);
  RasterSurface target(1, 1, targetFormat);
  target.Set(0, 0, dst);
  const Quad q = BlitQuad(0, 0, 1, 1, 0, 0, 1, 1, 1, 1, diffuse);
  draw(target, &texture, q.data(), stage);
  return target.Get(0, 0);
}

TEST(RasterCombiner, EveryOperationAndArgument) {
  // The channels differ within each constant and between them, so a swapped argument or channel
  // changes the result. The factor's alpha, 0x60, is 96 and weighs the two arguments in the blend
  // cases.
  constexpr std::uint32_t T = 0x80C04020u, D = 0x40106080u, F = 0x60FF0010u;
  constexpr std::uint32_t Tex = kTexArgTexture, Dif = kTexArgDiffuse, Tf = kTexArgTFactor, Cur = kTexArgCurrent;
  struct Case {
    const char* name;
    std::uint32_t colorOp, c1, c2, alphaOp, a1, a2, expected;
  };
  // Products round to nearest: texture alpha 128 times diffuse alpha 64 is 8192, plus 127 over 255
  // gives 32 or 0x20. The factor blend weighs argument 1 by 96 and argument 2 by 159: red is (192
  // * 96 + 16 * 159 + 127) / 255 = 82 or 0x52. Sums stop at 255 and differences at 0, channel by
  // channel.
  const Case cases[] = {
      {"select texture", kTexOpSelectArg1, Tex, Dif, kTexOpSelectArg1, Tex, Dif, T},
      {"select diffuse", kTexOpSelectArg2, Tex, Dif, kTexOpSelectArg2, Tex, Dif, D},
      {"select factor", kTexOpSelectArg2, Tex, Tf, kTexOpSelectArg2, Tex, Tf, F},
      {"current is diffuse", kTexOpSelectArg1, Cur, Tex, kTexOpSelectArg1, Cur, Tex, D},
      {"modulate", kTexOpModulate, Tex, Dif, kTexOpModulate, Tex, Dif, 0x200C1810u},
      {"modulate by factor", kTexOpModulate, Tex, Tf, kTexOpModulate, Tf, Tex, 0x30C00002u},
      {"add", kTexOpAdd, Tex, Dif, kTexOpAdd, Tex, Dif, 0xC0D0A0A0u},
      {"add clamps", kTexOpAdd, Tex, Tf, kTexOpSelectArg1, Tex, Tf, 0x80FF4030u},
      {"subtract", kTexOpSubtract, Tex, Dif, kTexOpSubtract, Tex, Dif, 0x40B00000u},
      {"subtract clamps", kTexOpSubtract, Dif, Tex, kTexOpSubtract, Dif, Tex, 0x00002060u},
      {"blend factor alpha", kTexOpBlendFactorAlpha, Tex, Dif, kTexOpBlendFactorAlpha, Tex, Dif, 0x5852545Cu},
      {"blend with factor", kTexOpBlendFactorAlpha, Tex, Tf, kTexOpSelectArg1, Tex, Tex, 0x80E71816u},
      {"alpha disabled is diffuse alpha", kTexOpSelectArg1, Tex, Dif, kTexOpDisable, Tex, Dif, 0x40C04020u},
      {"colour disabled is diffuse colour", kTexOpDisable, Tex, Dif, kTexOpSelectArg1, Tex, Dif, 0x80106080u},
  };
  for (const Path& path : kPaths)
    for (const Case& c : cases) {
      const RasterStage stage = Stage(c.colorOp, c.c1, c.c2, c.alphaOp, c.a1, c.a2, false, F);
      EXPECT_EQ(Shade1(path.draw, T, D, stage), c.expected) << path.name << ": " << c.name;
    }
}

TEST(RasterBlend, SourceAlphaOnAllFourChannels) {
  struct Case {
    RasterFormat format;
    std::uint32_t src, dst, expected;
  };
  // The alpha channel blends by the same rule as colour: (128 * 128 + 64 * 127 + 127) / 255 = 96
  // or 0x60 in the first row. For 16-bit targets the old pixel is widened to 8 bits, blended and
  // rounded back, so the alpha bit is decided by the blended alpha and not by the source's.
  const Case cases[] = {
      {RasterFormat::A8R8G8B8, 0x80FF0000u, 0x400000FFu, 0x6080007Fu},  // dstA' = (a*a + dstA*(255-a)) / 255
      {RasterFormat::A8R8G8B8, 0x40204060u, 0xFF808080u, 0xCF687078u},
      {RasterFormat::A8R8G8B8, 0x80FFFFFFu, 0x00000000u, 0x40808080u},
      {RasterFormat::A8R8G8B8, 0x00FFFFFFu, 0x12345678u, 0x12345678u},  // alpha 0 leaves it
      {RasterFormat::A8R8G8B8, 0xFF010203u, 0x12345678u, 0xFF010203u},
      {RasterFormat::X8R8G8B8, 0x80FF0000u, 0x000000FFu, 0xFF80007Fu},  // byte 3 becomes 0xFF
      {RasterFormat::R5G6B5, 0x80FF0000u, 0x001F, 0x800F},              // red 128 -> 16, blue 127 -> 15
      {RasterFormat::A1R5G5B5, 0x80FFFFFFu, 0x0000, 0x4210},            // alpha 64: the bit stays clear
      {RasterFormat::A1R5G5B5, 0xC0FFFFFFu, 0x0000, 0xDEF7},            // alpha 145: set; colour 192 -> 23
  };
  for (const Path& path : kPaths)
    for (const Case& c : cases) {
      EXPECT_EQ(Shade1(path.draw, 0, c.src, SolidStage(true), c.dst, c.format), c.expected)
          << path.name << " " << std::hex << c.src << " over " << c.dst;
    }
}

TEST(RasterBlend, WithoutBlendingTheSourceIsWritten) {
  for (const Path& path : kPaths) {
    // The source has alpha 0 and is still written whole, alpha byte included: without blending,
    // alpha neither scales the colour nor skips the pixel.
    EXPECT_EQ(Shade1(path.draw, 0, 0x00ABCDEFu, SolidStage(false), 0x11111111u), 0x00ABCDEFu) << path.name;
    EXPECT_EQ(Shade1(path.draw, 0x00ABCDEFu, 0, CopyStage(false), 0x11111111u), 0x00ABCDEFu) << path.name;
    EXPECT_EQ(Shade1(path.draw, 0x00ABCDEFu, 0, CopyStage(false), 0, RasterFormat::X8R8G8B8), 0xFFABCDEFu) << path.name;
  }
}

// --- sampling and coverage -----------------------------------------------

// The texel columns (or rows) a blit quad reads, found by drawing a
// numbered texture row (column) and reading the numbers back.
std::vector<int> SampledColumns(int x, int w, int sx, int sw, int tw, int targetWidth) {
  // Texel c holds 0xFF000000 + c. Being opaque, it passes through the blending copy unchanged, and
  // even texel 0 differs from the 0 of a pixel that was not drawn.
  const RasterSurface texture = Numbered(tw, 1, RasterFormat::A8R8G8B8, 0xFF000000u);
  RasterSurface target(targetWidth, 1, RasterFormat::A8R8G8B8);
  const Quad q = BlitQuad(x, 0, w, 1, sx, 0, sw, 1, tw, 1);
  RasterDrawQuad(target, &texture, q.data(), CopyStage(true));
  std::vector<int> cols;
  for (int px = 0; px < targetWidth; ++px) {
    const std::uint32_t p = target.Get(px, 0);
    // Subtracting the base gives back the texel's column; -1 marks a pixel the quad left alone.
    cols.push_back(p == 0 ? -1 : static_cast<int>(p - 0xFF000000u));
  }
  return cols;
}

// A pixel reads the texel under its centre. Shrinking 2:1, the centre of pixel 0 lies half a pixel
// into the quad, one texel into the row, so texels 1 and 3 are read; RasterStretch, which counts
// from the edge, takes 0 and 2. Coordinates past either end wrap round the 4 texels, so -1 reads
// texel 3.
TEST(RasterSampling, SameSizeScaledMirroredAndWrapped) {
  struct Case {
    const char* name;
    int x, w, sx, sw;
    std::vector<int> expected;  // per target column, -1 = not drawn
  };
  const std::vector<Case> cases = {
      {"same size", 1, 4, 0, 4, {-1, 0, 1, 2, 3, -1, -1, -1}},
      {"same size offset", 0, 2, 2, 2, {2, 3, -1, -1, -1, -1, -1, -1}},
      {"shrink 2:1", 0, 2, 0, 4, {1, 3, -1, -1, -1, -1, -1, -1}},
      {"grow 1:2", 0, 8, 0, 4, {0, 0, 1, 1, 2, 2, 3, 3}},
      {"grow 1:3", 1, 6, 1, 2, {-1, 1, 1, 1, 2, 2, 2, -1}},
      {"mirror", 2, 4, 4, -4, {-1, -1, 3, 2, 1, 0, -1, -1}},
      {"mirror part", 0, 2, 3, -2, {2, 1, -1, -1, -1, -1, -1, -1}},
      {"wrap past the end", 0, 4, 2, 4, {2, 3, 0, 1, -1, -1, -1, -1}},
      {"wrap before the start", 0, 4, -1, 4, {3, 0, 1, 2, -1, -1, -1, -1}},
      {"wrap twice", 0, 8, 6, 8, {2, 3, 0, 1, 2, 3, 0, 1}},
      {"clipped left", -2, 4, 0, 4, {2, 3, -1, -1, -1, -1, -1, -1}},
      {"clipped right", 6, 4, 0, 4, {-1, -1, -1, -1, -1, -1, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(SampledColumns(c.x, c.w, c.sx, c.sw, 4, 8), c.expected) << c.name;
}

TEST(RasterSampling, SnappingRoundsHalvesAwayFromZero) {
  // A left edge at 1 + 0.5/256 snaps to 257/256: pixel 1's centre is out.
  RasterSurface covered(4, 1, RasterFormat::A8R8G8B8);
  const std::uint32_t d = 0xFF123456u;
  // Positions are held in steps of 1/256 pixel. Were the half rounded down, the left edge would be
  // exactly 1 and pixel 1 would be drawn too. The right edge at 3 leaves pixel 3 out, so only
  // pixel 2 remains.
  const Quad edge = {Vert(1.001953125f, -1, d, 0, 0), Vert(1.001953125f, 2, d, 0, 0), Vert(3, -1, d, 0, 0),
                     Vert(3, 2, d, 0, 0)};
  RasterDrawQuad(covered, nullptr, edge.data(), SolidStage(false));
  EXPECT_EQ(Dump(covered), "0 0 ff123456 0 \n");

  // Texel coordinates -128.5/256 .. 127.5/256 of a 4-texel row snap to -129
  // and 128: pixel 0 samples just before texel 0, the last one wrapped.
  const RasterSurface texture = Numbered(4, 1, RasterFormat::A8R8G8B8, 0xFF000000u);
  RasterSurface sampled(1, 1, RasterFormat::A8R8G8B8);
  // The pixel samples halfway between the snapped ends, (-129 + 128) / 2 = -0.5 steps, which falls
  // in texel -1 and wraps to 3. Rounding halves upward would give -128 and 128, a midpoint of
  // exactly 0 and texel 0.
  const Quad q = {Vert(-0.5f, -0.5f, d, -0.12548828125f, 0), Vert(-0.5f, 0.5f, d, -0.12548828125f, 1),
                  Vert(0.5f, -0.5f, d, 0.12451171875f, 0), Vert(0.5f, 0.5f, d, 0.12451171875f, 1)};
  RasterDrawQuad(sampled, &texture, q.data(), CopyStage(false));
  EXPECT_EQ(sampled.Get(0, 0), 0xFF000003u);
}

TEST(RasterSampling, RowsFollowTheSameRule) {
  const RasterSurface texture = Numbered(1, 4, RasterFormat::A8R8G8B8, 0xFF000000u);
  RasterSurface target(1, 6, RasterFormat::A8R8G8B8);
  // The source runs from row 4 up to row -4 over four target rows, two texels a row. The centres
  // fall at 3, 1, -1 and -3, and the last two wrap to 3 and 1.
  const Quad q = BlitQuad(0, 1, 1, 4, 0, 4, 1, -8, 1, 4);  // mirrored and shrunk 2:1
  RasterDrawQuad(target, &texture, q.data(), CopyStage(true));
  EXPECT_EQ(Dump(target), "0 \nff000003 \nff000001 \nff000003 \nff000001 \n0 \n");
}

TEST(RasterCoverage, AxisAlignedQuadCoversCentresFromLeftToBeforeRight) {
  struct Case {
    float left, right;
    int first, end;
  };
  // A centre on the left or top edge is in, one on the right or bottom edge is out: 1.0 to 3.0
  // covers 1 and 2, while 3.01 also takes 3. A span that holds no centre, such as 2.25 to 2.75,
  // draws nothing, and a quad given from right to left covers what its mirror image does.
  const Case cases[] = {
      {-0.5f, 3.5f, 0, 4},  {0.3f, 2.7f, 1, 3}, {1.0f, 3.0f, 1, 3},  {0.99f, 3.01f, 1, 4},
      {2.25f, 2.75f, 0, 0}, {2.0f, 2.5f, 2, 3}, {-9.0f, 0.0f, 0, 0}, {3.5f, 0.5f, 1, 4},  // right to left
  };
  for (const Case& c : cases) {
    RasterSurface target(6, 6, RasterFormat::A8R8G8B8);
    // The same fractions on both axes.
    const std::uint32_t d = 0xFF123456u;
    // One pair of numbers serves as both x and y range, so rows and columns are held to the same
    // rule in one draw.
    const Quad q = {Vert(c.left, c.left, d, 0, 0), Vert(c.left, c.right, d, 0, 0), Vert(c.right, c.left, d, 0, 0),
                    Vert(c.right, c.right, d, 0, 0)};
    RasterDrawQuad(target, nullptr, q.data(), SolidStage(true));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool in = x >= c.first && x < c.end && y >= c.first && y < c.end;
        EXPECT_EQ(target.Get(x, y), in ? d : 0u) << c.left << ".." << c.right << " at " << x << "," << y;
      }
  }
}

// A fill passes its size as texture coordinates; a stage that never samples
// the texture draws however far they reach, one that samples refuses them.
TEST(RasterCoverage, UnsampledTextureCoordinatesDoNotLimitTheQuad) {
  RasterSurface texture(640, 480, RasterFormat::A8R8G8B8);
  const std::uint32_t d = 0xFF00FF00u;
  const float w = 300.0f, h = 200.0f;
  // The far corner's coordinates are 300 and 200 in units of whole textures, which on this texture
  // is 192000 and 96000 texels.
  const Quad q = {Vert(-0.5f, -0.5f, d, 0, 0), Vert(-0.5f, h - 0.5f, d, 0, h), Vert(w - 0.5f, -0.5f, d, w, 0),
                  Vert(w - 0.5f, h - 0.5f, d, w, h)};
  RasterSurface filled(320, 240, RasterFormat::A8R8G8B8);
  RasterDrawQuad(filled, &texture, q.data(), SolidStage(false));
  EXPECT_EQ(filled.Get(0, 0), d);
  // Pixel (299, 199) is the last one covered and (300, 199) the first one out, so the fill is
  // drawn at its full size and not merely begun.
  EXPECT_EQ(filled.Get(299, 199), d);
  EXPECT_EQ(filled.Get(300, 199), 0u);
  RasterSurface copied(320, 240, RasterFormat::A8R8G8B8);
  RasterDrawQuad(copied, &texture, q.data(), CopyStage(false));
  // The refused quad is dropped whole: even pixel (0, 0), where the coordinates are still 0, stays
  // empty.
  EXPECT_EQ(copied.Get(0, 0), 0u);
}

// Half alpha over zero: a pixel drawn once holds 0x40808080, twice 0x60C0C0C0.
constexpr std::uint32_t kHalf = 0x80FFFFFFu, kOnce = 0x40808080u;

RasterSurface DrawHalf(const std::vector<Quad>& quads, int size) {
  RasterSurface target(size, size, RasterFormat::A8R8G8B8);
  // Blending half alpha onto the target makes the number of times a pixel was drawn visible in its
  // value. An opaque colour would hide overlaps between triangles or neighbouring quads.
  for (const Quad& q : quads) RasterDrawQuad(target, nullptr, q.data(), SolidStage(true));
  return target;
}

// A square of side 2r around (cx, cy) turned 45 degrees: corners top,
// left, right, bottom in strip order.
Quad Diamond(float cx, float cy, float r) {
  // In strip order the second and third vertices are the left and right corners, so the two
  // triangles meet along the horizontal line through the centre.
  return {Vert(cx, cy - r, kHalf, 0, 0), Vert(cx - r, cy, kHalf, 0, 1), Vert(cx + r, cy, kHalf, 1, 0),
          Vert(cx, cy + r, kHalf, 1, 1)};
}

TEST(RasterCoverage, RotatedQuadDrawsEveryInsidePixelOnce) {
  // No pixel centre lies on an edge: coverage is exactly the inside.
  const float cx = 8.25f, cy = 8.125f, r = 5.5f;
  // The sum of distances to this centre has a fraction of .125, .375, .625 or .875 at whole
  // pixels, so it cannot equal 5.5. The strict comparison below thus has no ties to settle; the
  // next test deals with those.
  const RasterSurface target = DrawHalf({Diamond(cx, cy, r)}, 18);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) {
      const bool inside = std::abs(x - cx) + std::abs(y - cy) < r;
      EXPECT_EQ(target.Get(x, y), inside ? kOnce : 0u) << x << "," << y;
    }
}

TEST(RasterCoverage, EdgesThroughCentresDrawEachPixelOnce) {
  // Integer corners put pixel centres on every edge, the shared diagonal
  // included; the neighbour shares the lower right edge.
  const RasterSurface target = DrawHalf({Diamond(8, 8, 6), Diamond(14, 14, 6)}, 24);
  int drawn = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const std::uint32_t p = target.Get(x, y);
      ASSERT_TRUE(p == 0 || p == kOnce) << "drawn twice at " << x << "," << y;
      // Counting pixels finds gaps that the check for double drawing cannot. With r = 6 each
      // diamond has an area of 2 * 36 = 72, and when edges are shared out consistently the number
      // of centres equals it.
      drawn += p == kOnce;
    }
  // The shared edge leaves no gap, and each diamond covers 2 r^2 pixels.
  for (int k = 1; k < 6; ++k) EXPECT_EQ(target.Get(14 - k, 8 + k), kOnce) << k;
  EXPECT_EQ(drawn, 2 * 72);

  // An axis-aligned square whose texture turns, so it takes the triangle
  // path: the diagonal through centres is drawn once, outer edges as the
  // fast path draws them.
  const Quad turned = {Vert(0, 0, kHalf, 0, 1), Vert(0, 8, kHalf, 1, 1), Vert(8, 0, kHalf, 0, 0),
                       Vert(8, 8, kHalf, 1, 0)};
  const RasterSurface square = DrawHalf({turned}, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(square.Get(x, y), x < 8 && y < 8 ? kOnce : 0u) << x << "," << y;
}

TEST(RasterSampling, QuarterTurnMapsTexelsExactly) {
  const RasterSurface texture = Numbered(4, 4, RasterFormat::A8R8G8B8, 0xFF000000u);
  RasterSurface target(6, 6, RasterFormat::A8R8G8B8);
  // Destination 1..4: left top samples the texture's left bottom.
  const std::uint32_t d = 0xFFFFFFFFu;
  // Here u grows downwards and v falls to the right. Target pixel (1, 1) therefore reads texel (0,
  // 3), and (4, 1) reads (0, 0), which is the texture.Get(j, 3 - k) expected below.
  const Quad q = {Vert(0.5f, 0.5f, d, 0, 1), Vert(0.5f, 4.5f, d, 1, 1), Vert(4.5f, 0.5f, d, 0, 0),
                  Vert(4.5f, 4.5f, d, 1, 0)};
  RasterDrawQuad(target, &texture, q.data(), CopyStage(true));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool in = x >= 1 && x < 5 && y >= 1 && y < 5;
      const int k = x - 1, j = y - 1;
      EXPECT_EQ(target.Get(x, y), in ? texture.Get(j, 3 - k) : 0u) << x << "," << y;
    }
}

// --- the target as its own texture ---------------------------------------

TEST(RasterSelfSampling, NullTextureReadsThePixelBeingDrawn) {
  // The pixels are opaque, and the stage below takes its alpha from the texel, so blending with
  // source alpha replaces the pixel and the expected value is the modulated colour alone.
  const RasterSurface start = Numbered(4, 2, RasterFormat::A8R8G8B8, 0xFF204060u);
  const RasterStage halve =
      Stage(kTexOpModulate, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse, true);
  RasterSurface target = start;
  const Quad q = BlitQuad(0, 0, 4, 2, 3, 1, -2, 7, 4, 4, 0xFF808080u);  // texture coordinates are ignored
  RasterDrawQuad(target, nullptr, q.data(), halve);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint32_t p = start.Get(x, y);
      std::uint32_t expected = 0xFF000000u;
      // Each colour byte is multiplied by 128 and rounded as the combiner rounds: 0x40 is 64, and
      // (64 * 128 + 127) / 255 = 32 or 0x20.
      for (int shift = 0; shift < 24; shift += 8) expected |= ((((p >> shift) & 255u) * 128 + 127) / 255) << shift;
      EXPECT_EQ(target.Get(x, y), expected) << x << "," << y;
    }

  // The target as texture: a shifted copy reads the picture as it was.
  RasterSurface shifted = start;
  const Quad right = BlitQuad(1, 0, 3, 2, 0, 0, 3, 2, 4, 2);
  // The copy moves the picture one column to the right within itself. Reading columns that were
  // just written would repeat column 0 across the row, so the expected values come from the
  // untouched start surface.
  RasterDrawQuad(shifted, &shifted, right.data(), CopyStage(false));
  for (int y = 0; y < 2; ++y)
    for (int x = 1; x < 4; ++x) EXPECT_EQ(shifted.Get(x, y), start.Get(x - 1, y)) << x << "," << y;
}

// --- fast paths against the reference path -------------------------------

constexpr std::uint32_t kEdgeAlphas[] = {0, 1, 127, 128, 254, 255};

// Random pixels in runs of one alpha class (0, 255, an edge alpha, any), so
// the vector kernels meet groups all clear, all opaque, keyed and mixed.
RasterSurface RandomSurface(Lcg& rng, int w, int h, RasterFormat f) {
  RasterSurface s(w, h, f);
  int run = 0;
  std::uint32_t kind = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (run-- <= 0) {
        // The run length is drawn as 0 to 11 after the current pixel has been taken, so a run
        // covers 1 to 12 pixels. Runs carry on across row ends, which moves their borders about
        // within the vectors.
        run = static_cast<int>(rng.Next() % 12);
        kind = rng.Next() % 4;
      }
      std::uint32_t p = rng.Next();
      // The class holds for the run but the alpha is drawn per pixel: an edge run mixes the six
      // edge values, and the last class keeps the random byte that is already there.
      const std::uint32_t alpha = kind == 0 ? 0u : kind == 1 ? 255u : kind == 2 ? kEdgeAlphas[rng.Next() % 6] : p >> 24;
      p = (p & 0x00FFFFFFu) | alpha << 24;
      // X8R8G8B8 keeps whatever byte 3 holds; drawing must not care.
      s.Set(x, y, f == RasterFormat::X8R8G8B8 ? p : RasterFromArgb(f, p));
    }
  return s;
}

// Where the texels come from: a texture of a format, the pixel being drawn
// (no texture), or the target itself passed as the texture.
struct TexelSource {
  const char* name;
  RasterFormat format;
  enum { kTexture, kNone, kTarget } kind;
};
// The order matters: tests below pick entries by index, 0 and 1 for the 32-bit textures, 2 for
// A1R5G5B5, 5 for no texture and 6 for the target. The format of the last two entries only shapes
// a texture that Mismatch then leaves unused.
constexpr TexelSource kSources[] = {
    {"A8R8G8B8", RasterFormat::A8R8G8B8, TexelSource::kTexture},
    {"X8R8G8B8", RasterFormat::X8R8G8B8, TexelSource::kTexture},
    {"A1R5G5B5", RasterFormat::A1R5G5B5, TexelSource::kTexture},
    {"R5G6B5", RasterFormat::R5G6B5, TexelSource::kTexture},
    {"I8", RasterFormat::I8, TexelSource::kTexture},
    {"none", RasterFormat::I8, TexelSource::kNone},
    {"target", RasterFormat::I8, TexelSource::kTarget},
};

// Both paths from the same picture; empty when they agree, else both pictures.
std::string Mismatch(const RasterSurface& start, const TexelSource& source, const RasterSurface& texture, const Quad& q,
                     const RasterStage& stage) {
  RasterSurface fast = start, reference = start;
  // When the target is its own texture, each path has to read from the very copy it draws on.
  // Passing the start picture, or one path's copy to both, would no longer test sampling from the
  // surface being drawn.
  auto textureOf = [&](RasterSurface& target) -> const RasterSurface* {
    if (source.kind == TexelSource::kNone) return nullptr;
    return source.kind == TexelSource::kTarget ? &target : &texture;
  };
  RasterDrawQuad(fast, textureOf(fast), q.data(), stage);
  RasterDrawQuadReference(reference, textureOf(reference), q.data(), stage);
  // The raw bytes are compared, so byte 3 of an X8R8G8B8 target has to agree as well, including on
  // pixels that neither path wrote.
  if (fast.bytes == reference.bytes) return {};
  return "fast:\n" + Dump(fast) + "reference:\n" + Dump(reference);
}

TEST(RasterFastPaths, MatchTheReferencePath) {
  constexpr std::uint32_t kColours[] = {0xFFFFFFu, 0x808080u, 0x406080u, 0x000000u};
  constexpr std::uint32_t kTFactor[] = {0xFFFFFFFFu, 0x50FFFFFFu, 0x30204080u};
  struct Ops {
    std::uint32_t colorOp, c1, c2, alphaOp, a1, a2;
  };
  // The first rows are plain and modulated copies and constant colours; addition, subtraction and
  // the factor blends follow. Several differ only in where alpha comes from, since texel alpha
  // varies from pixel to pixel while a disabled alpha operation makes it constant over the quad.
  const Ops ops[] = {
      {kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse},
      {kTexOpModulate, kTexArgTexture, kTexArgDiffuse, kTexOpModulate, kTexArgTexture, kTexArgDiffuse},
      {kTexOpModulate, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse},
      {kTexOpModulate, kTexArgDiffuse, kTexArgTexture, kTexOpDisable, kTexArgTexture, kTexArgDiffuse},
      {kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse, kTexOpDisable, kTexArgTexture, kTexArgDiffuse},
      {kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse},
      {kTexOpSelectArg2, kTexArgTexture, kTexArgTFactor, kTexOpSelectArg2, kTexArgTexture, kTexArgTFactor},
      {kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse, kTexOpDisable, kTexArgTexture, kTexArgDiffuse},
      {kTexOpAdd, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse},
      {kTexOpSubtract, kTexArgTexture, kTexArgDiffuse, kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse},
      {kTexOpBlendFactorAlpha, kTexArgTexture, kTexArgTFactor, kTexOpSelectArg1, kTexArgTexture, kTexArgDiffuse},
      {kTexOpModulate, kTexArgTexture, kTexArgTFactor, kTexOpModulate, kTexArgTFactor, kTexArgTexture},
  };
  // Lambdas without captures convert to plain function pointers, so a shape can be built anew for
  // each diffuse colour. The coordinates are made for a 48 x 8 texture; when the 40 x 10 target is
  // the texture, the same fractions span its own size and even the same-size shapes come out
  // scaled.
  const std::vector<Quad (*)(std::uint32_t)> shapes = {
      [](std::uint32_t d) { return BlitQuad(1, 2, 8, 5, 0, 0, 8, 5, 48, 8, d); },        // same size
      [](std::uint32_t d) { return BlitQuad(3, 1, 13, 3, 5, 2, 13, 3, 48, 8, d); },      // odd width, unaligned
      [](std::uint32_t d) { return BlitQuad(-5, 3, 46, 4, 1, 0, 46, 4, 48, 8, d); },     // clipped on both sides
      [](std::uint32_t d) { return BlitQuad(0, 0, 11, 9, 0, 0, 8, 8, 48, 8, d); },       // grow
      [](std::uint32_t d) { return BlitQuad(2, 1, 4, 3, 1, 1, 7, 6, 48, 8, d); },        // shrink
      [](std::uint32_t d) { return BlitQuad(-3, 1, 9, 5, 8, 7, -8, -5, 48, 8, d); },     // mirrored, clipped
      [](std::uint32_t d) { return BlitQuad(3, -2, 40, 12, 44, 3, 40, 12, 48, 8, d); },  // wrapped, clipped
      [](std::uint32_t d) {                                                              // rotated
        // The lowest corner lies at 11.6, below the 10 rows of the target, so this shape tests
        // clipping of the triangles as well.
        return Quad{Vert(6.3f, 0.2f, d, 0, 0), Vert(0.1f, 5.7f, d, 0, 1), Vert(11.8f, 6.1f, d, 1, 0),
                    Vert(5.6f, 11.6f, d, 1, 1)};
      },
      [](std::uint32_t d) { return BlitQuad(0, 1, 40, 4, 0, 0, 40, 4, 48, 8, d); },  // long rows
  };
  Lcg rng{12345};
  for (const Ops& o : ops)
    for (const TexelSource& source : kSources)
      for (RasterFormat gf : kAllFormats) {
        // Texture and start picture are drawn once per operation, source and format and then
        // shared by the inner loops. The generator has a fixed seed, so a failing combination
        // comes back on the next run as long as the order of the random calls is kept.
        const RasterSurface texture = RandomSurface(rng, 48, 8, source.format);
        const RasterSurface start = RandomSurface(rng, 40, 10, gf);
        const std::uint32_t factor = kTFactor[rng.Next() % std::size(kTFactor)];
        for (std::uint32_t alpha : kEdgeAlphas)
          for (bool blend : {true, false})
            for (std::size_t shape = 0; shape < shapes.size(); ++shape) {
              // The alpha is walked through the edge values in full, while the colour is a random
              // pick for each draw.
              const std::uint32_t diffuse = alpha << 24 | kColours[rng.Next() % std::size(kColours)];
              const RasterStage stage = Stage(o.colorOp, o.c1, o.c2, o.alphaOp, o.a1, o.a2, blend, factor);
              const std::string mismatch = Mismatch(start, source, texture, shapes[shape](diffuse), stage);
              ASSERT_EQ(mismatch, "") << "op " << o.colorOp << "/" << o.alphaOp << " texels " << source.name
                                      << " target " << static_cast<int>(gf) << " blend " << blend << " shape " << shape
                                      << std::hex << " diffuse " << diffuse << " factor " << factor;
            }
      }
}

// One row pair at every width the vector kernels split differently (whole
// vectors, a tail, both; the staging piece and past it) and every start
// within a vector, for the stage of each kernel.
TEST(RasterFastPaths, RowsOfEveryWidthAndStart) {
  struct Case {
    const char* name;
    RasterStage stage;
    std::uint32_t diffuse;
  };
  const RasterStage modulate =
      Stage(kTexOpModulate, kTexArgTexture, kTexArgDiffuse, kTexOpModulate, kTexArgTexture, kTexArgDiffuse, true);
  // With the alpha operation disabled the result takes the diffuse alpha, so the alpha is one
  // constant for the whole quad whatever the texels hold. That separates the opaque and
  // translucent copies from the keyed one, where the texel's own alpha decides.
  const RasterStage constAlpha =
      Stage(kTexOpModulate, kTexArgTexture, kTexArgDiffuse, kTexOpDisable, kTexArgTexture, kTexArgDiffuse, true);
  const RasterStage fill =
      Stage(kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse, kTexOpDisable, kTexArgTexture, kTexArgDiffuse, true);
  // The diffuse alphas sit at the borders of the possible shortcuts: 0xFF makes a constant blend a
  // plain write, 0x01 and 0xFE are the nearest values that still have to blend, and a white colour
  // makes modulation leave the texel's colour as it is.
  const Case cases[] = {
      {"keyed copy", CopyStage(true), 0xFFFFFFFFu},
      {"opaque copy", constAlpha, 0xFFFFFFFFu},
      {"translucent copy", constAlpha, 0x80FFFFFFu},
      {"faded texels", modulate, 0x7FFFFFFFu},
      {"tinted texels", modulate, 0xFE406080u},
      {"fill", fill, 0xFF123456u},
      {"fade", fill, 0x80000000u},
      {"faint fade", fill, 0x01FFFFFFu},
      {"heavy fade", fill, 0xFE80C040u},
  };
  constexpr int kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 31, 32, 33, 63, 257, 300};
  Lcg rng{777};
  for (const Case& c : cases)
    for (const TexelSource& source : kSources)
      for (RasterFormat gf : kAllFormats) {
        const RasterSurface texture = RandomSurface(rng, 320, 2, source.format);
        const RasterSurface start = RandomSurface(rng, 310, 2, gf);
        for (bool blend : {true, false}) {
          RasterStage stage = c.stage;
          stage.alphaBlend = blend;
          for (int w : kWidths)
            for (int x = 0; x < 4; ++x) {
              // The texels start three pixels further on than the target does, so source and
              // target do not sit at the same place within a vector. The widest row ends at 3 +
              // 300 = 303 in the target and 306 in the texture, inside their 310 and 320 columns,
              // so clipping and wrapping stay out of it.
              const Quad q = BlitQuad(x, 0, w, 2, x + 3, 0, w, 2, 320, 2, c.diffuse);
              ASSERT_EQ(Mismatch(start, source, texture, q, stage), "")
                  << c.name << " texels " << source.name << " target " << static_cast<int>(gf) << " blend " << blend
                  << " width " << w << " at " << x;
            }
        }
      }
}

// Every raw value of the 16-bit targets, and every channel value of the
// 32-bit ones, under constant blends and keyed 1-bit-alpha texels.
TEST(RasterFastPaths, EveryPixelValueMatchesTheReferencePath) {
  auto everyValue = [](RasterFormat f) {
    RasterSurface s(256, 256, f);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
        // Two-byte formats get y as the high byte and x as the low one, which gives all 65536
        // values once. In four-byte formats the bytes are x, 255 - x, y and x ^ y, so each channel
        // runs through 0 to 255.
        s.Set(x, y, RasterBytesPerPixel(f) == 2 ? uy << 8 | ux : ux | (255 - ux) << 8 | uy << 16 | (ux ^ uy) << 24);
      }
    return s;
  };
  const RasterStage fill =
      Stage(kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse, kTexOpDisable, kTexArgTexture, kTexArgDiffuse, true);
  constexpr std::uint32_t kFades[] = {0x01FFFFFFu, 0x7F123456u, 0x80000000u, 0x80FFFFFFu, 0xFEABCDEFu, 0x40FF00FFu};
  const Quad whole = BlitQuad(0, 0, 256, 256, 0, 0, 256, 256, 256, 256);
  // Entry 5 draws without a texture and entry 2 with A1R5G5B5 texels; these indices depend on the
  // order of kSources.
  const TexelSource none = kSources[5], texture = kSources[2];
  constexpr RasterFormat kTargets[] = {RasterFormat::R5G6B5, RasterFormat::A1R5G5B5, RasterFormat::X8R8G8B8,
                                       RasterFormat::A8R8G8B8};
  Lcg rng{99};
  for (RasterFormat f : kTargets) {
    const RasterSurface start = everyValue(f);
    for (std::uint32_t fade : kFades) {
      const Quad q = BlitQuad(0, 0, 256, 256, 0, 0, 256, 256, 256, 256, fade);
      // The start picture also fills the texture parameter, but only as a placeholder: with this
      // source both paths are handed a null texture.
      ASSERT_EQ(Mismatch(start, none, start, q, fill), "") << static_cast<int>(f) << std::hex << " fade " << fade;
    }
  }
  const RasterSurface texels = everyValue(RasterFormat::A1R5G5B5);
  // The texel surface holds each 16-bit value once, so both settings of the alpha bit meet all
  // 32768 colours. With blending the bit chooses between texel and target; without it the texel is
  // written either way.
  for (RasterFormat f : {RasterFormat::R5G6B5, RasterFormat::A1R5G5B5})
    for (bool blend : {true, false})
      ASSERT_EQ(Mismatch(RandomSurface(rng, 256, 256, f), texture, texels, whole, CopyStage(blend)), "")
          << static_cast<int>(f) << " blend " << blend;
}

// A constant of every alpha blended over a row in which every channel takes
// every value (16-bit pixels k | k << 8 do), in every target format; the row
// is longer than the wide blends take at once and ends off their step.
TEST(RasterFastPaths, ConstantBlendsOfEveryAlphaMatchTheReferencePath) {
  constexpr int kWidth = 600;
  constexpr std::uint32_t kColours[] = {0x000000u, 0xFFFFFFu, 0x123456u, 0x80FF7Fu,
                                        0xA5C3E1u, 0x0F1E2Du, 0x7F8081u, 0xFE01C0u};
  const RasterStage fill =
      Stage(kTexOpSelectArg2, kTexArgTexture, kTexArgDiffuse, kTexOpDisable, kTexArgTexture, kTexArgDiffuse, true);
  const TexelSource none = kSources[5];
  for (RasterFormat f : kAllFormats) {
    RasterSurface start(kWidth, 1, f);
    const int bytes = RasterBytesPerPixel(f);
    for (int x = 0; x < kWidth; ++x) {
      // The first 256 pixels count through all values in order. From there on x * 7 % 256 gives
      // the remaining ones in a different order, so neighbouring pixels are not just one apart.
      const std::uint32_t k = static_cast<std::uint32_t>(x < 256 ? x : x * 7 % 256);
      const std::uint32_t wide = k | (255 - k) << 8 | k << 16 | (k * 7 & 255) << 24;
      // One-byte pixels hold k itself. Two-byte ones repeat it in both bytes: k = 0x12 gives
      // 0x1212.
      start.Set(x, 0, bytes == 1 ? k : bytes == 2 ? k * 0x0101u : wide);
    }
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
      for (std::uint32_t colour : kColours) {
        const Quad q = BlitQuad(0, 0, kWidth, 1, 0, 0, kWidth, 1, kWidth, 1, alpha << 24 | colour);
        ASSERT_EQ(Mismatch(start, none, start, q, fill), "")
            << static_cast<int>(f) << std::hex << " constant " << (alpha << 24 | colour);
      }
  }
}

// Keyed texels modulated by a constant alpha of every value (the
// translucent sprite): runs of sixteen opaque texels blend at that one
// alpha, keyed groups select, clear ones leave the target, and a stray
// translucent texel sends its group through the table. Random texels and
// targets, 32-bit textures onto 32-bit targets and the target onto itself,
// at every start within a vector.
TEST(RasterFastPaths, KeyedTexelsAtEveryConstantAlphaMatchTheReferencePath) {
  // The width is seven groups of sixteen and five pixels more, 117 in all, so a row ends in a part
  // group.
  constexpr int kW = 16 * 7 + 5, kH = 3;
  const RasterStage modulate =
      Stage(kTexOpModulate, kTexArgTexture, kTexArgDiffuse, kTexOpModulate, kTexArgTexture, kTexArgDiffuse, true);
  Lcg rng{2025};
  // Groups of sixteen: opaque, opaque, keyed, clear, opaque but for one
  // translucent texel, opaque...; X8R8G8B8 keeps a random byte 3.
  auto keyed = [&rng](RasterFormat f) {
    RasterSurface s(kW, kH, f);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int group = x / 16;
        std::uint32_t alpha = 255;
        // Clears about a third of the group in a pattern that shifts with the row, so opaque and
        // clear texels alternate within a single vector.
        if (group == 2 && (x * 5 + y) % 3 == 0) alpha = 0;
        if (group == 3) alpha = 0;
        // The value lies in 1 to 254, so this texel is neither clear nor opaque and the group
        // around it cannot be treated as either.
        if (group == 4 && x % 16 == 7) alpha = rng.Next() % 254 + 1;
        const std::uint32_t p = rng.Next();
        s.Set(x, y, f == RasterFormat::X8R8G8B8 ? p : (p & 0x00FFFFFFu) | alpha << 24);
      }
    return s;
  };
  const TexelSource sources[] = {kSources[0], kSources[1], kSources[6]};
  for (RasterFormat gf : {RasterFormat::A8R8G8B8, RasterFormat::X8R8G8B8})
    for (const TexelSource& source : sources) {
      const RasterSurface texture = keyed(source.format);
      // When the target is its own texture, the pattern of groups has to be in the start picture,
      // because the separate texture is not read. Otherwise the target is random and only the
      // texture carries the pattern.
      const RasterSurface start = source.kind == TexelSource::kTarget ? keyed(gf) : RandomSurface(rng, kW, kH, gf);
      for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
        for (int x = 0; x < 4; ++x) {
          // The quad is four columns narrower than the surfaces, so target columns x onwards and
          // texels 4 - x onwards both fit without clipping or wrapping. At x = 2 the two starts
          // coincide, and a target used as its own texture is then read at the very pixel being
          // written.
          const Quad q = BlitQuad(x, 0, kW - 4, kH, 4 - x, 0, kW - 4, kH, kW, kH, alpha << 24 | 0xFFFFFFu);
          ASSERT_EQ(Mismatch(start, source, texture, q, modulate), "")
              << "texels " << source.name << " target " << static_cast<int>(gf) << " alpha " << alpha << " at " << x;
        }
    }
}

// A quad whose numbers cannot be worked with is dropped as a whole, even where part of it would
// cover the target: a position that is not a number, a texture coordinate of 1e30, and corners a
// billion pixels away. The last quad is valid in its numbers but has no area.
TEST(RasterFastPaths, BadQuadsDrawNothing) {
  const RasterSurface texture = Numbered(2, 2, RasterFormat::A8R8G8B8, 0xFF000000u);
  const RasterSurface empty;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::uint32_t d = 0xFFFFFFFFu;
  const std::vector<Quad> quads = {
      {Vert(nan, 0, d, 0, 0), Vert(0, 4, d, 0, 1), Vert(4, 0, d, 1, 0), Vert(4, 4, d, 1, 1)},
      {Vert(0, 0, d, 0, 0), Vert(0, 4, d, 0, 1e30f), Vert(4, 0, d, 1, 0), Vert(4, 4, d, 1, 1)},
      {Vert(-1e9f, 0, d, 0, 0), Vert(0, 4, d, 0, 1), Vert(1e9f, 0, d, 1, 0), Vert(4, 4, d, 1, 1)},
      {Vert(1, 1, d, 0, 0), Vert(1, 1, d, 0, 1), Vert(1, 1, d, 1, 0), Vert(1, 1, d, 1, 1)},  // a point
  };
  for (const Quad& q : quads) {
    RasterSurface target(4, 4, RasterFormat::A8R8G8B8);
    RasterDrawQuad(target, &texture, q.data(), CopyStage(false));
    // A fresh surface is all zeros, so comparing the dumps checks that not one of the 16 pixels
    // was touched.
    EXPECT_EQ(Dump(target), Dump(RasterSurface(4, 4, RasterFormat::A8R8G8B8)));
  }
  RasterSurface target(4, 4, RasterFormat::A8R8G8B8);
  const Quad q = BlitQuad(0, 0, 4, 4, 0, 0, 1, 1, 1, 1);
  // The quad itself is a good one that would cover the target; only the texture, a surface made
  // without a size, stops it. There is no texel to read, so nothing is written, not even the
  // diffuse colour.
  RasterDrawQuad(target, &empty, q.data(), CopyStage(false));
  EXPECT_EQ(target.Get(0, 0), 0u);
}

}  // namespace
