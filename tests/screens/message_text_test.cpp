// Message objects on DirectDraw 32 bits, located by their pixels: the '#'
// tags, the placement modes with latching and keeping on screen, the
// window's opening, time that runs or waits while frozen, popups over the
// player, the message-surface pool, and the play scene's message list
// (drawing, stage set-up, new game, the extra-life hold of the tally).
#include "screens/message_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/process.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/font.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/ddraw/ddraw.h"
#include "platform/input/input_devices.h"
#include "platform/win/message_box.h"
#include "screens/game_scene.h"
#include "screens/play_images.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/stage_grid.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"
#include "world/picture_cell.h"

namespace {

// ---- tags ----

TEST(ExpandTextVariablesTest, TagsBecomeTheVariablesAsTheirOptionsSay) {
  // Slot 12 holds 7 here and 99 in the stage list, so a result tells which list was read. Both
  // lists are addressed by the number in the tag: #C1000 must reach the value 42 below, while 0
  // and 1001 leave the tag as it was typed.
  std::vector<std::int32_t> common(kCommonVarCount, 0), stage(1000, 0);
  common[12] = 7;
  common[1000] = 42;
  common[7] = -999999;
  stage[5] = -3;
  stage[12] = 99;
  // clang-format off
  const struct {
    // A closing dot is swallowed with the tag, any other trailing character stays, and a tag that
    // names no variable keeps its dot too. The width pads the digits and not the sign: -3 at width
    // 4 gives a minus and then three blanks or zeros before the 3. A number longer than its width
    // is never cut.
    const char* text;
    const char* expanded;
  } cases[] = {
      {"#C12_3Z.", "007"},
      {"#C12_3", "  7"},
      {"#C12_P", "+7"},
      {"#c12_z3.", "007"},
      {"#12C", "7"},
      {"[#C12]", "[7]"},
      {"#C12_39", "        7"},  // a later width digit wins
      {"#C12_3_", "  7_"},
      {"#C12#C12", "77"},
      {"##C12", "#7"},
      {"#C12S", "7"},  // a common variable before a stage one
      {"#S12", "99"},
      {"#S5", "-3"},
      {"#S5_4", "-   3"},
      {"#S5_P", "-3"},
      {"#S5_4Z", "-0003"},
      {"#C3_3", "  0"},
      {"#C3", "0"},
      {"#C1000", "42"},
      {"#C7_3", "-999999"},
      {"a#", "a#"},
      {"#C", "#C"},
      {"#C0", "#C0"},
      {"#C0.", "#C0."},
      {"#C1001", "#C1001"},
      {"#12", "#12"},
      {"#C99999999999", "#C99999999999"},
      {"#PC12", "#PC12"},  // options only after '_'
      {"\x83\x43#C12", "\x83\x43" "7"},
      {"#\x83\x43" "12", "#\x83\x43" "12"},  // a trail byte 'C' names no variable
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The expansion rewrites the string in place, so each row works on its own copy.
    std::string text = c.text;
    ExpandTextVariables(text, common, stage);
    EXPECT_EQ(text, c.expanded);
  }
}

// ---- a play scene with a hero, pictures of single colours and font 1 ----

constexpr int kTextColour = 241;
// All these palette numbers differ, because a drawn part is recognised by nothing but its colour.
constexpr int kFrameColour = 240;
constexpr int kBoxColour = 77;
constexpr int kIconColour = 90;
constexpr int kItemColour = 91;
constexpr int kBefore = 5;
const char* const kFace = "ＭＳ ゴシック";

// Both corners are inclusive, so a 16 x 16 icon at (202, 140) is (202, 140)-(217, 155). All four
// values stay -1 when nothing was found, which makes Bounds{} the expected result for "drew
// nothing".
struct Bounds {
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  bool operator==(const Bounds&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}
// A w x h rectangle at (x, y) as far as it is on the screen.
Bounds OnScreen(int x, int y, int w, int h) {
  // The far corner is the last pixel inside, hence the - 1 after clipping. A 34 x 498 window at
  // (10, -18) becomes (10, 0)-(43, 479).
  return {std::max(x, 0), std::max(y, 0), std::min(x + w, 640) - 1, std::min(y + h, 480) - 1};
}

// Each test gets a small stage with the hero, a real scene and sheets filled with flat colours. A
// message is then updated once on a cleared back buffer, and the rectangle its colour covers is
// compared with one worked out by hand.
class MessageTextTest : public ::testing::Test {
 protected:
  // The order matters: the back end has to run before any surface or font is made, and the stage
  // has to be filled before the scene's world is set to it.
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
    g_Palette[0] = {0, 0, 0, 0};
    // Red and green both follow the index, so no two entries share a colour and an RGB value on
    // the 32-bit screen leads back to one palette number.
    for (int i = 1; i < 256; ++i)
      g_Palette[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 77, 0};
    g_dwTransmit = 0;
    g_SystemData = cSystemData();
    g_SaveData = cSaveData();
    g_Stage = cStage();
    ASSERT_TRUE(BuildGridStage(g_Stage, {"....", "P...", "####"}, GridOptions{}));
    CopySettingsInto(g_StageSnapshot, g_Stage);
    g_Input.assign(1, cInputState{});
    g_SceneManager.nMenuType = 3;
    g_SceneManager.nModeFlag = 0;
    scene = std::make_unique<cGameScene>();
    scope = std::make_unique<WorldScope>(scene->m_World);
    scene->m_World.SetStage(0, 1);
    scene->m_World.m_Services.pSound = &sound;
    Make(g_SD[kSurfAccessory], 64, 64, kBefore + 1);
    // Only this 16 x 16 cell has the icon colour; the rest of the sheet is colour 6. An icon cut
    // from the wrong place would therefore be missed or come out smaller.
    DDFillRect(g_SD[kSurfAccessory], 0, 48, 16, 16, kIconColour);
    Make(g_SD[kSurfItemMini], 16, 16, kItemColour);
    Make(box, 640, 512, kBoxColour);
    g_Font[1].Create(kFace, 0, 16, 16, 16, kTextColour, &box, 1, kFrameColour, nullptr, 0);
    World& w = world();
    // The fractions make truncation visible: the hero's 200.9 - 40.25 = 160.65 has to land on row
    // 160, where rounding would give 161.
    w.ScrollX.dPos = 100.5;
    w.ScrollY.dPos = 40.25;
    w.ScrollX.nMargin = 2;
    w.ScrollY.nMargin = 3;
    cPlayer& hero = w.Hero();
    hero.dX = 300.7;
    hero.dY = 200.9;
    // Odd sizes and unequal offsets expose a wrong halving or a forgotten offset: half of 33
    // counts as 16 and half of 31 as 15.
    hero.geom.nRectW = 33;
    hero.geom.nRectH = 31;
    hero.geom.nOffX = 6;
    hero.geom.nOffY = 4;
  }
  // Teardown runs backwards: the scope over the world goes before the scene that owns the world,
  // and the surfaces are released while the back end still runs.
  void TearDown() override {
    scope.reset();
    scene.reset();
    g_Font[1].Release();
    g_FontList.clear();
    for (DDSURFACEDATA* s : made) DDReleaseSurface(s);
    StopTestBackEnd();
    g_Stage = cStage();
    g_StageSnapshot = cStage();
    g_SaveData = cSaveData();
  }

