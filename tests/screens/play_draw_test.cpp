// The play screen's stand-alone drawing steps on DirectDraw 32 bits, pinned
// pixel by pixel: the background tiling and its set rules, the block map
// under a scroll offset, the frozen appearance rule, the status bar, the
// time warning, the padded shot cells and the view-range mask; and in a
// play scene, which draw may end a death.
#include "screens/play_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/font.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "screens/play_images.h"
#include "tests/screens/play_scene_fixture.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/world_fakes.h"

namespace {

// The status bar draws from surfaces filled with other numbers, so a pixel of this colour in it
// can only come from a glyph.
constexpr int kTextColour = 241;
constexpr int kBefore = 5;  // what the screen holds before a draw
const char* const kFace = "ＭＳ ゴシック";

// Surfaces made through Make are released by TearDown through plain pointers. A surface passed to
// it must therefore outlive the test body, or the test must release it and empty `made` itself.
class PlayDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
    // Every palette number its own colour; 0 black, the transparent colour.
    g_Palette[0] = {0, 0, 0, 0};
    // Red is the number and green its complement, so no two numbers share a colour: number 9 is
    // (9, 246, 77). One pixel is enough to tell which source drew it.
    for (int i = 1; i < 256; ++i)
      g_Palette[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 77, 0};
    g_dwTransmit = 0;
  }
  // The surfaces go before the back end that made them.
  void TearDown() override {
    for (DDSURFACEDATA* s : made) DDReleaseSurface(s);
    StopTestBackEnd();
  }

  // A failed ASSERT leaves only this helper, not the calling test, and a surface is listed for
  // release only once it exists.
  void Make(DDSURFACEDATA& s, int w, int h, int fill = 0) {
    ASSERT_TRUE(DDCreateSurface(s, w, h, 1, 0, 0, 0, 0));
    made.push_back(&s);
    DDFillSurface(s, static_cast<DWORD>(fill));
  }
  // The top byte of a 32-bit pixel carries no colour, so it is masked off here and in At before
  // the two are compared.
  static std::uint32_t Colour(int n) { return PalNumToRGB(static_cast<DWORD>(n)) & 0xFFFFFFu; }
  static RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDDS->lpDDS->Pixels(); }
  static std::uint32_t At(DDSURFACEDATA& s, int x, int y) { return Pix(s).Get(x, y) & 0xFFFFFFu; }
  static void Put(DDSURFACEDATA& s, int x, int y, int n) { Pix(s).Set(x, y, Colour(n)); }
  static void ClearScreen() { DDFillSurface(BackBuffer, kBefore); }

  std::vector<DDSURFACEDATA*> made;
};

// ---- background ----

constexpr int kImageW = 7, kImageH = 5;  // sizes that divide neither screen edge
// Runs from 1 at (0, 0) to 35 at (6, 4) and so never gives 0, the key colour; (4, 2) gives 1 + 4 +
// 14 = 19.
int ImageIndex(int x, int y) { return 1 + x + kImageW * y; }

class BackgroundTest : public PlayDrawTest {
 protected:
  // Layer image i: every pixel its own colour, (3, 2) transparent.
  void MakeImage(int layer) {
    // A layer finds its picture by its place in the layer list, so the image made for layer 1
    // serves whatever stands second in the list.
    DDSURFACEDATA& image = g_SD[static_cast<std::size_t>(kSurfBackground + layer)];
    Make(image, kImageW, kImageH);
    for (int y = 0; y < kImageH; ++y)
      for (int x = 0; x < kImageW; ++x) Put(image, x, y, ImageIndex(x, y));
    // Replaces number 18 with the key colour. How this one hole comes out tells a keyed copy from
    // an opaque one.
    Put(image, 3, 2, 0);
  }
  // The argument is the scroll rate on both axes, not a layer number: ImageLayer(0) is a layer
  // that stands still, shown and in the back set by default.
  static cBgLayer ImageLayer(double rate) {
    cBgLayer layer;
    layer.dScrollX = layer.dScrollY = rate;
    return layer;
  }
  // The first mismatch against the image tiled from source origin (ox, oy).
  static std::string TileMismatch(int ox, int oy) {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // In C++ the remainder keeps the sign of the dividend, so the size is added and the
        // remainder taken again: x 0 with ox -13 gives -6, then 1.
        const int sx = ((x + ox) % kImageW + kImageW) % kImageW;
        const int sy = ((y + oy) % kImageH + kImageH) % kImageH;
        const int n = sx == 3 && sy == 2 ? 0 : ImageIndex(sx, sy);
        if (At(BackBuffer, x, y) != Colour(n)) return std::to_string(x) + "," + std::to_string(y);
      }
    return "";
  }
  static bool ScreenIs(int n) {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (At(BackBuffer, x, y) != Colour(n)) return false;
    return true;
  }

  cScrollAxis x, y;
};

