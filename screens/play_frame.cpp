// The play frame (state 2): the close and pause checks, player 1's keys
// from the keyboard or the replay, the simulation (StepFrame) and the
// picture; the new-run reset, the life counter and the end of player 1's
// death sequence.
#include <cstdint>

#include "core/checked_access.h"
#include "core/input_state.h"
#include "core/process.h"
#include "data/ranking.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "screens/replay_hotkeys.h"
#include "sound/system_sounds.h"
#include "world/world_step.h"

namespace {

constexpr int kMenuReplay = 4;
constexpr int kModeStory = 0;

bool PlayingBack() { return g_SceneManager.nMenuType == kMenuReplay; }

void RestoreProgress(int all) { g_SaveData.RestoreSnapshot(all, g_SceneManager.nPlayMode, g_bTestPlay); }

// The keys the player holds, after the key lock: a lock set while a button
// was held drops every button until all are released.
void ApplyKeyLock(cInputState& keys, int& keyLock) {
  if (keys.nButtonBits == 0)
    keyLock = 0;
  else if (keyLock)
    keys.ClearButtons();
}

}  // namespace

void cGameScene::PlayFrame() {
  if (g_PlayHold.bClosing) {
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  if (IsPauseKeyDown()) {
    nSubState = 0;
    nState = kStatePause;
    return;
  }
  if (CheckReplayHotKeys()) return;
  ++nFrameCounter;
  if (!TakeFrameInput()) return;
  const cInputState& keys = CheckedAt(g_Input, 0);
  // A frame that ended early keeps the previous picture.
  if (StepFrame(m_World, PlayerInput{keys.nDirBits, keys.nButtonBits}) != kStepGoOn) return;
  DrawFrame(1, 0, 1, 1);
  if (bDeathEndPending) EndDeathSequence();
}

bool cGameScene::TakeFrameInput() {
  cInputState& keys = CheckedAt(g_Input, 0);
  if (PlayingBack()) {
    keys.ClearDirection();
    keys.ClearButtons();
    tReplayWords words{};
    if (g_Replay1.Play(words)) {
      RestoreProgress(1);
      m_World.SetStage(1, 1);
      nState = kStateBanner;
      return false;
    }
    keys.nDirBits = words[0];
    keys.nButtonBits = words[1];
    keys.nDirCode = GetDirectionCode(keys.nDirBits);
    keys.RecordHistory();
    keys.UpdateRunLists();
    return true;
  }
  ApplyKeyLock(keys, bKeyLock);
  keys.RecordHistory();
  keys.UpdateRunLists();
  if (g_SystemData.bReplaySave) g_Replay1.Record({keys.nDirBits, keys.nButtonBits});
  return true;
}

int cGameScene::IsPauseKeyDown() {
  if (!PlayKeyHeld(kVirtualKeySpace)) return 0;
  m_StageSound.PlaySystemSound(kSoundMenuOpen);
  nSavedState = nState;
  nSavedSubState = nSubState;
  return 1;
}

void cGameScene::ResetGame() {
  cSaveData& save = g_SaveData;
  // The start assignment of the stage link the run was entered by.
  if (!PlayingBack() && save.nLink1 != 0) CheckedAt(save.vecCommonVars, save.nLink2) = save.nLink3;
  save.nLives = save.nStartLives;
  save.nStageScore = save.nTotalScore = 0;
  save.nTimeLeftTotal = save.nClearTimeTotal = save.nHpLeftTotal = save.nSpLeftTotal = 0;
  save.bStartPos = 0;
  for (cScrollAxis* axis : {&m_World.ScrollX, &m_World.ScrollY}) axis->dPos = axis->dSpeed = 0;
  nSubState = 0;
  m_World.nBannerCount = m_World.nStartBannerCount = 0;
  bKeyLock = 0;
  m_World.nTimeLeft = 0;
  bNameEntered = 0;
  MessageList.clear();
  if (!PlayingBack()) ResetReplayLogs();
  if (g_bTestPlay) save.nStageNo = 1;
  if (g_SceneManager.nModeFlag)
    LoadRanking(g_RankingData, g_SceneManager.nPlayMode, save.strStageName, save.nLink1, save.nLink2, save.nLink3);
}

int cGameScene::LoseLife(cSaveData& save) {
  if (g_bTestPlay || save.nLives == kInfiniteLives) return 1;
  if (save.nLives <= 0) return 0;
  --save.nLives;
  return 1;
}

void cGameScene::EndDeathSequence() {
  bDeathEndPending = 0;
  if (PlayingBack()) {
    RestoreProgress(1);
    m_World.SetStage(1, 1);
    nState = kStateBanner;
    return;
  }
  if (!LoseLife(g_SaveData)) {
    nState = kStateGameOver;
    return;
  }
  // A stage that takes the carried player state over forgets the groups
  // marked to reset on a retry.
  if (g_Stage.bTakeOverPlayer) g_SaveData.ClearCarryFlags();
  RestoreProgress(0);
  if (g_SceneManager.nPlayMode == kModeStory && g_SystemData.bStoryContinue) {
    nSubState = 0;
    nState = kStateContinue;
    return;
  }
  m_World.SetStage(1, 0);
  nState = kStateBanner;
}
