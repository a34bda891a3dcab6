// The small-blit paths of the quad rasterizer against the reference path:
// texels mapped one to one (the first texel found without dividing), rows of
// whole blocks in one loop, corners that pair up as floats and snap once,
// and the keyed-block test of the vector lanes. Sub-pixel offsets, a hair of
// scaling, mirroring, wrapping, clipping at every edge, odd sizes, keyed,
// opaque and partly translucent texels, every format pair the rows serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/quad_shade.h"
#include "platform/raster/raster.h"
#include "platform/raster/raster_simd.h"
#include "tests/platform/raster_test_util.h"

namespace {

using Quad = std::array<RasterVertex, 4>;
using raster_test::Lcg;

RasterVertex Vert(float x, float y, std::uint32_t diffuse, float u, float v) {
  return {x, y, 0.0f, 1.0f, diffuse, u, v};
}

// A blit of w x h pixels at (x, y) from texel (sx, sy) of a tw x th texture,
// texels per pixel `scale`; `shift` moves the positions and `texShift` the
// texel coordinates off their usual places, both in pixels (texels).
struct Blit {
  int x, y, w, h, sx, sy;
  float shift = 0.0f, texShift = 0.0f, scale = 1.0f;
  bool mirrored = false;
};

Quad BlitQuad(const Blit& b, int tw, int th, std::uint32_t diffuse) {
  const float l = static_cast<float>(b.x) - 0.5f + b.shift, t = static_cast<float>(b.y) - 0.5f + b.shift;
  const float r = l + static_cast<float>(b.w), bottom = t + static_cast<float>(b.h);
  float u0 = (static_cast<float>(b.sx) + b.texShift) / static_cast<float>(tw);
  float u1 = (static_cast<float>(b.sx) + b.texShift + static_cast<float>(b.w) * b.scale) / static_cast<float>(tw);
  const float v0 = (static_cast<float>(b.sy) + b.texShift) / static_cast<float>(th);
  const float v1 = (static_cast<float>(b.sy) + b.texShift + static_cast<float>(b.h) * b.scale) / static_cast<float>(th);
  if (b.mirrored) std::swap(u0, u1);
  return {Vert(l, t, diffuse, u0, v0), Vert(l, bottom, diffuse, u0, v1), Vert(r, t, diffuse, u1, v0),
          Vert(r, bottom, diffuse, u1, v1)};
}

RasterStage Stage(std::uint32_t colorOp, std::uint32_t alphaOp, bool blend) {
  RasterStage s;
  s.colorOp = colorOp;
  s.colorArg1 = kTexArgTexture;
  s.colorArg2 = kTexArgDiffuse;
  s.alphaOp = alphaOp;
  s.alphaArg1 = kTexArgTexture;
  s.alphaArg2 = kTexArgDiffuse;
  s.alphaBlend = blend;
  return s;
}

// What the texels hold: a keyed picture (alpha 0 or 255; clear texels with
// colour or ARGB 0), no key at all, a few partly translucent texels among
// keyed ones, or keyed bands long enough to make opaque and clear runs of a
// coverage, with a few translucent texels.
enum class Texels { KeyedColour, KeyedZero, Opaque, SomeTranslucent, Banded };

RasterSurface Picture(Lcg& rng, int w, int h, RasterFormat f, Texels kind) {
  RasterSurface s(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t colour = rng.Next() & 0x00FFFFFFu;
      const bool banded = kind == Texels::Banded;
      const bool clear = kind != Texels::Opaque && (banded ? (x + 3 * y) / 17 % 2 == 0 : (x * 5 + y * 3) % 7 < 3);
      std::uint32_t argb = clear ? (kind == Texels::KeyedZero ? 0u : colour) : 0xFF000000u | colour;
      if (kind == Texels::SomeTranslucent && (x + y * 7) % 11 == 0) argb = colour | (rng.Next() % 254 + 1) << 24;
      if (banded && (x + y * 7) % 29 == 0) argb = colour | (rng.Next() % 254 + 1) << 24;
      s.Set(x, y, f == RasterFormat::X8R8G8B8 ? argb : RasterFromArgb(f, argb));
    }
  return s;
}

std::string Dump(const RasterSurface& s) {
  std::string out;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) out += std::to_string(s.Get(x, y)) + " ";
    out += "\n";
  }
  return out;
}

// Both paths from the same picture; empty when they agree. A null texture
// draws the target onto itself.
std::string Mismatch(const RasterSurface& start, const RasterSurface* texture, const Quad& q,
                     const RasterStage& stage) {
  RasterSurface fast = start, reference = start;
  RasterDrawQuad(fast, texture ? texture : &fast, q.data(), stage);
  RasterDrawQuadReference(reference, texture ? texture : &reference, q.data(), stage);
  if (fast.bytes == reference.bytes) return {};
  return "fast:\n" + Dump(fast) + "reference:\n" + Dump(reference);
}

