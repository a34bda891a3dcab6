// Drawing of the world's pictures, pixel for pixel on small DirectDraw
// surfaces: block icons and their marks, item frames (stepped or frozen,
// plain or giant), shots by facing and stretch sheet, sword frames, the
// held-item icon's frames, and the condition-range shapes.
#include "world/object_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

#include "data/block_data.h"
#include "data/database.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/world_fakes.h"
#include "world/chara.h"
#include "world/item.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

constexpr std::uint32_t kKey = 7;  // the transparent colour of new surfaces
// As a code this value would have tag 0, so it cannot be mistaken for a sheet pixel, whose tag is
// at least 1, nor for the transparent colour.
constexpr std::uint32_t kBackground = 0x00FACE;
// Deliberately smaller than the 640 and 480 long lines used further down, so those must be clipped
// at the edge.
constexpr int kTargetEdge = 160;

// The pixels sit two levels down: the surface record points to an object whose own lpDDS gives
// access to the raster.
RasterSurface& Pix(DDSURFACEDATA& s) { return s.lpDDS->lpDDS->Pixels(); }

// Sheet pixels name their sheet (tag 1..31) and their own position.
std::uint32_t Code(int tag, int x, int y) {
  // x takes the low 10 bits, y the next 9 and the tag the 5 above, so a code fits into 24 bits as
  // long as x stays below 1024 and y below 512. Tag 1 at (32, 32) gives 0x088020.
  return static_cast<std::uint32_t>(tag) << 19 | static_cast<std::uint32_t>(y) << 10 | static_cast<std::uint32_t>(x);
}

// The screens of a play scene that has its own pictures.
struct PictureScreens : RecordingScreens {
  std::vector<DDSURFACEDATA*> swords, bitmaps;
  bool bVideoStretch = false;
  static DDSURFACEDATA* At(const std::vector<DDSURFACEDATA*>& v, int i) {
    // An index outside the list yields null, which stands for a picture that the scene does not
    // have.
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : nullptr;
  }
  DDSURFACEDATA* CharaBitmap(int index) override { return At(bitmaps, index); }
  DDSURFACEDATA* SwordImage(int index) override { return At(swords, index); }
  bool VideoStretch() const override { return bVideoStretch; }
};

// The order in the fixture matters: the back end must run before a surface is made, and the
// surfaces in `own` are released before it stops. Tests draw to `target` and compare pixels; since
// sheet pixels encode their origin, one comparison tells which sheet and which cell a picture came
// from.
class ObjectDrawTest : public ::testing::Test, public WorldFixture {
 protected:
  PictureScreens pictures;
  DDSURFACEDATA* target = nullptr;
  // A list keeps its elements in place as it grows. `target`, the sword images and the references
  // returned by Own all point into it, so a vector would leave them dangling.
  std::list<DDSURFACEDATA> own;  // surfaces outside the fixed table

  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
    g_dwTransmit = kKey;
    // Entry 0 has blue 7 and nothing else, which equals kKey. Filling with colour 0 thus produces
    // transparent pixels, and the stretched circle test relies on that.
    g_Palette[0] = PALETTEENTRY{0, 0, kKey, 0};  // colour 0 is the transparent colour
    // Drawing code asks the world's services for its pictures, so the replacement has to be
    // installed before anything is drawn.
    world.m_Services.pScreens = &pictures;
    target = &Make(own.emplace_back(), kTargetEdge, kTargetEdge, 0);
    Fill(*target, kBackground);
  }
  void TearDown() override {
    for (DDSURFACEDATA& s : own) DDReleaseSurface(&s);
    StopTestBackEnd();
  }

  static DDSURFACEDATA& Make(DDSURFACEDATA& s, int w, int h, int tag) {
    EXPECT_TRUE(DDCreateSurface(s, w, h, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    // Every pixel gets its own code, tag included; tests then overwrite single pixels, or the
    // whole sheet, where they need transparency.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Pix(s).Set(x, y, Code(tag, x, y));
    return s;
  }
  static void Fill(DDSURFACEDATA& s, std::uint32_t v) {
    for (int y = 0; y < s.nHeight; ++y)
      for (int x = 0; x < s.nWidth; ++x) Pix(s).Set(x, y, v);
  }
  // Fixed-table sheet `index`, its pixels tagged `tag`.
  DDSURFACEDATA& Sheet(int index, int w, int h, int tag) {
    return Make(g_SD[static_cast<std::size_t>(index)], w, h, tag);
  }
  DDSURFACEDATA& Own(int w, int h, int tag) { return Make(own.emplace_back(), w, h, tag); }

  // The top byte is masked off because the codes and the background use only the lower 24 bits.
  std::uint32_t At(int x, int y) { return Pix(*target).Get(x, y) & 0xFFFFFFu; }
  // The pixel a fill of the palette colour writes.
  std::uint32_t FillValue(DWORD colour) {
    // A palette index is turned into a pixel by really filling a 1 x 1 surface, so the tests need
    // no second version of the colour conversion. The probe stays in `own` until TearDown.
    DDSURFACEDATA& probe = Own(1, 1, 1);
    DDFillRect(probe, 0, 0, 1, 1, colour);
    return Pix(probe).Get(0, 0) & 0xFFFFFFu;
  }
  // Every pixel of the w x h area at (x, y) holds the sheet's cell at
  // (sx, sy), scaled up by `scale`.
  void ExpectCell(int x, int y, int w, int h, int tag, int sx, int sy, int scale = 1) {
    // Dividing by the scale maps each block of scale x scale target dots to one source dot; at
    // scale 2, columns 0 and 1 both expect source column 0. The ASSERT leaves the helper at the
    // first mismatch, so a wrong picture gives one message instead of hundreds.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        ASSERT_EQ(At(x + i, y + j), Code(tag, sx + i / scale, sy + j / scale)) << "at " << x + i << "," << y + j;
  }
  void ExpectUntouched(int x, int y, int w, int h) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) ASSERT_EQ(At(x + i, y + j), kBackground) << "at " << x + i << "," << y + j;
  }
};