  // The surface is remembered by address for TearDown, so it must outlive the test body. A failed
  // creation leaves only this function, not SetUp.
  void Make(DDSURFACEDATA& s, int w, int h, int fill) {
    ASSERT_TRUE(DDCreateSurface(s, w, h, 1, 0, 0, 0, 0));
    made.push_back(&s);
    DDFillSurface(s, static_cast<DWORD>(fill));
  }
  World& world() { return scene->m_World; }
  int HeroKey() { return world().Hero().nKey; }

  // The screen cleared, one update, and where the colour landed.
  Bounds UpdateAndFind(cMessageText& message, int colour, int frozen = 0, int* result = nullptr) {
    // Clearing first removes what an earlier update drew, so the bounds belong to this update
    // alone. The buffer is left as drawn, and a later Find can look for a second colour in the
    // same picture.
    DDFillSurface(BackBuffer, kBefore);
    const int r = message.Update(BackBuffer, frozen);
    if (result) *result = r;
    return Find(colour);
  }
  // Scans the whole 640 x 480 screen for one palette colour. The bounds say how far the colour
  // reaches, not that it fills the area between.
  static Bounds Find(int colour) {
    const std::uint32_t rgb = PalNumToRGB(static_cast<DWORD>(colour)) & 0xFFFFFFu;
    RasterSurface& pixels = BackBuffer.lpDDS->lpDDS->Pixels();
    Bounds b;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // The top byte of a 32-bit pixel carries no colour, so both sides are compared on 24 bits.
        if ((pixels.Get(x, y) & 0xFFFFFFu) != rgb) continue;
        if (b.x1 < 0 || x < b.x1) b.x1 = x;
        // Rows are visited from the top, so the first hit fixes y1 and the latest hit is y2; the
        // columns need a real minimum and maximum.
        if (b.y1 < 0) b.y1 = y;
        b.x2 = std::max(b.x2, x);
        b.y2 = y;
      }
    return b;
  }

