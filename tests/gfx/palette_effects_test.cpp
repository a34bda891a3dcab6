// Palette ranges blended and rotated, the DirectDraw fade toward a colour at
// 16 and 32 bits, and the Direct3D colour change in both depths: pixel-exact
// on small surfaces, with each back end's refusal of the other's operation.
#include "gfx/palette_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <list>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using Palette = std::array<PALETTEENTRY, 256>;

// Entry e is (e, 255 - e, e / 2) with flag 7: every entry differs.
Palette Ramp() {
  // Red equals the entry's own index, so the peRed of a moved entry tells where it came from. The
  // rotation tests rely on this.
  Palette p;
  for (int e = 0; e < 256; ++e)
    p[static_cast<std::size_t>(e)] = {static_cast<BYTE>(e), static_cast<BYTE>(255 - e), static_cast<BYTE>(e / 2), 7};
  return p;
}

// PALETTEENTRY is a plain Windows struct without operator==, so the tests compare through this,
// flags included.
bool Same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

// The palette helpers need no back end, only the depth.
class PaletteRangeTest : public testing::Test {
 protected:
  // The tests overwrite the global depth without starting a back end. It is put back afterwards,
  // so that later tests see the value they would have had.
  void SetUp() override { saved = g_DDInitParams.nBpp; }
  void TearDown() override { g_DDInitParams.nBpp = saved; }
  int saved = 0;
};

TEST_F(PaletteRangeTest, BlendMixesTheRangeTowardTheColourAndLeavesTheRest) {
  // The level is the weight of the source out of 256, the colour taking the rest, and the sum is
  // cut off, not rounded. Last row, entry 255 = (255, 0, 127) at level 64: red (30 * 192 + 255 *
  // 64) >> 8 = 86, green 60 * 192 >> 8 = 45, blue (90 * 192 + 127 * 64) >> 8 = 99.
  struct Case {
    int first, last, level;
    int entry;              // an entry inside the clamped range
    BYTE red, green, blue;  // what it becomes
  } cases[] = {
      {10, 20, 256, 15, 15, 240, 7},   // the source colour, flags 1
      {10, 20, 0, 10, 30, 60, 90},     // the colour itself
      {10, 20, 128, 20, 25, 147, 50},  // (30*128 + 20*128) >> 8 = 25 ...
      {-5, 300, 64, 255, 86, 45, 99},  // clamped to the whole palette
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const Palette source = Ramp();
    Palette target;
    // A value unlike the blended results, so an entry that was not written can be recognised.
    target.fill({1, 2, 3, 4});
    DDBlendPaletteRange(target, c.first, c.last, c.level, 30, 60, 90, source);
    const PALETTEENTRY& e = target[static_cast<std::size_t>(c.entry)];
    EXPECT_EQ(e.peRed, c.red);
    EXPECT_EQ(e.peGreen, c.green);
    EXPECT_EQ(e.peBlue, c.blue);
    // The flags are set to 1, taken neither from the source (7) nor from the old target (4).
    EXPECT_EQ(e.peFlags, 1);
    // The case from -5 to 300 has no neighbours to check: index -6 or 301 would lie outside the
    // array.
    if (c.first > 0) {
      EXPECT_TRUE(Same(target[static_cast<std::size_t>(c.first - 1)], {1, 2, 3, 4})) << "outside the range";
      EXPECT_TRUE(Same(target[static_cast<std::size_t>(c.last + 1)], {1, 2, 3, 4})) << "outside the range";
    }
  }
}

TEST_F(PaletteRangeTest, BlendOfAnEmptyRangeChangesNothing) {
  Palette target;
  target.fill({1, 2, 3, 4});
  // Empty in three ways: reversed, wholly past the end and wholly before the start. At level 0 any
  // entry that was touched would become (9, 9, 9) and show.
  for (auto [first, last] : {std::pair{20, 10}, std::pair{256, 300}, std::pair{-9, -1}}) {
    DDBlendPaletteRange(target, first, last, 0, 9, 9, 9, Ramp());
    for (const PALETTEENTRY& e : target) ASSERT_TRUE(Same(e, {1, 2, 3, 4})) << first << ".." << last;
  }
}

