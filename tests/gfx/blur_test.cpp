// Blur and mosaic on small surfaces in every back end and depth: the box of
// the blur, the keyed forms, the blocks of the mosaic and their colours, and
// rectangles that overhang either surface.
#include "gfx/blur.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/gfx/effect_fixture.h"

namespace {

// Grey levels 0..31 as each mode stores them, so one table of levels serves
// every depth: a source pixel, the pixel the effect writes, a transparent one.
struct GreyMode {
  TestBackEnd mode;
  bool backBuffer = false;  // Direct3D 16 bits into the full-screen back buffer

  std::uint32_t In(std::uint32_t v) const {
    if (mode.nBpp == 32) return (mode.bDirect3D ? 0xFF000000u : 0u) | v * 0x010101u;
    if (mode.nBpp == 8) return v;
    return mode.bDirect3D ? 0x8000u | v << 10 | v << 5 | v : v << 11 | v << 5 | v;
  }
  // What the effect writes over a destination that held Prior().
  std::uint32_t Out(std::uint32_t v) const {
    if (mode.nBpp == 32) return (mode.bDirect3D ? 0xFF000000u : 0x5A000000u) | v * 0x010101u;
    if (backBuffer) return v << 11 | 2 * v << 5 | v;  // green widened to 6 bits
    return In(v);
  }
  std::uint32_t Prior() const { return mode.nBpp == 32 && !mode.bDirect3D ? 0x5A000001u : 0x0001u; }
  std::uint32_t Transparent() const {
    if (!mode.bDirect3D) return 0x17;  // g_dwTransmit in these tests
    return mode.nBpp == 32 ? 0x00FFFFFFu : 0x1FFFu;
  }
};

void PrintTo(const GreyMode& g, std::ostream* os) {
  *os << DescribeBackEnd(g.mode) << (g.backBuffer ? " into BackBuffer" : "");
}

const GreyMode kGreyModes[] = {{kD3D16}, {kD3D32}, {kD3D16Full, true}, {kDD16}, {kDD32}};

class BlurTest : public testing::Test, protected EffectFixture {
 protected:
  void TearDown() override { Stop(); }

  // A source of w x h from grey levels row by row (-1: transparent).
  DDSURFACEDATA& Grey(const GreyMode& g, int w, const std::vector<int>& levels) {
    const int h = static_cast<int>(levels.size()) / w;
    DDSURFACEDATA& s = Source(w, h);
    for (int i = 0; i < w * h; ++i)
      Pix(s).Set(i % w, i / w, levels[i] < 0 ? g.Transparent() : g.In(static_cast<std::uint32_t>(levels[i])));
    return s;
  }
  DDSURFACEDATA& Dest(const GreyMode& g, int w, int h) {
    DDSURFACEDATA& d = g.backBuffer ? BackBuffer : Target(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Pix(d).Set(x, y, g.Prior());
    return d;
  }
  // The destination's w x h corner as levels, -1 where it still holds Prior().
  static std::vector<int> Levels(const GreyMode& g, DDSURFACEDATA& d, int w, int h) {
    std::vector<int> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = Pix(d).Get(x, y);
        int level = -2;  // neither a written level nor untouched
        for (std::uint32_t v = 0; v < 32; ++v)
          if (p == g.Out(v)) level = static_cast<int>(v);
        out.push_back(p == g.Prior() ? -1 : level);
      }
    return out;
  }
  static std::vector<std::uint32_t> Raw(DDSURFACEDATA& d, int w, int h) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(Pix(d).Get(x, y));
    return out;
  }
  bool Begin(const GreyMode& g) {
    if (!Start(g.mode)) return false;
    g_dwTransmit = 0x17;
    return true;
  }
};

// --- Blur ----------------------------------------------------------------

// The window of radius 1 is the pixel, its left and upper neighbours and the
// upper-left one, cut to the rectangle; the averages truncate.
TEST_F(BlurTest, RadiusOneAveragesTheBoxUpAndLeft) {
  for (const GreyMode& g : kGreyModes) {
    ASSERT_TRUE(Begin(g));
    DDSURFACEDATA& src = Grey(g, 3, {2, 4, 9, 6, 8, 30});
    DDSURFACEDATA& dst = Dest(g, 3, 2);
    EXPECT_TRUE(DDBlur(dst, 0, 0, 3, 2, 1, 1, src, 0, 0, 0));
    EXPECT_EQ(Levels(g, dst, 3, 2), (std::vector<int>{2, 3, 6, 4, 5, 12})) << testing::PrintToString(g);
  }
}

