// Stage building: SetStage turns the stage in play into a running world in
// its fixed order of steps. The order matters for replays: keys, the seed
// and the start-of-stage flows must come out the same on every attempt.
#include <cstdint>
#include <vector>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/log.h"
#include "core/process.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "platform/win/message_queue.h"
#include "world/cell_size.h"
#include "world/damage.h"
#include "world/world.h"
#include "world/world_step.h"

namespace {

void AskToClose() { PostMessageA(g_hWnd, WM_CLOSE, 0, 0); }

bool RuleInForce(const cScreenOutRule& r) { return r.bLeft || r.bRight || r.bTop || r.bBottom; }

// Files a character under its group; a group outside 0..7 is reported as a
// bad index and filed nowhere.
void FileUnderGroup(World& w, cCharaBase& c) {
  if (static_cast<std::uint32_t>(c.nGroup) < w.m_CharaGroups.size()) {
    w.m_CharaGroups[static_cast<std::size_t>(c.nGroup)].push_back(&c);
    return;
  }
  constexpr int kStoredListSize = 12;
  ReportBadIndex(false, c.nGroup, static_cast<int>(w.m_CharaGroups.size()), kStoredListSize);
}

// Step 3b: the stage's settings as loaded; its definitions stay.
void ResetFromSnapshot(cStage& stage, const cStage& snapshot) {
  stage.CopyFrom(snapshot);
  stage.vecBgLayers = snapshot.vecBgLayers;
  stage.vecTexts = snapshot.vecTexts;
  stage.aRules = snapshot.aRules;
  stage.vecRankFlags = snapshot.vecRankFlags;
}

}  // namespace

std::vector<std::int32_t> BuildShotHitSteps(int subSteps, int checks) {
  if (subSteps <= 0) return {};
  // A step of one sub-step or less marks every entry; saying so at once
  // keeps a huge check count from looping that many times.
  if (checks == 0 || checks >= subSteps) return std::vector<std::int32_t>(static_cast<std::size_t>(subSteps), 1);
  std::vector<std::int32_t> steps(static_cast<std::size_t>(subSteps), 0);
  // A negative step stays on entry 0 until pos passes -1, which a huge
  // negative count would take billions of rounds to reach; nothing is added
  // at the end, as the count is below any number counted.
  if (checks < 0) {
    steps[0] = 1;
    return steps;
  }
  const double step = static_cast<double>(subSteps) / checks;
  double pos = 0.0;
  int counted = 0;
  // The index compares as unsigned, so a negative step ends at once.
  for (auto i = static_cast<std::uint32_t>(static_cast<std::int32_t>(pos)); i < static_cast<std::uint32_t>(subSteps);
       i = static_cast<std::uint32_t>(static_cast<std::int32_t>(pos))) {
    steps[i] = 1;
    ++counted;
    pos += step;
  }
  if (counted < checks) steps.back() = 1;
  return steps;
}

void ClearStageTally(cSaveData& save) {
  save.nTotalScore = 0;
  save.nClearTotal = 0;
  save.nTimeLeftTotal = 0;
  save.nClearTimeTotal = 0;
  save.nHpLeftTotal = 0;
}

cCharaList::iterator World::RemoveChara(cCharaList::iterator it) {
  it->UnlinkTargets();
  if (static_cast<std::uint32_t>(it->nGroup) < m_CharaGroups.size()) {
    std::list<cCharaBase*>& group = m_CharaGroups[static_cast<std::size_t>(it->nGroup)];
    for (auto ref = group.begin(); ref != group.end(); ++ref)
      if (*ref == &*it) {
        group.erase(ref);
        break;
      }
  }
  return CharaList.erase(it);
}

namespace {

// The steps of SetStage, each one function, in the order SetStage runs them.
class StageBuilder {
 public:
  StageBuilder(World& world, int bLoadStage, int bEnter)
      : w(world), src(world.m_Sources), m_bLoadStage(bLoadStage), m_bEnter(bEnter) {}

  void Run();

 private:
  World& w;
  const StageSources& src;
  int m_bLoadStage;
  int m_bEnter;

  cStage& Stage() { return *src.pStage; }
  cSaveData& Save() { return *src.pSave; }