// Entry `at` of the rotated ramp holds the ramp's entry `from`.
TEST_F(PaletteRangeTest, RotationMovesEntriesWithinTheRangeOnly) {
  // Direction 0 moves entries upward, the last one wrapping to the start; direction 1 moves them
  // downward. For 10..19 by 3 downward, place 17 takes offset (7 + 3) % 10 = 0, which is entry 10.
  // A negative n is brought into the range first, so -1 upward acts as 9 upward.
  struct Case {
    int first, last, n, direction;
    std::vector<std::pair<int, int>> atFrom;
  } cases[] = {
      {10, 19, 1, 0, {{10, 19}, {11, 10}, {19, 18}, {9, 9}, {20, 20}}},
      {10, 19, 1, 1, {{10, 11}, {18, 19}, {19, 10}}},
      {10, 19, 3, 1, {{10, 13}, {16, 19}, {17, 10}, {19, 12}}},
      {10, 19, 11, 0, {{10, 19}, {11, 10}}},                   // n taken modulo the length
      {10, 19, -1, 0, {{10, 11}, {19, 10}}},                   // -1 = 9 positions
      {10, 19, 10, 0, {{10, 10}, {19, 19}}},                   // a whole turn
      {10, 19, 1, 2, {{10, 10}, {19, 19}}},                    // no such direction: a copy
      {250, 400, 1, 0, {{250, 255}, {251, 250}, {249, 249}}},  // clamped to 255
      {-4, 3, 1, 1, {{0, 1}, {3, 0}, {4, 4}}},                 // clamped to 0
  };
  // The three depths must give the same result; 24 bits behaves differently and has its own test.
  for (int depth : {8, 16, 32}) {
    g_DDInitParams.nBpp = depth;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << depth << " bits, " << c.first << ".." << c.last << " by " << c.n
                                      << " direction " << c.direction);
      Palette target;
      target.fill({1, 2, 3, 4});
      DDRotatePalette(target, c.first, c.last, c.n, c.direction, Ramp());
      for (auto [at, from] : c.atFrom) EXPECT_EQ(target[static_cast<std::size_t>(at)].peRed, from) << "entry " << at;
      // Entry 100 lies outside the range in every case, yet it holds the ramp's value and not the
      // fill: the rest of the palette is copied along.
      EXPECT_EQ(target[100].peRed, 100) << "every entry is copied";
    }
  }
}

TEST_F(PaletteRangeTest, RotationInPlaceAndAt24BitsNothingAtAll) {
  g_DDInitParams.nBpp = 8;
  Palette p = Ramp();
  // Source and target are the same array. Entry 211 needs the old value of 208, which a plain loop
  // would already have overwritten by then.
  DDRotatePalette(p, 208, 211, 1, 1, p);
  EXPECT_EQ(p[208].peRed, 209);
  EXPECT_EQ(p[211].peRed, 208);
  // At this depth the call returns without writing, so even the copy that the other depths make of
  // entry 0 is missing.
  g_DDInitParams.nBpp = 24;
  Palette target;
  target.fill({1, 2, 3, 4});
  DDRotatePalette(target, 0, 255, 1, 0, Ramp());
  EXPECT_TRUE(Same(target[0], {1, 2, 3, 4})) << "not even copied";
}

// --- Surfaces -------------------------------------------------------------------

RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

class SurfaceEffectTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ErrorLogInit(1, "EC_Game.txt");
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
  }
  void TearDown() override {
    // The records live in the fixture's own list. They are released before the back end stops, and
    // the log is closed last.
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    StopTestBackEnd();
    ErrorLogInit(0, "EC_Game.txt");
  }
  bool D3D() const { return GetParam().bDirect3D; }
  int Bpp() const { return GetParam().nBpp; }

  DDSURFACEDATA& Make(int w, int h, std::uint32_t fill, bool system = false) {
    // The caller keeps the returned reference while making further surfaces. That works because a
    // std::list does not move its elements when it grows; with a vector, the second Make could
    // invalidate the first result.
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_TRUE(
        DDCreateSurface(s, w, h, 0, system ? 1 : 0, system ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT, 0, 0));
    Fill(s, fill);
    return s;
  }
  // Takes a raw value in the surface's own format, not a colour, and writes it past the drawing
  // code under test.
  static void Fill(DDSURFACEDATA& s, std::uint32_t v) {
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) Pix(s).Set(x, y, v);
  }
  std::string ErrorLog() const {
    return Exists(folder.File("EC_Game.txt")) ? ReadText(folder.File("EC_Game.txt")) : "";
  }

  ScopedGameFolder folder;
  std::list<DDSURFACEDATA> made;
};

