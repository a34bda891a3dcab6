// Tint and translucency in every back end and depth, on the quad and the
// software path, and the 8-bit blend table: one pixel in, one pixel out.
#include "gfx/tint.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "platform/win/file_system.h"
#include "tests/gfx/effect_fixture.h"

namespace {

// Checks tint, alpha blend, blend table loading and palette themes by running them on tiny
// surfaces and comparing exact raw pixels. The pixel cases are rows of a table: each one starts
// its own back end, writes a source and a destination pixel, draws, and reads the destination
// back. Start picks the back end, while the quad or software path follows from how the source
// surface is made. The blend table is a global that outlives a test, so the fixtures that fill it
// clear it again.
constexpr EffectPath kQuad = EffectPath::kQuad;
constexpr EffectPath kSoft = EffectPath::kSoftware;

// The three pixel values are raw, in the format of the surface they belong to: ARGB in 32 bits,
// packed fields in 16, a palette index in 8.
struct PixelCase {
  const char* why;
  TestBackEnd mode;
  EffectPath path;
  int key;
  int level;       // BltTint: the level; BltAlpha: the alpha
  PALETTEENTRY p;  // BltTint: palette entry 1
  std::uint32_t src, dst, want;
  // Set for the kD3D16Full cases, whose wanted pixel is R5G6B5; the other 16-bit Direct3D cases
  // draw into a Target surface and expect Tex16 values.
  bool backBuffer = false;  // the destination is BackBuffer
};

// GoogleTest finds this function by its name and argument type, so PrintToString(c) in a failure
// names the case instead of dumping the struct's bytes.
void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << c.why << " (" << DescribeBackEnd(c.mode) << ", " << PathName(c.path) << ")";
}

// The fields are not masked, so each argument has to stay within 0..31. The top bit is set, which
// makes the pixel opaque: Tex16(1, 0, 0) is 0x8400.
constexpr std::uint32_t Tex16(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0x8000u | r << 10 | g << 5 | b;
}
// Green has six bits here, 0..63, so a green of 10 is about half as bright as the 10 of a Tex16
// pixel.
constexpr std::uint32_t Rgb565(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r << 11 | g << 5 | b; }

