// The title screen driven by scripted keys: its rows and where the cursor
// starts, every row's choice (the save data it prepares, the scene it
// leaves for, the dialog it asks for), the save-slot list of a continued
// game, the menu window in both forms, and the closing fade.
#include "screens/title_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/process.h"
#include "data/save_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "gfx/lock.h"
#include "gfx/surface.h"
#include "gfx/surface_create.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint16_t kUp = cInputState::kUp, kDown = cInputState::kDown, kRight = cInputState::kRight;
constexpr std::uint16_t kDecide = 1, kCancel = 2;
// The title picture is this one flat colour, so a pixel that shows it has nothing drawn over it.
// Three different channel values also make swapped channels visible.
constexpr std::uint32_t kTitleColour = 0x336699;
constexpr int kStripWidth = 96;
// Strip k of the game-mode image.
std::uint32_t StripColour(int k) { return 0x200000u * static_cast<std::uint32_t>(k + 1) | 0x40u; }

// nPitch counts pixels here, not bytes, because it indexes 32-bit values. On a failed lock or
// another pixel size the result is 0xDEADBEEF, which no real reading can equal since those are
// masked to 24 bits.
std::uint32_t PixelOf(DDSURFACEDATA& surface, int x, int y) {
  DDLOCKINFO lock;
  if (!DDLockPixels(lock, surface) || lock.nBytesPerPixel != 4) return 0xDEADBEEF;
  return static_cast<const std::uint32_t*>(lock.lpPixels)[static_cast<std::size_t>(y) * lock.nPitch + x] & 0xFFFFFF;
}

// The lParam is not recorded. The defaulted comparison lets a test compare a whole list of
// messages, order included, in one check.
struct Message {
  UINT nMessage;
  WPARAM wParam;
  bool operator==(const Message&) const = default;
};

