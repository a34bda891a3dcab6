// The play scene's states around the play frame: the banners' frame counts,
// the pause menu's entries and its resume, the result screen that goes on
// by itself, extra lives in the tally, the pause loop's waits, the next
// stage file of a numbered series, what comes after a stage in each kind of
// run, and the lives of a play started from a stage file.
#include "screens/game_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/log.h"
#include "core/process.h"
#include "data/option_data.h"
#include "data/ranking.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "platform/win/message_box.h"
#include "platform/win/time.h"
#include "screens/menu.h"
#include "screens/start_play.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/stage_grid.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fakes.h"

namespace {

// Values of g_SceneManager.nMenuType, which is separate from nPlayMode: SetUp puts that one at 2
// for free play.
constexpr int kFreePlay = 3;
constexpr int kReplay = 4;

// The keyboard as a script of frames: Z (the decide button) is held on the
// listed frames, counted from 1 by the polls, and the held keys throughout.
// A hook may run at a frame.
class ScriptedKeys : public InputSource {
 public:
  bool KeyHeld(int virtualKey) override {
    return (virtualKey == 'Z' && decideFrames.count(frame) != 0) || held.count(virtualKey) != 0;
  }
  bool ReadJoystick(UINT, JoystickState&) override { return false; }
  // The count goes up as a frame begins, so the first polled frame is 1. The hook runs at that
  // same moment, before the frame goes on.
  void FrameBegins() override {
    ++frame;
    if (frame == hookFrame && hook) hook();
  }

  std::set<int> decideFrames;
  std::set<int> held;
  // Tests set this back to 0 to count the polls of a single call; the listed decide frames then
  // count from there as well.
  int frame = 0;
  // The count never falls below 0, so -1 means that no hook runs.
  int hookFrame = -1;
  // A plain function pointer cannot capture anything, so a hook works through globals, as CloseNow
  // does.
  void (*hook)() = nullptr;
};

// Keeps the order of the requests and drops the other kinds, so a test can compare bare numbers;
// an empty list means that no system sound was asked for.
std::vector<int> SystemSounds(const RecordingSound& sound) {
  std::vector<int> out;
  for (const SoundRequest& r : sound.requests)
    if (r.kind == SoundRequest::kSystem) out.push_back(r.nNumber);
  return out;
}

// A small stage built for a scene whose world runs on the game's globals,
// with a software back end to draw the still frames into.
class PlayStatesTest : public ::testing::Test {
 protected:
  // The globals are filled before the scene is made, because its world runs on them. The scope
  // then makes that world the current one for the whole test, which lets the tests call the
  // scene's steps directly and not through Run.
  void SetUp() override {
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
    g_SystemData = cSystemData();
    g_SaveData = cSaveData();
    g_SaveData.ResetForNewGame();
    g_Stage = cStage();
    ASSERT_TRUE(BuildGridStage(g_Stage, {"....", "P...", "####"}, GridOptions{}));
    CopySettingsInto(g_StageSnapshot, g_Stage);
    g_Input.assign(1, cInputState{});
    g_SceneManager.bUnpaced = true;
    g_SceneManager.nMenuType = kFreePlay;
    g_SceneManager.nPlayMode = 2;
    g_SceneManager.nModeFlag = 0;
    g_bAppActive = 1;
    g_bTestPlay = 0;
    g_bStartedByEditor = 0;
    g_PlayHold.bActive = g_PlayHold.bQuit = g_PlayHold.bClosing = 0;
    InstallInputSource(&keys);
    scene = std::make_unique<cGameScene>();
    worldScope = std::make_unique<WorldScope>(scene->m_World);
    // A position of -1 means no place in that ranking, and 0 is the first place.
    scene->vRankPos.assign(kRankingKindCount, -1);
    scene->vResults.assign(kRankingKindCount, 0);
    scene->m_World.SetStage(0, 1);
    scene->m_World.m_Services.pSound = &sound;
    g_SceneManager.nFrameRate = 0;  // the held frames present back to back
  }
  // The scope goes before the scene because it refers to the scene's world. The switches are put
  // back because they are global to the process and later tests would inherit them.
  void TearDown() override {
    worldScope.reset();
    scene.reset();
    InstallInputSource(nullptr);
    SetMillisecondClockForTesting(nullptr);
    g_SceneManager.bUnpaced = false;
    g_SceneManager.nFrameRate = 60;
    g_PlayHold.bActive = g_PlayHold.bQuit = g_PlayHold.bClosing = 0;
    g_bTestPlay = 0;
    g_bStartedByEditor = 0;
    StopTestBackEnd();
  }
  // Decide pressed on this frame of the scene (the latch reports it once).
  void PressDecide() { CheckedInput().nButtonBits = 1; }
  cInputState& CheckedInput() { return g_Input.front(); }

