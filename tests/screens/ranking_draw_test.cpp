// The ranking table and the result panel: which 16-dot cells receive text,
// the marker and the window, the hint line, the title's wording, plain
// letters in names, and the kinds the panel shows.
#include "screens/ranking_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/process.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/font.h"
#include "gfx/lock.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "screens/scene_manager.h"
#include "tests/support/gfx_fixtures.h"

namespace {

// The target must hold the largest drawing with its surroundings: the table ends at 16 + 352 = 368
// dots down, and the widest panel, 288 dots drawn from x = 16, has its frame at x = 304 and a
// background probe at 305.
constexpr int kWidth = 320, kHeight = 400;
// Palette numbers, not RGB values. They must differ from one another and from 0, the cleared
// background, because the tests tell what was drawn by colour alone.
constexpr int kBoxColor = 5, kFrameColor = 240, kTextColor = 241, kMarkerColor = 242, kPictureColor = 243;
// "ＭＳ ゴシック" is not installed: it falls back to IPA Gothic.
const char* const kFace = "ＭＳ ゴシック";
constexpr int kFreePlay = 2;

using Cells = std::vector<std::string>;

// Joins the rows with line breaks, so a failed comparison prints the grid as a picture instead of
// a list of strings.
std::string Show(const Cells& cells) {
  std::string out;
  for (const std::string& row : cells) out += row + "\n";
  return out;
}

// Direct3D 32-bit in a window unless a suite picks another back end: font 1
// on the 16-dot grid with a plain box picture, a one-dot frame and picture
// letters of one colour; the accessory image holds the marker cell; free
// play keeps two ranking kinds.
class RankingDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    // SetUp runs after construction, so this virtual call reaches the override of a derived suite;
    // from a constructor it would get the base version. The back end has to be up before the
    // surfaces below are created.
    ASSERT_TRUE(StartTestBackEnd(BackEnd()));
    g_Palette[0] = {0, 0, 0, 0};
    g_Palette[kBoxColor] = {0, 0, 255, 0};
    g_Palette[kFrameColor] = {255, 0, 0, 0};
    g_Palette[kTextColor] = {255, 255, 0, 0};
    g_Palette[kMarkerColor] = {0, 255, 0, 0};
    g_Palette[kPictureColor] = {255, 0, 255, 0};
    ASSERT_TRUE(MakeFilled(box, kWidth, kHeight, kBoxColor));
    ASSERT_TRUE(MakeFilled(target, kWidth, kHeight, 0));
    ASSERT_TRUE(MakeFilled(pictures, 16 * 26, 16, kPictureColor));
    ASSERT_TRUE(MakeFilled(g_SD[49], 64, 64, 0));
    // Only this cell of the accessory image has the marker colour. A copy from another cell would
    // bring no marker colour to the target, and the expected 'M' would be absent.
    DDFillRect(g_SD[49], 16, 48, 16, 16, kMarkerColor);
    g_Font[1].Create(kFace, 0, 16, 16, 16, kTextColor, &box, 1, kFrameColor, &pictures, 0);
    g_Font[1].bPictureFont = 0;  // as the start leaves it with the project's picture letters off