// Picks the modes of one kind from the full list, so a suite can run at every depth of DirectDraw
// or of Direct3D alone.
std::vector<TestBackEnd> Modes(bool direct3D) {
  std::vector<TestBackEnd> modes;
  for (const TestBackEnd& m : AllTestBackEnds())
    if (m.bDirect3D == direct3D) modes.push_back(m);
  return modes;
}

// --- Fade toward a colour (DirectDraw) ------------------------------------------

class FadeToColorTest : public SurfaceEffectTest {};
INSTANTIATE_TEST_SUITE_P(DirectDraw, FadeToColorTest, testing::ValuesIn(Modes(false)), BackEndName());

TEST_P(FadeToColorTest, EveryPixelIsTheSourceFadedTowardTheColour) {
  // At 16 bits the fields are widened to 0..255, mixed and cut back. Third row: 31 becomes 255,
  // then 255 * 128 >> 8 = 127, then 127 * 31 / 255 = 15 and 127 * 63 / 255 = 31, packed as 0x7BEF.
  // Both conversions cut off, so even the full level of 256 can lose a step, as the row with field
  // 1 shows.
  struct Case {
    int level;
    BYTE red, green, blue;
    std::uint32_t source32, expected32;  // 0x00RRGGBB
    std::uint32_t source16, expected16;  // R5G6B5
  } cases[] = {
      {256, 9, 9, 9, 0xC86432, 0xC86432, 0xFFFF, 0xFFFF},     // the source
      {0, 10, 20, 30, 0xC86432, 0x0A141E, 0x1234, 0x0883},    // the colour: 10*31/255, 20*63/255, 30*31/255
      {128, 0, 0, 0, 0xC8C8C8, 0x646464, 0xFFFF, 0x7BEF},     // 16 bits: 127 -> 15, 31, 15
      {0, 255, 255, 255, 0, 0xFFFFFF, 0, 0xFFFF},             // (255*256 >> 8) * 31 / 255 = 31
      {256, 0, 0, 0, 0x010101, 0x010101, 0x0821, 0x0000},     // 16 bits: field 1 -> 8 -> 0
      {-40, 10, 20, 30, 0xC86432, 0x0A141E, 0x1234, 0x0883},  // below 0: level 0
  };
  // The top byte 0xAB appears in no source, so it shows at 32 bits whether the destination kept
  // its own.
  const std::uint32_t fill = Bpp() == 32 ? 0xAB777777u : Bpp() == 16 ? 0x5555u : 0x55u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    DDSURFACEDATA& src = Make(3, 2, Bpp() == 32 ? c.source32 : c.source16);
    DDSURFACEDATA& dst = Make(3, 2, fill);
    // The call reports 1 at 8 bits as well, although the pixels there stay as they were.
    ASSERT_EQ(DDFade_UnPal(dst, c.level, c.red, c.green, c.blue, src), 1);
    // The 32-bit top byte stays; 8 bits fade through the palette instead.
    const std::uint32_t expected = Bpp() == 32 ? 0xAB000000u | c.expected32 : Bpp() == 16 ? c.expected16 : fill;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Pix(dst).Get(x, y), expected) << x << "," << y;
  }
}

