// The map menu: its rows, saving into a story slot (the file as the data
// layer writes it, stamped with the clock), overwriting a slot, the
// auto-save switch and its message without a slot, back to the map and the
// quit question.
#include "screens/map_menu_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/save_data.h"
#include "data/system_data.h"
#include "screens/menu.h"
#include "tests/screens/map_menu_fixture.h"

namespace {

// The cases steer the menu with Press and Frame, where each frame is one Run() of the scene, and
// then read its nState and nSubState, the shared g_MenuCursor stack and the recorded sounds. Saves
// are judged by comparing the slot file with bytes that cSaveData writes under the same fixed
// clock. TakeSounds() empties the sound record, so each check covers only what came after the
// previous call. Directions and buttons use separate bits, which lets one list of answers mix both
// and be split with the masks 0xC and 3.
constexpr std::uint16_t kUp = 4, kDown = 8;
constexpr std::uint16_t kDecide = 1, kCancel = 2;
// The values double as the number of downward presses Choose makes, which holds only while all
// four entries are enabled.
enum Row { kRowSave = 0, kRowAutoSave = 1, kRowBack = 2, kRowTitle = 3 };

// Differs from EarlierTime in each field but the last, so a stamp tells which of the two clocks a
// save was made under.
SaveTime FixedTime() { return {2031, 4, 2, 16, 9, 45, 12, 0}; }
SaveTime EarlierTime() { return {2030, 1, 3, 8, 7, 6, 5, 0}; }

// The Linux path of story slot n (0-based).
std::string SlotFile(const ScopedGameFolder& folder, int slot) {
  // Slot 0 gives user_data\story\Story01.dat; the backslashes are turned round before the name is
  // joined to the temporary folder.
  std::string name;
  MakeStorySlotPath(name, slot);
  for (char& c : name)
    if (c == '\\') c = '/';
  return folder.File(name);
}

class MapMenuSceneTest : public MenuSceneFixture {
 protected:
  void SetUp() override {
    // The base comes first because it replaces g_SaveData with a fresh record, which would wipe
    // the score set below.
    MenuSceneFixture::SetUp();
    SetLocalTimeForTesting(FixedTime);
    g_SaveData.nTotalScore = 1230;
    scene = std::make_unique<cMapMenuScene>();
  }
  void TearDown() override {
    // The scene goes before the base stops the back end and restores the globals it worked with.
    scene.reset();
    MenuSceneFixture::TearDown();
  }
  // Entered and faded in: the menu on its first row.
  void Open() {
    // With the fade speed at 0 this one frame enters the scene and completes the fade. Sounds made
    // on the way in are dropped, so that cases count from the menu.
    Frame(*scene, 0, 0);
    ASSERT_EQ(scene->nState, cMapMenuScene::kStateMenu);
    TakeSounds();
  }
  // From the menu: the cursor moved down to the row and decided.
  void Choose(int row) {
    // Counts from row 0, so it has to be called with the cursor there: kRowTitle means three
    // presses down, then decide.
    for (int i = 0; i < row; ++i) Press(*scene, kDown, 0);
    Press(*scene, 0, kDecide);
  }
  // The bytes the data layer writes for the progress record as it is now,
  // with auto-save as given.
  std::string ExpectedSlotBytes(int autoSave) {
    // A copy is written, so the real record keeps its own auto-save flag. Call this after the menu
    // has saved, since the remembered slot and the stamp are taken from the record too.
    cSaveData copy = g_SaveData;
    copy.bAutoSave = autoSave;
    EXPECT_TRUE(copy.SaveToFile("expected.dat"));
    return ReadText(folder.File("expected.dat"));
  }
  // An older save of the slot, written by the data layer.
  void WriteOldSlot(int slot) {
    // The clock is turned back for this one save only; the menu's own saves must carry FixedTime
    // to be told apart from it.
    SetLocalTimeForTesting(EarlierTime);
    cSaveData old;
    old.nTotalScore = 7;
    ASSERT_TRUE(old.SaveStorySlot(slot));
    SetLocalTimeForTesting(FixedTime);
  }

