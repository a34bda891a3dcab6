// The play scene's states around the play frame: the stage-start banners,
// the pause menu, the end of a stage (tally, extra lives, rankings, result
// screen and the choice of what comes next), the continue question, game
// over and the closing fade; and the two hold loops that keep the screen
// alive on the game thread while a wait or the ranking display holds it.
#include "screens/game_scene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/checked_access.h"
#include "core/input_state.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/data_paths.h"
#include "data/option_data.h"
#include "data/ranking.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/draw_helpers.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/input/virtual_keys.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/time.h"
#include "screens/menu.h"
#include "screens/ranking_draw.h"
#include "screens/replay_hotkeys.h"
#include "screens/scene_types.h"
#include "screens/start_play.h"
#include "sound/se.h"
#include "sound/system_sounds.h"

namespace {

// Menu types and play modes of the scene manager.
constexpr int kMenuFreePlay = 3;
constexpr int kMenuReplay = 4;
constexpr int kStageExtension = 1;  // of the data extensions
enum PlayMode { kModeStory = 0, kModeChallenge = 1, kModeFree = 2 };

// Input bits of player 1.
constexpr std::uint16_t kButtonDecide = 1;
constexpr std::uint16_t kButtonCancel = 2;
constexpr std::uint16_t kButtonRankingKind = 8;

// Fixed surfaces and the places taken from them.
struct WordRect {
  int sx, sy, w, h, x, y;
};
constexpr WordRect kStageWord{0, 0, 128, 32, 256, 224};
constexpr WordRect kReplayWord{0, 32, 128, 32, 256, 224};
constexpr WordRect kStartWord{160, 0, 80, 32, 280, 224};
constexpr WordRect kResultWord{0, 64, 128, 32, 256, 192};
constexpr WordRect kGameOverWord{0, 96, 144, 32, 248, 224};
constexpr int kDigitCell = 32;
constexpr int kDigitStripY = 128;
constexpr int kStageNumberX = 384;
constexpr int kStageNumberY = 224;

// Every banner shows for this many calls less one.
constexpr int kBannerEnd = 80;
constexpr int kResultDone = 200;
constexpr int kResultSlideEnd = 100;
constexpr int kResultStep = 4;
constexpr int kResultStripe = 4;

constexpr int kMenuCentreX = 320;
constexpr int kMenuY = 272;
constexpr int kRowPitch = 16;
constexpr int kCursorSize = 16;
constexpr int kCursorSx = 64;
constexpr int kPauseEntries = 4;
enum PauseEntry { kPauseQuit = 0, kPauseResume = 1, kPauseRetry = 2, kPauseToMap = 3 };
constexpr int kPauseFirstText = 19;
constexpr int kContinueFirstText = 23;
constexpr int kContinueRows = 2;
constexpr int kRankingHintText = 28;
constexpr int kHintY = 456;
constexpr int kCharDots = 16;
constexpr int kRankingX = 184;
constexpr int kRankingY = 64;
constexpr int kResultTotalsX = 336;
constexpr int kResultTotalsY = 224;

constexpr int kMaxLives = 99;
constexpr int kTallyHoldFrames = 30;
constexpr int kBackgroundColour = 16;
// After the quit request the hold gives the close this long to take effect.
constexpr DWORD kClosingGraceMs = 2000;

cSaveData& Save() { return g_SaveData; }
cInputState& Player1() { return CheckedAt(g_Input, 0); }
int PlayMode() { return g_SceneManager.nPlayMode; }
bool RecordsRankings() { return g_SceneManager.nModeFlag != 0; }
bool EditorTestPlay() { return g_bStartedByEditor && g_bTestPlay; }
// Name-entry modes 0 and 1 register on F3, 2 and 3 on the decide key;
// 1 and 3 take the fixed name of the options.
bool RegistersOnF3() { return g_OptionData.nNameEntryMode == 0 || g_OptionData.nNameEntryMode == 1; }
bool FixedRankingName() { return g_OptionData.nNameEntryMode == 1 || g_OptionData.nNameEntryMode == 3; }

// The replay hot keys with the sounds of the scene's world.
int HotKeys(ISound& sound) {
  return CheckReplayHotKeys(PlayKeyHeld, [&sound](int number) { sound.PlaySystemSound(number); });
}

void DrawWord(const WordRect& r) { DDBlt(BackBuffer, r.x, r.y, r.w, r.h, g_SD[kSurfWord], r.sx, r.sy, kKeyed); }

void DrawMenuCursor() {
  const cMenuCursorPos& p = g_MenuCursor.Current();
  DDBlt(BackBuffer, p.nX, p.nY, kCursorSize, kCursorSize, g_SD[kSurfAccessory], kCursorSx, 0, kKeyed);
}

// Repeat and press-once on player 1; the cursor keys of this frame.
int MenuKeys() {
  cInputState& keys = Player1();
  keys.UpdateKeyRepeat();
  keys.LatchButtons(0);
  return keys.nDirBits;
}

// A ranking kind the play mode and the stage both keep.
bool RankingKindOn(int mode, int kind) {
  const std::vector<cSysModeEntry>& modes = g_SystemData.vecModes;
  if (mode < 0 || mode >= static_cast<int>(modes.size())) return false;
  const std::vector<std::uint8_t>& kinds = modes[static_cast<std::size_t>(mode)].vecRankingKinds;
  const std::vector<std::int32_t>& stage = g_Stage.vecRankFlags;
  return kind < static_cast<int>(kinds.size()) && kinds[static_cast<std::size_t>(kind)] &&
         kind < static_cast<int>(stage.size()) && stage[static_cast<std::size_t>(kind)];
}

// Whether the pause menu may retry (and go back to the map) in this mode.
bool StoryStageCleared() { return CheckedAt(Save().vecStageFlags, Save().nStageNo) != 0; }
bool ChallengeStageCleared() { return CheckedAt(Save().vecStageProgress, Save().nStageNo - 1).bCleared != 0; }

// The bClosing rule of the hold loops: the first turn that sees it starts
// the grace time, after which the loop gives up on its own.
class ClosingGrace {
 public:
  bool Expired() {
    const DWORD now = timeGetTime();
    if (!m_bStarted) {
      m_bStarted = true;
      m_dwStart = now;
    }
    return now - m_dwStart >= kClosingGraceMs;
  }