constexpr int kTargetW = 70, kTargetH = 40, kTexW = 40, kTexH = 24;

// The blits: one to one at the usual places and at sub-pixel offsets (which
// keep the mapping one to one), a hair of scaling and mirroring (which do
// not), wrapping past either texture edge, clipping at every target edge,
// widths of whole blocks and not.
const Blit kBlits[] = {
    {2, 1, 32, 5, 0, 0},
    {3, 2, 16, 3, 4, 1},
    {1, 0, 17, 4, 2, 3},
    {5, 3, 15, 2, 7, 2},
    {0, 0, 1, 1, 0, 0},
    {4, 1, 33, 3, 1, 2},
    {6, 2, 48, 6, 0, 0},
    {2, 1, 31, 4, 9, 5},
    {-7, -3, 32, 8, 0, 0},                               // clipped left and top
    {50, 35, 32, 8, 3, 4},                               // clipped right and bottom
    {-20, -30, 110, 80, 0, 0},                           // clipped on every edge, wrapping
    {3, 2, 32, 4, 30, 22},                               // wrapping past the texture's right and bottom
    {3, 2, 16, 4, -5, -3},                               // starting before the texture's left and top
    {2, 1, 32, 4, 0, 0, 0.25f},                          // positions a quarter pixel in
    {2, 1, 32, 4, 0, 0, 0.5f},                           // half a pixel: another pixel centre
    {2, 1, 17, 4, 0, 0, 1.0f / 256},                     // the least step the snapping keeps
    {2, 1, 32, 4, 0, 0, 0.0f, 0.3f},                     // texel coordinates a third in
    {2, 1, 32, 4, 0, 0, 0.49f, 0.51f},                   // both, across the texel boundary
    {2, 1, 32, 4, 0, 0, 0.0f, -0.75f},                   // texel coordinates before their texel
    {2, 1, 32, 4, 0, 0, 0.0f, 0.0f, 1.0f + 1.0f / 256},  // a hair larger than one to one
    {2, 1, 32, 4, 0, 0, 0.0f, 0.0f, 1.0f - 1.0f / 256},  // a hair smaller
    {2, 1, 32, 4, 4, 0, 0.0f, 0.0f, 1.0f, true},         // mirrored
};

struct Pair {
  RasterFormat texture, target;
};
constexpr Pair kPairs[] = {
    {RasterFormat::A8R8G8B8, RasterFormat::A8R8G8B8}, {RasterFormat::A8R8G8B8, RasterFormat::X8R8G8B8},
    {RasterFormat::X8R8G8B8, RasterFormat::X8R8G8B8}, {RasterFormat::X8R8G8B8, RasterFormat::A8R8G8B8},
    {RasterFormat::A1R5G5B5, RasterFormat::R5G6B5},   {RasterFormat::A1R5G5B5, RasterFormat::A1R5G5B5},
    {RasterFormat::R5G6B5, RasterFormat::R5G6B5},     {RasterFormat::I8, RasterFormat::A8R8G8B8},
};

struct StageCase {
  const char* name;
  RasterStage stage;
  std::uint32_t diffuse;
};
const StageCase kStages[] = {
    {"keyed copy", Stage(kTexOpSelectArg1, kTexOpSelectArg1, true), 0xFFFFFFFFu},
    {"white modulate", Stage(kTexOpModulate, kTexOpSelectArg1, true), 0xFFFFFFFFu},
    {"opaque copy", Stage(kTexOpSelectArg1, kTexOpSelectArg1, false), 0xFFFFFFFFu},
    {"translucent copy", Stage(kTexOpSelectArg1, kTexOpDisable, true), 0x80FFFFFFu},
    {"tinted", Stage(kTexOpModulate, kTexOpModulate, true), 0xC0FF8040u},
    // The translucent sprite: keyed texels at one alpha, at its ends too,
    // and an alpha table whose clear texels do not stay clear.
    {"half translucent", Stage(kTexOpModulate, kTexOpModulate, true), 0x80FFFFFFu},
    {"faint", Stage(kTexOpSelectArg1, kTexOpModulate, true), 0x01FFFFFFu},
    {"nearly opaque", Stage(kTexOpModulate, kTexOpModulate, true), 0xFEFFFFFFu},
    {"alpha added", Stage(kTexOpSelectArg1, kTexOpAdd, true), 0x40FFFFFFu},
};

constexpr Texels kTexels[] = {Texels::KeyedColour, Texels::KeyedZero, Texels::Opaque, Texels::SomeTranslucent};