// Run holds the steps both effects share; RunTint and RunAlpha hand it the call as a lambda. Start
// is called again for each case with no Stop between, so one test walks through many back ends and
// TearDown stops the last.
class PixelEffectTest : public testing::Test, protected EffectFixture {
 protected:
  void TearDown() override {
    // Entries left in the global table would feed the 8-bit draws of later tests.
    g_BlendTable.fill(0);
    Stop();
  }
  // A 3-cycle 3 -> 9 -> 12 -> 3 toward index 1, and the half mixes of 5.
  static void SetBlendTable() {
    // A tint step looks up pixel * 256 + colour, a half mix looks up destination * 256 + source.
    // All other cells stay 0, so a lookup with the two swapped gives 0 and cannot pass for 9, 12
    // or 44.
    g_BlendTable.fill(0);
    g_BlendTable[3 * 256 + 1] = 9;
    g_BlendTable[9 * 256 + 1] = 12;
    // Closing the cycle makes a huge level checkable: 1,000,000 is 3 * 333,333 + 1, so a million
    // steps from 3 end where a single step does, at 9.
    g_BlendTable[12 * 256 + 1] = 3;
    g_BlendTable[5 * 256 + 9] = 44;
    g_BlendTable[5 * 256 + 0] = 55;
  }
  template <typename Draw>
  void Run(const PixelCase& c, Draw&& draw) {
    // A fatal assertion leaves only Run, not the loop that called it: a back end that fails to
    // start costs its own case and the following ones still run.
    ASSERT_TRUE(Start(c.mode)) << testing::PrintToString(c);
    SetBlendTable();
    // The path enters here and nowhere else; the draw call is not told which one to take.
    DDSURFACEDATA& src = Source(1, 1, c.path);
    DDSURFACEDATA& dst = c.backBuffer ? BackBuffer : Target(1, 1);
    Pix(src).Set(0, 0, c.src);
    Pix(dst).Set(0, 0, c.dst);
    // True does not mean that a pixel changed: level 0 and a keyed-out pixel are expected to
    // return true as well and leave the destination as it was.
    EXPECT_TRUE(draw(dst, src)) << testing::PrintToString(c);
    EXPECT_EQ(Pix(dst).Get(0, 0), c.want) << testing::PrintToString(c);
  }
  void RunTint(const PixelCase& c) {
    std::array<PALETTEENTRY, 256> palette{};
    // In 16 bits the entry is cut down to the texture's fields first: 128 becomes 128 * 31 / 255 =
    // 15, so a blue of 4 at level 1 gives (4 + 15) >> 1 = 9.
    palette[1] = c.p;
    palette[0] = {1, 2, 3, 0};  // only the low byte of 257 selects the entry
    Run(c, [&](DDSURFACEDATA& dst, DDSURFACEDATA& src) {
      // The same 257 selects column 1 of the 8-bit table, where SetBlendTable puts the cycle.
      return BltTint(dst, 0, 0, 1, 1, src, 0, 0, c.key, palette, g_BlendTable, 257, c.level);
    });
  }
  void RunAlpha(const PixelCase& c) {
    Run(c, [&](DDSURFACEDATA& dst, DDSURFACEDATA& src) {
      // For this effect c.level is the alpha. The quad weighs the source by 255 - alpha: at 128 a
      // channel gives (200 * 127 + 100 * 128) / 255 = 150, and the alpha channel (127 * 127 + 255
      // * 128) / 255 = 191, the 0xBF of that case.
      return BltAlpha(dst, 0, 0, 1, 1, src, 0, 0, c.key, g_BlendTable, c.level);
    });
  }
};