 private:
  bool m_bStarted = false;
  DWORD m_dwStart = 0;
};

// Marks a hold loop for the main window and starts its frozen draws from
// the same random state every time.
class HoldScope {
 public:
  explicit HoldScope(GameRandom& presentRng) {
    presentRng.Seed(1);
    g_PlayHold.bActive = 1;
  }
  ~HoldScope() { g_PlayHold.bActive = 0; }
  HoldScope(const HoldScope&) = delete;
  HoldScope& operator=(const HoldScope&) = delete;
};

// One turn of a hold loop before its drawing: false when the turn is to
// start again without drawing (inactive, closing), with `quit` set when the
// loop is to end.
bool HoldTurnBegins(ClosingGrace& grace, bool& quit) {
  if (g_PlayHold.bQuit) {
    quit = true;
    return false;
  }
  if (!g_bAppActive) {
    Sleep(1);
    return false;
  }
  if (g_PlayHold.bClosing) {
    quit = grace.Expired();
    Sleep(1);  // nothing is drawn while the close takes effect
    return false;
  }
  g_SceneManager.WaitFrame();
  if (!g_SceneManager.RestoreLostSurfaces()) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  return true;
}

// The wait request's part of a pause-loop turn; true when the wait is over.
bool WaitRequestEnds(cWaitRequest& request, const cInputState& keys, ISound& sound, int& keyLock) {
  if (request.nDelay > 0) {
    --request.nDelay;
    return false;
  }
  if (!request.nWaitKey) return --request.nFrames < 0;
  const bool pressed = (keys.HistoryValue(1, 0) & kButtonDecide) && !(keys.HistoryValue(1, 1) & kButtonDecide);
  if (!pressed) return false;
  sound.PlaySystemSound(request.nKind == cWaitRequest::kMessage ? kSoundMessageKey : kSoundDecide);
  keyLock = 1;
  return true;
}

}  // namespace