// Runs the real scene against the program's global state, with a window that records what the
// scene sends. The system data, scene manager and world map are saved before SetUp changes them
// and put back in TearDown, so later tests find them as they were.
class TitleSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    m_savedSystem = g_SystemData;
    m_savedScenes = g_SceneManager;
    m_savedMap = g_WorldMap;
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
    WritePictures();
    for (const char* f : {"user_data\\story", "user_data\\challenge"}) ASSERT_TRUE(CreateDirectoryTree(f));
    // The message list and the dialog answer are static and outlive each test, so they have to be
    // cleared here.
    sent().clear();
    dialogAnswer() = 0;
    m_window = CreateWindowHandle(RecordingProc, nullptr);
    // The scene's messages reach RecordingProc through this global handle.
    g_hWnd = m_window;
    g_Input.assign(1, cInputState{});
    g_SaveData = cSaveData();
    g_SaveSlots.assign(kSaveSlotCount, cSaveSlotInfo());
    g_SystemData = cSystemData();
    g_SystemData.bTitleMenuCentred = 0;
    g_SystemData.nChallengeStages = 3;
    // Each mode has its own count, so a run that took another mode's lives would show: the story
    // must start with 5.
    g_SystemData.vecModeLives = {5, 6, 7, 8};
    for (int mode = 0; mode < 4; ++mode)
      g_SystemData.vecModes[static_cast<std::size_t>(mode)].bRanking = mode % 2 ? 0 : 1;
    g_WorldMap.SetSize(10, 10);
    g_WorldMap.nStartX = 3;
    g_WorldMap.nStartY = 4;
    g_SceneManager.nScene = 0;
    g_SceneManager.nNextScene = 0;
    g_SceneManager.nPrevScene = 4;
    g_SceneManager.nMenuType = 0;
    g_SceneManager.nPlayMode = 0;
    g_SceneManager.nModeFlag = 0;
    g_SceneManager.nFadeSpeed = 0;  // every fade completes in one step
    g_MenuCursor.Reset();
  }

  // The scene goes first, while the window, the drawing back end and the globals it was using
  // still exist.
  void TearDown() override {
    scene.reset();
    DestroyWindow(m_window);
    MSG msg;
    // Empties the message queue. A WM_CLOSE left over would be taken by ClosePosted in a later
    // test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
    StopTestBackEnd();
    g_SaveData = cSaveData();
    g_SaveSlots.assign(kSaveSlotCount, cSaveSlotInfo());
    g_MenuCursor.Reset();
    g_WorldMap = m_savedMap;
    g_SceneManager = m_savedScenes;
    g_SystemData = m_savedSystem;
  }

  static void WritePictures() {
    WriteTestBitmap("bmp\\Title.bmp", MakeRgbImage(640, 480, std::vector<std::uint32_t>(640 * 480, kTitleColour)));
    WriteTestBitmap("bmp\\Window.bmp", MakeRgbImage(640, 480, std::vector<std::uint32_t>(640 * 480, 0x000044)));
    WriteTestBitmap("bmp\\Accessory.bmp", MakeRgbImage(128, 64, std::vector<std::uint32_t>(128 * 64, 0xFFFF00)));
    std::vector<std::uint32_t> strips;
    // Each strip is 96 * 32 = 3072 pixels, so strip k fills rows 32k to 32k + 31 of the image.
    // There is one for each of the seven menu entries, in their own order, whether or not an entry
    // is enabled.
    for (int k = 0; k < 7; ++k) strips.insert(strips.end(), kStripWidth * 32, StripColour(k));
    WriteTestBitmap("bmp\\GameMode.bmp", MakeRgbImage(kStripWidth, 7 * 32, strips));
  }

  // The scene entered and faded in, in the menu.
  void StartMenu() {
    g_Input.assign(1, cInputState{});  // no key of an earlier case still held
    scene = std::make_unique<cTitleScene>();
    // With a fade speed of 0 a single run both enters the scene and ends the fade. The list is
    // cleared below because entering has already asked for music.
    scene->Run();
    ASSERT_EQ(scene->nState, cTitleScene::kStateMenu);
    sent().clear();
  }

  // One frame with these keys held, then one with none (the menus take a
  // key once per press).
  void Press(std::uint16_t dirBits, std::uint16_t buttonBits) {
    Frame(dirBits, buttonBits);
    Frame(0, 0);
  }
  void Frame(std::uint16_t dirBits, std::uint16_t buttonBits) {
    g_Input[0].nDirBits = dirBits;
    g_Input[0].nButtonBits = buttonBits;
    scene->Run();
  }

  // Indices are those of the entries, not of the shown rows. Call it before StartMenu, as the
  // scene builds its rows when it is entered.
  static void EnableOnly(std::initializer_list<int> entries) {
    for (cCmdEntry& e : g_SystemData.vecTitleMenu) e.bEnabled = 0;
    for (int i : entries) g_SystemData.vecTitleMenu[static_cast<std::size_t>(i)].bEnabled = 1;
  }

  // Takes one WM_CLOSE off the queue if there is one, so the next call answers for what was posted
  // in between. Other messages stay queued.
  static bool ClosePosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
  }

  // Picks out the sound requests without clearing the list. Tests clear sent() themselves where
  // earlier sounds would get in the way.
  static std::vector<Message> Sounds() {
    std::vector<Message> out;
    for (const Message& m : sent())
      if (m.nMessage == WM_PLAYSE) out.push_back(m);
    return out;
  }

  // Static because RecordingProc is a plain window callback and has no fixture object to reach a
  // member through.
  static std::vector<Message>& sent() {
    static std::vector<Message> messages;
    return messages;
  }
  // What the main window's file dialogs answer: 1 a file was chosen.
  static int& dialogAnswer() {
    static int answer = 0;
    return answer;
  }

  // Stands in for the main window. A dialog request is answered on the spot: the result is stored
  // first, then the done flag, so the scene finds the dialog finished without waiting for a user.
  static LRESULT RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    const bool dialog = message == WM_OPENSTAGEFILE || message == WM_OPENREPLAY;
    if (dialog || message == WM_PLAYSE || message == WM_PLAYBGM) sent().push_back({message, wParam});
    if (dialog) {
      g_bFileDialogResult = dialogAnswer();
      g_bFileDialogDone = 1;
    }
    return 0;
  }

  // Built before SetUp runs, so the pictures, folders and save files written there land in the
  // temporary folder.
  ScopedGameFolder folder;
  std::unique_ptr<cTitleScene> scene;

 private:
  HWND m_window = nullptr;
  cSystemData m_savedSystem;
  cSceneManager m_savedScenes;
  cWorldMap m_savedMap;
};

// ---- rows and cursor ----------------------------------------------------------

