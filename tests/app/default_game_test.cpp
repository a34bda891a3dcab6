// The default game's play screen pictures and first stage: every picture the
// play scene loads is there in the layout its drawing reads, and the stage
// loads the way a play loads it and plays with the real flow engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/command_labels.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/stage.h"
#include "flow/flow_engine.h"
#include "gfx/surface.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/stage_file_fixture.h"
#include "tests/support/stage_records.h"
#include "tests/support/world_fakes.h"
#include "tools/default_stage.h"
#include "world/world.h"
#include "world/world_step.h"

namespace {

// ---- pictures ----

// The fixed rows the play scene loads: pictures, background layers (no
// file unless the stage has layers) and work surfaces.
std::vector<int> PlaySceneRows() {
  std::vector<int> rows;
  for (int n = 2; n <= 47; ++n) rows.push_back(n);
  for (int n : {49, 50, 51}) rows.push_back(n);
  for (int n = 55; n <= 70; ++n) rows.push_back(n);
  return rows;
}

class DefaultPictures : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
    SetAutomationAnswers({});
  }
  void TearDown() override { StopTestBackEnd(); }
  ScopedGameFolder folder;
};

TEST_P(DefaultPictures, ThePlaySceneLoadsEveryRowWithoutABox) {
  ASSERT_TRUE(StartTestBackEnd(GetParam()));
  const std::vector<int> rows = PlaySceneRows();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(DDLoadSurfaces(g_SD.data(), rows, static_cast<int>(rows.size())));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
  // The sizes the cell lookups count on.
  const struct {
    int row, width, height;
  } sizes[] = {
      {2, 256, 480},   // block sheet: 8 columns of 15 chips
      {4, 640, 480},   // character sheet 1: 20 frames by 15 pictures
      {20, 128, 480},  // shot sheet: 8 x 30 cells of 16
      {40, 512, 480},  // item sheet: 8 columns of two frames
      {42, 256, 240},  // small items: 16 x 16
      {43, 256, 480},  // mark sheet
      {45, 640, 480},  // window box
      {46, 640, 20},   // status bar
      {47, 640, 480},  // title
      {49, 128, 176},  // accessory: gauges end at row 176
      {50, 416, 16},   // picture font: 'a'..'z'
      {51, 320, 192},  // words: time digits end at row 192
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(g_SurfaceInfo[static_cast<std::size_t>(s.row)].strPath);
    EXPECT_EQ(g_SD[static_cast<std::size_t>(s.row)].nWidth, s.width);
    EXPECT_EQ(g_SD[static_cast<std::size_t>(s.row)].nHeight, s.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DefaultPictures,
                         testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{false, 8, 0}), BackEndName());

// Cells the drawing reads hold a picture; the figures stand on the
// transparent colour (index 0), so their cells' corners are clear.
TEST(DefaultPictureCells, PicturesSitInTheCellsTheDrawingReads) {
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
  const struct {
    const char* path;
    int x, y, w, h;
    bool clearCorner;
  } cells[] = {
      {"bmp\\Block.bmp", 0, 32, 32, 32, false},        // chip 1, the ground
      {"bmp\\Character1.bmp", 0, 32, 32, 32, true},    // the hero
      {"bmp\\Character1.bmp", 608, 64, 32, 32, true},  // the walker, frame 19
      {"bmp\\Item.bmp", 0, 32, 64, 32, true},          // the coin, both frames
      {"bmp\\Item.bmp", 0, 64, 64, 32, true},          // the goal flag
      {"bmp\\Word.bmp", 0, 0, 128, 32, true},          // "STAGE"
      {"bmp\\Word.bmp", 160, 0, 80, 32, true},         // "START"
      {"bmp\\Word.bmp", 288, 160, 32, 32, true},       // time digit 9
      {"bmp\\Accessory.bmp", 64, 0, 16, 16, true},     // menu cursor
      {"bmp\\Accessory.bmp", 0, 160, 50, 16, false},   // HP fill below the threshold
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    DIBSECTION_DATA image;
    ASSERT_TRUE(LoadBitmapFile(c.path, image, error)) << error;
    int drawn = 0;
    for (int y = c.y; y < c.y + c.h; ++y)
      for (int x = c.x; x < c.x + c.w; ++x) drawn += image.PixelIndex(x, y) != 0;
    EXPECT_GT(drawn, c.w * c.h / 8);
    EXPECT_EQ(image.PixelIndex(c.x, c.y) == 0, c.clearCorner);
  }
}

// ---- the stage ----

template <class T>
int Named(const std::vector<T>& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].strName == name) return static_cast<int>(i);
  return -1;
}

