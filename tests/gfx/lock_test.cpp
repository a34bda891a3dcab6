// Pixel locks in every back end, palette numbers as pixel values, single
// pixels and circles, and the debug text of a bitmap font.
#include "gfx/lock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/debug_text.h"
#include "gfx/device.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// A record holds its surface through lpDT or, when that is null, through lpDDS. Neither pointer is
// checked beyond that choice, so a record without a surface must not come here. The access goes
// past DDLockPixels, which gives the lock tests a second view to compare with.
RasterSurface& PixelsOf(DDSURFACEDATA& s) { return s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDDS->lpDDS->Pixels(); }

std::uint32_t PixelAt(DDSURFACEDATA& s, int x, int y) { return PixelsOf(s).Get(x, y); }

// nPitch counts pixels, not bytes, hence the extra factor nBytesPerPixel. With a pitch of 8 at 2
// bytes per pixel, (3, 1) lies at byte 8 * 2 + 3 * 2 = 22. Coordinates are not checked against the
// surface.
void PutThroughLock(const DDLOCKINFO& lock, int x, int y, std::uint32_t value) {
  auto* row =
      static_cast<std::uint8_t*>(lock.lpPixels) + static_cast<std::size_t>(y) * lock.nPitch * lock.nBytesPerPixel;
  // Copies just the low bytes of the value, as many as a pixel has, which relies on little-endian
  // order. Neighbouring pixels stay untouched.
  std::memcpy(row + static_cast<std::size_t>(x) * lock.nBytesPerPixel, &value, lock.nBytesPerPixel);
}

std::uint32_t GetThroughLock(const DDLOCKINFO& lock, int x, int y) {
  const auto* row =
      static_cast<const std::uint8_t*>(lock.lpPixels) + static_cast<std::size_t>(y) * lock.nPitch * lock.nBytesPerPixel;
  // Must start at zero: at 8 and 16 bits memcpy fills only the low bytes, and the rest would
  // otherwise hold garbage and spoil the comparison.
  std::uint32_t value = 0;
  std::memcpy(&value, row + static_cast<std::size_t>(x) * lock.nBytesPerPixel, lock.nBytesPerPixel);
  return value;
}

// A raw value of the depth that no fresh surface holds.
std::uint32_t Marker(int bpp) {
  // Each value fits its depth, so it comes back from a surface unchanged and can be compared as a
  // whole 32-bit number.
  switch (bpp) {
    case 8: return 0x2A;
    case 16: return 0x7C1F;
    default: return 0x00112233;
  }
}

// Not a gtest fixture itself: fixtures with different parameter types inherit it beside
// TestWithParam. Their SetUp calls OpenLogs and then starts the back end; their TearDown calls
// CloseAll.
class LockTestBase {
 protected:
  void OpenLogs() {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    ErrorLogInit(1, "EC_Game.txt");
    SetAutomationAnswers({});  // a debug box would go to stderr
  }
  void CloseAll() {
    // Surfaces are released while their back end still runs. The error log is switched off last,
    // after both steps.
    for (DDSURFACEDATA* s : made) DDReleaseSurface(s);
    StopTestBackEnd();
    ErrorLogInit(0, "EC_Game.txt");
  }
  // Stores the address of the record for CloseAll, so the record must live until TearDown. Fixture
  // members do; a local of a test body would leave a dangling pointer.
  DDSURFACEDATA& Make(DDSURFACEDATA& s, int w, int h, int colorKey, int system, int d3dType) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a reference.
    EXPECT_TRUE(DDCreateSurface(s, w, h, colorKey, system, d3dType, 0, 0));
    made.push_back(&s);
    return s;
  }
  // A log file that does not exist reads as an empty string, so a search in it simply finds
  // nothing.
  std::string ErrorLog() const {
    return Exists(folder.File("EC_Game.txt")) ? ReadText(folder.File("EC_Game.txt")) : "";
  }

  // As a member it exists before SetUp opens the logs and goes away only after TearDown has closed
  // them.
  ScopedGameFolder folder;
  std::vector<DDSURFACEDATA*> made;
};