TEST_F(ObjectDrawTest, BlockIconIsItsKeyedCellAtTheOffsetWithItsMarkOnTop) {
  DDSURFACEDATA& blocks = Sheet(kSurfBlock, 96, 96, 1);
  DDSURFACEDATA& marks = Sheet(kSurfMark, 64, 96, 2);
  // Graphic 16 is column 1, row 1 of the sheet, so its cell starts at (32, 32). This dot is one to
  // the right of the corner and would land at (11, 20).
  Pix(blocks).Set(33, 32, kKey);  // one transparent pixel in block 16's cell
  // With the whole mark sheet transparent except one dot, the second drawing may change a single
  // target pixel, and its neighbour must still show the block.
  Fill(marks, kKey);
  Pix(marks).Set(32 + 5, 64 + 6, Code(2, 37, 70));  // mark 17: column 1, row 2
  cBlockData block;
  block.nGraphic = 16;

  DrawIcon(block, *target, 10, 20);
  EXPECT_EQ(At(10, 20), Code(1, 32, 32));
  EXPECT_EQ(At(41, 51), Code(1, 63, 63));
  EXPECT_EQ(At(11, 20), kBackground) << "the sheet's transparent colour";
  ExpectUntouched(9, 20, 1, 32);
  ExpectUntouched(42, 20, 1, 32);
  ExpectUntouched(10, 52, 32, 1);
  EXPECT_EQ(At(15, 26), Code(1, 37, 38)) << "no mark unless it is shown";

  block.bMarkDisplay = 1;
  block.nMark = 17;
  DrawIcon(block, *target, 10, 20);
  EXPECT_EQ(At(15, 26), Code(2, 37, 70));
  EXPECT_EQ(At(16, 26), Code(1, 38, 38)) << "the mark's transparent colour";
}

TEST_F(ObjectDrawTest, ItemDrawsItsAnimationFrameSteppedOrFrozen) {
  // Each item owns two neighbouring columns, one per animation frame. Item 15 therefore has its
  // first frame at x 64 and its second at x 96.
  Sheet(kSurfItem, 128, 64, 1);
  struct Case {
    int nFrozen;
    int nTickBefore;
    int nCellX;  // the frame's column on the item sheet
    int nTickAfter;
  };
  // Item 15 is in the second column pair; its first frame lasts 15 ticks.
  const Case cases[] = {{0, 14, 96, 0}, {1, 14, 64, 14}, {0, 3, 64, 4}};
  for (const Case& c : cases) {
    cItemDef def;
    def.nGraphic = 15;
    cItem item;
    item.Setup(1, def, 0, records.stage);
    item.geom.nScrX1 = 40;
    item.geom.nScrY1 = 8;
    // Placing the tick by hand avoids fourteen drawings. From 14 an unfrozen draw reaches 15, uses
    // up the first frame and restarts the tick at 0; a frozen draw reads the same frame and leaves
    // 14 alone.
    item.anime.nTick = c.nTickBefore;
    Fill(*target, kBackground);
    item.Draw(*target, c.nFrozen);
    ExpectCell(40, 8, 32, 32, 1, c.nCellX, 0);
    EXPECT_EQ(item.anime.nTick, c.nTickAfter) << "frozen " << c.nFrozen;
  }
}