    // Tests change these globals freely; TearDown puts the copies back, so a new global changed
    // here needs its own copy and restore.
    savedTexts = g_SystemData.SystemTexts();
    savedModes = g_SystemData.vecModes;
    savedFont2Fast = g_SystemData.bFont2Fast;
    savedPlayMode = g_SceneManager.nPlayMode;
    std::vector<std::string>& texts = g_SystemData.SystemTexts();
    // Blanks the whole list first, so a label or hint in the result can only come from the entries
    // set below. Entries 5 to 9 are the labels in kind order: the label of kind k is entry 5 + k.
    texts.assign(cSystemData::kSystemTexts, "");
    texts[5] = "スコア";
    texts[6] = "残り時間";
    texts[7] = "クリア時間";
    texts[8] = "残りHP";
    texts[9] = "残りSP";
    texts[25] = "Vキーでジャンルの切り替え";  // 13 characters
    g_SystemData.bFont2Fast = 0;
    // Kinds 0 and 2 are on. Two kinds are enough for the hint, so it is part of the expected table
    // unless a test changes the mode.
    SetModeKinds(kFreePlay, 1, {1, 0, 1, 0, 0});
    g_SceneManager.nPlayMode = kFreePlay;
    g_bRankingEnglish = 0;
  }
  void TearDown() override {
    g_bRankingEnglish = 0;
    g_SceneManager.nPlayMode = savedPlayMode;
    g_SystemData.bFont2Fast = savedFont2Fast;
    g_SystemData.vecModes = savedModes;
    g_SystemData.SystemTexts() = savedTexts;
    // The font was created with pointers to the box and letter surfaces, so it goes before them,
    // and the back end that the surfaces were created on stops last.
    g_Font[1].Release();
    DDReleaseSurface(&g_SD[49]);
    DDReleaseSurface(&pictures);
    DDReleaseSurface(&target);
    DDReleaseSurface(&box);
    StopTestBackEnd();
  }

  virtual TestBackEnd BackEnd() const { return {true, 32, 1}; }
  static bool MakeFilled(DDSURFACEDATA& surface, int w, int h, DWORD color) {
    if (!DDCreateSurface(surface, w, h, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0)) return false;
    DDFillRect(surface, 0, 0, w, h, color);
    return true;
  }
  static void SetModeKinds(int mode, std::int32_t ranking, std::vector<std::uint8_t> kinds) {
    g_SystemData.vecModes[static_cast<std::size_t>(mode)].bRanking = ranking;
    g_SystemData.vecModes[static_cast<std::size_t>(mode)].vecRankingKinds = std::move(kinds);
  }

  // Reads one dot back from whichever surface the back end made: the texture when there is one,
  // otherwise the DirectDraw surface. The mask drops the top byte so that the result compares
  // directly with Color().
  std::uint32_t Pixel(int x, int y) {
    RasterSurface& pixels = target.lpDT ? target.lpDT->lpSurface->Pixels() : target.lpDDS->lpDDS->Pixels();
    return pixels.Get(x, y) & 0xFFFFFFu;
  }
  static std::uint32_t Color(int number) { return PalNumToRGB(static_cast<DWORD>(number)) & 0xFFFFFFu; }

  // Per 16 x 16 cell from (ox, oy): 'M' marker, 'P' picture letter, '#'
  // text, '.' none of them (the window's box and frame show as '.').
  Cells CellsAt(int ox, int oy, int columns, int rows) {
    Cells cells(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.'));
    const char kinds[] = {'M', 'P', '#'};
    const std::uint32_t colors[] = {Color(kMarkerColor), Color(kPictureColor), Color(kTextColor)};
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        char& cell = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        // Runs from text to marker so that the later match overwrites the earlier one: a cell with
        // both text and marker dots shows 'M'. One dot of the exact colour is enough to mark a
        // cell.
        for (int i = 2; i >= 0; --i)
          for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
              if (Pixel(ox + 16 * c + x, oy + 16 * r + y) == colors[i]) cell = kinds[i];
      }
    return cells;
  }
  void Clear() { DDFillRect(target, 0, 0, kWidth, kHeight, 0); }

  DDSURFACEDATA box, target, pictures;
  std::vector<std::string> savedTexts;
  std::vector<cSysModeEntry> savedModes;
  std::int32_t savedFont2Fast = 0;
  int savedPlayMode = 0;
};

// Fills one place and marks it used. The place counts from 0, so place 9 is drawn as number 10 in
// table row 10; the index is not checked and must lie inside vEntry.
void Take(cRankTable& table, int place, const std::string& name, std::int32_t value) {
  cRankEntry& e = table.vEntry[static_cast<std::size_t>(place)];
  e.bUsed = 1;
  e.strPlayerName = name;
  e.nScore = value;
}

// ---- the ranking table ------------------------------------------------------

constexpr int kX = 16, kY = 16;
// The framed window is 272 x 352 dots, which is 17 x 22 cells. The eighteenth column lies outside
// it, so text running past the right edge would show up there.
constexpr int kTableColumns = 18, kTableRows = 22;  // title, 20 places, hint