// --- Locks in every back end -----------------------------------------------------

class LockModeTest : public testing::TestWithParam<TestBackEnd>, protected LockTestBase {
 protected:
  void SetUp() override {
    OpenLogs();
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
  }
  void TearDown() override { CloseAll(); }
  bool D3D() const { return GetParam().bDirect3D; }
  int Bpp() const { return GetParam().nBpp; }

  // Render target or video surface, system-memory texture or surface, and the back buffer.
  std::vector<std::pair<const char*, DDSURFACEDATA*>> Kinds() {
    // Creates into the two fixture records, so a test calls this once. At 5 x 3 the last pixel is
    // (4, 2), which bounds the coordinates the tests may use on all three surfaces.
    Make(video, 5, 3, 0, 0, DTMEMORYTYPE_VIDEO_RT);
    Make(systemMemory, 5, 3, 0, 1, DTMEMORYTYPE_SYSTEM);
    // The back buffer is not added to `made`: it comes with the back end and is not released by
    // CloseAll.
    return {{"video", &video}, {"system", &systemMemory}, {"back buffer", &BackBuffer}};
  }

  DDSURFACEDATA video, systemMemory;
};

INSTANTIATE_TEST_SUITE_P(Modes, LockModeTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

// The lock reads what the surface holds, gives its pitch, and what is written
// through it is in the surface after the unlock.
TEST_P(LockModeTest, LockReadsAndWritesEverySurfaceKind) {
  const std::uint32_t marker = Marker(Bpp());
  for (auto [name, surface] : Kinds()) {
    SCOPED_TRACE(name);
    RasterSurface& pixels = PixelsOf(*surface);
    // Written directly, before the lock, so that the read through the lock has a known value to
    // find.
    pixels.Set(1, 2, marker);
    DDLOCKINFO lock;
    ASSERT_TRUE(DDLockPixels(lock, *surface));
    EXPECT_EQ(lock.lpSurface, surface);
    EXPECT_EQ(lock.nBitsPerPixel, Bpp());
    EXPECT_EQ(lock.nBytesPerPixel, Bpp() / 8);
    // Both pitches are in pixels. The next check allows padding: a row may be longer than the
    // visible width.
    EXPECT_EQ(lock.nPitch, pixels.pitch);
    EXPECT_GE(lock.nPitch, surface->nWidth);
    EXPECT_EQ(GetThroughLock(lock, 1, 2), marker) << "read back";
    PutThroughLock(lock, 3, 1, marker);
    // An explicit unlock also clears the record's pointers. The destructor still runs at the end
    // of each pass, on a lock that is already released.
    DDUnlockPixels(lock);
    EXPECT_EQ(lock.lpSurface, nullptr);
    EXPECT_EQ(lock.lpPixels, nullptr);
    // Checked only after the unlock, the point from which a write through the lock has to be in
    // the surface.
    EXPECT_EQ(pixels.Get(3, 1), marker) << "written back";
  }
}

// A lock that goes out of scope unlocks: the change is in the surface and the
// surface can be locked again.
TEST_P(LockModeTest, DiscardedLockReleases) {
  const std::uint32_t marker = Marker(Bpp());
  for (auto [name, surface] : Kinds()) {
    SCOPED_TRACE(name);
    {
      // The inner block ends the lock by its destructor alone; no DDUnlockPixels is called. The
      // marker goes to (4, 2), the last pixel of the 5 x 3 surfaces.
      DDLOCKINFO lock;
      ASSERT_TRUE(DDLockPixels(lock, *surface));
      PutThroughLock(lock, 4, 2, marker);
    }
    EXPECT_EQ(PixelAt(*surface, 4, 2), marker);
    // This second lock is also left to its destructor, which runs at the end of the pass and so
    // before CloseAll releases the surface.
    DDLOCKINFO again;
    EXPECT_TRUE(DDLockPixels(again, *surface));
  }
}

// A default record has neither lpDT nor lpDDS. The lock reports false and leaves lpSurface null,
// so the destructor of `lock` has no surface to give back.
TEST_P(LockModeTest, RecordWithoutSurfaceIsNotLocked) {
  DDSURFACEDATA none;
  DDLOCKINFO lock;
  EXPECT_FALSE(DDLockPixels(lock, none));
  EXPECT_EQ(lock.lpSurface, nullptr);
}

TEST_P(LockModeTest, DDLockIsDirectDrawOnly) {
  Make(video, 5, 3, 0, 0, DTMEMORYTYPE_VIDEO_RT);
  DDSURFACEDESC2 desc;
  void* pixels = nullptr;
  // Under Direct3D the call fails and writes its line to the error log. The early return matters,
  // since nothing was locked and `pixels` is still null.
  if (D3D()) {
    EXPECT_FALSE(DDLock(video, desc, &pixels, Bpp()));
    EXPECT_NE(ErrorLog().find("D3DではDDLockは未対応"), std::string::npos);
    return;
  }
  ASSERT_TRUE(DDLock(video, desc, &pixels, Bpp()));
  // The test never sets dwSize, so a matching value shows that DDLock filled in the description.
  EXPECT_EQ(desc.dwSize, 124u);
  EXPECT_EQ(pixels, static_cast<void*>(video.lpDDS->lpDDS->Pixels().bytes.data()));
  // DDLock hands out a bare pointer with no DDLOCKINFO behind it, so no destructor unlocks. It has
  // to be done by hand before TearDown releases the surface.
  video.lpDDS->lpDDS->Unlock(nullptr);
}

// --- Direct3D locks -------------------------------------------------------------

class LockD3DTest : public testing::TestWithParam<int>, protected LockTestBase {
 protected:
  void SetUp() override {
    OpenLogs();
    ASSERT_TRUE(StartTestBackEnd({true, GetParam(), 1}));
  }
  void TearDown() override { CloseAll(); }
  // An opaque colour as the texture format stores it.
  static std::uint32_t Texel(std::uint32_t argb) { return RasterFromArgb(PixelsOf(WorkSD).format, argb); }
  // The same colour in the back buffer's own format, which need not be that of the textures. Use
  // this for pixels read from BackBuffer and Texel for those read from a texture.
  static std::uint32_t Shown(std::uint32_t argb) { return RasterFromArgb(PixelsOf(BackBuffer).format, argb); }

  DDSURFACEDATA texture, target;
};

INSTANTIATE_TEST_SUITE_P(Depths, LockD3DTest, testing::Values(16, 32),
                         [](const testing::TestParamInfo<int>& info) { return "D3D" + std::to_string(info.param); });

TEST_P(LockD3DTest, RenderTargetChangedThroughTheLockShowsInTheNextQuad) {
  Make(texture, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT);
  DDFillSurfaceARGB(texture, 0xFF000000u);
  // Blue lies under the quad, so the black found later at (10, 10) can only come from the blit and
  // not from an untouched back buffer.
  DDFillSurfaceARGB(BackBuffer, 0xFF0000FFu);
  {
    DDLOCKINFO lock;
    ASSERT_TRUE(DDLockPixels(lock, texture));
    // Texel (1, 1) turns green. The quad is placed at (10, 10) without scaling, so it has to show
    // at (11, 11). The block ends before the blit, which releases the lock first.
    PutThroughLock(lock, 1, 1, Texel(0xFF00FF00u));
  }
  DDBlt(BackBuffer, 10, 10, 4, 4, texture, 0, 0, 0);
  // PixelAt reads raw pixels and, unlike a lock, finishes no pending drawing, so the scene is
  // ended first.
  EndSceneD3D();
  EXPECT_EQ(PixelAt(BackBuffer, 11, 11), Shown(0xFF00FF00u));
  EXPECT_EQ(PixelAt(BackBuffer, 10, 10), Shown(0xFF000000u));
}

// Blits still waiting in the queue are drawn before the pixels are read.
TEST_P(LockD3DTest, LockSeesQueuedBlits) {
  Make(texture, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT);
  Make(target, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT);
  DDFillSurfaceARGB(texture, 0xFFFF0000u);
  DDFillSurfaceARGB(target, 0xFF000000u);
  // From here DDBlt only queues. The lock below comes before any FlushDrawQueue, so it has to
  // bring the queued blit into the target itself.
  BeginDrawQueue(false);
  DDBlt(target, 0, 0, 2, 2, texture, 0, 0, 0);
  DDLOCKINFO lock;
  ASSERT_TRUE(DDLockPixels(lock, target));
  // The blit covers (0, 0) to (1, 1): its last pixel is red, while (3, 3) keeps the black fill.
  EXPECT_EQ(GetThroughLock(lock, 1, 1), Texel(0xFFFF0000u));
  EXPECT_EQ(GetThroughLock(lock, 3, 3), Texel(0xFF000000u));
  DDUnlockPixels(lock);
  FlushDrawQueue();
}

TEST_P(LockD3DTest, LockFollowsAliasAndRenderToBuffer) {
  Make(texture, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT);
  DDSURFACEDATA alias;
  // The alias has no surface of its own, only the link. The lock reports the record it really
  // locked, not the one it was given.
  alias.lpAlias = &texture;
  DDLOCKINFO lock;
  ASSERT_TRUE(DDLockPixels(lock, alias));
  EXPECT_EQ(lock.lpSurface, &texture);
  DDUnlockPixels(lock);

  // While this is on, a lock of BackBuffer lands on VirBackBuffer. The same DDLOCKINFO is used
  // three times, with an unlock before each reuse; the last lock is left to the destructor.
  DDSetRenderToBuffer(1);
  ASSERT_TRUE(DDLockPixels(lock, BackBuffer));
  EXPECT_EQ(lock.lpSurface, &VirBackBuffer);
  DDUnlockPixels(lock);
  DDSetRenderToBuffer(0);
  ASSERT_TRUE(DDLockPixels(lock, BackBuffer));
  EXPECT_EQ(lock.lpSurface, &BackBuffer);
}

// --- Palette numbers ------------------------------------------------------------

TEST(PalNumToRGBTest, EveryModeTable) {
  // `logs` tells whether the number must leave an error line. Of the numbers used only 256, one
  // past the palette, does so, and not at 8 bits.
  struct Case {
    TestBackEnd mode;
    DWORD number;
    DWORD expected;
    bool logs;
  };
  // Direct3D gives opaque ARGB, except number 0, which gives 0. DirectDraw at 8 bits returns the
  // number itself, even 256. At 16 bits it packs the entry as it stands: entry 3 is (1, 2, 3), so
  // 1 << 11 | 2 << 5 | 3 = 0x0843. At 32 bits it gives 0x00RRGGBB, with entry 0 treated like the
  // others.
  const Case cases[] = {
      {{true, 16, 1}, 0, 0, false},
      {{true, 16, 1}, 1, 0xFFFF0000u, false},
      {{true, 16, 1}, 7, 0xFF0A141Eu, false},
      {{true, 16, 1}, 256, 0, true},
      {{true, 32, 1}, 0, 0, false},
      {{true, 32, 1}, 1, 0xFFFF0000u, false},
      {{true, 32, 1}, 255, 0xFF010203u, false},
      {{true, 32, 1}, 256, 0, true},
      {{false, 8, 0}, 7, 7, false},
      {{false, 8, 0}, 0, 0, false},
      {{false, 8, 0}, 256, 256, false},
      {{false, 16, 0}, 2, 0xFFFF, false},
      {{false, 16, 0}, 3, 0x0843, false},
      {{false, 16, 0}, 0, 0x28C7, false},
      {{false, 16, 0}, 256, 0, true},
      {{false, 32, 1}, 0, 0x050607, false},
      {{false, 32, 1}, 1, 0xFF0000, false},
      {{false, 32, 1}, 256, 0, true},
  };
  ScopedGameFolder folder;
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  const std::string logPath = folder.File("EC_Game.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(DescribeBackEnd(c.mode) + " " + std::to_string(c.number));
    // The back end is started anew for every case, since the depth and the kind of back end decide
    // the result. The palette is written after the start, so what the start leaves in these
    // entries does not matter.
    ASSERT_TRUE(StartTestBackEnd(c.mode));
    g_Palette[0] = PALETTEENTRY{5, 6, 7, 0};
    g_Palette[1] = PALETTEENTRY{255, 0, 0, 0};
    // 16-bit DirectDraw entries are in the channels' own precision.
    g_Palette[2] = PALETTEENTRY{31, 63, 31, 0};
    g_Palette[3] = PALETTEENTRY{1, 2, 3, 0};
    g_Palette[7] = PALETTEENTRY{10, 20, 30, 0};
    g_Palette[255] = PALETTEENTRY{1, 2, 3, 0};
    // Without the removal, a line logged by an earlier case with 256 would be found again and
    // count for this one.
    if (Exists(logPath)) std::remove(logPath.c_str());
    ErrorLogInit(1, "EC_Game.txt");
    EXPECT_EQ(PalNumToRGB(c.number), c.expected);
    // The log is closed before the file is searched.
    ErrorLogInit(0, "EC_Game.txt");
    const bool logged = Exists(logPath) &&
                        ReadText(logPath).find("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = 256") != std::string::npos;
    EXPECT_EQ(logged, c.logs);
    StopTestBackEnd();
  }
}

// --- Pixels and circles ----------------------------------------------------------

class PrimitiveTest : public testing::TestWithParam<TestBackEnd>, protected LockTestBase {
 protected:
  void SetUp() override {
    OpenLogs();
    ASSERT_TRUE(StartTestBackEnd(GetParam()));
    // Number 5 is the background and 9 the drawing colour. The two must differ in every mode
    // tested, or Plotted could not tell a drawn point from the fill.
    g_Palette[5] = PALETTEENTRY{1, 1, 1, 0};
    g_Palette[9] = PALETTEENTRY{200, 10, 20, 0};
    Make(canvas, 7, 7, 0, 0, DTMEMORYTYPE_VIDEO_RT);
    DDFillSurface(canvas, 5);
    EndSceneD3D();
  }
  void TearDown() override { CloseAll(); }

  // The pixels of palette colour 9.
  std::set<std::pair<int, int>> Plotted() {
    EndSceneD3D();
    // At 32 bits DirectDraw PalNumToRGB leaves the top byte zero, so the pixel's top byte is
    // masked off. In the other modes the raw pixel has to match completely.
    const std::uint32_t mask = GetParam().bDirect3D || GetParam().nBpp != 32 ? ~0u : 0xFFFFFFu;
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < canvas.nHeight; ++y)
      for (int x = 0; x < canvas.nWidth; ++x)
        if ((PixelAt(canvas, x, y) & mask) == PalNumToRGB(9)) points.insert({x, y});
    return points;
  }

  DDSURFACEDATA canvas;
};