TEST_F(ObjectDrawTest, ItemStretchesAtGiantScaleAndIsHiddenWhenNotDrawn) {
  Sheet(kSurfItem, 64, 32, 1);
  DDSURFACEDATA& marks = Sheet(kSurfMark, 32, 32, 2);
  Sheet(43, 32, 32, 3);
  Fill(marks, kKey);
  Pix(marks).Set(4, 4, Code(2, 4, 4));
  cItemDef def;
  def.nGiantScale = 2;
  def.bMarkDisplay = 1;
  cItem item;
  item.Setup(1, def, 0, records.stage);
  item.geom.nScrX1 = 10;
  item.geom.nScrY1 = 12;
  ASSERT_EQ(item.geom.nRectW, 64);
  // Frozen, so the first frame is drawn and the tick is still 0 when the hidden draw is checked at
  // the end.
  item.Draw(*target, 1);
  EXPECT_EQ(At(10, 12), Code(1, 0, 0));
  // The 64 dot cell starts at (10, 12), so (73, 75) is its last dot and shows the last one of the
  // 32 dot source cell.
  EXPECT_EQ(At(73, 75), Code(1, 31, 31));
  EXPECT_EQ(At(10 + 9, 12 + 9), Code(2, 4, 4)) << "the mark is stretched from its twin sheet";

  Fill(*target, kBackground);
  item.m_Def.bNotDrawn = 1;
  // This draw is not frozen, so the unchanged tick can only come from the hidden flag.
  item.Draw(*target, 0);
  ExpectUntouched(10, 12, 64, 64);
  EXPECT_EQ(item.anime.nTick, 0) << "a hidden item's animation stands still";
}

TEST_F(ObjectDrawTest, ShotTakesTheSheetOfItsFacingAndStretchesFromTheVariant) {
  // Sheets 20 and 21 hold left and right facing shots, 38 and 39 their variants for stretching.
  // Different tags reveal which of the four was used.
  Sheet(20, 128, 32, 1);
  Sheet(21, 128, 32, 2);
  Sheet(38, 128, 32, 3);
  Sheet(39, 128, 32, 4);
  pictures.bDirectDraw = true;
  pictures.ddSurfaces = {20, 21, 38, 39};
  struct Case {
    int bRight, nGiant, bVideoStretch;
    int nTag;
  };
  const Case cases[] = {
      {0, 1, 0, 1}, {1, 1, 0, 2},  // plain copies from the facing's sheet
      {0, 2, 0, 3}, {1, 2, 0, 4},  // stretched from the system-memory variant
      {1, 2, 1, 2},                // unless DirectDraw stretches from video memory
  };
  for (const Case& c : cases) {
    cShot shot;
    // Columns of shots are 30 cells high and each shot has two 16 dot frames side by side, so 31
    // gives x = 1 * 32 and y = 1 * 16.
    shot.nGraphic = 31;  // second column pair, row 1
    shot.bFacingRight = c.bRight;
    shot.shot.nGiantScale = static_cast<std::int8_t>(c.nGiant);
    shot.geom.nScrX1 = 5;
    shot.geom.nScrY1 = 7;
    // The target size is set directly, as no Setup runs here; it has to agree with the giant scale
    // for the expected cell to fit.
    shot.geom.nRectW = shot.geom.nRectH = 16 * c.nGiant;
    pictures.bVideoStretch = c.bVideoStretch != 0;
    Fill(*target, kBackground);
    shot.Draw(*target, 0);
    SCOPED_TRACE(testing::Message() << "right " << c.bRight << " giant " << c.nGiant);
    ExpectCell(5, 7, 16 * c.nGiant, 16 * c.nGiant, c.nTag, 32, 16, c.nGiant);
    // The strip just right of the picture catches a stretch that comes out too wide.
    ExpectUntouched(5 + 16 * c.nGiant, 7, 1, 16);
  }
}

