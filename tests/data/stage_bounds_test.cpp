// Stage files with values no real stage holds: each size, limit and colour
// loads held to its range, and a map size no map holds refuses the file
// (for play with the broken-stage message, and in a replay).
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/replay.h"
#include "data/stage.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/record_bytes.h"
#include "tests/support/stage_file_fixture.h"
#include "tests/support/stage_settings.h"
#include "tests/support/temp_folder.h"

namespace {

// Copies the four bytes as they lie in memory, low byte first on this platform; the explicit
// length keeps zero bytes, so 20 becomes 14 00 00 00 in hex.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// 30 x 20 blocks with a hero.
cStage HeroStage(std::int32_t width = 30) {
  cStage s;
  s.nWidth = width;
  s.nHeight = 20;
  // LoadStageForPlay refuses a stage without a hero, so the play tests need this entry; a plain
  // Load does not ask for one.
  s.vecCharas.push_back(MakeCharaDef("hero", 0));
  return s;
}

// Puts the version word in front of the hero stage's bytes, with the given settings stored in
// place of its own. An empty list gives an ordinary file that loads.
std::string StageFileWith(const std::vector<tStageSetting>& settings) {
  return Le32(DATA_VERSION) + StageBytesWith(HeroStage(), settings);
}

class StageBounds : public StageFileFixture {
 protected:
  // LoadStageForPlay fills both globals, so they go back to new stages here; a width of 30 left
  // behind would otherwise be seen by whichever test runs next.
  void TearDown() override {
    StageFileFixture::TearDown();
    g_Stage = cStage();
    g_StageSnapshot = cStage();
  }
};

// The bounds as numbers: 65536 for boxes and colours, 524288 for scroll limits, 16777216 for the
// extents. Each holds for both signs.
constexpr std::int32_t kMaxBox = 1 << 16;
constexpr std::int32_t kMaxLimit = 1 << 19;
constexpr std::int32_t kMaxExtent = 1 << 24;

struct BoundCase {
  // A pointer to the member lets one loop patch the setting in the file and read the same setting
  // back from the loaded stage.
  std::int32_t cStage::*member;
  std::int32_t stored;
  std::optional<std::int32_t> loaded;  // none: the file is refused
};

// The limits' upper ends follow from the 30 x 20 map: left stops at 30 - 20 = 10, right at 30 - 1
// = 29, top at 20 - 15 = 5 and bottom at 20 - 1 = 19. There is no matching lower end at 0, so -7
// stays -7.
TEST_F(StageBounds, EachValueLoadsHeldToItsRangeOrTheFileIsRefused) {
  const std::optional<std::int32_t> kRefused;
  std::vector<BoundCase> cases = {
      // The map size: 0 to the largest a map holds, else refused.
      {&cStage::nWidth, 0, 0},
      {&cStage::nWidth, kMaxStageBlocks, kMaxStageBlocks},
      {&cStage::nWidth, kMaxStageBlocks + 1, kRefused},
      {&cStage::nWidth, -1, kRefused},
      {&cStage::nWidth, INT_MIN, kRefused},
      {&cStage::nWidth, INT_MAX, kRefused},
      {&cStage::nHeight, kMaxStageBlocks, kMaxStageBlocks},
      {&cStage::nHeight, kMaxStageBlocks + 1, kRefused},
      {&cStage::nHeight, -1, kRefused},
      {&cStage::nHeight, INT_MIN, kRefused},
      // Scroll limits: held to +-2^19 blocks, then lowered into the map.
      {&cStage::nLimitLeft, INT_MIN, -kMaxLimit},
      {&cStage::nLimitLeft, -kMaxLimit, -kMaxLimit},
      {&cStage::nLimitLeft, -7, -7},
      {&cStage::nLimitLeft, INT_MAX, 10},
      {&cStage::nLimitRight, INT_MIN, -kMaxLimit},
      {&cStage::nLimitRight, INT_MAX, 29},
      {&cStage::nLimitTop, INT_MIN, -kMaxLimit},
      {&cStage::nLimitTop, INT_MAX, 5},
      {&cStage::nLimitBottom, INT_MIN, -kMaxLimit},
      {&cStage::nLimitBottom, INT_MAX, 19},
      // Around the edges of the box range.
      {&cStage::nPlayerHitW, kMaxBox, kMaxBox},
      {&cStage::nPlayerHitW, kMaxBox + 1, kMaxBox},
      {&cStage::nPlayerHitW, -kMaxBox - 1, -kMaxBox},
      {&cStage::nPlayerHitW, 1040, 1040},
      {&cStage::nPlayerBodyColour, 7, 7},
      {&cStage::nExtentX, 1085, 1085},
  };
  // Every box size, colour and extent at both ends of int32.
  const std::pair<std::int32_t cStage::*, std::int32_t> ranged[] = {
      {&cStage::nPlayerBodyW, kMaxBox},        {&cStage::nPlayerBodyH, kMaxBox},
      {&cStage::nPlayerFlyBodyW, kMaxBox},     {&cStage::nPlayerFlyBodyH, kMaxBox},
      {&cStage::nPlayerHitW, kMaxBox},         {&cStage::nPlayerHitH, kMaxBox},
      {&cStage::nPlayerFlyHitW, kMaxBox},      {&cStage::nPlayerFlyHitH, kMaxBox},
      {&cStage::nPlayerAttackW, kMaxBox},      {&cStage::nPlayerAttackH, kMaxBox},
      {&cStage::nPlayerPickupW, kMaxBox},      {&cStage::nPlayerPickupH, kMaxBox},
      {&cStage::nCharaBodyW, kMaxBox},         {&cStage::nCharaBodyH, kMaxBox},
      {&cStage::nCharaFlyBodyW, kMaxBox},      {&cStage::nCharaFlyBodyH, kMaxBox},
      {&cStage::nCharaHitW, kMaxBox},          {&cStage::nCharaHitH, kMaxBox},
      {&cStage::nCharaFlyHitW, kMaxBox},       {&cStage::nCharaFlyHitH, kMaxBox},
      {&cStage::nCharaAttackW, kMaxBox},       {&cStage::nCharaAttackH, kMaxBox},
      {&cStage::nItemBoxW, kMaxBox},           {&cStage::nItemBoxH, kMaxBox},
      {&cStage::nPlayerShotW, kMaxBox},        {&cStage::nPlayerShotH, kMaxBox},
      {&cStage::nCpuShotW, kMaxBox},           {&cStage::nCpuShotH, kMaxBox},
      {&cStage::nPlayerBodyColour, kMaxBox},   {&cStage::nPlayerHitColour, kMaxBox},
      {&cStage::nPlayerAttackColour, kMaxBox}, {&cStage::nPlayerPickupColour, kMaxBox},
      {&cStage::nExtentX, kMaxExtent},         {&cStage::nExtentY, kMaxExtent},
  };
  // Adds two cases per member, so INT_MAX must come back as the bound and INT_MIN as its negative:
  // nItemBoxW gives 65536 and -65536.
  for (const auto& [member, bound] : ranged) {
    cases.push_back({member, INT_MAX, bound});
    cases.push_back({member, INT_MIN, -bound});
  }

  // Width 44 differs from the 30 in the files, so a stage that a refused load had partly
  // overwritten would show. Each case starts from its own copy.
  const cStage kept = HeroStage(44);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const BoundCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": stored " + std::to_string(c.stored));
    WriteText(folder.File("v.lvl9"), StageFileWith({{c.member, c.stored}}));
    cStage live = kept;
    const bool loaded = live.Load("v.lvl9");
    EXPECT_EQ(loaded, c.loaded.has_value());
    // Both are tested because reading an empty optional is undefined; where they disagree, the
    // comparison above has already reported it.
    if (loaded && c.loaded) {
      EXPECT_EQ(live.*c.member, *c.loaded);
    } else if (!loaded) {
      EXPECT_EQ(live.nWidth, 44);  // a refused file changes nothing
    }
  }
}