// clang-format off
const PixelCase kTintCases[] = {
    // Direct3D, the processor's loop: level 1 halves, higher levels weigh by f / 255.
    {"level 1: (100 + 51) >> 1", kD3D32, kSoft, 0, 1, {51, 51, 51, 0}, 0xFF646464, 0, 0xFF4B4B4B},
    {"level 2: 200 a + 40 (1 - a)", kD3D32, kSoft, 0, 2, {40, 40, 40, 0}, 0xFFC8C8C8, 0, 0xFF505050},
    {"level 4: 255 at 16/255", kD3D32, kSoft, 0, 4, {0, 0, 0, 0}, 0xFFFFFFFF, 0, 0xFF101010},
    {"level 3 per channel, alpha forced", kD3D32, kSoft, 0, 3, {200, 10, 0, 0}, 0x80643210, 0, 0xFFBB0F02},
    {"level 9: the plain colour", kD3D32, kSoft, 0, 9, {7, 8, 9, 0}, 0xFF123456, 0, 0xFF070809},
    {"keyed alpha 0 is skipped", kD3D32, kSoft, 1, 1, {1, 1, 1, 0}, 0x00FFFFFF, 0xFF010203, 0xFF010203},
    {"key flag 2 acts as 0", kD3D32, kSoft, 2, 1, {1, 1, 1, 0}, 0x00FFFFFF, 0xFF010203, 0xFF808080},
    {"level 0 draws nothing", kD3D32, kSoft, 0, 0, {1, 1, 1, 0}, 0xFFFFFFFF, 0xFF010203, 0xFF010203},
    {"a negative level draws nothing", kD3D32, kSoft, 0, -3, {1, 1, 1, 0}, 0xFFFFFFFF, 0xFF010203, 0xFF010203},
    {"16-bit level 1, texture format", kD3D16, kSoft, 0, 1, {255, 0, 128, 0}, Tex16(20, 10, 4), 0, Tex16(25, 5, 9)},
    {"16-bit level 2, texture format", kD3D16, kSoft, 0, 2, {255, 0, 128, 0}, Tex16(20, 10, 4), 0, Tex16(28, 2, 12)},
    {"16-bit level 1 into R5G6B5: green summed", kD3D16Full, kSoft, 0, 1, {255, 0, 128, 0}, Tex16(20, 10, 4), 0,
     Rgb565(25, 10, 9), true},
    {"16-bit level 2 into R5G6B5: green doubled", kD3D16Full, kSoft, 0, 2, {255, 0, 128, 0}, Tex16(20, 10, 4), 0,
     Rgb565(28, 4, 12), true},
    {"0x2000 is opaque for the key", kD3D16, kSoft, 1, 1, {255, 0, 128, 0}, 0x2000, 0, Tex16(19, 0, 7)},
    {"0x1FFF is transparent for the key", kD3D16, kSoft, 1, 1, {255, 0, 128, 0}, 0x1FFF, 0x1234, 0x1234},
    // Direct3D, the device's blend: texture x f/255 + colour x (1 - f/255), rounded.
    {"quad level 1: f 128", kD3D32, kQuad, 0, 1, {40, 40, 40, 0}, 0xFFC8C8C8, 0xFF000000, 0xFF787878},
    {"quad level 2: f 80", kD3D32, kQuad, 0, 2, {40, 40, 40, 0}, 0xFFC8C8C8, 0xFF000000, 0xFF5A5A5A},
    {"quad level 5: the plain colour", kD3D32, kQuad, 0, 5, {7, 8, 9, 0}, 0xFF123456, 0xFF000000, 0xFF070809},
    {"quad: alpha 0 leaves the target", kD3D32, kQuad, 0, 5, {7, 8, 9, 0}, 0x00123456, 0xFF010203, 0xFF010203},
    {"quad 16-bit level 5", kD3D16, kQuad, 0, 5, {255, 0, 255, 0}, Tex16(1, 2, 3), 0x8000, 0xFC1F},
    // DirectDraw: level halvings toward the colour.
    {"32-bit level 2: 200 -> 120 -> 80", kDD32, kSoft, 0, 2, {40, 10, 255, 0}, 0x00C864FF, 0x5A000000, 0x5A5020FF},
    {"32-bit negative level copies", kDD32, kSoft, 0, -1, {40, 10, 255, 0}, 0x00C864FF, 0x5A000000, 0x5AC864FF},
    {"32-bit level 0 draws nothing", kDD32, kSoft, 0, 0, {40, 10, 255, 0}, 0x00C864FF, 0x5A000000, 0x5A000000},
    {"16-bit: (31, 63, 31) over black", kDD16, kSoft, 0, 1, {31, 63, 31, 0}, 0, 0xFFFF, Rgb565(15, 31, 15)},
    {"16-bit negative level: through 8 bits and back", kDD16, kSoft, 0, -1, {0, 0, 0, 0}, 0x1234, 0,
     Rgb565(1, 16, 19)},
    {"8-bit level 1 through the table", kDD8, kSoft, 0, 1, {}, 3, 0, 9},
    {"8-bit level 2 through the table", kDD8, kSoft, 0, 2, {}, 3, 0, 12},
    {"8-bit level 10^6 round the cycle", kDD8, kSoft, 0, 1000000, {}, 3, 0, 9},
};
// clang-format on

TEST_F(PixelEffectTest, TintTable) {
  // The paths weigh the same level differently, so a case cannot move between them without new
  // numbers. Level 2 from 200 toward 40 is 200 * 64/255 + 40 * 191/255 = 80 in software, but 200 *
  // 80/255 + 40 * 175/255 = 90 on the quad.
  for (const PixelCase& c : kTintCases) RunTint(c);
}

