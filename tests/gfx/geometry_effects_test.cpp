// The round window, the lens and the turned rectangle in every back end and
// depth: which destination pixels each draws and which source pixel each
// shows, the transparency rule of each mode, the full-screen 16-bit back
// buffer's own format, and both paths of the rotation.
#include "gfx/geometry_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

constexpr int kBackground = 250;
constexpr std::uint32_t kDDTransmit = 7;

// A distinct opaque raw pixel for n = 1..255 in every mode, and back.
std::uint32_t Opaque(int n) {
  if (!lpDTCon) return static_cast<std::uint32_t>(n);
  return g_DDInitParams.nBpp == 32 ? 0xFF000000u | static_cast<std::uint32_t>(n) << 8
                                   : 0x8000u | static_cast<std::uint32_t>(n);
}
int Number(std::uint32_t raw) {
  if (!lpDTCon) return static_cast<int>(raw & 0xFF);
  return static_cast<int>(g_DDInitParams.nBpp == 32 ? raw >> 8 & 0xFF : raw & 0xFF);
}

using Picture = std::vector<std::vector<int>>;  // [y][x] source numbers, 0 for the background

class GeometryTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
    if (!lpDTCon) g_dwTransmit = kDDTransmit;
  }
  void TearDown() override {
    for (DDSURFACEDATA& s : made) DDReleaseSurface(&s);
    StopTestBackEnd();
  }
  bool D3D() const { return GetParam().bDirect3D; }
  int Bpp() const { return GetParam().nBpp; }

  DDSURFACEDATA& Make(int w, int h, bool system = false) {
    DDSURFACEDATA& s = made.emplace_back();
    EXPECT_TRUE(
        DDCreateSurface(s, w, h, 0, system ? 1 : 0, system ? DTMEMORYTYPE_SYSTEM : DTMEMORYTYPE_VIDEO_RT, 0, 0));
    return s;
  }
  // Pixel (x, y) is number 1 + x + w * y (so w * h stays below 250).
  DDSURFACEDATA& MakeNumbered(int w, int h, bool system = false) {
    DDSURFACEDATA& s = Make(w, h, system);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Pix(s).Set(x, y, Opaque(1 + x + w * y));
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
  static Picture Read(DDSURFACEDATA& s) {
    Picture p(static_cast<std::size_t>(s.nHeight), std::vector<int>(static_cast<std::size_t>(s.nWidth)));
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) {
        const int n = Number(Pix(s).Get(x, y));
        p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = n == kBackground ? 0 : n;
      }
    return p;
  }
  static Picture Blank(int w, int h) {
    return Picture(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w)));
  }

  ScopedGameFolder folder;
  std::list<DDSURFACEDATA> made;
};

