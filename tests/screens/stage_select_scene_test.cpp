// The challenge stage select: how many stages it lists, paging through
// them, where it opens when a stage ends, starting a stage with the
// challenge's lives, a stage that cannot be loaded, and the ranking
// panel's buttons (which redraw the panel and which do not).
#include "screens/stage_select_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/ranking.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/lock.h"
#include "platform/raster/raster.h"
#include "screens/menu.h"
#include "tests/screens/map_menu_fixture.h"
#include "tests/support/stage_grid.h"

namespace {

// Directions and buttons are separate arguments of Frame and Press, so both sets may start at 1:
// kLeft and kDecide share a value without clashing.
constexpr std::uint16_t kLeft = 1, kRight = 2, kUp = 4, kDown = 8;
constexpr std::uint16_t kDecide = 1, kCancel = 2, kPanelButton = 4, kKindButton = 8;
constexpr int kChallenge = 1;

class StageSelectSceneTest : public MenuSceneFixture {
 protected:
  // The challenge state lives in PrepareChallenge rather than here, so that StageSelectFrameTest
  // can apply it after starting its own drawing mode.
  void SetUp() override {
    MenuSceneFixture::SetUp();
    PrepareChallenge();
  }
  void PrepareChallenge() {
    // WriteStage saves its files under this folder, so it has to exist first.
    std::filesystem::create_directories(folder.File("data/lvl9"));
    g_SceneManager.nPlayMode = kChallenge;
    // With both numbers at 3 no switch is pending. Tests tell a refused choice by nNextScene still
    // being 3.
    g_SceneManager.nScene = g_SceneManager.nNextScene = 3;
    g_SystemData.bChallengeFixedCount = 0;
    g_SaveData.Clamp();  // the challenge progress, one record per stage
    // Twelve open stages are more than the ten rows shown at once, so the list has to scroll and
    // its first row can go as far as 2. The value is set after Clamp, so the tests start from
    // exactly this number.
    g_SaveData.nChallengeStage = 12;
  }
  // Challenge stage n as the editor saves it: the first of its series.
  void WriteStage(int n) {
    // The ASSERTs leave just this helper when they fail; the calling test goes on. For n = 2 the
    // file on disk is data\lvl9\c02-1.lvl9_815: StageFileName gives the part before the suffix,
    // which is also the name the refusal box shows.
    cStage stage;
    ASSERT_TRUE(BuildGridStage(stage, {"....", "P...", "####"}, GridOptions{}));
    ASSERT_TRUE(stage.SaveToFile(cStageSelectScene::StageFileName(n) + "_815"));
  }
  // Entered and faded in.
  std::unique_ptr<cStageSelectScene> Open() {
    // One frame without keys must be enough to reach the select state. The sounds up to then are
    // thrown away, so a later TakeSounds reports what the test's own keys caused. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    auto scene = std::make_unique<cStageSelectScene>();
    Frame(*scene, 0, 0);
    EXPECT_EQ(scene->nState, cStageSelectScene::kStateSelect);
    TakeSounds();
    return scene;
  }
  // The row counts from the top of the whole list, not of the visible part: row 11 is stage 12
  // wherever the list is scrolled to.
  static int Cursor() { return g_MenuCursor.Current().nRow; }
  // A dot of the panel set apart, to tell whether it was drawn again.
  static void MarkPanel(cStageSelectScene& scene) { DDFillRect(scene.m_vecPanel.front(), 10, 10, 1, 1, 3); }
  // True while the dot from MarkPanel is still there, which means the panel was not redrawn since.
  // The top byte is masked off on both sides, so the comparison is of the colour alone.
  static bool PanelMarked(cStageSelectScene& scene) {
    RasterSurface& pixels = scene.m_vecPanel.front().lpDT->lpSurface->Pixels();
    return (pixels.Get(10, 10) & 0xFFFFFF) == (PalNumToRGB(3) & 0xFFFFFF);
  }
};

TEST_F(StageSelectSceneTest, RowsReachTheHighestOpenStageUnlessAllAreOpen) {
  const struct {
    const char* name;
    int allOpen, highest;
    int rows, visible, lastReachable;
  } cases[] = {
      {"all forty open", 1, 3, 40, 10, 39},
      {"three open", 0, 3, 3, 3, 2},
      {"one open", 0, 1, 1, 1, 0},
      {"twelve open", 0, 12, 12, 10, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SystemData.bChallengeFixedCount = c.allOpen;
    g_SaveData.nChallengeStage = c.highest;
    auto scene = Open();
    Frame(*scene, 0, 0);
    EXPECT_EQ(scene->nRowCount, c.rows);
    EXPECT_EQ(scene->nVisibleRows, c.visible);
    // 45 presses are more than the longest list of 40 rows, so a cursor that wrapped round would
    // end on a different row than the last.
    for (int i = 0; i < 45; ++i) Press(*scene, kDown, 0);
    EXPECT_EQ(Cursor(), c.lastReachable) << "the cursor stops on the last open stage";
  }
}

TEST_F(StageSelectSceneTest, TwelveStagesShowTenRowsAndPageByLeftAndRight) {
  // Each step starts where the one before ended, so the order matters. A page is nine rows: Right
  // takes row 0 to 9, and the first row stops at 12 - 10 = 2; a second Right is held at row 11.
  // After Up to 10, Left gives 10 - 9 = 1 and the first row returns to 0.
  const struct {
    std::uint16_t key;
    int cursor, top;
    const char* stageName;
  } steps[] = {
      {kRight, 9, 2, "data\\lvl9\\c10."}, {kRight, 11, 2, "data\\lvl9\\c12."}, {kUp, 10, 2, "data\\lvl9\\c11."},
      {kLeft, 1, 0, "data\\lvl9\\c02."},  {kLeft, 0, 0, "data\\lvl9\\c01."},   {kUp, 0, 0, "data\\lvl9\\c01."},
  };
  auto scene = Open();
  EXPECT_EQ(g_SaveData.strStageName, "data\\lvl9\\c01.") << "the first stage is the run's from the start";
  for (const auto& s : steps) {
    SCOPED_TRACE(s.stageName);
    Press(*scene, s.key, 0);
    EXPECT_EQ(Cursor(), s.cursor);
    EXPECT_EQ(scene->nFirstRow, s.top);
    EXPECT_EQ(g_SaveData.strStageName, s.stageName) << "the stage under the cursor";
  }
  EXPECT_EQ(BgmSituations().front(), 2) << "the stage select's music";
}

TEST_F(StageSelectSceneTest, ARunWithRankingsReadsThoseOfTheStageUnderTheCursor) {
  std::filesystem::create_directories(folder.File("user_data/challenge"));
  g_RankingData.Table(0).Insert("abc", 900);
  ASSERT_EQ(SaveRanking(g_RankingData, kChallenge, "data\\lvl9\\c02.", 0, 0, 0), 1);
  // The table is emptied after saving, so an entry seen later must have been read from stage 2's
  // file.
  g_RankingData.Reset();
  g_SceneManager.nModeFlag = 1;
  auto scene = Open();
  EXPECT_EQ(g_RankingData.Table(0).vEntry[0].bUsed, 0) << "stage 1 has none";
  Press(*scene, kDown, 0);
  EXPECT_EQ(g_RankingData.Table(0).vEntry[0].strPlayerName, "abc");
  EXPECT_EQ(g_RankingData.Table(0).vEntry[0].nScore, 900);
  Press(*scene, kUp, 0);
  EXPECT_EQ(g_RankingData.Table(0).vEntry[0].bUsed, 0) << "nor shows another stage's";
}

TEST_F(StageSelectSceneTest, OpensWhereItWasLeftAndACancelKeepsThat) {
  // Row 11 with first row 5 is taken as it stands, although paging through twelve stages takes the
  // first row no further than 2.
  g_SceneManager.nSelectIndex = 11;
  g_SceneManager.nSelectTop = 5;
  auto scene = Open();
  EXPECT_EQ(Cursor(), 11);
  EXPECT_EQ(scene->nFirstRow, 5);
  EXPECT_EQ(g_SaveData.strStageName, "data\\lvl9\\c12.");
  // Moving to row 10 before the cancel makes the cursor differ from the remembered 11, so a cancel
  // that stored its row would show.
  Press(*scene, kUp, 0);
  // A single Frame, not Press, so that the pending switch can be checked before the next frame
  // carries it out.
  Frame(*scene, 0, kCancel);
  EXPECT_EQ(TakeSounds(), std::vector<int>{2});
  EXPECT_EQ(scene->nState, cStageSelectScene::kStateLeave);
  EXPECT_EQ(g_SceneManager.nNextScene, 0);
  EXPECT_EQ(g_SceneManager.nPrevScene, 3);
  EXPECT_EQ(g_SceneManager.nSelectIndex, 11) << "a cancel leaves the remembered place";
  EXPECT_EQ(g_SceneManager.nSelectTop, 5);
  Frame(*scene, 0, 0);
  EXPECT_EQ(g_SceneManager.nScene, 0);
  EXPECT_EQ(g_MenuCursor.Current().nRow, 0) << "the cursor is reset on leaving";
}

TEST_F(StageSelectSceneTest, TheChosenStageStartsThePlaySceneWithTheChallengesLives) {
  // Starting a stage uses up one life: 5 at the start leaves 4. With infinite lives both numbers
  // are 999999 and nothing is taken off.
  const struct {
    const char* name;
    int infinite, lives;
    int startLives, livesLeft;
  } cases[] = {{"counted lives", 0, 5, 5, 4}, {"infinite lives", 1, 5, 999999, 999999}};
  WriteStage(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SystemData.vecModeInfiniteLives[kChallenge] = c.infinite;
    g_SystemData.vecModeLives[kChallenge] = c.lives;
    g_SaveData.bNumberedStage = 0;
    // The first case ends in scene 4 with row 1 remembered. Without these resets the second would
    // open on row 1, and Down would reach stage 3, which has no file.
    g_SceneManager.nScene = g_SceneManager.nNextScene = 3;
    g_SceneManager.nSelectIndex = g_SceneManager.nSelectTop = 0;
    // An empty stage makes bLoaded below proof of this case's own load.
    g_Stage = cStage();
    auto scene = Open();
    Press(*scene, kDown, 0);
    Frame(*scene, 0, kDecide);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1});
    EXPECT_TRUE(g_Stage.bLoaded && g_Stage.HasHero());
    EXPECT_EQ(g_Stage.g_StageFileName, "data\\lvl9\\c02-1.lvl9_815") << "the newest of the series";
    const cSaveData& save = g_SaveData;
    EXPECT_EQ(save.strStageName, "data\\lvl9\\c02.");
    EXPECT_EQ(save.nStageNo, 2);
    EXPECT_EQ(save.nPartNo, 1);
    EXPECT_EQ(save.bNumberedStage, 1);
    EXPECT_EQ(save.nStartLives, c.startLives);
    EXPECT_EQ(save.nLives, c.livesLeft);
    EXPECT_EQ(g_SceneManager.nSelectIndex, 1);
    EXPECT_EQ(g_SceneManager.nSelectTop, 0);
    EXPECT_EQ(g_SceneManager.nNextScene, 4);
    EXPECT_EQ(g_SceneManager.nPrevScene, 3);
    Frame(*scene, 0, 0);
    EXPECT_EQ(g_SceneManager.nScene, 4);
  }
}