// The default game in the current folder with its database read, as a play
// has it before it loads a stage; the process's database and counts are put
// back afterwards.
class DefaultStage : public StageFileFixture {
 protected:
  void SetUp() override {
    StageFileFixture::SetUp();
    std::string error;
    ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
    ASSERT_TRUE(g_Database.Load());
  }
  void TearDown() override {
    g_Database = m_SavedDatabase;
    SetFlowDataEnv(m_SavedEnv);
    g_Stage = cStage();
    StageFileFixture::TearDown();
  }

 private:
  cDatabase m_SavedDatabase = g_Database;
  FlowDataSettings m_SavedEnv = FlowDataEnv();
};

TEST_F(DefaultStage, LoadsAsAPlayOfItsNameLoadsIt) {
  cStage snapshot;
  ASSERT_TRUE(LoadStageForPlay(kDefaultStagePath, true, &snapshot)) << Report();
  const cStage& s = g_Stage;
  EXPECT_EQ(s.strStageFileName, kDefaultStageFile);
  EXPECT_EQ(s.nWidth, 60);
  EXPECT_EQ(s.nHeight, 15);
  EXPECT_EQ(s.nHitLevel, 1);
  EXPECT_EQ(s.bTimeLimit, 1);
  EXPECT_EQ(s.nTimeLimit, 300);
  EXPECT_EQ(s.bStageBanner + s.bSecondBanner + s.bResultImage + s.bStatusBar, 4);
  EXPECT_EQ(s.nMusic, Named(g_Database.vecBgms, "ステージ"));
  EXPECT_GT(s.nMusic, 0);
  EXPECT_EQ(snapshot.nTimeLimit, 300) << "the snapshot has the settings";
  EXPECT_EQ(s.vecBlocks.size(), 142u) << "two rows of ground less the pit, and the step";

  ASSERT_EQ(s.vecCharas.size(), 2u);
  EXPECT_EQ(s.FindHero(), 0);
  const cCharaData& hero = s.vecCharas[0];
  EXPECT_EQ(hero.nPlacement, -1);
  ASSERT_EQ(hero.vecFlows.size(), 3u) << "walk left, walk right, jump";
  EXPECT_EQ(hero.vecFlows[2].vecCommands.at(0).nKind, kCmdJump);
  EXPECT_EQ(hero.vecFlows[2].vecCommands.at(0).nSound, Named(g_Database.vecSounds, "ジャンプ"));
  const cCharaData& walker = s.vecCharas[1];
  EXPECT_EQ(walker.nOperator, 1);
  EXPECT_EQ(walker.nPlacement, -1);
  ASSERT_EQ(walker.vecFlows.size(), 2u);
  EXPECT_EQ(walker.vecFlows[0].vecCommands.at(0).nKind, 3) << "地上折り返し移動";
  ASSERT_NE(walker.vecFlows[0].vecCommands.at(0).pMove, nullptr);
  EXPECT_EQ(walker.vecFlows[1].nTrigger, 10) << "a block met on a side";
  EXPECT_EQ(walker.vecFlows[1].vecCommands.at(0).nKind, kCmdTurn);

  ASSERT_EQ(s.vecItems.size(), 2u);
  const cItemDef& coin = s.vecItems.at(static_cast<std::size_t>(Named(s.vecItems, "Coin")));
  const cItemDef& goal = s.vecItems.at(static_cast<std::size_t>(Named(s.vecItems, "Goal")));
  const cFlowCommand& add = coin.vecCommands.at(0);
  EXPECT_EQ(coin.nSound, Named(g_Database.vecSounds, "アイテム"));
  EXPECT_EQ(add.nFamily, 1);
  EXPECT_EQ(add.nKind, 7) << "a status operation";
  EXPECT_EQ(add.vecParams, (std::vector<std::int32_t>{0, 0, 0, 5, 3, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const cFlowCommand& clear = goal.vecCommands.at(0);
  EXPECT_EQ(clear.nFamily, 1);
  EXPECT_EQ(clear.nKind, 2) << "ステージクリア";
  EXPECT_EQ(clear.vecParams, std::vector<std::int32_t>(9, 0)) << "on to the next stage";
  EXPECT_EQ(goal.nColumn, 58) << "at the right end";
}

// The loaded stage in a world of its own with the real flow engine.
class DefaultStagePlay : public DefaultStage {
 protected:
  void SetUp() override {
    DefaultStage::SetUp();
    ASSERT_TRUE(LoadStageForPlay(kDefaultStagePath, true, nullptr)) << Report();
    records.stage = g_Stage;
    records.database = g_Database;
    records.Install(world.m_Sources);
    world.m_Services = WorldServices{&WorldServices::NoFlow(), &screens, &sound};
    engine = std::make_unique<FlowEngine>(world, FlowSwitches{});
    world.SetStage(0, 1);
  }
  int Step(std::uint16_t dirBits = 0, std::uint16_t buttonBits = 0) {
    PlayerInput in;
    in.nDirBits = dirBits;
    in.nButtonBits = buttonBits;
    return StepFrame(world, in);
  }
  cChara& Walker() { return world.m_CharaList.front(); }

  StageRecords records;
  RecordingScreens screens;
  RecordingSound sound;
  World world{records.Sources()};
  WorldScope scope{world};
  std::unique_ptr<FlowEngine> engine;
};

constexpr int kMargin = 10;  // blocks around the map in world positions

// The hero rests within a dot of its placed height: gravity moves it by
// fractions of a dot that the floor takes back a whole dot at a time.
constexpr double kRestDepth = 1.0;

TEST_F(DefaultStagePlay, TheHeroWalksOnTheArrowKeysAndTakesTheCoin) {
  cPlayer& hero = world.Hero();
  const double x0 = hero.dX, y0 = hero.dY;
  for (int f = 1; f <= 10; ++f) ASSERT_EQ(Step(PlayerInput::kRight), kStepGoOn);
  EXPECT_EQ(hero.dX, x0 + 30.0) << "three dots a frame";
  EXPECT_NEAR(hero.dY, y0 + kRestDepth / 2, kRestDepth / 2) << "on the ground";
  EXPECT_EQ(hero.bFacingRight, 1);
  for (int f = 1; f <= 5; ++f) Step(PlayerInput::kLeft);
  EXPECT_EQ(hero.dX, x0 + 15.0);
  EXPECT_EQ(hero.bFacingRight, 0);
  ASSERT_EQ(world.m_ItemList.size(), 2u);
  for (int f = 1; f <= 60; ++f) Step(PlayerInput::kRight);
  EXPECT_EQ(world.m_ItemList.size(), 1u) << "the coin is taken";
  EXPECT_EQ(records.save.nTotalScore, 100);
}

TEST_F(DefaultStagePlay, Button1JumpsAndTheHeroLandsAgain) {
  cPlayer& hero = world.Hero();
  const double y0 = hero.dY;
  double top = y0;
  for (int f = 1; f <= 80; ++f) {
    Step(0, f >= 5 && f <= 20 ? 1 : 0);  // from the ground: the hero falls onto it in its first frames
    top = std::min(top, hero.dY);
  }
  EXPECT_LT(top, y0 - 32.0) << "higher than the step";
  EXPECT_NEAR(hero.dY, y0 + kRestDepth / 2, kRestDepth / 2) << "back on the ground";
}

// Walking right, a jump some 50 dots before the pit's edge at column 16
// lands beyond it at column 18.
TEST_F(DefaultStagePlay, AJumpAtAWalkClearsThePit) {
  cPlayer& hero = world.Hero();
  const double y0 = hero.dY;
  for (int f = 1; f <= 175; ++f) ASSERT_EQ(Step(PlayerInput::kRight, f >= 130 && f <= 150 ? 1 : 0), kStepGoOn) << f;
  EXPECT_GT(hero.dX, (18 + kMargin) * 32.0);
  EXPECT_EQ(hero.m_bDead, 0);
  EXPECT_NEAR(hero.dY, y0 + kRestDepth / 2, kRestDepth / 2) << "on the ground beyond";
}

TEST_F(DefaultStagePlay, TheWalkerTurnsAtTheStep) {
  const double x0 = Walker().dX;
  double right = x0;
  for (int f = 1; f <= 200; ++f) {
    Step();
    right = std::max(right, Walker().dX);
  }
  EXPECT_GT(right, x0 + 32.0) << "walks right first";
  EXPECT_LT(right, (34 + kMargin) * 32.0) << "the step at column 34 stops it";
  EXPECT_LT(Walker().dX, right - 32.0) << "and walks back";
}

}  // namespace