// The DirectDraw key compares with g_dwTransmit in every depth.
TEST_F(PixelEffectTest, TintSkipsTheDirectDrawTransparentValue) {
  for (const TestBackEnd& mode : {kDD8, kDD16, kDD32}) {
    ASSERT_TRUE(Start(mode));
    // Set after Start, so that the key is 3 whatever starting the back end leaves in the global.
    g_dwTransmit = 3;
    std::array<PALETTEENTRY, 256> palette{};
    DDSURFACEDATA& src = Source(2, 1);
    DDSURFACEDATA& dst = Target(2, 1);
    Pix(src).Set(0, 0, 3);
    Pix(src).Set(1, 0, 0);
    // 1 is neither the key nor the result of the tint: a skipped pixel stays 1, a drawn one
    // becomes 0.
    Fill(dst, 1);
    EXPECT_TRUE(BltTint(dst, 0, 0, 2, 1, src, 0, 0, 1, palette, g_BlendTable, 0, 1));
    EXPECT_EQ(Pix(dst).Get(0, 0), 1u) << DescribeBackEnd(mode);
    EXPECT_EQ(Pix(dst).Get(1, 0), 0u) << DescribeBackEnd(mode) << ": black toward black";
  }
}

// clang-format off
const PixelCase kAlphaCases[] = {
    {"software ignores the alpha: 0", kD3D32, kSoft, 0, 0, {}, 0xFF646464, 0xFF323232, 0xFF4B4B4B},
    {"software ignores the alpha: 128", kD3D32, kSoft, 0, 128, {}, 0xFF646464, 0xFF323232, 0xFF4B4B4B},
    {"software ignores the alpha: 255", kD3D32, kSoft, 0, 255, {}, 0xFF646464, 0x00323232, 0xFF4B4B4B},
    {"keyed alpha 0 is skipped", kD3D32, kSoft, 1, 0, {}, 0x00646464, 0xFF323232, 0xFF323232},
    {"16-bit texture format", kD3D16, kSoft, 0, 0, {}, Tex16(20, 10, 4), Tex16(11, 3, 9), Tex16(15, 6, 6)},
    {"16-bit R5G6B5: green (d + 2 s) >> 1", kD3D16Full, kSoft, 0, 0, {}, Tex16(20, 10, 4), Rgb565(11, 40, 3),
     Rgb565(15, 30, 3), true},
    {"16-bit keyed 0x2000 is opaque", kD3D16, kSoft, 1, 0, {}, 0x2000, Tex16(0, 0, 0), Tex16(4, 0, 0)},
    {"quad alpha 0: the source", kD3D32, kQuad, 0, 0, {}, 0xFFC8C8C8, 0xFF646464, 0xFFC8C8C8},
    {"quad alpha 128 (alpha blends too)", kD3D32, kQuad, 0, 128, {}, 0xFFC8C8C8, 0xFF646464, 0xBF969696},
    {"quad alpha 255: nothing", kD3D32, kQuad, 0, 255, {}, 0xFFC8C8C8, 0xFF646464, 0xFF646464},
    {"quad alpha 256 wraps to 0", kD3D32, kQuad, 0, 256, {}, 0xFFC8C8C8, 0xFF646464, 0xFFC8C8C8},
    {"DirectDraw 32-bit half mix", kDD32, kSoft, 0, 77, {}, 0x00C864FF, 0x5A203040, 0x5A744A9F},
    {"DirectDraw 16-bit through 8 bits", kDD16, kSoft, 0, 77, {}, Rgb565(31, 0, 0), 1, Rgb565(15, 0, 0)},
    {"8-bit destination 0 takes the source", kDD8, kSoft, 0, 0, {}, 9, 0, 9},
    {"8-bit destination 5, source 9", kDD8, kSoft, 0, 0, {}, 9, 5, 44},
    {"8-bit source 0 unkeyed", kDD8, kSoft, 0, 0, {}, 0, 5, 55},
    {"8-bit keyed source 0 is skipped", kDD8, kSoft, 1, 0, {}, 0, 5, 5},
};
// clang-format on