  std::unique_ptr<cMapMenuScene> scene;
};

TEST_F(MapMenuSceneTest, RowsAreTheEnabledEntriesAndNeverNone) {
  const struct {
    const char* name;
    std::vector<int> enabled;
    std::vector<int> rows;
  } cases[] = {
      {"all four", {1, 1, 1, 1}, {0, 1, 2, 3}},
      {"auto-save and title off", {1, 0, 1, 0}, {0, 2}},
      {"save off", {0, 1, 1, 1}, {1, 2, 3}},
      {"none: the save entry alone", {0, 0, 0, 0}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.enabled.size(); ++i) g_SystemData.vecMapMenu[i].bEnabled = c.enabled[i];
    cMapMenuScene menu;
    Frame(menu, 0, 0);
    // nRows holds entry numbers, not screen lines: with entries 1 and 3 off it is {0, 2}, so the
    // second line stands for entry 2.
    EXPECT_EQ(menu.nRows, c.rows);
    EXPECT_EQ(menu.nRowCount, static_cast<int>(c.rows.size()));
  }
  EXPECT_EQ(BgmSituations().front(), 1) << "the map's music";
  // The one row left still opens the slot list.
  cMapMenuScene menu;
  Open();
  Frame(menu, 0, 0);
  Press(menu, 0, kDecide);
  EXPECT_EQ(menu.nState, cMapMenuScene::kStateSave);
}

TEST_F(MapMenuSceneTest, SavingWritesTheChosenSlotStampedWithTheClock) {
  ASSERT_EQ(g_SaveData.nSaveSlot, -1);
  Open();
  Choose(kRowSave);
  EXPECT_EQ(scene->nState, cMapMenuScene::kStateSave);
  EXPECT_EQ(g_MenuCursor.Current().nRow, 0) << "no slot remembered: the first";
  EXPECT_EQ(scene->nFirstSlot, 0);
  EXPECT_EQ(scene->nVisibleSlots, 10);
  Press(*scene, kDown, 0);
  Press(*scene, kDown, 0);
  Press(*scene, 0, kDecide);
  // Within the save state, sub-state 1 is the slot list and 2 the question over it.
  ASSERT_EQ(scene->nSubState, 2);
  EXPECT_EQ(g_MenuCursor.Current().nRow, 1) << "the question starts on its second row";
  // One step up reaches "yes". Deciding without it would answer "no" and write nothing.
  Press(*scene, kUp, 0);
  Press(*scene, 0, kDecide);

  // One sound for choosing the save row, one for choosing the slot, then 5 for the save itself.
  // Moving the cursor adds none.
  EXPECT_EQ(TakeSounds(), (std::vector<int>{1, 1, 5}));
  EXPECT_EQ(g_SaveData.nSaveSlot, 2) << "the slot under the list cursor is remembered";
  EXPECT_EQ(g_SaveData.timeStamp, FixedTime());
  ASSERT_TRUE(Exists(SlotFile(folder, 2)));
  EXPECT_TRUE(SameBytes(ReadText(SlotFile(folder, 2)), ExpectedSlotBytes(0)));
  EXPECT_EQ(g_SaveSlots[2].bUsed, 1);
  EXPECT_EQ(g_SaveSlots[2].timeStamp, FixedTime());
  EXPECT_EQ(scene->nSubState, 1) << "back in the list";
  EXPECT_EQ(g_MenuCursor.Current().nRow, 2);

  // Loaded into a fresh record, so the values can only come from the file.
  cSaveData back;
  ASSERT_TRUE(back.LoadStorySlot(2));
  EXPECT_EQ(back.nTotalScore, 1230);
  EXPECT_EQ(back.nSaveSlot, 2);

  Press(*scene, 0, kCancel);
  EXPECT_EQ(scene->nState, cMapMenuScene::kStateMenu);
  EXPECT_EQ(g_MenuCursor.Current().nRow, kRowSave) << "the menu kept its row";
  // The list and the question have both been popped from the stack, leaving the menu's own
  // position.
  EXPECT_EQ(g_MenuCursor.Depth(), 1);
}

TEST_F(MapMenuSceneTest, AFailedSaveIsToldInABoxAndKeepsTheRememberedSlot) {
  // A slot other than the one about to fail, so a change of the remembered slot would be noticed.
  g_SaveData.nSaveSlot = 4;
  // A folder in the slot file's place: the write cannot land.
  std::filesystem::create_directories(SlotFile(folder, 0));
  Open();
  Choose(kRowSave);
  // The list opens on the remembered slot 4, so the cursor is put straight onto slot 0, whose file
  // cannot be written.
  g_MenuCursor.Current().nRow = 0;
  Press(*scene, 0, kDecide);
  ASSERT_EQ(scene->nSubState, 2);
  Press(*scene, kUp, 0);
  // Capturing starts right before the deciding press, so the text found belongs to this save.
  testing::internal::CaptureStderr();
  Press(*scene, 0, kDecide);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(reinterpret_cast<const char*>(
                u8"MessageBox [エラー] user_data\\story\\Story01.dat の保存に失敗しました！")),
            std::string::npos)
      << err;
  EXPECT_EQ(TakeSounds(), (std::vector<int>{1, 1, 3})) << "no saved sound";
  EXPECT_EQ(g_SaveData.nSaveSlot, 4) << "the auto-save goes on to the slot that holds the game";
  EXPECT_EQ(g_SaveSlots[0].bUsed, 0);
  EXPECT_EQ(scene->nSubState, 1) << "back in the slot list";
}

