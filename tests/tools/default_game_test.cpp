// The default game's pictures, stages and story: every picture the play scene
// and the menus load is there in the layout their drawing reads, the stages
// load the way a play loads them (the first one plays with the real flow
// engine), and the world map and the challenge list lead to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "data/command_labels.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "flow/flow_engine.h"
#include "gfx/surface.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "tests/support/game_folder.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/stage_file_fixture.h"
#include "tests/support/stage_records.h"
#include "tests/support/world_fakes.h"
#include "tests/tools/stage_play_world.h"
#include "tools/default_palette.h"
#include "tools/default_stage.h"
#include "tools/default_system_data.h"
#include "tools/default_world_map.h"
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

// The rows load, and no message box tells of a picture that failed.
void ExpectRowsLoadWithoutABox(const std::vector<int>& rows) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(DDLoadSurfaces(g_SD.data(), rows, static_cast<int>(rows.size())));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
}

TEST_P(DefaultPictures, ThePlaySceneLoadsEveryRowWithoutABox) {
  ASSERT_TRUE(StartTestBackEnd(GetParam()));
  const std::vector<int> rows = PlaySceneRows();
  ExpectRowsLoadWithoutABox(rows);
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

// The title, the world map and the other menus: their pictures load, each in
// the size its cells are counted in; the world map's background is the
// picture the map names.
TEST_P(DefaultPictures, TheMenusLoadTheirPicturesWithoutABox) {
  ASSERT_TRUE(StartTestBackEnd(GetParam()));
  cWorldMap map;
  ASSERT_TRUE(map.Load(g_DataPaths[DP_WORLD_MAP]));
  EXPECT_EQ(map.bMapPicture, 1);
  EXPECT_EQ(map.strTitle, g_SurfaceInfo[54].strPath);
  const std::vector<int> rows = {45, 47, 48, 49, 50, 52, 53, 54};
  ExpectRowsLoadWithoutABox(rows);
  const struct {
    int row, width, height;
  } sizes[] = {
      {48, 192, 224},  // title menu rows: 7 strips of 32, the menu at x = 288 - 192 / 2
      {52, 160, 64},   // map chips: 5 a row, 10 chips
      {53, 64, 256},   // map-point icons: 8 rows, uncleared and cleared
      {54, 32 * kDefaultMapWidth, 32 * kDefaultMapHeight},
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(g_SurfaceInfo[static_cast<std::size_t>(s.row)].strPath);
    EXPECT_EQ(g_SD[static_cast<std::size_t>(s.row)].nWidth, s.width);
    EXPECT_EQ(g_SD[static_cast<std::size_t>(s.row)].nHeight, s.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DefaultPictures, testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{false, 8, 0}),
                         BackEndName());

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
      {"bmp\\Block.bmp", 0, 32, 32, 32, false},         // chip 1, the ground
      {"bmp\\Character1.bmp", 0, 32, 32, 32, true},     // the hero
      {"bmp\\Character1.bmp", 608, 64, 32, 32, true},   // the walker, frame 19
      {"bmp\\Item.bmp", 0, 32, 64, 32, true},           // the coin, both frames
      {"bmp\\Item.bmp", 0, 64, 64, 32, true},           // the goal flag
      {"bmp\\Word.bmp", 0, 0, 128, 32, true},           // "STAGE"
      {"bmp\\Word.bmp", 160, 0, 80, 32, true},          // "START"
      {"bmp\\Word.bmp", 288, 160, 32, 32, true},        // time digit 9
      {"bmp\\Accessory.bmp", 64, 0, 16, 16, true},      // menu cursor
      {"bmp\\Accessory.bmp", 0, 160, 50, 16, false},    // HP fill below the threshold
      {"bmp\\GameMode.bmp", 0, 64, 192, 32, true},      // "CHALLENGE", row type 2
      {"bmp\\GameMode.bmp", 0, 192, 192, 32, true},     // "QUIT", row type 6
      {"bmp\\WorldMapChip.bmp", 64, 0, 32, 32, false},  // chip 2, the road
      {"bmp\\WorldMapChip.bmp", 0, 32, 32, 32, true},   // chip 5, the bridge over the sea
      {"bmp\\WorldEvent.bmp", 0, 0, 32, 32, true},      // a stage, not cleared
      {"bmp\\WorldEvent.bmp", 32, 64, 32, 32, true},    // the castle, cleared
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

// Pictures drawn without the colour key show every dot: none is the
// transparent colour. No menu is painted into the title: the scenery goes on
// where the menus stand, and the title menu's rows bring their own plates,
// each 30 dots high with a clear row above and below.
TEST(DefaultPictureCells, PicturesDrawnWithoutTheKeyAreWhole) {
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
  for (const char* path : {"bmp\\Title.bmp", "bmp\\WorldBack.bmp"}) {
    SCOPED_TRACE(path);
    DIBSECTION_DATA image;
    ASSERT_TRUE(LoadBitmapFile(path, image, error)) << error;
    int clear = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) clear += image.PixelIndex(x, y) == 0;
    EXPECT_EQ(clear, 0);
  }
  DIBSECTION_DATA title;
  ASSERT_TRUE(LoadBitmapFile("bmp\\Title.bmp", title, error)) << error;
  // Where the slot list stands, 320 x 162 at (160, 160).
  std::set<int> under;
  for (int y = 160; y < 160 + 162; ++y)
    for (int x = 160; x < 160 + 320; ++x) under.insert(title.PixelIndex(x, y));
  EXPECT_GT(under.size(), 4u) << "the scenery, not a panel";
  DIBSECTION_DATA modes;
  ASSERT_TRUE(LoadBitmapFile("bmp\\GameMode.bmp", modes, error)) << error;
  ASSERT_EQ(modes.height, 7 * 32);
  for (int top = 0; top < modes.height; top += 32) {
    SCOPED_TRACE(top);
    int plate = 0, clear = 0;
    for (int x = 0; x < modes.width; ++x) {
      clear += (modes.PixelIndex(x, top) == 0) + (modes.PixelIndex(x, top + 31) == 0);
      for (int y = top + 1; y < top + 31; ++y) plate += modes.PixelIndex(x, y) != 0;
    }
    EXPECT_EQ(clear, 2 * modes.width);
    EXPECT_EQ(plate, modes.width * 30 - 4) << "all but the round corners";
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
  EXPECT_EQ(s.g_StageFileName, kDefaultStageFile);
  EXPECT_EQ(s.nWidth, 60);
  EXPECT_EQ(s.nHeight, 15);
  EXPECT_EQ(s.nHitLevel, 1);
  EXPECT_EQ(s.bTimeLimit, 1);
  EXPECT_EQ(s.nTimeLimit, 300);
  EXPECT_EQ(s.bStageBanner + s.bSecondBanner + s.bResultImage + s.bStatusBar, 4);
  EXPECT_EQ(s.nMusic, Named(g_Database.vecBgms, "Stage"));
  EXPECT_GT(s.nMusic, 0);
  EXPECT_EQ(snapshot.nTimeLimit, 300) << "the snapshot has the settings";
  EXPECT_EQ(s.vecBlocks.size(), 142u) << "two rows of ground less the pit, and the step";

  ASSERT_EQ(s.vecCharas.size(), 2u);
  EXPECT_EQ(s.FindHero(), 0);
  const cCharaData& hero = s.vecCharas[0];
  EXPECT_EQ(hero.nPlacement, -1);
  ASSERT_EQ(hero.vecFlows.size(), 3u) << "walk left, walk right, jump";
  EXPECT_EQ(hero.vecFlows[2].vecCommands.at(0).nKind, kCmdJump);
  EXPECT_EQ(hero.vecFlows[2].vecCommands.at(0).nSound, Named(g_Database.vecSounds, "Jump"));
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
  EXPECT_EQ(coin.nSound, Named(g_Database.vecSounds, "Item"));
  EXPECT_EQ(add.nFamily, 1);
  EXPECT_EQ(add.nKind, 7) << "a status operation";
  EXPECT_EQ(add.vecParams, (std::vector<std::int32_t>{0, 0, 0, 5, 3, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const cFlowCommand& clear = goal.vecCommands.at(0);
  EXPECT_EQ(clear.nFamily, 1);
  EXPECT_EQ(clear.nKind, 2) << "ステージクリア";
  EXPECT_EQ(clear.vecParams, std::vector<std::int32_t>(9, 0)) << "on to the next stage";
  EXPECT_EQ(goal.nColumn, 58) << "at the right end";
}

// A loaded stage in a world of its own with the real flow engine.
class StageWorld : public DefaultStage, public StagePlayWorld {
 protected:
  void StartStage(const std::string& path) {
    ASSERT_TRUE(LoadStageForPlay(path, true, nullptr)) << Report();
    records.stage = g_Stage;
    records.database = g_Database;
    BeginPlay();
  }
};

// The first stage.
class DefaultStagePlay : public StageWorld {
 protected:
  void SetUp() override {
    DefaultStage::SetUp();
    if (!HasFatalFailure()) StartStage(kDefaultStagePath);
  }
  cChara& Walker() { return world.CharaList.front(); }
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
  ASSERT_EQ(world.ItemList.size(), 2u);
  for (int f = 1; f <= 60; ++f) Step(PlayerInput::kRight);
  EXPECT_EQ(world.ItemList.size(), 1u) << "the coin is taken";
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

// ---- the story and the challenges ----

// The world map and the system data as the program reads them at start.
class DefaultStory : public DefaultStage {
 protected:
  void SetUp() override {
    DefaultStage::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(map.Load(g_DataPaths[DP_WORLD_MAP]));
    ASSERT_TRUE(system.Load(g_DataPaths[DP_SYSTEM_DATA]));
  }
  cWorldMap map;
  cSystemData system;
};

constexpr std::int32_t kLinkStage = 0;
constexpr std::int32_t kLinkWall = 2;

// Lives count in the story and the challenge, and stay infinite in free
// play and replays.
TEST_F(DefaultStory, StoryAndChallengeCountTheirLives) {
  EXPECT_EQ(system.vecModeInfiniteLives, (std::vector<std::int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(system.vecModeLives.at(0), kDefaultLives);
  EXPECT_EQ(system.vecModeLives.at(1), kDefaultLives);
  EXPECT_EQ(system.bMapShowLives, 1);
  EXPECT_EQ(system.vecStatusItems.at(4).bShow, 1) << "the lives in the status bar";
}

// Every text the game's own data shows is English, as its title is: the
// system data's texts and menus, the map's names and the stages' messages.
TEST_F(DefaultStory, EveryTextOfTheGamesDataIsEnglish) {
  std::vector<std::string> texts = system.g_SystemTexts;
  for (const auto* menu : {&system.vecTitleMenu, &system.vecMapMenu, &system.vecOptionMenu})
    for (const cCmdEntry& e : *menu) texts.push_back(e.strCaption);
  texts.insert(texts.end(), system.vecRankingModeNames.begin(), system.vecRankingModeNames.end());
  for (const cSysMenuItem& item : system.vecStatusItems) texts.push_back(item.strLabel);
  for (const cTerrainKind& kind : map.vecTerrainKinds) texts.push_back(kind.strName);
  for (const cMapPoint& point : map.vecPoints) {
    texts.push_back(point.strName);
    for (const cStageLink& link : point.vecLinks) texts.push_back(link.strStageTitle);
  }
  const auto messages = [&texts](const std::vector<cFlowCommand>& commands) {
    for (const cFlowCommand& c : commands) texts.push_back(c.strText);
  };
  const auto definitions = [&messages](const std::vector<cCharaData>& charas, const std::vector<cItemDef>& items) {
    for (const cCharaData& chara : charas)
      for (const cFlow& flow : chara.vecFlows) messages(flow.vecCommands);
    for (const cItemDef& item : items) messages(item.vecCommands);
  };
  for (const std::string& name : DefaultStageNames()) {
    const cStage stage = ::DefaultStage(g_Database, name);
    definitions(stage.vecCharas, stage.vecItems);
  }
  const cCommonPalette palette = DefaultCommonPalette(g_Database);
  definitions(palette.vecCharas, palette.vecItems);
  EXPECT_GT(texts.size(), 80u);
  for (const std::string& text : texts)
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << text;
}

TEST_F(DefaultStory, EveryStageLinkLoadsForPlay) {
  std::set<std::int32_t> numbers;
  int automatic = 0;
  for (const cMapPoint& point : map.vecPoints)
    for (const cStageLink& link : point.vecLinks) {
      if (link.nKind != kLinkStage) continue;
      SCOPED_TRACE(link.strStageFile);
      EXPECT_TRUE(LoadStageForPlay(link.strStageFile, true, nullptr)) << Report();
      numbers.insert(link.nStageNumber);
      automatic += link.bPassable == 0;
    }
  // Flag 0 is always set: a stage numbered 0 would count as cleared.
  EXPECT_EQ(numbers, (std::set<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(automatic, 1);
}

// A new game stands on the start cell, whose link needs no decide key and
// no cleared stage: the first stage starts at once.
TEST_F(DefaultStory, TheStartCellStartsStage1ByItself) {
  const cMapPoint* start = map.FindPoint(map.nStartX, map.nStartY);
  ASSERT_NE(start, nullptr);
  ASSERT_FALSE(start->vecLinks.empty());
  const cStageLink& link = start->vecLinks.front();
  EXPECT_EQ(link.nKind, kLinkStage);
  EXPECT_EQ(link.nRequiredStage, 0);
  EXPECT_EQ(link.nVariable, 0);
  EXPECT_EQ(link.nRequiredClearTotal, 0);
  EXPECT_EQ(link.bPassable, 0) << "no decide key";
  EXPECT_EQ(link.nStageNumber, 1);
  EXPECT_EQ(link.strStageFile, kDefaultStagePath);
}

// The points the cursor reaches from the start with the given stages
// cleared: it walks passable terrain and points whose first applying link
// is no wall.
std::set<std::string> ReachablePoints(const cWorldMap& map, const std::set<std::int32_t>& cleared) {
  const auto active = [&](const cMapPoint* point) -> const cStageLink* {
    if (point)
      for (const cStageLink& link : point->vecLinks)
        if (link.nRequiredStage == 0 || cleared.count(link.nRequiredStage)) return &link;
    return nullptr;
  };
  const auto enterable = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= map.nWidth || y >= map.nHeight) return false;
    if (const cStageLink* link = active(map.FindPoint(x, y))) return link->nKind != kLinkWall;
    const std::int32_t kind = map.CellAt(x + (y << map.nPitchShift));
    return map.vecTerrainKinds.at(static_cast<std::size_t>(kind)).bImpassable == 0;
  };
  std::set<std::string> points;
  std::set<std::pair<int, int>> seen = {{map.nStartX, map.nStartY}};
  std::deque<std::pair<int, int>> next(seen.begin(), seen.end());
  while (!next.empty()) {
    const auto [x, y] = next.front();
    next.pop_front();
    if (const cMapPoint* point = map.FindPoint(x, y)) points.insert(point->strName);
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
      if (enterable(x + dx, y + dy) && seen.insert({x + dx, y + dy}).second) next.emplace_back(x + dx, y + dy);
  }
  return points;
}

// Each stage opens the way on, a locked gate standing until then; after
// stage 2 the road forks at the signpost, and either branch opens the castle.
TEST_F(DefaultStory, ClearedStagesOpenTheRoadsOnTheMap) {
  const struct {
    std::set<std::int32_t> cleared;
    std::set<std::string> reached;
  } cases[] = {
      {{}, {"Stage1"}},
      {{1}, {"Stage1", "Stage2", "Sign"}},
      {{1, 2}, {"Stage1", "Stage2", "Sign", "Stage3", "Stage4"}},
      {{1, 2, 3}, {"Stage1", "Stage2", "Sign", "Stage3", "Stage4", "Stage5"}},
      {{1, 2, 4}, {"Stage1", "Stage2", "Sign", "Stage3", "Stage4", "Stage5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cleared));
    EXPECT_EQ(ReachablePoints(map, c.cleared), c.reached);
  }
}

// Challenge n is the series whose first file the stage select names
// "data\\lvl9\\c<nn>-1.lvl9"; the flag of challenge 2's first part asks
// for part 2, which the play finds as the base name with "-2".
TEST_F(DefaultStory, TheChallengeStagesLoadAndChallenge2HasTwoParts) {
  ASSERT_EQ(system.nChallengeStages, 2);
  for (int n = 1; n <= system.nChallengeStages; ++n) {
    std::string name;
    FormatString(name, "%s%02d-1.%s", "data\\lvl9\\c", n, "lvl9");
    SCOPED_TRACE(name);
    EXPECT_TRUE(LoadStageForPlay(name, true, nullptr)) << Report();
  }
  ASSERT_TRUE(LoadStageForPlay("data\\lvl9\\c02-1.lvl9", true, nullptr)) << Report();
  const int goal = Named(g_Stage.vecItems, "Goal");
  ASSERT_GE(goal, 0);
  const cFlowCommand& clear = g_Stage.vecItems.at(static_cast<std::size_t>(goal)).vecCommands.at(0);
  EXPECT_EQ(clear.nKind, 2) << "ステージクリア";
  EXPECT_EQ(clear.vecParams.at(0), 1) << "番号で指定";
  EXPECT_EQ(clear.vecParams.at(1), 2);
  EXPECT_TRUE(LoadStageForPlay("data\\lvl9\\c02-2.lvl9", true, nullptr)) << Report();
  std::string none;
  EXPECT_EQ(FindNewestNumberedStr(none, "data\\lvl9\\c01-2.lvl9", "lvl9"), 0) << "challenge 1 has one part";
}

// ---- every stage can be finished ----

// A stage of the default game in a world of its own, played by a simple
// player: it walks right and jumps from the ground when a wall, a pit or a
// walker is just ahead.
class DefaultStageRun : public StageWorld, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    DefaultStage::SetUp();
    if (!HasFatalFailure()) StartStage(DefaultStagePath(GetParam()));
    for (const cBlockData& b : g_Stage.vecBlocks) solid.insert({b.nColumn, b.nRow});
  }
  bool Solid(int column, int row) const { return solid.count({column, row}) != 0; }
  bool PitAt(int column, int row) const {
    for (int r = row; r < g_Stage.nHeight; ++r)
      if (Solid(column, r)) return false;
    return true;
  }
  // What the player sees up to 24 dots ahead of the hero's right edge.
  bool SomethingAhead(const cPlayer& hero) const {
    const double x = hero.dX - kMargin * 32.0, y = hero.dY - kMargin * 32.0;
    const int row = static_cast<int>(y + 16) / 32;
    for (int ahead = static_cast<int>(x + 32) / 32; ahead <= static_cast<int>(x + 32 + 24) / 32; ++ahead)
      if (Solid(ahead, row) || PitAt(ahead, row + 1)) return true;
    for (const cChara& c : world.CharaList)
      if (!c.m_bDead && c.dX > hero.dX && c.dX - hero.dX < 96 && std::abs(c.dY - hero.dY) < 48) return true;
    return false;
  }
  // Frames until the stage ended, or 0 when it did not: the hero died or
  // time ran out (the goal is the stages' only end). A jump holds button 1 for 20 frames; the next one
  // waits until the hero has stood still in height for two frames.
  int Play(int frames) {
    double lastY = 0;
    int hold = 0, steady = 0;
    for (int f = 1; f <= frames; ++f) {
      cPlayer& hero = world.Hero();
      steady = std::abs(hero.dY - lastY) < 1.0 ? steady + 1 : 0;
      lastY = hero.dY;
      if (hold == 0 && steady >= 2 && SomethingAhead(hero)) hold = 20;
      const int result = Step(PlayerInput::kRight, hold > 0 ? 1 : 0);
      hold = std::max(hold - 1, 0);
      if (result == kStepStageEnd) return f;
      if (result == kStepHeroKilled || hero.m_bDead) return 0;
    }
    return 0;
  }

  std::set<std::pair<int, int>> solid;
};

TEST_P(DefaultStageRun, TheGoalCanBeReached) { EXPECT_GT(Play(3000), 0); }

INSTANTIATE_TEST_SUITE_P(EveryStage, DefaultStageRun, testing::ValuesIn(DefaultStageNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