// The expected origins follow (whole position - margin) * rate + offset, a margin cell being 32
// dots. In the second case x is 19 - 32 = -13 and y is 28 - 32 = -4; in the last the offsets make
// them -10.5 and -2.75, cut towards zero to -10 and -2.
TEST_F(BackgroundTest, TheSourceOriginFollowsTheViewAndTilesSeamlessly) {
  struct Case {
    const char* name;
    int bAuto;
    double rate;
    double posX, posY, offsetX, offsetY;
    int margin;
    int ox, oy;
  };
  // At rate 0.5, y 40.9 gives 40 - 32 = 8 and then 4. At rate 2 with a margin of 10 cells, 0 - 320
  // becomes -640, so the tiling must also wrap below zero.
  const Case cases[] = {
      {"rate 0 stays at the image origin", 0, 0.0, 1000.4, 700.9, 0, 0, 10, 0, 0},
      {"left of and above the stage origin", 0, 1.0, 19.0, 28.7, 0, 0, 1, -13, -4},
      {"x is rounded, y truncated, the product truncated", 0, 0.5, 40.5, 40.9, 0, 0, 1, 4, 4},
      {"far left, scaled", 0, 2.0, 0.0, 0.0, 0, 0, 10, -640, -640},
      {"auto-scroll adds its own position", 1, 1.0, 19.0, 28.7, 2.5, 1.25, 1, -10, -2},
  };
  MakeImage(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<cBgLayer> layers{ImageLayer(c.rate)};
    layers[0].bAutoScrollX = layers[0].bAutoScrollY = c.bAuto;
    layers[0].dOffsetX = c.offsetX;
    layers[0].dOffsetY = c.offsetY;
    x.dPos = c.posX;
    y.dPos = c.posY;
    x.nMargin = y.nMargin = c.margin;
    ClearScreen();
    DrawBackgroundLayers(BackBuffer, layers, x, y, 0);
    EXPECT_EQ(TileMismatch(c.ox, c.oy), "") << "the first layer drawn is copied opaque, its key colour included";
  }
}

// The last argument of the draw picks the set, 0 for the back layers and 1 for the front ones. The
// back set leaves the screen at 16 when it drew no layer; the front set leaves it as it was.
TEST_F(BackgroundTest, SetRules) {
  MakeImage(1);  // layer 0 has no image
  cBgLayer fill;
  fill.bFill = 1;
  fill.nFillColour = 9;
  cBgLayer hidden = ImageLayer(0);
  hidden.bShown = 0;
  cBgLayer front = ImageLayer(0);
  front.bFront = 1;

  ClearScreen();
  DrawBackgroundLayers(BackBuffer, {hidden, hidden}, x, y, 0);
  EXPECT_TRUE(ScreenIs(16)) << "no layer shown";

  ClearScreen();
  // The second layer has an image but belongs to the front set, so this back pass skips it.
  DrawBackgroundLayers(BackBuffer, {ImageLayer(0), front}, x, y, 0);
  EXPECT_TRUE(ScreenIs(16)) << "a shown layer without an image draws nothing and is not counted";

  ClearScreen();
  // The fill counts as the first layer drawn, so the image above it is no longer copied opaque and
  // its hole lets 9 through.
  DrawBackgroundLayers(BackBuffer, {fill, ImageLayer(0)}, x, y, 0);
  EXPECT_EQ(At(BackBuffer, 3, 2), Colour(9)) << "after a fill the image is keyed";
  // The same hole one tile further, at (10, 7): the key holds in the repeated tiles too.
  EXPECT_EQ(At(BackBuffer, 3 + kImageW, 2 + kImageH), Colour(9));
  EXPECT_EQ(At(BackBuffer, 4, 2), Colour(ImageIndex(4, 2)));

  ClearScreen();
  DrawBackgroundLayers(BackBuffer, {hidden, front}, x, y, 1);
  EXPECT_EQ(At(BackBuffer, 3, 2), Colour(kBefore)) << "the front set is keyed and never cleared";
  EXPECT_EQ(At(BackBuffer, 4, 2), Colour(ImageIndex(4, 2)));
  ClearScreen();
  DrawBackgroundLayers(BackBuffer, {}, x, y, 1);
  EXPECT_TRUE(ScreenIs(kBefore));
}

