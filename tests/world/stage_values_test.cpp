// Stage files with values no real stage holds, loaded through the stage
// reader and played: the bounds it puts on box sizes, colours and scroll
// limits keep the set-up, placement, physics and the view clamp of giant
// characters inside int32.
#include <climits>

#include "tests/support/record_bytes.h"
#include "tests/support/stage_settings.h"
#include "tests/world/world_step_fixture.h"

namespace {

constexpr int kScale = 127;         // the largest giant scale a definition holds
constexpr int kMaxBox = 1 << 16;    // what the reader holds a box size to
constexpr int kMaxLimit = 1 << 19;  // and a scroll limit

class StageValues : public WorldStep {
 protected:
  // The rows built as usual, then the stage the world enters is the one
  // read back from its file with `settings` in it; every character is a
  // giant of kScale.
  void BuildFromFile(const std::vector<std::string>& rows, const std::vector<tStageSetting>& settings,
                     int heroMoveMode = 0) {
    Build(rows);
    for (cCharaData& c : stage.vecCharas) {
      c.nGiantScale = kScale;
      if (c.nOperator == 0) c.nMoveMode = static_cast<std::int8_t>(heroMoveMode);
    }
    cStage read;
    ASSERT_TRUE(ReadAll(read, StageBytesWith(stage, settings), DATA_VERSION));
    stage = read;
    Install(world.m_Sources);
    world.SetStage(0, 1);
    ASSERT_FALSE(world.Players.empty());
  }
  // The frames' results, the hero walking right and jumping.
  std::vector<int> StepFrames(int frames) {
    PlayerInput keys;
    keys.nDirBits = PlayerInput::kRight;
    keys.nButtonBits = 1;
    std::vector<int> results;
    for (int f = 0; f < frames; ++f) results.push_back(StepFrame(world, keys));
    return results;
  }
};

TEST_F(StageValues, GiantsWithBoxesAtTheEndsOfInt32SetUpAndMove) {
  std::vector<tStageSetting> settings;
  for (auto member : {&cStage::nPlayerBodyW, &cStage::nPlayerBodyH, &cStage::nPlayerHitW, &cStage::nPlayerAttackW,
                      &cStage::nPlayerPickupH, &cStage::nCharaBodyW, &cStage::nCharaHitW, &cStage::nCharaAttackH,
                      &cStage::nItemBoxW, &cStage::nPlayerShotW})
    settings.push_back({member, INT_MAX});
  for (auto member : {&cStage::nPlayerHitH, &cStage::nPlayerAttackH, &cStage::nPlayerPickupW, &cStage::nCharaBodyH,
                      &cStage::nCharaHitH, &cStage::nCharaAttackW, &cStage::nItemBoxH, &cStage::nCpuShotH})
    settings.push_back({member, INT_MIN});
  for (auto member : {&cStage::nPlayerBodyColour, &cStage::nPlayerHitColour, &cStage::nPlayerAttackColour,
                      &cStage::nPlayerPickupColour})
    settings.push_back({member, INT_MAX});
  BuildFromFile(OpenRows("....C.....P....I...."), settings);
  EXPECT_EQ(StepFrames(5), std::vector<int>(5, kStepGoOn));

  const cPlayer& hero = world.Hero();
  // A body of 2^16 square on the cell bottom and a hit box of 2^16 by
  // -2^16 on the body's bottom, both times the scale.
  EXPECT_EQ(hero.nHitW, kScale * kMaxBox);
  EXPECT_EQ(hero.geom.nOffY, kScale * (32 - kMaxBox));
  EXPECT_EQ(hero.m_BodyBox.nOffY, kScale * 2 * kMaxBox);
  EXPECT_EQ(hero.m_BodyBox.nH, kScale * -kMaxBox);
  ASSERT_EQ(hero.m_Parts.size(), 4u);
  for (const PlayerPart& part : hero.m_Parts) EXPECT_EQ(part.nColour, 208 + 4 * kMaxBox) << part.nKind;
  // The walker and the item, giants far larger than the map, were set up
  // and placed, then dropped as outside the stage.
  EXPECT_TRUE(world.CharaList.empty());
  EXPECT_TRUE(world.ItemList.empty());
}

TEST_F(StageValues, AFlyingGiantInAnAutoScrollingViewWithLimitsAtTheEndsOfInt32) {
  std::vector<tStageSetting> settings = {
      {&cStage::bLimitLeft, 1},         {&cStage::bLimitRight, 1},           {&cStage::bLimitTop, 1},
      {&cStage::bLimitBottom, 1},       {&cStage::nLimitLeft, INT_MIN},      {&cStage::nLimitRight, INT_MAX},
      {&cStage::nLimitTop, INT_MIN},    {&cStage::nLimitBottom, INT_MAX},    {&cStage::bAutoScrollY, 1},
      {&cStage::nAutoScrollSpeedY, 10}, {&cStage::nPlayerFlyBodyH, INT_MIN}, {&cStage::nPlayerFlyHitH, INT_MAX},
  };
  BuildFromFile(OpenRows("..........P........."), settings, 1);
  EXPECT_EQ(StepFrames(5), std::vector<int>(5, kStepGoOn));

  // A limit far before the map lets the view go that far; one past the end
  // is lowered to the map's last column or row.
  EXPECT_EQ(world.ScrollX.nMin, 320 - kMaxLimit * 32);
  EXPECT_EQ(world.ScrollX.nMax, 320 + 20 * 32);
  EXPECT_EQ(world.ScrollY.nMin, 320 - kMaxLimit * 32);
  EXPECT_EQ(world.ScrollY.nMax, 320 + 15 * 32);
  const cPlayer& hero = world.Hero();
  EXPECT_EQ(hero.bFlying, 1);
  EXPECT_EQ(hero.nHitH, kScale * -kMaxBox);
}

}  // namespace
