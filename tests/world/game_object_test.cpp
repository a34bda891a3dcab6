// The game object root: binding, move modes, copies and which override a
// virtual slot reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/stage_grid.h"
#include "tests/support/world_fakes.h"
#include "world/game_object.h"

namespace {

// A step triplet reads as value, ticks, hold flag, and a negative first value is a control step.
// Animation 0 shows 5 for 6 ticks; animation 1 opens with a frame whose flag 1 makes it hold,
// followed by one that does not. Several tests below depend on exactly this difference.
std::vector<AnimeStepList> TwoAnimations() {
  return {{{5, 6, 0}, {kAnimeStepLoop, 0, 1}}, {{7, 6, 1}, {8, 6, 0}, {kAnimeStepLoop, 0, 1}}};
}

TEST(GameObjMoveMode, EachModeSetsFlyingAndBlockModeOthersChangeNothing) {
  struct Case {
    int mode;
    std::int32_t flying;
    std::int8_t blockMode;
  };
  // Starting from flying 1 / block mode 2, so that "unchanged" is visible.
  const Case cases[] = {{0, 0, 1}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 2}, {-1, 1, 2}, {99, 1, 2}};
  for (const Case& c : cases) {
    // A new object for each row keeps one mode's result from becoming the next row's starting
    // state.
    cGameObj obj;
    obj.bFlying = 1;
    obj.byBlockMode = 2;
    obj.SetMoveMode(c.mode);
    EXPECT_EQ(obj.bFlying, c.flying) << "mode " << c.mode;
    EXPECT_EQ(obj.byBlockMode, c.blockMode) << "mode " << c.mode;
  }
}

TEST(GameObjBind, SetsIdentityAndUnscaledSizesAndClearsMotion) {
  cGameObj obj;
  // Motion and flags are made non-zero first; otherwise the zero checks at the end would also pass
  // if Bind left these members alone.
  obj.dVX = 3;
  obj.dAY = 1;
  obj.bPresent = obj.bOnScreen = 1;
  obj.byAuxFlag = 1;
  // Behind the null table and the start animation come offsets 4 and 5, hit size 16 x 24, picture
  // size 32 x 30, facing 1, move mode 2 and clone 6. Mode 2 is what yields flying 1 with block
  // mode 1 below, as in the mode table above.
  obj.Bind(7, 1, 2, 3, 40, nullptr, 0, 4, 5, 16, 24, 32, 30, 1, 2, 6);
  EXPECT_EQ(obj.nKey, 7);
  EXPECT_EQ(obj.nCtrl, 1);
  EXPECT_EQ(obj.nPad, 2);
  EXPECT_EQ(obj.nGroup, 3);
  EXPECT_EQ(obj.nGraphic, 40);
  EXPECT_EQ(obj.nLife, cGameObj::kUnlimitedLife);
  EXPECT_EQ(obj.nClone, 6);
  EXPECT_EQ(obj.geom.nOffX, 4);
  EXPECT_EQ(obj.geom.nBaseOffX, 4);
  EXPECT_EQ(obj.geom.nOffY, 5);
  EXPECT_EQ(obj.nHitW, 16);
  EXPECT_EQ(obj.nBaseHitW, 16);
  EXPECT_EQ(obj.nHitH, 24);
  EXPECT_EQ(obj.geom.nRectW, 32);
  EXPECT_EQ(obj.geom.nBaseRectH, 30);
  EXPECT_EQ(obj.bFacingRight, 1);
  EXPECT_EQ(obj.bFlying, 1);
  EXPECT_EQ(obj.byBlockMode, 1);
  EXPECT_EQ(obj.dVX, 0.0);
  EXPECT_EQ(obj.dAY, 0.0);
  EXPECT_EQ(obj.bPresent, 0);
  EXPECT_EQ(obj.bOnScreen, 0);
  EXPECT_EQ(obj.byAuxFlag, 0);
}