TEST_F(BackgroundTest, AutoScrollWrapsIntoTheImage) {
  MakeImage(0);
  struct Case {
    double offset, rate, after;
  };
  // The rate is taken off the offset and the result brought back into the image width of 7: 1 - 3
  // = -2 becomes 5, and 5 + 3 = 8 becomes 1.
  const Case cases[] = {{1, 3, 5}, {5, -3, 1}, {6.5, 0.5, 6}, {0, 0, 0}};
  for (const Case& c : cases) {
    std::vector<cBgLayer> layers{ImageLayer(c.rate)};
    layers[0].bAutoScrollX = 1;
    layers[0].dOffsetX = layers[0].dOffsetY = c.offset;
    ScrollBackgroundLayers(layers);
    EXPECT_EQ(layers[0].dOffsetX, c.after) << c.offset << " by " << c.rate;
    EXPECT_EQ(layers[0].dOffsetY, c.offset) << "y does not auto-scroll";
  }
}

// ---- block map ----

class BlockMapTest : public PlayDrawTest {
 protected:
  // Load takes the stage record as it stands, so the size has to be in it first.
  void SetUp() override {
    PlayDrawTest::SetUp();
    f.records.stage.nWidth = 6;
    f.records.stage.nHeight = 4;
    f.Load(f.records.stage);
  }
  // The conditions stay empty, so these blocks appear without the flow engine being asked.
  static std::shared_ptr<const cBlockData> Block(int graphic, int front, int notDrawn) {
    auto b = std::make_shared<cBlockData>();
    b->nGraphic = static_cast<std::int16_t>(graphic);
    b->bFrontLayer = static_cast<std::int8_t>(front);
    b->bNotDrawn = static_cast<std::int8_t>(notDrawn);
    return b;
  }

  WorldFixture f;
};

TEST_F(BlockMapTest, CellsSitAtTheScrollOffset) {
  // Block sheet rows of 32: graphic n from row n.
  Make(g_SD[3], 32, 96, 10);
  DDFillRect(g_SD[3], 0, 32, 32, 32, 11);
  DDFillRect(g_SD[3], 0, 64, 32, 32, 12);
  World& w = f.world;
  // The view starts at cell (11, 11), 13 dots right and 6 down into it.
  w.ScrollX.dPos = 11 * 32 + 13.7;
  // The view origin is cut to whole dots, (365, 358). Cell (12, 11) starts at (384, 352) in the
  // map and so at (19, -6) on the screen, covering x 19 to 50 and y up to 25; cell (13, 12) lands
  // at (51, 26).
  w.ScrollY.dPos = 11 * 32 + 6.2;
  w.EditCellAt(12, 11)->Set(Block(1, 0, 0));
  w.EditCellAt(13, 12)->Set(Block(2, 1, 0));
  // Would start at x 448 - 365 = 83 if it were drawn.
  w.EditCellAt(14, 11)->Set(Block(1, 0, 1));
  w.EditCellAt(10, 11)->Set(Block(1, 0, 0));  // left of the view

  ClearScreen();
  DrawBlockCells(BackBuffer, w, 0, nullptr);
  EXPECT_EQ(At(BackBuffer, 19, 0), Colour(11));
  EXPECT_EQ(At(BackBuffer, 50, 25), Colour(11));
  EXPECT_EQ(At(BackBuffer, 18, 0), Colour(kBefore));
  EXPECT_EQ(At(BackBuffer, 51, 0), Colour(kBefore));
  EXPECT_EQ(At(BackBuffer, 19, 26), Colour(kBefore));
  EXPECT_EQ(At(BackBuffer, 51, 26), Colour(kBefore)) << "the front block waits for layer 1";
  EXPECT_EQ(At(BackBuffer, 83, 0), Colour(kBefore)) << "a block that is never drawn";

  ClearScreen();
  DrawBlockCells(BackBuffer, w, 1, nullptr);
  EXPECT_EQ(At(BackBuffer, 51, 26), Colour(12));
  EXPECT_EQ(At(BackBuffer, 82, 57), Colour(12));
  EXPECT_EQ(At(BackBuffer, 19, 0), Colour(kBefore));
}