  // A framed text window: its frame is its whole rectangle.
  static cMessageArgs Window(const char* text) {
    return {.nKind = kMessageText, .strText = text, .bNoOpening = 1, .bWindowFrame = 1};
  }
  static cMessageArgs Icon(int placement) {
    return {.nKind = kMessageFixedIcon, .nPlacement = placement, .bFixed = 1, .nTime = 30};
  }
  // Compares addresses, not contents, so it shows both where a surface sits in the pool and
  // whether it is the very same one. A surface that is not in the pool gives -1.
  static int PoolIndexOf(const DDSURFACEDATA* surface) {
    int i = 0;
    for (const DDSURFACEDATA& s : g_MessageSD) {
      if (&s == surface) return i;
      ++i;
    }
    return -1;
  }

  ScopedGameFolder folder;
  RecordingSound sound;
  DDSURFACEDATA box;
  std::unique_ptr<cGameScene> scene;
  std::unique_ptr<WorldScope> scope;
  // Not owners: these point at the global sheets and at box, and TearDown releases what they point
  // to.
  std::vector<DDSURFACEDATA*> made;
};

// ---- placement ----

TEST_F(MessageTextTest, EachPlacementModePutsTheMessageWhereItsModeSays) {
  // Scroll (100.5, 40.25), margins (2, 3); the hero at (300.7, 200.9) is on
  // the screen at (200, 160), drawn 33 x 31 from 6 left of and 4 above it.
  const struct {
    // With offset (5, -3) and a 16 x 16 icon, the centre is 312 + 5 = 317 and 232 - 3 = 229. Above
    // the hero, x is 200 - 6 + 16 - 8 + 5 = 207 and y is 160 - 4 - 16 - 3 = 137. Screen blocks
    // give 3 * 32 + 5 = 101; stage blocks add the margin first, 3 + 2 = 5 blocks.
    int placement;
    int x, y;
  } cases[] = {
      {kPlaceScreenCentre, 317, 229}, {kPlaceAboveSelf, 207, 137},
      {kPlaceBelowSelf, 207, 185},    {kPlaceOnSelf, 207, 160},
      {kPlaceAboveHero, 207, 137},    {kPlaceBelowHero, 207, 185},
      {kPlaceOnHero, 207, 160},       {kPlaceScreenBlocks, 101, 125},
      {kPlaceStageBlocks, 64, 180},  // (5 x 32 + 5 - 100.5, 7 x 32 - 3 - 40.25), truncated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placement);
    cMessageArgs args = Icon(c.placement);
    args.nBlockX = 3;
    args.nBlockY = 4;
    args.nOffsetX = 5;
    args.nOffsetY = -3;
    // The key is the hero's own, so the "self" and "hero" modes must agree.
    args.nFollowKey = HeroKey();
    cMessageText message(*scene, args);
    EXPECT_EQ(UpdateAndFind(message, kIconColour), OnScreen(c.x, c.y, 16, 16));
  }
}