TEST_F(PixelEffectTest, AlphaTable) {
  // In software the result is a plain half: (100 + 50) >> 1 = 75. Into R5G6B5 the source's
  // five-bit green is doubled to match the destination's six, giving (40 + 2 * 10) >> 1 = 30.
  for (const PixelCase& c : kAlphaCases) RunAlpha(c);
}

// DirectDraw: a destination holding the transparent value takes the source.
TEST_F(PixelEffectTest, AlphaOverTheTransparentValueCopies) {
  struct Case {
    TestBackEnd mode;
    std::uint32_t src, dst, want;
  } cases[] = {
      {kDD32, 0x00C864FF, 0x5A203040, 0x5AC864FF},  // the fourth byte stays
      {kDD16, 0x1234, 0x5A5A, 0x1234},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(c.mode));
    // The transparent value is compared as the whole raw pixel, fourth byte included. If it did
    // not match, the 32-bit case would end as the half mix 0x5A744A9F that the table above expects
    // for the same pixels.
    g_dwTransmit = c.dst;
    DDSURFACEDATA& src = Source(1, 1);
    DDSURFACEDATA& dst = Target(1, 1);
    Pix(src).Set(0, 0, c.src);
    Pix(dst).Set(0, 0, c.dst);
    // The key flag is 0, so the source is not tested; the destination alone decides between
    // copying and mixing.
    EXPECT_TRUE(BltHalf(dst, 0, 0, 1, 1, src, 0, 0, 0, g_BlendTable));
    EXPECT_EQ(Pix(dst).Get(0, 0), c.want) << DescribeBackEnd(c.mode);
  }
}

TEST_F(PixelEffectTest, OnlyDirectDrawReportsAFailedLock) {
  std::array<PALETTEENTRY, 256> palette{};
  for (const TestBackEnd& mode : AllTestBackEnds()) {
    ASSERT_TRUE(Start(mode));
    DDSURFACEDATA& dst = Target(1, 1);
    // A default surface has nothing behind it to lock. DirectDraw passes that failure on as false,
    // whereas Direct3D returns true, so a caller there cannot tell from the result that nothing
    // was drawn.
    DDSURFACEDATA none;
    const bool want = mode.bDirect3D;
    EXPECT_EQ(BltTint(dst, 0, 0, 1, 1, none, 0, 0, 0, palette, g_BlendTable, 0, 1), want) << DescribeBackEnd(mode);
    EXPECT_EQ(BltAlpha(dst, 0, 0, 1, 1, none, 0, 0, 0, g_BlendTable, 0), want) << DescribeBackEnd(mode);
  }
}

// Both paths clip to both surfaces and read a mirrored alias backwards.
TEST_F(PixelEffectTest, TintClipsAndMirrorsOnBothPaths) {
  std::array<PALETTEENTRY, 256> palette{};  // level 1 toward black halves every channel
  for (const EffectPath path : {kQuad, kSoft}) {
    ASSERT_TRUE(Start(kD3D32));
    DDSURFACEDATA& base = Source(4, 1, path);
    // The blues 0x20, 0x40, 0x60 and 0x80 identify the columns. Being even they halve exactly, and
    // the quad's 128/255 rounds to the same values (128 * 128 / 255 is 64.3, so 64), which lets
    // both paths share one expectation.
    for (int x = 0; x < 4; ++x) Pix(base).Set(x, 0, 0xFF000000u | static_cast<std::uint32_t>(0x20 * (x + 1)));
    DDSURFACEDATA alias;
    alias.lpAlias = &base;
    // Source x 2 starts cell 1 of two columns, that is columns 2 and 3. Read backwards they give
    // 0x80 and then 0x60, halved to 0x40 and 0x30.
    alias.nMirrorWidth = 2;
    DDSURFACEDATA& dst = Target(3, 1);
    Fill(dst, 0xFF0000FF);
    BltTint(dst, 1, 0, 2, 1, alias, 2, 0, 0, palette, g_BlendTable, 0, 1);  // cell 1 backwards
    std::vector<std::uint32_t> row;
    for (int x = 0; x < 3; ++x) row.push_back(Pix(dst).Get(x, 0));
    EXPECT_EQ(row, (std::vector<std::uint32_t>{0xFF0000FF, 0xFF000040, 0xFF000030})) << PathName(path);
    Fill(dst, 0xFF0000FF);
    // One column hangs over the left edge, so drawing begins with source column 1: 0x40 and 0x60
    // land as 0x20 and 0x30 in columns 0 and 1. Column 2 lies past the rectangle and keeps its
    // fill.
    BltTint(dst, -1, 0, 3, 1, base, 0, 0, 0, palette, g_BlendTable, 0, 1);
    row.clear();
    for (int x = 0; x < 3; ++x) row.push_back(Pix(dst).Get(x, 0));
    EXPECT_EQ(row, (std::vector<std::uint32_t>{0xFF000020, 0xFF000030, 0xFF0000FF})) << PathName(path);
  }
}