  ScopedGameFolder folder;
  ScriptedKeys keys;
  RecordingSound sound;
  std::unique_ptr<cGameScene> scene;
  std::unique_ptr<WorldScope> worldScope;
};

// ---- banners ------------------------------------------------------------------

TEST_F(PlayStatesTest, BannersEachShow79FramesBeforePlayStarts) {
  // A banner takes 79 calls, and one more call moves on to play: 79 + 79 + 1 = 159 for both, 80
  // for one and 1 for none. A replay shows a single word in their place. Only a test play that the
  // editor started skips them; the test play flag alone does not.
  const struct {
    const char* name;
    int stageBanner, startBanner, menuType, testPlay, editor;
    int callsToPlay;
  } cases[] = {
      {"both", 1, 1, kFreePlay, 0, 0, 159},
      {"stage number only", 1, 0, kFreePlay, 0, 0, 80},
      {"start only", 0, 1, kFreePlay, 0, 0, 80},
      {"none", 0, 0, kFreePlay, 0, 0, 1},
      {"replay word whatever the stage shows", 1, 1, kReplay, 0, 0, 80},
      {"an editor's test play", 1, 1, kFreePlay, 1, 1, 1},
      {"a test play not from the editor", 1, 1, kFreePlay, 1, 0, 159},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_Stage.bStageBanner = c.stageBanner;
    g_Stage.bSecondBanner = c.startBanner;
    g_SceneManager.nMenuType = c.menuType;
    g_bTestPlay = c.testPlay;
    g_bStartedByEditor = c.editor;
    World& w = scene->m_World;
    // Both counters start at 0, so each case begins at the first frame of its first banner.
    w.nBannerCount = w.nStartBannerCount = 0;
    scene->nState = cGameScene::kStateBanner;
    int calls = 0;
    // The bound lies well above the longest case of 159, so a banner that never ends gives a wrong
    // count and not an endless loop.
    while (scene->nState == cGameScene::kStateBanner && calls < 500) {
      scene->StartBanner();
      ++calls;
    }
    EXPECT_EQ(calls, c.callsToPlay);
    EXPECT_EQ(w.nBannerCount, 0) << "play starts with the counter cleared";
  }
}

// ---- pause menu -------------------------------------------------------------------

TEST_F(PlayStatesTest, PauseMenuOffersRetryAndMapByModeAndClearedStage) {
  // The flags follow the rows of the menu, the last two being the retry and the map. Story play
  // needs a cleared stage and the switches for both. Challenge can offer the retry but not the
  // map. Free play and replay offer the retry with neither a clear nor a switch.
  const struct {
    const char* name;
    int playMode;
    int cleared;
    int switchesOn;
    std::vector<int> enabled;
  } cases[] = {
      {"story never cleared", 0, 0, 1, {1, 1, 0, 0}},
      {"story cleared", 0, 1, 1, {1, 1, 1, 1}},
      {"story cleared, switches off", 0, 1, 0, {1, 1, 0, 0}},
      {"challenge cleared", 1, 1, 1, {1, 1, 1, 0}},
      {"challenge never cleared", 1, 0, 1, {1, 1, 0, 0}},
      {"free play", 2, 0, 0, {1, 1, 1, 0}},
      {"replay", 3, 0, 0, {1, 1, 1, 0}},
  };
  g_SaveData.nStageNo = 3;
  g_SaveData.vecStageProgress.resize(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SceneManager.nPlayMode = c.playMode;
    g_SystemData.bStoryPauseRetry = g_SystemData.bStoryPauseToMap = c.switchesOn;
    g_SystemData.bChallengePauseRetry = c.switchesOn;
    // Story and challenge keep their cleared marks in separate lists, so each case writes both and
    // the mode decides which one counts.
    g_SaveData.vecStageFlags[3] = c.cleared;
    g_SaveData.vecStageProgress[2].bCleared = c.cleared;
    scene->BuildPauseCmds();
    std::vector<int> enabled;
    for (const cCmdEntry& e : scene->PauseCmds) enabled.push_back(e.bEnabled);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(scene->PauseCmds[0].strCaption, g_SystemData.SystemTexts()[19]);
  }
}

TEST_F(PlayStatesTest, ResumeAndCancelGoBackToTheSavedStateAndSubState) {
  const struct {
    const char* name;
    std::uint16_t button;
    int sound;
  } cases[] = {{"resume entry", 1, 1}, {"cancel key", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sound.requests.clear();
    // The saved pair, result and 1, differs from the pause pair set below, so the checks can tell
    // a real return from values that were never changed.
    scene->nSavedState = cGameScene::kStateResult;
    scene->nSavedSubState = 1;
    scene->nState = cGameScene::kStatePause;
    scene->nSubState = 0;
    scene->bKeyLock = 0;
    // Lets go of the button of the case before; a button still held would not count as a new
    // press.
    CheckedInput() = cInputState{};
    // The first call only opens the menu with the cursor on row 1; the second one acts on the
    // button.
    scene->PauseMenu();  // opens on the resume entry
    ASSERT_EQ(scene->nState, cGameScene::kStatePause);
    EXPECT_EQ(g_MenuCursor.Current().nRow, 1);
    CheckedInput().nButtonBits = c.button;
    scene->PauseMenu();
    EXPECT_EQ(scene->nState, cGameScene::kStateResult);
    EXPECT_EQ(scene->nSubState, 1);
    // The lock keeps the press that closed the menu from acting again in the state it returns to,
    // until the buttons are released.
    EXPECT_EQ(scene->bKeyLock, 1);
    EXPECT_EQ(SystemSounds(sound), std::vector<int>{c.sound});
  }
}

// ---- result and tally -------------------------------------------------------------

TEST_F(PlayStatesTest, AResultThatGoesOnByItselfLeavesWithoutAKey) {
  // With a result image the 51st call leaves. Without one the first call finishes the tally and
  // the second leaves.
  const struct {
    int resultImage;
    int leavingFrame;
  } cases[] = {{1, 51}, {0, 2}};
  g_Stage.bAutoResult = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resultImage);
    g_Stage.bResultImage = c.resultImage;
    scene->nState = cGameScene::kStateResult;
    scene->nSubState = 0;
    int frames = 0;
    while (scene->nState == cGameScene::kStateResult && frames < 300) {
      scene->Result();
      ++frames;
    }
    EXPECT_EQ(frames, c.leavingFrame);
    EXPECT_EQ(scene->nState, cGameScene::kStateLeave);
    EXPECT_EQ(g_SceneManager.nNextScene, 4) << "a single free-play file plays again";
  }
  EXPECT_TRUE(SystemSounds(sound).empty()) << "no decide sound without the key";
}