// ---- banner ---------------------------------------------------------------

void cGameScene::StartBanner() {
  DrawStill();
  World& w = m_World;
  if (!EditorTestPlay()) {
    if (g_SceneManager.nMenuType == kMenuReplay) {
      if (++w.nBannerCount < kBannerEnd) return DrawWord(kReplayWord);
    } else {
      if (g_Stage.bStageBanner && ++w.nBannerCount < kBannerEnd) {
        DrawWord(kStageWord);
        DDDrawNumber(BackBuffer, kStageNumberX, kStageNumberY, kDigitCell, kDigitCell, g_SD[kSurfWord], 0, kDigitStripY,
                     kKeyed, Save().nStageNo, 0, 0);
        return;
      }
      if (g_Stage.bSecondBanner && ++w.nStartBannerCount < kBannerEnd) return DrawWord(kStartWord);
    }
  }
  // A stage that failed to build has no hero; the close is on its way.
  if (w.Players.empty()) return;
  cPlayer& hero = w.Hero();
  hero.anime.SetAnime(hero.bFlying ? 2 : 0, 1);
  w.nBannerCount = 0;
  nState = kStatePlay;
}

// ---- the hold loops ---------------------------------------------------------

int cGameScene::PauseThreadProc() {
  if (g_PlayHold.bClosing) return 0;
  HoldScope hold(m_PresentRng);
  // The hold reads the keys into its own copy: the game's input stays as
  // the held frame left it.
  std::vector<cInputState> local = g_Input;
  cInputState& keys = CheckedAt(local, 0);
  keys.ClearHistory();
  keys.NormalizeRunLists();
  keys.ClearDirection();
  keys.ClearButtons();
  ClosingGrace grace;
  for (bool quit = false; !quit;) {
    if (!HoldTurnBegins(grace, quit)) continue;
    g_SceneManager.PollInput(local);
    keys.RecordHistory();
    keys.LatchButtons(0);
    if (HotKeys(m_World.Sound())) continue;
    if (WaitRequestEnds(m_World.WaitRequest, keys, m_World.Sound(), bKeyLock)) break;
    DrawStill();
    g_SceneManager.Present();
  }
  return 1;
}

int cGameScene::RankingThreadProc() {
  HoldScope hold(m_PresentRng);
  cSaveData& save = Save();
  const int mode = PlayMode();
  save.NextEnabledIndex(mode, 0);
  ClosingGrace grace;
  for (bool quit = false; !quit;) {
    if (!HoldTurnBegins(grace, quit)) continue;
    g_SceneManager.PollInput(g_Input);
    MenuKeys();
    const std::uint16_t buttons = Player1().nButtonBits;
    if (buttons & kButtonDecide) {
      m_World.Sound().PlaySystemSound(kSoundDecide);
      return 1;
    }
    if ((buttons & kButtonRankingKind) && g_SystemData.CountModeRankings(mode) >= 2) {
      m_World.Sound().PlaySystemSound(kSoundPage);
      save.NextEnabledIndex(mode, 1);
    }
    DrawStill();
    DrawRankingTable(g_RankingData, BackBuffer, kRankingX, kRankingY, save.nRankingKind,
                     CheckedAt(vRankPos, save.nRankingKind));
    g_SceneManager.Present();
  }
  return 0;
}

// ---- pause menu ---------------------------------------------------------------

void cGameScene::BuildPauseCmds() {
  const std::vector<std::string>& texts = g_SystemData.SystemTexts();
  PauseCmds.clear();
  for (int i = 0; i < kPauseEntries; ++i) PauseCmds.emplace_back(CheckedAt(texts, kPauseFirstText + i), 1);
  cCmdEntry& retry = PauseCmds[kPauseRetry];
  cCmdEntry& toMap = PauseCmds[kPauseToMap];
  switch (PlayMode()) {
    case kModeStory: {
      const bool cleared = StoryStageCleared();
      retry.bEnabled = g_SystemData.bStoryPauseRetry && cleared;
      toMap.bEnabled = g_SystemData.bStoryPauseToMap && cleared;
      break;
    }
    case kModeChallenge:
      retry.bEnabled = g_SystemData.bChallengePauseRetry && ChallengeStageCleared();
      toMap.bEnabled = 0;
      break;
    default: toMap.bEnabled = 0; break;
  }
}

