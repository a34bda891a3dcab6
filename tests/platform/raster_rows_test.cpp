// The fast fills, copies, stretches and picture conversion against their
// per-pixel references: every pixel size and format, keyed and not, clipped
// on every edge, odd widths around the vector steps, padded rows, copies and
// stretches inside one surface, and every raw value through the conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/raster.h"
#include "tests/platform/raster_test_util.h"

namespace {

using raster_test::kAllFormats;
using raster_test::Lcg;

// Rows padded past the width, so a kernel that runs by the pitch or past the
// row's end shows up in the padding.
RasterSurface Padded(int w, int h, RasterFormat f, int padding = 3) {
  RasterSurface s(w, h, f);
  s.pitch = w + padding;
  s.bytes.assign(static_cast<std::size_t>(s.pitch) * h * s.BytesPerPixel(), 0);
  return s;
}

std::uint32_t ValueMask(RasterFormat f) {
  const int bits = RasterBytesPerPixel(f) * 8;
  return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Noise with about a third of the pixels (padding included) equal to `key`.
RasterSurface Noise(int w, int h, RasterFormat f, std::uint32_t key, std::uint32_t seed) {
  RasterSurface s = Padded(w, h, f);
  Lcg lcg{seed};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < s.pitch; ++x) {
      const std::uint32_t r = lcg.Next();
      s.Set(x, y, r % 3 == 0 ? key : r & ValueMask(f));
    }
  return s;
}

// The keys a case runs with: one the pictures hold, one with bits above the
// pixel size whose low bits they hold (no pixel may be skipped for it).
struct KeyCase {
  const char* name;
  bool keyed;
  std::uint32_t key;
};
std::vector<KeyCase> KeysFor(RasterFormat f) {
  std::vector<KeyCase> keys = {{"unkeyed", false, 0x5Au}, {"keyed", true, 0x5Au}, {"key 0", true, 0}};
  if (RasterBytesPerPixel(f) < 4) keys.push_back({"key wider than a pixel", true, ValueMask(f) + 1 + 0x5Au});
  return keys;
}

std::string Where(RasterFormat f, const KeyCase& k, const std::string& name) {
  return name + ", format " + std::to_string(static_cast<int>(f)) + ", " + k.name;
}

// --- fills -----------------------------------------------------------------

// Narrow bars and rows long enough for several doubling pieces (701 pixels),
// clipped on every edge.
TEST(RasterFastFill, MatchesTheReferenceInEveryFormatClipAndWidth) {
  const RasterRect rects[] = {
      {0, 0, 701, 11},   {3, 2, 4, 3},    {1, 0, 16, 5},   {2, 1, 19, 9},  {0, 3, 33, 4},
      {5, 0, 68, 2},     {7, 4, 135, 6},  {1, 1, 257, 10}, {9, 0, 530, 3}, {-5, -2, 8, 6},
      {600, 8, 745, 20}, {-9, 4, 750, 7}, {5, 5, 5, 9},    {8, 3, 2, 9},
  };
  for (RasterFormat f : kAllFormats)
    for (std::uint32_t value : {0u, 0xA5C3E1F7u, 0xFFFFFFFFu})
      for (const RasterRect& r : rects) {
        RasterSurface fast = Noise(701, 11, f, 0, 31);
        RasterSurface reference = fast;
        RasterFill(fast, r, value);
        RasterFillReference(reference, r, value);
        EXPECT_EQ(fast.bytes, reference.bytes)
            << "format " << static_cast<int>(f) << " value " << std::hex << value << std::dec << " rect " << r.left
            << "," << r.top << "," << r.right << "," << r.bottom;
      }
}

// --- copies ----------------------------------------------------------------

struct CopyCase {
  const char* name;
  int x, y;
  RasterRect src;
};

// Source 40 x 12, target 37 x 11: widths 1 .. 40 cross every vector step of
// every pixel size; the rest clip on each edge of either surface.
const CopyCase kCopyCases[] = {
    {"inside", 2, 1, {3, 2, 30, 9}},           {"one pixel", 5, 5, {7, 3, 8, 4}},
    {"width 3", 0, 0, {1, 0, 4, 5}},           {"width 15", 1, 2, {0, 1, 15, 6}},
    {"width 17", 4, 0, {5, 0, 22, 12}},        {"width 31", 3, 3, {2, 2, 33, 7}},
    {"width 33", 2, 4, {1, 1, 34, 8}},         {"target's left", -5, 2, {0, 0, 20, 6}},
    {"target's top", 3, -4, {0, 0, 21, 9}},    {"target's right", 25, 1, {0, 0, 19, 8}},
    {"target's bottom", 1, 8, {0, 0, 35, 12}}, {"target's every edge", -3, -2, {0, 0, 40, 12}},
    {"source's left", 4, 1, {-6, 0, 13, 5}},   {"source's top", 2, 2, {0, -3, 9, 7}},
    {"source's right", 0, 0, {29, 1, 47, 10}}, {"source's bottom", 6, 0, {3, 5, 20, 19}},
    {"nothing left", 40, 0, {0, 0, 10, 10}},
};

TEST(RasterFastCopy, MatchesTheReferenceInEveryFormatClipAndWidth) {
  for (RasterFormat f : kAllFormats)
    for (const KeyCase& k : KeysFor(f))
      for (const CopyCase& c : kCopyCases) {
        const RasterSurface source = Noise(40, 12, f, k.key & ValueMask(f), 11);
        RasterSurface fast = Noise(37, 11, f, 0, 23);
        RasterSurface reference = fast;
        RasterCopy(fast, c.x, c.y, source, c.src, k.keyed, k.key);
        RasterCopyReference(reference, c.x, c.y, source, c.src, k.keyed, k.key);
        EXPECT_EQ(fast.bytes, reference.bytes) << Where(f, k, c.name);
      }
}

// A source with clear and opaque runs long enough to stay runs, and noise:
// the copy through its key coverage gives the keyed copy's pixels.
TEST(RasterFastCopy, ACopyThroughTheKeyCoverageMatchesTheReference) {
  for (RasterFormat f : kAllFormats)
    for (const KeyCase& k : KeysFor(f)) {
      if (!k.keyed) continue;
      const std::uint32_t key = k.key & ValueMask(f);
      RasterSurface source = Noise(40, 12, f, key, 11);
      for (int y = 4; y < 12; ++y)
        for (int x = 0; x < 40; ++x)
          if (y < 8 && x < 20)
            source.Set(x, y, key);
          else if (source.Get(x, y) == key)
            source.Set(x, y, key ^ 1u);
      const RasterCoverage coverage = RasterFindKeyCoverage(source, k.key);
      EXPECT_TRUE(RasterRowOpaque(coverage, 9, 40)) << Where(f, k, "a row without the key");
      for (const CopyCase& c : kCopyCases) {
        RasterSurface fast = Noise(37, 11, f, 0, 23);
        RasterSurface reference = fast;
        RasterCopyKeyedCovered(fast, c.x, c.y, source, c.src, k.key, coverage);
        RasterCopyReference(reference, c.x, c.y, source, c.src, true, k.key);
        EXPECT_EQ(fast.bytes, reference.bytes) << Where(f, k, c.name);
      }
    }
}

// Moves inside one surface: along a row both ways (less and more than a
// vector apart), up, down and diagonally, and clipped.
TEST(RasterFastCopy, CopiesInsideOneSurfaceReadTheOldPicture) {
  struct Move {
    const char* name;
    int dx, dy;
    RasterRect src;
  };
  const Move moves[] = {
      {"right by 1", 1, 0, {0, 0, 35, 10}},        {"left by 1", -1, 0, {1, 0, 36, 10}},
      {"right by 5", 5, 0, {2, 1, 30, 9}},         {"left by 19", -19, 0, {20, 0, 36, 10}},
      {"down by 1", 0, 1, {0, 0, 36, 9}},          {"up by 2", 0, -2, {0, 2, 36, 10}},
      {"down right", 3, 2, {0, 0, 31, 8}},         {"up left", -7, -3, {8, 3, 36, 10}},
      {"down left", -2, 4, {4, 0, 36, 6}},         {"onto itself", 0, 0, {1, 1, 30, 9}},
      {"right off the edge", 9, 1, {0, 0, 36, 9}}, {"up off the edge", 2, -6, {0, 0, 30, 10}},
  };
  for (RasterFormat f : kAllFormats)
    for (const KeyCase& k : KeysFor(f))
      for (const Move& m : moves) {
        RasterSurface fast = Noise(36, 10, f, k.key & ValueMask(f), 5);
        RasterSurface reference = fast;
        RasterCopy(fast, m.src.left + m.dx, m.src.top + m.dy, fast, m.src, k.keyed, k.key);
        RasterCopyReference(reference, m.src.left + m.dx, m.src.top + m.dy, reference, m.src, k.keyed, k.key);
        EXPECT_EQ(fast.bytes, reference.bytes) << Where(f, k, m.name);
      }
}

// --- stretches -------------------------------------------------------------

TEST(RasterFastStretch, MatchesTheReferenceScaledClippedAndInPlace) {
  struct Case {
    const char* name;
    RasterRect dst, src;
  };
  // Source 23 x 9, target 31 x 13.
  const Case cases[] = {
      {"grow 1:2", {0, 0, 30, 12}, {2, 1, 17, 7}},
      {"shrink 3:1", {1, 1, 8, 4}, {0, 0, 21, 9}},
      {"odd ratios", {3, 2, 26, 13}, {1, 0, 18, 9}},
      {"same size", {0, 0, 20, 8}, {3, 1, 23, 9}},
      {"one column", {4, 0, 5, 13}, {0, 0, 23, 9}},
      {"target's left and top", {-7, -3, 20, 10}, {0, 0, 23, 9}},
      {"target's right and bottom", {15, 6, 40, 20}, {0, 0, 23, 9}},
      {"source's edges", {0, 0, 31, 13}, {-4, -2, 27, 12}},
  };
  for (RasterFormat f : kAllFormats)
    for (const KeyCase& k : KeysFor(f))
      for (const Case& c : cases) {
        const RasterSurface source = Noise(23, 9, f, k.key & ValueMask(f), 3);
        RasterSurface fast = Noise(31, 13, f, 0, 9);
        RasterSurface reference = fast;
        RasterStretch(fast, c.dst, source, c.src, k.keyed, k.key);
        RasterStretchReference(reference, c.dst, source, c.src, k.keyed, k.key);
        EXPECT_EQ(fast.bytes, reference.bytes) << Where(f, k, c.name);

        RasterSurface inPlace = fast;
        RasterSurface inPlaceReference = fast;
        RasterStretch(inPlace, c.dst, inPlace, c.src, k.keyed, k.key);
        RasterStretchReference(inPlaceReference, c.dst, inPlaceReference, c.src, k.keyed, k.key);
        EXPECT_EQ(inPlace.bytes, inPlaceReference.bytes) << Where(f, k, c.name) << ", in place";
      }
}

// --- the picture -----------------------------------------------------------

void ExpectSamePicture(const RasterSurface& s, const std::uint8_t* palette, const std::string& name) {
  std::vector<std::uint32_t> reference;
  RasterToXrgbReference(s, palette, reference);
  for (const RasterStores stores : {RasterStores::kCached, RasterStores::kStreamed}) {
    std::vector<std::uint32_t> fast;
    RasterToXrgb(s, palette, fast, stores);
    const std::string where = name + (stores == RasterStores::kStreamed ? ", streamed" : "");
    ASSERT_EQ(fast.size(), reference.size()) << where;
    for (std::size_t i = 0; i < fast.size(); ++i)
      ASSERT_EQ(fast[i], reference[i]) << where << " pixel " << i << " raw " << std::hex
                                       << s.Get(static_cast<int>(i % s.width), static_cast<int>(i / s.width));
  }
}

// Every raw value of the 8- and 16-bit formats, laid out at widths that end
// rows inside a vector step.
TEST(RasterFastPicture, EverySmallRawValueConvertsLikeTheReference) {
  std::vector<std::uint8_t> palette(256 * 4);
  Lcg lcg{77};
  for (std::uint8_t& b : palette) b = static_cast<std::uint8_t>(lcg.Next());
  for (RasterFormat f : {RasterFormat::I8, RasterFormat::R5G6B5, RasterFormat::A1R5G5B5})
    for (int width : {256, 257, 7}) {
      const std::uint32_t values = ValueMask(f) + 1;
      const int height = static_cast<int>((values + width - 1) / width);
      RasterSurface s = Padded(width, height, f);
      for (std::uint32_t v = 0; v < values; ++v) s.Set(static_cast<int>(v % width), static_cast<int>(v / width), v);
      const std::string name = "format " + std::to_string(static_cast<int>(f)) + " width " + std::to_string(width);
      ExpectSamePicture(s, nullptr, name);
      if (f == RasterFormat::I8) ExpectSamePicture(s, palette.data(), name + " with a palette");
    }
}

// 32-bit pixels: every byte value in every byte, then noise; widths short
// of, at and past the 32-pixel blocks.
TEST(RasterFastPicture, ThirtyTwoBitPixelsConvertLikeTheReference) {
  for (RasterFormat f : {RasterFormat::X8R8G8B8, RasterFormat::A8R8G8B8})
    for (int width : {19, 31, 32, 33, 67}) {
      RasterSurface s = Padded(width, 40, f);
      Lcg lcg{5};
      for (int i = 0; i < width * 40; ++i) {
        const std::uint32_t v = i < 256 ? static_cast<std::uint32_t>(i) * 0x01010101u : lcg.Next();
        s.Set(i % width, i / width, v);
      }
      const std::string name = "format " + std::to_string(static_cast<int>(f)) + " width " + std::to_string(width);
      ExpectSamePicture(s, nullptr, name);
    }
}

}  // namespace