TEST_F(BlurTest, KeyedBlurSkipsTransparentCentresAndNeighbours) {
  for (const GreyMode& g : kGreyModes) {
    ASSERT_TRUE(Begin(g));
    DDSURFACEDATA& src = Grey(g, 3, {2, -1, 9, 6, 8, 30});
    DDSURFACEDATA& dst = Dest(g, 3, 2);
    EXPECT_TRUE(DDBlur(dst, 0, 0, 3, 2, 1, 1, src, 0, 0, 1));
    EXPECT_EQ(Levels(g, dst, 3, 2), (std::vector<int>{2, -1, 9, 4, 5, 15})) << testing::PrintToString(g);
    DDBlur(dst, 0, 0, 3, 2, 1, 1, src, 0, 0, 2);
    EXPECT_NE(Levels(g, dst, 3, 2)[1], -1) << "flags 2 acts as 0: " << testing::PrintToString(g);
  }
}

// Larger and uneven radii, a window cut by the rectangle, and a window
// reaching past the source surface, which is read only where it exists.
TEST_F(BlurTest, WindowsAreCutToTheRectangleAndTheSource) {
  struct Case {
    const char* why;
    int x, w, rx, ry, sx;
    std::vector<int> want;  // one destination row of 4
  } cases[] = {
      {"rx 2 on one row", 0, 4, 2, 1, 0, {2, 3, 9, 12}},
      {"rx 2 starting at column 1", 0, 3, 2, 1, 1, {4, 12, 12, -1}},
      {"source column -1 is not read", 0, 3, 1, 1, -1, {-1, 1, 2, -1}},
      {"past the source's right edge", 1, 3, 1, 1, 2, {-1, 5, 17, 29}},
      {"rectangle left of the destination", -2, 4, 1, 1, 0, {4, 17, -1, -1}},
      {"negative radius: an empty window", 0, 4, -1, 1, 0, {-1, -1, -1, -1}},
  };
  for (const GreyMode& g : kGreyModes) {
    ASSERT_TRUE(Begin(g));
    DDSURFACEDATA& src = Grey(g, 4, {1, 3, 5, 29});
    for (const Case& c : cases) {
      DDSURFACEDATA& dst = Dest(g, 4, 1);
      EXPECT_TRUE(DDBlur(dst, c.x, 0, c.w, 1, c.rx, c.ry, src, c.sx, 0, 0));
      EXPECT_EQ(Levels(g, dst, 4, 1), c.want) << c.why << ", " << testing::PrintToString(g);
    }
  }
}

// Sums of 16-bit channels held in 16 bits would wrap past radius 22.
TEST_F(BlurTest, LargeRadiusKeepsExactSums) {
  const GreyMode g{kD3D16};
  ASSERT_TRUE(Begin(g));
  DDSURFACEDATA& src = Grey(g, 64, std::vector<int>(64 * 64, 31));
  DDSURFACEDATA& dst = Dest(g, 64, 64);
  EXPECT_TRUE(DDBlur(dst, 0, 0, 64, 64, 30, 128, src, 0, 0, 0));
  EXPECT_EQ(Pix(dst).Get(40, 40), g.Out(31));
  EXPECT_EQ(Pix(dst).Get(63, 63), g.Out(31));
}

TEST_F(BlurTest, EightBitsRefusesAndNothingLockedFails) {
  ASSERT_TRUE(Start(kDD8));
  DDSURFACEDATA& src = Source(2, 2);
  DDSURFACEDATA& dst = Target(2, 2);
  Fill(src, 5);
  Fill(dst, 9);
  EXPECT_TRUE(DDBlur(dst, 0, 0, 2, 2, 1, 1, src, 0, 0, 0));
  EXPECT_EQ(Pix(dst).Get(1, 1), 9u);
  EXPECT_NE(ErrorLog().find("8ビットぼかしは不可能！"), std::string::npos);
  for (const TestBackEnd& mode : AllTestBackEnds()) {
    ASSERT_TRUE(Start(mode));
    DDSURFACEDATA& target = Target(2, 2);
    DDSURFACEDATA none;
    EXPECT_FALSE(DDBlur(target, 0, 0, 2, 2, 1, 1, none, 0, 0, 0)) << DescribeBackEnd(mode);
    EXPECT_FALSE(DDMosaic(target, 0, 0, 2, 2, 2, none, 0, 0, 0)) << DescribeBackEnd(mode);
    EXPECT_TRUE(DDBlur(target, 0, 0, 2, 2, 0, 1, none, 0, 0, 0)) << "rx 0 does nothing";
    EXPECT_TRUE(DDBlur(target, 0, 0, 2, 2, 1, 0, none, 0, 0, 0)) << "ry 0 does nothing";
    EXPECT_TRUE(DDMosaic(target, 0, 0, 2, 2, 0, none, 0, 0, 0)) << "n 0 does nothing";
  }
}

