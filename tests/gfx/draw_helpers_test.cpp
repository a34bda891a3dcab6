// Frames, framed boxes, numbers and the distorted blits in every back end and
// depth, pixel for pixel; in Direct3D from a render target (the quad) and
// from a system-memory texture (the software loop).
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "gfx/draw_helpers.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using Grid = std::vector<std::vector<int>>;

RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

std::uint32_t Get(DDSURFACEDATA& s, int x, int y) {
  const RasterSurface& p = Pix(s);
  return p.Get(x, y) & (p.format == RasterFormat::X8R8G8B8 ? 0xFFFFFFu : ~0u);
}

// A distinct opaque raw pixel for n = 1..255 in every mode, and its number back.
std::uint32_t Opaque(int n) {
  if (!lpDTCon) return static_cast<std::uint32_t>(n);
  return g_DDInitParams.nBpp == 32 ? 0xFF000000u | static_cast<std::uint32_t>(n) << 8
                                   : 0x8000u | static_cast<std::uint32_t>(n);
}
int Number(std::uint32_t v) {
  if (!lpDTCon) return static_cast<int>(v & 0xFF);
  return static_cast<int>(g_DDInitParams.nBpp == 32 ? v >> 8 & 0xFF : v & 0xFF);
}

constexpr int kBackground = 250;
constexpr DWORD kFrameColor = 200;  // a palette number
constexpr int kFrameCell = -1;      // how a frame pixel shows in a grid

enum class Path { Quad, Software };

class DrawHelpersTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
    g_Palette[kFrameColor] = PALETTEENTRY{10, 20, 30, 0};
    if (!lpDTCon) g_dwTransmit = 7;
  }
  void TearDown() override {
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    StopTestBackEnd();
  }
  std::vector<Path> Paths() const {
    return GetParam().bDirect3D ? std::vector<Path>{Path::Quad, Path::Software} : std::vector<Path>{Path::Quad};
  }

  DDSURFACEDATA& Make(int w, int h, bool system = false) {
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_TRUE(
        DDCreateSurface(s, w, h, 0, system ? 1 : 0, system ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT, 0, 0));
    return s;
  }
  // Pixel (x, y) = Opaque(first + x + w * y).
  DDSURFACEDATA& MakeNumbered(int w, int h, Path path = Path::Quad, int first = 1) {
    DDSURFACEDATA& s = Make(w, h, path == Path::Software);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Pix(s).Set(x, y, Opaque(first + x + w * y));
    return s;
  }
  DDSURFACEDATA& MakeUniform(int w, int h, int n, Path path) {
    DDSURFACEDATA& s = Make(w, h, path == Path::Software);
    Fill(s, Opaque(n));
    return s;
  }
  DDSURFACEDATA& MakeTarget(int w, int h) {
    DDSURFACEDATA& s = Make(w, h);
    Fill(s, Opaque(kBackground));
    return s;
  }
  static void Fill(DDSURFACEDATA& s, std::uint32_t v) {
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) Pix(s).Set(x, y, v);
  }
  // The raw pixel a fill of the frame colour writes, taken from a fill of its own.
  std::uint32_t FrameValue() {
    DDSURFACEDATA& probe = Make(1, 1);
    DDFillRect(probe, 0, 0, 1, 1, kFrameColor);
    return Get(probe, 0, 0);
  }
  // Source numbers, 0 for the background, kFrameCell for the frame colour.
  Grid Cells(DDSURFACEDATA& s) {
    const std::uint32_t frame = FrameValue();
    Grid out(static_cast<std::size_t>(s.nHeight));
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) {
        const std::uint32_t v = Get(s, x, y);
        out[y].push_back(v == frame ? kFrameCell : Number(v) == kBackground ? 0 : Number(v));
      }
    return out;
  }
  std::vector<int> Row(DDSURFACEDATA& s, int y) { return Cells(s)[static_cast<std::size_t>(y)]; }

  ScopedGameFolder folder;
  std::list<DDSURFACEDATA> made;
};