void cGameScene::PauseMenu() {
  if (HotKeys(m_World.Sound())) return;
  BuildPauseCmds();
  if (nSubState == 0) {
    g_MenuCursor.Current().nRow = kPauseResume;
    nSubState = 1;
  }
  const int keys = MenuKeys();
  const int x = cCmd::GetCenterX(kMenuCentreX, PauseCmds);
  g_MenuCursor.MoveGrid(keys, x, kMenuY, 0, kRowPitch, 1, cCmd::CountEnabled(PauseCmds));
  PlayCursorSe(keys, 2, kSoundCursor);
  const std::uint16_t buttons = Player1().nButtonBits;
  if (buttons & kButtonDecide) return DecidePause(cCmd::GetCmdNum(g_MenuCursor.Current().nRow, PauseCmds));
  if (buttons & kButtonCancel) {
    m_World.Sound().PlaySystemSound(kSoundCancel);
    bKeyLock = 1;
    nState = nSavedState;
    nSubState = nSavedSubState;
    return;
  }
  DrawStill();
  cCmd::DrawList(BackBuffer, x, kMenuY, PauseCmds);
  DrawMenuCursor();
}

void cGameScene::DecidePause(int entry) {
  m_World.Sound().PlaySystemSound(kSoundDecide);
  cSaveData& save = Save();
  switch (entry) {
    case kPauseQuit:
      nState = kStateLeave;
      if (g_bTestPlay) {
        PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
      } else {
        g_SceneManager.nNextScene = kSceneTitle;
        g_MenuCursor.Current().nRow = g_SceneManager.nMenuType;
        nSubState = 0;
      }
      return;
    case kPauseResume:
      bKeyLock = 1;
      nState = nSavedState;
      nSubState = nSavedSubState;
      return;
    case kPauseRetry:
      bKeyLock = 1;
      save.RestoreSnapshot(1, PlayMode(), g_bTestPlay);
      m_World.SetStage(1, 0);
      nState = kStateBanner;
      nSubState = 0;
      return;
    case kPauseToMap:
      bKeyLock = 1;
      save.RestoreSnapshot(0, PlayMode(), g_bTestPlay);
      save.bMapEvent = 1;
      g_SceneManager.nNextScene = kSceneWorldMap;
      nSubState = 0;
      nState = kStateLeave;
      return;
    default: return;
  }
}

// ---- the end of a stage -----------------------------------------------------

void cGameScene::EndStage() {
  m_World.Sound().PlaySystemSound(kSoundStageEnd);
  TallyStageClear();
  bNameEntered = 0;
  bHasRankPos = 0;
  vRankPos.assign(kRankingKindCount, -1);
  if (!g_bTestPlay && !(RecordsRankings() && NoNextStage(m_World.nNextStageNo) == 1)) return;
  const cSaveData& save = Save();
  vResults = {save.nTotalScore, save.nTimeLeftTotal, save.nClearTimeTotal, save.nHpLeftTotal, save.nSpLeftTotal};
  if (g_bStartedByEditor) return;
  for (int k = 0; k < kRankingKindCount; ++k) {
    if (!RankingKindOn(PlayMode(), k)) continue;
    vRankPos[static_cast<std::size_t>(k)] = g_RankingData.Table(k).FindInsertPos(vResults[static_cast<std::size_t>(k)]);
    if (vRankPos[static_cast<std::size_t>(k)] != -1) bHasRankPos = 1;
  }
}