// Appearance conditions that may take a random operand from the world's
// generator, as the flow engine's do; a block that holds latches.
class DrawingFlow : public NullFlowEngine {
 public:
  explicit DrawingFlow(World& world) : m_World(world) {}
  // Draws from the world's own generator and knows of no other, so a frozen draw has to keep the
  // game's sequence unmoved around this call. The latch is set every time; whether it lasts is up
  // to the caller.
  int CheckBlockAppearance(cMapCell& cell) override {
    ++nChecks;
    if (cell.Block().nMark == 1) m_World.m_Rng.Next();
    cell.byLatch = 1;
    return 1;
  }
  int nChecks = 0;

 private:
  World& m_World;
};

// In the frozen form a random number comes from `present`, and an answer that used one is not
// latched. Without a random operand the latch stays in both forms.
TEST_F(BlockMapTest, AFrozenCheckTakesItsNumbersApartAndLatchesOnlyWithoutThem) {
  struct Case {
    const char* name;
    bool random, frozen;
    int latch, gameDraws, presentDraws;
  };
  const Case cases[] = {
      {"frozen, random operand", true, true, 0, 0, 1},
      {"frozen, no random operand", false, true, 1, 0, 0},
      {"playing, random operand", true, false, 1, 1, 0},
      {"playing, no random operand", false, false, 1, 0, 0},
  };
  DrawingFlow flow(f.world);
  f.world.m_Services.pFlow = &flow;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = std::make_shared<cBlockData>();
    block->nGraphic = 1;
    block->nMark = c.random ? 1 : 0;
    // One default condition is enough to have the flow engine asked.
    block->vecConds.emplace_back();
    cMapCell cell;
    cell.Set(block);
    f.world.m_Rng.Seed(77);
    GameRandom present;
    present.Seed(1);
    // Copies moved on by the expected number of draws give the state each generator should end in,
    // so the check covers how many numbers were taken and not just whether.
    GameRandom game = f.world.m_Rng, presentAfter = present;
    for (int i = 0; i < c.gameDraws; ++i) game.Next();
    for (int i = 0; i < c.presentDraws; ++i) presentAfter.Next();

    EXPECT_TRUE(BlockAppearsForDraw(f.world, cell, c.frozen ? &present : nullptr));
    EXPECT_EQ(cell.byLatch, c.latch);
    EXPECT_EQ(f.world.m_Rng.State(), game.State()) << "the game generator moves only in the playing form";
    EXPECT_EQ(present.State(), presentAfter.State());
  }
  cMapCell plain;
  plain.Set(std::make_shared<cBlockData>());
  const int checks = flow.nChecks;
  EXPECT_TRUE(BlockAppearsForDraw(f.world, plain, nullptr));
  EXPECT_EQ(flow.nChecks, checks) << "a block without conditions is not asked about";
}

// ---- status bar and time ----

class StatusBarTest : public PlayDrawTest {
 protected:
  // Each part of the pictures has its own number, so a pixel names the part it came from: 30 the
  // bar, 31 the icons, 32 to 34 the gauge rows.
  void SetUp() override {
    PlayDrawTest::SetUp();
    Make(g_SD[kSurfStatusWindow], 640, 20, 30);
    // Icons in row 32; the gauge frame, fill and warning fill in rows 128, 144 and 160.
    Make(g_SD[kSurfAccessory], 128, 176, 31);
    DDFillRect(g_SD[kSurfAccessory], 0, 128, 128, 16, 32);
    DDFillRect(g_SD[kSurfAccessory], 0, 144, 128, 16, 33);
    DDFillRect(g_SD[kSurfAccessory], 0, 160, 128, 16, 34);
    g_Font[1].Create(kFace, 0, 16, 16, 16, kTextColour, nullptr, 1, 240, nullptr, 0);
    items.assign(5, cSysMenuItem{});
  }
  void TearDown() override {
    g_Font[1].Release();
    PlayDrawTest::TearDown();
  }
  static int TextPixels(int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = x0; x < x1; ++x) n += At(BackBuffer, x, y) == Colour(kTextColour);
    return n;
  }

  std::vector<cSysMenuItem> items;
  StatusValues values;
};

TEST_F(StatusBarTest, NoShownItemDrawsNoBar) {
  ClearScreen();
  DrawStatusItems(BackBuffer, items, values);
  EXPECT_EQ(At(BackBuffer, 0, 0), Colour(kBefore));
  // One shown item is enough to have the whole bar painted, which shows in the corner, away from
  // the centred item.
  items[1].bShow = items[1].bIcon = 1;
  DrawStatusItems(BackBuffer, items, values);
  EXPECT_EQ(At(BackBuffer, 0, 0), Colour(30));
}