  void EmptyWorld();
  void ReloadStage();
  void TakeSeed();
  void ApplyCarriedState();
  void RequestMusic();
  bool BuildPlayers();
  void PlaceCamera();
  void BuildCharasAndItems();
  void FileGroups();
  void ResetPlayState();
  void RunStartFlows();
  void CheckAfterStartFlow(cCharaList::iterator& it);
};

void StageBuilder::Run() {
  ErrorLogPrint("In SetStage bLoadStage = %d", m_bLoadStage);
  w.m_nFrame = 0;
  EmptyWorld();
  if (m_bLoadStage) ReloadStage();
  TakeSeed();
  w.m_Rng.Seed(static_cast<std::uint32_t>(w.m_nSeed));
  ApplyCarriedState();
  RequestMusic();
  w.m_nNextCharaKey = w.m_nNextItemKey = w.m_nNextShotKey = 0;
  Stage().SetGameSpeed(Stage().nHitLevel);
  w.SetupMotion(Stage());
  w.SetupAxes(Stage());
  w.SetupMap(Stage());
  if (w.MapCells.empty()) {
    // The map could not be built: the program closes with the world half built.
    ErrorBox("メモリ不足により、ステージの初期設定に失敗しました！");
    AskToClose();
    return;
  }
  if (!BuildPlayers()) return;
  PlaceCamera();
  w.m_StageVars.assign(World::kStageVars, 0);
  ErrorLogPrint("10");
  BuildCharasAndItems();
  FileGroups();
  w.Screens().ResetStagePresentation();
  w.WaitRequest = cWaitRequest{};
  w.m_ShotHitSteps = BuildShotHitSteps(w.m_nSubSteps, Stage().nContactChecks);
  ResetPlayState();
  if (src.bPlayback || src.bTestPlay) ClearStageTally(Save());
  Save().SaveSnapshot();
  w.Screens().ResetStageInput();
  for (cInputState& keys : w.m_InputStates) keys.NormalizeRunLists();
  // Every play starts the auto-scrolling layers from their origin.
  for (cBgLayer& layer : Stage().vecBgLayers) layer.dOffsetX = layer.dOffsetY = 0;
  w.Screens().ApplyStageDisplay(Stage());
  w.Hero().LinkTargets(nullptr);
  for (cChara& c : w.CharaList) c.LinkTargets(nullptr);
  RunStartFlows();
  w.m_bStatusBar = Stage().bStatusBar;
  w.Screens().FinishStageBuild();
  ErrorLogPrint("Out SetStage");
}

void StageBuilder::EmptyWorld() {
  w.m_ShotGroups.assign(World::kGroups, {});
  w.m_Shots.clear();
  // Shots go first, so the characters' references to them point at nothing
  // now; dropped before a character's unlinking could write through them.
  for (cPlayer& p : w.Players) p.m_ShotRefs.clear();
  for (cChara& c : w.CharaList) c.m_ShotRefs.clear();
  w.m_CharaGroups.assign(World::kGroups, {});
  w.CharaList.clear();
  w.ItemList.clear();
  w.m_UnrollTally = {};
  // Cell indexes of the old map mean nothing in the new one.
  w.m_VolleyCells.clear();
}

void StageBuilder::ReloadStage() {
  if (src.bPlayback) {
    // Playback rebuilds from the replay kept in memory, never from a file
    // that may have changed since it was loaded.
    const ReplayPlayback& kept = *src.pPlayback;
    if (kept.bLoaded) {
      src.pReplay1->CopyFrom(kept.log);
      Stage() = kept.stage;
      Save() = kept.progress;
    } else {
      ReportPrintBoth("replay to play back is not loaded");
      AskToClose();
    }
  }
  ResetFromSnapshot(Stage(), *src.pSnapshot);
}

void StageBuilder::TakeSeed() {
  if (src.bPlayback) {
    src.pReplay1->ZeroCursors();
    w.m_nSeed = src.pReplay1->nRandSeed;
  } else if (src.bReplaySave) {
    *src.pReplaySave2 = *src.pReplaySave1;
    *src.pReplaySave1 = Save();
    src.pReplay2->CopyFrom(*src.pReplay1);
    src.pReplay1->Reset();
    w.m_nSeed = static_cast<std::int32_t>(src.pClock ? src.pClock() : 0u);
    src.pReplay1->nRandSeed = w.m_nSeed;
  }
}

void StageBuilder::ApplyCarriedState() {
  if (!Stage().bTakeOverPlayer) return;
  const int hero = Stage().FindHero();
  if (Stage().vecCharas.empty()) return;  // BuildPlayers reports it
  Save().ApplyCharaState(0, CheckedAt(Stage().vecCharas, hero));
}

void StageBuilder::RequestMusic() {
  const int bgm = Stage().nMusic;
  const int cur = src.pStageBgm ? src.pStageBgm() : 0;
  const bool send = m_bEnter == 0 ? bgm != cur : !Stage().bMusicContinues || bgm != cur || bgm == 0;
  if (send) w.Sound().PlayDatabaseBgm(bgm, Stage().bMusicLoop);
}

bool StageBuilder::BuildPlayers() {
  w.m_nPlayers = 1;
  w.Players.clear();
  w.Players.resize(static_cast<std::size_t>(w.m_nPlayers));
  ErrorLogPrint("A");
  if (Stage().vecCharas.empty()) {
    ReportBadIndex(false, Stage().FindHero(), 0, cCharaData::kStoredSize);
    return false;
  }
  for (int j = 0; j < w.m_nPlayers; ++j) {
    cPlayer& player = w.Players[static_cast<std::size_t>(j)];
    cCharaData& place = CheckedAt(Stage().vecCharas, Stage().FindHero());
    const bool startPos = Save().bStartPos != 0;
    if (startPos) place.nFacing = static_cast<std::int8_t>(Save().nStartFacing);
    const int key = w.m_nNextCharaKey++;
    player.Setup(key, place, (place.nColumn + 10) * kCell + kHalfCell, (place.nRow + 10) * kCell + kHalfCell, nullptr,
                 Stage(), w.m_Inputs);
    if (startPos) {
      place.nColumn = static_cast<std::int16_t>(Save().nStartCol);
      place.nRow = static_cast<std::int16_t>(Save().nStartRow);
    }
    player.PlaceAtTile(place.nColumn, place.nRow);
    const double dx = place.CopyOffsetX(0, place.nFacing);
    const double dy = place.CopyOffsetY(0, place.nFacing);
    player.dX += dx;
    player.dX2 += dx;
    player.dY += dy;
    player.dY2 += dy;
    if (Stage().bTakeOverPlayer) Save().GetCarriedValues(j, player.m_nHp, player.m_nSp);
    player.anime.SetAnime(player.bFlying ? 2 : 0, 1);
  }
  ErrorLogPrint("B");
  return true;
}

void StageBuilder::PlaceCamera() {
  cPlayer& hero = w.Hero();
  w.ScrollX.dPos = hero.dX - 320 + hero.nHitW / 2;
  w.ScrollX.Clamp();
  w.ScrollY.dPos = hero.dY - 240 + hero.nHitH / 2;
  w.ScrollY.Clamp();
  hero.UpdateScreenRect();
  if (hero.m_Def.nViewRange != 0) w.Screens().RebuildViewMask(hero);
}

void StageBuilder::BuildCharasAndItems() {
  cStage& stage = Stage();
  std::vector<char> held(stage.vecItems.size(), 0);
  cItem scratch;
  for (const cCharaData& place : stage.vecCharas) {
    if (place.nOperator != 1) continue;
    if (place.nPlacement == -1 || stage.vecItems.empty()) {
      if (place.nPlacement != -1) ReportBadIndex(false, place.nPlacement, 0, cItemDef::kStoredSize);
      w.SpawnPlacedCharacter(place.nColumn, place.nRow, place, nullptr);
      continue;
    }
    cItemDef& itemPlace = CheckedAt(stage.vecItems, place.nPlacement);
    scratch.Setup(w.m_nNextItemKey++, itemPlace, 1, stage);
    w.SpawnPlacedCharacter(place.nColumn, place.nRow, place, &scratch);
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(place.nPlacement));
    if (index < held.size()) held[index] = 1;
  }
  for (std::size_t i = 0; i < stage.vecItems.size(); ++i)
    if (!held[i]) w.SpawnPlacedItem(stage.vecItems[i].nColumn, stage.vecItems[i].nRow, stage.vecItems[i]);
  ErrorLogPrint("11");
  ErrorLogPrint("12");
  ErrorLogPrint("C");
  ErrorLogPrint("D");
}