TEST_F(ObjectDrawTest, ShotCellFollowsItsAnimationUnlessFrozenOrHidden) {
  Sheet(20, 64, 32, 1);
  cShot shot;
  // Both frames last one tick, so the first unfrozen draw already shows frame 1 at x 16. A frozen
  // draw must repeat it; had it ticked, the loop would have gone back to x 0.
  shot.anime.Build({{{0, 1, 0}, {1, 1, 0}, {kAnimeStepLoop, 0, 0}}});
  shot.geom.nRectW = shot.geom.nRectH = 16;
  shot.Draw(*target, 0);
  ExpectCell(0, 0, 16, 16, 1, 16, 0);
  shot.Draw(*target, 1);
  ExpectCell(0, 0, 16, 16, 1, 16, 0);
  shot.shot.bHidden = 1;
  // The earlier picture has to be wiped, or its remains would hide whether the hidden shot drew
  // anything.
  Fill(*target, kBackground);
  shot.Draw(*target, 0);
  ExpectUntouched(0, 0, 16, 16);
}

TEST_F(ObjectDrawTest, SwordDrawsItsFrameFromTheImageOfItsTypeAndFacing) {
  cSwordTypeDef type;
  cSwordFrame frame;
  frame.nSrcX = 8;
  frame.nSrcY = 4;
  frame.nWidth = 16;
  frame.nHeight = 8;
  // Frame 0 keeps its default values and only frame 1 has the source area, so drawing the wrong
  // frame cannot match.
  type.vecFrames = {cSwordFrame(), frame};
  records.database.vecSwordTypes.assign(2, type);
  // Four images belong to each type: left and right plain, then left and right for stretching. The
  // index is type * 4, plus 2 for the stretching pair, plus 1 when facing right, so type 1 facing
  // right and giant gives 4 + 2 + 1 = 7. Tags are the index plus 1, because tag 0 is not used for
  // pictures.
  for (int i = 0; i < 2 * kSwordImagesPerType; ++i) pictures.swords.push_back(&Own(32, 16, 1 + i));
  struct Case {
    int bRight, nGiant, bDirectDraw, bVideoStretch;
    int nImage;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 4}, {1, 1, 0, 0, 5},  // type 1's plain pair
      {0, 2, 0, 0, 6}, {1, 2, 0, 0, 7},  // its stretching pair
      {1, 2, 1, 1, 5},                   // DirectDraw stretching from video memory
      {1, 2, 0, 1, 7},                   // the setting counts only in DirectDraw
  };
  for (const Case& c : cases) {
    cShot sword;
    // The same class serves shots and swords; with bIsShot at 0, nMoveType selects the sword type
    // and nFrame the entry in its frame list.
    sword.bIsShot = 0;
    sword.shot.nMoveType = 1;
    sword.nFrame = 1;
    sword.bFacingRight = c.bRight;
    sword.shot.nGiantScale = static_cast<std::int8_t>(c.nGiant);
    sword.geom.nScrX1 = 3;
    sword.geom.nScrY1 = 9;
    sword.geom.nBaseRectW = 16;
    sword.geom.nBaseRectH = 8;
    // Base size is the frame's own 16 x 8, while the scaled size is the area it must fill on the
    // target.
    sword.geom.nRectW = 16 * c.nGiant;
    sword.geom.nRectH = 8 * c.nGiant;
    pictures.bDirectDraw = c.bDirectDraw != 0;
    pictures.bVideoStretch = c.bVideoStretch != 0;
    Fill(*target, kBackground);
    sword.Draw(*target, 0);
    SCOPED_TRACE(testing::Message() << "right " << c.bRight << " giant " << c.nGiant);
    ExpectCell(3, 9, 16 * c.nGiant, 8 * c.nGiant, 1 + c.nImage, 8, 4, c.nGiant);
    ExpectUntouched(3 + 16 * c.nGiant, 9, 1, 8);
  }
}

