// The fast rows of the software half mix against the per-pixel rows, and
// BltHalf's rows against the per-pixel rule at every clipping edge.
#include "gfx/half_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/tint.h"
#include "tests/gfx/effect_fixture.h"

namespace {

// A fixed sequence of pixels; every seventh the transparent value, every
// fifth zero, so keys, transparent destinations and index 0 all come up.
template <typename Pixel>
std::vector<Pixel> Pixels(std::size_t n, std::uint32_t seed, std::uint32_t transmit) {
  std::vector<Pixel> out(n);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same pixels on every run and a
    // failing width can be replayed.
    x = x * 1664525u + 1013904223u;
    // The shift binds tighter than the xor: the high half is folded into the low one, since the
    // low bits of such a generator repeat quickly and the remainders and narrow casts below depend
    // on them.
    const std::uint32_t v = x ^ x >> 16;
    // The order decides ties: a multiple of 35 becomes the transparent value, not zero. The shift
    // leaves the top three bits clear, so other 32-bit pixels keep a top byte of at most 31. The
    // cast also narrows the transparent value to the pixel's width.
    out[i] = static_cast<Pixel>(v % 7 == 0 ? transmit : v % 5 == 0 ? 0 : v >> 3);
  }
  return out;
}

DDBLENDTABLE ScrambledTable() {
  DDBLENDTABLE table{};
  // Takes bits 13 to 20 of the product, so entry 0 is 0 and entry 1 is 187. A smooth or symmetric
  // table could hide a row that swaps source and destination in its index; this one has no such
  // pattern.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<BYTE>(i * 2654435761u >> 13);
  return table;
}

// Widths either side of every lane count, from every start alignment.
constexpr std::size_t kWidths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67};
// Also the spare pixels in each buffer: the last start is 3, so at least one pixel remains past
// the end of every row to show an overrun.
constexpr std::size_t kStarts = 4;

// Runs `fast` and `reference` over the same rows and expects the same bytes.
template <typename Pixel, typename Fast, typename Reference>
void ExpectRowsMatch(std::uint32_t transmit, const std::string& what, Fast&& fast, Reference&& reference) {
  for (const bool keyed : {false, true})
    for (const std::size_t n : kWidths)
      for (std::size_t start = 0; start < kStarts; ++start) {
        // Source and destination seeds differ for every width used: they would meet only where 14
        // * n = 1000, which no whole n solves.
        const auto src = Pixels<Pixel>(n + kStarts, static_cast<std::uint32_t>(n * 31 + start), transmit);
        auto want = Pixels<Pixel>(n + kStarts, static_cast<std::uint32_t>(n * 17 + start + 1000), transmit);
        // Copied before the reference runs, because both rows mix in place and must start from the
        // same destination.
        auto got = want;
        reference(want.data() + start, src.data() + start, n, transmit, keyed);
        fast(got.data() + start, src.data() + start, n, transmit, keyed);
        // Compares whole buffers, so a write before the start or past the width fails too. The
        // assertion leaves only this helper; a caller looping over keys or formats goes on with
        // the next one.
        ASSERT_EQ(got, want) << what << ", width " << n << ", start " << start << (keyed ? ", keyed" : "");
      }
}

TEST(HalfMixRows, EightBitRowsMatchTheReference) {
  const DDBLENDTABLE table = ScrambledTable();
  // The 0 only shapes the test pixels: the 8-bit rows take no transparent value, so both lambdas
  // drop that argument.
  ExpectRowsMatch<std::uint8_t>(
      0, "8 bits",
      [&](std::uint8_t* d, const std::uint8_t* s, std::size_t n, std::uint32_t, bool keyed) {
        HalfMixRow8(d, s, n, table.data(), keyed);
      },
      [&](std::uint8_t* d, const std::uint8_t* s, std::size_t n, std::uint32_t, bool keyed) {
        HalfMixRow8Reference(d, s, n, table.data(), keyed);
      });
}

TEST(HalfMixRows, ThirtyTwoBitRowsMatchTheReference) {
  // Zero, a key with a clear top byte and one with a set top byte. Each is also planted in the
  // pixels, so the keyed runs meet it.
  for (const std::uint32_t transmit : {0u, 0x00FF00FFu, 0xFF123456u}) {
    ExpectRowsMatch<std::uint32_t>(transmit, "32 bits, transparent " + std::to_string(transmit), HalfMixRow32,
                                   HalfMixRow32Reference);
  }
}