TEST_F(TitleSceneTest, EnteringAsksForTheTitleMusicAndShowsTheEnabledRowsWithTheLastRunsRowUnderTheCursor) {
  // The cursor goes to the position of nMenuType among the shown rows: type 4 in {0, 2, 4, 6} is
  // row 2. If that entry is not shown, the type itself is used as the row, so 3 in {0, 1, 2, 4, 5}
  // gives row 3, which is entry 4. A row past the end, such as 5 of 2, becomes 0.
  const struct {
    const char* what;
    std::vector<int> enabled;
    int menuType;
    std::vector<int> rows;
    int cursorRow;
  } cases[] = {
      {"every entry", {0, 1, 2, 3, 4, 5, 6}, 0, {0, 1, 2, 3, 4, 5, 6}, 0},
      {"back from a challenge, rows before it disabled", {2, 4, 6}, 2, {2, 4, 6}, 0},
      {"back from a replay", {0, 2, 4, 6}, 4, {0, 2, 4, 6}, 2},
      {"the last run's entry no longer shown: its type is the index", {0, 1, 2, 4, 5}, 3, {0, 1, 2, 4, 5}, 3},
      {"an index past the rows wraps to the first", {0, 1}, 5, {0, 1}, 0},
      {"nothing enabled: one new-game row", {}, 0, {0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_SystemData.vecSituationBgm[0] = 7;
    g_SystemData.vecSituationBgmLoop[0] = 1;
    // Cleared so that the 7 found afterwards was set by this entry. The message itself carries the
    // situation, 0, and not the music's number.
    g_SceneManager.nBgmNumber = 0;
    for (cCmdEntry& e : g_SystemData.vecTitleMenu) e.bEnabled = 0;
    for (int i : c.enabled) g_SystemData.vecTitleMenu[static_cast<std::size_t>(i)].bEnabled = 1;
    g_SceneManager.nMenuType = c.menuType;
    sent().clear();
    scene = std::make_unique<cTitleScene>();
    scene->Run();
    EXPECT_EQ(sent(), (std::vector<Message>{{WM_PLAYBGM, 0}}));
    EXPECT_EQ(g_SceneManager.nBgmNumber, 7);
    EXPECT_EQ(scene->vecRows, c.rows);
    // The cursor is read after a frame in the menu itself, not straight after entering.
    Frame(0, 0);
    const cMenuCursorPos& p = g_MenuCursor.Current();
    EXPECT_EQ(p.nRow, c.cursorRow);
    EXPECT_EQ(p.nX, cTitleScene::kMenuX);
    EXPECT_EQ(p.nY, cTitleScene::kMenuY + 32 * c.cursorRow);
    EXPECT_FALSE(ClosePosted());
  }
}

TEST_F(TitleSceneTest, TheCursorWrapsOverTheRowsAndAOneRowMenuCannotMove) {
  EnableOnly({0, 2, 5});
  StartMenu();
  // The moves build on one another: from row 0 Up wraps to 2, then goes to 1; Down goes to 2, then
  // wraps to 0. Right changes nothing in this menu.
  const struct {
    std::uint16_t key;
    int row;
  } moves[] = {{kUp, 2}, {kUp, 1}, {kDown, 2}, {kDown, 0}, {kRight, 0}};
  for (const auto& m : moves) {
    Press(m.key, 0);
    EXPECT_EQ(g_MenuCursor.Current().nRow, m.row);
    EXPECT_EQ(g_MenuCursor.Current().nY, cTitleScene::kMenuY + 32 * m.row);
  }
  EnableOnly({1});
  StartMenu();
  for (std::uint16_t key : {kUp, kDown}) {
    Press(key, 0);
    EXPECT_EQ(g_MenuCursor.Current().nRow, 0);
  }
}

// ---- the rows' choices -----------------------------------------------------------

struct Choice {
  // One row of the menu and what a decide on it must lead to. Free play and replay appear twice,
  // because their outcome depends on the dialog: a cancelled one stays in the menu, yet the play
  // mode has been set by then.
  const char* what;
  int row;
  int dialogAnswer;
  int state;      // after the decide
  int nextScene;  // -1: unchanged
  int playMode;   // -1: unchanged
  UINT dialog;    // 0: none
  bool close;
};

TEST_F(TitleSceneTest, EveryRowChoosesItsRunAndItsScene) {
  const Choice choices[] = {
      {"new game", 0, 0, cTitleScene::kStateLeave, 1, 0, 0, false},
      {"continue", 1, 0, cTitleScene::kStateContinue, -1, 0, 0, false},
      {"challenge", 2, 0, cTitleScene::kStateLeave, 3, 1, 0, false},
      {"free play, dialog cancelled", 3, 0, cTitleScene::kStateMenu, -1, 2, WM_OPENSTAGEFILE, false},
      {"free play, a stage chosen and started", 3, 1, cTitleScene::kStateLeave, 4, 2, WM_OPENSTAGEFILE, false},
      {"replay, dialog cancelled", 4, 0, cTitleScene::kStateMenu, -1, 3, WM_OPENREPLAY, false},
      {"replay, a replay chosen and loaded", 4, 1, cTitleScene::kStateLeave, 4, 3, WM_OPENREPLAY, false},
      {"options", 5, 0, cTitleScene::kStateLeave, 5, -1, 0, false},
      {"quit", 6, 0, cTitleScene::kStateMenu, -1, -1, 0, true},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.what);
    // Opening with this row as the last run's type puts the cursor on it, so no moves are needed.
    g_SceneManager.nMenuType = c.row;
    // No scene, mode or flag is -1, so a value still at -1 afterwards was not touched by the
    // choice.
    g_SceneManager.nNextScene = -1;
    g_SceneManager.nPlayMode = -1;
    g_SceneManager.nModeFlag = -1;
    dialogAnswer() = c.dialogAnswer;
    StartMenu();
    Frame(0, kDecide);
    EXPECT_EQ(scene->nState, c.state);
    EXPECT_EQ(g_SceneManager.nMenuType, c.row);
    EXPECT_EQ(g_SceneManager.nNextScene, c.nextScene);
    EXPECT_EQ(g_SceneManager.nPlayMode, c.playMode);
    // The rankings switch of modes 0 and 2 is on, of 1 and 3 off.
    EXPECT_EQ(g_SceneManager.nModeFlag, c.playMode < 0 ? -1 : c.playMode % 2 ? 0 : 1);
    // The order counts: the decide sound is sent before the dialog is asked for.
    std::vector<Message> expected = {{WM_PLAYSE, 1}};
    if (c.dialog) expected.push_back({c.dialog, 0});
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(ClosePosted(), c.close);
    EXPECT_EQ(g_MenuCursor.Depth(), c.row == 1 ? 2 : 1) << "the slot list has a cursor level of its own";
  }
}

TEST_F(TitleSceneTest, ANewGameStartsFromTheNewGameSaveDataWithTheStoryLives) {
  for (int infinite : {0, 1}) {
    SCOPED_TRACE(infinite ? "infinite story lives" : "five story lives");
    g_SystemData.vecModeInfiniteLives = {infinite, 0, 0, 0};
    // Leftovers of an earlier game. Each of them has to be gone after the decide, or the new game
    // was not started from fresh data.
    g_SaveData.nTotalScore = 77;
    g_SaveData.vecStageFlags.assign(3, 9);
    g_SaveData.nStoryPass = 2;
    StartMenu();
    Frame(0, kDecide);
    const cSaveData& s = g_SaveData;
    EXPECT_EQ(s.nTotalScore, 0);
    ASSERT_EQ(s.vecStageFlags.size(), 1000u);
    EXPECT_EQ(s.vecStageFlags[0], 1);
    EXPECT_EQ(s.vecCarryMarks, std::vector<std::int32_t>(25, 0));
    EXPECT_EQ(s.vecSavedCharas.size(), 1u);
    EXPECT_EQ(s.vecCommonVars.size(), 1001u);
    // Both coordinates in one number: 3 * 100 + 4 = 304.
    EXPECT_EQ(s.nMapX * 100 + s.nMapY, 304) << "the world map's start";
    EXPECT_EQ(s.nStoryPass, 0);
    EXPECT_EQ(s.strPlayerName, "aaa");
    // The stage entry gives the start lives back and takes one.
    EXPECT_EQ(s.nStartLives, infinite ? 999999 : 5);
    EXPECT_EQ(s.nLives, infinite ? 999999 : 4);
  }
}

TEST_F(TitleSceneTest, AChallengeTakesItsResultsFileOrStartsWithOneOpenRecordPerStage) {
  // The case without a file has to come first, since the results saved in the second stay in the
  // folder.
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "results stored" : "no results file");
    if (stored) {
      // The results are put in a local object and not in g_SaveData, so the 450 checked below can
      // come from nowhere but the file.
      cSaveData results;
      results.vecStageProgress.assign(3, cStageProgress());
      results.vecStageProgress[1].bCleared = 1;
      results.nTotalScore = 450;
      ASSERT_TRUE(results.SaveChallenge());
    }
    g_SaveData.nTotalScore = 77;
    // Nine records, the first one cleared, against the three challenge stages set up. The choice
    // must neither keep the old count nor the old mark.
    g_SaveData.vecStageProgress.assign(9, cStageProgress());
    g_SaveData.vecStageProgress[0].bCleared = 1;
    g_SceneManager.nMenuType = 2;
    StartMenu();
    Frame(0, kDecide);
    EXPECT_EQ(g_SceneManager.nNextScene, 3);
    EXPECT_EQ(g_SaveData.nTotalScore, stored ? 450 : 0);
    ASSERT_EQ(g_SaveData.vecStageProgress.size(), 3u);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(g_SaveData.vecStageProgress[static_cast<std::size_t>(i)].bCleared, stored && i == 1) << i;
  }
}

