// The rules every pixel effect shares: transparency per back end and depth,
// the 16-bit back-buffer conversion, the choice of path, the preparation of
// the surfaces and the clipped, possibly mirrored visit of a rectangle.
#include "gfx/pixel_rules.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gfx/device.h"
#include "tests/gfx/effect_fixture.h"

namespace {

TEST(PixelRulesTest, TransparencyPerBackEndAndDepth) {
  struct Case {
    DDPixelKey key;
    std::uint32_t pixel;
    bool transparent;
    const char* why;
  } cases[] = {
      {{true, 16, 0}, 0x0000, true, "no alpha bit"},
      {{true, 16, 0}, 0x1FFF, true, "colour bits alone are transparent"},
      {{true, 16, 0}, 0x2000, false, "bit 13 alone is opaque"},
      {{true, 16, 0}, 0x8000, false, "alpha bit"},
      {{true, 32, 0}, 0x00FFFFFF, true, "alpha 0 whatever the colour"},
      {{true, 32, 0}, 0x01000000, false, "any alpha above 0"},
      {{false, 16, 0x1234}, 0x1234, true, "the transparent value"},
      {{false, 16, 0x1234}, 0x1235, false, "any other value"},
      {{false, 32, 0x00102030}, 0xFF102030, false, "compared over the whole pixel"},
      {{false, 8, 7}, 7, true, "8-bit index"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key.IsTransparent(c.pixel), c.transparent) << c.why;
  EXPECT_TRUE(DDKeyOn(1));
  EXPECT_FALSE(DDKeyOn(2)) << "only 1 switches the key on";
  EXPECT_FALSE(DDKeyOn(-1));
}

TEST(PixelRulesTest, TextureToBackBufferKeepsRedAndBlueAndDoublesGreen) {
  EXPECT_EQ(DDTextureToBackBuffer16(0x8000u | 31u << 10 | 31u << 5 | 31u), 0xFFDFu) << "green 31 becomes 62";
  EXPECT_EQ(DDTextureToBackBuffer16(3u << 10 | 5u << 5 | 7u), 3u << 11 | 10u << 5 | 7u) << "the alpha bit drops";
  EXPECT_EQ(DDChannelTo8(31, 31), 255u);
  EXPECT_EQ(DDChannelTo8(15, 31), 123u) << "integer division";
  EXPECT_EQ(DDChannelFrom8(127, 63), 31u);
  EXPECT_EQ(DDJoinPixel({40, 70, 33}, kTextureFormat16), 8u << 10 | 6u << 5 | 1u) << "each channel masked";
}

class PixelRulesBackEndTest : public testing::Test, protected EffectFixture {
 protected:
  void TearDown() override { Stop(); }
};

// The key of the running back end: DirectDraw compares with g_dwTransmit,
// at 8 bits with its low byte.
TEST_F(PixelRulesBackEndTest, CurrentKeyFollowsTheBackEnd) {
  ASSERT_TRUE(Start(kDD8));
  g_dwTransmit = 0x107;
  EXPECT_TRUE(DDCurrentPixelKey().IsTransparent(7));
  ASSERT_TRUE(Start(kD3D16));
  EXPECT_TRUE(DDCurrentPixelKey().IsTransparent(0x1000));
  EXPECT_FALSE(DDCurrentPixelKey().IsTransparent(0x2000));
  ASSERT_TRUE(Start(kDD32));
  g_dwTransmit = 0x00ABCDEF;
  EXPECT_TRUE(DDCurrentPixelKey().IsTransparent(0x00ABCDEF));
  EXPECT_FALSE(DDCurrentPixelKey().IsTransparent(0));
}

TEST_F(PixelRulesBackEndTest, QuadOnlyFromAVideoSourceIntoARenderTarget) {
  for (const TestBackEnd& mode : {kD3D16, kD3D32}) {
    ASSERT_TRUE(Start(mode));
    DDSURFACEDATA& target = Target(2, 2);
    DDSURFACEDATA& video = Source(2, 2, EffectPath::kQuad);
    DDSURFACEDATA& system = Source(2, 2, EffectPath::kSoftware);
    EXPECT_TRUE(DDEffectUsesQuad(target, video));
    EXPECT_FALSE(DDEffectUsesQuad(target, system)) << "a system-memory source";
    EXPECT_FALSE(DDEffectUsesQuad(system, video)) << "a destination that is no render target";
  }
}

// Step A: a mirrored alias moves the offsets and negates the sizes; both
// surfaces are resolved through the alias and render to buffer.
TEST_F(PixelRulesBackEndTest, PreparationResolvesAliasesMirrorAndBackBuffer) {
  ASSERT_TRUE(Start(kD3D32));
  DDSURFACEDATA& base = Source(8, 1, EffectPath::kQuad);
  DDSURFACEDATA alias;
  alias.lpAlias = &base;
  alias.nMirrorWidth = 4;
  DDSetRenderToBuffer(1);
  const DDEffectSurfaces s = DDPrepareEffect(BackBuffer, alias, 4, 0, 4, 1);
  EXPECT_EQ(s.lpDestination, &VirBackBuffer);
  EXPECT_EQ(s.lpSource, &base);
  EXPECT_EQ(std::make_pair(s.sx, s.sw), std::make_pair(8, -4)) << "cell 1 read backwards";
  EXPECT_EQ(std::make_pair(s.sy, s.sh), std::make_pair(0, 1));
  EXPECT_FALSE(DDUsesBackBufferFormat(s.lpDestination));
  DDSetRenderToBuffer(0);

  ASSERT_TRUE(Start(kDD32));
  DDSURFACEDATA& plain = Source(8, 1);
  const DDEffectSurfaces d = DDPrepareEffect(BackBuffer, plain, -3, 2, 5, 6);
  EXPECT_EQ(d.lpDestination, &BackBuffer) << "DirectDraw keeps what it was given";
  EXPECT_EQ(std::vector<int>({d.sx, d.sy, d.sw, d.sh}), std::vector<int>({-3, 2, 5, 6}));
}

// Every visited pixel lies inside both surfaces; a mirrored axis reads from
// the offset backwards.
TEST_F(PixelRulesBackEndTest, VisitClipsToBothSurfacesAndReadsMirroredAxesBackwards) {
  ASSERT_TRUE(Start(kDD32));
  DDSURFACEDATA& src = Source(4, 2);
  DDSURFACEDATA& dst = Target(3, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) Pix(src).Set(x, y, static_cast<std::uint32_t>(10 * y + x + 1));
  struct Case {
    DDEffectRect rect;
    std::vector<std::uint32_t> want;  // dst row by row, 0 untouched
  } cases[] = {
      {{-1, 0, 4, 2, 0, 0, false, false}, {2, 3, 4, 12, 13, 14, 0, 0, 0}},  // left edge cut off the destination
      {{1, 1, 3, 3, 2, 0, false, false}, {0, 0, 0, 0, 3, 4, 0, 13, 14}},    // the source ends after column 3
      {{0, 0, 3, 1, -1, 1, false, false}, {0, 11, 12, 0, 0, 0, 0, 0, 0}},   // source column -1 is skipped
      {{0, 0, 3, 2, 4, 2, true, true}, {14, 13, 12, 4, 3, 2, 0, 0, 0}},     // both axes mirrored
  };
  for (const Case& c : cases) {
    Fill(dst, 0);
    DDEffectLocks locks;
    ASSERT_TRUE(locks.Lock(dst, src));
    DDVisitEffectRect<std::uint32_t>(locks, c.rect, [](std::uint32_t& d, std::uint32_t s) { d = s; });
    locks.Unlock();
    std::vector<std::uint32_t> got;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) got.push_back(Pix(dst).Get(x, y) & 0xFFFFFF);
    EXPECT_EQ(got, c.want) << "rect at " << c.rect.x << "," << c.rect.y << " from " << c.rect.sx << "," << c.rect.sy;
  }
}

TEST_F(PixelRulesBackEndTest, FailedSourceLockReleasesTheDestination) {
  ASSERT_TRUE(Start(kDD16));
  DDSURFACEDATA& dst = Target(2, 2);
  DDSURFACEDATA none;
  DDEffectLocks locks;
  EXPECT_FALSE(locks.Lock(dst, none));
  EXPECT_EQ(locks.destination.lpSurface, nullptr) << "released again";
  DDSURFACEDATA& other = Target(1, 1);
  DDEffectLocks again;
  EXPECT_TRUE(again.Lock(dst, other)) << "the destination can be locked again";
}

}  // namespace