// --- Mosaic --------------------------------------------------------------

// Direct3D and 8-bit DirectDraw paint each block in its top-left source
// pixel; DirectDraw at 16 and 32 bits in the block's average.
TEST_F(BlurTest, MosaicBlocksAndTheirColours) {
  // clang-format off
  struct Case {
    const char* why;
    int x, w, n, sx;
    std::vector<int> corner, average;  // destination rows of 10
    std::vector<int> average16 = {};     // when 16 bits differ: one level lost going through 0..255
  } cases[] = {
      {"w 10, n 4: blocks of 4, 4 and 2", 0, 10, 4, 0,
       {0, 0, 0, 0, 4, 4, 4, 4, 8, 8},
       {1, 1, 1, 1, 5, 5, 5, 5, 8, 8}},
      {"n 1 copies", 0, 10, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"n beyond the rectangle: one block", 0, 10, 50, 0,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {"rectangle left of the destination", -3, 10, 4, 0,
       {0, 4, 4, 4, 4, 8, 8, -1, -1, -1},
       {1, 5, 5, 5, 5, 8, 8, -1, -1, -1}},
      {"blocks reaching past the source", 0, 10, 4, 6,
       {6, 6, 6, 6, -1, -1, -1, -1, -1, -1},
       {7, 7, 7, 7, -1, -1, -1, -1, -1, -1}},
  };
  // clang-format on
  for (const GreyMode& g : kGreyModes) {
    ASSERT_TRUE(Begin(g));
    DDSURFACEDATA& src = Grey(g, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const bool average = !g.mode.bDirect3D;
    for (const Case& c : cases) {
      DDSURFACEDATA& dst = Dest(g, 10, 1);
      EXPECT_TRUE(DDMosaic(dst, c.x, 0, c.w, 1, c.n, src, c.sx, 0, 0));
      const bool lossy = average && g.mode.nBpp == 16 && !c.average16.empty();
      EXPECT_EQ(Levels(g, dst, 10, 1), lossy     ? c.average16
                                       : average ? c.average
                                                 : c.corner)
          << c.why << ", " << testing::PrintToString(g);
    }
  }
}

// Keyed: Direct3D skips a block whose corner is transparent; DirectDraw
// leaves transparent pixels out of the average.
TEST_F(BlurTest, KeyedMosaic) {
  for (const GreyMode& g : kGreyModes) {
    ASSERT_TRUE(Begin(g));
    DDSURFACEDATA& src = Grey(g, 4, {-1, 6, 10, -1, -1, -1, 3, 9});
    DDSURFACEDATA& dst = Dest(g, 4, 2);
    EXPECT_TRUE(DDMosaic(dst, 0, 0, 4, 2, 2, src, 0, 0, 1));
    // A lone 6 at 16 bits comes back as 5 from 0..255.
    const int alone = g.mode.nBpp == 16 ? 5 : 6;
    const std::vector<int> want = g.mode.bDirect3D ? std::vector<int>{-1, -1, 10, 10, -1, -1, 10, 10}
                                                   : std::vector<int>{alone, alone, 7, 7, alone, alone, 7, 7};
    EXPECT_EQ(Levels(g, dst, 4, 2), want) << testing::PrintToString(g);
  }
}

// DirectDraw 16 bits averages 0..255 values: red 31 and 0 give 127, that is
// 15; the 6-bit green 63 and 0 give 31. A keyed average equal to the
// transparent value is not painted.
TEST_F(BlurTest, DirectDrawAveragesThroughEightBits) {
  ASSERT_TRUE(Start(kDD16));
  ASSERT_EQ(g_PixelFormat.dwGMask, 63u);
  g_dwTransmit = 0xFFFF;
  DDSURFACEDATA& src = Source(4, 1);
  DDSURFACEDATA& dst = Target(4, 1);
  Pix(src).Set(0, 0, 31u << 11 | 63u << 5);
  Pix(src).Set(1, 0, 0);
  Pix(src).Set(2, 0, 15u << 11 | 31u << 5 | 15u);
  Pix(src).Set(3, 0, 16u << 11 | 32u << 5 | 16u);
  Fill(dst, 1);
  EXPECT_TRUE(DDMosaic(dst, 0, 0, 4, 1, 2, src, 0, 0, 0));
  EXPECT_EQ(Pix(dst).Get(0, 0), 15u << 11 | 31u << 5);
  EXPECT_EQ(Pix(dst).Get(2, 0), 15u << 11 | 31u << 5 | 15u) << "123 and 131 average 127";
  g_dwTransmit = 15u << 11 | 31u << 5;
  Fill(dst, 1);
  EXPECT_TRUE(DDMosaic(dst, 0, 0, 4, 1, 2, src, 0, 0, 1));
  EXPECT_EQ(Pix(dst).Get(0, 0), 1u) << "the averaged pixel is the transparent value";
}

TEST_F(BlurTest, EightBitMosaicPaintsTheCornerIndex) {
  ASSERT_TRUE(Start(kDD8));
  g_dwTransmit = 0x104;
  DDSURFACEDATA& src = Source(4, 1);
  DDSURFACEDATA& dst = Target(4, 1);
  for (int x = 0; x < 4; ++x) Pix(src).Set(x, 0, static_cast<std::uint32_t>(x + 3));
  Fill(dst, 1);
  EXPECT_TRUE(DDMosaic(dst, 0, 0, 4, 1, 2, src, 0, 0, 0));
  EXPECT_EQ(std::vector<std::uint32_t>({Pix(dst).Get(0, 0), Pix(dst).Get(1, 0), Pix(dst).Get(2, 0)}),
            (std::vector<std::uint32_t>{3, 3, 5}));
  Fill(dst, 1);
  Pix(src).Set(2, 0, 4);
  EXPECT_TRUE(DDMosaic(dst, 0, 0, 4, 1, 2, src, 0, 0, 1));
  EXPECT_EQ(Pix(dst).Get(3, 0), 1u) << "index 4 is the low byte of the transparent value";
}

// The running sums of DDBlur against the reference's pixel-by-pixel sums,
// over every depth, sizes and radii, keyed and not, with rectangles that
// overhang either surface.
TEST_F(BlurTest, FastBlurMatchesTheReference) {
  struct Shape {
    int w, h, x, y, rw, rh, sx, sy;
  } shapes[] = {
      {17, 9, 0, 0, 17, 9, 0, 0},
      {17, 9, -3, 2, 15, 9, 4, -2},
      {5, 23, 1, -4, 7, 30, -2, 3},
      {1, 1, 0, 0, 1, 1, 0, 0},
  };
  const int radii[][2] = {{1, 1}, {2, 3}, {5, 1}, {40, 40}, {-1, 2}, {3, -2}};
  for (const GreyMode& g : kGreyModes) {
    ASSERT_TRUE(Begin(g));
    for (const Shape& sh : shapes) {
      std::vector<int> levels;
      std::uint32_t state = 12345;
      for (int i = 0; i < sh.w * sh.h; ++i) {
        state = state * 1664525u + 1013904223u;
        levels.push_back((state >> 24) % 5 == 0 ? -1 : static_cast<int>(state >> 27));
      }
      DDSURFACEDATA& src = Grey(g, sh.w, levels);
      for (const auto& r : radii)
        for (int flags : {0, 1}) {
          DDSURFACEDATA& fast = Dest(g, sh.w, sh.h);
          DDBlur(fast, sh.x, sh.y, sh.rw, sh.rh, r[0], r[1], src, sh.sx, sh.sy, flags);
          const std::vector<std::uint32_t> got = Raw(fast, sh.w, sh.h);
          DDSURFACEDATA& slow = Dest(g, sh.w, sh.h);
          DDBlurReference(slow, sh.x, sh.y, sh.rw, sh.rh, r[0], r[1], src, sh.sx, sh.sy, flags);
          EXPECT_EQ(got, Raw(slow, sh.w, sh.h)) << testing::PrintToString(g) << " " << sh.w << "x" << sh.h << " radius "
                                                << r[0] << "," << r[1] << " flags " << flags;
        }
    }
  }
}

}  // namespace
