// The world map scene on a small map of every kind of cell: walking by
// scripted keys (one step per press, walls, impassable terrain, roads, the
// map's edge), which link of a point applies, automatic and manual stage
// entrances, entering a stage, the map menu key, the fade-in after a stage
// (abandoned, from the map menu, an automatic start, a missing file), the
// auto-save, the ranking panel switch, and the picture: page, walker, icons
// and the lives box.
#include "screens/world_map_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/log.h"
#include "core/process.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "gfx/lock.h"
#include "gfx/surface_numbers.h"
#include "platform/win/codepage.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/stage_grid.h"
#include "tests/support/temp_folder.h"

namespace {

// Picture colours; none is black, the transparent colour.
constexpr std::uint32_t kGrass = 0x20C020, kWater = 0x2040E0, kChipOther = 0x808080;
constexpr std::uint32_t kIconOpen = 0xE0E020, kIconCleared = 0xE020E0, kIconOther = 0x404040;
constexpr std::uint32_t kWalkDown1 = 0xC00000, kWalkDown2 = 0xC00010, kWalkUp = 0xC00020, kWalkLeft = 0xC00030,
                        kWalkRight = 0xC00040, kWalkLeft2 = 0xC00050, kLivesIcon = 0x00C0C0, kAccessoryOther = 0x606060;
// This is a palette index, unlike the RGB constants above, so a test must turn it into a pixel
// value with Colour() before comparing it with the screen.
constexpr int kBack = 16;  // the map's background colour

// These are bits and can be joined: a walking case below holds kLeft | kDown in one frame.
// Directions and buttons go into separate fields of the input state, so their values may overlap.
constexpr int kUp = kMenuKeyUp, kDown = kMenuKeyDown, kLeft = kMenuKeyLeft, kRight = kMenuKeyRight;
constexpr int kDecide = 1, kCancel = 2, kPanel = 4;

// Terrain kinds: 0 grass, 1 water (impassable, chip 6: the second chip row).
enum Terrain { kGrassKind = 0, kWaterKind = 1 };

// A map position in cells, not pixels. The defaulted comparison and the stream operator below let
// EXPECT_EQ compare two cells at once and print both when they differ.
struct Cell {
  int x, y;
  bool operator==(const Cell&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Cell& c) { return os << "(" << c.x << ", " << c.y << ")"; }

// Stage numbers of the entrances.
constexpr int kManualStage = 1, kAutoStage = 2, kMissingStage = 3, kDoneStage = 4;
// The cells of the test map (12 x 10, start (5, 5)).
constexpr Cell kStart{5, 5}, kPlain{4, 5}, kWaterCell{6, 5}, kWallCell{5, 6}, kRoadCell{5, 4}, kManualCell{5, 3},
    kAutoCell{4, 3}, kMissingCell{6, 3}, kDoneCell{3, 5}, kBeforeAuto{4, 4};

// A link is built with icon row 1, the row where WritePictures puts the open and cleared icons. In
// this map kind 0 is a stage entrance, 1 a road and 2 a wall. With kind 0, passable 1 makes an
// entrance that waits for the decide key, and 0 one that acts on arrival.
cStageLink Link(int kind, int stage, int passable, const std::string& file, const std::string& title = "") {
  cStageLink link;
  link.nKind = kind;
  link.nIcon = 1;
  link.nStageNumber = stage;
  link.bPassable = passable;
  link.strStageFile = file;
  link.strStageTitle = title;
  return link;
}

// Points are appended, so their order in vecPoints is the order of the calls. The wrapping test
// relies on this when it takes vecPoints.back() for the done cell.
void AddPoint(cWorldMap& map, Cell at, const cStageLink& link) {
  cMapPoint point;
  point.nX = at.x;
  point.nY = at.y;
  point.vecLinks.assign(1, link);
  map.vecPoints.push_back(point);
}

// The whole map is replaced, so changes made by an earlier loop pass are gone, and so is any
// pointer into its old points. SetSize comes before the cell writes because they use the cell
// array and its pitch.
void BuildMap(cWorldMap& map) {
  map = cWorldMap();
  map.SetSize(12, 10);
  map.nBackColor = kBack;
  map.vecTerrainKinds.assign(2, cTerrainKind());
  map.vecTerrainKinds[kWaterKind].bImpassable = 1;
  map.vecTerrainKinds[kWaterKind].nChip = 6;
  // Rows are spaced by a power of two, not by the width of 12, so (6, 5) is at 6 + (5 <<
  // nPitchShift). The road cell gets water as well, so that walking onto it proves the road
  // overrides the terrain.
  for (Cell c : {kWaterCell, kRoadCell})
    map.vecCells[static_cast<std::size_t>(c.x + (c.y << map.nPitchShift))] = kWaterKind;
  AddPoint(map, kWallCell, Link(2, 0, 0, ""));
  AddPoint(map, kRoadCell, Link(1, 0, 0, ""));
  AddPoint(map, kManualCell, Link(0, kManualStage, 1, "data\\a.lvl9", "ステージＡ"));
  AddPoint(map, kAutoCell, Link(0, kAutoStage, 0, "data\\b.lvl9"));
  AddPoint(map, kMissingCell, Link(0, kMissingStage, 0, "data\\missing.lvl9"));
  AddPoint(map, kDoneCell, Link(0, kDoneStage, 1, "data\\a.lvl9"));
}

// An image of one colour with rectangles of others.
struct Patch {
  // A rectangle in pixels. It must lie wholly inside the picture, because Picture writes it
  // without clipping.
  int x, y, w, h;
  std::uint32_t colour;
};
// Patches are painted in list order over the fill colour, so a later one covers an earlier one
// where they overlap.
DIBSECTION_DATA Picture(int w, int h, std::uint32_t fill, const std::vector<Patch>& patches) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, fill);
  for (const Patch& p : patches)
    for (int y = p.y; y < p.y + p.h; ++y)
      for (int x = p.x; x < p.x + p.w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = p.colour;
  return MakeRgbImage(w, h, pixels);
}

// Each part that a test looks for has a colour of its own and the rest of the sheet has another,
// so a wrong source rectangle shows up as a wrong colour. The chip sheet is 160 pixels wide, five
// chips a row, so chip 6 is row 1, column 1, at (32, 32).
void WritePictures() {
  WriteTestBitmap("bmp\\WorldMapChip.bmp",
                  Picture(160, 64, kChipOther, {{0, 0, 32, 32, kGrass}, {32, 32, 32, 32, kWater}}));
  WriteTestBitmap("bmp\\WorldEvent.bmp",
                  Picture(64, 64, kIconOther, {{0, 32, 32, 32, kIconOpen}, {32, 32, 32, 32, kIconCleared}}));
  WriteTestBitmap("bmp\\Accessory.bmp", Picture(128, 128, kAccessoryOther,
                                                {{0, 48, 16, 16, kLivesIcon},
                                                 {0, 64, 32, 32, kWalkDown1},
                                                 {32, 64, 32, 32, kWalkDown2},
                                                 {64, 64, 32, 32, kWalkUp},
                                                 {64, 96, 32, 32, kWalkLeft},
                                                 {96, 96, 32, 32, kWalkLeft2},
                                                 {0, 96, 32, 32, kWalkRight}}));
  WriteTestBitmap("bmp\\Window.bmp", Picture(32, 32, 0x303030, {}));
}

// The file is the 4 raw bytes of the data version followed by the stage record. Writing from a
// copy keeps the caller's stage as it was, so SetUp can write the same one twice.
void WriteStageFile(const std::string& linuxPath, const cStage& stage) {
  cStage copy = stage;
  const std::int32_t version = DATA_VERSION;
  WriteText(linuxPath, std::string(reinterpret_cast<const char*>(&version), 4) + Written(copy));
}

// A clock that stands still, so the time stamp in a save file can be compared exactly.
SaveTime FixedTime() { return SaveTime{2026, 12, 6, 19, 21, 5, 7, 9}; }

// One list shared by the window procedure, which appends, and the tests, which read. It grows
// until it is cleared, so a test that checks sounds per case has to clear it at the start of each
// case.
std::vector<int>& Sounds() {
  static std::vector<int> sounds;
  return sounds;
}

// Sounds are requested by window message with the sound number in wParam, so recording that number
// is enough to check them. Every message is answered with 0 and has no other effect.
LRESULT RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_PLAYSE) Sounds().push_back(static_cast<int>(wParam));
  return 0;
}