struct Format16Case {
  const char* why;
  // As the R5G6B5 entry shows, the first three numbers are the shifts of red, green and blue, and
  // the fifth to seventh are the largest value of each channel.
  DDPIXELFORMATINFO format;
  // What HalfMix16Prepare must report in bLanes. Where it is false the row must still match the
  // reference.
  bool lanes;
};

const Format16Case kFormats16[] = {
    {"R5G6B5", {11, 5, 0, 0, 31, 63, 31, 0}, true},
    {"X1R5G5B5: the top bit ends clear", {10, 5, 0, 0, 31, 31, 31, 0}, true},
    {"B5G6R5", {0, 5, 11, 0, 31, 63, 31, 0}, true},
    {"X4R4G4B4", {8, 4, 0, 0, 15, 15, 15, 0}, true},
    {"8-bit red over 16 bits", {8, 4, 0, 0, 255, 15, 15, 0}, true},
    {"a 1-bit channel has no exact multiplier", {15, 5, 0, 0, 1, 31, 31, 0}, false},
    {"an empty channel", {16, 5, 0, 0, 0, 63, 31, 0}, false},
    {"a channel wider than 8 bits", {7, 0, 0, 0, 511, 0, 127, 0}, false},
};

TEST(HalfMixRows, SixteenBitRowsMatchTheReferenceInEveryFormat) {
  for (const Format16Case& c : kFormats16) {
    // Prepared once per format, since the transparent value is handed to the row separately.
    const HalfMix16Format prepared = HalfMix16Prepare(c.format);
    EXPECT_EQ(prepared.bLanes, c.lanes) << c.why;
    // 0x1FFFF: wider than a pixel, never transparent.
    for (const std::uint32_t transmit : {0u, 0xF81Fu, 0x1FFFFu}) {
      // With 0x1FFFF the planted pixels are narrowed to 0xFFFF. A row that narrowed the key as
      // well would wrongly take them for transparent.
      ExpectRowsMatch<std::uint16_t>(
          transmit, std::string(c.why) + ", transparent " + std::to_string(transmit),
          [&](std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint32_t t, bool keyed) {
            HalfMixRow16(d, s, n, prepared, t, keyed);
          },
          [&](std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint32_t t, bool keyed) {
            HalfMixRow16Reference(d, s, n, c.format, t, keyed);
          });
    }
  }
}

// Every pair of 5-bit and of 6-bit channel values, and the rule's own
// results for a few (through 0..255 and back, not (a + b) >> 1).
TEST(HalfMixRows, SixteenBitChannelsMatchForEveryPair) {
  const DDPIXELFORMATINFO f{11, 5, 0, 0, 31, 63, 31, 0};
  std::vector<std::uint16_t> src, dst;
  for (std::uint32_t a = 0; a < 64; ++a)
    for (std::uint32_t b = 0; b < 64; ++b) {
      // Green runs through each of the 4096 six-bit pairs once; the mask makes red and blue repeat
      // each five-bit pair four times.
      src.push_back(static_cast<std::uint16_t>((a & 31) << 11 | a << 5 | (a & 31)));
      dst.push_back(static_cast<std::uint16_t>((b & 31) << 11 | b << 5 | (b & 31)));
    }
  auto want = dst, got = dst;
  // Unkeyed, so no pair is left out of the comparison.
  HalfMixRow16Reference(want.data(), src.data(), src.size(), f, 0x1FFFFu, false);
  HalfMixRow16(got.data(), src.data(), src.size(), HalfMix16Prepare(f), 0x1FFFFu, false);
  EXPECT_EQ(got, want);
  std::uint16_t d = 2 << 11 | 2 << 5;
  HalfMixPixel16(d, 1 << 11 | 1 << 5, f, 0x1FFFFu, false);
  EXPECT_EQ(d, 1 << 11 | 1 << 5) << "(8 + 16) / 2 = 12 -> 1 in five bits; (4 + 8) / 2 = 6 -> 1 in six";
  // The pair above cannot tell the rules apart, as (1 + 2) >> 1 is 1 too. Here 131 * 31 / 255 is
  // 15.9, cut to 15.
  d = 31;
  HalfMixPixel16(d, 1, f, 0x1FFFFu, false);
  EXPECT_EQ(d, 15) << "(255 + 8) / 2 = 131 -> 15, where (31 + 1) >> 1 is 16";
}