TEST_F(PlayStatesTest, TwoExtraLivesInOneTallyHoldTheScreenTwiceAndStopAt99) {
  // Every multiple of 1000 that the total passes is an extra life. The first takes the lives from
  // 98 to 99; the second adds nothing because of the limit, yet it still plays sound 15 and holds
  // the screen.
  g_SystemData.bExtendByScore = 1;
  g_SystemData.nExtendScore = 1000;
  g_SaveData.nTotalScore = 900;
  g_SaveData.nStageScore = 1200;  // 900 -> 2100 crosses 1000 and 2000
  g_SaveData.nLives = 98;
  scene->TallyStageClear();
  EXPECT_EQ(g_SaveData.nTotalScore, 2100);
  EXPECT_EQ(g_SaveData.nLives, 99);
  EXPECT_EQ(SystemSounds(sound), (std::vector<int>{15, 15}));
  // The hold polls the keys once a turn, so the poll count of 62 measures both holds together.
  EXPECT_EQ(keys.frame, 2 * 31) << "each hold draws 30 frames and ends on the 31st turn";
  EXPECT_EQ(scene->m_World.WaitRequest.nKind, cWaitRequest::kStageTally);
  EXPECT_EQ(g_PlayHold.bActive, 0);

  sound.requests.clear();
  g_SaveData.nLives = kInfiniteLives;
  // From 2100 the total goes on to 7100 and passes five more multiples, 3000 to 7000, but none of
  // them gives a life, a sound or a change to the infinite value.
  g_SaveData.nStageScore = 5000;
  scene->TallyStageClear();
  EXPECT_EQ(g_SaveData.nLives, kInfiniteLives);
  EXPECT_TRUE(SystemSounds(sound).empty()) << "infinite lives gain nothing";
}