INSTANTIATE_TEST_SUITE_P(Modes, PrimitiveTest,
                         testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{false, 8, 0}, TestBackEnd{false, 32, 1}),
                         BackEndName());

TEST_P(PrimitiveTest, SetPixelIgnoresPointsOutside) {
  // Each point is one step outside the 7 x 7 canvas, one for each edge. The first valid corner
  // inward, (6, 6), follows as the counterpart.
  for (auto [x, y] : {std::pair{-1, 0}, {7, 0}, {0, 7}, {0, -1}}) SetPixelSD(canvas, x, y, 9);
  EXPECT_TRUE(Plotted().empty());
  SetPixelSD(canvas, 6, 6, 9);
  EXPECT_EQ(Plotted(), (std::set<std::pair<int, int>>{{6, 6}}));
}

TEST_P(PrimitiveTest, CircleOutlines) {
  using Points = std::set<std::pair<int, int>>;
  // Radius 0 and below draws nothing. Around (0, 0) with radius 2, four of the twelve points have
  // no negative coordinate, and just those remain.
  struct Case {
    int cx, cy, r;
    Points expected;
  };
  const Case cases[] = {
      {3, 3, 0, {}},
      {3, 3, -2, {}},
      {3, 3, 1, {{3, 2}, {3, 4}, {2, 3}, {4, 3}}},
      {3, 3, 2, {{3, 1}, {3, 5}, {1, 3}, {5, 3}, {2, 1}, {4, 1}, {2, 5}, {4, 5}, {1, 2}, {1, 4}, {5, 2}, {5, 4}}},
      {0, 0, 2, {{0, 2}, {2, 0}, {1, 2}, {2, 1}}},  // the points outside are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    // Wipes the previous circle; otherwise its points would count in this case too.
    DDFillSurface(canvas, 5);
    DrawCircle(canvas, c.cx, c.cy, c.r, 9);
    EXPECT_EQ(Plotted(), c.expected);
  }
}