TEST(HalfMixRows, Direct3DRowsMatchTheReference) {
  // The Direct3D rows take no transparent value, only the keyed flag, so the 0 merely seeds the
  // pixels.
  ExpectRowsMatch<std::uint32_t>(
      0, "Direct3D 32 bits",
      [](std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t, bool k) {
        HalfMixRow32D3D(d, s, n, k);
      },
      [](std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t, bool k) {
        HalfMixRow32D3DReference(d, s, n, k);
      });
  struct Case {
    const char* why;
    DDPIXELFORMATINFO source;
    // Null when the destination is not the back buffer, the same convention MixOne follows below.
    const DDPIXELFORMATINFO* backBuffer;
  } cases[] = {
      {"texture over texture", kTextureFormat16, nullptr},
      {"texture over the back buffer", kTextureFormat16, &kBackBufferFormat16},
      {"another source format keeps the pixel rule", kBackBufferFormat16, nullptr},
      {"another back buffer format keeps the pixel rule", kTextureFormat16, &kTextureFormat16},
  };
  for (const Case& c : cases) {
    ExpectRowsMatch<std::uint16_t>(
        0, std::string("Direct3D 16 bits, ") + c.why,
        [&](std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint32_t, bool k) {
          HalfMixRow16D3D(d, s, n, c.source, c.backBuffer, k);
        },
        [&](std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint32_t, bool k) {
          HalfMixRow16D3DReference(d, s, n, c.source, c.backBuffer, k);
        });
  }
}

// A row mixed onto its own memory a few pixels along reads pixels it has
// mixed already, as the per-pixel loop does.
template <typename Pixel, typename Fast, typename Reference>
void ExpectOverlapsMatch(const std::string& what, Fast&& fast, Reference&& reference) {
  // The room on both sides must cover the largest offset: at 8 the destination starts at 16 and
  // ends at 53, exactly the buffer's length.
  constexpr std::size_t kN = 37, kRoom = 8;
  // With a positive offset a pixel's result is read again that many steps later. At 3, the fourth
  // pixel reads what the first wrote, so loading four at once would use stale values. Negative
  // offsets write only behind the reading position.
  for (const int offset : {-5, -1, 0, 1, 3, 8})
    for (const bool keyed : {false, true}) {
      auto want = Pixels<Pixel>(kN + 2 * kRoom, 77, 0x1234u);
      auto got = want;
      // Signed, so that a negative offset moves the destination back instead of wrapping.
      const std::ptrdiff_t from = kRoom, to = static_cast<std::ptrdiff_t>(kRoom) + offset;
      reference(want.data() + to, want.data() + from, kN, keyed);
      fast(got.data() + to, got.data() + from, kN, keyed);
      ASSERT_EQ(got, want) << what << ", destination " << offset << " along" << (keyed ? ", keyed" : "");
    }
}

TEST(HalfMixRows, OverlappingRowsKeepThePixelOrder) {
  const DDBLENDTABLE table = ScrambledTable();
  ExpectOverlapsMatch<std::uint8_t>(
      "8 bits",
      [&](std::uint8_t* d, const std::uint8_t* s, std::size_t n, bool k) { HalfMixRow8(d, s, n, table.data(), k); },
      [&](std::uint8_t* d, const std::uint8_t* s, std::size_t n, bool k) {
        HalfMixRow8Reference(d, s, n, table.data(), k);
      });
  // A format whose bLanes is expected to be true, so the overlap is tried where the fast path is
  // available.
  const DDPIXELFORMATINFO f = kFormats16[0].format;
  const HalfMix16Format prepared = HalfMix16Prepare(f);
  ExpectOverlapsMatch<std::uint16_t>(
      "16 bits",
      [&](std::uint16_t* d, const std::uint16_t* s, std::size_t n, bool k) {
        // The same value ExpectOverlapsMatch plants in its pixels; with another one the keyed run
        // would hardly meet a transparent pixel.
        HalfMixRow16(d, s, n, prepared, 0x1234u, k);
      },
      [&](std::uint16_t* d, const std::uint16_t* s, std::size_t n, bool k) {
        HalfMixRow16Reference(d, s, n, f, 0x1234u, k);
      });
  ExpectOverlapsMatch<std::uint16_t>(
      "Direct3D 16 bits",
      [](std::uint16_t* d, const std::uint16_t* s, std::size_t n, bool k) {
        HalfMixRow16D3D(d, s, n, kTextureFormat16, nullptr, k);
      },
      [](std::uint16_t* d, const std::uint16_t* s, std::size_t n, bool k) {
        HalfMixRow16D3DReference(d, s, n, kTextureFormat16, nullptr, k);
      });
  ExpectOverlapsMatch<std::uint32_t>(
      "Direct3D 32 bits",
      [](std::uint32_t* d, const std::uint32_t* s, std::size_t n, bool k) { HalfMixRow32D3D(d, s, n, k); },
      [](std::uint32_t* d, const std::uint32_t* s, std::size_t n, bool k) { HalfMixRow32D3DReference(d, s, n, k); });
  ExpectOverlapsMatch<std::uint32_t>(
      "32 bits",
      [](std::uint32_t* d, const std::uint32_t* s, std::size_t n, bool k) { HalfMixRow32(d, s, n, 0x1234u, k); },
      [](std::uint32_t* d, const std::uint32_t* s, std::size_t n, bool k) {
        HalfMixRow32Reference(d, s, n, 0x1234u, k);
      });
}

