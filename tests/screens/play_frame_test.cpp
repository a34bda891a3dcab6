// The play frame around the simulation: the close request, the pause key,
// the key lock, replay recording and playback, the life counter and the end
// of player 1's death sequence.
#include <gtest/gtest.h>

#include <vector>

#include "data/replay.h"
#include "data/save_data.h"
#include "screens/game_scene.h"
#include "screens/replay_hotkeys.h"
#include "tests/screens/play_scene_fixture.h"

namespace {

// The close flag is looked at before the frame is played, so neither the scene's counter nor the
// world's moves.
TEST_F(PlaySceneTest, AClosingProgramIsAskedToCloseAgainAndNothingIsPlayed) {
  EnterAndPlay();
  g_PlayHold.bClosing = 1;
  PlayFrameWith(0, 0);
  EXPECT_TRUE(ClosePosted());
  EXPECT_EQ(scene->nFrameCounter, 0);
  EXPECT_EQ(scene->m_World.m_nFrame, 0);
}

// The play state and sub-state 7 are needed again on resume, so both are put aside while the live
// sub-state starts at 0 for the menu.
TEST_F(PlaySceneTest, ThePauseKeySavesTheStateAndSubStateForTheResume) {
  EnterAndPlay();
  scene->nSubState = 7;
  keys.held = {kVirtualKeySpace};
  PlayFrameWith(0, 0);
  EXPECT_EQ(scene->nState, cGameScene::kStatePause);
  EXPECT_EQ(scene->nSubState, 0);
  EXPECT_EQ(scene->nSavedState, cGameScene::kStatePlay);
  EXPECT_EQ(scene->nSavedSubState, 7);
  EXPECT_EQ(sent(), (std::vector<SentRequest>{{WM_PLAYSE, 4, 0}}));
  EXPECT_EQ(scene->nFrameCounter, 0) << "the paused frame does not play";
}

TEST_F(PlaySceneTest, AHeldButtonDoesNothingAfterTheKeyLockUntilAllAreReleased) {
  g_SystemData.bReplaySave = 1;
  EnterAndPlay();
  scene->bKeyLock = 1;
  // Button 1 is held under the lock, then 3 adds a second button, and both frames play as 0. The
  // frame with nothing held lifts the lock, so 2 counts again.
  const struct {
    std::uint16_t held;
    std::uint16_t played;
    int lock;
  } frames[] = {{1, 0, 1}, {3, 0, 1}, {0, 0, 0}, {2, 2, 0}};
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    PlayFrameWith(0, frames[i].held);
    EXPECT_EQ(g_Input[0].nButtonBits, frames[i].played) << "frame " << i;
    EXPECT_EQ(scene->m_World.m_Inputs[0].nButtonBits, frames[i].played) << "frame " << i;
    EXPECT_EQ(scene->bKeyLock, frames[i].lock) << "frame " << i;
  }
  EXPECT_EQ(scene->nFrameCounter, 4);
  EXPECT_EQ(g_Replay1.vButtonWord, (std::vector<std::uint16_t>{0, 2})) << "the log keeps the keys as played";
  // Equal words in a row are stored once with their length: three frames of 0, then one of 2.
  EXPECT_EQ(g_Replay1.vButtonRun, (std::vector<std::int32_t>{3, 1}));
}

// The log holds two frames. The third finds it used up, so the stage is rebuilt and goes back to
// its banner with the frame count at 0.
TEST_F(PlaySceneTest, AReplayThatRunsOutStartsTheStageOverAndPlaysOn) {
  cReplay log;
  log.Record({cInputState::kRight, 0});
  log.Record({cInputState::kLeft, 1});
  g_Replay1 = log;
  g_ReplayPlayback.bLoaded = 1;
  g_ReplayPlayback.log = log;
  g_ReplayPlayback.stage = g_Stage;
  g_ReplayPlayback.progress = g_SaveData;
  g_SceneManager.nMenuType = 4;
  EnterAndPlay();
  const std::uint16_t played[] = {cInputState::kRight, cInputState::kLeft};
  for (std::uint16_t bits : played) {
    PlayFrameWith(cInputState::kDown, 4);  // the keyboard is not read
    EXPECT_EQ(scene->m_World.m_Inputs[0].nDirBits, bits);
  }
  EXPECT_EQ(g_Input[0].nDirCode, 4) << "the keypad code of the played left";
  EXPECT_EQ(scene->m_World.m_nFrame, 2);
  PlayFrameWith(0, 0);
  EXPECT_EQ(scene->nState, cGameScene::kStateBanner);
  EXPECT_EQ(scene->m_World.m_nFrame, 0) << "the stage was built again";
  // Skips the banner, so the next frame shows which word the replay gives first.
  scene->nState = cGameScene::kStatePlay;
  PlayFrameWith(0, 0);
  EXPECT_EQ(scene->m_World.m_Inputs[0].nDirBits, cInputState::kRight) << "the replay plays from its start";
  EXPECT_FALSE(ClosePosted());
}