TEST_F(PlayStatesTest, AStageEndRecordsTheResultsWhereTheRankingsCount) {
  // The score result is 900 + 1200 = 2100, and in an empty table it takes place 0. The editor's
  // test play gets the results but no places, and a run without rankings gets neither.
  const struct {
    const char* name;
    int modeFlag, testPlay, editor;
    std::vector<int> positions;
    std::vector<int> results;
  } cases[] = {
      {"a run with rankings", 1, 0, 0, {0, -1, -1, -1, -1}, {2100, 0, 0, 0, 0}},
      {"an editor's test play: results only", 0, 1, 1, {-1, -1, -1, -1, -1}, {2100, 0, 0, 0, 0}},
      {"a run without rankings", 0, 0, 0, {-1, -1, -1, -1, -1}, {7, 7, 7, 7, 7}},
  };
  // Only the score kind counts both for free play and for the stage.
  g_SystemData.vecModes[2].bRanking = 1;
  g_SystemData.vecModes[2].vecRankingKinds = {1, 1, 0, 0, 0};
  g_Stage.vecRankFlags = {1, 0, 1, 1, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sound.requests.clear();
    g_RankingData.Reset();
    g_SaveData.nTotalScore = 900;
    g_SaveData.nStageScore = 1200;
    // With these totals, the play time and the hero's HP and SP at 0, the other kinds come out as
    // 0 and the score stands alone.
    g_SaveData.nTimeLeftTotal = g_SaveData.nClearTimeTotal = g_SaveData.nHpLeftTotal = g_SaveData.nSpLeftTotal = 0;
    scene->m_World.nPlayTime = 0;
    scene->m_World.Hero().m_nHp = scene->m_World.Hero().m_nSp = 0;
    // 7 is a mark: where it is still there after EndStage, no results were written.
    scene->vResults.assign(kRankingKindCount, 7);
    g_SceneManager.nModeFlag = c.modeFlag;
    g_bTestPlay = c.testPlay;
    g_bStartedByEditor = c.editor;
    scene->EndStage();
    EXPECT_EQ(scene->vRankPos, c.positions);
    EXPECT_EQ(scene->vResults, c.results);
    EXPECT_EQ(scene->bHasRankPos, c.positions[0] != -1 ? 1 : 0);
    EXPECT_EQ(SystemSounds(sound), std::vector<int>{14});
  }
}

TEST_F(PlayStatesTest, DecideAfterANewRecordEntersTheNameShowsTheRankingThenLeaves) {
  SetAutomationAnswers({});
  g_OptionData.nNameEntryMode = 2;
  g_SceneManager.nModeFlag = 1;
  g_SaveData.strPlayerName = "abc";
  g_SaveData.strStageName = "s01.";
  const struct {
    const char* name;
    bool blocked;  // a folder where the ranking file goes: the write fails
    std::vector<int> sounds;
  } cases[] = {
      {"written: the entered sound", false, {16, 1}},
      {"not written: the box instead of the entered sound", true, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder.File("user_data/free"));
    // A folder that bears the ranking file's own name is in the way of writing that file. The tree
    // is removed first, so nothing of the case before remains.
    std::filesystem::create_directories(folder.File(c.blocked ? "user_data/free/s01.rkg" : "user_data/free"));
    g_RankingData.Reset();
    sound.requests.clear();
    keys.frame = 0;
    CheckedInput() = cInputState{};  // the latch of the case before let go
    scene->bNameEntered = 0;
    // Stands in for EndStage: a first place in the score ranking with 2100 points, and no name
    // entered yet.
    scene->bHasRankPos = 1;
    scene->vRankPos = {0, -1, -1, -1, -1};
    scene->vResults = {2100, 0, 0, 0, 0};
    g_Stage.bAutoResult = 0;
    g_Stage.bResultImage = 0;
    scene->nState = cGameScene::kStateResult;
    scene->nSubState = 0;
    scene->Result();          // no result image: the tally is done at once
    // The ranking display polls in a loop of its own inside the second Result call, so the key
    // that closes it has to be scripted beforehand.
    keys.decideFrames = {2};  // the ranking display's second frame
    PressDecide();
    // The text of the message box is looked for on stderr, so only the call that may open it is
    // captured.
    testing::internal::CaptureStderr();
    scene->Result();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene->nState, cGameScene::kStateLeave);
    EXPECT_EQ(keys.frame, 2) << "the ranking showed either way";
    EXPECT_EQ(SystemSounds(sound), c.sounds);
    // In C++20 a u8 literal is made of char8_t, from which a std::string cannot be built, hence
    // the cast.
    const std::string box =
        reinterpret_cast<const char*>(u8"MessageBox [エラー] user_data\\free\\s01.rkg の保存に失敗しました！");
    EXPECT_EQ(err.find(box) != std::string::npos, c.blocked) << err;
    EXPECT_EQ(scene->bNameEntered, 1);
    // The entry goes into the table in memory whether or not the file could be written. Reading
    // the file back below is what tells the two cases apart.
    const cRankEntry& first = g_RankingData.Table(0).vEntry[0];
    EXPECT_EQ(first.bUsed, 1);
    EXPECT_EQ(first.strPlayerName, "abc");
    EXPECT_EQ(first.nScore, 2100);
    cRankingData written;
    EXPECT_EQ(LoadRanking(written, 2, "s01.", 0, 0, 0), c.blocked ? 0 : 1);
  }
  // TearDown does not restore the options, so the test does it.
  g_OptionData = cOptionData();
}