// The effect quad is drawn at once: blits queued before it stay underneath.
TEST_F(PixelEffectTest, QuadEffectsLandOverQueuedBlits) {
  ASSERT_TRUE(Start(kD3D32));
  std::array<PALETTEENTRY, 256> palette{};
  palette[4] = {7, 8, 9, 0};
  DDSURFACEDATA& under = Source(1, 1, kQuad);
  DDSURFACEDATA& over = Source(1, 1, kQuad);
  DDSURFACEDATA& dst = Target(1, 1);
  Pix(under).Set(0, 0, 0xFF111111);
  Pix(over).Set(0, 0, 0xFF222222);
  BeginDrawQueue(false);
  DDBlt(dst, 0, 0, 1, 1, under, 0, 0, 0);
  // Level 5 gives the plain palette colour, so the result cannot be confused with either source. A
  // blit still waiting in the queue would cover it with 0x111111 at the flush.
  BltTint(dst, 0, 0, 1, 1, over, 0, 0, 0, palette, g_BlendTable, 4, 5);
  FlushDrawQueue();
  EXPECT_EQ(Pix(dst).Get(0, 0), 0xFF070809u);
  BeginDrawQueue(false);
  DDBlt(dst, 0, 0, 1, 1, under, 0, 0, 0);
  // Alpha 0 copies the source whole, so 0x222222 can only come from this call.
  BltAlpha(dst, 0, 0, 1, 1, over, 0, 0, 0, g_BlendTable, 0);
  FlushDrawQueue();
  EXPECT_EQ(Pix(dst).Get(0, 0), 0xFF222222u);
}

// The rectangle effects' quad takes the source's texture: a source without one
// (the back buffer while render to buffer is off) draws nothing, unlike the
// colour change, which reads the target's own pixels then.
TEST_F(PixelEffectTest, QuadEffectsFromASourceWithoutTextureDrawNothing) {
  ASSERT_TRUE(Start(kD3D32));
  std::array<PALETTEENTRY, 256> palette{};
  palette[4] = {7, 8, 9, 0};
  // Filled so that a draw which did read the back buffer would show: alpha 0 would copy 0x222222
  // into the target.
  Fill(BackBuffer, 0xFF222222);
  DDSURFACEDATA& dst = Target(1, 1);
  Pix(dst).Set(0, 0, 0xFF010203);
  EXPECT_TRUE(BltTint(dst, 0, 0, 1, 1, BackBuffer, 0, 0, 0, palette, g_BlendTable, 4, 5));
  EXPECT_TRUE(BltAlpha(dst, 0, 0, 1, 1, BackBuffer, 0, 0, 0, g_BlendTable, 0));
  EXPECT_EQ(Pix(dst).Get(0, 0), 0xFF010203u);
}

// --- The blend table file ------------------------------------------------------