// The scene works on global state, so the fixture copies the scene manager, system data and map
// before a test and puts them back afterwards. The save data, stage and ranking data are reset to
// defaults instead.
class WorldMapSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    m_savedScenes = g_SceneManager;
    m_savedSystem = g_SystemData;
    m_savedMap = g_WorldMap;
    ASSERT_TRUE(StartTestBackEnd({false, 32, 1}));
    g_Palette[0] = {0, 0, 0, 0};
    // Every index gets a different colour, so a wrong index cannot pass for the right one. Entry
    // 16, the background, becomes 16, 239, 77, which matches no picture colour.
    for (int i = 1; i < 256; ++i)
      g_Palette[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 77, 0};
    g_dwTransmit = 0;
    WritePictures();
    std::filesystem::create_directory(folder.File("data"));
    cStage stage;
    ASSERT_TRUE(BuildGridStage(stage, {"....", "P...", "####"}, GridOptions{}));
    // The links name the files without the "_815" ending, while the file loaded has it. There is
    // deliberately no file for data\missing.lvl9.
    WriteStageFile(folder.File("data/a.lvl9_815"), stage);
    WriteStageFile(folder.File("data/b.lvl9_815"), stage);
    BuildMap(g_WorldMap);
    Sounds().clear();
    m_window = CreateWindowHandle(RecordingProc, nullptr);
    g_hWnd = m_window;
    g_Input.assign(1, cInputState{});
    g_SystemData = cSystemData();
    // The lives box stays off so that it does not cover the map. The test of the box switches it
    // on for itself.
    g_SystemData.bMapShowLives = 0;
    g_SaveData = cSaveData();
    g_SaveData.nMapX = kStart.x;
    g_SaveData.nMapY = kStart.y;
    g_SaveData.nLives = 3;
    g_SceneManager.nPrevScene = 0;
    g_SceneManager.nPlayMode = 0;
    g_SceneManager.nModeFlag = 0;
    g_SceneManager.nFadeSpeed = 0;  // every fade completes in one call
    SetLocalTimeForTesting(FixedTime);
    g_MenuCursor.Reset();
  }

  // The scene goes first, while the back end and window still exist. Close requests left in the
  // queue are drained, or they would be counted by the next test that calls TakeCloses.
  void TearDown() override {
    scene.reset();
    DestroyWindow(m_window);
    TakeCloses();
    g_hWnd = nullptr;
    StopTestBackEnd();
    SetLocalTimeForTesting(nullptr);
    g_Stage = cStage();
    g_StageSnapshot = cStage();
    g_SaveData = cSaveData();
    g_RankingData.Reset();
    g_MenuCursor.Reset();
    g_WorldMap = m_savedMap;
    g_SystemData = m_savedSystem;
    g_SceneManager = m_savedScenes;
  }

  // The first frame enters the scene and fades it in.
  void Start() {
    // The new scene is built before the old one is destroyed. Save data, scene numbers and held
    // keys carry over from the previous pass of a loop, so a case has to set what it depends on
    // and the one before must end with the keys released.
    scene = std::make_unique<cWorldMapScene>();
    scene->Run();
  }
  // One frame with player 1 holding these bits.
  void Frame(int dirBits, int buttons = 0) {
    // Both fields are overwritten, so Frame(0) releases every key and button.
    g_Input[0].nDirBits = static_cast<std::uint16_t>(dirBits);
    g_Input[0].nButtonBits = static_cast<std::uint16_t>(buttons);
    scene->Run();
  }
  // Each entry pressed on one frame and released on the next.
  void Press(const std::vector<int>& dirs) {
    // The release frame is what makes a repeated entry count: {kUp, kUp} without it would be one
    // long press and a single step.
    for (int d : dirs) {
      Frame(d);
      Frame(0);
    }
  }
  void PressButton(int button) {
    // Two frames have passed on return. Tests that must see the state between press and release
    // call Frame directly.
    Frame(0, button);
    Frame(0);
  }
  // This reads the innermost cursor. While a question is open that is the question's own, and the
  // figure's cell is in Parent() instead.
  static Cell CursorCell() { return {g_MenuCursor.Current().nCol, g_MenuCursor.Current().nRow}; }
  // Counting also removes the messages, so a second call starts from zero. The null window handle
  // takes in every window of this thread.
  static int TakeCloses() {
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++n;
    return n;
  }
  // The top byte is masked off here and in Colour, so that only the red, green and blue parts are
  // compared.
  static std::uint32_t At(int x, int y) { return BackBuffer.lpDDS->lpDDS->Pixels().Get(x, y) & 0xFFFFFFu; }
  static std::uint32_t Colour(int n) { return PalNumToRGB(static_cast<DWORD>(n)) & 0xFFFFFFu; }

  ScopedGameFolder folder;
  std::unique_ptr<cWorldMapScene> scene;

 private:
  HWND m_window = nullptr;
  cSceneManager m_savedScenes;
  cSystemData m_savedSystem;
  cWorldMap m_savedMap;
};