TEST(QuadBlit, SmallBlitsMatchTheReferencePath) {
  Lcg rng{4242};
  for (const Pair& pair : kPairs)
    for (Texels kind : kTexels) {
      const RasterSurface texture = Picture(rng, kTexW, kTexH, pair.texture, kind);
      const RasterSurface start = Picture(rng, kTargetW, kTargetH, pair.target, Texels::SomeTranslucent);
      for (const StageCase& sc : kStages)
        for (std::size_t b = 0; b < std::size(kBlits); ++b)
          ASSERT_EQ(Mismatch(start, &texture, BlitQuad(kBlits[b], kTexW, kTexH, sc.diffuse), sc.stage), "")
              << sc.name << " texture " << static_cast<int>(pair.texture) << " target " << static_cast<int>(pair.target)
              << " texels " << static_cast<int>(kind) << " blit " << b;
    }
}

// Textures one texel wide or high: the walk stays on texel 0 however far
// the quad reaches.
TEST(QuadBlit, OneTexelTexturesRepeatTheirTexel) {
  Lcg rng{17};
  const RasterStage keyed = kStages[0].stage;
  for (RasterFormat f : {RasterFormat::A8R8G8B8, RasterFormat::A1R5G5B5})
    for (const std::array<int, 2>& size : {std::array<int, 2>{1, 1}, {1, 5}, {6, 1}}) {
      const RasterSurface texture = Picture(rng, size[0], size[1], f, Texels::KeyedColour);
      const RasterFormat target = f == RasterFormat::A1R5G5B5 ? RasterFormat::R5G6B5 : f;
      const RasterSurface start = Picture(rng, kTargetW, kTargetH, target, Texels::Opaque);
      for (const Blit& b : {Blit{2, 3, 32, 4, 0, 0}, Blit{1, 1, 7, 3, 0, 0}, Blit{0, 0, 16, 2, 3, 2, 0.25f}})
        ASSERT_EQ(Mismatch(start, &texture, BlitQuad(b, size[0], size[1], 0xFFFFFFFFu), keyed), "")
            << static_cast<int>(f) << " " << size[0] << "x" << size[1] << " at " << b.x << "," << b.y;
    }
}

// The target as its own texture: whole-block rows read each block before
// they store it, and shifted copies read the picture as it was.
TEST(QuadBlit, TheTargetAsItsOwnTexture) {
  Lcg rng{99};
  for (RasterFormat f : {RasterFormat::A8R8G8B8, RasterFormat::X8R8G8B8})
    for (Texels kind : kTexels) {
      const RasterSurface start = Picture(rng, kTargetW, kTargetH, f, kind);
      for (const Blit& b : {Blit{0, 0, 32, 8, 0, 0}, Blit{16, 2, 32, 8, 0, 0}, Blit{1, 1, 48, 5, 3, 2}})
        for (int s : {0, 1})
          ASSERT_EQ(Mismatch(start, nullptr, BlitQuad(b, kTargetW, kTargetH, 0xFFFFFFFFu), kStages[s].stage), "")
              << static_cast<int>(f) << " texels " << static_cast<int>(kind) << " at " << b.x << "," << b.y;
    }
}

// Draws with the texture's coverage (clear runs left out, opaque ones stored
// unblended) and draws onto a fill still to be made (left out, taken along
// or made first) against the fill and the reference path: fills of the
// blit's own pixels, of the whole target, of part of the blit, of pixels
// beside it.
TEST(QuadBlit, CoveredDrawsAndDrawsOnAFillMatchTheReferencePath) {
  Lcg rng{777};
  constexpr Texels kinds[] = {Texels::KeyedColour, Texels::KeyedZero, Texels::Opaque, Texels::SomeTranslucent,
                              Texels::Banded};
  const RasterRect whole{0, 0, kTargetW, kTargetH};
  for (const Pair& pair : kPairs)
    for (Texels kind : kinds) {
      const RasterSurface texture = Picture(rng, kTexW, kTexH, pair.texture, kind);
      const RasterCoverage coverage = RasterFindCoverage(texture);
      const RasterSurface start = Picture(rng, kTargetW, kTargetH, pair.target, Texels::SomeTranslucent);
      const std::uint32_t value = RasterFromArgb(pair.target, 0xFF123456u);
      for (const StageCase& sc : kStages)
        for (std::size_t b = 0; b < std::size(kBlits); ++b) {
          const Blit& blit = kBlits[b];
          const Quad q = BlitQuad(blit, kTexW, kTexH, sc.diffuse);
          const RasterRect own{std::max(blit.x, 0), std::max(blit.y, 0), std::min(blit.x + blit.w, kTargetW),
                               std::min(blit.y + blit.h, kTargetH)};
          const RasterRect fills[] = {own, whole, {own.left, own.top, own.left + 1, own.bottom}, {0, 0, 1, 1}};
          SCOPED_TRACE(std::string(sc.name) + " texture " + std::to_string(static_cast<int>(pair.texture)) +
                       " target " + std::to_string(static_cast<int>(pair.target)) + " texels " +
                       std::to_string(static_cast<int>(kind)) + " blit " + std::to_string(b));
          RasterSurface reference = start;
          RasterDrawQuadReference(reference, &texture, q.data(), sc.stage);
          RasterSurface covered = start;
          RasterDrawQuad(covered, &texture, q.data(), sc.stage, &coverage);
          ASSERT_EQ(covered.bytes, reference.bytes);
          // One fill at a time, then the blit's own with one apart from it.
          std::vector<std::vector<RasterFillRect>> sets;
          for (const RasterRect& rect : fills)
            if (rect.left < rect.right && rect.top < rect.bottom) sets.push_back({{rect, value}});
          const RasterRect corner{kTargetW - 1, kTargetH - 1, kTargetW, kTargetH};
          if (!sets.empty() && sets.front().front().rect == own && (own.right < kTargetW || own.bottom < kTargetH))
            sets.push_back({{corner, value ^ 1u}, sets.front().front()});
          for (std::size_t k = 0; k < sets.size(); ++k) {
            RasterSurface filled = start;
            for (const RasterFillRect& f : sets[k]) RasterFill(filled, f.rect, f.value);
            RasterDrawQuadReference(filled, &texture, q.data(), sc.stage);
            for (const RasterCoverage* c : {&coverage, static_cast<const RasterCoverage*>(nullptr)}) {
              RasterSurface onFill = start;
              RasterDrawQuadOnFills(onFill, &texture, q.data(), sc.stage, c, sets[k].data(), sets[k].size());
              ASSERT_EQ(onFill.bytes, filled.bytes) << "fills " << k << (c ? " covered" : "");
            }
          }
        }
    }
}