TEST_F(MessageTextTest, TheFixedFlagDecidesWhetherAMessageStaysOnTheScreenOrOnTheStage) {
  const struct {
    const char* name;
    int placement, fixed;
    // Unfixed screen placements shift by the whole parts of the scroll: 312 + 100 - 110 = 302 and
    // 232 + 40 - 35 = 237. Stage blocks use the full value: (5 + 2) * 32 - 110.7 = 113.3, so 113.
    // The fixed one keeps 224 - 100.5 = 123.5, so 123. The hero moves to (220, 145) on the screen,
    // which puts the icon at (222, 125).
    int x, y;  // after the scroll and the hero moved
  } cases[] = {
      {"centre, not fixed: moves with the stage", kPlaceScreenCentre, 0, 302, 237},
      {"centre, fixed: stays on the screen", kPlaceScreenCentre, 1, 312, 232},
      {"screen blocks, not fixed: moves with the stage", kPlaceScreenBlocks, 0, 150, 101},
      {"stage blocks, not fixed: moves with the stage", kPlaceStageBlocks, 0, 113, 156},
      {"stage blocks, fixed: stays where it first stood", kPlaceStageBlocks, 1, 123, 151},
      {"above the hero, not fixed: follows him", kPlaceAboveHero, 0, 222, 125},
      {"above the hero, fixed: stays where it first stood", kPlaceAboveHero, 1, 202, 140},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before moved the scroll and the hero, so both go back to their starting places.
    world().ScrollX.dPos = 100.5;
    world().ScrollY.dPos = 40.25;
    world().Hero().dX = 300.7;
    world().Hero().dY = 200.9;
    cMessageArgs args = Icon(c.placement);
    args.bFixed = c.fixed;
    args.nBlockX = 5;
    args.nBlockY = 3;
    args.nFollowKey = HeroKey();
    cMessageText message(*scene, args);
    // The message has to be placed once before anything moves; otherwise a fixed one would have no
    // earlier place to keep.
    message.Update(BackBuffer, 0);
    world().ScrollX.dPos = 110.7;
    world().ScrollY.dPos = 35.9;
    world().Hero().dX += 30;
    world().Hero().dY -= 20;
    EXPECT_EQ(UpdateAndFind(message, kIconColour), OnScreen(c.x, c.y, 16, 16));
  }
}