// A test play records its results and their places although the run keeps
// no rankings: its result offers the F3 entry (the hint), and F3 enters
// nothing.
TEST_F(PlayStatesTest, ATestPlaysResultOffersF3AndF3EntersNoName) {
  g_SystemData.vecModes[2].bRanking = 1;
  g_SystemData.vecModes[2].vecRankingKinds = {1, 0, 0, 0, 0};
  g_Stage.vecRankFlags = {1, 0, 0, 0, 0};
  g_RankingData.Reset();
  g_OptionData.nNameEntryMode = 0;
  g_bTestPlay = 1;
  scene->EndStage();
  ASSERT_EQ(scene->vRankPos, (std::vector<int>{0, -1, -1, -1, -1})) << "the place the hint offers";
  g_Stage.bAutoResult = 0;
  g_Stage.bResultImage = 0;
  scene->nState = cGameScene::kStateResult;
  scene->nSubState = 0;
  // Drops the sound that EndStage asked for, or the check for silence below could not hold.
  sound.requests.clear();
  keys.held = {VK_F3};
  // The first call finishes the tally, and the next two run with F3 held. As decide is never
  // pressed, the scene stays in the result state.
  for (int frame = 0; frame < 3; ++frame) scene->Result();
  EXPECT_EQ(scene->bNameEntered, 0);
  EXPECT_TRUE(SystemSounds(sound).empty()) << "no entry sound";
  EXPECT_EQ(g_RankingData.Table(0).vEntry[0].bUsed, 0);
  EXPECT_EQ(scene->nState, cGameScene::kStateResult);
  g_OptionData = cOptionData();
}

// ---- the pause loop ------------------------------------------------------------------