void cGameScene::TallyStageClear() {
  cSaveData& save = Save();
  World& w = m_World;
  const std::int32_t oldTotal = save.nTotalScore;
  save.nTotalScore += save.nStageScore;
  if (g_Stage.bTimeLimit) save.nTimeLeftTotal += w.nTimeLeft;
  save.nClearTimeTotal += w.nPlayTime;
  save.nHpLeftTotal += w.Hero().m_nHp;
  save.nSpLeftTotal += w.Hero().m_nSp;
  const std::int32_t step = g_SystemData.nExtendScore;
  if (save.nLives == kInfiniteLives || !g_SystemData.bExtendByScore || step == 0) return;
  const int lives = save.nTotalScore / step - oldTotal / step;
  for (int i = 0; i < lives; ++i) {
    save.nLives = std::min(save.nLives + 1, kMaxLives);
    w.Sound().PlaySystemSound(kSoundExtraLife);
    const cMessageText* popup = AddMessage(ExtraLifePopupArgs(w.Hero().nKey));
    w.WaitRequest.Set(cWaitRequest::kStageTally, 0, kTallyHoldFrames, 0);
    PauseThreadProc();
    RemoveMessage(popup);
    if (g_PlayHold.bClosing) {
      PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
      return;
    }
    while (!g_bAppActive) Sleep(1);
  }
}

void cGameScene::Result() {
  const bool byItself = g_Stage.bAutoResult != 0;
  if (!byItself) {
    if (IsPauseKeyDown()) {
      nSubState = 0;
      nState = kStatePause;
      return;
    }
    HotKeys(m_World.Sound());
    if (RegistersOnF3() && PlayKeyHeld(VK_F3)) EnterRankingName();
  }
  int& count = m_World.nBannerCount;
  if (nSubState == 0) {
    count = 0;
    nSubState = 1;
  } else if (nSubState != 1) {
    return;
  }
  MenuKeys();
  const bool decide = (Player1().nButtonBits & kButtonDecide) != 0;
  if (count >= kResultDone && (byItself || decide)) {
    if (!byItself) {
      if (bHasRankPos && !RegistersOnF3())
        EnterRankingName();
      else
        m_World.Sound().PlaySystemSound(kSoundDecide);
    }
    g_SceneManager.nNextScene = StageResult();
    count = 0;
    nSubState = 0;
    nState = kStateLeave;
    return;
  }
  DrawResultScreen(byItself);
}

void cGameScene::DrawResultScreen(bool byItself) {
  const bool anyPlace = std::any_of(vRankPos.begin(), vRankPos.end(), [](int p) { return p != -1; });
  if (!byItself && !bNameEntered && anyPlace && RegistersOnF3()) {
    DrawStill(0);
    const std::string& hint = CheckedAt(g_SystemData.SystemTexts(), kRankingHintText);
    g_Font[1].DrawText(BackBuffer, kMenuCentreX - CountChars(hint) * kCharDots / 2, kHintY, hint);
  } else {
    DrawStill();
  }
  int& count = m_World.nBannerCount;
  if (g_Stage.bResultImage) {
    count += kResultStep;
    const WordRect& r = kResultWord;
    if (count < kResultSlideEnd)
      DDStripeShiftBlt(BackBuffer, r.x, r.y, r.w, r.h, kResultStripe, kResultSlideEnd - count, g_SD[kSurfWord], r.sx,
                       r.sy, kKeyed, false);
    else
      DrawWord(r);
  } else {
    count = kResultDone;
  }
  if (count >= kResultDone && RecordsRankings() && !byItself)
    DrawResultTotals(BackBuffer, kResultTotalsX, kResultTotalsY, vRankPos);
}