// Rows of every width around four pixels, every byte value and level: each
// 32-bit channel is (source * level + colour * (256 - level)) >> 8, the top
// byte the destination's own.
TEST_P(FadeToColorTest, EveryWidthAndLevelFadesByTheRuleAt32Bits) {
  if (Bpp() != 32) GTEST_SKIP() << "the rule of other depths goes through their fields";
  constexpr BYTE kRed = 200, kGreen = 7, kBlue = 255;
  for (const int width : {1, 4, 5, 8, 11, 67}) {
    // One pair of surfaces serves all levels of a width; both are filled again for each level,
    // since the fade overwrites the destination.
    DDSURFACEDATA& src = Make(width, 3, 0);
    DDSURFACEDATA& dst = Make(width, 3, 0);
    for (const int level : {0, 1, 77, 128, 255, 256}) {
      SCOPED_TRACE(std::to_string(width) + " wide, level " + std::to_string(level));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) {
          // The products wrap in unsigned arithmetic, which is well defined, and scatter the bits
          // so that neighbouring pixels and all four bytes differ.
          const auto v = static_cast<std::uint32_t>(x * 0x9E3779B1u + y * 0x85EBCA77u + level);
          Pix(src).Set(x, y, v);
          // The complement differs from the source in every bit, so a top byte copied from the
          // source instead of kept would be noticed.
          Pix(dst).Set(x, y, ~v);
        }
      ASSERT_EQ(DDFade_UnPal(dst, level, kRed, kGreen, kBlue, src), 1);
      // The largest sum is 255 * 256 = 65280, so nothing overflows. Level 256 returns c and level
      // 0 returns k, both exactly.
      const auto mix = [level](std::uint32_t c, BYTE k) {
        return (c * static_cast<std::uint32_t>(level) + k * static_cast<std::uint32_t>(256 - level)) >> 8;
      };
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) {
          const std::uint32_t v = Pix(src).Get(x, y);
          // Shifts bind tighter than & and |, so v >> 16 & 255 is the red byte, and each mixed
          // channel is shifted into place before the parts are joined.
          const std::uint32_t expected = (~v & 0xFF000000u) | mix(v >> 16 & 255, kRed) << 16 |
                                         mix(v >> 8 & 255, kGreen) << 8 | mix(v & 255, kBlue);
          ASSERT_EQ(Pix(dst).Get(x, y), expected) << x << "," << y;
        }
    }
  }
}

// Only the part both surfaces cover is faded; a smaller source is not read past its edge.
TEST_P(FadeToColorTest, ASmallerSourceFadesOnlyTheCommonPart) {
  if (Bpp() == 8) GTEST_SKIP() << "8 bits fade through the palette";
  DDSURFACEDATA& src = Make(2, 1, 0);
  DDSURFACEDATA& dst = Make(4, 3, 0x1111);
  // Level 0 with white makes every faded pixel white whatever the source holds, so a pixel still
  // at 0x1111 was not touched. The common part is 2 x 1, and (2, 0) and (0, 1) are the first
  // pixels outside it.
  ASSERT_EQ(DDFade_UnPal(dst, 0, 255, 255, 255, src), 1);
  const std::uint32_t white = Bpp() == 16 ? 0xFFFF : 0xFFFFFF, old = 0x1111;
  const auto masked = [&](int x, int y) { return Pix(dst).Get(x, y) & (Bpp() == 32 ? 0xFFFFFFu : 0xFFFFu); };
  EXPECT_EQ(masked(0, 0), white);
  EXPECT_EQ(masked(1, 0), white);
  EXPECT_EQ(masked(2, 0), old);
  EXPECT_EQ(masked(0, 1), old);
}

TEST_P(FadeToColorTest, AFailedLockGivesZeroAndDrawsNothing) {
  DDSURFACEDATA& dst = Make(2, 2, 0x22);
  // Has no surface, so it cannot be locked. The 0 returned here stands against the 1 of a
  // completed fade.
  DDSURFACEDATA none;
  EXPECT_EQ(DDFade_UnPal(dst, 0, 255, 255, 255, none), 0);
  EXPECT_EQ(Pix(dst).Get(1, 1) & 0xFFu, 0x22u);
}

// --- Colour change (Direct3D) ---------------------------------------------------