void StageBuilder::FileGroups() {
  FileUnderGroup(w, w.Hero());
  for (cChara& c : w.CharaList) FileUnderGroup(w, c);
  w.m_bOutRuleChara = RuleInForce(Stage().aRules[kRuleStageCharas]);
  w.m_bOutRuleBlockChara = RuleInForce(Stage().aRules[kRuleBlockCharas]);
  w.m_bOutRuleItem = RuleInForce(Stage().aRules[kRuleItems]);
}

void StageBuilder::ResetPlayState() {
  w.nStageEndRequest = 0;
  w.m_nSubStep = w.nTotalSubSteps = 0;
  w.nBannerCount = w.nStartBannerCount = 0;
  w.bNoTimeLimit = Stage().bTimeLimit ? 0 : 1;
  w.nTimeLeft = Stage().bTimeLimit ? Stage().nTimeLimit : 999;
  w.m_nTimeFrames = 0;
  w.nPlayFrames = w.nPlayTime = 0;
  w.m_StepFlags.assign(60, 0);
  w.nNextStageNo = 0;
  w.strNextStageName.clear();
  Save().nStageScore = 0;
}

void StageBuilder::CheckAfterStartFlow(cCharaList::iterator& it) {
  if (it->m_bVanish) {
    it = w.RemoveChara(it);
  } else if (it->m_nHp <= 0) {
    // Killed and removed whatever the death-handling switch says: nothing
    // has been drawn yet, so there is no death sequence to show.
    KillChara(w, *it);
    it = w.RemoveChara(it);
  } else {
    ++it;
  }
}

void StageBuilder::RunStartFlows() {
  const bool allFire = w.m_Compat.bCompat697 != 0;
  if (!allFire) UpdateAppearance(w);
  w.Hero().FireFlows(kTrigStageStart);
  for (auto it = w.CharaList.begin(); it != w.CharaList.end();) {
    if (!allFire && !it->bPresent) {
      ++it;
      continue;
    }
    it->FireFlows(kTrigStageStart);
    CheckAfterStartFlow(it);
  }
  UpdateAppearance(w);
}

}  // namespace

void World::SetStage(int bLoadStage, int bEnter) { StageBuilder(*this, bLoadStage, bEnter).Run(); }