TEST_F(ObjectDrawTest, SwordWithoutItsFrameOrImagesDrawsNothing) {
  records.database.vecSwordTypes.assign(1, cSwordTypeDef());
  // The list holds a single frame, so index 1 has no entry and must be caught before the list is
  // read.
  records.database.vecSwordTypes[0].vecFrames.assign(1, cSwordFrame());
  pictures.swords.push_back(&Own(32, 16, 1));
  cShot sword;
  sword.bIsShot = 0;
  sword.geom.nRectW = sword.geom.nRectH = 16;
  sword.geom.nBaseRectW = sword.geom.nBaseRectH = 16;
  sword.nFrame = 1;  // past the last frame
  sword.Draw(*target, 0);
  ExpectUntouched(0, 0, 16, 16);
  sword.nFrame = 0;
  world.m_Services.pScreens = &screens;  // screens without the play scene's pictures
  sword.Draw(*target, 0);
  ExpectUntouched(0, 0, 16, 16);
}

TEST_F(ObjectDrawTest, HeldItemIconShowsInFrames64To95AboveTheCharacter) {
  Sheet(kSurfItemMini, 64, 48, 1);
  cChara chara;
  chara.bOnScreen = 1;
  chara.geom.nScrX1 = 20;
  chara.geom.nScrY1 = 40;
  chara.geom.nRectW = 32;
  chara.m_HeldItem.bPresent = 1;
  // An icon has two 16 dot frames side by side on the small sheet, so column 1 starts at x 32 and
  // row 1 at y 16.
  chara.m_HeldItem.m_Def.nGraphic = 16;  // column 1, row 1 of the small sheet
  chara.m_HeldItem.geom.nRectW = 32;
  chara.m_HeldItem.geom.nRectH = 32;
  struct Case {
    int nCount;
    bool bDrawn;
    int nCountAfter;
  };
  const Case cases[] = {{63, false, 64}, {64, true, 65}, {95, true, 0}, {0, false, 1}};
  for (const Case& c : cases) {
    // The counter runs from 0 to 95 and wraps. Visibility is decided on the value before it
    // advances: 63 is still hidden though it becomes 64, and 95 is still drawn though it becomes
    // 0.
    chara.m_nItemIconCount = c.nCount;
    Fill(*target, kBackground);
    chara.DrawHeldItemIcon(*target);
    SCOPED_TRACE(testing::Message() << "count " << c.nCount);
    // x = 20 + 32 / 2 - 32 / 4, y = 40 - 32 / 2; the small sheet is copied 1:1.
    if (c.bDrawn)
      ExpectCell(28, 24, 16, 16, 1, 32, 16);
    else
      ExpectUntouched(28, 24, 16, 16);
    EXPECT_EQ(chara.m_nItemIconCount, c.nCountAfter);
  }
  chara.m_HeldItem.m_Def.bNotDrawn = 1;
  // A count of 70 lies inside the visible range, so only the hidden flag can keep the icon away.
  chara.m_nItemIconCount = 70;
  Fill(*target, kBackground);
  chara.DrawHeldItemIcon(*target);
  ExpectUntouched(28, 24, 16, 16);
  EXPECT_EQ(chara.m_nItemIconCount, 70) << "a hidden icon does not count";
}

TEST_F(ObjectDrawTest, SmallIconsShrinkTheirCellExceptItems) {
  Sheet(kSurfBlock, 64, 64, 1);
  // The 32 dot cell at (32, 32) is halved by taking every second dot, so target dot (1, 1) shows
  // source dot (34, 34).
  DrawSmallIcon(*target, 4, 6, kGfxBlock, 16, 0);
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) ASSERT_EQ(At(4 + i, 6 + j), Code(1, 32 + 2 * i, 32 + 2 * j)) << i << "," << j;
  ExpectUntouched(20, 6, 1, 16);
  DrawSmallIcon(*target, 40, 40, 5, 0, 0);  // no such source
  ExpectUntouched(40, 40, 16, 16);
}