class ChangeColorTest : public SurfaceEffectTest {
 protected:
  // 8-bit channels as the texture format's raw opaque pixel.
  std::uint32_t Raw(int r, int g, int b) const {
    // At 16 bits the layout is one alpha bit and three fields of five. Yellow gives 0x8000 | 31 <<
    // 10 | 31 << 5 = 0xFFE0, the starting picture in the tests below.
    if (Bpp() == 32) return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | g << 8 | b;
    return 0x8000u | static_cast<std::uint32_t>(r * 31 / 255) << 10 | (g * 31 / 255) << 5 | (b * 31 / 255);
  }
};
INSTANTIATE_TEST_SUITE_P(Direct3D, ChangeColorTest, testing::ValuesIn(Modes(true)), BackEndName());

TEST_P(ChangeColorTest, MultipliesTheRectangleByTheColourAtTheStrength) {
  // Alpha runs backwards: 255 keeps the picture and 0 applies the change in full. For 255 x 128,
  // 255 x 51 and 0 x 200 the result is (0x80, 0x33, 0). At 16 bits red comes out as 16, where Raw
  // would cut 128 down to 15, so the expected value is written out and not built with Raw.
  struct Case {
    const char* what;
    int alpha;
    BYTE red, green, blue;
    std::uint32_t expected32, expected16;  // from the picture (255, 255, 0) at 32 bits, 0xFFE0 at 16
  } cases[] = {
      {"alpha 255: unchanged", 255, 0, 0, 0, 0xFFFFFF00, 0xFFE0},
      {"alpha 0, white: unchanged", 0, 255, 255, 255, 0xFFFFFF00, 0xFFE0},
      {"alpha 0: picture x colour", 0, 128, 51, 200, 0xFF803300, 0xC0C0},
      {"alpha 511 acts as 255", 511, 0, 0, 0, 0xFFFFFF00, 0xFFE0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DDSURFACEDATA& s = Make(4, 3, Raw(255, 255, 0));
    EXPECT_EQ(DDChangeColor(s, 1, 1, 2, 2, c.alpha, c.red, c.green, c.blue), 1);
    EXPECT_EQ(Pix(s).Get(1, 1), Bpp() == 32 ? c.expected32 : c.expected16);
    // The rectangle starts at (1, 1) and is 2 x 2, so (2, 2) is its last pixel and x = 3 is
    // already outside.
    EXPECT_EQ(Pix(s).Get(2, 2), Bpp() == 32 ? c.expected32 : c.expected16);
    EXPECT_EQ(Pix(s).Get(0, 0), Raw(255, 255, 0)) << "outside the rectangle";
    EXPECT_EQ(Pix(s).Get(3, 1), Raw(255, 255, 0)) << "outside the rectangle";
  }
}

TEST_P(ChangeColorTest, HalfStrengthBlendsTheChangeOverThePicture) {
  DDSURFACEDATA& s = Make(2, 2, Raw(255, 255, 0));
  // Alpha 127 leaves the change a strength of 255 - 127 = 128. The alpha channel is blended too:
  // (128 * 128 + 255 * 127 + 127) / 255 = 191 = 0xBF. At 16 bits the alpha bit stays set and 127
  // becomes 15 in each five-bit field, which gives 0xBDE0.
  DDChangeColor(s, 0, 0, 2, 2, 127, 0, 0, 0);
  // Black at alpha 128 over yellow: (0 * 128 + 255 * 127 + 127) / 255 = 127.
  EXPECT_EQ(Pix(s).Get(0, 0), Bpp() == 32 ? 0xBF7F7F00u : 0xBDE0u);
}

TEST_P(ChangeColorTest, TakesThePictureFromAnotherSurface) {
  DDSURFACEDATA& src = Make(4, 4, Raw(0, 255, 255));
  // A single red texel marks a position. It must turn up at the same coordinates in the
  // destination, not shifted to the corner of the rectangle.
  Pix(src).Set(2, 1, Raw(255, 0, 0));
  DDSURFACEDATA& dst = Make(4, 4, Raw(255, 255, 255));
  // Alpha 0 with white multiplies by one, so the call amounts to a plain copy of the rectangle
  // from the source.
  DDChangeColorFrom(dst, 2, 1, 2, 2, src, 0, 255, 255, 255);
  EXPECT_EQ(Pix(dst).Get(2, 1), Raw(255, 0, 0)) << "the texel at the pixel's own position";
  EXPECT_EQ(Pix(dst).Get(3, 2), Raw(0, 255, 255));
  EXPECT_EQ(Pix(dst).Get(1, 1), Raw(255, 255, 255));
}

TEST_P(ChangeColorTest, BackBufferIsChangedWhetherItsPictureIsOwnOrVirtual) {
  for (int renderToBuffer : {0, 1}) {
    SCOPED_TRACE(renderToBuffer);
    DDSetRenderToBuffer(renderToBuffer);
    // The call names BackBuffer in both passes, but with the redirection on, the picture that is
    // read and changed is that of VirBackBuffer.
    DDSURFACEDATA& drawn = renderToBuffer ? VirBackBuffer : BackBuffer;
    Fill(drawn, Raw(255, 255, 0));
    // Blue over yellow: every channel has a zero in one of the two factors, so the product is
    // black.
    DDChangeColor(BackBuffer, 0, 0, 640, 480, 0, 0, 0, 255);
    // Without a texture of its own the back buffer is read as its own pixels.
    EXPECT_EQ(Pix(drawn).Get(0, 0), Raw(0, 0, 0));
    EXPECT_EQ(Pix(drawn).Get(639, 479), Raw(0, 0, 0)) << "the whole screen";
    // Switched off again inside the loop, so the redirection is not left on for TearDown.
    DDSetRenderToBuffer(0);
  }
}

// A blit queued before the change lies under it, not over it.
TEST_P(ChangeColorTest, DrawsAfterWhatTheQueueHoldsSoFar) {
  DDSURFACEDATA& sprite = Make(2, 2, Raw(255, 255, 0));
  DDSURFACEDATA& s = Make(4, 4, Raw(255, 255, 255));
  BeginDrawQueue(false);
  DDBlt(s, 0, 0, 2, 2, sprite, 0, 0, 0);
  // Multiplies by black at full strength. Were the sprite drawn after it, (0, 0) would be yellow.
  DDChangeColor(s, 0, 0, 4, 4, 0, 0, 0, 0);
  // The raw pixels are read next, so the queue has to be emptied first.
  FlushDrawQueue();
  EXPECT_EQ(Pix(s).Get(0, 0), Raw(0, 0, 0));
}

// --- Refusals -------------------------------------------------------------------

class PaletteEffectRefusalTest : public SurfaceEffectTest {};
INSTANTIATE_TEST_SUITE_P(Modes, PaletteEffectRefusalTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

TEST_P(PaletteEffectRefusalTest, EachBackEndRefusesTheOthersOperationWithItsLine) {
  DDSURFACEDATA& a = Make(2, 2, 0x21);
  DDSURFACEDATA& b = Make(2, 2, 0x43);
  if (D3D()) {
    // A refused call still returns 1, so the result does not tell a refusal from success. Only the
    // line in the error log and the unchanged pixels do.
    EXPECT_EQ(DDFade_UnPal(a, 0, 255, 255, 255, b), 1);
    EXPECT_NE(ErrorLog().find("D3DではDDFade_UnPalは未対応"), std::string::npos);
  } else {
    EXPECT_EQ(DDChangeColor(a, 0, 0, 2, 2, 0, 0, 0, 0), 1);
    EXPECT_EQ(DDChangeColorFrom(a, 0, 0, 2, 2, b, 0, 0, 0, 0), 1);
    EXPECT_NE(ErrorLog().find("DDrawでは DDChangeColor(DDSURFACEDATA *lpDstSD,int x,int y,int nWidth,int "
                              "nHeight,int nAlpha,BYTE bRed,BYTE bGreen,BYTE bBlue) は未対応"),
              std::string::npos);
  }
  // The raw fill 0x21 must survive in every mode. White from the fade, black from the change or
  // the 0x43 of the other surface would all show here.
  EXPECT_EQ(Pix(a).Get(1, 1), 0x21u) << "nothing drawn";
}

}  // namespace