TEST_F(MapMenuSceneTest, ASavedSlotIsOverwrittenOnlyOnYes) {
  const struct {
    const char* name;
    std::vector<std::uint16_t> answer;  // pressed in turn, from "no"
    bool overwritten;
    std::vector<int> sounds;
  } cases[] = {
      {"yes", {kUp, kDecide}, true, {5}},
      {"no", {kDecide}, false, {1}},
      {"cancel", {kCancel}, false, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew in each round, because the "yes" round replaces the file and the later rounds
    // need the old one again.
    WriteOldSlot(4);
    const std::string before = ReadText(SlotFile(folder, 4));
    g_SaveData.nSaveSlot = 4;
    cMapMenuScene menu;
    Frame(menu, 0, 0);
    Press(menu, 0, kDecide);
    ASSERT_EQ(menu.nSubState, 1);
    EXPECT_EQ(g_MenuCursor.Current().nRow, 4) << "the remembered slot under the cursor";
    EXPECT_EQ(menu.nFirstSlot, 4) << "and at the top of the window";
    EXPECT_EQ(g_SaveSlots[4].timeStamp, EarlierTime()) << "the list was scanned";
    Press(menu, 0, kDecide);
    TakeSounds();
    // Each key has bits in only one half: kUp (4) gives direction 4 and no button, kDecide (1)
    // gives no direction and button 1.
    for (std::uint16_t key : c.answer) Press(menu, key & 0xC, key & 3);
    EXPECT_EQ(TakeSounds(), c.sounds);
    EXPECT_TRUE(SameBytes(ReadText(SlotFile(folder, 4)), c.overwritten ? ExpectedSlotBytes(0) : before));
    EXPECT_EQ(g_SaveSlots[4].timeStamp, c.overwritten ? FixedTime() : EarlierTime());
    EXPECT_EQ(menu.nSubState, 1);
  }
}

TEST_F(MapMenuSceneTest, TheSlotWindowOpensOnTheRememberedSlotWithinTheList) {
  // The window shows ten slots and its top stops at 89, so slot 98 is the bottom line of 89 to 98.
  // Slot 50 can still be the top line itself, and -1, no slot yet, opens on the first.
  const struct { int remembered, cursor, top; } cases[] = {{-1, 0, 0}, {0, 0, 0}, {50, 50, 50}, {98, 98, 89}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remembered);
    g_SaveData.nSaveSlot = c.remembered;
    cMapMenuScene menu;
    Frame(menu, 0, 0);
    Press(menu, 0, kDecide);
    EXPECT_EQ(g_MenuCursor.Current().nRow, c.cursor);
    EXPECT_EQ(menu.nFirstSlot, c.top);
  }
}