INSTANTIATE_TEST_SUITE_P(Modes, DrawHelpersTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

constexpr int F = kFrameCell;

// Top, bottom, left and right edges; a thickness of half the height or more
// fills the rectangle; edges outside the surface are cut off.
TEST_P(DrawHelpersTest, FrameOutlinesTheRectangle) {
  struct Case {
    int x, y, w, h, t;
    Grid want;
  } cases[] = {
      {1, 1, 4, 3, 1, {{0, 0, 0, 0, 0}, {0, F, F, F, F}, {0, F, 0, 0, F}, {0, F, F, F, F}}},
      {0, 0, 5, 4, 2, {{F, F, F, F, F}, {F, F, F, F, F}, {F, F, F, F, F}, {F, F, F, F, F}}},
      {-1, -1, 4, 4, 1, {{0, 0, F, 0, 0}, {0, 0, F, 0, 0}, {F, F, F, 0, 0}, {0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    DDSURFACEDATA& dst = MakeTarget(5, 4);
    DDFrame(dst, c.x, c.y, c.w, c.h, c.t, kFrameColor);
    EXPECT_EQ(Cells(dst), c.want) << "frame " << c.x << "," << c.y << " " << c.w << "x" << c.h << " t " << c.t;
  }
}

// A frame drawn inside a caller's fill batch joins it: the caller's earlier
// fills are not discarded.
TEST_P(DrawHelpersTest, FrameInsideACallersBatchKeepsTheCallersFills) {
  DDSURFACEDATA& dst = MakeTarget(5, 1);
  DDBeginFillBatch();
  DDFillRect(dst, 4, 0, 1, 1, kFrameColor);
  DDFrame(dst, 0, 0, 2, 1, 1, kFrameColor);
  DDEndFillBatch();
  EXPECT_EQ(Row(dst, 0), (std::vector<int>{F, F, 0, 0, F}));
}

// The picture comes from the source's top-left corner; the frame lies
// around it, outside the box.
TEST_P(DrawHelpersTest, FramedBoxFramesTheSourcesCorner) {
  for (Path path : Paths()) {
    DDSURFACEDATA& src = MakeNumbered(4, 4, path);
    DDSURFACEDATA& dst = MakeTarget(5, 5);
    DDFramedBox(dst, 2, 2, 2, 2, src, 1, kFrameColor);
    const Grid want = {{0, 0, 0, 0, 0}, {0, F, F, F, F}, {0, F, 1, 2, F}, {0, F, 5, 6, F}, {0, F, F, F, F}};
    EXPECT_EQ(Cells(dst), want) << (path == Path::Software ? "software" : "quad");
  }
}

// Digit d is the strip's cell d; padding on the left for the minimum digits,
// halved when centred; ten digits for the largest value; a negative value
// draws as 0.
TEST_P(DrawHelpersTest, NumbersFromTheDigitStrip) {
  struct Case {
    int value, minimum, centre, digitWidth;
    std::vector<int> want;  // strip numbers: digit d of width 1 is d + 1
  } cases[] = {
      {0, 1, 0, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {7, 3, 0, 1, {0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {7, 3, 1, 1, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {42, 1, 0, 1, {5, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2147483647, 0, 0, 1, {3, 2, 5, 8, 5, 9, 4, 7, 5, 8, 0, 0}},
      {-5, 2, 0, 1, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Two-pixel digits: digit 3 is strip columns 6 and 7, digit 5 columns 10 and 11.
      {35, 1, 0, 2, {7, 8, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}},
      {5, 3, 1, 2, {0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (Path path : Paths())
    for (const Case& c : cases) {
      DDSURFACEDATA& strip = MakeNumbered(10 * c.digitWidth, 1, path);
      DDSURFACEDATA& dst = MakeTarget(12, 1);
      DDDrawNumber(dst, 0, 0, c.digitWidth, 1, strip, 0, 0, 0, c.value, c.minimum, c.centre);
      EXPECT_EQ(Row(dst, 0), c.want) << "value " << c.value << " minimum " << c.minimum << " centre " << c.centre
                                     << (path == Path::Software ? " software" : "");
    }
}

// A 4 x 4 image at (2, 2) of an 8 x 8 target, frequency 1: the angle grows by
// 360 / 4 = 90 degrees before each column, so the columns move by trunc(2 sin
// 90), trunc(2 sin 180), trunc(2 sin 270), trunc(2 sin 360) = 2, 0, -2, 0.
TEST_P(DrawHelpersTest, WaveMovesEachBandAlongTheSine) {
  for (Path path : Paths()) {
    DDSURFACEDATA& src = MakeNumbered(4, 4, path);
    DDSURFACEDATA& columns = MakeTarget(8, 8);
    DDWaveBlt(columns, 2, 2, 4, 4, 1, 2.0, 0, 1, src, 0, 0, 0, true);
    const Grid wantColumns = {{0, 0, 0, 0, 3, 0, 0, 0},  {0, 0, 0, 0, 7, 0, 0, 0},   {0, 0, 0, 2, 11, 4, 0, 0},
                              {0, 0, 0, 6, 15, 8, 0, 0}, {0, 0, 1, 10, 0, 12, 0, 0}, {0, 0, 5, 14, 0, 16, 0, 0},
                              {0, 0, 9, 0, 0, 0, 0, 0},  {0, 0, 13, 0, 0, 0, 0, 0}};
    EXPECT_EQ(Cells(columns), wantColumns) << (path == Path::Software ? "software" : "quad");
    DDSURFACEDATA& rows = MakeTarget(8, 4);
    DDWaveBlt(rows, 2, 0, 4, 4, 1, 2.0, 0, 1, src, 0, 0, 0, false);
    const Grid wantRows = {
        {0, 0, 0, 0, 1, 2, 3, 4}, {0, 0, 5, 6, 7, 8, 0, 0}, {9, 10, 11, 12, 0, 0, 0, 0}, {0, 0, 13, 14, 15, 16, 0, 0}};
    EXPECT_EQ(Cells(rows), wantRows) << (path == Path::Software ? "software" : "quad");
  }
}

// Bands of three: the step is 360 / 4 x 3 = 270 degrees, the last band is
// what is left; amplitude 0 is a plain copy; strip 0 or an empty image draws
// nothing.
TEST_P(DrawHelpersTest, WaveBandsAmplitudeZeroAndNothingToDraw) {
  DDSURFACEDATA& src = MakeNumbered(4, 2);
  DDSURFACEDATA& wide = MakeTarget(4, 6);
  DDWaveBlt(wide, 0, 2, 4, 2, 1, 2.0, 0, 3, src, 0, 0, 0, true);
  EXPECT_EQ(Cells(wide), (Grid{{1, 2, 3, 0}, {5, 6, 7, 0}, {0, 0, 0, 4}, {0, 0, 0, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
  DDSURFACEDATA& flat = MakeTarget(4, 2);
  DDWaveBlt(flat, 0, 0, 4, 2, 7, 0.0, 13, 1, src, 0, 0, 0, true);
  EXPECT_EQ(Cells(flat), (Grid{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  struct Empty {
    int w, h, strip;
  } empties[] = {{4, 2, 0}, {4, 2, -1}, {0, 2, 1}, {4, 0, 1}, {-3, 2, 1}};
  for (const Empty& e : empties) {
    DDSURFACEDATA& none = MakeTarget(4, 2);
    DDWaveBlt(none, 0, 0, e.w, e.h, 1, 2.0, 0, e.strip, src, 0, 0, 0, true);
    EXPECT_EQ(Cells(none), (Grid{{0, 0, 0, 0}, {0, 0, 0, 0}})) << e.w << "x" << e.h << " strip " << e.strip;
  }
}

// Past 360 pixels the angle step is below one degree and must not round to
// 0: column 179 of 720 is at 90 degrees and moves by the full amplitude.
TEST_P(DrawHelpersTest, WaveWiderThan360PixelsStillWaves) {
  DDSURFACEDATA& src = MakeUniform(720, 1, 9, Path::Quad);
  DDSURFACEDATA& dst = MakeTarget(720, 21);
  DDWaveBlt(dst, 0, 10, 720, 1, 1, 10.0, 0, 1, src, 0, 0, 0, true);
  EXPECT_EQ(Number(Get(dst, 179, 20)), 9) << "sin 90 x 10";
  EXPECT_EQ(Number(Get(dst, 539, 0)), 9) << "sin 270 x 10";
  EXPECT_EQ(Number(Get(dst, 0, 10)), 9) << "sin 0.5 x 10 truncates to 0";
}

// Whole stripes only: odd ones move by -shift, even ones by +shift; stripe 0
// is a plain blit; a stripe wider than the image draws nothing.
TEST_P(DrawHelpersTest, StripesShiftApart) {
  for (Path path : Paths()) {
    DDSURFACEDATA& src = MakeNumbered(5, 1, path);
    DDSURFACEDATA& columns = MakeTarget(5, 3);
    DDStripeShiftBlt(columns, 0, 1, 5, 1, 2, 1, src, 0, 0, 0, true);
    EXPECT_EQ(Cells(columns), (Grid{{0, 0, 3, 4, 0}, {0, 0, 0, 0, 0}, {1, 2, 0, 0, 0}}))
        << (path == Path::Software ? "software" : "quad");
    DDSURFACEDATA& tall = MakeNumbered(1, 5, path, 20);
    DDSURFACEDATA& rows = MakeTarget(3, 5);
    DDStripeShiftBlt(rows, 1, 0, 1, 5, 2, 1, tall, 0, 0, 0, false);
    EXPECT_EQ(Cells(rows), (Grid{{0, 0, 20}, {0, 0, 21}, {22, 0, 0}, {23, 0, 0}, {0, 0, 0}}))
        << (path == Path::Software ? "software" : "quad");
  }
  DDSURFACEDATA& src = MakeNumbered(3, 1);
  DDSURFACEDATA& plain = MakeTarget(3, 3);
  DDStripeShiftBlt(plain, 0, 1, 3, 1, 0, 1, src, 0, 0, 0, true);
  EXPECT_EQ(Cells(plain), (Grid{{0, 0, 0}, {1, 2, 3}, {0, 0, 0}}));
  DDSURFACEDATA& none = MakeTarget(3, 3);
  DDStripeShiftBlt(none, 0, 1, 3, 1, 4, 1, src, 0, 0, 0, true);
  EXPECT_EQ(Cells(none), (Grid{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

// Width 64: the inset rises 0..31 and falls back, the face changes at each
// narrowest step; a negative counter runs the same wave; a length below 2
// and modes other than 0 and 1 draw nothing.
TEST_P(DrawHelpersTest, ZigzagInsetAndFaceFollowTheCounter) {
  constexpr int kA = 1, kB = 2;
  struct Case {
    int counter, inset, face;
  } cases[] = {{0, 0, kA},   {31, 31, kA}, {32, 31, kB},  {63, 0, kB}, {64, 0, kB},
               {95, 31, kB}, {96, 31, kA}, {-32, 31, kB}, {-1, 1, kA}};
  for (Path path : Paths()) {
    DDSURFACEDATA& a = MakeUniform(8, 1, kA, path);
    DDSURFACEDATA& b = MakeUniform(8, 1, kB, path);
    for (const Case& c : cases) {
      DDSURFACEDATA& dst = MakeTarget(64, 1);
      DDZigzagBlt(dst, 0, 0, 64, 1, a, 0, 0, b, 0, 0, 8, 1, 0, c.counter, 0);
      std::vector<int> want(64, 0);
      for (int x = c.inset; x < 64 - c.inset; ++x) want[x] = c.face;
      EXPECT_EQ(Row(dst, 0), want) << "counter " << c.counter << (path == Path::Software ? " software" : "");
    }
    DDSURFACEDATA& down = MakeTarget(1, 4);
    DDZigzagBlt(down, 0, 0, 1, 4, a, 0, 0, b, 0, 0, 1, 1, 0, 1, 1);
    EXPECT_EQ(Cells(down), (Grid{{0}, {kA}, {kA}, {0}})) << "mode 1 narrows the height";
    for (const auto& [w, mode] : {std::pair{1, 0}, std::pair{0, 0}, std::pair{4, 2}, std::pair{4, -1}}) {
      DDSURFACEDATA& none = MakeTarget(4, 1);
      DDZigzagBlt(none, 0, 0, w, 1, a, 0, 0, b, 0, 0, 1, 1, 0, 5, mode);
      EXPECT_EQ(Row(none, 0), (std::vector<int>{0, 0, 0, 0})) << "w " << w << " mode " << mode;
    }
  }
}

// Each quarter moves gap pixels outward from the centre.
TEST_P(DrawHelpersTest, SplitMovesTheQuartersApart) {
  for (Path path : Paths()) {
    DDSURFACEDATA& src = MakeNumbered(4, 4, path);
    DDSURFACEDATA& dst = MakeTarget(8, 8);
    DDSplitBlt(dst, 2, 2, 4, 4, src, 0, 0, 1, 0);
    const Grid want = {{0, 0, 0, 0, 0, 0, 0, 0},     {0, 1, 2, 0, 0, 3, 4, 0}, {0, 5, 6, 0, 0, 7, 8, 0},
                       {0, 0, 0, 0, 0, 0, 0, 0},     {0, 0, 0, 0, 0, 0, 0, 0}, {0, 9, 10, 0, 0, 11, 12, 0},
                       {0, 13, 14, 0, 0, 15, 16, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(Cells(dst), want) << (path == Path::Software ? "software" : "quad");
  }
}

}  // namespace
