// Flying characters among block characters: the three block modes, and
// the pushes of a mode-1 flyer by direction, by who moves away and by the
// nearest block character on each side.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/world/block_chara_fixture.h"
#include "world/block_chara.h"

namespace {

TEST_F(BlockChara, FlyingBlockModes) {
  struct Case {
    int mode;
    int result;
    double x1;
    bool touched;
  } cases[] = {{0, 0, 400, false}, {1, 0, 396, true}, {2, 2, 400, true}};
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    Fired().clear();
    AddBlock(9, 428, 490, 32, 64, -2, 0);
    walker = cChara();
    walker.bFlying = 1;
    walker.byBlockMode = static_cast<std::int8_t>(c.mode);
    Walker(400, 500, 400, 500);
    EXPECT_EQ(MoveCharacter(f.world, walker), c.result) << c.mode;
    EXPECT_EQ(walker.dX, c.x1) << c.mode;
    EXPECT_EQ(walker.m_bEdgeRight, c.touched ? 1 : 0) << c.mode;
    const std::vector<FiredTrigger> hit = {{1, kTrigHitBlockChara, -1, 0}};
    EXPECT_EQ(Fired(), c.touched ? hit : std::vector<FiredTrigger>{}) << c.mode;
  }
}

// B on the flyer's left moves away (left): unless the flyer follows it,
// the flyer is pushed out vertically instead of sideways.
TEST_F(BlockChara, FlyerLeftByItsPusherIsPushedOutOnTheOtherAxis) {
  struct Case {
    double vx;
    double x1, y1;
    int left, bottom;
  } cases[] = {{0, 400, 488, 0, 1}, {-1, 404, 500, 1, 0}};
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    AddBlock(9, 372, 520, 32, 40, -2, 0);
    walker = cChara();
    walker.bFlying = 1;
    walker.byBlockMode = 1;
    Walker(400, 500, 400, 500);
    walker.dVX = c.vx;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.vx;
    EXPECT_EQ(walker.dX, c.x1) << c.vx;
    EXPECT_EQ(walker.dY, c.y1) << c.vx;
    EXPECT_EQ(walker.m_bEdgeLeft, c.left) << c.vx;
    EXPECT_EQ(walker.m_bEdgeBottom, c.bottom) << c.vx;
  }
}

// Each of the four pushes of a mode-1 flyer (32 x 32 at 400, 500): a
// pusher moving away while the flyer does not follow hands the flyer to
// the push-out of the other axis; a followed pusher pushes.
TEST_F(BlockChara, FlyerPushesByDirectionAndWhoMovesAway) {
  struct Case {
    const char* name;
    double bx, by;
    int bw, bh;
    double bvx, bvy, vx, vy;
    double x1, y1;
    int left, right, top, bottom;
    bool horizontal;
  } cases[] = {
      {"push-right, left behind", 372, 520, 32, 40, -2, 0, 0, 0, 400, 488, 0, 0, 0, 1, true},
      {"push-right, followed", 372, 520, 32, 40, -2, 0, -1, 0, 404, 500, 1, 0, 0, 0, true},
      {"push-left, left behind", 428, 520, 32, 40, 2, 0, 0, 0, 400, 488, 0, 0, 0, 1, true},
      {"push-left, followed", 428, 520, 32, 40, 2, 0, 1, 0, 396, 500, 0, 1, 0, 0, true},
      {"push-down, left behind", 420, 470, 64, 40, 0, -2, 0, 0, 388, 500, 0, 1, 0, 0, false},
      {"push-down, followed", 420, 470, 64, 40, 0, -2, 0, -1, 400, 510, 0, 0, 1, 0, false},
      {"push-up, left behind", 420, 522, 64, 40, 0, 2, 0, 0, 388, 500, 0, 1, 0, 0, false},
      {"push-up, followed", 420, 522, 64, 40, 0, 2, 0, 1, 400, 490, 0, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    f.world.CharaList.clear();
    AddBlock(9, c.bx, c.by, c.bw, c.bh, c.bvx, c.bvy);
    walker = cChara();
    walker.bFlying = 1;
    walker.byBlockMode = 1;
    Walker(400, 500, 400, 500);
    walker.dVX = c.vx;
    walker.dVY = c.vy;
    walker.dAX = walker.dAY = 0.5;
    EXPECT_EQ(MoveCharacter(f.world, walker), 0) << c.name;
    EXPECT_EQ(walker.dX, c.x1) << c.name;
    EXPECT_EQ(walker.dY, c.y1) << c.name;
    EXPECT_EQ(walker.m_bEdgeLeft, c.left) << c.name;
    EXPECT_EQ(walker.m_bEdgeRight, c.right) << c.name;
    EXPECT_EQ(walker.m_bEdgeTop, c.top) << c.name;
    EXPECT_EQ(walker.m_bEdgeBottom, c.bottom) << c.name;
    EXPECT_EQ(walker.dAX, c.horizontal ? 0.0 : 0.5) << c.name;
    EXPECT_EQ(walker.dAY, c.horizontal ? 0.5 : 0.0) << c.name;
  }
}

TEST_F(BlockChara, FlyerIsPushedVerticallyByTheNearestOnEachSide) {
  struct Case {
    double y1, y2;  // tops of two 64 x 16 blocks
    double expect;
  } cases[] = {
      {490, 494, 510},  // both over the top edge: the lower bottom + 1
      {520, 524, 488},  // both under the bottom edge: the higher top - height
  };
  for (const Case& c : cases) {
    for (int order : {0, 1}) {
      f.world.CharaList.clear();
      AddBlock(8 + order, 400, c.y1, 64, 16);
      AddBlock(9 - order, 400, c.y2, 64, 16);
      walker = cChara();
      walker.bFlying = 1;
      walker.byBlockMode = 1;
      Walker(400, 500, 400, 500);
      walker.dAY = 1;
      EXPECT_EQ(MoveCharacter(f.world, walker), 0);
      EXPECT_EQ(walker.dY, c.expect) << c.y1 << order;
      EXPECT_EQ(walker.dAY, 0.0);
    }
  }
}

}  // namespace