TEST_F(TitleSceneTest, LeavingFadesOutThenCommitsTheNextSceneOverTheClosedScreen) {
  g_SceneManager.nMenuType = 5;
  StartMenu();
  Frame(0, kDecide);
  ASSERT_EQ(scene->nState, cTitleScene::kStateLeave);
  EXPECT_EQ(g_SceneManager.nScene, 0) << "the switch waits for the fade";
  // An extra cursor level, so that the depth of 1 below shows the leaving scene reset the whole
  // cursor stack.
  g_MenuCursor.Push(0);
  Frame(0, 0);
  EXPECT_EQ(g_SceneManager.nScene, 5);
  EXPECT_EQ(g_SceneManager.nPrevScene, 0);
  EXPECT_EQ(g_MenuCursor.Depth(), 1);
  EXPECT_EQ(g_MenuCursor.Current().nRow, 0);
  EXPECT_EQ(PixelOf(BackBuffer, 320, 240), PalNumToRGB(16) & 0xFFFFFF);
  EXPECT_EQ(scene->nState, cTitleScene::kStateLeave) << "the scene keeps its state: the switch deletes it";
}

// Direct3D darkens what the back buffer holds, and the title draws nothing
// while it leaves: each step's quad lies over the last step's picture, so
// the fade compounds (at 36 degrees the product of the sines from 90, 17 %)
// where DirectDraw fades its snapshot by the sine itself (59 %).
TEST_F(TitleSceneTest, TheDirect3DClosingFadeDarkensTheLastStepsPicture) {
  g_SceneManager.nMenuType = 5;
  StartMenu();
  // Set after StartMenu, so the opening fade still ends in one step and just the closing one is
  // slow.
  g_SceneManager.nFadeSpeed = 6;
  Frame(0, kDecide);
  ASSERT_EQ(PixelOf(BackBuffer, 4, 4), kTitleColour);
  // Ten frames, one for each angle from 90 down to 36 in steps of 6. The product of their sines is
  // about 0.173, which turns 0x33 (51) into 9, 0x66 (102) into 17 and 0x99 (153) into 26.
  for (int angle = 90; angle >= 36; angle -= 6) Frame(0, 0);
  EXPECT_EQ(PixelOf(BackBuffer, 4, 4), 0x09111AU) << "0x33, 0x66, 0x99 at about 17 %";
  // The limit of 20 frames makes a fade that does not finish fail the check below and not hang the
  // test.
  for (int frames = 0; g_SceneManager.nScene == 0 && frames < 20; ++frames) Frame(0, 0);
  EXPECT_EQ(g_SceneManager.nScene, 5) << "the fade ran to its end";
}