TEST_P(PrimitiveTest, CirclePointsJoinAnOpenFillBatch) {
  if (!GetParam().bDirect3D) GTEST_SKIP() << "the batch is Direct3D only";
  DDBeginFillBatch();
  DrawCircle(canvas, 3, 3, 1, 9);
  // At radius 1 the eight mirrored points fall on four places, each hit twice. The batch keeps the
  // repeats, hence 8 items here but 4 pixels at the end.
  EXPECT_EQ(g_FillBatch.items.size(), 8u) << "each of the eight points, repeats included";
  // Plotted ends the scene, and still nothing shows: the points wait for DDEndFillBatch.
  EXPECT_TRUE(Plotted().empty());
  DDEndFillBatch();
  EXPECT_EQ(Plotted().size(), 4u);
}

// --- Debug text ------------------------------------------------------------------

// A font of 16 x 10 cells of 2 x 2 pixels, each cell one colour of its own.
class DebugTextTest : public testing::TestWithParam<TestBackEnd>, protected LockTestBase {
 protected:
  void SetUp() override {
    OpenLogs();
    ASSERT_TRUE(StartTestBackEnd(GetParam()));
    Make(font, 32, 20, 1, 0, DTMEMORYTYPE_VIDEO_RT);
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 16; ++col) DDFillRectARGB(font, col * 2, row * 2, 2, 2, CellColor(col, row));
    DDFillSurfaceARGB(BackBuffer, Background());
    EndSceneD3D();
  }
  void TearDown() override { CloseAll(); }

  std::uint32_t CellColor(int col, int row) const {
    // The cell's index plus one goes into both green and blue: column 1, row 4 is 66 = 0x42,
    // giving 0x404242. The highest is 160 = 0xA0, so nothing carries into red, and the fixed red
    // 0x40 keeps every cell apart from the black background.
    const std::uint32_t rgb = 0x400000u | static_cast<std::uint32_t>(row * 16 + col + 1) * 0x101u;
    return GetParam().bDirect3D ? 0xFF000000u | rgb : rgb;
  }
  std::uint32_t Background() const { return GetParam().bDirect3D ? 0xFF000000u : 0u; }
  // The colour shown at a pixel of the back buffer, as a cell colour.
  std::uint32_t Shown(int x, int y) {
    EndSceneD3D();
    // Converts back from the buffer's format and drops whatever alpha is stored there; the line
    // below then gives the result the form CellColor uses.
    const std::uint32_t rgb = RasterToArgb(PixelsOf(BackBuffer).format, PixelAt(BackBuffer, x, y)) & 0xFFFFFFu;
    return GetParam().bDirect3D ? 0xFF000000u | rgb : rgb;
  }

  DDSURFACEDATA font;
};