class BlendTableTest : public testing::Test, protected EffectFixture {
 protected:
  void TearDown() override { Stop(); }
  static void WriteTable(const char* path, std::size_t size) {
    std::vector<BYTE> bytes(size);
    // i * 7 alone repeats every 256 bytes, since 256 * 7 is a multiple of 256. Adding i / 256
    // makes the rows differ: byte 0 is 0 but byte 256 is 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 256);
    ASSERT_TRUE(CreateDirectoryTree("bmp\\hbt"));
    ASSERT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size()));
  }
};

TEST_F(BlendTableTest, PathHasTheThemeInTwoDigits) {
  EXPECT_EQ(BlendTablePath(7), "bmp\\hbt\\hbt07.dat");
  EXPECT_EQ(BlendTablePath(23), "bmp\\hbt\\hbt23.dat");
}

TEST_F(BlendTableTest, DirectDrawReadsTheWholeFileOrTheStartOfIt) {
  ASSERT_TRUE(Start(kDD8));
  DDBLENDTABLE table{};
  WriteTable("bmp\\hbt\\hbt00.dat", 65536);
  ASSERT_TRUE(LoadBlendTable(table, "bmp\\hbt\\hbt00.dat"));
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 7);
  EXPECT_EQ(table[65535], static_cast<BYTE>(65535 * 7 + 255));
  // 0xEE marks the bytes that the three-byte file must not reach.
  table.fill(0xEE);
  WriteTable("bmp\\hbt\\hbt01.dat", 3);
  ASSERT_TRUE(LoadBlendTable(table, "bmp\\hbt\\hbt01.dat"));
  EXPECT_EQ(std::vector<BYTE>(table.begin(), table.begin() + 4), (std::vector<BYTE>{0, 7, 14, 0xEE}))
      << "a short file fills only the start";
  EXPECT_FALSE(LoadBlendTable(table, "bmp\\hbt\\hbt99.dat"));
  EXPECT_EQ(table[0], 0) << "a missing file leaves the table";
}

TEST_F(BlendTableTest, Direct3DReadsNothing) {
  ASSERT_TRUE(Start(kD3D32));
  WriteTable("bmp\\hbt\\hbt00.dat", 65536);
  // Byte 1 of the file is 7, so a zero in table[1] afterwards shows that the call returned true
  // without reading.
  DDBLENDTABLE table{};
  EXPECT_TRUE(LoadBlendTable(table, "bmp\\hbt\\hbt00.dat"));
  EXPECT_TRUE(LoadBlendTable(table, "bmp\\hbt\\hbt99.dat")) << "missing does not matter either";
  EXPECT_EQ(table[1], 0);
}

// --- Palette themes ------------------------------------------------------------

class PaletteThemeTest : public testing::Test, protected EffectFixture {
 protected:
  void TearDown() override {
    g_BlendTable.fill(0);
    Stop();
  }
  // Entry e of the palette image: red e, green 255 - e, blue 7e.
  static std::uint32_t Colour(int e) {
    // Red is the entry number itself, so no two entries share a colour and a shown colour tells
    // where it came from.
    return static_cast<std::uint32_t>(e) << 16 | static_cast<std::uint32_t>(255 - e) << 8 |
           static_cast<std::uint32_t>(e * 7 & 255);
  }
  static std::uint32_t Rgb(const PALETTEENTRY& p) {
    return static_cast<std::uint32_t>(p.peRed) << 16 | static_cast<std::uint32_t>(p.peGreen) << 8 | p.peBlue;
  }
  void WriteThemeFiles() {
    std::vector<std::uint32_t> colours;
    for (int e = 0; e < 256; ++e) colours.push_back(Colour(e));
    WriteTestBitmap(g_SurfaceInfo[0].strPath, MakePaletteImage(colours, 0));
    // Tables are written for themes 1 and 13 only; theme 7 stays without one for the failure test.
    std::vector<BYTE> table(65536, 0x42);
    ASSERT_TRUE(CreateDirectoryTree("bmp\\hbt"));
    for (const char* name : {"bmp\\hbt\\hbt01.dat", "bmp\\hbt\\hbt13.dat"})
      ASSERT_TRUE(WriteFileAtomic(name, table.data(), table.size()));
  }
  // Entry e of the palette after the theme, as entries of the image.
  std::vector<std::uint32_t> Shown(const std::array<PALETTEENTRY, 256>& palette, std::initializer_list<int> entries) {
    std::vector<std::uint32_t> out;
    for (int e : entries) out.push_back(Rgb(palette[static_cast<std::size_t>(e)]));
    return out;
  }
};