// --- Through BltHalf -------------------------------------------------------------

class HalfMixBltTest : public testing::Test, protected EffectFixture {
 protected:
  // The flag is static and outlives the fixture object, so it is cleared here, which also happens
  // when a test stops at a failed assertion.
  void TearDown() override {
    backBuffer = false;
    Stop();
  }
  // Steers only the expectation in MixOne, not BltHalf, so a test must set it to agree with the
  // surface it draws to.
  static inline bool backBuffer = false;  // the destination is the R5G6B5 back buffer

  // Values of the running depth's width.
  static void FillFrom(DDSURFACEDATA& s, std::uint32_t seed, std::uint32_t transmit) {
    const int depth = g_DDInitParams.nBpp;
    // Depth 32 is a case of its own because shifting a 32-bit value by 32 is undefined. Depth 8
    // gives 0xFF, depth 16 gives 0xFFFF.
    const std::uint32_t mask = depth == 32 ? ~0u : (1u << depth) - 1;
    const auto values = Pixels<std::uint32_t>(static_cast<std::size_t>(s.nWidth * s.nHeight), seed, transmit);
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) Pix(s).Set(x, y, values[static_cast<std::size_t>(y * s.nWidth + x)] & mask);
  }
  // The top left w × h pixels, or the whole surface.
  static std::vector<std::uint32_t> Read(DDSURFACEDATA& s, int w, int h) {
    // Row by row without padding, so pixel (x, y) is at y * w + x; MixByPixel indexes its copies
    // that way.
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(Pix(s).Get(x, y));
    return out;
  }
  static std::vector<std::uint32_t> Read(DDSURFACEDATA& s) { return Read(s, s.nWidth, s.nHeight); }
  // The per-pixel rule over the rectangle, clipped pixel by pixel, in order.
  static void MixByPixel(int depth, std::vector<std::uint32_t>& dst, int dw, int dh,
                         const std::vector<std::uint32_t>& src, int sw, int sh, const int (&rect)[6], bool keyed) {
    const auto [x, y, w, h, sx, sy] = rect;
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        // Clipping skips a pixel without moving the others: with x = -3 the first three columns
        // drop out and destination column 0 receives source column 3. A zero or negative width or
        // height runs no step at all.
        if (x + j < 0 || x + j >= dw || y + i < 0 || y + i >= dh) continue;
        if (sx + j < 0 || sx + j >= sw || sy + i < 0 || sy + i >= sh) continue;
        std::uint32_t& d = dst[static_cast<std::size_t>((y + i) * dw + x + j)];
        const std::uint32_t s = src[static_cast<std::size_t>((sy + i) * sw + sx + j)];
        MixOne(depth, d, s, keyed);
      }
  }
  static void MixOne(int depth, std::uint32_t& d, std::uint32_t s, bool keyed) {
    // A set lpDTCon selects the Direct3D rules, which take no g_dwTransmit; the DirectDraw rules
    // below go by depth.
    if (lpDTCon) {
      if (depth == 32) return HalfMixPixel32D3D(d, s, keyed);
      // The 16-bit rule changes a 16-bit pixel in place, so the value is narrowed, mixed and
      // widened back.
      auto p = static_cast<std::uint16_t>(d);
      HalfMixPixel16D3D(p, s, g_PixelFormat, backBuffer ? &g_BackBufferPixelFormat : nullptr, keyed);
      d = p;
      return;
    }
    if (depth == 8) {
      auto p = static_cast<std::uint8_t>(d);
      HalfMixPixel8(p, static_cast<std::uint8_t>(s), g_BlendTable.data(), keyed);
      d = p;
    } else if (depth == 16) {
      auto p = static_cast<std::uint16_t>(d);
      HalfMixPixel16(p, s, g_PixelFormat, g_dwTransmit, keyed);
      d = p;
    } else {
      HalfMixPixel32(d, s, g_dwTransmit, keyed);
    }
  }
};