INSTANTIATE_TEST_SUITE_P(Modes, GeometryTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

std::vector<TestBackEnd> Direct3DModes() {
  std::vector<TestBackEnd> modes;
  for (const TestBackEnd& m : AllTestBackEnds())
    if (m.bDirect3D) modes.push_back(m);
  return modes;
}

// --- Circle ---------------------------------------------------------------------

// Rows cy + offset drawn over columns cx + from .. cx + to - 1, each showing
// the source at the same offset from the source centre.
struct CircleRow {
  int offset, from, to;
};

TEST_P(GeometryTest, CircleDrawsBandsAsWideAsTheDisc) {
  struct Case {
    const char* what;
    int hw, hh, r, step, scx, scy;
    std::vector<CircleRow> rows;
  } cases[] = {
      {"radius 2: the widest row is capped at r - 1", 99, 99, 2, 1, 7, 7, {{-1, -1, 1}, {0, -1, 1}, {1, -1, 1}}},
      {"radius 1 draws nothing", 99, 99, 1, 1, 7, 7, {}},
      {"half height 0 draws nothing", 99, 0, 3, 1, 7, 7, {}},
      {"the half width clips the source columns",
       1,
       99,
       3,
       1,
       7,
       7,
       {{-2, -1, 1}, {-1, -1, 1}, {0, -1, 1}, {1, -1, 1}, {2, -1, 1}}},
      {"another source centre", 99, 99, 2, 1, 4, 5, {{-1, -1, 1}, {0, -1, 1}, {1, -1, 1}}},
      // Bands at 2 (through 4), -2 (through 0) and -6 (through -4).
      {"bands of four rows",
       99,
       99,
       6,
       4,
       7,
       7,
       {{-6, -4, 4},
        {-5, -4, 4},
        {-4, -4, 4},
        {-3, -4, 4},
        {-2, -5, 5},
        {-1, -5, 5},
        {0, -5, 5},
        {1, -5, 5},
        {2, -4, 4},
        {3, -4, 4},
        {4, -4, 4},
        {5, -4, 4}}},
      {"no row offset -2 or lower past half height 1", 99, 1, 3, 1, 7, 7, {{-1, -2, 2}, {0, -2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DDSURFACEDATA& src = MakeNumbered(15, 15);
    DDSURFACEDATA& dst = MakeTarget(15, 15);
    const int cx = 7, cy = 7;
    BltCircle(dst, cx, cy, c.hw, c.hh, c.r, c.step, src, c.scx, c.scy, 0);
    Picture expected = Blank(15, 15);
    for (const CircleRow& row : c.rows)
      for (int i = row.from; i < row.to; ++i)
        expected[static_cast<std::size_t>(cy + row.offset)][static_cast<std::size_t>(cx + i)] =
            1 + (c.scx + i) + 15 * (c.scy + row.offset);
    EXPECT_EQ(Read(dst), expected);
    EXPECT_FALSE(g_DrawQueue.bOn) << "the queue is closed again";
  }
}

// Bands of step rows are moved inside the half height: with step 4, radius 10
// and half height 5 the bands start at 1, -3 and -5, and nothing lies outside.
TEST_P(GeometryTest, CircleBandsStayInsideTheHalfHeight) {
  DDSURFACEDATA& src = MakeNumbered(15, 15);
  DDSURFACEDATA& dst = MakeTarget(15, 15);
  BltCircle(dst, 7, 7, 99, 5, 10, 4, src, 7, 7, 0);
  const Picture p = Read(dst);
  std::set<int> rows;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x)
      if (p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) rows.insert(y - 7);
  EXPECT_EQ(rows, (std::set<int>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}));
}

// Inside a caller's open queue the circle's own bracket only nests: what the
// caller collected before is still drawn, beneath the circle.
TEST_P(GeometryTest, CircleInsideAnOpenQueueKeepsWhatTheCallerCollected) {
  DDSURFACEDATA& src = MakeNumbered(15, 15);
  DDSURFACEDATA& dst = MakeTarget(15, 15);
  BeginDrawQueue(false);
  DDBlt(dst, 0, 6, 15, 3, src, 0, 0, 0);  // rows 0..2 of the source at rows 6..8
  BltCircle(dst, 7, 7, 99, 99, 2, 1, src, 7, 7, 0);
  FlushDrawQueue();
  const Picture p = Read(dst);
  EXPECT_EQ(p[6][0], 1) << "the caller's blit";
  EXPECT_EQ(p[7][6], 1 + 6 + 15 * 7) << "the circle over it";
  EXPECT_EQ(p[8][14], 1 + 14 + 15 * 2);
  EXPECT_FALSE(g_DrawQueue.bOn);
}

// --- Lens -----------------------------------------------------------------------

TEST_P(GeometryTest, LensWithoutDepthShowsTheCentreExceptOnTheRim) {
  DDSURFACEDATA& src = MakeNumbered(15, 15);
  DDSURFACEDATA& dst = MakeTarget(15, 15);
  ASSERT_TRUE(BltLens(dst, 7, 7, 3, 0, src, 7, 7, 0, 0));
  Picture expected = Blank(15, 15);
  for (int n = -3; n <= 3; ++n)
    for (int i = -3; i <= 3; ++i) {
      const int d2 = i * i + n * n;
      if (d2 > 9) continue;
      const int x = 7 + i, y = 7 + n;
      // At the rim the lens is flat: the pixel keeps its own position.
      expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = d2 == 9 ? 1 + x + 15 * y : 1 + 7 + 15 * 7;
    }
  EXPECT_EQ(Read(dst), expected);
}

// Radius 4, depth 2: R = 4; column offsets -4..4 of the middle row read
// round(i * 2 / sqrt(16 - i²)) with 0.5 added before truncating toward zero,
// so -1 and -2 come out as 0, not -1.
TEST_P(GeometryTest, LensMagnifiesTheMiddleRowAsTheFixedRoundingGives) {
  DDSURFACEDATA& src = MakeNumbered(15, 15);
  DDSURFACEDATA& dst = MakeTarget(15, 15);
  ASSERT_TRUE(BltLens(dst, 7, 7, 4, 2, src, 7, 7, 0, 0));
  const int sourceOffsets[] = {-4, -1, 0, 0, 0, 1, 1, 2, 4};
  const Picture p = Read(dst);
  for (int i = -4; i <= 4; ++i)
    EXPECT_EQ(p[7][static_cast<std::size_t>(7 + i)], 1 + 7 + sourceOffsets[i + 4] + 15 * 7) << "offset " << i;
}

// Every pixel of the disc, one by one as the rule reads: the lens shares one
// quotient between the offsets i and -i of a row, which must not change a
// single pixel, however the surfaces clip it.
TEST_P(GeometryTest, LensReadsWhatThePerPixelRuleGivesEverywhere) {
  struct Case {
    int cx, cy, r, v, scx, scy;
  } cases[] = {{7, 7, 7, 3, 7, 7}, {7, 7, 9, 1, 6, 8}, {2, 12, 6, 5, 7, 7}, {14, 0, 8, 2, 3, 11}, {-3, 7, 6, 2, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " r " << c.r << " v " << c.v);
    DDSURFACEDATA& src = MakeNumbered(15, 15);
    DDSURFACEDATA& dst = MakeTarget(15, 15);
    ASSERT_TRUE(BltLens(dst, c.cx, c.cy, c.r, c.v, src, c.scx, c.scy, 0, 0));
    const long long R = static_cast<long long>(std::sqrt(static_cast<double>(c.r * c.r + c.v * c.v)));
    Picture expected = Blank(15, 15);
    for (int n = -c.r; n <= c.r; ++n)
      for (int i = -c.r; i <= c.r; ++i) {
        const int x = c.cx + i, y = c.cy + n, d2 = i * i + n * n;
        if (x < 0 || y < 0 || x >= 15 || y >= 15 || d2 > c.r * c.r) continue;
        const double z = std::sqrt(static_cast<double>(R * R - d2));
        const int si = z != 0 ? static_cast<int>(i * c.v / z + 0.5) : i;
        const int sn = z != 0 ? static_cast<int>(n * c.v / z + 0.5) : n;
        const int sx = c.scx + si, sy = c.scy + sn;
        if (sx >= 0 && sy >= 0 && sx < 15 && sy < 15)
          expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 1 + sx + 15 * sy;
      }
    EXPECT_EQ(Read(dst), expected);
  }
}

TEST_P(GeometryTest, FlatOrNegativeLensesDrawNothing) {
  DDSURFACEDATA& src = MakeNumbered(15, 15);
  DDSURFACEDATA& dst = MakeTarget(15, 15);
  struct Case {
    int r, v;
  } cases[] = {{0, 0}, {-1, 2}, {3, -1}, {2, 2}, {3, 5}};  // r² < 2v + 1 is flat
  for (const Case& c : cases) EXPECT_FALSE(BltLens(dst, 7, 7, c.r, c.v, src, 7, 7, 0, 0)) << c.r << ", " << c.v;
  EXPECT_TRUE(BltLens(dst, 7, 7, 3, 3, src, 7, 7, 0, 0)) << "r² = 2v + 3 is not flat";
  DDSURFACEDATA none;
  EXPECT_FALSE(BltLens(dst, 7, 7, 3, 1, none, 7, 7, 0, 0)) << "a failed lock";
}

// The lens clips at the destination's edges and reads nothing past the source's.
TEST_P(GeometryTest, LensClipsBothSurfaces) {
  DDSURFACEDATA& src = MakeNumbered(5, 5);
  DDSURFACEDATA& dst = MakeTarget(6, 6);
  ASSERT_TRUE(BltLens(dst, 0, 0, 3, 0, src, 4, 4, 0, 0));
  const Picture p = Read(dst);
  EXPECT_EQ(p[0][0], 1 + 4 + 5 * 4) << "the source centre";
  EXPECT_EQ(p[0][3], 0) << "rim pixel (3, 0) reads (7, 4), outside the source";
  EXPECT_EQ(p[4][0], 0) << "outside the lens";
}

// What a transparent source pixel at the lens centre does, by mode.
TEST_P(GeometryTest, LensTransparencyFollowsTheMode) {
  DDSURFACEDATA& src = MakeNumbered(9, 9);
  const std::uint32_t clear = D3D() ? 0u : kDDTransmit;
  Pix(src).Set(4, 4, clear);
  struct Case {
    int key, clearOutside;
    bool centreWritten;  // the transparent pixel
    bool cornerCleared;  // (0, 0) of the square, outside the lens
  };
  const Case ddCase{0, 1, false, false}, d3d32[] = {{0, 0, false, false}, {0, 1, true, true}},
                                         d3d16[] = {{0, 1, true, false}, {1, 1, false, false}};
  std::vector<Case> cases;
  if (!D3D())
    cases = {ddCase, {1, 0, false, false}};
  else if (Bpp() == 32)
    cases.assign(std::begin(d3d32), std::end(d3d32));
  else
    cases.assign(std::begin(d3d16), std::end(d3d16));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", clear outside " << c.clearOutside);
    DDSURFACEDATA& dst = MakeTarget(9, 9);
    ASSERT_TRUE(BltLens(dst, 4, 4, 3, 0, src, 4, 4, c.key, c.clearOutside));
    EXPECT_EQ(Pix(dst).Get(4, 4), c.centreWritten ? clear : Opaque(kBackground));
    EXPECT_EQ(Pix(dst).Get(1, 1), c.cornerCleared ? 0u : Opaque(kBackground));
    EXPECT_EQ(Pix(dst).Get(4, 1), Opaque(1 + 4 + 9 * 1)) << "the rim keeps its own pixel";
  }
}

