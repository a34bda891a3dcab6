// Menu command lists, the cursor stack and its grid and list moves, the
// centring of text menus, the ranking kinds of a play mode, and a command
// list drawn as a window with its enabled captions.
#include "screens/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/font.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/font/font_face.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using List = std::vector<cCmdEntry>;

// "はじめ" and "おわり" are three characters of six bytes: widths count characters.
List SampleList() {
  // Entries 0, 2 and 3 are enabled; a second argument of 0 switches an entry off. The longest
  // caption is a disabled one, so a width taken without looking at the flag would come out as
  // eight characters and not three.
  return {cCmdEntry("はじめ"), cCmdEntry("ABCDEFGH", 0), cCmdEntry("設定"), cCmdEntry("おわり"), cCmdEntry("X", 0)};
}

// ---- command lists ----------------------------------------------------------

TEST(CmdTest, EnabledEntriesAreCountedAndFoundInOrder) {
  const List list = SampleList();
  EXPECT_EQ(cCmd::CountEnabled(list), 3);
  EXPECT_EQ(cCmd::GetCmdNum(0, list), 0);
  // Enabled entry 1 is list entry 2, because the disabled entry 1 between them is skipped.
  EXPECT_EQ(cCmd::GetCmdNum(1, list), 2);
  EXPECT_EQ(cCmd::GetCmdNum(2, list), 3);
  // One past the last enabled entry, and negative numbers, give 0.
  EXPECT_EQ(cCmd::GetCmdNum(3, list), 0);
  // The first entry's valid answer is 0 too, so the result alone does not tell a bad number;
  // compare with CountEnabled first.
  EXPECT_EQ(cCmd::GetCmdNum(-1, list), 0);
  EXPECT_EQ(cCmd::CountEnabled({}), 0);
  EXPECT_EQ(cCmd::GetCmdNum(0, {}), 0);
}

TEST(CmdTest, TheCentreComesFromTheWidestEnabledCaption) {
  // Three characters plus the marker column: 64 dots wide.
  EXPECT_EQ(cCmd::GetCenterX(160, SampleList()), 128);
  // One character and the marker column are 2 x 16 = 32 dots, and half of that is taken from x.
  EXPECT_EQ(cCmd::GetCenterX(0, {cCmdEntry("A")}), -16);
  // No enabled caption, or only empty ones: x stays.
  EXPECT_EQ(cCmd::GetCenterX(160, {}), 160);
  EXPECT_EQ(cCmd::GetCenterX(160, {cCmdEntry("ABCDEFGH", 0)}), 160);
  // An enabled but empty caption has no width, and then the marker column is not counted either.
  EXPECT_EQ(cCmd::GetCenterX(160, {cCmdEntry("")}), 160);
}

class CmdErrorBoxTest : public testing::Test {
 protected:
  void SetUp() override { SetAutomationAnswers({}); }
  // The error log switch is global, so it is turned off again; otherwise tests that run later
  // would show the box as well.
  void TearDown() override { ErrorLogInit(0, "EC_Game.txt"); }
  ScopedGameFolder folder;
};

// A missing entry is a developer's fault: the box shows only with the error log on.
TEST_F(CmdErrorBoxTest, AMissingEntryShowsTheBoxOnlyWhileTheErrorLogIsOn) {
  // A u8 literal has its own character type in C++20, hence the cast before it can become a
  // std::string.
  const std::string text = reinterpret_cast<const char*>(u8"cCmd::GetCmdNum 番号が不正です！");
  const List list = SampleList();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cCmd::GetCmdNum(3, list), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find(text), std::string::npos);

  ErrorLogInit(1, "EC_Game.txt");
  testing::internal::CaptureStderr();
  EXPECT_EQ(cCmd::GetCmdNum(3, list), 0);
  // A valid look-up inside the same capture: it must add no second box to the one counted below.
  EXPECT_EQ(cCmd::GetCmdNum(2, list), 3);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::size_t at = err.find(text);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find(text, at + 1), std::string::npos) << "one box for the one missing entry";
}

// ---- the cursor stack -------------------------------------------------------

bool Same(const cMenuCursorPos& a, const cMenuCursorPos& b) {
  // The pixel position counts as well as the cell, so a cursor on the right row with stale
  // coordinates is not the same.
  return a.nCol == b.nCol && a.nRow == b.nRow && a.nX == b.nX && a.nY == b.nY;
}