TEST(GameObjBind, WithoutTableLeavesAnimationsEmptyWithTableStartsFirst) {
  cGameObj bare;
  // Start animation 1 is requested here too, but without a table there is nothing to start, so the
  // index stays 0.
  bare.Bind(0, 0, 0, 0, 0, nullptr, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0);
  EXPECT_TRUE(bare.anime.vecAnimes.empty());
  EXPECT_EQ(bare.anime.nAnime, 0);

  const std::vector<AnimeStepList> table = TwoAnimations();
  cGameObj animated;
  animated.Bind(0, 0, 0, 0, 0, &table, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(animated.anime.vecAnimes, table);
  EXPECT_EQ(animated.anime.nAnime, 1);
  EXPECT_EQ(animated.anime.nFrame, 0);
}

TEST(AnimePlayer, HoldFrameRefusesUnforcedChangesOnly) {
  cAnimePlayer player;
  player.Build(TwoAnimations());
  // The second argument forces the change, and the result 1 means that the requested animation is
  // now the current one.
  ASSERT_EQ(player.SetAnime(1, 1), 1);  // frame 0 of animation 1 holds
  EXPECT_EQ(player.SetAnime(0, 0), 0);
  EXPECT_EQ(player.nAnime, 1);
  // The frame still holds, yet this succeeds, because asking for the running animation changes
  // nothing and so needs no permission.
  EXPECT_EQ(player.ChangeAnime(1, 0), 1);  // already current
  player.nFrame = 1;                       // a frame that does not hold
  player.nTick = 3;
  EXPECT_EQ(player.SetAnime(0, 0), 1);
  EXPECT_EQ(player.nAnime, 0);
  // An accepted change starts the new animation from tick 0, so the 3 set above must be gone.
  EXPECT_EQ(player.nTick, 0);
}

// The values a player shows step by step, from a fresh start of animation 0.
std::vector<int> Values(const std::vector<AnimeStepList>& table, int steps) {
  cAnimePlayer player;
  player.Build(table);
  std::vector<int> values;
  // Step ticks before it reads, so the first value collected is the one after a tick, not the
  // initial picture.
  for (int i = 0; i < steps; ++i) values.push_back(player.Step());
  return values;
}

TEST(AnimePlayer, StepsThroughFramesAndTheirControlValues) {
  // Traced for "restart": tick 1 is below the first frame's 2, so 0 shows; tick 2 moves on to 1;
  // the next step uses up that single tick, meets the loop and shows 0 again. Control steps take
  // no time of their own, which is why "jump" already gives 6 on its first step.
  const struct {
    const char* name;
    std::vector<AnimeStepList> table;
    int steps;
    std::vector<int> want;
  } cases[] = {
      {"restart", {{{0, 2, 0}, {1, 1, 0}, {kAnimeStepLoop, 0, 0}}}, 6, {0, 1, 0, 0, 1, 0}},
      {"duration 0 lasts one step", {{{0, 0, 0}, {1, 0, 0}, {kAnimeStepLoop, 0, 0}}}, 4, {1, 0, 1, 0}},
      {"hold repeats the last picture", {{{3, 1, 0}, {4, 2, 0}, {kAnimeStepHold, 0, 0}}}, 6, {4, 4, 4, 4, 4, 4}},
      {"jump starts the other animation at once",
       {{{0, 1, 0}, {kAnimeStepJump, 2, 0}},
        {{9, 1, 0}, {kAnimeStepLoop, 0, 0}},
        {{6, 2, 0}, {7, 1, 0}, {kAnimeStepLoop, 0, 0}}},
       4,
       {6, 6, 7, 6}},
      {"finished", {{{0, 1, 0}, {kAnimeStepEnd, 0, 0}}}, 1, {kAnimeStepEnd}},
      {"a first triplet that is negative is the only frame", {{{kAnimeStepEnd, 0, 0}}}, 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Values(c.table, c.steps), c.want) << c.name;
  EXPECT_EQ(cAnimePlayer{}.GetValue(), 0);
  EXPECT_EQ(cAnimePlayer{}.Step(), 0) << "a player without animations";
  cAnimePlayer player;
  player.Build(TwoAnimations());
  EXPECT_EQ(player.GetValue(), 5);
  EXPECT_EQ(player.nTick, 0) << "reading does not tick";
}

TEST(GameObjCopy, CopyAndAssignKeepAnimationFrameTickAndEveryMember) {
  const std::vector<AnimeStepList> table = TwoAnimations();
  cGameObj source;
  source.Bind(3, 1, 0, 2, 9, &table, 1, 1, 2, 16, 24, 20, 28, 1, 3, 4);
  // Frame 1 and tick 5 differ from what Bind leaves behind, so a copy that restarted its animation
  // would be noticed.
  source.anime.nFrame = 1;
  source.anime.nTick = 5;
  source.dX = 400.25;
  source.dY2 = 500.5;
  source.nBlkX2 = 13;
  source.dFriction = 0.125;
  source.nAuxA = 11;
  source.nAuxD = 12;
  source.byAuxFlag = 1;
  source.geom.nScrX2 = 77;

  const cGameObj copy(source);
  cGameObj assigned;
  assigned.Assign(source);
  // Copy construction and Assign are separate ways to duplicate an object, and both must pass the
  // same checks.
  for (const cGameObj* c : {static_cast<const cGameObj*>(&copy), static_cast<const cGameObj*>(&assigned)}) {
    EXPECT_EQ(c->anime, source.anime);
    EXPECT_EQ(c->anime.nTick, 5);
    EXPECT_EQ(c->geom, source.geom);
    EXPECT_EQ(c->dX, 400.25);
    EXPECT_EQ(c->dY2, 500.5);
    EXPECT_EQ(c->nBlkX2, 13);
    EXPECT_EQ(c->dFriction, 0.125);
    EXPECT_EQ(c->nAuxA, 11);
    EXPECT_EQ(c->nAuxD, 12);
    EXPECT_EQ(c->byAuxFlag, 1);
    EXPECT_EQ(c->byBlockMode, 2);
    EXPECT_EQ(c->nClone, 4);
  }
}

// Records which slots the root's operations reach.
class SlotProbe : public cGameObj {
 public:
  // Each override appends its slot number, so the string shows the order of the calls as well as
  // their number.
  std::string calls;
  void ScaleRects(int scale) override { calls += "3(" + std::to_string(scale) + ")"; }
  int KeepFeetOnRescale(int n, int o) override {
    calls += "4(" + std::to_string(n) + std::to_string(o) + ")";
    return 0;
  }
  void UpdateHitBoxX() override { calls += "5"; }
  void UpdateHitBoxY() override { calls += "6"; }
};

TEST(GameObjSlots, GiantScaleRecentresThenKeepsFeetThenScalesRects) {
  WorldFixture f;
  cStage stage;
  ASSERT_TRUE(BuildGridStage(stage, {"....", "...."}, {}));
  f.Load(stage);
  SlotProbe obj;
  // Equal base and current widths mean that the object starts out unscaled, matching the old scale
  // 1 passed below.
  obj.nBaseHitW = obj.nHitW = 16;
  obj.dX = 400;
  obj.SetGiantScale(2, 1);
  // RecentreX's ClampX(2) refreshes box X (slot 5), then slots 4 and 3.
  EXPECT_EQ(obj.calls, "54(21)3(2)");
  obj.calls.clear();
  // Equal old and new scales must return before any slot is reached, or the object would be moved
  // for nothing.
  obj.SetGiantScale(2, 2);
  EXPECT_EQ(obj.calls, "");
  obj.ClampY(0);
  EXPECT_EQ(obj.calls, "6");
}

}  // namespace