// The score column ends where the first place's five digits end; empty
// places stay blank; the hint is centred one row below the last place.
TEST_F(RankingDrawTest, AScoreTablePlacesNumbersNamesValuesHintAndMarker) {
  cRankTable table;
  Take(table, 0, "AAA", 12345);
  Take(table, 1, "BOB", 678);
  Take(table, 2, "C", 9);
  Take(table, 9, "ZZ", 5);
  EXPECT_EQ(DrawRanking(table, target, kX, kY, RK_SCORE, 1), 0);
  Cells want(kTableRows, std::string(kTableColumns, '.'));
  // Columns in these rows: marker 0, place number from 1, name from 4, value from 9. The first
  // value, 12345, fills columns 9 to 13, so 678 is pushed right to 11 to 13 and 9 stands alone in
  // 13.
  want[0] = "#####....###......";
  want[1] = ".#..###..#####....";
  want[2] = "M#..###....###....";
  want[3] = ".#..#........#....";
  want[10] = ".##.##.......#....";
  // Place numbers are aligned left: the 10 takes columns 1 and 2, while single digits stay in
  // column 1.
  want[21] = "..#############...";
  // 13 characters in a window of 17 cells leave two free cells on each side, so the hint starts in
  // column 2.
  EXPECT_EQ(Show(CellsAt(kX, kY, kTableColumns, kTableRows)), Show(want));
}

// The same drawing through DirectDraw, whose fills draw frames of any length.
class RankingDrawDDTest : public RankingDrawTest {
 protected:
  TestBackEnd BackEnd() const override { return {false, 32, 1}; }
};

// Probes the corners instead of whole edges. Counted from (kX, kY), the frame lies on 0 and 271
// across and 0 and 351 down, the box fills 1 to 270 and 1 to 350, and one dot further out is still
// background.
TEST_F(RankingDrawDDTest, TheWindowIsFramedOneDotInAndOnlyAMarkedRowDrawsTheMarker) {
  const cRankTable table;
  EXPECT_EQ(DrawRanking(table, target, kX, kY, RK_SCORE, -1), -1);
  // A 270 x 350 box at (x + 1, y + 1) inside a one-dot frame.
  EXPECT_EQ(Pixel(kX + 271, kY), Color(kFrameColor));
  EXPECT_EQ(Pixel(kX, kY + 351), Color(kFrameColor));
  EXPECT_EQ(Pixel(kX + 271, kY + 351), Color(kFrameColor));
  EXPECT_EQ(Pixel(kX + 270, kY + 1), Color(kBoxColor));
  EXPECT_EQ(Pixel(kX + 270, kY + 350), Color(kBoxColor));
  EXPECT_EQ(Pixel(kX + 272, kY), 0u);
  EXPECT_EQ(Pixel(kX + 271, kY + 352), 0u);
  const std::string unmarked = Show(CellsAt(kX, kY, kTableColumns, kTableRows));
  EXPECT_EQ(unmarked.find('M'), std::string::npos) << unmarked;
  EXPECT_EQ(unmarked.find('#'), 0u) << "the title is there: " << unmarked;
  // The marker goes to the marked place even when it is empty, and its
  // transparent pixels leave the window showing.
  Clear();
  // Dot (1, 1) of the marker cell becomes colour 0, the transparent one. Place 19 is drawn in row
  // 20, so there the same dot must show the box while dot (3, 3) keeps the marker colour.
  DDFillRect(g_SD[49], 17, 49, 1, 1, 0);
  EXPECT_EQ(DrawRanking(table, target, kX, kY, RK_SCORE, 19), 0);
  EXPECT_EQ(CellsAt(kX, kY + 16 * 20, 1, 1)[0], "M");
  EXPECT_EQ(Pixel(kX + 3, kY + 16 * 20 + 3), Color(kMarkerColor));
  EXPECT_EQ(Pixel(kX + 1, kY + 16 * 20 + 1), Color(kBoxColor));
}

// One kind with its first two places; row1 and row2 are the cell rows expected directly below the
// title.
struct ValueCase {
  const char* name;
  int kind;
  std::vector<std::pair<std::string, std::int32_t>> places;  // "" leaves the place empty
  std::string row1, row2;
};

// The value column starts at cell 9 and is as wide as the first place's value. 250 takes cells 9
// to 11, so 17 lands in 10 and 11; the unused 100000 takes six cells, so 7 lands in 14. A clear
// time always takes eight cells, 9 to 16. Kind 5 still gets its number and name.
const ValueCase kValueCases[] = {
    {"ClearTimesAreTimeTexts", RK_CLEAR_TIME, {{"A", 12345}, {"B", 6000}}, ".#..#....########.", ".#..#....########."},
    {"AnEmptyFirstPlaceStillSetsTheWidth",
     RK_HP_LEFT,
     {{"", 100000}, {"B", 7}},
     "..................",
     ".#..#.........#..."},
    {"SpIsAnInteger", RK_SP_LEFT, {{"A", 250}, {"B", 17}}, ".#..#....###......", ".#..#.....##......"},
    {"AKindAboveFourDrawsNoValue", 5, {{"A", 42}, {"B", 7}}, ".#..#.............", ".#..#............."},
};