// ---- continuing from a save slot -------------------------------------------------

class ContinueTest : public TitleSceneTest {
 protected:
  // Leaves three kinds of slot: 0 has no file, 1 is good and 2 is broken. Slot numbers start at 0
  // and file names at 1, so slot 2 is Story03.dat. The base SetUp must run first, as it creates
  // the story folder.
  void SetUp() override {
    TitleSceneTest::SetUp();
    cSaveData stored;
    stored.nTotalScore = 1234;
    ASSERT_TRUE(stored.SaveStorySlot(1));
    ASSERT_TRUE(stored.SaveStorySlot(2));
    const std::string good = ReadText(folder.File("user_data/story/Story03.dat"));
    WriteText(folder.File("user_data/story/Story03.dat"), good.substr(0, 100));  // cut short
    // Emptied so that the used flags the tests see come from the scene reading the files.
    g_SaveSlots.assign(kSaveSlotCount, cSaveSlotInfo());
    g_SaveData.nTotalScore = 77;
    EnableOnly({0, 1, 6});
    g_SceneManager.nMenuType = 1;
    StartMenu();
    // The decide switches to the slot list, and the next frame fills it. Clearing the messages
    // afterwards drops the decide's sound, so the tests hear what happens in the list.
    Frame(0, kDecide);
    Frame(0, 0);  // the slots are read
    sent().clear();
  }
};