// x, y, w, h, sx, sy: inside, over each edge of either surface, past them.
const int kRects[][6] = {
    {0, 0, 13, 7, 0, 0},  {2, 1, 9, 4, 1, 0},    {-3, 0, 13, 7, 0, 0}, {0, -2, 13, 7, 0, 0},
    {5, 3, 20, 20, 0, 0}, {0, 0, 13, 7, -4, -1}, {0, 0, 13, 7, 3, 2},  {-2, -1, 9, 9, 5, -3},
    {13, 0, 4, 4, 0, 0},  {0, 0, 4, 4, 11, 0},   {1, 1, 0, 3, 0, 0},   {1, 1, -3, 3, 0, 0},
};

TEST_F(HalfMixBltTest, RowsMatchThePixelRuleAtEveryEdge) {
  for (const TestBackEnd& mode : {kDD8, kDD16, kDD32, kD3D16, kD3D32}) {
    ASSERT_TRUE(Start(mode));
    g_BlendTable = ScrambledTable();
    // 0x1234 would not fit into an 8-bit pixel.
    g_dwTransmit = mode.nBpp == 8 ? 0 : 0x1234u;
    for (const int colorKey : {0, 1})
      for (const auto& rect : kRects) {
        DDSURFACEDATA& src = Source(11, 5);
        DDSURFACEDATA& dst = Target(13, 7);
        // Refilled for each rectangle, because the previous mix changed the target.
        FillFrom(src, 7, g_dwTransmit);
        FillFrom(dst, 8, g_dwTransmit);
        // Taken before BltHalf draws, as the pixel rule must start from the unmixed target.
        std::vector<std::uint32_t> want = Read(dst);
        MixByPixel(mode.nBpp, want, 13, 7, Read(src), 11, 5, rect, colorKey == 1);
        // Success is expected even for rectangles that draw nothing, such as the one starting at
        // column 13 or the one of width -3.
        ASSERT_TRUE(BltHalf(dst, rect[0], rect[1], rect[2], rect[3], src, rect[4], rect[5], colorKey, g_BlendTable));
        // The whole target is compared, so pixels outside the clipped rectangle must be unchanged.
        EXPECT_EQ(Read(dst), want) << DescribeBackEnd(mode) << ", key " << colorKey << ", rect at " << rect[0] << ","
                                   << rect[1] << " from " << rect[4] << "," << rect[5];
      }
  }
  // The table is global; clearing it keeps the scrambled bytes from later tests.
  g_BlendTable.fill(0);
}

// Direct3D full screen at 16 bits: the software mix into the R5G6B5 back
// buffer, across a row long enough for the lanes.
TEST_F(HalfMixBltTest, BackBufferRowsMatchThePixelRule) {
  ASSERT_TRUE(Start(kD3D16Full));
  backBuffer = true;
  for (const int colorKey : {0, 1}) {
    DDSURFACEDATA& src = Source(23, 3);
    FillFrom(src, 5, 0);
    // The mask is needed: at x = 29, y = 3 the sum is 69950, more than 16 bits hold.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 30; ++x) Pix(BackBuffer).Set(x, y, static_cast<std::uint32_t>(x * 2311 + y * 977) & 0xFFFF);
    // A window larger than the 23 by 3 blit: row 0, two columns on the left and five on the right
    // must come through unchanged.
    std::vector<std::uint32_t> want = Read(BackBuffer, 30, 4);
    const std::vector<std::uint32_t> source = Read(src);
    // No clipping here, since the rectangle lies inside both surfaces; the + 1 and + 2 are the
    // blit's destination row and column.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 23; ++j)
        MixOne(16, want[static_cast<std::size_t>((i + 1) * 30 + j + 2)], source[static_cast<std::size_t>(i * 23 + j)],
               colorKey == 1);
    ASSERT_TRUE(BltHalf(BackBuffer, 2, 1, 23, 3, src, 0, 0, colorKey, g_BlendTable));
    EXPECT_EQ(Read(BackBuffer, 30, 4), want) << "key " << colorKey;
  }
}

}  // namespace