TEST_F(PlayStatesTest, AKeyedMessageIgnoresTheKeyForTenFrames) {
  // The message ignores the tap on frame 5 and ends on the one on frame 12, while the effect ends
  // on the first. The second 12 in the message's row is its sound number and has nothing to do
  // with the frame.
  const struct {
    const char* name;
    int kind;
    int endFrame;
    int sound;
  } cases[] = {{"message", cWaitRequest::kMessage, 12, 12}, {"effect", cWaitRequest::kEffect, 5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keys.frame = 0;
    keys.decideFrames = {5, 12};  // two taps
    sound.requests.clear();
    // The loop leaves the lock set, and a locked button would not count in the next case.
    scene->bKeyLock = 0;
    scene->m_World.WaitRequest.Set(c.kind, 1, 0, 0);
    EXPECT_EQ(scene->PauseThreadProc(), 1);
    EXPECT_EQ(keys.frame, c.endFrame);
    EXPECT_EQ(SystemSounds(sound), std::vector<int>{c.sound});
    EXPECT_EQ(scene->bKeyLock, 1);
  }
}

DWORD fakeNow = 0;
// Each reading moves the clock on by 100 ms, so two seconds pass in about twenty readings without
// any real waiting.
DWORD FakeClock() { return fakeNow += 100; }
void CloseNow() { g_PlayHold.bClosing = 1; }

// The first loop is already running when the close request comes on frame 3, and it returns 1 once
// its time is up. The second finds the flag still set and returns 0 before it polls at all.
TEST_F(PlayStatesTest, ThePauseLoopGivesUpTwoSecondsAfterTheQuitRequest) {
  scene->m_World.WaitRequest.Set(cWaitRequest::kMessage, 1, 0, 0);
  SetMillisecondClockForTesting(FakeClock);
  keys.hookFrame = 3;
  keys.hook = CloseNow;
  EXPECT_EQ(scene->PauseThreadProc(), 1);
  EXPECT_EQ(keys.frame, 3) << "nothing is polled or drawn once closing";
  EXPECT_EQ(g_PlayHold.bActive, 0);

  keys.frame = 0;
  EXPECT_EQ(scene->PauseThreadProc(), 0) << "a loop started while closing ends at once";
  EXPECT_EQ(keys.frame, 0);
}

// ---- what comes next ------------------------------------------------------------------

class NextStageTest : public PlayStatesTest {
 protected:
  // Lays two numbered files of one series, run-1 and run-2, into the game folder. There is no
  // run-3, so the tests can ask for a next stage that exists and for one that does not.
  void SetUp() override {
    PlayStatesTest::SetUp();
    std::filesystem::create_directory(folder.File("data"));
    cStage stage = g_Stage;
    const std::int32_t version = DATA_VERSION;
    // A stage file is four bytes of version followed by the stage record. Both files get the same
    // bytes, because the tests tell them apart by name only.
    const std::string bytes = std::string(reinterpret_cast<const char*>(&version), 4) + Written(stage);
    WriteText(folder.File("data/run-1.lvl9_000"), bytes);
    WriteText(folder.File("data/run-2.lvl9_000"), bytes);
    // Puts the run into the series of run-1, which also turns bNumberedStage on.
    g_SaveData.SplitStageFileName("data\\run-1.lvl9", 0, 0, 0);
  }
};

TEST_F(NextStageTest, TheNextFileOfANumberedSeriesIsItsNewestNumberedVersion) {
  ASSERT_EQ(g_SaveData.bNumberedStage, 1);
  // With n = 2 the series name turns into data\run-2.lvl9, and the result is the file on disk with
  // its version suffix, _000. Where nNextStageNo is 0 there is no next file, although run-2
  // exists.
  const struct {
    const char* name;
    int numbered, nextStage;
    std::string nextName;
    int n;
    std::string expected;
  } cases[] = {
      {"the second file", 1, 2, "", 2, "data\\run-2.lvl9_000"},
      {"no third file", 1, 3, "", 3, ""},
      {"no next stage asked for", 1, 0, "", 2, ""},
      {"not a numbered series", 0, 2, "", 2, ""},
      {"a named file", 1, 1, "data\\run-1.", 1, "data\\run-1.lvl9_000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SaveData.bNumberedStage = c.numbered;
    scene->m_World.nNextStageNo = c.nextStage;
    scene->m_World.strNextStageName = c.nextName;
    // The mark shows that a failed search empties the name and does not leave the old one in it.
    std::string out = "unchanged";
    EXPECT_EQ(scene->MakeNextStageFileName(out, c.n), c.expected.empty() ? 0 : 1);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(scene->NoNextStage(c.n), c.expected.empty() ? 1 : 0);
  }
}

TEST_F(NextStageTest, OnlyAFreePlaysOwnSeriesGoesOnOutsideTheGameFolder) {
  OutsideFolder outside(folder);
  // The content is no stage record, which is enough here because the files are only looked for and
  // not loaded.
  for (const char* file : {"Evil-1.lvl9_000", "Evil-2.lvl9_000"}) WriteText(outside.File(file), "stage");
  // The four lists name the same ways out of the folder in the same order, so index i follows one
  // way through all of them.
  const auto series = outside.EscapingNames("Evil-1.lvl9");
  const auto commands = outside.EscapingNames("Evil-2.");
  const auto wanted = outside.EscapingNames("Evil-2.lvl9");  // either way
  const auto found = outside.EscapingNames("Evil-2.lvl9_000");
  const struct {
    const char* name;
    int menuType;
    bool byCommand;  // named by the stage-clear command, else the run's series
    bool taken;
  } cases[] = {
      {"free play: the player's own file's series", kFreePlay, false, true},
      {"a replay's series", kReplay, false, false},
      {"a story series", 0, false, false},
      {"a challenge series", 2, false, false},
      {"a stage's command in free play", kFreePlay, true, false},
      {"a stage's command in a story", 1, true, false},
  };
  for (std::size_t i = 0; i < series.size(); ++i) {
    SCOPED_TRACE(series[i].first);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Opening the report starts it over, so the lines read below belong to this case alone.
      ASSERT_TRUE(ReportOpen("Report_Game.txt"));
      g_SceneManager.nMenuType = c.menuType;
      // In a case by command the run itself stays in the game folder and only the named file lies
      // outside it; in the others the run's own series lies outside.
      g_SaveData.SplitStageFileName(c.byCommand ? "data\\run-1.lvl9" : series[i].second, 0, 0, 0);
      scene->m_World.nNextStageNo = 2;
      scene->m_World.strNextStageName = c.byCommand ? commands[i].second : "";
      std::string out = "unchanged";
      EXPECT_EQ(scene->MakeNextStageFileName(out, 2), c.taken ? 1 : 0);
      EXPECT_EQ(out, c.taken ? found[i].second : "");
      EXPECT_EQ(Lines(ReadText(folder.File("Report_Game.txt"))),
                c.taken ? std::vector<std::string>{} : std::vector<std::string>{RefusedNameLine(wanted[i].second)});
    }
  }
}

TEST_F(NextStageTest, AReplayFileNamingAStageOutsideTheGameFolderFindsNoNextStageThere) {
  OutsideFolder outside(folder);
  WriteText(outside.File("Evil-2.lvl9_000"), "stage");
  const std::string series = outside.EscapingNames("Evil-1.lvl9")[0].second;
  cSaveData progress;
  progress.SplitStageFileName(series, 0, 0, 0);
  // The series goes through a real replay file, so it reaches g_SaveData by way of the loaded
  // progress and is not set directly.
  ASSERT_EQ(SaveReplayFile(g_Replay1, "replay.rec9_815", g_Stage, g_StageSnapshot, progress), 1);
  ASSERT_EQ(LoadReplayFile(g_Replay1, "replay.rec9_815", g_Stage, g_StageSnapshot, g_SaveData), 1);
  ASSERT_EQ(g_SaveData.bNumberedStage, 1) << "the replay's progress names the series";
  // Opened after the load, so the report holds only what the search for the next stage writes.
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  g_SceneManager.nMenuType = kReplay;
  g_SceneManager.nModeFlag = 1;
  scene->m_World.nNextStageNo = 2;
  EXPECT_EQ(scene->NoNextStage(2), 1);
  EXPECT_EQ(Lines(ReadText(folder.File("Report_Game.txt"))),
            std::vector<std::string>{RefusedNameLine(outside.EscapingNames("Evil-2.lvl9")[0].second)});
  // TearDown of this fixture leaves the replay globals alone, so they are cleared here.
  g_ReplayPlayback = ReplayPlayback();
  g_Replay1.Reset();
}

TEST_F(NextStageTest, WhatFollowsAStageDependsOnTheKindOfRun) {
  g_SystemData.nChallengeStages = 3;
  // The result is the next scene: 4 plays, 0 is the title, 1 the map and 3 the stage select. A
  // series moves nStageNo to 2 only if the next file exists; run-3 does not, so that free play
  // ends at the title with the number still 1.
  const struct {
    const char* name;
    int menuType, numbered, nextStage;
    int result;
    int stageNo;
  } cases[] = {
      {"free play of one file: again", kFreePlay, 0, 0, 4, 1},
      {"free play series goes on", kFreePlay, 1, 2, 4, 2},
      {"free play series at its end: title", kFreePlay, 1, 3, 0, 1},
      {"replay: again", kReplay, 0, 0, 4, 1},
      {"story: back to the map", 0, 0, 0, 1, 1},
      {"story series goes on", 1, 1, 2, 4, 2},
      {"challenge: stage select", 2, 0, 0, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before bNumberedStage is set, because splitting this name turns the flag on
    // again.
    g_SaveData.SplitStageFileName("data\\run-1.lvl9", 0, 0, 0);
    g_SaveData.bNumberedStage = c.numbered;
    g_SaveData.nStageNo = 1;
    g_SaveData.nTotalScore = 700;
    g_SaveData.bStartPos = 1;
    g_SaveData.vecStageProgress.assign(3, cStageProgress{});
    g_SaveData.nChallengeStage = 1;
    g_SceneManager.nMenuType = c.menuType;
    scene->m_World.nNextStageNo = c.nextStage;
    scene->m_World.strNextStageName.clear();
    EXPECT_EQ(scene->StageResult(), c.result);
    EXPECT_EQ(g_SaveData.nStageNo, c.stageNo);
  }
  // The single free-play file starts without the stage-clear start request.
  g_SceneManager.nMenuType = kFreePlay;
  g_SaveData.bNumberedStage = 0;
  g_SaveData.bStartPos = 1;
  scene->StageResult();
  EXPECT_EQ(g_SaveData.bStartPos, 0);
}

TEST_F(NextStageTest, ClearingAStoryOrChallengeStageRecordsIt) {
  // Without a series the story goes back to the map, and the clear is noted under stage number 2
  // with the total of 700 as its best score.
  g_SaveData.bNumberedStage = 0;
  g_SaveData.nStageNo = 2;
  g_SaveData.nTotalScore = 700;
  g_SceneManager.nMenuType = 0;
  EXPECT_EQ(scene->StageResult(), 1);
  EXPECT_EQ(g_SaveData.vecStageFlags[2], 1);
  ASSERT_EQ(g_SaveData.vecClearRecords.size(), 1u);
  EXPECT_EQ(g_SaveData.vecClearRecords[0].nBestScore, 700);

  g_SystemData.nChallengeStages = 2;
  g_SaveData.vecStageProgress.assign(2, cStageProgress{});
  // The total follows the best scores. 700 beats 500, so the total rises by the difference of 200
  // to 700, and not by the whole new score.
  g_SaveData.vecStageProgress[1].nBestScore = 500;
  g_SaveData.nClearTotal = 500;
  // Index 1 is the second of two stages, so the step to 2 already reaches the limit of
  // nChallengeStages.
  g_SaveData.nChallengeStage = 1;
  g_SceneManager.nMenuType = 2;
  EXPECT_EQ(scene->StageResult(), 3);
  EXPECT_EQ(g_SaveData.vecStageProgress[1].bCleared, 1);
  EXPECT_EQ(g_SaveData.vecStageProgress[1].nBestScore, 700);
  EXPECT_EQ(g_SaveData.nClearTotal, 700);
  EXPECT_EQ(g_SaveData.nChallengeStage, 2) << "never above the number of challenge stages";
}

// ---- starting a play from a stage file ---------------------------------------------------

TEST_F(NextStageTest, APlayFromAStageFileStartsWithTheLivesOfItsKind) {
  // Free play starts with 5 lives and has 4 left, as the first try already takes one. The infinite
  // setting of the mode wins over the 5, and a test play has infinite lives even with that setting
  // off.
  const struct {
    const char* name;
    int testPlay, infinite;
    std::int32_t startLives, lives;
  } cases[] = {
      {"test play", 1, 0, kInfiniteLives, kInfiniteLives},
      {"free play", 0, 0, 5, 4},
      {"free play with infinite lives", 0, 1, kInfiniteLives, kInfiniteLives},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_bTestPlay = c.testPlay;
    g_SystemData.vecModeLives[2] = 5;
    g_SystemData.vecModeInfiniteLives[2] = c.infinite;
    // Stands for the score of an earlier play, so the 0 below shows that the start resets it.
    g_SaveData.nTotalScore = 123;
    ASSERT_EQ(StartPlayFromStageFile("data\\run-1.lvl9", 1), 1);
    EXPECT_EQ(g_SaveData.nStartLives, c.startLives);
    EXPECT_EQ(g_SaveData.nLives, c.lives);
    EXPECT_EQ(g_SaveData.nTotalScore, 0);
    EXPECT_EQ(g_SaveData.nStageNo, 1);
    // The series name keeps the folder and the dot but not the number, which goes into nStageNo.
    EXPECT_EQ(g_SaveData.strStageName, "data\\run.");
    EXPECT_EQ(g_SaveData.bNumberedStage, 1);
    EXPECT_EQ(g_strPlayStageFile, "data\\run-1.lvl9");
  }
  EXPECT_EQ(StartPlayFromStageFile("data\\missing.lvl9", 0), 0);
}

TEST_F(NextStageTest, ThePlayersOwnStageFileIsPlayedWhereverItIs) {
  OutsideFolder outside(folder);
  // A real copy of the stage is needed here, because starting a play loads the file.
  WriteText(outside.File("Own-1.lvl9_000"), ReadText(folder.File("data/run-1.lvl9_000")));
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  // With 0 the name already carries its version suffix; with 1 it does not, and the versioned file
  // has to be found. In both forms the number in Own-1 makes the run a series.
  for (int numbered : {0, 1}) {  // the open dialog's file, the editor's test play
    for (const auto& [how, name] : outside.EscapingNames(numbered ? "Own-1.lvl9" : "Own-1.lvl9_000")) {
      SCOPED_TRACE(how);
      EXPECT_EQ(StartPlayFromStageFile(name, numbered), 1);
      EXPECT_EQ(g_SaveData.bNumberedStage, 1);
    }
  }
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "") << "nothing refused";
}

}  // namespace