// The result says whether play may go on. The last life is still spent with result 1 and leaves 0;
// the next loss gives 0. Test play and infinite lives go on without losing any.
TEST(LoseLife, TakesALifeUnlessLivesAreInfiniteOrGone) {
  const struct {
    int testPlay;
    std::int32_t lives;
    int result;
    std::int32_t left;
  } cases[] = {{0, 3, 1, 2}, {0, 1, 1, 0}, {0, 0, 0, 0}, {0, kInfiniteLives, 1, kInfiniteLives}, {1, 0, 1, 0}};
  for (const auto& c : cases) {
    g_bTestPlay = c.testPlay;
    cSaveData save;
    save.nLives = c.lives;
    EXPECT_EQ(cGameScene::LoseLife(save), c.result) << c.lives << " lives, test play " << c.testPlay;
    EXPECT_EQ(save.nLives, c.left) << c.lives << " lives, test play " << c.testPlay;
  }
  // No fixture stands behind this test, so it puts the global back itself.
  g_bTestPlay = 0;
}

TEST_F(PlaySceneTest, TheEndOfADeathTakesALifeAndChoosesTheNextState) {
  EnterAndPlay();
  // The continue state needs play mode 0, the story setting and a life to spend. Mode 2 ignores
  // the setting, and with no lives left the game is over whatever it says.
  const struct {
    int playMode;
    int storyContinue;
    std::int32_t lives;
    int state;
    std::int32_t left;
  } cases[] = {
      {0, 0, 2, cGameScene::kStateBanner, 1},
      {0, 1, 2, cGameScene::kStateContinue, 1},
      {2, 1, 2, cGameScene::kStateBanner, 1},
      {0, 1, 0, cGameScene::kStateGameOver, 0},
      {0, 0, kInfiniteLives, cGameScene::kStateBanner, kInfiniteLives},
  };
  for (const auto& c : cases) {
    g_SceneManager.nPlayMode = c.playMode;
    g_SystemData.bStoryContinue = c.storyContinue;
    g_SaveData.nLives = c.lives;
    scene->nState = cGameScene::kStatePlay;
    // After a rebuild this one frame brings the world's count to 1, so a 0 at the end of the case
    // shows a new rebuild and a 1 shows none.
    PlayFrameWith(0, 0);
    g_SaveData.nTotalScore = 500;  // scored after the stage started
    scene->nSubState = 3;
    scene->bDeathEndPending = 1;
    {
      WorldScope current(scene->m_World);  // as inside the frame that drew the end
      scene->EndDeathSequence();
    }
    const std::string what = "mode " + std::to_string(c.playMode) + ", lives " + std::to_string(c.lives);
    EXPECT_EQ(scene->nState, c.state) << what;
    EXPECT_EQ(g_SaveData.nLives, c.left) << what;
    EXPECT_EQ(scene->bDeathEndPending, 0) << what;
    // Only the continue state starts its own steps from 0; the other changes leave the sub-state
    // alone.
    EXPECT_EQ(scene->nSubState, c.state == cGameScene::kStateContinue ? 0 : 3) << what;
    if (c.state == cGameScene::kStateGameOver) continue;
    EXPECT_EQ(g_SaveData.nTotalScore, 0) << what << ": the score as the stage started";
    EXPECT_EQ(scene->m_World.m_nFrame, c.state == cGameScene::kStateBanner ? 0 : 1) << what << ": rebuilt or not";
  }
}

}  // namespace