// The fill is 50 * hp / max, so 5 of 10 gives 25 dots, and a maximum of 0 gives an empty gauge.
// The warning colour 34 starts at or below the threshold, a plain HP value or, with the flag, a
// percentage: 5 of 10 is 50 percent, low at 50 but not at 49.
TEST_F(StatusBarTest, TheHpFillIsItsShareOfFiftyDots) {
  struct Case {
    const char* name;
    int hp, max, threshold, percent;
    int fill, row;  // fill width and colour
  };
  const Case cases[] = {
      {"maximum 0", 5, 0, 0, 0, 0, 0},
      {"half", 5, 10, 0, 0, 25, 33},
      {"at the threshold", 5, 10, 5, 0, 25, 34},
      {"at the percentage", 5, 10, 50, 1, 25, 34},
      {"above the percentage", 5, 10, 49, 1, 25, 33},
  };
  items[2].bShow = items[2].bIcon = 1;
  // One item 16 + 50 wide: gap (638 - 66) / 2, the gauge after the icon.
  const int gauge = 286 + 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items[2].nLowThreshold = c.threshold;
    items[2].bLowPercent = c.percent;
    values.nHp = c.hp;
    values.nMaxHp = c.max;
    ClearScreen();
    DrawStatusItems(BackBuffer, items, values);
    EXPECT_EQ(At(BackBuffer, 286, 3), Colour(31)) << "the icon";
    // The fill grows from the left over the frame: at 25 dots, x 302 to 326 is fill and 327 to 351
    // is frame.
    for (int x = gauge; x < gauge + 50; ++x)
      ASSERT_EQ(At(BackBuffer, x, 10), Colour(x < gauge + c.fill ? c.row : 32)) << x;
  }
}

// Six characters of 16 dots take x 279 to 374, and the width of 112 puts the icon at (638 - 112) /
// 2 = 263. The dash stays within the first character cell, while 999998, one less, is printed in
// full.
TEST_F(StatusBarTest, InfiniteLivesPrintADash) {
  items[4].bShow = items[4].bIcon = 1;
  items[4].nDigits = 6;
  // 16 + 96 wide: the icon at 263, the text after it.
  for (int lives : {999999, 999998}) {
    SCOPED_TRACE(lives);
    values.nLives = lives;
    ClearScreen();
    DrawStatusItems(BackBuffer, items, values);
    EXPECT_EQ(At(BackBuffer, 263, 3), Colour(31));
    EXPECT_GT(TextPixels(279, 295), 0);
    if (lives == 999999)
      EXPECT_EQ(TextPixels(295, 375), 0) << "one character";
    else
      EXPECT_GT(TextPixels(295, 375), 0) << "six digits";
  }
}

// The sound needs a time limit, the switch on, a time from 1 to the threshold of 10 and a frame
// count of 0. The last of these keeps it from repeating on the frames between two seconds.
TEST_F(PlayDrawTest, TheTimeWarningSoundsOnTheSecondsFrameOnly) {
  struct Case {
    const char* name;
    int noLimit, time, frames, warn;
    bool sounds;
  };
  const Case cases[] = {
      {"a second was counted", 0, 5, 0, 1, true},
      {"at the threshold", 0, 10, 0, 1, true},
      {"between two seconds", 0, 5, 1, 1, false},
      {"the warning is off", 0, 5, 0, 0, false},
      {"time 0", 0, 0, 0, 1, false},
      {"above the threshold", 0, 11, 0, 1, false},
      {"no time limit", 1, 5, 0, 1, false},
  };
  Make(g_SD[kSurfWord], 320, 192);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so its sound list holds this case's requests only.
    WorldFixture f;
    f.world.bNoTimeLimit = c.noLimit;
    f.world.nTimeLeft = c.time;
    f.world.m_nTimeFrames = c.frames;
    EXPECT_EQ(DrawTimeLimit(BackBuffer, f.world, 10, c.warn), c.sounds ? 1 : 0);
    const std::vector<SoundRequest> expected =
        c.sounds ? std::vector<SoundRequest>{{SoundRequest::kSystem, 13, 0}} : std::vector<SoundRequest>{};
    EXPECT_EQ(f.sound.requests, expected);
  }
}

// ---- play images ----