// Runs of one class shorter than sixteen texels join their neighbours as
// mixed runs; formats without alpha are one opaque run a row. Rows and spans
// are opaque as the runs tell.
TEST(QuadBlit, CoverageKeepsLongRunsAndJoinsShortOnes) {
  RasterSurface texture(72, 2, RasterFormat::A8R8G8B8);
  // Row 0: 20 clear, 20 opaque, 1 translucent, 19 opaque, 5 clear, 3 opaque,
  // 4 clear; row 1 opaque.
  for (int x = 0; x < 72; ++x) {
    const bool opaque = (x >= 20 && x < 60 && x != 40) || (x >= 65 && x < 68);
    texture.Set(x, 0, x == 40 ? 0x80FFFFFFu : opaque ? 0xFF000000u : 0x00FFFFFFu);
    texture.Set(x, 1, 0xFF000000u | static_cast<std::uint32_t>(x));
  }
  const RasterCoverage coverage = RasterFindCoverage(texture);
  using Run = RasterCoverage::Run;
  const std::vector<std::array<int, 3>> expected = {{20, 40, 1}, {40, 41, 0}, {41, 60, 1}, {60, 72, 0}, {0, 72, 1}};
  ASSERT_EQ(coverage.runs.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Run& run = coverage.runs[k];
    EXPECT_EQ((std::array<int, 3>{run.begin, run.end, run.opaque ? 1 : 0}), expected[k]) << k;
  }
  EXPECT_EQ(coverage.rowFirst, (std::vector<int>{0, 4, 5}));
  EXPECT_FALSE(coverage.opaque);
  EXPECT_FALSE(RasterRowOpaque(coverage, 0, 72));
  EXPECT_TRUE(RasterRowOpaque(coverage, 1, 72));
  EXPECT_FALSE(RasterRowOpaque(coverage, 2, 72)) << "past the last row";
  // The rows' opaque lead kept beside the runs answers as the runs do.
  EXPECT_EQ(coverage.rowOpaqueFrom0, (std::vector<int>{0, 72}));
  const auto byRuns = [&coverage](int y, int width) {
    if (y < 0 || y >= 2) return false;
    const int first = coverage.rowFirst[static_cast<std::size_t>(y)];
    if (first == coverage.rowFirst[static_cast<std::size_t>(y) + 1]) return width <= 0;
    const Run& run = coverage.runs[static_cast<std::size_t>(first)];
    return run.opaque && run.begin == 0 && run.end >= width;
  };
  for (int y = -1; y <= 2; ++y)
    for (int width : {-1, 0, 1, 20, 71, 72, 73})
      EXPECT_EQ(RasterRowOpaque(coverage, y, width), byRuns(y, width)) << y << " " << width;

  // A span is opaque when one opaque run holds it.
  struct Span {
    int y, first, count;
    bool opaque;
  };
  const Span spans[] = {{0, 20, 20, true}, {0, 25, 15, true},  {0, 25, 16, false}, {0, 39, 1, true},  {0, 40, 1, false},
                        {0, 10, 5, false}, {0, 15, 10, false}, {0, 41, 19, true},  {0, 60, 4, false}, {1, 0, 72, true},
                        {1, 0, 73, false}, {1, 71, 1, true},   {1, 72, 1, false},  {2, 0, 1, false},  {-1, 0, 1, false},
                        {1, -1, 2, false}, {1, 5, 0, false}};
  for (const Span& span : spans)
    EXPECT_EQ(RasterSpanOpaque(coverage, span.y, span.first, span.count), span.opaque)
        << span.y << " " << span.first << " " << span.count;

  for (RasterFormat f : {RasterFormat::X8R8G8B8, RasterFormat::R5G6B5, RasterFormat::A8R8G8B8}) {
    RasterSurface plain(5, 3, f);
    if (f == RasterFormat::A8R8G8B8) RasterFill(plain, {0, 0, 5, 3}, 0xFF000000u);
    const RasterCoverage c = RasterFindCoverage(plain);
    EXPECT_TRUE(c.opaque) << static_cast<int>(f);
    EXPECT_TRUE(RasterRowOpaque(c, 2, 5));
    EXPECT_EQ(c.runs.size(), 3u);
  }
}