TEST_F(MessageTextTest, KeptOnScreenAMessageClearsTheEdgesAndTheStatusBar) {
  const std::string tall = [] {
    std::string t = "AB";
    for (int i = 1; i < 31; ++i) t += "\nAB";
    return t;
  }();
  // "AB" is 34 x 18; 31 lines are 34 x 498.
  const struct {
    // The right edge counts as reached when x + width is 639, and the window then goes flush to
    // 640: 605 + 34 = 639 moves it to 606, while 604 stays. Downwards it is the same, 461 + 18 =
    // 479 giving 462. The status bar comes first: a tall window pushed down to 20 is not pulled up
    // again, but one starting at 30 ends at 480 - 498 = -18.
    const char* name;
    std::string text;
    int xoff, yoff;
    int x, y;
  } cases[] = {
      {"left of the screen", "AB", -5, 100, 0, 100},
      {"touching 638", "AB", 604, 100, 604, 100},
      {"reaching 639", "AB", 605, 100, 606, 100},
      {"under the status bar", "AB", 10, 19, 10, 20},
      {"at the status bar", "AB", 10, 20, 10, 20},
      {"reaching 478", "AB", 10, 460, 10, 460},
      {"reaching 479", "AB", 10, 461, 10, 462},
      {"tall under the status bar stays at 20", tall, 10, 10, 10, 20},
      {"tall below it goes up past 20", tall, 10, 30, 10, -18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cMessageArgs args = Window("");
    args.strText = c.text;
    // With the blocks left unset, the offsets are plain screen coordinates.
    args.nPlacement = kPlaceScreenBlocks;
    args.nOffsetX = c.xoff;
    args.nOffsetY = c.yoff;
    args.bKeepOnScreen = 1;
    args.bFixed = 1;
    cMessageText message(*scene, args);
    EXPECT_EQ(UpdateAndFind(message, kFrameColour), OnScreen(c.x, c.y, message.nWidth, message.nHeight));
  }
}

// ---- text windows ----

TEST_F(MessageTextTest, AWindowOpensFromItsCentreForNineCallsThenShowsItsText) {
  cMessageArgs args = Window("ABCD");  // 66 x 18 at (287, 231)
  args.bNoOpening = 0;
  cMessageText message(*scene, args);
  ASSERT_EQ(message.bOpening, 1);
  const struct {
    // The rows are successive calls on one message, so their order counts. At call n the frame is
    // 66 * n / 10, truncated, plus 2 wide: call 5 gives 33 + 2 = 35, columns 302 to 336. The
    // height follows the same rule, 9 + 2 = 11. From call 10 on the size is the full 66 x 18.
    int call, frozen;
    Bounds frame;
  } calls[] = {
      {1, 0, {315, 238, 322, 240}},  {2, 1, {312, 237, 326, 241}},  {3, 0, {309, 236, 329, 242}},
      {4, 1, {305, 235, 332, 243}},  {5, 0, {302, 234, 336, 244}},  {6, 0, {299, 233, 339, 244}},
      {7, 1, {295, 232, 342, 245}},  {8, 0, {292, 231, 345, 246}},  {9, 0, {289, 230, 349, 247}},
      {10, 1, {287, 231, 352, 248}}, {11, 0, {287, 231, 352, 248}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(UpdateAndFind(message, kFrameColour, c.frozen), c.frame) << "frozen draws open it too";
    // The counter runs on past the end of the opening, to 11 in the last row.
    EXPECT_EQ(message.dOpening, c.call);
    // Looks at the picture that UpdateAndFind has just left in the back buffer, so it must not be
    // cleared in between.
    EXPECT_EQ(Find(kTextColour).x1 >= 0, c.call >= 10) << "the text waits for the window";
  }
  const struct {
    const char* name;
    // The last two rows do not ask to skip the opening; their end mode alone does it.
    int endMode, noOpening;
  } shownAtOnce[] = {
      {"no opening asked", kEndByKey, 1},
      {"ends by time", kEndByTime, 0},
      {"ends with the stage", kEndByStage, 0},
  };
  for (const auto& c : shownAtOnce) {
    SCOPED_TRACE(c.name);
    args.nEndMode = c.endMode;
    // A time above 0 is needed, since a message timed at 0 would end on its first update and draw
    // no frame.
    args.nTime = 5;
    args.bNoOpening = c.noOpening;
    cMessageText atOnce(*scene, args);
    EXPECT_EQ(UpdateAndFind(atOnce, kFrameColour), OnScreen(287, 231, 66, 18));
  }
}

TEST_F(MessageTextTest, ATextIsMeasuredAfterItsTagsAndAnEmptyOneDrawsNothing) {
  g_SaveData.vecCommonVars[4] = 12345;
  cMessageArgs args = Window("Hi #C4.\nx");
  args.bVariables = 1;
  cMessageText message(*scene, args);
  EXPECT_EQ(message.strText, "Hi 12345\nx");
  // The source text is kept beside the expanded one, so the tags can be expanded again later.
  EXPECT_EQ(message.strSource, "Hi #C4.\nx");
  // The longest line is "Hi 12345" with 8 characters, giving 130; measuring the 7 characters of
  // "Hi #C4." would give 114.
  EXPECT_EQ(message.nWidth, 8 * 16 + 2);
  EXPECT_EQ(message.nHeight, 2 * 16 + 2);
  cMessageText empty(*scene, Window(""));
  EXPECT_EQ(UpdateAndFind(empty, kFrameColour), Bounds{});
}

// ---- time ----

TEST_F(MessageTextTest, TimeRunsWhilePlayingAndWhileFrozenOnlyWhenTheMessageCountsThen) {
  const struct {
    const char* name;
    int time, frozen, countWhileFrozen;
    // A time of 3 gives three drawn updates, and the fourth one ends the message.
    int draws;  // before the update that ends it; -1: still shown after 10
  } cases[] = {
      {"playing", 3, 0, 0, 3},
      {"frozen, counting", 3, 1, 1, 3},
      {"frozen, waiting", 3, 1, 0, -1},
      {"time 0 ends at once", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cMessageArgs args = Icon(kPlaceScreenBlocks);
    args.nEndMode = kEndByTime;
    args.nTime = c.time;
    args.bCountWhileFrozen = c.countWhileFrozen;
    cMessageText message(*scene, args);
    int draws = 0, result = 0;
    // The limit stops the row whose time never runs; it leaves with result still 0, which becomes
    // -1 below.
    while (draws <= 10) {
      const Bounds drawn = UpdateAndFind(message, kIconColour, c.frozen, &result);
      if (result) {
        EXPECT_EQ(drawn, Bounds{}) << "the ending update draws nothing";
        break;
      }
      EXPECT_NE(drawn, Bounds{});
      ++draws;
    }
    EXPECT_EQ(result ? draws : -1, c.draws);
  }
}

// ---- popups ----

TEST_F(MessageTextTest, AnItemPopupStandsOverThePlayerAndRisesAsItsTimeRunsOut) {
  scene->ShowItemPopup(2, 0, 0, HeroKey());  // the item sheet's first small icon
  ASSERT_EQ(scene->MessageList.size(), 1u);
  cMessageText& popup = *scene->MessageList.front();
  EXPECT_EQ(popup.nKind, kMessagePicture);
  EXPECT_EQ(popup.nFollowKey, HeroKey());
  // Above the hero: (200 + 16 - 8 - 6, 160 - 4 - 16).
  EXPECT_EQ(UpdateAndFind(popup, kItemColour), OnScreen(202, 140, 16, 16));
  // Moving the hero now would drag along a popup that still followed him.
  world().Hero().dX += 50;  // it stays where it appeared
  for (int frame = 2; frame <= 30; ++frame) {
    SCOPED_TRACE(frame);
    // After frame n, 30 - n is left, so the icon climbs one row every four frames and is 7 rows
    // up, at y 133, on frame 30.
    const int rise = frame / 4;  // (30 - time left) / 4
    EXPECT_EQ(UpdateAndFind(popup, kItemColour), OnScreen(202, 140 - rise, 16, 16));
  }
  int result = 0;
  UpdateAndFind(popup, kItemColour, 0, &result);
  EXPECT_EQ(result, 1) << "30 frames shown";
}

TEST_F(MessageTextTest, AFollowerWhoseObjectIsGoneEndsAsATextAndStaysPutAsAnIcon) {
  cMessageArgs iconArgs = Icon(kPlaceBelowHero);
  // Icon() builds fixed messages; this one has to follow the hero until he is gone.
  iconArgs.bFixed = 0;
  iconArgs.nFollowKey = HeroKey();
  cMessageText icon(*scene, iconArgs);
  cMessageArgs textArgs = Window("AB");
  textArgs.nPlacement = kPlaceAboveHero;
  textArgs.nFollowKey = HeroKey();
  cMessageText text(*scene, textArgs);
  ASSERT_EQ(g_MessageSD.size(), 1u);
  EXPECT_EQ(UpdateAndFind(icon, kIconColour), OnScreen(202, 188, 16, 16));
  EXPECT_EQ(UpdateAndFind(text, kFrameColour), OnScreen(193, 138, 34, 18));
  world().Hero().dX += 40;
  EXPECT_EQ(UpdateAndFind(icon, kIconColour), OnScreen(242, 188, 16, 16)) << "it follows";
  // A key that belongs to no object stands in for a vanished hero, while the hero himself stays in
  // the world.
  icon.nFollowKey = text.nFollowKey = HeroKey() + 1000;
  EXPECT_EQ(UpdateAndFind(icon, kIconColour), OnScreen(242, 188, 16, 16)) << "its last place";
  int result = 0;
  EXPECT_EQ(UpdateAndFind(text, kFrameColour, 0, &result), Bounds{});
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(g_MessageSD.empty() && g_MessageInfo.empty()) << "the text's surface went back";
  // The message must let go of its pointer as it ends, because the pool no longer holds that
  // surface.
  EXPECT_EQ(text.pSurface, nullptr);
}

// ---- the surface pool ----

TEST_F(MessageTextTest, TheSurfacePoolGivesEachTextItsPlaceAndTakesItBack) {
  g_SaveData.vecCommonVars[1] = 5;
  cMessageArgs timed = Window("A");
  timed.nEndMode = kEndByTime;
  // Time 0 ends this text at its first update. Until that call near the end it holds place 0, and
  // its leaving then shifts the others.
  timed.nTime = 0;
  cMessageArgs counter = Window("#C1");
  counter.bVariables = 1;
  counter.bReexpand = 1;
  counter.nReexpandPeriod = 2;
  cMessageText first(*scene, timed);
  cMessageText second(*scene, counter);
  cMessageText third(*scene, Window("C"));
  cMessageText icon(*scene, Icon(kPlaceScreenCentre));
  ASSERT_EQ(g_MessageSD.size(), 3u);
  ASSERT_EQ(g_MessageInfo.size(), 3u);
  EXPECT_EQ(PoolIndexOf(second.pSurface), 1);
  EXPECT_EQ(icon.pSurface, nullptr) << "only texts take a surface";

  // The same size: the same surface, drawn again.
  DDSURFACEDATA* const kept = second.pSurface;
  g_SaveData.vecCommonVars[1] = 6;
  // Re-expansion happens on multiples of the period, here 2: frame 3 keeps the old text and frame
  // 4 takes the new value.
  scene->nFrameCounter = 3;
  second.Update(BackBuffer, 0);
  EXPECT_EQ(second.strText, "5") << "not on the period";
  scene->nFrameCounter = 4;
  second.Update(BackBuffer, 0);
  EXPECT_EQ(second.strText, "6");
  EXPECT_EQ(second.pSurface, kept);

  // Another size: a new surface at the old one's place.
  g_SaveData.vecCommonVars[1] = 12345;
  // The frame counter is still 4, so this update expands again, and five digits no longer fit the
  // one-character surface.
  second.Update(BackBuffer, 0);
  EXPECT_EQ(second.strText, "12345");
  ASSERT_EQ(g_MessageSD.size(), 3u);
  EXPECT_EQ(PoolIndexOf(second.pSurface), 1);
  EXPECT_EQ(second.pSurface->nWidth, 5 * 16 + 2);
  // The exchange happened in place, so the text behind it did not move.
  EXPECT_EQ(PoolIndexOf(third.pSurface), 2);

  // A reused message renders into the surface it has.
  cMessageArgs again = Window("D");
  again.bKeepSurface = 1;
  DDSURFACEDATA* const thirds = third.pSurface;
  third.Init(again);
  EXPECT_EQ(third.pSurface, thirds);
  EXPECT_EQ(g_MessageSD.size(), 3u);

  // Ending gives the surface back at once, not when the object dies, and the later ones move down:
  // second to 0, third to 1.
  EXPECT_EQ(first.Update(BackBuffer, 0), 1);
  EXPECT_EQ(g_MessageSD.size(), 2u);
  EXPECT_EQ(PoolIndexOf(second.pSurface), 0);
  cMessageText fourth(*scene, Window("E"));
  EXPECT_EQ(PoolIndexOf(fourth.pSurface), 2) << "a new text is appended";
}

TEST_F(MessageTextTest, TextSurfacesGoToSystemMemoryWhenVideoMemoryRunsLow) {
  DWORD total = 0, freeBytes = 0;
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_VIDEOMEMORY;
  ASSERT_EQ(lpDD->GetAvailableVidMem(&caps, &total, &freeBytes), DD_OK);
  // Measured after the fixture made its own surfaces, so the limit below fits whatever they take.
  const DWORD used = total - freeBytes;
  cMessageText ample(*scene, Window("A"));
  EXPECT_EQ(ample.pSurface->nMemoryType, 0);
  // Free memory is now at most a tenth of what is used, about 1/11 of the total, and less still
  // because the first text has taken its share.
  DDrawTestSetVideoMemory(used + used / 10);  // under a fifth free
  cMessageText low(*scene, Window("B"));
  EXPECT_EQ(low.pSurface->nMemoryType, 1);
  // Puts the size found at the start back.
  DDrawTestSetVideoMemory(total);
}

// ---- the scene's list ----

TEST_F(MessageTextTest, TheSceneDrawsItsMessagesAndDropsThoseThatEnded) {
  cMessageArgs ending = Icon(kPlaceScreenCentre);
  ending.nEndMode = kEndByTime;
  ending.nTime = 1;
  cMessageText* shortOne = scene->AddMessage(ending);
  cMessageText* staying = scene->AddMessage(Window("AB"));
  scene->DrawStill();
  scene->DrawStill();
  ASSERT_EQ(scene->MessageList.size(), 2u) << "a frozen draw does not count its time";
  // With time 1 the first of these updates still draws the message and the second one ends it and
  // drops it from the list.
  scene->UpdateMessages(0);
  scene->UpdateMessages(0);
  ASSERT_EQ(scene->MessageList.size(), 1u);
  EXPECT_EQ(scene->MessageList.front().get(), staying);

  // The message has left the list, so the pointer serves only as an address to look for.
  scene->RemoveMessage(shortOne);  // gone already: nothing else goes with it
  EXPECT_EQ(scene->MessageList.size(), 1u);
  scene->RemoveMessage(staying);
  EXPECT_TRUE(scene->MessageList.empty());
}

TEST_F(MessageTextTest, AStageSetUpEmptiesTheListAndThePoolAndANewGameTheList) {
  scene->AddMessage(Window("A"));
  scene->AddMessage(Icon(kPlaceScreenCentre));
  world().SetStage(0, 1);
  EXPECT_TRUE(scene->MessageList.empty());
  EXPECT_TRUE(g_MessageSD.empty() && g_MessageInfo.empty());
  scene->AddMessage(Icon(kPlaceScreenCentre));
  scene->ResetGame();
  EXPECT_TRUE(scene->MessageList.empty());
}

// The keys of the hold: nothing pressed; each poll looks at the list.
class WatchingKeys : public InputSource {
 public:
  bool KeyHeld(int) override { return false; }
  bool ReadJoystick(UINT, JoystickState&) override { return false; }
  void FrameBegins() override { watch(); }
  // Has to be set before the first poll, because calling an empty function throws.
  std::function<void()> watch;
};

TEST_F(MessageTextTest, TheExtraLifeIconRisesThroughTheTallyHoldAndLeavesAfterIt) {
  WatchingKeys keys;
  // Only the address is installed, so it has to be taken out again before keys goes out of scope.
  InstallInputSource(&keys);
  g_bAppActive = 1;
  g_SceneManager.bUnpaced = true;
  g_SceneManager.nFrameRate = 0;
  g_PlayHold.bActive = g_PlayHold.bQuit = g_PlayHold.bClosing = 0;
  g_SystemData.bExtendByScore = 1;
  // The stage's 200 lifts the total from 900 to 1100, past the 1000 mark once, so exactly one life
  // is added: 3 becomes 4.
  g_SystemData.nExtendScore = 1000;
  g_SaveData.nLives = 3;
  g_SaveData.nTotalScore = 900;
  g_SaveData.nStageScore = 200;
  // A message that was there before shows that the tally removes its own icon only; the icon is
  // appended behind it.
  cMessageText* shown = scene->AddMessage(Window("AB"));
  std::vector<int> timesLeft;
  keys.watch = [&] {
    // Guards the back() below; a failure leaves only this callback, and the hold goes on.
    ASSERT_EQ(scene->MessageList.size(), 2u);
    const cMessageText& popup = *scene->MessageList.back();
    EXPECT_EQ(popup.nKind, kMessageFixedIcon);
    EXPECT_EQ(popup.nFollowKey, HeroKey());
    timesLeft.push_back(popup.nTimeLeft);
  };
  scene->TallyStageClear();
  InstallInputSource(nullptr);
  // These settings are global and outlast the scene, so they are put back by hand.
  g_SceneManager.bUnpaced = false;
  g_SceneManager.nFrameRate = 60;
  EXPECT_EQ(g_SaveData.nLives, 4);
  // One poll for each value from 30 down to 0 makes 31.
  ASSERT_EQ(timesLeft.size(), 31u);
  EXPECT_EQ(timesLeft.front(), 30);
  EXPECT_EQ(timesLeft.back(), 0) << "the frozen hold counted it down";
  ASSERT_EQ(scene->MessageList.size(), 1u);
  EXPECT_EQ(scene->MessageList.front().get(), shown);
}

}  // namespace