constexpr cMenuCursorPos kZero{};
constexpr cMenuCursorPos kBelow{1, 2, 3, 4};
// The eight numbers of kBelow and kTop are all different, so a swapped field or a mix of the two
// positions cannot pass.
constexpr cMenuCursorPos kTop{5, 6, 7, 8};

TEST(MenuCursorTest, ResetLeavesOneZeroedPosition) {
  cMenuCursor cursor;
  EXPECT_EQ(cursor.Depth(), 1);
  EXPECT_EQ(cursor.Parent(), nullptr);
  // The stack is three deep, with values at the bottom and at the top, so Reset has to drop
  // positions and also clear the one that stays.
  cursor.Current() = kTop;
  cursor.Push(0);
  cursor.Push(0);
  cursor.Current() = kTop;
  cursor.Reset();
  EXPECT_EQ(cursor.Depth(), 1);
  EXPECT_TRUE(Same(cursor.Current(), kZero));
  EXPECT_EQ(cursor.Parent(), nullptr);
}

TEST(MenuCursorTest, PushZeroesOrCopiesTheTopAndLinksTheParent) {
  for (int mode : {0, 1, 2}) {
    cMenuCursor cursor;
    cursor.Current() = kBelow;
    cursor.Push(mode);
    EXPECT_EQ(cursor.Depth(), 2);
    // Only mode 1 copies the position below into the new one; modes 0 and 2 both start at zero.
    EXPECT_TRUE(Same(cursor.Current(), mode == 1 ? kBelow : kZero)) << "mode " << mode;
    ASSERT_NE(cursor.Parent(), nullptr);
    EXPECT_TRUE(Same(*cursor.Parent(), kBelow));
    // The parent is the position below, not a copy of it.
    cursor.Parent()->nX = 99;
    // Mode 1 leaves the uncovered position as it is, so the 99 written through Parent() comes to
    // light.
    cursor.Pop(1);
    EXPECT_EQ(cursor.Current().nX, 99);
  }
}

TEST(MenuCursorTest, PopRestoresThePositionBelowByMode) {
  const struct {
    int mode;
    cMenuCursorPos want;
  } cases[] = {{0, kZero}, {1, kBelow}, {2, kTop}, {3, kBelow}};
  // Mode 0 clears the position that is uncovered, mode 2 overwrites it with the one being removed,
  // and modes 1 and 3 leave it as it was.
  for (const auto& c : cases) {
    cMenuCursor cursor;
    // Two pushes make three positions, so a parent still exists after the tested Pop and the link
    // to it can be checked.
    cursor.Push(0);
    cursor.Current() = kBelow;
    cursor.Push(0);
    cursor.Current() = kTop;
    cursor.Pop(c.mode);
    EXPECT_EQ(cursor.Depth(), 2) << "mode " << c.mode;
    EXPECT_TRUE(Same(cursor.Current(), c.want)) << "mode " << c.mode;
    ASSERT_NE(cursor.Parent(), nullptr);
    cursor.Pop(1);
    EXPECT_EQ(cursor.Parent(), nullptr);
  }
}

TEST(MenuCursorTest, PopWithOnePositionDoesNothing) {
  // Mode 0 would otherwise clear the position, so the unchanged values show that the last one is
  // not touched at all.
  for (int mode : {0, 1, 2}) {
    cMenuCursor cursor;
    cursor.Current() = kTop;
    cursor.Pop(mode);
    EXPECT_EQ(cursor.Depth(), 1);
    EXPECT_TRUE(Same(cursor.Current(), kTop)) << "mode " << mode;
    EXPECT_EQ(cursor.Parent(), nullptr);
  }
}

// ---- grid moves ----------------------------------------------------------

// A grid of 4 columns and 3 rows at (10, 20), cells 30 x 40.
struct GridCase {
  const char* name;
  int keys;
  int col, row;
  int wantCol, wantRow;
};