TEST_F(PaletteThemeTest, ThemesTurnOrRepeatTheGroupsAndShowThePalette) {
  ASSERT_TRUE(Start(kDD8));
  WriteThemeFiles();
  std::array<PALETTEENTRY, 256> saved{};
  ASSERT_TRUE(lpDDPalette);
  ASSERT_EQ(LoadHbtPalette(1, saved), 1);
  EXPECT_EQ(g_BlendTable[12345], 0x42);
  // A group is 16 entries, and 16..207 holds twelve. Each takes the colours of the next (16 shows
  // 32, 191 shows 207) and the last wraps to the first (192 shows 16). Entries 15 and 208 lie just
  // outside and stay.
  EXPECT_EQ(Shown(g_Palette, {15, 16, 191, 192, 207, 208}),
            (std::vector<std::uint32_t>{Colour(15), Colour(32), Colour(207), Colour(16), Colour(31), Colour(208)}))
      << "theme 1 turns entries 16..207 by one group";
  EXPECT_EQ(Shown(saved, {16, 207}), Shown(g_Palette, {16, 207}));
  EXPECT_EQ(Shown(g_CurrentPalette, {16, 207}), Shown(g_Palette, {16, 207}));
  std::array<PALETTEENTRY, 256> shown{};
  // Reads the palette object itself, since the arrays checked above could be right without the
  // display having been given the colours.
  lpDDPalette->GetEntries(0, 0, 256, shown.data());
  EXPECT_EQ(Shown(shown, {16, 207, 254}), (std::vector<std::uint32_t>{Colour(32), Colour(31), Colour(254)}))
      << "the themed palette is shown";

  // The theme starts from the image again: applied to the turned palette, entry 16 would show
  // colour 48 instead of 32.
  ASSERT_EQ(LoadHbtPalette(13, saved), 1);
  EXPECT_EQ(Shown(g_Palette, {16, 31, 48, 207, 208}),
            (std::vector<std::uint32_t>{Colour(32), Colour(47), Colour(32), Colour(47), Colour(208)}))
      << "theme 13 repeats entries 32..47 in every group";
}

TEST_F(PaletteThemeTest, AMissingTableOrPaletteFailsWithItsBoxAndOtherModesNeedNoTheme) {
  ASSERT_TRUE(Start(kDD8));
  WriteThemeFiles();
  std::array<PALETTEENTRY, 256> saved{};
  const struct {
    int theme;
    bool paletteGone;
    const char8_t* box;
  } cases[] = {
      {7, false, u8"bmp\\hbt\\hbt07.dat の読み込みに失敗！"},
      {1, true, u8"DDLoadPaletteFromFile失敗"},
  };
  // The order matters: the first case needs the palette image present so that only its table is
  // missing, the second then deletes the image while the table of theme 1 is there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme);
    if (c.paletteGone) {
      ASSERT_TRUE(DeleteFileA(g_SurfaceInfo[0].strPath));
    }
    // Captured anew for each case, so that one box's text cannot satisfy the other.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadHbtPalette(c.theme, saved), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(reinterpret_cast<const char*>(c.box)), std::string::npos) << err;
  }
  for (const TestBackEnd& mode : {kD3D32, kD3D16, kDD16, kDD32}) {
    ASSERT_TRUE(Start(mode));
    // Theme 7 has no table file, yet these modes succeed: of the modes tried here only the 8-bit
    // one depends on theme files.
    EXPECT_EQ(LoadHbtPalette(7, saved), 1) << DescribeBackEnd(mode);
  }
}

}  // namespace
