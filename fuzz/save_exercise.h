// What the game does with a progress record it has read (a story slot or the
// challenge results), for the two save targets: every carried player taken
// back, the ranking cursor moved, the retry snapshot restored, a new round
// begun, and the record written and read back whole.
#pragma once

#include "data/chara_data.h"
#include "data/save_data.h"
#include "data/system_data.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// Every carry group carried, every other one cleared at a stage's end, and
// the default game's two challenge stages: the paths that index the lists
// read from the file.
inline void CarryEverything() {
  static const bool once = [] {
    g_SystemData.vecCarryFlags.assign(kCarryGroupCount, 1);
    g_SystemData.vecCarryResetFlags.assign(kCarryGroupCount, 0);
    for (int g = 0; g < kCarryGroupCount; g += 2) g_SystemData.vecCarryResetFlags[static_cast<std::size_t>(g)] = 1;
    g_SystemData.nChallengeStages = 2;
    return true;
  }();
  (void)once;
}

inline void ExerciseSave(cSaveData& save) {
  for (int player = -1; player <= kMaxCarriedPlayers; ++player) {
    cCharaData def;
    CarriedStageValues stage;
    save.ApplyCharaState(player, def, &stage);
    std::int32_t hp = 0;
    std::int32_t sp = 0;
    save.GetCarriedValues(player, hp, sp);
  }
  for (int mode = -1; mode <= 3; ++mode) save.NextEnabledIndex(mode, mode);
  save.RecountClearTotal();
  save.FindStageClear(save.strStageKey);
  save.RestoreSnapshot(0, 0, 0);
  save.ClearCarryFlags();
  save.StartNextRound();
  cSaveData copy(save);
  CheckReadsBackWhole(copy);
}

}  // namespace fuzz