// Each axis moves by itself, and two opposite keys count as one. A start outside the grid is not
// clamped to the nearest cell: (7, 5) becomes (0, 0), not (3, 2).
const GridCase kGridCases[] = {
    {"UpFromTheFirstRowWraps", kMenuKeyUp, 1, 0, 1, 2},
    {"DownFromTheLastRowWraps", kMenuKeyDown, 1, 2, 1, 0},
    {"LeftFromTheFirstColumnWraps", kMenuKeyLeft, 0, 1, 3, 1},
    {"RightFromTheLastColumnWraps", kMenuKeyRight, 3, 1, 0, 1},
    {"ADiagonalMovesBoth", kMenuKeyRight | kMenuKeyDown, 1, 1, 2, 2},
    {"LeftWinsOverRight", kMenuKeyLeft | kMenuKeyRight, 1, 1, 0, 1},
    {"UpWinsOverDown", kMenuKeyUp | kMenuKeyDown, 1, 1, 1, 0},
    {"NoKeyPlacesTheCell", 0, 2, 1, 2, 1},
    {"APositionPastTheGridStartsOver", 0, 7, 5, 0, 0},
};

TEST(MenuCursorTest, GridMovesWrapAndPlaceTheCursor) {
  for (const GridCase& c : kGridCases) {
    cMenuCursor cursor;
    // The coordinates start at -1, so they must be written even in the cases where no key moves
    // the cell.
    cursor.Current() = {c.col, c.row, -1, -1};
    cursor.MoveGrid(c.keys, 10, 20, 30, 40, 4, 3);
    // For example, cell (3, 1) lies at 10 + 30 x 3 = 100 across and 20 + 40 x 1 = 60 down.
    const cMenuCursorPos want{c.wantCol, c.wantRow, 10 + 30 * c.wantCol, 20 + 40 * c.wantRow};
    const cMenuCursorPos& got = cursor.Current();
    EXPECT_TRUE(Same(got, want)) << c.name << ": (" << got.nCol << ", " << got.nRow << ") at (" << got.nX << ", "
                                 << got.nY << ")";
  }
}

TEST(MenuCursorTest, AGridOfNegativeSizeLeavesTheCursor) {
  // One negative side is enough: neither the cell nor the coordinates change, although two keys
  // are down.
  for (const auto& size : {std::pair{-1, 3}, std::pair{4, -1}}) {
    cMenuCursor cursor;
    cursor.Current() = kTop;
    cursor.MoveGrid(kMenuKeyDown | kMenuKeyRight, 10, 20, 30, 40, size.first, size.second);
    EXPECT_TRUE(Same(cursor.Current(), kTop));
  }
}

// ---- list moves ----------------------------------------------------------

// Lines from 100, 16 apart, at 40 across.
struct ListCase {
  // index is the chosen entry and top the first one shown, with visible lines in the window and
  // total entries in the list.
  const char* name;
  int keys;
  int index, top;
  int visible, total;
  bool paging;
  int wantIndex, wantTop;
};

constexpr int kL = kMenuKeyLeft, kR = kMenuKeyRight, kU = kMenuKeyUp, kD = kMenuKeyDown;

// A page is the window less one line, here 4, added to both index and top: (1, 0) becomes (5, 4).
// The top stops at total - visible = 5, so from (3, 3) the index goes to 7 but the top only to 5.
// Once the top is at its limit, a further page sends the index to the very end of the list. Up and
// down are applied before paging: (5, 1) goes up to 4, then a page on to (8, 5). An upright move
// scrolls only when it leaves the window.
const ListCase kListCases[] = {
    {"DownInsideTheWindow", kD, 1, 0, 5, 10, true, 2, 0},
    {"DownFromTheLastLineScrolls", kD, 4, 0, 5, 10, true, 5, 1},
    {"DownFromTheLastEntryStays", kD, 9, 5, 5, 10, true, 9, 5},
    {"UpInsideTheWindow", kU, 3, 1, 5, 10, true, 2, 1},
    {"UpFromTheFirstLineScrolls", kU, 3, 3, 5, 10, true, 2, 2},
    {"UpFromTheFirstEntryStays", kU, 0, 0, 5, 10, true, 0, 0},
    {"UpWinsOverDown", kU | kD, 2, 0, 5, 10, true, 1, 0},
    {"PageRight", kR, 1, 0, 5, 10, true, 5, 4},
    {"PageRightAtTheLastTopGoesToTheLast", kR, 6, 5, 5, 10, true, 9, 5},
    {"PageRightPastTheLastTopClampsTheTop", kR, 3, 3, 5, 10, true, 7, 5},
    {"PageLeft", kL, 6, 4, 5, 10, true, 2, 0},
    {"PageLeftAtTheTopGoesToTheFirst", kL, 3, 0, 5, 10, true, 0, 0},
    {"PageLeftPastTheTopClamps", kL, 3, 2, 5, 10, true, 0, 0},
    {"RightWinsOverLeft", kL | kR, 1, 0, 5, 10, true, 5, 4},
    {"AMoveAndAPageBothApply", kU | kR, 5, 1, 5, 10, true, 8, 5},
    {"NoPagingIgnoresLeftAndRight", kR, 1, 0, 5, 10, false, 1, 0},
    {"AShortListKeepsItsTop", kD, 2, 0, 5, 3, true, 2, 0},
    {"AShortListPagesRightToTheLast", kR, 0, 0, 5, 3, true, 2, 0},
    {"AShortListPagesLeftToTheFirst", kL, 2, 0, 5, 3, true, 0, 0},
    {"AnEmptyListGivesTheFirst", kD, 0, 0, 5, 0, true, 0, 0},
};

