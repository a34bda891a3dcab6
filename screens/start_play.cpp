#include "screens/start_play.h"

#include "core/checked_access.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/world_map.h"

std::string g_strPlayStageFile;

namespace {

constexpr int kPlayModeStory = 0;
constexpr int kPlayModeFree = 2;
// The longest path the run keeps, as its fixed buffer did.
constexpr std::size_t kMaxStagePath = 259;

// The start lives of a play mode: infinite, or its own count with the
// first life already taken by the stage entry's reckoning.
void SetModeLives(cSaveData& save, int mode) {
  if (CheckedAt(g_SystemData.vecModeInfiniteLives, mode)) {
    save.nStartLives = save.nLives = kInfiniteLives;
    return;
  }
  save.nStartLives = CheckedAt(g_SystemData.vecModeLives, mode);
  save.nLives = save.nStartLives - 1;
}

}  // namespace

void ResetNewGame() {
  cSaveData& save = g_SaveData;
  save.ResetForNewGame();
  save.nMapX = g_WorldMap.nStartX;
  save.nMapY = g_WorldMap.nStartY;
  save.nStoryPass = 0;
  SetModeLives(save, kPlayModeStory);
}

int StartPlayFromStageFile(const std::string& path, int numbered) {
  // The path may be the remembered one itself: copy it before anything else.
  g_strPlayStageFile = path.substr(0, kMaxStagePath);
  cSaveData& save = g_SaveData;
  save.ResetForNewGame();
  // Every caller decides what a failure ends: the title goes on, the start
  // and the free play's next round close the program.
  if (!LoadStageForPlay(g_strPlayStageFile, numbered != 0, &g_StageSnapshot, BadStageFile::kKeepRunning)) return 0;
  save.nStageNo = 1;
  save.nPartNo = 1;
  if (g_bTestPlay)
    save.nStartLives = save.nLives = kInfiniteLives;
  else
    SetModeLives(save, kPlayModeFree);
  std::string name = g_strPlayStageFile;
  ToRelativePath(name);
  save.SplitStageFileName(name, 0, 0, 0);
  return 1;
}