TEST_F(RankingDrawTest, EachKindDrawsItsValueColumn) {
  for (const ValueCase& c : kValueCases) {
    Clear();
    cRankTable table;
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      // The score is stored even for a place left unused, which lets a case show that the column
      // width is measured from the first entry whether or not it is taken.
      table.vEntry[i].nScore = c.places[i].second;
      if (!c.places[i].first.empty()) Take(table, static_cast<int>(i), c.places[i].first, c.places[i].second);
    }
    DrawRanking(table, target, kX, kY, c.kind, -1);
    const Cells rows = CellsAt(kX, kY + 16, kTableColumns, 2);
    EXPECT_EQ(rows[0], c.row1) << c.name;
    EXPECT_EQ(rows[1], c.row2) << c.name;
  }
}

TEST_F(RankingDrawTest, TheHintShowsOnlyWhenTheCurrentModeHasSeveralKinds) {
  const struct {
    const char* name;
    int mode;
    std::int32_t ranking;
    std::vector<std::uint8_t> kinds;
    bool hint;
  } cases[] = {
      {"TwoKinds", kFreePlay, 1, {1, 0, 1, 0, 0}, true},
      {"OneKind", kFreePlay, 1, {0, 0, 7, 0, 0}, false},
      {"NoRankings", kFreePlay, 0, {1, 1, 1, 1, 1}, false},
      {"AnotherModeWithSeveral", 0, 1, {1, 1, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    Clear();
    // Both modes are emptied first, so that nothing from the previous case can bring the hint up.
    SetModeKinds(0, 0, {0, 0, 0, 0, 0});
    SetModeKinds(kFreePlay, 0, {0, 0, 0, 0, 0});
    SetModeKinds(c.mode, c.ranking, c.kinds);
    DrawRanking(cRankTable(), target, kX, kY, RK_SCORE, -1);
    EXPECT_EQ(CellsAt(kX, kY + 16 * 21, kTableColumns, 1)[0], c.hint ? "..#############..." : "..................")
        << c.name;
  }
}

TEST_F(RankingDrawTest, TheEnglishSettingChangesOnlyTheTitlesWording) {
  cRankTable table;
  Take(table, 0, "AAA", 12345);
  DrawRanking(table, target, kX, kY, RK_SCORE, 0);
  Cells japanese = CellsAt(kX, kY, kTableColumns, kTableRows);
  Clear();
  g_bRankingEnglish = 1;
  DrawRanking(table, target, kX, kY, RK_SCORE, 0);
  Cells english = CellsAt(kX, kY, kTableColumns, kTableRows);
  EXPECT_EQ(japanese[0], "#####....###......");
  EXPECT_EQ(english[0], "#######.....###...");
  // With the title row removed, the rest must match cell for cell, including the marker and the
  // hint. In the title itself the label only moves, from column 9 to column 12.
  japanese.erase(japanese.begin());
  english.erase(english.begin());
  EXPECT_EQ(Show(english), Show(japanese));
}

// With the project's picture letters on, the labels keep them, but names
// and the English title are letters; the switch is back on afterwards.
TEST_F(RankingDrawTest, NamesAndTheEnglishTitleAreDrawnWithoutPictureLetters) {
  g_SystemData.bFont2Fast = 1;
  g_Font[1].bPictureFont = 1;
  // The label has to be made of Latin letters here: the kana and kanji labels would look the same
  // with picture letters on or off.
  g_SystemData.SystemTexts()[5] = "ab";
  cRankTable table;
  Take(table, 0, "ab", 3);
  DrawRanking(table, target, kX, kY, RK_SCORE, -1);
  Cells cells = CellsAt(kX, kY, kTableColumns, 2);
  EXPECT_EQ(cells[0], "#####....PP.......") << "the label keeps its pictures";
  EXPECT_EQ(cells[1], ".#..##...#........");
  EXPECT_EQ(g_Font[1].bPictureFont, 1);

  Clear();
  g_bRankingEnglish = 1;
  DrawRanking(table, target, kX, kY, RK_SCORE, -1);
  cells = CellsAt(kX, kY, kTableColumns, 2);
  // The English title is drawn in one go with its label, so the label "ab" loses its pictures too,
  // unlike in the Japanese title above.
  EXPECT_EQ(cells[0], "#######.....##....");
  EXPECT_EQ(cells[1], ".#..##...#........");
  EXPECT_EQ(g_Font[1].bPictureFont, 1);
}

TEST_F(RankingDrawTest, DrawRankingTableDrawsTheTableOfTheKind) {
  // The two tables differ in label length and in digits, so drawing the wrong one would change
  // both rows.
  cRankingData data;
  Take(data.Table(RK_TIME_LEFT), 0, "T", 77);
  Take(data.Table(RK_SCORE), 0, "S", 1);
  EXPECT_EQ(DrawRankingTable(data, target, kX, kY, RK_TIME_LEFT, 0), 0);
  const Cells cells = CellsAt(kX, kY, kTableColumns, 2);
  EXPECT_EQ(cells[0], "#####....####.....");  // 残り時間
  EXPECT_EQ(cells[1], "M#..#....##.......");
}

// ---- the result panel ---------------------------------------------------------

TEST(ResultPanelTest, AKindShowsWhenTheStageAndOutsideATestPlayTheModeEnterIt) {
  // The stage's flag and the mode's byte must both be nonzero, as the 9 shows; in a test play the
  // stage's flag alone decides.
  const struct {
    const char* name;
    std::vector<std::int32_t> stage;
    std::vector<std::uint8_t> mode;
    int testPlay;
    std::array<bool, 5> want;
  } cases[] = {
      {"BothSwitches", {1, 1, 1, 1, 1}, {1, 0, 1, 0, 9}, 0, {true, false, true, false, true}},
      {"TheStageLeavesKindsOut", {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, 0, {true, false, true, true, false}},
      {"ATestPlayIgnoresTheMode", {0, 1, 0, 1, 0}, {1, 0, 0, 0, 0}, 1, {false, true, false, true, false}},
      {"NoKindOfTheMode", {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, 0, {false, false, false, false, false}},
  };
  cStage stage;
  cSystemData system;
  cSaveData save;
  // A decoy: the score row must take the total, 11, and not the score of the single stage.
  save.nStageScore = 99;
  save.nTotalScore = 11;
  save.nTimeLeftTotal = 22;
  save.nClearTimeTotal = 33;
  save.nHpLeftTotal = 44;
  save.nSpLeftTotal = 55;
  for (const auto& c : cases) {
    stage.vecRankFlags = c.stage;
    system.vecModes[1].vecRankingKinds = c.mode;
    const cResultPanel panel = MakeResultPanel(stage, system, 1, c.testPlay, save);
    EXPECT_EQ(panel.bShown, c.want) << c.name;
    // The values are filled in for hidden kinds as well; only bShown decides which of them get a
    // row.
    EXPECT_EQ(panel.nValue, (std::array<std::int32_t, 5>{11, 22, 33, 44, 55})) << c.name;
  }
}

constexpr int kPanelX = 32, kPanelY = 32;

// Builds the panel by hand, so the drawing tests do not depend on the rules of MakeResultPanel.
cResultPanel Panel(std::array<bool, 5> shown, std::array<std::int32_t, 5> values) {
  cResultPanel panel;
  panel.bShown = shown;
  panel.nValue = values;
  return panel;
}

// Labels of up to five characters and a clear time (eight): labels from
// cell 1, values from cell 2 + 5; the window 16 cells by 3 rows.
TEST_F(RankingDrawTest, ThePanelMarksTheRowsOfTheKindsThatEntered) {
  // Kinds 0, 2 and 3 are shown and take rows 0, 1 and 2. The widest label has five characters and
  // the widest value, the clear time, eight; values are aligned left from cell 7.
  const cResultPanel panel = Panel({true, false, true, true, false}, {123456, 1, 12345, 42, 1});
  const std::string score = ".###...######...", time = "#####.########.", hp = "####..##.......";
  const struct {
    const char* name;
    // Indexed by kind, not by row: 4 for kind 2 and 0 for kind 3 mark rows 1 and 2. Place 0 is a
    // real place, -1 means none, and a kind beyond the end of the list counts as none.
    std::vector<int> positions;
    std::string marks;  // per row
  } cases[] = {
      {"TwoEntered", {-1, -1, 4, 0, -1}, ".MM"},
      {"NoPlace", {-1, -1, -1, -1, -1}, "..."},
      {"AKindNotShownHasNoRow", {5, 2, -1, -1, -1}, "M.."},
      {"FewerPositionsThanKinds", {-1}, "..."},
  };
  for (const auto& c : cases) {
    Clear();
    DrawResultPanel(target, kPanelX, kPanelY, panel, c.positions);
    const Cells want = {std::string(1, c.marks[0]) + score.substr(1), std::string(1, c.marks[1]) + time,
                        std::string(1, c.marks[2]) + hp};
    EXPECT_EQ(Show(CellsAt(kPanelX, kPanelY, 16, 3)), Show(want)) << c.name;
  }
  // (8 + 5 + 3) x 16 by 3 x 16, framed one dot outside.
  EXPECT_EQ(Pixel(kPanelX - 1, kPanelY - 1), Color(kFrameColor));
  EXPECT_EQ(Pixel(kPanelX + 255, kPanelY + 47), Color(kBoxColor));
  EXPECT_EQ(Pixel(kPanelX + 256, kPanelY + 48), Color(kFrameColor));
  EXPECT_EQ(Pixel(kPanelX + 257, kPanelY + 49), 0u);
}

TEST_F(RankingDrawTest, ThePanelWidthComesFromTheWidestLabelAndValue) {
  const struct {
    const char* name;
    cResultPanel panel;
    std::string label1;
    int width;
  } cases[] = {
      {"AtLeastOneEach", Panel({false, true, false, false, false}, {0, 0, 0, 0, 0}), "", (1 + 1 + 3) * 16},
      {"TheSignDoesNotCount", Panel({true, false, false, false, false}, {-1234567, 0, 0, 0, 0}), "残り時間",
       (7 + 3 + 3) * 16},
      {"TenDigitsOverATime", Panel({true, false, true, false, false}, {1234567890, 0, 0, 0, 0}), "残り時間",
       (10 + 5 + 3) * 16},
      {"ATimeIsEightWide", Panel({false, true, true, false, false}, {0, 5, 0, 0, 0}), "残り時間", (8 + 5 + 3) * 16},
  };
  for (const auto& c : cases) {
    Clear();
    g_SystemData.SystemTexts()[6] = c.label1;
    // Drawn from x = 16 because the widest case is 288 dots: from kPanelX its frame would fall on
    // x = 320, just outside the target.
    DrawResultPanel(target, 16, kPanelY, c.panel, {});
    EXPECT_EQ(Pixel(16 + c.width - 1, kPanelY), Color(kBoxColor)) << c.name;
    EXPECT_EQ(Pixel(16 + c.width, kPanelY), Color(kFrameColor)) << c.name;
    EXPECT_EQ(Pixel(16 + c.width + 1, kPanelY), 0u) << c.name;
  }
}

TEST_F(RankingDrawTest, APanelWithoutShownKindsDrawsNothing) {
  DrawResultPanel(target, kPanelX, kPanelY, Panel({}, {1, 2, 3, 4, 5}), {0, 0, 0, 0, 0});
  // ASSERT stops at the first wrong dot; EXPECT could report up to 128000 of them.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel(x, y), 0u) << x << ", " << y;
}

// The stage in play, the progress record and the test-play flag.
TEST_F(RankingDrawTest, DrawResultTotalsShowsTheStageInPlay) {
  // The fixture does not save the stage, the progress record or the test-play flag, so this test
  // puts them back itself.
  const std::vector<std::int32_t> savedFlags = g_Stage.vecRankFlags;
  const std::int32_t savedTimeLeft = g_SaveData.nTimeLeftTotal;
  // The stage enters only kind 1 and the mode only kinds 0 and 2. No kind is in both, so normal
  // play draws nothing, while a test play ignores the mode and shows the one row: marker, four
  // label cells, a gap and 321.
  g_Stage.vecRankFlags = {0, 1, 0, 0, 0};
  SetModeKinds(kFreePlay, 1, {1, 0, 1, 0, 0});
  g_SaveData.nTimeLeftTotal = 321;
  for (int testPlay : {0, 1}) {
    Clear();
    g_bTestPlay = testPlay;
    DrawResultTotals(target, kPanelX, kPanelY, {-1, 0, -1, -1, -1});
    EXPECT_EQ(CellsAt(kPanelX, kPanelY, 10, 1)[0], testPlay ? "M####.###." : "..........") << testPlay;
  }
  g_bTestPlay = 0;
  g_SaveData.nTimeLeftTotal = savedTimeLeft;
  g_Stage.vecRankFlags = savedFlags;
}

}  // namespace