// A picture's opaque rows marked down the screen, tiled, answer row by row
// as RasterRowOpaque does, and leave rows marked before as they were.
TEST(QuadBlit, OpaqueRowsMarkedDownTheScreenAnswerAsEachRowDoes) {
  constexpr int kRows = 40, kWidth = 24;
  // Row r: an opaque lead of (7 r) % 30 texels (the whole row past 23), then
  // a clear texel, then opaque again.
  RasterSurface texture(kWidth, kRows, RasterFormat::A8R8G8B8);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kWidth; ++x) texture.Set(x, y, x == (7 * y) % 30 ? 0u : 0xFF000000u);
  const RasterCoverage mixed = RasterFindCoverage(texture);
  RasterSurface plain(kWidth, kRows, RasterFormat::X8R8G8B8);
  const RasterCoverage opaque = RasterFindCoverage(plain);
  struct Case {
    int first, height, width, count;
  };
  // Heights past the coverage's rows take its rows as RasterRowOpaque does
  // (none of them opaque); counts around the sixteen rows marked at once.
  const Case cases[] = {{0, kRows, kWidth, 480}, {5, kRows, 12, 33},   {-3, kRows, 1, 16}, {77, 17, 25, 15},
                        {2, kRows, 0, 40},       {0, 50, kWidth, 120}, {9, 1, 6, 31},      {0, kRows, kWidth, 0}};
  for (const RasterCoverage* coverage : {&mixed, &opaque})
    for (const Case& c : cases) {
      bool rows[481] = {};
      for (int k = 0; k < c.count; ++k) rows[k] = k % 3 == 0;
      rows[c.count] = false;  // past the count: left alone
      RasterMarkOpaqueRows(*coverage, c.first, c.height, c.width, rows, c.count);
      const int start = (c.first % c.height + c.height) % c.height;
      for (int k = 0; k < c.count; ++k) {
        const bool expected = k % 3 == 0 || RasterRowOpaque(*coverage, (start + k) % c.height, c.width);
        ASSERT_EQ(rows[k], expected) << "first " << c.first << " height " << c.height << " width " << c.width << " row "
                                     << k << (coverage == &opaque ? " opaque" : "");
      }
      EXPECT_FALSE(rows[c.count]);
    }
}

// The coverage of rows built texel by texel: the classes (0 clear, 1 opaque,
// 2 neither) in runs, runs under sixteen texels joined as mixed ones.
std::vector<RasterCoverage::Run> CoverageOfRow(const std::vector<int>& classes) {
  struct Piece {
    int begin, end, kind;
  };
  std::vector<Piece> pieces;
  const int width = static_cast<int>(classes.size());
  for (int x = 0; x < width;) {
    int end = x + 1;
    while (end < width && classes[end] == classes[x]) ++end;
    const int kind = end - x < 16 && !(x == 0 && end == width) && classes[x] != 2 ? 2 : classes[x];
    if (kind == 2 && !pieces.empty() && pieces.back().kind == 2)
      pieces.back().end = end;
    else
      pieces.push_back({x, end, kind});
    x = end;
  }
  std::vector<RasterCoverage::Run> runs;
  for (const Piece& p : pieces)
    if (p.kind != 0) runs.push_back({p.begin, p.end, p.kind == 1});
  return runs;
}