INSTANTIATE_TEST_SUITE_P(Modes, DebugTextTest, testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{false, 32, 1}),
                         BackEndName());

TEST_P(DebugTextTest, GlyphsLandInTheirCells) {
  struct Glyph {
    int x, y, col, row;
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<Glyph> glyphs;
    std::vector<std::pair<int, int>> untouched;
  };
  // The low four bits of a character are the column: 'A' is 0x41, so column 1, row 4. Katakana
  // rows are remapped, 0xB_ to row 1 and 0xC_ to row 8. A newline returns to the starting x of 3,
  // not to 0, and goes down one cell.
  const Case cases[] = {
      {"A B newline C", "AB\nC", {{3, 1, 1, 4}, {5, 1, 2, 4}, {3, 3, 3, 4}}, {{5, 3}, {7, 1}}},
      {"katakana rows", "\xB1\xC1 ", {{3, 1, 1, 1}, {5, 1, 1, 8}, {7, 1, 0, 2}}, {{9, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DDFillSurfaceARGB(BackBuffer, Background());
    DrawDebugText(BackBuffer, 3, 1, 2, 2, font, c.text);
    for (const Glyph& g : c.glyphs) {
      EXPECT_EQ(Shown(g.x, g.y), CellColor(g.col, g.row)) << g.x << "," << g.y;
      // The opposite corner of the 2 x 2 cell, so the whole glyph has to be there and not just its
      // first pixel.
      EXPECT_EQ(Shown(g.x + 1, g.y + 1), CellColor(g.col, g.row));
    }
    for (auto [x, y] : c.untouched) EXPECT_EQ(Shown(x, y), Background()) << x << "," << y;
  }
}

TEST_P(DebugTextTest, LineWrapsAtTheScreenWidth) {
  // 320 characters of 2 pixels fill the 640 pixels exactly, the last one starting at 638. The
  // 321st wraps to x = 0, one cell height lower.
  DrawDebugText(BackBuffer, 0, 0, 2, 2, font, std::string(320, 'A') + "B");
  EXPECT_EQ(Shown(638, 0), CellColor(1, 4));
  EXPECT_EQ(Shown(0, 2), CellColor(2, 4)) << "B starts the next line";
}

TEST_P(DebugTextTest, FormattedTextIsCutAt255Characters) {
  // 256 characters: B is number 255 and starts at 254 * 2 = 508; C would start at 510. Both lie
  // inside the 640 pixels, so a missing C is due to the cut and not to wrapping.
  const std::string text = std::string(254, 'A') + "BC";
  DrawDebugTextF(BackBuffer, 0, 4, 2, 2, font, "%s", text.c_str());
  EXPECT_EQ(Shown(508, 4), CellColor(2, 4)) << "character 255";
  EXPECT_EQ(Shown(510, 4), Background()) << "character 256 is cut";
  DrawDebugTextF(BackBuffer, 0, 8, 2, 2, font, "%d", 42);
  EXPECT_EQ(Shown(0, 8), CellColor(4, 3));
  EXPECT_EQ(Shown(2, 8), CellColor(2, 3));
}

TEST_P(DebugTextTest, PacingTextTakesTheCellsFromTheFontSize) {
  // No cell size is passed. It follows from the 32 x 20 font: 32 / 16 = 2 wide and 20 / 10 = 2
  // high.
  DrawPacingText(&font, 3, 1, "AB\nC");
  EXPECT_EQ(Shown(3, 1), CellColor(1, 4));
  EXPECT_EQ(Shown(5, 1), CellColor(2, 4));
  EXPECT_EQ(Shown(3, 3), CellColor(3, 4));
  // Drawn at x = 21, clear of the text above, so the background there proves that the null font
  // was skipped.
  DrawPacingText(nullptr, 21, 1, "A");
  EXPECT_EQ(Shown(21, 1), Background()) << "without a font nothing is drawn";
}

}  // namespace