TEST_F(ContinueTest, TheListShowsTenOfTheSlotsFilesAndScrollsOverAllOfThem) {
  EXPECT_EQ(scene->nSubState, 1);
  EXPECT_EQ(scene->nVisibleSlots, 10);
  EXPECT_EQ(g_SaveSlots[0].bUsed, 0);
  EXPECT_EQ(g_SaveSlots[1].bUsed, 1);
  EXPECT_EQ(g_SaveSlots[2].bUsed, 1) << "a broken file still opens";
  // A reference, so it follows the cursor through the key presses below.
  const cMenuCursorPos& p = g_MenuCursor.Current();
  EXPECT_EQ(p.nX * 1000 + p.nY, 160 * 1000 + 160);
  for (int i = 0; i < 12; ++i) Press(kDown, 0);
  EXPECT_EQ(p.nRow, 12);
  EXPECT_EQ(scene->nFirstSlot, 3);
  EXPECT_EQ(p.nY, 160 + 16 * 9);
  // A page moves both cursor and list by nine: 12 to 21 and 3 to 12.
  Press(kRight, 0);  // a page on
  EXPECT_EQ(p.nRow, 21);
  EXPECT_EQ(scene->nFirstSlot, 12);
  EXPECT_EQ(scene->nState, cTitleScene::kStateContinue);
  EXPECT_TRUE(Sounds().empty()) << "cursor moves have no system sound";
}