// --- Rotation -------------------------------------------------------------------

TEST(RotationFixedPointTest, FixedPointSineAndCosineTruncateTowardZero) {
  struct Case {
    int angle, S, C;
  } cases[] = {{0, 0, 1024}, {30, 511, 886}, {90, 1024, 0}, {-90, -1024, 0}, {180, 0, -1024}, {-30, -511, 886}};
  for (const Case& c : cases) {
    const DDRotation r = DDRotationOf(c.angle);
    EXPECT_EQ(r.S, c.S) << c.angle;
    EXPECT_EQ(r.C, c.C) << c.angle;
  }
}

// The software path: DirectDraw always, Direct3D from a system-memory source.
TEST_P(GeometryTest, RotationInSoftwarePutsThePivotOnTheDestinationPoint) {
  struct Case {
    int angle, w, h, pcx, pcy, sx, sy;
    // The destination pixel (dx + a, dy + b) shows the rectangle's (u, v).
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> shows;
    int drawn;  // pixels written
  } cases[] = {
      {0, 4, 3, 2, 1, 1, 1, {{{-2, -1}, {0, 0}}, {{1, 1}, {3, 2}}, {{0, 0}, {2, 1}}}, 12},
      // A clockwise quarter turn: the top row ends up in the right column.
      {90, 3, 3, 1, 1, 0, 0, {{{1, -1}, {0, 0}}, {{1, 1}, {2, 0}}, {{-1, -1}, {0, 2}}, {{0, 0}, {1, 1}}}, 9},
      {180, 3, 2, 1, 1, 2, 0, {{{1, 1}, {0, 0}}, {{-1, 1}, {2, 0}}, {{1, 0}, {0, 1}}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    DDSURFACEDATA& src = MakeNumbered(6, 5, true);
    DDSURFACEDATA& dst = MakeTarget(12, 12);
    const int dx = 6, dy = 6;
    ASSERT_TRUE(BltRotate(dst, dx, dy, c.w, c.h, c.pcx, c.pcy, c.angle, src, c.sx, c.sy, 0));
    const Picture p = Read(dst);
    for (const auto& [at, uv] : c.shows)
      EXPECT_EQ(p[static_cast<std::size_t>(dy + at.second)][static_cast<std::size_t>(dx + at.first)],
                1 + c.sx + uv.first + 6 * (c.sy + uv.second))
          << at.first << "," << at.second;
    int drawn = 0;
    for (const auto& row : p)
      for (int n : row) drawn += n != 0;
    EXPECT_EQ(drawn, c.drawn);
  }
}

// Only with the colour-key flag 1 is a transparent source pixel skipped; in
// Direct3D that is the alpha rule, not a compare with g_dwTransmit.
TEST_P(GeometryTest, RotationSkipsTransparentPixelsOnlyWhenKeyed) {
  if (D3D()) g_dwTransmit = Bpp() == 16 ? 0x801Fu : 0u;  // the 16-bit loader's opaque key pixel
  const std::uint32_t clear = D3D() ? (Bpp() == 16 ? 0x0000u : 0x00123456u) : kDDTransmit;
  for (int key : {0, 1, 2}) {
    SCOPED_TRACE(key);
    DDSURFACEDATA& src = MakeNumbered(3, 3, true);
    Pix(src).Set(1, 1, clear);
    if (D3D() && Bpp() == 16) Pix(src).Set(0, 0, 0x2000u);  // bit 13 alone is opaque
    DDSURFACEDATA& dst = MakeTarget(8, 8);
    ASSERT_TRUE(BltRotate(dst, 4, 4, 3, 3, 1, 1, 0, src, 0, 0, key));
    EXPECT_EQ(Pix(dst).Get(4, 4), key == 1 ? Opaque(kBackground) : clear);
    if (D3D() && Bpp() == 16) {
      EXPECT_EQ(Pix(dst).Get(3, 3), 0x2000u);
    }
  }
}

TEST_P(GeometryTest, RotationOfAFailedLockIsFalse) {
  DDSURFACEDATA& dst = MakeTarget(8, 8);
  DDSURFACEDATA none;
  DDAllocSurfaceParts(none);
  EXPECT_EQ(BltRotate(dst, 4, 4, 3, 3, 1, 1, 0, none, 0, 0, 0), D3D()) << "Direct3D: a missing source draws nothing";
  DDReleaseSurface(&none);
}

// --- Direct3D only ----------------------------------------------------------------

class D3DGeometryTest : public GeometryTest {};
INSTANTIATE_TEST_SUITE_P(Direct3D, D3DGeometryTest, testing::ValuesIn(Direct3DModes()), BackEndName());

// With the centre pivot every caller passes, the quad turns the rectangle
// about the point between its middle pixels, the loop about the pixel at the
// pivot: unturned both agree, at quarter turns the loop's picture lies one
// pixel further along the turn.
TEST_P(D3DGeometryTest, RotationPathsDifferOnlyByThePivotPixel) {
  struct Case {
    int angle, shiftX, shiftY;
  } cases[] = {{0, 0, 0}, {90, 1, 0}, {180, 1, 1}, {270, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    DDSURFACEDATA& quadSource = MakeNumbered(6, 6);
    DDSURFACEDATA& loopSource = MakeNumbered(6, 6, true);
    DDSURFACEDATA& viaQuad = MakeTarget(12, 12);
    DDSURFACEDATA& viaLoop = MakeTarget(12, 12);
    ASSERT_TRUE(BltRotate(viaQuad, 6, 6, 4, 4, 2, 2, c.angle, quadSource, 1, 1, 0));
    ASSERT_TRUE(BltRotate(viaLoop, 6, 6, 4, 4, 2, 2, c.angle, loopSource, 1, 1, 0));
    const Picture quad = Read(viaQuad);
    Picture moved = Blank(12, 12);
    for (int y = 0; y + c.shiftY < 12; ++y)
      for (int x = 0; x + c.shiftX < 12; ++x)
        moved[static_cast<std::size_t>(y + c.shiftY)][static_cast<std::size_t>(x + c.shiftX)] =
            quad[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    EXPECT_EQ(Read(viaLoop), moved);
    EXPECT_EQ(quad[4][4], c.angle == 0 ? 8 : c.angle == 90 ? 26 : c.angle == 180 ? 29 : 11) << "the top-left";
  }
}

// The quad draws with the stored draw colour and colour operation.
TEST_P(D3DGeometryTest, RotationQuadUsesTheStoredDrawState) {
  DDSURFACEDATA& src = Make(4, 4);
  Fill(src, Bpp() == 32 ? 0xFFC86432u : 0xFFFFu);
  DDSURFACEDATA& dst = MakeTarget(8, 8);
  DDSetDrawColor(0xFF808080u);
  ASSERT_TRUE(BltRotate(dst, 4, 4, 4, 4, 2, 2, 0, src, 0, 0, 0));
  DDResetDrawColor();
  // Each channel times 128 / 255, rounded: (200, 100, 50) -> (100, 50, 25); 31 -> 16.
  EXPECT_EQ(Pix(dst).Get(4, 4), Bpp() == 32 ? 0xFF643219u : 0xC210u);
}

// In 16-bit full screen the back buffer is R5G6B5 under A1R5G5B5 textures:
// the software paths write its own format, green doubled.
class GeometryFullScreen16Test : public GeometryTest {};
INSTANTIATE_TEST_SUITE_P(Direct3D16, GeometryFullScreen16Test, testing::Values(TestBackEnd{true, 16, 0}),
                         BackEndName());

TEST_P(GeometryFullScreen16Test, SoftwarePathsWriteTheBackBufferFormat) {
  const std::uint32_t texel = 0x8000u | 3u << 10 | 5u << 5 | 7u, expected = 3u << 11 | 10u << 5 | 7u;
  DDSURFACEDATA& src = Make(8, 8, true);
  Fill(src, texel);
  Fill(BackBuffer, 0);
  ASSERT_TRUE(BltRotate(BackBuffer, 10, 10, 4, 4, 2, 2, 0, src, 0, 0, 0));
  EXPECT_EQ(Pix(BackBuffer).Get(10, 10), expected);
  ASSERT_TRUE(BltLens(BackBuffer, 30, 30, 3, 1, src, 4, 4, 0, 0));
  EXPECT_EQ(Pix(BackBuffer).Get(30, 30), expected);
  DDSURFACEDATA& texture = Make(8, 8);
  ASSERT_TRUE(BltLens(texture, 4, 4, 3, 1, src, 4, 4, 0, 0));
  EXPECT_EQ(Pix(texture).Get(4, 4), texel) << "textures keep their own format";
}

}  // namespace