TEST_F(ObjectDrawTest, CondRangeShapesDrawLinesAndCircles) {
  const std::uint32_t colour = FillValue(212);
  CondRange lines;
  lines.nShape = kRangeLines;
  lines.nColour = 212;
  // A line is a rectangle of x, y, width and height: this one is one dot wide and taller than the
  // target, so its last visible dot is in row 159.
  lines.aLines[0] = {5, 0, 1, 480};
  lines.aLines[1] = {0, 30, 640, 1};
  DrawCondRange(*target, lines);
  EXPECT_EQ(At(5, 0), colour);
  EXPECT_EQ(At(5, kTargetEdge - 1), colour);
  EXPECT_EQ(At(kTargetEdge - 1, 30), colour);
  EXPECT_EQ(At(4, 0), kBackground);
  // This dot lies right of the vertical line and above the horizontal one, so it fails if either
  // is thicker than one dot.
  EXPECT_EQ(At(6, 29), kBackground);

  Fill(*target, kBackground);
  CondRange circle;
  circle.nShape = kRangeCircle;
  circle.nColour = 212;
  circle.nCentreX = 50;
  circle.nCentreY = 60;
  circle.nRadius = 10;
  DrawCondRange(*target, circle);
  // With radius 10 around (50, 60) the outline passes through x 60 and 40 and through y 50; 61 is
  // already outside.
  EXPECT_EQ(At(60, 60), colour);
  EXPECT_EQ(At(50, 50), colour);
  EXPECT_EQ(At(40, 60), colour);
  EXPECT_EQ(At(50, 60), kBackground) << "an outline, not a disc";
  EXPECT_EQ(At(61, 60), kBackground);
}

TEST_F(ObjectDrawTest, LargeCircleIsStretchedThroughTheWorkSurface) {
  // Checked first because the transparent inside of the circle depends on colour 0 being the key.
  ASSERT_EQ(FillValue(0), kKey);
  // The work surface is larger than needed and carries codes, so a clear that reaches too far
  // shows up in them.
  DDSURFACEDATA& work = Sheet(kSurfWorkSystem, 200, 200, 1);
  const std::uint32_t colour = FillValue(212);
  CondRange circle;
  circle.nShape = kRangeStretchedCircle;
  circle.nColour = 212;
  circle.nCentreX = circle.nCentreY = 80;
  circle.nRadius = 65;
  circle.nWorkSurface = kSurfWorkSystem;
  // The destination follows from centre and radius: 80 - 65 = 15 for the corner and 2 * 65 = 130
  // for each side. The circle on the work surface, 129 dots across, is stretched to that size.
  circle.rDest = {15, 15, 130, 130};
  DrawCondRange(*target, circle);
  EXPECT_EQ(Pix(work).Get(64, 0) & 0xFFFFFFu, colour) << "radius 64 around (64, 64)";
  EXPECT_EQ(Pix(work).Get(64, 64) & 0xFFFFFFu, kKey) << "cleared to colour 0";
  EXPECT_EQ(Pix(work).Get(129, 0) & 0xFFFFFFu, Code(1, 129, 0)) << "only 129 x 129 is cleared";
  EXPECT_EQ(At(80, 15), colour);
  EXPECT_EQ(At(15, 80), colour);
  EXPECT_EQ(At(80, 80), kBackground) << "the cleared area is transparent";
  EXPECT_EQ(At(14, 80), kBackground);
}

TEST_F(ObjectDrawTest, CondRangesAdvanceTheColourCycle) {
  cCharaBase chara;
  chara.dX = 40;
  chara.dY = 40;
  // The second corner is inclusive, so a 32 dot box from 40 ends at 71.
  chara.dX2 = chara.dY2 = 71;
  chara.nHitW = chara.nHitH = 32;
  chara.geom.nRectW = chara.geom.nRectH = 32;
  chara.bPresent = 1;
  chara.UpdateHitRect();
  cCond cond;
  cond.nKind = 7;
  cond.nByteM = 6;  // a circle around the centres
  cond.nValue = 1;  // one half block: 16 dots
  cond.nOpA = 1;
  chara.m_Def.vecConds.push_back(cond);
  // The group receives a pointer to this local object, so the character has to outlive the drawing
  // call.
  world.m_CharaGroups[0].push_back(&chara);
  CondRangeCycle cycle;
  // Seven advances leave the cycle one short of 8. The advance made by DrawCondRanges itself
  // completes it, and the circle then appears in colour 209.
  for (int i = 0; i < 7; ++i) cycle.Advance(false);
  ASSERT_TRUE(chara.IsOnScreen());

  DrawCondRanges(*target, cycle);
  EXPECT_EQ(cycle.Value(), 8);
  const int cx = chara.CentreX(), cy = chara.CentreY();
  // The radius is 16, so the outline crosses the centre's row 16 dots to the right while the
  // centre stays empty.
  EXPECT_EQ(At(cx + 16, cy), FillValue(209)) << "208 plus the cycle's shade";
  EXPECT_EQ(At(cx, cy), kBackground);
}

}  // namespace