void cGameScene::EnterRankingName() {
  if (!RecordsRankings() || !bHasRankPos || bNameEntered) return;
  cSaveData& save = Save();
  if (FixedRankingName()) {
    strRankName = g_OptionData.strRankingName;
  } else {
    strRankName = save.strPlayerName;
    // Without a window nobody would ever answer.
    if (g_hWnd) {
      g_bNameEntryDone = 0;
      SendMessageA(g_hWnd, WM_NAMEENTRY, 0, 0);
      while (!g_bNameEntryDone) Sleep(1);
    }
    save.strPlayerName = strRankName;
  }
  for (int k = 0; k < kRankingKindCount; ++k)
    if (CheckedAt(vRankPos, k) != -1) g_RankingData.Table(k).Insert(strRankName, CheckedAt(vResults, k));
  // A ranking whose file could not be written has shown its box instead of
  // the entered sound.
  const int mode = PlayMode();
  if (SaveRanking(g_RankingData, mode, save.strStageName, save.nLink1, save.nLink2, save.nLink3) ||
      !HasRankingFile(mode))
    m_World.Sound().PlaySystemSound(kSoundRankingEntered);
  bNameEntered = 1;
  RankingThreadProc();
  // A close asked for while the table showed ended the loop: ask again.
  if (g_PlayHold.bClosing) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
}

// ---- what comes next ---------------------------------------------------------

int cGameScene::MakeNextStageFileName(std::string& out, int n) {
  out.clear();
  const cSaveData& save = Save();
  if (!save.bNumberedStage || m_World.nNextStageNo == 0) return 0;
  // Both stored names end in a separator that the file name drops.
  const auto stem = [](const std::string& name) { return name.substr(0, name.empty() ? 0 : name.size() - 1); };
  const char* extension = g_DataExtensions[kStageExtension].c_str();
  const bool named = !m_World.strNextStageName.empty();
  std::string wanted;
  if (named)
    FormatString(wanted, "%s.%s", stem(m_World.strNextStageName).c_str(), extension);
  else
    FormatString(wanted, "%s-%d.%s", stem(save.strStageName).c_str(), n, extension);
  // Only a free play's series goes on beside the file the player chose; a
  // stage's command and every other run's stage name come from data files.
  const bool playersOwn = !named && g_SceneManager.nMenuType == kMenuFreePlay;
  std::string checked;
  if (!playersOwn && !ResourceGamePath(wanted, checked)) return 0;
  if (FindNewestNumberedStr(out, wanted, extension)) return 1;
  out.clear();
  return 0;
}

int cGameScene::NoNextStage(int n) {
  std::string file;
  return MakeNextStageFileName(file, n) ? 0 : 1;
}

int cGameScene::LoadNextStage() {
  cSaveData& save = Save();
  if (!save.bNumberedStage || m_World.nNextStageNo == 0) return 0;
  save.nStageNo = m_World.nNextStageNo;
  std::string file;
  return MakeNextStageFileName(file, save.nStageNo) && LoadStageForPlay(file, true, &g_StageSnapshot);
}

void cGameScene::StoreCarriedPlayers() {
  cSaveData& save = Save();
  for (int i = 0; i < static_cast<int>(m_World.Players.size()); ++i) {
    const cPlayer& p = m_World.Players[static_cast<std::size_t>(i)];
    save.StoreCharaState(i, p.m_Def, p.m_nHp, p.m_nSp, p.m_Effect.nEffect, p.m_Effect.nMode, p.m_Effect.bLoop,
                         m_World.nTimeLeft, save.nLives, g_nStageBgm);
  }
}

int cGameScene::StageResult() {
  cSaveData& save = Save();
  if (g_Stage.bStorePlayer) StoreCarriedPlayers();
  const std::int32_t stageNo = save.nStageNo;
  switch (g_SceneManager.nMenuType) {
    case 0:
    case 1:
      if (LoadNextStage()) {
        ResetReplayLogs();
        return kScenePlay;
      }
      return StoryStageResult(stageNo);
    case 2:
      if (LoadNextStage()) {
        ResetReplayLogs();
        return kScenePlay;
      }
      return ChallengeStageResult(stageNo);
    case kMenuFreePlay:
      if (!save.bNumberedStage || g_bTestPlay) {
        save.bStartPos = 0;
        return kScenePlay;
      }
      if (LoadNextStage()) {
        ClearStageTally(g_ReplaySave1);
        ClearStageTally(g_ReplaySave2);
        return kScenePlay;
      }
      save.nStageNo = stageNo;
      return kSceneTitle;
    case kMenuReplay: save.RestoreSnapshot(1, PlayMode(), g_bTestPlay); return kScenePlay;
    default: return kScenePlay;
  }
}