// ---- walking ------------------------------------------------------------------

TEST_F(WorldMapSceneTest, EachPressStepsOneCellAlongWhatTheCellAllows) {
  // In the last case five presses take the figure from x = 5 to 0, across the manual entrance at
  // (3, 5), which does not stop it. The two extra presses leave it there but still count as
  // accepted steps: the cell before the move becomes (0, 5), not (1, 5). Impassable terrain and
  // walls differ, turning the figure without changing the saved direction.
  const struct {
    const char* name;
    std::vector<int> presses;
    Cell to;
    int direction;       // the figure's
    int savedDirection;  // kept in the save data: the last accepted step's
    Cell before;         // the save data's cell before the last move
  } cases[] = {
      {"left and down together go left only", {kLeft | kDown}, kPlain, 2, 2, kStart},
      {"impassable terrain without a point refuses", {kRight}, kStart, 3, 0, kStart},
      {"a wall refuses even on grass", {kDown}, kStart, 0, 0, kStart},
      {"a road crosses impassable terrain", {kUp}, kRoadCell, 1, 1, kStart},
      {"a manual stage entrance is walked onto", {kUp, kUp}, kManualCell, 1, 1, kRoadCell},
      {"two steps", {kLeft, kDown}, {4, 6}, 0, 0, kPlain},
      {"the map's edge holds", {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}, {0, 5}, 2, 2, {0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the direction is enough for each case to begin afresh at (5, 5), because walking
    // alone does not write nMapX and nMapY. They are updated when a question or the map menu
    // opens.
    g_SaveData.nMapDirection = 0;
    Start();
    ASSERT_EQ(scene->nState, cWorldMapScene::kStateMap);
    Press(c.presses);
    EXPECT_EQ(CursorCell(), c.to);
    EXPECT_EQ(scene->nState, cWorldMapScene::kStateMap);
    EXPECT_EQ(scene->nDirection, c.direction);
    EXPECT_EQ(g_SaveData.nMapDirection, c.savedDirection);
    EXPECT_EQ((Cell{g_SaveData.nMapPageX, g_SaveData.nMapPageY}), c.before);
    // The view is not held inside the map. At the start cell it is (5 - 9, 5 - 7) = (-4, -2), and
    // at the left edge its x is -9.
    EXPECT_EQ(scene->nViewX, CursorCell().x - 9) << "the figure stands at the centre";
    EXPECT_EQ(scene->nViewY, CursorCell().y - 7);
  }
}

// SelectStageLink is static and needs no scene or fixture, just the save data, which this test
// therefore resets itself before and after.
TEST(WorldMapLinks, APointTakesItsFirstLinkWhoseConditionsHold) {
  g_SaveData = cSaveData();
  g_SaveData.vecCommonVars[7] = -12;
  g_SaveData.vecStageFlags[5] = 1;
  g_SaveData.nClearTotal = 100;
  // Variable 7 holds -12. Comparison 4 against -12 fails because the values are equal, and
  // comparison 6 with 4 holds because -12 divides by 4 without remainder. A value of 0 must be
  // settled without dividing. The clear total of 100 satisfies a requirement of 100 but not 101.
  const struct {
    const char* name;
    int requiredStage, variable, value, compare, requiredTotal;
    bool first;
  } cases[] = {
      {"no conditions", 0, 0, 0, 0, 0, true},
      {"a cleared required stage", 5, 0, 0, 0, 0, true},
      {"an uncleared required stage", 6, 0, 0, 0, 0, false},
      {"variable equal", 0, 7, -12, 0, 0, true},
      {"variable greater fails", 0, 7, -12, 4, 0, false},
      {"divisible by the absolute value", 0, 7, 4, 6, 0, true},
      {"divisible by 0 always holds", 0, 7, 0, 6, 0, true},
      {"not divisible by 0 never holds", 0, 7, 0, 7, 0, false},
      {"an unknown comparison fails", 0, 7, -12, 8, 0, false},
      {"clear total reached", 0, 0, 0, 0, 100, true},
      {"clear total short", 0, 0, 0, 0, 101, false},
  };
  for (const auto& c : cases) {
    cMapPoint point;
    point.vecLinks.assign(2, cStageLink());
    cStageLink& first = point.vecLinks[0];
    first.nKind = 2;
    first.nRequiredStage = c.requiredStage;
    first.nVariable = c.variable;
    first.nValue = c.value;
    first.nCompare = c.compare;
    first.nRequiredClearTotal = c.requiredTotal;
    // The second link has no conditions set and so serves as the fallback when the first is
    // refused.
    point.vecLinks[1].nKind = 1;
    // Addresses are compared, so the result must be the link inside the point itself and not an
    // equal copy.
    EXPECT_EQ(cWorldMapScene::SelectStageLink(&point), &point.vecLinks[c.first ? 0 : 1]) << c.name;
  }
  EXPECT_EQ(cWorldMapScene::SelectStageLink(nullptr), nullptr);
  g_SaveData = cSaveData();
}

// ---- stage entrances ------------------------------------------------------------

TEST_F(WorldMapSceneTest, AnAutomaticEntranceAsksAtOnceAndDecliningStepsBack) {
  Start();
  Press({kUp, kUp});
  EXPECT_TRUE(Sounds().empty());
  // A single frame, so the state can be checked before the release frame runs. Arriving on (4, 3)
  // from (5, 3) opens the question in that same frame and records the entrance as the figure's
  // cell.
  Frame(kLeft);
  ASSERT_EQ(g_MenuCursor.Depth(), 2) << "the question has a cursor of its own";
  ASSERT_EQ((Cell{g_MenuCursor.Parent()->nCol, g_MenuCursor.Parent()->nRow}), kAutoCell);
  EXPECT_EQ(scene->nState, cWorldMapScene::kStateEnterStage) << "arriving is enough";
  EXPECT_EQ((Cell{g_SaveData.nMapX, g_SaveData.nMapY}), kAutoCell);
  Frame(0);
  EXPECT_EQ(Sounds(), std::vector<int>{1});
  EXPECT_EQ(g_MenuCursor.Current().nRow, 1) << "'not now' is preselected";
  EXPECT_EQ(g_Stage.g_StageFileName, "data\\b.lvl9_815") << "the stage was loaded";
  // Row 1 is still selected, so deciding here declines. The question's cursor is dropped and the
  // figure returns to (5, 3), the cell it came from; if it stayed on the entrance, arriving there
  // would raise the question again.
  PressButton(kDecide);
  EXPECT_EQ(Sounds(), (std::vector<int>{1, 1}));
  EXPECT_EQ(scene->nState, cWorldMapScene::kStateMap);
  EXPECT_EQ(g_MenuCursor.Depth(), 1);
  EXPECT_EQ(CursorCell(), kManualCell) << "the figure steps off the entrance";
  EXPECT_EQ(scene->nViewX, kManualCell.x - 9);
  Frame(0);
  EXPECT_EQ(scene->nState, cWorldMapScene::kStateMap) << "and is not asked again";
}

// Start lives come from the mode's 7 unless lives are kept. SetUp gives the save data 3 lives, and
// the last case expects 4, one more than that. In the second case the infinite setting wins over
// the lives carried over.
TEST_F(WorldMapSceneTest, TheDecideKeyEntersAStageIntoThePlayScene) {
  const struct {
    const char* name;
    int keepLives, infinite;
    std::int32_t startLives;
  } cases[] = {
      {"story lives", 0, 0, 7},
      {"lives carried over, infinite", 1, 1, kInfiniteLives},
      {"lives carried over", 1, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SaveData.nMapX = kManualCell.x;
    g_SaveData.nMapY = kManualCell.y;
    g_SystemData.bStoryKeepLives = c.keepLives;
    g_SystemData.vecModeInfiniteLives[0] = c.infinite;
    g_SystemData.vecModeLives[0] = 7;
    // The previous case ended in scene 4, so the current scene is set back to 1; the check of
    // nPrevScene at the end depends on it.
    g_SceneManager.nScene = 1;
    Start();
    ASSERT_EQ(scene->nState, cWorldMapScene::kStateMap) << "a manual entrance waits";
    PressButton(kDecide);
    ASSERT_EQ(scene->nState, cWorldMapScene::kStateEnterStage);
    // The question opens on row 1, 'not now', so one step up is needed before the decide key means
    // yes.
    Frame(kUp);
    EXPECT_EQ(g_MenuCursor.Current().nRow, 0);
    // The press alone puts the scene into its leaving state and names the next scene. The switch
    // itself happens on the following frame, which is why the two are checked apart.
    Frame(0, kDecide);
    EXPECT_EQ(scene->nState, cWorldMapScene::kStateLeave);
    EXPECT_EQ(g_SceneManager.nNextScene, 4);
    // The save data points into the map's own link list, so the pointer holds good only as long as
    // that list is not rebuilt.
    EXPECT_EQ(g_SaveData.nStageLink, &g_WorldMap.FindPoint(kManualCell.x, kManualCell.y)->vecLinks[0]);
    // The link's file name is cut just after its dot: data\a.lvl9 becomes data\a. with the dot
    // kept.
    EXPECT_EQ(g_SaveData.strStageName, "data\\a.");
    EXPECT_EQ(g_SaveData.nStageNo, kManualStage);
    EXPECT_EQ(g_SaveData.nPartNo, 1);
    EXPECT_EQ(g_SaveData.nStartLives, c.startLives);
    Frame(0);
    EXPECT_EQ(g_SceneManager.nScene, 4);
    EXPECT_EQ(g_SceneManager.nPrevScene, 1);
  }
}

// A stage counts as cleared by the flag at its stage number, here 4. With that flag set, the
// decide key does nothing on the entrance unless the link is replayable.
TEST_F(WorldMapSceneTest, AClearedStageAsksAgainOnlyWhenItCanBeReplayed) {
  for (int replayable : {0, 1}) {
    SCOPED_TRACE(replayable);
    BuildMap(g_WorldMap);
    g_WorldMap.FindPoint(kDoneCell.x, kDoneCell.y)->vecLinks[0].bReplayable = replayable;
    g_SaveData.vecStageFlags[kDoneStage] = 1;
    g_SaveData.nMapX = kDoneCell.x;
    g_SaveData.nMapY = kDoneCell.y;
    Start();
    PressButton(kDecide);
    EXPECT_EQ(scene->nState, replayable ? cWorldMapScene::kStateEnterStage : cWorldMapScene::kStateMap);
  }
}

TEST_F(WorldMapSceneTest, TheCancelKeyOpensTheMapMenu) {
  Start();
  Press({kLeft});
  Frame(0, kCancel);
  EXPECT_EQ(Sounds(), std::vector<int>{4});
  EXPECT_EQ(scene->nState, cWorldMapScene::kStateLeave);
  EXPECT_EQ(g_SceneManager.nNextScene, 2);
  // Opening the menu writes the figure's cell to the save data. Until then the step to (4, 5) was
  // known only to the cursor.
  EXPECT_EQ((Cell{g_SaveData.nMapX, g_SaveData.nMapY}), kPlain);
  Frame(0);
  EXPECT_EQ(g_SceneManager.nScene, 2);
  EXPECT_EQ(g_SceneManager.nPrevScene, 1);
}

// ---- the fade-in ------------------------------------------------------------------

TEST_F(WorldMapSceneTest, TheFadeInDecidesWhatAnAutomaticEntranceDoes) {
  // The abandoned mark sends the figure from (4, 3) to the remembered cell (4, 4), unless the
  // stage has been cleared. Without the mark the previous scene decides: from 2 the scene just
  // shows the map, from 0 or 4 the stage starts. The mark is used up by the fade-in in every case.
  const struct {
    const char* name;
    int abandoned, cleared, prevScene;
    int state;
    Cell cursor;
  } cases[] = {
      {"abandoned: back to the cell before the entrance", 1, 0, 4, cWorldMapScene::kStateMap, kBeforeAuto},
      {"abandoned but cleared: stays", 1, 1, 4, cWorldMapScene::kStateMap, kAutoCell},
      {"from the map menu: no start", 0, 0, 2, cWorldMapScene::kStateMap, kAutoCell},
      {"after a stage: starts without a question", 0, 0, 4, cWorldMapScene::kStateLeave, kAutoCell},
      {"from the title: starts without a question", 0, 0, 0, cWorldMapScene::kStateLeave, kAutoCell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SaveData = cSaveData();
    g_SaveData.nMapX = kAutoCell.x;
    g_SaveData.nMapY = kAutoCell.y;
    g_SaveData.nMapPageX = kBeforeAuto.x;
    g_SaveData.nMapPageY = kBeforeAuto.y;
    g_SaveData.bMapEvent = c.abandoned;
    g_SaveData.vecStageFlags[kAutoStage] = c.cleared;
    g_SceneManager.nPrevScene = c.prevScene;
    // The next scene and the loaded stage are reset for each case, so that a start left over from
    // the case before cannot be mistaken for a new one.
    g_SceneManager.nNextScene = 1;
    g_Stage = cStage();
    Start();
    EXPECT_EQ(scene->nState, c.state);
    EXPECT_EQ(CursorCell(), c.cursor);
    EXPECT_EQ(g_SaveData.bMapEvent, 0);
    const bool started = c.state == cWorldMapScene::kStateLeave;
    EXPECT_EQ(g_SceneManager.nNextScene, started ? 4 : 1);
    EXPECT_EQ(g_Stage.g_StageFileName, started ? "data\\b.lvl9_815" : "");
    if (started) {
      EXPECT_EQ((Cell{g_SaveData.nMapPageX, g_SaveData.nMapPageY}), kAutoCell);
    }
  }
  EXPECT_TRUE(Sounds().empty()) << "no question, no sound";
}

// A start by itself remembers the entrance as the cell before the move, so
// the stage abandoned brings the figure back onto the entrance, which then
// asks (arriving on it) instead of starting by itself.
TEST_F(WorldMapSceneTest, AnAbandonedAutomaticStartAsksAgain) {
  g_SaveData.nMapX = kAutoCell.x;
  g_SaveData.nMapY = kAutoCell.y;
  g_SceneManager.nPrevScene = 0;
  Start();
  ASSERT_EQ(scene->nState, cWorldMapScene::kStateLeave) << "started by itself";
  EXPECT_EQ((Cell{g_SaveData.nMapPageX, g_SaveData.nMapPageY}), kAutoCell);

  // Back from the play scene's pause menu.
  g_SaveData.bMapEvent = 1;
  g_SceneManager.nPrevScene = 4;
  g_SceneManager.nNextScene = 1;
  // The remembered cell is the entrance itself this time, so going back to it leaves the figure on
  // (4, 3) when the map state begins.
  Start();
  EXPECT_EQ(scene->nState, cWorldMapScene::kStateMap);
  EXPECT_EQ(CursorCell(), kAutoCell) << "the cell before the move is the entrance";
  Frame(0);
  EXPECT_EQ(scene->nState, cWorldMapScene::kStateEnterStage) << "the question, not a start";
  EXPECT_EQ(g_SceneManager.nNextScene, 1);
}

TEST_F(WorldMapSceneTest, AMissingAutomaticStageShowsItsBoxOnceAndAsksToClose) {
  g_SaveData.nMapX = kMissingCell.x;
  g_SaveData.nMapY = kMissingCell.y;
  testing::internal::CaptureStderr();
  Start();
  // The extra frames give a repeated box or close request the chance to show itself; the checks
  // below want exactly one of each.
  for (int i = 0; i < 5; ++i) Frame(0);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string box = Cp932ToUtf8OrRaw("ステージファイル data\\missing.lvl9 が読み込めません！");
  ASSERT_NE(err.find(box), std::string::npos) << err;
  // The second search starts one character past the first hit, so finding nothing means the text
  // occurs once.
  EXPECT_EQ(err.find(box, err.find(box) + 1), std::string::npos) << "one box per entry";
  EXPECT_EQ(TakeCloses(), 1);
  EXPECT_EQ(scene->nState, cWorldMapScene::kStateFadeIn) << "the scene waits for the close";
}

// Both target files really exist outside the game folder, so a name that got through would load
// something. An empty stage name and a zero-width background therefore show a refusal and not just
// an absent file.
TEST_F(WorldMapSceneTest, NamesLeavingTheGameFolderAreRefusedAsMissingFiles) {
  OutsideFolder outside(folder);
  cStage stage;
  ASSERT_TRUE(BuildGridStage(stage, {"....", "P...", "####"}, GridOptions{}));
  WriteStageFile(outside.File("Evil.lvl9_815"), stage);
  WriteTestBitmap(outside.File("Back.bmp"), Picture(32, 32, kGrass, {}));
  const auto stages = outside.EscapingNames("Evil.lvl9");
  const auto backs = outside.EscapingNames("Back.bmp");
  // The two lists are read with the same index, so they must have the same length and order. Each
  // entry pairs a description for the trace with the name to try.
  for (std::size_t i = 0; i < stages.size(); ++i) {
    const std::string& name = stages[i].second;
    SCOPED_TRACE(stages[i].first);
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    BuildMap(g_WorldMap);
    // The missing cell is an automatic entrance, so the scene tries its stage file during the
    // fade-in without a key press.
    g_WorldMap.FindPoint(kMissingCell.x, kMissingCell.y)->vecLinks[0].strStageFile = name;
    g_WorldMap.strTitle = backs[i].second;
    g_SaveData.nMapX = kMissingCell.x;
    g_SaveData.nMapY = kMissingCell.y;
    g_Stage = cStage();
    testing::internal::CaptureStderr();
    Start();
    Frame(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(Cp932ToUtf8OrRaw("ステージファイル " + name + " が読み込めません！")), std::string::npos) << err;
    EXPECT_EQ(TakeCloses(), 1);
    EXPECT_EQ(g_Stage.g_StageFileName, "") << "nothing was loaded";
    EXPECT_EQ(g_SurfaceInfo[kSurfMapBack].strPath, "");
    EXPECT_EQ(g_SD[kSurfMapBack].nWidth, 0) << "the background is skipped as a missing one is";
    // The report must hold these two lines and nothing else, in this order: the background is
    // asked for before the stage. Reopening the report on each pass keeps out the lines of the
    // pass before.
    EXPECT_EQ(Lines(ReadText(folder.File("Report_Game.txt"))),
              (std::vector<std::string>{RefusedNameLine(backs[i].second), RefusedNameLine(name)}));
  }
}

// ---- saving and the ranking panel ------------------------------------------------------

TEST_F(WorldMapSceneTest, EnteringAfterAStageSavesToTheRememberedSlot) {
  // Saving takes both the auto-save setting and arrival from scene 4. Slots count from 0 and files
  // from 1, so slot 2 is Story03.dat.
  const struct {
    const char* name;
    int autoSave, prevScene;
    bool written;
  } cases[] = {
      {"after a stage", 1, 4, true},
      {"auto-save off", 0, 4, false},
      {"from the map menu", 1, 2, false},
  };
  std::filesystem::create_directories(folder.File("user_data/story"));
  const std::string file = folder.File("user_data/story/Story03.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A file written by the first case would otherwise make the later ones look as if they had
    // saved.
    std::filesystem::remove(file);
    g_SaveData.bAutoSave = c.autoSave;
    g_SaveData.nSaveSlot = 2;
    g_SaveData.nTotalScore = 1234;
    g_SaveData.vecStageFlags[kManualStage] = 1;
    g_SceneManager.nPrevScene = c.prevScene;
    Start();
    ASSERT_EQ(Exists(file), c.written);
    if (!c.written) continue;
    // The file is read into a separate object, so the values checked come from the disk and not
    // from the live save data.
    cSaveData read;
    ASSERT_TRUE(read.LoadSaveFile("user_data\\story\\Story03.dat"));
    EXPECT_EQ(read.timeStamp, FixedTime());
    EXPECT_EQ((Cell{read.nMapX, read.nMapY}), kStart);
    EXPECT_EQ(read.nTotalScore, 1234);
    EXPECT_EQ(read.vecStageFlags[kManualStage], 1);
    EXPECT_EQ(read.nSaveSlot, 2);
    EXPECT_EQ(g_SaveSlots[2].bUsed, 1);
  }
}

// nSelectCursor holds the panel's on or off state. With rankings off the button can only bring it
// to 0, and silently; with them on it flips the state and plays sound 6.
TEST_F(WorldMapSceneTest, ButtonTwoSwitchesTheRankingPanelOnAStagePoint) {
  const struct {
    const char* name;
    int storyRanking, before;
    int after;
    std::vector<int> sounds;
  } cases[] = {
      {"on", 1, 0, 1, {6}},
      {"off again", 1, 1, 0, {6}},
      {"rankings off only clear it", 0, 1, 0, {}},
      {"rankings off leave it off", 0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sounds().clear();
    g_SystemData.vecModes[0].bRanking = c.storyRanking;
    g_SaveData.nSelectCursor = c.before;
    g_SaveData.nMapX = kManualCell.x;
    g_SaveData.nMapY = kManualCell.y;
    Start();
    // The release frame also shows that one press flips the state once and not again when the
    // button comes up.
    PressButton(kPanel);
    EXPECT_EQ(g_SaveData.nSelectCursor, c.after);
    EXPECT_EQ(Sounds(), c.sounds);
  }
}

// ---- the picture ------------------------------------------------------------------

TEST_F(WorldMapSceneTest, ThePageScrollsUnderTheFigureAtTheCentre) {
  g_SaveData.vecStageFlags[kDoneStage] = 1;
  Start();
  Frame(0);
  // (5, 5) is drawn at (288, 224): 9 cells right and 7 down of the view.
  EXPECT_EQ(At(0, 0), Colour(kBack)) << "cells outside the map show the background";
  // The figure fills x 288 to 319 and y 224 to 255, so (300, 230) lies inside it. The other probes
  // sit 5 pixels inside the corner of a cell.
  EXPECT_EQ(At(300, 230), kWalkDown1);
  EXPECT_EQ(At(256 + 5, 224 + 5), kGrass);
  EXPECT_EQ(At(320 + 5, 224 + 5), kWater) << "chip 6: second row, second column";
  // The manual entrance is two cells above the figure, so its top is at 224 - 2 x 32 = 160. The
  // done cell, two to the left, starts at x = 288 - 64 = 224.
  EXPECT_EQ(At(288 + 5, 160 + 5), kIconOpen) << "an uncleared entrance";
  EXPECT_EQ(At(224 + 5, 224 + 5), kIconCleared) << "a cleared one";
  EXPECT_EQ(At(288 + 5, 192 + 5), kIconCleared) << "a road shows its icon too; its stage 0 is always cleared";
  Press({kLeft});
  EXPECT_EQ(At(300, 230), kWalkLeft);
  // The view's x went from -4 to -5, so screen column 10 now shows cell 5, the grass start cell,
  // and the water of cell 6 is in column 11, at x = 352.
  EXPECT_EQ(At(320 + 5, 224 + 5), kGrass) << "the map moved one cell";
  EXPECT_EQ(At(352 + 5, 224 + 5), kWater);
  // The count includes the frames already run: one in Start, one after it and two in Press make 4,
  // and these 36 bring it to 40.
  for (int i = 0; i < 36; ++i) Frame(0);
  EXPECT_EQ(At(300, 230), kWalkLeft) << "frame 40 of the walk";
  Frame(0);
  EXPECT_EQ(At(300, 230), kWalkLeft2) << "from frame 41 the picture right of the first";
}

TEST_F(WorldMapSceneTest, ChipsAndIconRowsFarOutsideTheirSheetsWrapAsThe32BitGameDoes) {
  // A fuzzed map named rows whose offsets overflow: 32 x (2^27 + 1) wraps
  // to 32, the second row, in the game's 32-bit multiply.
  constexpr std::int32_t kWrapsToRowOne = (1 << 27) + 1;
  // This is 5 x 2^27 + 6, which still fits in 32 bits. Divided by the five chips of a row it gives
  // row 2^27 + 1 and column 1, so once the row offset wraps it names the same picture as chip 6.
  g_WorldMap.vecTerrainKinds[kWaterKind].nChip = 5 * (kWrapsToRowOne - 1) + 6;
  for (cMapPoint& point : g_WorldMap.vecPoints) point.vecLinks[0].nIcon = kWrapsToRowOne;
  // The last point is the done cell. Its row times 32 wraps to 1885933664, far below the 64 rows
  // of pixels in the sheet.
  g_WorldMap.vecPoints.back().vecLinks[0].nIcon = -1954330493;  // wraps outside the sheet
  g_SaveData.vecStageFlags[kDoneStage] = 1;
  Start();
  Frame(0);
  EXPECT_EQ(At(320 + 5, 224 + 5), kWater);
  EXPECT_EQ(At(288 + 5, 160 + 5), kIconOpen);
  EXPECT_EQ(At(224 + 5, 224 + 5), kGrass) << "the done stage's icon row is off the sheet: nothing drawn";
}

// The icon is placed leftwards from x = 605 by 16 pixels a digit: 12 puts it at 573 and 0 at 589.
// Infinite lives take the width of one digit.
TEST_F(WorldMapSceneTest, TheLivesBoxIsAsWideAsTheDigits) {
  const struct {
    std::int32_t lives;
    int iconX;
  } cases[] = {{kInfiniteLives, 605 - 16}, {12, 605 - 32}, {0, 605 - 16}};
  g_SystemData.bMapShowLives = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lives);
    g_SaveData.nLives = c.lives;
    Start();
    Frame(0);
    EXPECT_EQ(At(c.iconX, 19), kLivesIcon);
    // The pixel just left must differ, which pins the icon's left edge exactly; the first check
    // alone would pass for an icon shifted a few pixels to the left.
    EXPECT_NE(At(c.iconX - 1, 19), kLivesIcon);
  }
}

}  // namespace
