/*
 * Gathers the addresses of the game's global records into one StageSources value; the clock and
 * the stage music go in as functions, so they are read at each call.
 */
#include "screens/stage_sources.h"

#include <cstdint>

#include "core/process.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "platform/win/time.h"

namespace {

std::uint32_t MillisecondClock() { return timeGetTime(); }
int MainWindowStageBgm() { return g_nStageBgm.load(); }

}  // namespace

StageSources GameStageSources() {
  StageSources s;
  s.pStage = &g_Stage;
  s.pSnapshot = &g_StageSnapshot;
  s.pSave = &g_SaveData;
  s.pReplaySave1 = &g_ReplaySave1;
  s.pReplaySave2 = &g_ReplaySave2;
  s.pReplay1 = &g_Replay1;
  s.pReplay2 = &g_Replay2;
  s.pPlayback = &g_ReplayPlayback;
  s.pDatabase = &g_Database;
  s.pCommonPalette = &g_CommonPalette;
  // Copied by value, unlike the pointers, so a later change needs a new StageSources.
  s.bReplaySave = g_SystemData.bReplaySave;
  s.pClock = MillisecondClock;
  s.pStageBgm = MainWindowStageBgm;
  return s;
}