int cGameScene::StoryStageResult(std::int32_t stageNo) {
  cSaveData& save = Save();
  CheckedAt(save.vecStageFlags, stageNo) = 1;
  save.AddStageClear(save.strStageName, save.strStageKey, save.nLink1, save.nLink2, save.nLink3, save.nTotalScore);
  // The link's sixth setting is what follows its stage's clear.
  const int afterClear = save.nStageLink ? save.nStageLink->nSettingL6 : 0;
  if (afterClear == 1) save.StartNextRound();
  if (afterClear == 2) {
    g_MenuCursor.Current().nRow = g_SceneManager.nMenuType;
    return kSceneTitle;
  }
  save.nStageNo = stageNo;
  return kSceneWorldMap;
}

int cGameScene::ChallengeStageResult(std::int32_t stageNo) {
  cSaveData& save = Save();
  cStageProgress& progress = CheckedAt(save.vecStageProgress, stageNo - 1);
  progress.bCleared = 1;
  if (save.nTotalScore > progress.nBestScore) {
    save.nClearTotal += save.nTotalScore - progress.nBestScore;
    progress.nBestScore = save.nTotalScore;
  }
  const std::int32_t unlocked = std::min(stageNo + 1, g_SystemData.nChallengeStages);
  if (unlocked > save.nChallengeStage) save.nChallengeStage = unlocked;
  save.SaveChallenge();
  save.nStageNo = stageNo;
  return kSceneStageSelect;
}

// ---- continue, game over, leave ------------------------------------------------

void cGameScene::Continue() {
  if (HotKeys(m_World.Sound())) return;
  if (nSubState == 0) {
    g_MenuCursor.Current().nRow = 0;
    nSubState = 1;
  } else if (nSubState != 1) {
    return;
  }
  const int keys = MenuKeys();
  const int x = GetMenuCenterX(kMenuCentreX, kContinueFirstText, kContinueRows, true);
  g_MenuCursor.MoveGrid(keys, x, kMenuY, 0, kRowPitch, 1, kContinueRows);
  PlayCursorSe(keys, 2, kSoundCursor);
  if (Player1().nButtonBits & kButtonDecide) {
    m_World.Sound().PlaySystemSound(kSoundDecide);
    if (g_MenuCursor.Current().nRow == 0) {
      m_World.SetStage(1, 0);
      nState = kStateBanner;
    } else {
      Save().bMapEvent = 1;
      g_SceneManager.nNextScene = kSceneWorldMap;
      nSubState = 0;
      nState = kStateLeave;
    }
    return;
  }
  DrawStill();
  DrawMenuTexts(x, kMenuY, kContinueFirstText, kContinueRows, true);
  DrawMenuCursor();
}

void cGameScene::GameOver() {
  if (IsPauseKeyDown()) {
    nSubState = 0;
    nState = kStatePause;
    return;
  }
  if (HotKeys(m_World.Sound())) return;
  if (Player1().nButtonBits & kButtonDecide) {
    m_World.Sound().PlaySystemSound(kSoundDecide);
    nState = kStateLeave;
    g_SceneManager.nNextScene = kSceneTitle;
    return;
  }
  DrawStill();
  if (g_Stage.bGameOverImage) DrawWord(kGameOverWord);
}

void cGameScene::Leave() {
  if (!DDFadeOut(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) return;
  DDFillSurface(BackBuffer, kBackgroundColour);
  cSaveData& save = Save();
  // A single stage file plays again until the player quits it.
  if ((g_SceneManager.nMenuType == kMenuFreePlay && !save.bNumberedStage) || g_bTestPlay) {
    save.bNumberedStage = 0;
    if (!StartPlayFromStageFile(g_strPlayStageFile, 0)) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  }
  g_SceneManager.nFrameRate = 60;
  g_SceneManager.nScene = g_SceneManager.nNextScene;
  g_SceneManager.nPrevScene = kScenePlay;
  nState = -1;
}