TEST(MenuCursorTest, ListMovesScrollPageAndClamp) {
  // A vertical list keeps its index in the row and a horizontal one in the column; the 77 in the
  // other field must survive.
  for (bool vertical : {true, false}) {
    for (const ListCase& c : kListCases) {
      cMenuCursor cursor;
      // The other field is left alone.
      cursor.Current() = vertical ? cMenuCursorPos{77, c.index, -1, -1} : cMenuCursorPos{c.index, 77, -1, -1};
      // MoveList reads the top and writes the new one back into it, so each case works on its own
      // copy.
      int top = c.top;
      cursor.MoveList(c.keys, vertical, top, 100, 16, 40, c.visible, c.total, c.paging);
      const int along = 100 + 16 * (c.wantIndex - c.wantTop);
      const cMenuCursorPos want =
          vertical ? cMenuCursorPos{77, c.wantIndex, 40, along} : cMenuCursorPos{c.wantIndex, 77, along, 40};
      const cMenuCursorPos& got = cursor.Current();
      EXPECT_TRUE(Same(got, want)) << c.name << (vertical ? " vertical" : " horizontal") << ": (" << got.nCol << ", "
                                   << got.nRow << ") at (" << got.nX << ", " << got.nY << ")";
      EXPECT_EQ(top, c.wantTop) << c.name;
    }
  }
}

// ---- text menus and rankings --------------------------------------------------

class SystemTextsTest : public testing::Test {
 protected:
  // The texts belong to the global system data, so the whole table is copied here and put back
  // after each test.
  void SetUp() override { saved = g_SystemData.SystemTexts(); }
  void TearDown() override { g_SystemData.SystemTexts() = saved; }
  std::vector<std::string> saved;
};

TEST_F(SystemTextsTest, TextMenusCentreOnTheirWidestTextAndTheMarker) {
  std::vector<std::string>& texts = g_SystemData.SystemTexts();
  texts.assign(cSystemData::kSystemTexts, "");
  texts[3] = "AB";
  texts[4] = "つづきから";  // five characters
  texts[5] = "ABCDEFGHIJ";
  // Each character counts as 16 dots. Texts 3 and 4 have five at most, 80 dots and half of it 40;
  // the marker makes it six characters, so 48. With text 5 the ten characters give 80.
  EXPECT_EQ(GetMenuCenterX(160, 3, 2, false), 160 - 40);
  EXPECT_EQ(GetMenuCenterX(160, 3, 2, true), 160 - 48);
  EXPECT_EQ(GetMenuCenterX(160, 3, 3, false), 160 - 80);
  EXPECT_EQ(GetMenuCenterX(160, 3, 1, true), 160 - 24);
  EXPECT_EQ(GetMenuCenterX(160, 3, 0, false), 160);
  // With no texts the marker's 16 dots still count, unlike the command lists above, where x stays.
  EXPECT_EQ(GetMenuCenterX(160, 3, 0, true), 160 - 8);
}