TEST_F(StageBounds, NormalizeOfAStageNeverReadKeepsItsLimitsBounded) {
  // Built in memory, so no load refused its size.
  cStage s;
  // The size stays as set, but the limits are worked out from a size held to 0 up to
  // kMaxStageBlocks. Taking 20 directly from INT_MIN would overflow.
  s.nWidth = INT_MIN;
  s.nHeight = INT_MAX;
  s.nLimitLeft = INT_MAX;
  s.nLimitRight = INT_MAX;
  s.nLimitTop = INT_MAX;
  s.nLimitBottom = INT_MAX;
  s.Normalize();
  EXPECT_EQ(s.nWidth, INT_MIN);
  // The width counts as 0 here, so left is 0 - 20 and right is 0 - 1; the height counts as
  // kMaxStageBlocks, less 15 for the top and less 1 for the bottom.
  EXPECT_EQ(s.nLimitLeft, -20);
  EXPECT_EQ(s.nLimitRight, -1);
  EXPECT_EQ(s.nLimitTop, kMaxStageBlocks - 15);
  EXPECT_EQ(s.nLimitBottom, kMaxStageBlocks - 1);
}

TEST_F(StageBounds, AnImpossibleSizeIsABrokenStageForPlay) {
  WriteText(folder.File("good.lvl9"), StageFileWith({}));
  // A good load first puts width 30 into the live stage and the snapshot, which the checks below
  // use to see that a refused file replaced neither. The queue must be empty too, or a later
  // WM_CLOSE could be a leftover.
  ASSERT_TRUE(LoadStageForPlay("good.lvl9", false, &g_StageSnapshot));
  ASSERT_TRUE(TakePosted().empty());

  const tStageSetting sizes[] = {{&cStage::nWidth, -1}, {&cStage::nHeight, kMaxStageBlocks + 1}};
  for (const tStageSetting& size : sizes) {
    SCOPED_TRACE(size.second);
    WriteText(folder.File("huge.lvl9"), StageFileWith({size}));
    EXPECT_FALSE(LoadStageForPlay("huge.lvl9", false, &g_StageSnapshot));
    EXPECT_NE(Report().find("ステージファイル huge.lvl9 が破損しています！"), std::string::npos);
    // An impossible size is reported as a broken file, not with the general message for a failed
    // read, and it is the broken kind that posts WM_CLOSE.
    EXPECT_EQ(Report().find("huge.lvl9 の読み込みに失敗しました"), std::string::npos);
    EXPECT_EQ(TakePosted(), std::vector<UINT>{WM_CLOSE});
    EXPECT_EQ(g_Stage.nWidth, 30);
    EXPECT_EQ(g_StageSnapshot.nWidth, 30);
  }
}

TEST_F(StageBounds, AReplayWhoseStageSizeIsImpossibleIsRefused) {
  // The folder has to exist before the replay is saved into it.
  ASSERT_TRUE(CreateDirectoryTree("user_data\\rec9"));
  cStage play = HeroStage();
  cStage snapshot = play;
  snapshot.nWidth = INT_MIN;  // the settings written come from the snapshot
  // Saving succeeds with the impossible width, so it is the load below that has to refuse it.
  ASSERT_EQ(SaveReplayFile(cReplay(), "user_data\\rec9\\w.rec9_815", play, snapshot, cSaveData()), 1);

  cReplay log;
  cStage stage = HeroStage(44);
  cStage loadedSnapshot = HeroStage(44);
  cSaveData progress;
  // A result of 0 means refused, where saving gave 1 for success; both stages must keep their 44,
  // so nothing is handed over before the whole file has been accepted.
  EXPECT_EQ(LoadReplayFile(log, "user_data\\rec9\\w.rec9_815", stage, loadedSnapshot, progress), 0);
  EXPECT_EQ(stage.nWidth, 44);
  EXPECT_EQ(loadedSnapshot.nWidth, 44);
}

}  // namespace