TEST_F(StageSelectSceneTest, AStageThatCannotBeLoadedIsRefusedAndTheListStays) {
  // Stage 1 has a file and stage 2 has none, so moving down one row puts the cursor on a stage
  // that cannot be loaded.
  WriteStage(1);
  auto scene = Open();
  Press(*scene, kDown, 0);
  // The message box text comes out on stderr here, so the capture has to begin before the decide
  // key.
  testing::internal::CaptureStderr();
  Frame(*scene, 0, kDecide);
  const std::string boxes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(TakeSounds(), std::vector<int>{3});
  // The box as shown: its text in UTF-8.
  const char* refusal = reinterpret_cast<const char*>(u8"ステージファイル data\\lvl9\\c02-1.lvl9 が読み込めません！");
  EXPECT_NE(boxes.find(refusal), std::string::npos) << boxes;
  EXPECT_EQ(scene->nState, cStageSelectScene::kStateSelect);
  EXPECT_EQ(g_SceneManager.nNextScene, 3);
  EXPECT_FALSE(ClosePosted());
}

TEST_F(StageSelectSceneTest, RankingButtonsSwitchThePanelAndPageItsKinds) {
  // The kinds are on/off flags by index, and the kind button goes to the next one that is on: with
  // {1, 0, 1, 0, 0} it skips 1 and lands on 2. With a single kind it comes round to 0 again, which
  // redraws but makes no sound. With rankings off, the panel button clears the switch silently.
  const struct {
    const char* name;
    int rankings;
    std::vector<std::uint8_t> kinds;
    std::uint16_t button;
    int panelBefore, panelAfter, kindBefore, kindAfter;
    std::vector<int> sounds;
    bool redrawn;
  } cases[] = {
      {"panel on", 1, {1, 1, 0, 0, 0}, kPanelButton, 0, 1, 0, 0, {6}, true},
      {"panel off", 1, {1, 1, 0, 0, 0}, kPanelButton, 1, 0, 0, 0, {6}, true},
      {"no rankings: the switch is cleared", 0, {1, 1, 0, 0, 0}, kPanelButton, 1, 0, 0, 0, {}, false},
      {"next kind", 1, {1, 0, 1, 0, 0}, kKindButton, 1, 1, 0, 2, {6}, true},
      {"one kind: drawn again, no sound", 1, {1, 0, 0, 0, 0}, kKindButton, 1, 1, 0, 0, {}, true},
      {"no rankings: nothing", 0, {1, 1, 0, 0, 0}, kKindButton, 1, 1, 0, 0, {}, false},
      {"no button", 1, {1, 1, 0, 0, 0}, 0, 1, 1, 0, 0, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SystemData.vecModes[kChallenge].bRanking = c.rankings;
    g_SystemData.vecModes[kChallenge].vecRankingKinds = c.kinds;
    g_SaveData.nSelectCursor = c.panelBefore;
    g_SaveData.nRankingKind = c.kindBefore;
    auto scene = Open();
    // The mark goes on after Open, since drawing the panel on entry would wipe it out.
    MarkPanel(*scene);
    Press(*scene, 0, c.button);
    EXPECT_EQ(g_SaveData.nSelectCursor, c.panelAfter);
    EXPECT_EQ(g_SaveData.nRankingKind, c.kindAfter);
    EXPECT_EQ(TakeSounds(), c.sounds);
    EXPECT_EQ(!PanelMarked(*scene), c.redrawn);
  }
}

TEST_F(StageSelectSceneTest, APanelThatLostItsPictureIsDrawnAgain) {
  auto scene = Open();
  MarkPanel(*scene);
  Frame(*scene, 0, 0);
  EXPECT_TRUE(PanelMarked(*scene)) << "an unchanged panel is only copied";
  scene->m_vecPanel.front().bLost = 1;
  Frame(*scene, 0, 0);
  EXPECT_FALSE(PanelMarked(*scene));
  EXPECT_EQ(scene->m_vecPanel.front().bLost, 0);
}

// The list with cleared marks, best scores and the total, then with the
// ranking table over its right half, in every drawing mode.
class StageSelectFrameTest : public StageSelectSceneTest, public testing::WithParamInterface<TestBackEnd> {
 protected:
  // SetUpWith takes the place of the base SetUp because the drawing mode comes from the test
  // parameter.
  void SetUp() override {
    SetUpWith(GetParam());
    PrepareChallenge();
  }
};

TEST_P(StageSelectFrameTest, TheListAndTheRankingPanel) {
  const std::string mode = DescribeBackEnd(GetParam());
  g_SaveData.nTotalScore = 4560;
  // Stages 1, 2 and 4 are cleared with best scores 100, 200 and 400. Stage 3 stays open, so the
  // picture holds rows with and without a mark.
  for (int e : {0, 1, 3}) {
    g_SaveData.vecStageProgress[static_cast<std::size_t>(e)].bCleared = 1;
    g_SaveData.vecStageProgress[static_cast<std::size_t>(e)].nBestScore = 100 * (e + 1);
  }
  // With rankings off the panel button would just clear the switch, and the two pictures would not
  // differ.
  g_SystemData.vecModes[kChallenge].bRanking = 1;
  g_RankingData.Table(0).Insert("abc", 900);
  auto scene = Open();
  Press(*scene, kDown, 0);
  const std::vector<std::uint32_t> list = ShownFrame("stage_select_" + mode);
  Frame(*scene, 0, kPanelButton);
  const std::vector<std::uint32_t> ranking = ShownFrame("stage_select_ranking_" + mode);
  // Compares columns x0 up to but not including x1, in rows 108 to 459 of the 640-wide frames, and
  // stops at the first difference. Columns 250 to 291, between the two areas checked below, are
  // left out.
  const auto differ = [&](int x0, int x1) {
    for (int y = 108; y < 460; ++y)
      for (int x = x0; x < x1; ++x)
        if (list[static_cast<std::size_t>(y) * 640 + x] != ranking[static_cast<std::size_t>(y) * 640 + x]) return true;
    return false;
  };
  EXPECT_TRUE(differ(292, 640)) << "the ranking table shows on the right";
  EXPECT_FALSE(differ(0, 250)) << "the stage rows stay as they were";
}

INSTANTIATE_TEST_SUITE_P(AllModes, StageSelectFrameTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

}  // namespace