// Coverage is found several texels at a time where it can: rows of runs of
// every length at every offset, of every width around the step, by alpha and
// by a colour key, give what texel by texel gives.
TEST(QuadBlit, CoverageFoundManyTexelsAtATimeMatchesTexelByTexel) {
  Lcg rng{11};
  constexpr std::uint32_t kKey = 0x00FF00FFu;
  for (const int width : {1, 3, 4, 5, 7, 15, 16, 17, 31, 64, 67, 130}) {
    for (const bool byKey : {false, true}) {
      constexpr int kRows = 12;
      RasterSurface surface(width, kRows, byKey ? RasterFormat::X8R8G8B8 : RasterFormat::A8R8G8B8);
      std::vector<RasterCoverage::Run> expected;
      std::vector<int> rowFirst;
      for (int y = 0; y < kRows; ++y) {
        std::vector<int> classes;
        while (static_cast<int>(classes.size()) < width) {
          // Runs of 1 to 40 texels; some rows all of one class.
          const int kind = static_cast<int>(rng.Next() % (byKey ? 2 : 3));
          const int length = y % 4 == 0 ? width : 1 + static_cast<int>(rng.Next() % 40);
          for (int k = 0; k < length && static_cast<int>(classes.size()) < width; ++k) classes.push_back(kind);
        }
        for (int x = 0; x < width; ++x) {
          const std::uint32_t colour = rng.Next() & 0x00FFFFFFu;
          std::uint32_t texel = 0;
          if (byKey)
            texel = classes[x] == 0 ? kKey : (colour == kKey ? 0u : colour) | (rng.Next() & 0xFF000000u);
          else
            texel = colour | (classes[x] == 0 ? 0u : classes[x] == 1 ? 0xFF000000u : (1 + rng.Next() % 254) << 24);
          surface.Set(x, y, texel);
        }
        rowFirst.push_back(static_cast<int>(expected.size()));
        const std::vector<RasterCoverage::Run> runs = CoverageOfRow(classes);
        expected.insert(expected.end(), runs.begin(), runs.end());
      }
      rowFirst.push_back(static_cast<int>(expected.size()));
      const RasterCoverage found = byKey ? RasterFindKeyCoverage(surface, kKey) : RasterFindCoverage(surface);
      SCOPED_TRACE(std::to_string(width) + (byKey ? " by key" : " by alpha"));
      EXPECT_EQ(found.rowFirst, rowFirst);
      ASSERT_EQ(found.runs.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ((std::array<int, 3>{found.runs[k].begin, found.runs[k].end, found.runs[k].opaque}),
                  (std::array<int, 3>{expected[k].begin, expected[k].end, expected[k].opaque}))
            << k;
    }
  }
}

// Corners whose floats differ by less than the snapping keeps take the
// per-corner snapping and still draw the blit; corners that pair up but lie
// out of bounds draw nothing; a fill's texture coordinates are never looked
// at, however far out.
TEST(QuadBlit, CornersSnapAlikeWhetherOrNotTheyPairUp) {
  Lcg rng{5};
  const RasterSurface texture = Picture(rng, kTexW, kTexH, RasterFormat::A8R8G8B8, Texels::KeyedColour);
  const RasterSurface start = Picture(rng, kTargetW, kTargetH, RasterFormat::A8R8G8B8, Texels::Opaque);
  const RasterStage keyed = kStages[0].stage;
  const Quad paired = BlitQuad(Blit{2, 1, 32, 4, 0, 0}, kTexW, kTexH, 0xFFFFFFFFu);
  Quad nudged = paired;
  nudged[1].x += 1e-4f;
  nudged[3].y -= 1e-4f;
  nudged[1].u += 1e-6f;
  RasterSurface a = start, b = start;
  RasterDrawQuad(a, &texture, paired.data(), keyed);
  RasterDrawQuad(b, &texture, nudged.data(), keyed);
  EXPECT_EQ(Dump(a), Dump(b));
  EXPECT_EQ(Mismatch(start, &texture, nudged, keyed), "");

  const float inf = std::numeric_limits<float>::infinity();
  Quad farOut = paired;
  farOut[2].x = farOut[3].x = inf;
  RasterSurface untouched = start;
  RasterDrawQuad(untouched, &texture, farOut.data(), keyed);
  EXPECT_EQ(untouched.bytes, start.bytes);
  Quad farTexels = paired;
  farTexels[2].u = farTexels[3].u = 1e30f;
  RasterDrawQuad(untouched, &texture, farTexels.data(), keyed);
  EXPECT_EQ(untouched.bytes, start.bytes);

  RasterStage fill = Stage(kTexOpSelectArg2, kTexOpSelectArg2, false);
  Quad sized = paired;
  for (RasterVertex& v : sized) v.u = v.v = inf;
  EXPECT_EQ(Mismatch(start, &texture, sized, fill), "");
  RasterSurface filled = start;
  RasterDrawQuad(filled, &texture, sized.data(), fill);
  EXPECT_EQ(filled.Get(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(filled.Get(33, 4), 0xFFFFFFFFu);
  EXPECT_EQ(filled.Get(34, 4), start.Get(34, 4));
}

// The paired corners' snapping against std::llround of the exact product:
// halves and the values either side of them, both signs, the bounds and
// past them, values that are not numbers, tiny and random ones.
TEST(QuadBlit, SnappingRoundsHalvesAwayFromZeroWithinTheBounds) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1e-30f,
                               -1e-30f,
                               std::numeric_limits<float>::denorm_min(),
                               32768.0f,
                               -32768.0f,
                               65536.0f,
                               -65536.0f,
                               1e30f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  for (float bound : {32768.0f, 65536.0f, 0.5f, 1.0f})
    for (float sign : {1.0f, -1.0f}) {
      values.push_back(sign * std::nextafter(bound, 0.0f));
      values.push_back(sign * std::nextafter(bound, 2 * bound));
    }
  for (int k = -600; k <= 600; ++k) {
    const float half = (static_cast<float>(k) + 0.5f) / 256.0f;
    values.insert(values.end(), {half, std::nextafter(half, 1e9f), std::nextafter(half, -1e9f),
                                 (static_cast<float>(k) + 0.5f) / 8192.0f, (static_cast<float>(k) + 0.5f) / 10240.0f});
  }
  Lcg rng{3};
  for (int k = 0; k < 4000; ++k) {
    const std::uint32_t bits = rng.Next();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(k % 2 ? f : static_cast<float>(static_cast<std::int32_t>(bits) % 40000000) / 1000.0f);
  }
  auto expected = [](float x, double scale, double bound, std::int32_t& out) {
    const double v = static_cast<double>(x) * scale * 256.0;
    if (!(std::fabs(v) <= bound)) return false;
    out = static_cast<std::int32_t>(std::llround(v));
    return true;
  };
  using PositionSnap = bool (*)(float, float, float, float, std::int32_t(&)[4]);
  using TexelSnap = bool (*)(float, float, int, std::int32_t(&)[2]);
  const std::pair<PositionSnap, TexelSnap> kinds[] = {
      {raster_simd::SnapPositions, raster_simd::SnapTexels},
      {raster_simd::SnapPositionsByLane, raster_simd::SnapTexelsByLane}};
  for (const auto& [snapPositions, snapTexels] : kinds)
    for (std::size_t i = 0; i < values.size(); ++i) {
      const float a = values[i], b = values[(i * 7 + 3) % values.size()];
      const float in[4] = {a, b, -a, b * 0.5f};
      std::int32_t pos[4] = {}, want[4] = {};
      const bool ok = snapPositions(in[0], in[1], in[2], in[3], pos);
      bool wantOk = true;
      for (int k = 0; k < 4; ++k) wantOk = expected(in[k], 1.0, 8388608.0, want[k]) && wantOk;
      ASSERT_EQ(ok, wantOk) << a << " " << b;
      if (ok) {
        for (int k = 0; k < 4; ++k) ASSERT_EQ(pos[k], want[k]) << in[k];
      }
      for (int size : {1, 7, 32, 48, 640, 65536}) {
        std::int32_t tex[2] = {}, wantTex[2] = {};
        const bool texOk = snapTexels(a, b, size, tex);
        const bool wantTexOk = expected(a, size, 16777216.0, wantTex[0]) & expected(b, size, 16777216.0, wantTex[1]);
        ASSERT_EQ(texOk, wantTexOk) << a << " " << b << " size " << size;
        if (texOk) {
          ASSERT_EQ(tex[0], wantTex[0]) << a << " size " << size;
          ASSERT_EQ(tex[1], wantTex[1]) << b << " size " << size;
        }
      }
    }
}

// The translucent sprite's rows in every lane width the processor has (the
// widest alone is what the draws above take), against the reference path:
// opaque blocks, clear ones, keyed ones and ones with a translucent texel,
// at every alpha that takes them and every start within a vector, 32-bit
// pairs only.
template <RasterFormat Target, RasterFormat Texture>
void OneAlphaRows(RasterSurface& target, const RasterSurface& texture, const Blit& b, const raster_detail::Shade& shade,
                  raster_detail::OneAlphaBlocksFn blocks) {
  const std::uint32_t alpha = raster_detail::KeyedAlpha(shade);
  for (int y = 0; y < b.h; ++y)
    raster_detail::KeyedAlphaRow32<Target, raster_detail::Px<Texture>::ToArgb(0)>(
        target.Row(b.y + y) + 4 * b.x, texture.Row(b.sy + y) + 4 * b.sx, b.w, alpha, shade, blocks);
}

TEST(QuadBlit, OneAlphaBlocksInEveryLaneWidthMatchTheReferencePath) {
  using raster_detail::OneAlphaLanes;
  using Rows = void (*)(RasterSurface&, const RasterSurface&, const Blit&, const raster_detail::Shade&,
                        raster_detail::OneAlphaBlocksFn);
  struct RowPair {
    Pair pair;
    Rows rows;
  };
  constexpr RasterFormat kA = RasterFormat::A8R8G8B8, kX = RasterFormat::X8R8G8B8;
  const RowPair pairs[] = {{{kA, kA}, OneAlphaRows<kA, kA>},
                           {{kA, kX}, OneAlphaRows<kX, kA>},
                           {{kX, kX}, OneAlphaRows<kX, kX>},
                           {{kX, kA}, OneAlphaRows<kA, kX>}};
  constexpr int kW = 16 * 6 + 9, kH = 3;
  const RasterStage stage = Stage(kTexOpModulate, kTexOpModulate, true);
  Lcg rng{1616};
  for (OneAlphaLanes lanes : {OneAlphaLanes::k128, OneAlphaLanes::k256, OneAlphaLanes::k512}) {
    const raster_detail::OneAlphaBlocksFn blocks = raster_detail::OneAlphaBlocksFor(lanes);
    if (!blocks) {
      std::printf("no lanes of width %d here\n", 128 << static_cast<int>(lanes));
      continue;
    }
    for (const RowPair& rp : pairs)
      for (Texels kind : {Texels::Opaque, Texels::Banded, Texels::KeyedColour}) {
        const RasterSurface texture = Picture(rng, kW, kH, rp.pair.texture, kind);
        const RasterSurface start = Picture(rng, kW, kH, rp.pair.target, Texels::SomeTranslucent);
        for (std::uint32_t alpha = 1; alpha < 255; ++alpha) {  // those KeyedAlpha gives
          const std::uint32_t diffuse = alpha << 24 | 0xFFFFFFu;
          raster_detail::Shade shade;
          shade.comb = {kTexOpModulate, kTexOpModulate, kTexArgTexture, kTexArgDiffuse,
                        kTexArgTexture, kTexArgDiffuse, diffuse,        0xFFFFFFFFu};
          shade.tables.BuildAlpha(shade.comb);
          for (int x = 0; x < 4; ++x) {
            const Blit b{x, 0, kW - 4, kH, 3 - x, 0};
            RasterSurface fast = start, reference = start;
            rp.rows(fast, texture, b, shade, blocks);
            RasterDrawQuadReference(reference, &texture, BlitQuad(b, kW, kH, diffuse).data(), stage);
            ASSERT_EQ(fast.bytes, reference.bytes)
                << "lanes " << (128 << static_cast<int>(lanes)) << " texture " << static_cast<int>(rp.pair.texture)
                << " target " << static_cast<int>(rp.pair.target) << " texels " << static_cast<int>(kind) << " alpha "
                << alpha << " at " << x;
          }
        }
      }
  }
}

// The operations of the keyed-block test, lane by lane against SSE2.
#if defined(__SSE2__)
using Bytes = std::array<std::uint8_t, 16>;

template <class L>
std::array<Bytes, 4> KeyedTestOps(const Bytes& ab, const Bytes& bb) {
  const typename L::V a = L::Load(ab.data()), b = L::Load(bb.data());
  std::array<Bytes, 4> out;
  L::Store(out[0].data(), L::TopByte32(a));
  L::Store(out[1].data(), L::PackSigned32(a, b));
  L::Store(out[2].data(), L::PackSigned16(a, b));
  L::Store(out[3].data(), L::Spread8(a));
  return out;
}

TEST(QuadBlit, KeyedBlockLanesMatchSse2) {
  const char* const names[] = {"TopByte32", "PackSigned32", "PackSigned16", "Spread8"};
  Lcg rng{8080};
  for (int trial = 0; trial < 3000; ++trial) {
    Bytes a, b;
    for (int i = 0; i < 16; ++i) {
      a[i] = static_cast<std::uint8_t>(rng.Next());
      b[i] = static_cast<std::uint8_t>(rng.Next());
    }
    // Narrow values too, which the packs keep rather than saturate: the
    // alpha bytes the keyed test narrows are such values.
    if (trial % 2) {
      raster_simd::Sse2Lanes::Store(a.data(),
                                    raster_simd::Sse2Lanes::TopByte32(raster_simd::Sse2Lanes::Load(a.data())));
      for (int i = 1; i < 16; i += 2) b[i] = b[i - 1] & 0x80 ? 0xFF : 0x00;
    }
    const auto scalar = KeyedTestOps<raster_simd::ScalarLanes>(a, b);
    const auto sse2 = KeyedTestOps<raster_simd::Sse2Lanes>(a, b);
    for (std::size_t op = 0; op < scalar.size(); ++op)
      ASSERT_EQ(scalar[op], sse2[op]) << names[op] << " trial " << trial;
  }
}
#endif

}  // namespace