TEST(ModeRankingsTest, CountTheEnabledKindsOfARankedMode) {
  const struct {
    std::int32_t ranking;
    // Any non-zero byte is an enabled kind, so 2 and 255 count like 1. The number of kinds is not
    // fixed at five, as the case with six shows, and a mode without ranking gives 0 whatever its
    // kinds are.
    std::vector<std::uint8_t> kinds;
    int want;
  } cases[] = {
      {1, {1, 0, 2, 0, 255}, 3},
      {1, {0, 0, 0, 0, 0}, 0},
      {0, {1, 1, 1, 1, 1}, 0},
      {1, {1, 1, 1, 1, 1, 1}, 6},
  };
  cSystemData system;
  for (const auto& c : cases) {
    system.vecModes[2].bRanking = c.ranking;
    system.vecModes[2].vecRankingKinds = c.kinds;
    EXPECT_EQ(system.CountModeRankings(2), c.want);
  }
}

// ---- drawing -------------------------------------------------------------------

constexpr int kWidth = 96, kHeight = 72;
// Palette numbers of three different colours; Drawn() turns the colours back into letters, so they
// must stay different from each other and from black.
constexpr int kBoxColor = 5, kFrameColor = 240, kTextColor = 241;
// "ＭＳ ゴシック" is not installed: it falls back to IPA Gothic.
const char* const kFace = "ＭＳ ゴシック";

using Mask = std::vector<std::string>;