TEST_F(ContinueTest, AUsedSlotIsLoadedForTheWorldMapAndAnEmptyOneIsRefused) {
  // A broken file counts as used in the list, so its refusal comes from the load itself. That load
  // must leave g_SaveData as it was, hence the 77.
  const struct {
    const char* what;
    int moves;
    int sound;
    int state;
    int totalScore;
  } cases[] = {
      {"empty slot", 0, 3, cTitleScene::kStateContinue, 77},
      {"used slot", 1, 1, cTitleScene::kStateLeave, 1234},
      {"broken slot: refused, the game in memory kept", 2, 3, cTitleScene::kStateContinue, 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same scene serves all cases. Setting the state back by hand, with sub-state 0, makes the
    // next frame read the slots again and start at slot 0, even after the used slot has sent the
    // scene into leaving.
    scene->nState = cTitleScene::kStateContinue;
    scene->nSubState = 0;
    g_SceneManager.nNextScene = -1;
    g_SaveData.nTotalScore = 77;
    Frame(0, 0);
    for (int i = 0; i < c.moves; ++i) Press(kDown, 0);
    sent().clear();
    Frame(0, kDecide);
    EXPECT_EQ(Sounds(), (std::vector<Message>{{WM_PLAYSE, static_cast<WPARAM>(c.sound)}}));
    EXPECT_EQ(scene->nState, c.state);
    EXPECT_EQ(g_SceneManager.nNextScene, c.state == cTitleScene::kStateLeave ? 1 : -1);
    EXPECT_EQ(g_SaveData.nTotalScore, c.totalScore);
    // A frame without keys releases the decide, which the menus would otherwise take as still held
    // in the next case.
    Frame(0, 0);
  }
}

TEST_F(ContinueTest, CancelGoesBackToTheMenuWithTheCursorOnTheContinueRow) {
  Press(kDown, 0);
  Frame(0, kCancel);
  EXPECT_EQ(Sounds(), (std::vector<Message>{{WM_PLAYSE, 2}}));
  EXPECT_EQ(scene->nState, cTitleScene::kStateMenu);
  EXPECT_EQ(scene->nSubState, 0);
  // The list's cursor level is gone, so the row checked next belongs to the menu: continue is
  // entry 1, the second of the enabled 0, 1 and 6.
  EXPECT_EQ(g_MenuCursor.Depth(), 1);
  EXPECT_EQ(g_MenuCursor.Current().nRow, 1);
}

// ---- the menu window -------------------------------------------------------------

TEST_F(TitleSceneTest, TheTextMenuIsSizedByItsLongestCaption) {
  // The longest caption sets the width, 5 * 32 + 34 = 194, and the number of rows the height, 3 *
  // 32 + 2 = 98.
  EnableOnly({0, 3, 4});  // five, three and four characters
  StartMenu();
  ASSERT_EQ(scene->m_MenuWindowSD.size(), 1u);
  EXPECT_EQ(scene->m_MenuWindowSD[0].nWidth, 5 * 32 + 34);
  EXPECT_EQ(scene->m_MenuWindowSD[0].nHeight, 3 * 32 + 2);
  EXPECT_EQ(scene->nMenuX, cTitleScene::kMenuX);
  EXPECT_EQ(PixelOf(BackBuffer, 192 + 100, 240), PalNumToRGB(240) & 0xFFFFFF) << "the window's frame";
}

TEST_F(TitleSceneTest, TheImageMenuShowsEachRowsOwnStripCentredOnTheImage) {
  g_SystemData.bTitleMenuCentred = 1;
  // Entries that are not neighbours, so a menu that took its strips by row number would show the
  // wrong colours.
  EnableOnly({1, 4, 6});
  StartMenu();
  ASSERT_EQ(scene->m_MenuWindowSD.size(), 1u);
  EXPECT_EQ(scene->m_MenuWindowSD[0].nWidth, kStripWidth + 32);
  EXPECT_EQ(scene->m_MenuWindowSD[0].nHeight, 3 * 32 + 2);
  // Half the strip width left of 288: 288 - 48 = 240.
  const int x = 288 - kStripWidth / 2;
  EXPECT_EQ(scene->nMenuX, x);
  Frame(0, 0);
  EXPECT_EQ(g_MenuCursor.Current().nX, x);
  // Samples the middle of each 32-pixel row, at y 256, 288 and 320. Row 1 must show strip 4,
  // because the strip goes by the entry in vecRows.
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(PixelOf(BackBuffer, x + 40, 240 + 32 * row + 16), StripColour(scene->vecRows[row])) << row;
  EXPECT_EQ(PixelOf(BackBuffer, x + 16, 240 + 40), kTitleColour) << "left of the strips the title shows";

  // A lost window is drawn again before it is shown.
  DDSURFACEDATA& window = scene->m_MenuWindowSD[0];
  // Blanked as well as marked lost, so the strip colour found in the second row must come from a
  // new drawing.
  DDFillSurface(window, 0);
  window.bLost = 1;
  Frame(0, 0);
  EXPECT_EQ(window.bLost, 0);
  EXPECT_EQ(PixelOf(BackBuffer, x + 40, 240 + 32 + 16), StripColour(4));
}

TEST_F(TitleSceneTest, AMissingPictureClosesTheProgramAndTheScreenGoesOn) {
  // The order matters, because a deleted picture stays missing. First the game-mode image alone is
  // gone, which must not close the program while the text menu is in use; then the title picture
  // is gone too, which must.
  for (const char* picture : {"bmp\\GameMode.bmp", "bmp\\Title.bmp"}) {
    SCOPED_TRACE(picture);
    const bool optional = std::string(picture) == "bmp\\GameMode.bmp";
    ASSERT_TRUE(DeleteFileA(picture));
    scene = std::make_unique<cTitleScene>();
    scene->Run();
    EXPECT_EQ(ClosePosted(), !optional);
    // The close is just a posted message, so the scene still gets frames after it and has to run
    // them without its picture.
    Frame(0, 0);
    EXPECT_EQ(scene->nState, cTitleScene::kStateMenu);
  }
}

}  // namespace
