// The game's stage sources name the game's own records, resources, clock and
// stage music.
#include "screens/stage_sources.h"

#include <gtest/gtest.h>

#include "core/process.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "platform/win/time.h"

namespace {

// The sources are mostly pointers, so the test compares addresses: a stage given copies would play
// on, but its changes would never reach the game's records. Two entries are functions, which are
// called to see what they read.
TEST(GameStageSources, PointAtTheGamesGlobals) {
  // The switch and the music number are process-wide, so their values are kept and put back at the
  // end.
  const std::int32_t savedSwitch = g_SystemData.bReplaySave;
  const int savedBgm = g_nStageBgm.load();
  g_SystemData.bReplaySave = 1;
  g_nStageBgm = 7;
  // A fixed clock makes the reading exact: 4321 can come only from the clock replaced here.
  SetMillisecondClockForTesting([]() -> DWORD { return 4321; });

  const StageSources s = GameStageSources();
  EXPECT_EQ(s.pStage, &g_Stage);
  EXPECT_EQ(s.pSnapshot, &g_StageSnapshot);
  EXPECT_EQ(s.pSave, &g_SaveData);
  EXPECT_EQ(s.pReplaySave1, &g_ReplaySave1);
  EXPECT_EQ(s.pReplaySave2, &g_ReplaySave2);
  EXPECT_EQ(s.pReplay1, &g_Replay1);
  EXPECT_EQ(s.pReplay2, &g_Replay2);
  EXPECT_EQ(s.pPlayback, &g_ReplayPlayback);
  EXPECT_EQ(s.pDatabase, &g_Database);
  EXPECT_EQ(s.pCommonPalette, &g_CommonPalette);
  EXPECT_EQ(s.bReplaySave, 1);
  EXPECT_EQ(s.bPlayback, 0) << "the play mode is the title's to set";
  EXPECT_EQ(s.bTestPlay, 0);
  ASSERT_NE(s.pClock, nullptr);
  EXPECT_EQ(s.pClock(), 4321u) << "the multimedia clock";
  ASSERT_NE(s.pStageBgm, nullptr);
  EXPECT_EQ(s.pStageBgm(), 7);
  // The sources are not made again after this change. A number copied when they were made would
  // still be 7.
  g_nStageBgm = 8;
  EXPECT_EQ(s.pStageBgm(), 8) << "read when asked, not when the sources were made";

  // Null takes the test clock out again, so later tests do not see a frozen time.
  SetMillisecondClockForTesting(nullptr);
  g_nStageBgm = savedBgm;
  g_SystemData.bReplaySave = savedSwitch;
}

}  // namespace