// Direct3D 32-bit in a window: font 1 on the 16-dot grid with a plain box
// picture and a one-dot frame.
class DrawListTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
    // The entries are set before the fills and the font below, which name their colours by palette
    // number.
    g_Palette[0] = {0, 0, 0, 0};
    g_Palette[kBoxColor] = {0, 0, 255, 0};
    g_Palette[kFrameColor] = {255, 0, 0, 0};
    g_Palette[kTextColor] = {255, 255, 0, 0};
    ASSERT_TRUE(DDCreateSurface(box, kWidth, kHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    DDFillRect(box, 0, 0, kWidth, kHeight, kBoxColor);
    ASSERT_TRUE(DDCreateSurface(target, kWidth, kHeight, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    // Black is what Drawn() reads as untouched, so the target has to start out with it everywhere.
    DDFillRect(target, 0, 0, kWidth, kHeight, 0);
    // The font is given the address of box, so it is released before box in TearDown.
    g_Font[1].Create(kFace, 0, 16, 16, 16, kTextColor, &box, 1, kFrameColor, nullptr, 0);
  }
  void TearDown() override {
    g_Font[1].Release();
    DDReleaseSurface(&target);
    DDReleaseSurface(&box);
    StopTestBackEnd();
  }

  // 'b' box, 'f' frame, '#' text, '.' untouched, '?' anything else.
  Mask Drawn() { return Drawn(target); }
  static Mask Drawn(DDSURFACEDATA& surface) {
    RasterSurface& pixels = surface.lpDT->lpSurface->Pixels();
    // Starts as '?' throughout, so a dot of an unexpected colour, such as a blended edge, stays
    // visible in the comparison.
    Mask mask(kHeight, std::string(kWidth, '?'));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Only the three colour bytes are compared; the top byte may differ without a change in
        // the picture.
        const std::uint32_t v = pixels.Get(x, y) & 0xFFFFFFu;
        char& m = mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        if (v == 0) m = '.';
        if (v == (PalNumToRGB(kBoxColor) & 0xFFFFFFu)) m = 'b';
        if (v == (PalNumToRGB(kFrameColor) & 0xFFFFFFu)) m = 'f';
        if (v == (PalNumToRGB(kTextColor) & 0xFFFFFFu)) m = '#';
      }
    return mask;
  }

  // The window (x, y, w, h) framed one dot outside, with each caption's
  // full-width characters in 16-dot cells from (tx, ty + 16 j).
  static Mask Expected(int x, int y, int w, int h, int tx, int ty, const std::vector<std::string>& captions) {
    Mask mask(kHeight, std::string(kWidth, '.'));
    // Dots outside the mask are dropped, so a window or glyph at the edge cannot write past the
    // strings.
    const auto put = [&](int px, int py, char c) {
      if (px >= 0 && py >= 0 && px < kWidth && py < kHeight)
        mask[static_cast<std::size_t>(py)][static_cast<std::size_t>(px)] = c;
    };
    // One dot further on every side than the window, which makes the frame: a window of 64 x 48 at
    // (12, 10) has it at columns 11 and 76 and rows 9 and 58.
    for (int py = y - 1; py <= y + h; ++py)
      for (int px = x - 1; px <= x + w; ++px) put(px, py, px < x || py < y || px >= x + w || py >= y + h ? 'f' : 'b');
    // The same face and size as font 1, drawn straight from the face, so the expected glyphs do
    // not pass through the menu code under test.
    std::shared_ptr<FontFace> face = FontFace::Open(kFace, 16, 0);
    for (std::size_t j = 0; j < captions.size(); ++j) {
      const std::string_view text = captions[j];
      // Steps two bytes at a time, one full-width character per cell. A caption with single-byte
      // letters would be cut in the wrong places.
      for (std::size_t at = 0, cell = 0; at < text.size(); at += 2, ++cell)
        face->DrawRun(text.substr(at, 2), tx + 16 * static_cast<int>(cell), ty + 16 * static_cast<int>(j),
                      [&](int px, int py) { put(px, py, '#'); });
    }
    return mask;
  }

  DDSURFACEDATA box;
  DDSURFACEDATA target;
};

// The corner the tests read, back to black.
void ClearCorner(DDSURFACEDATA& surface) {
  // Only the part that Drawn() looks at is cleared, written straight into the pixels with no draw
  // call.
  RasterSurface& pixels = surface.lpDT->lpSurface->Pixels();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels.Set(x, y, 0);
}

// Joined into one text with line breaks, so a failed comparison prints both pictures row by row.
std::string Show(const Mask& mask) {
  std::string out;
  for (const std::string& row : mask) out += row + "\n";
  return out;
}

// Three enabled captions of at most three characters: a window of
// (3 + 1) x 16 by 3 x 16 dots, each caption one character in from its left.
TEST_F(DrawListTest, TheWindowHoldsTheEnabledCaptionsOnePerLine) {
  // The disabled entries leave no gap: the second line is list entry 2. The captions start at 12 +
  // 16 = 28.
  cCmd::DrawList(target, 12, 10, SampleList());
  const Mask want = Expected(12, 10, 64, 48, 28, 10, {"はじめ", "設定", "おわり"});
  EXPECT_EQ(Show(Drawn()), Show(want));
}

TEST_F(DrawListTest, AListWithoutEnabledCaptionsDrawsNothing) {
  // No entries, only a disabled one, and an enabled one without text: none of them may draw even
  // the box or its frame.
  for (const List& list : {List{}, List{cCmdEntry("はじめ", 0)}, List{cCmdEntry("")}}) {
    cCmd::DrawList(target, 12, 10, list);
    EXPECT_EQ(Show(Drawn()), Show(Mask(kHeight, std::string(kWidth, '.'))));
  }
}

// A marked menu leaves a half-width space before each text and one more
// character of width for the marker.
TEST_F(DrawListTest, TextMenusDrawTheirTextsInABoxOnTheBackBuffer) {
  std::vector<std::string>& texts = g_SystemData.SystemTexts();
  // A real copy beside the reference, because this fixture does not restore the texts; they are
  // put back at the end.
  const std::vector<std::string> saved = texts;
  texts.assign(cSystemData::kSystemTexts, "");
  texts[7] = "はじめ";
  texts[8] = "設定";
  // Lies outside the two texts asked for and is wider than both, so reading one too many would
  // widen the window.
  texts[9] = "ＡＢＣＤ";
  for (bool marked : {false, true}) {
    ClearCorner(BackBuffer);
    DrawMenuTexts(12, 10, 7, 2, marked);
    // Three characters make 48 dots with the text at 12. The marker widens the window to 64 and
    // moves the text to 28.
    const Mask want = Expected(12, 10, marked ? 64 : 48, 32, marked ? 28 : 12, 10, {"はじめ", "設定"});
    EXPECT_EQ(Show(Drawn(BackBuffer)), Show(want)) << (marked ? "marked" : "plain");
  }
  ClearCorner(BackBuffer);
  // With no texts nothing is drawn even for a marked menu, although GetMenuCenterX still counts
  // the marker's width then.
  DrawMenuTexts(12, 10, 7, 0, true);
  EXPECT_EQ(Show(Drawn(BackBuffer)), Show(Mask(kHeight, std::string(kWidth, '.'))));
  texts = saved;
}

}  // namespace