TEST_F(MapMenuSceneTest, AutoSaveSwitch) {
  const struct {
    const char* name;
    int slot, flag;
    int startRow;                       // -1: the message that no slot is known
    std::vector<std::uint16_t> answer;  // direction bits in 0xC, buttons in 3
    int flagAfter;
    bool written;
    std::vector<int> sounds;
  } cases[] = {
      {"on: switches, then saves with the switch on", 3, 0, 1, {kUp, kDecide}, 1, true, {1}},
      {"off", 3, 1, 0, {kDown, kDecide}, 0, false, {1}},
      {"on again keeps it on and saves", 3, 1, 0, {kDecide}, 1, true, {1}},
      {"cancel leaves it", 3, 1, 0, {kDown, kCancel}, 1, false, {2}},
      {"no slot yet: the message", -1, 0, -1, {kDecide}, 0, false, {1}},
      {"no slot yet: cancelled", -1, 0, -1, {kCancel}, 0, false, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first so that the file's existence afterwards shows whether this very round wrote
    // it. Removing a file that is not there is no error.
    std::filesystem::remove(SlotFile(folder, 3));
    g_SaveData.nSaveSlot = c.slot;
    g_SaveData.bAutoSave = c.flag;
    cMapMenuScene menu;
    Frame(menu, 0, 0);
    Press(menu, kDown, 0);
    Press(menu, 0, kDecide);
    ASSERT_EQ(menu.nState, cMapMenuScene::kStateAutoSave);
    // Sub-state 1 is the on/off question, 2 the message shown when no slot is remembered. The
    // message has no starting row, so the cursor is checked only for the question.
    EXPECT_EQ(menu.nSubState, c.startRow == -1 ? 2 : 1);
    if (c.startRow != -1) {
      EXPECT_EQ(g_MenuCursor.Current().nRow, c.startRow);
    }
    TakeSounds();
    for (std::uint16_t key : c.answer) Press(menu, key & 0xC, key & 3);
    EXPECT_EQ(TakeSounds(), c.sounds);
    EXPECT_EQ(g_SaveData.bAutoSave, c.flagAfter);
    EXPECT_EQ(Exists(SlotFile(folder, 3)), c.written);
    if (c.written) {
      // The flag changes before the save: in the first case it goes from 0 to 1 and the file must
      // already hold 1.
      EXPECT_TRUE(SameBytes(ReadText(SlotFile(folder, 3)), ExpectedSlotBytes(c.flagAfter)))
          << "written with the switch";
    }
    EXPECT_EQ(menu.nState, cMapMenuScene::kStateMenu);
    EXPECT_EQ(g_MenuCursor.Current().nRow, kRowAutoSave);
    EXPECT_EQ(g_MenuCursor.Depth(), 1);
  }
}

TEST_F(MapMenuSceneTest, BackToTheMapByTheRowOrTheCancelKey) {
  const struct {
    const char* name;
    int row;  // -1: the cancel key
    int sound;
  } cases[] = {{"row", kRowBack, 1}, {"cancel key", -1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in each round, as leaving moves the number on to 1 and the check of nPrevScene needs the
    // 2 back.
    g_SceneManager.nScene = 2;
    cMapMenuScene menu;
    Frame(menu, 0, 0);
    TakeSounds();
    if (c.row >= 0) {
      for (int i = 0; i < c.row; ++i) Press(menu, kDown, 0);
      // Frame and not Press: the release frame of a Press would already carry the scene one step
      // further into leaving. The steps are checked one by one below, first kStateLeave and then
      // the change of scene.
      Frame(menu, 0, kDecide);
    } else {
      Frame(menu, 0, kCancel);
    }
    EXPECT_EQ(TakeSounds(), std::vector<int>{c.sound});
    Frame(menu, 0, 0);
    EXPECT_EQ(menu.nState, cMapMenuScene::kStateLeave);
    EXPECT_EQ(g_SceneManager.nNextScene, 1);
    Frame(menu, 0, 0);
    EXPECT_EQ(g_SceneManager.nScene, 1);
    EXPECT_EQ(g_SceneManager.nPrevScene, 2);
    // Back at -1, the state of a scene that has not been entered.
    EXPECT_EQ(menu.nState, -1);
  }
}

TEST_F(MapMenuSceneTest, QuitQuestionStartsOnNoAndLeavesForTheTitleOnYes) {
  g_SceneManager.nScene = 2;
  // The title is scene 0, so the next scene starts at another number to make the change to 0
  // visible.
  g_SceneManager.nNextScene = 2;
  Open();
  Choose(kRowTitle);
  EXPECT_EQ(scene->nState, cMapMenuScene::kStateQuitToTitle);
  EXPECT_EQ(g_MenuCursor.Current().nRow, 1);
  Press(*scene, 0, kDecide);
  EXPECT_EQ(scene->nState, cMapMenuScene::kStateMenu) << "no: back to the menu";
  EXPECT_EQ(g_MenuCursor.Current().nRow, kRowTitle);
  // The menu kept its cursor on the title row, so the question opens again without any moves.
  Press(*scene, 0, kDecide);
  Press(*scene, 0, kCancel);
  EXPECT_EQ(scene->nState, cMapMenuScene::kStateMenu) << "cancel: the same";
  Press(*scene, 0, kDecide);
  Press(*scene, kUp, 0);
  Frame(*scene, 0, kDecide);
  // Question opened, answered no, opened, cancelled with 2, opened, answered yes.
  EXPECT_EQ(TakeSounds(), (std::vector<int>{1, 1, 1, 2, 1, 1}));
  // The question enters the leaving state in the deciding frame itself; the way back to the map
  // takes one frame more.
  EXPECT_EQ(scene->nState, cMapMenuScene::kStateLeave);
  EXPECT_EQ(g_SceneManager.nNextScene, 0);
  EXPECT_EQ(g_SceneManager.nScene, 2) << "not before the fade";
  Frame(*scene, 0, 0);
  EXPECT_EQ(g_SceneManager.nScene, 0);
  EXPECT_EQ(g_SceneManager.nPrevScene, 2);
}

TEST_F(MapMenuSceneTest, FailedImagesAskTheWindowToClose) {
  // Done before the first frame, which is the one that loads the images.
  std::filesystem::remove(folder.File("bmp/Accessory.bmp"));
  Frame(*scene, 0, 0);
  EXPECT_TRUE(ClosePosted());
}

// The menu window, the total score and the save question over the slot
// list, in every drawing mode.
class MapMenuFrameTest : public MenuSceneFixture, public testing::WithParamInterface<TestBackEnd> {
 protected:
  // Replaces the fixture's default of one fixed mode. The clock and the score are not set here, so
  // the test does it itself.
  void SetUp() override { SetUpWith(GetParam()); }
};

TEST_P(MapMenuFrameTest, TheMenuAndTheSaveQuestion) {
  SetLocalTimeForTesting(EarlierTime);
  ASSERT_TRUE(cSaveData().SaveStorySlot(1));
  g_SaveData.nTotalScore = 1230;
  const std::string mode = DescribeBackEnd(GetParam());
  cMapMenuScene scene;
  Frame(scene, 0, 0);
  Press(scene, kDown, 0);
  const std::vector<std::uint32_t> menu = ShownFrame("map_menu_" + mode);
  Press(scene, kUp, 0);
  Press(scene, 0, kDecide);
  Press(scene, kDown, 0);
  Press(scene, 0, kDecide);
  const std::vector<std::uint32_t> question = ShownFrame("map_menu_save_" + mode);
  // One dot inside each window's top-left corner: the window picture's dot (1, 1).
  const std::uint32_t menuWindow = menu[193 * 640 + 265];
  EXPECT_EQ(menuWindow, question[161 * 640 + 153]) << "the slot list in the same window picture";
  EXPECT_NE(menuWindow, menu[0]) << "against the background";
  EXPECT_EQ(menu[0], question[0]);
  EXPECT_NE(question, menu);

  // Auto-save before any slot was chosen: the message box alone.
  Press(scene, 0, kCancel);
  // The first cancel closed the question, this one closes the list. The question was never
  // answered with yes, so no slot is remembered and auto-save can only show its message.
  Press(scene, 0, kCancel);
  Press(scene, kDown, 0);
  Press(scene, 0, kDecide);
  ASSERT_EQ(scene.nSubState, 2);
  Frame(scene, 0, 0);  // the choice of the question took the frame before
  const std::vector<std::uint32_t> message = ShownFrame("map_menu_no_slot_" + mode);
  // The message box is centred on 320 by the width of text 16, so its left edge is computed; the
  // dot read is one inside its corner at (x, 232).
  const int x = GetMenuCenterX(320, 16, 1, false);
  EXPECT_EQ(message[233 * 640 + x + 1], menuWindow);
  EXPECT_EQ(message[193 * 640 + 265], menu[0]) << "the menu is not drawn behind it";
}

INSTANTIATE_TEST_SUITE_P(AllModes, MapMenuFrameTest, testing::ValuesIn(AllTestBackEnds()), BackEndName());

}  // namespace