TEST_F(PlayDrawTest, ShotCellsArePaddedIntoThirtyTwoDotCells) {
  // Both are locals, so they are released at the end of the test and `made` is emptied; otherwise
  // TearDown would follow pointers to dead objects.
  DDSURFACEDATA sheet, cells;
  Make(sheet, 128, 480);
  // The 240 squares take the numbers 1 to 1 + 7 + 8 * 29 = 240, so a shot copied to the wrong cell
  // is noticed.
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 30; ++r) DDFillRect(sheet, 16 * c, 16 * r, 16, 16, static_cast<DWORD>(1 + c + 8 * r));
  // Filled with 7 first, so a 0 around a shot shows that the border was cleared and not just left
  // alone.
  Make(cells, 256, 960, 7);
  PadShotCells(cells, sheet);
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 30; ++r) {
      SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
      // A 16-dot shot sits 8 dots in from each side of its 32-dot cell: it covers 8 to 23, and
      // dots 7 and 24 are border.
      const int x = 32 * c, y = 32 * r;
      ASSERT_EQ(At(cells, x + 8, y + 8), Colour(1 + c + 8 * r));
      ASSERT_EQ(At(cells, x + 23, y + 23), Colour(1 + c + 8 * r));
      ASSERT_EQ(At(cells, x + 7, y + 8), Colour(0));
      ASSERT_EQ(At(cells, x + 24, y + 23), Colour(0));
      ASSERT_EQ(At(cells, x + 8, y + 24), Colour(0));
    }
  DDReleaseSurface(&sheet);
  DDReleaseSurface(&cells);
  made.clear();
}

// The mask is 16 with a hole of 0 that starts at (640, 480) and fits a square twice the range
// wide, 640 to 719 for a range of 40. A full screen of mask remains on every side, so the hole can
// lie anywhere on a 640 by 480 screen and the rest stays covered.
TEST_F(PlayDrawTest, TheViewRangeMaskCutsItsHole) {
  struct Probe {
    int x, y, colour;
  };
  struct Case {
    const char* name;
    int range, shape;
    std::vector<Probe> probes;
  };
  // The circle stops short of the square's sides: on row 520 it spans 641 to 718, and on row 481,
  // near its top, it begins only at 672.
  const Case cases[] = {
      {"range 0: no hole", 0, 1, {{0, 0, 16}, {640, 480, 16}, {1279, 959, 16}}},
      {"square", 40, 3, {{640, 480, 0}, {719, 559, 0}, {639, 520, 16}, {720, 520, 16}, {680, 479, 16}, {680, 560, 16}}},
      {"circle",
       40,
       1,
       {{680, 520, 0},
        {641, 520, 0},
        {718, 520, 0},
        {640, 520, 16},
        {719, 520, 16},
        {672, 481, 0},
        {671, 481, 16},
        {641, 481, 16},
        {680, 479, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DDSURFACEDATA mask, work;
    ASSERT_TRUE(CreateViewRangeMask(mask, work, c.range, c.shape));
    EXPECT_EQ(mask.nWidth, 1280 + 2 * c.range);
    EXPECT_EQ(mask.nHeight, 960 + 2 * c.range);
    for (const Probe& p : c.probes) EXPECT_EQ(At(mask, p.x, p.y), Colour(p.colour)) << p.x << "," << p.y;
    DDReleaseSurface(&mask);
    DDReleaseSurface(&work);
  }
}

// ---- the scene's two forms ----

TEST_F(PlaySceneTest, AFinishedDeathEndsOnlyInThePlayingDraw) {
  EnterAndPlay();
  World& w = scene->m_World;
  cPlayer& hero = w.Hero();
  // Both deaths are far past their hold, so a draw that may end a death does so at once.
  hero.m_bDead = 1;
  hero.m_nDyingCount = 1000;  // long past its hold
  cChara& dying = w.CharaList.emplace_back();
  dying.m_bDead = 1;
  dying.m_nDyingCount = 1000;
  const std::size_t charas = w.CharaList.size();

  scene->DrawStill();
  EXPECT_EQ(scene->bDeathEndPending, 0) << "a still draw must not end player 1's death";
  EXPECT_EQ(w.CharaList.size(), charas) << "a still draw removes nothing";

  // The playing draw removes the character itself but only raises a flag for player 1; taking the
  // life and choosing the next state is the work of EndDeathSequence.
  scene->DrawFrame(1, 0, 1, 1);
  EXPECT_EQ(scene->bDeathEndPending, 1);
  EXPECT_EQ(w.CharaList.size(), charas - 1);
}

}  // namespace
