// The shot, sword and jump commands on a one-screen stage with the real
// engine: volleys by formation and by the command's budget, the sword's
// frames and its link to the owner, jump budgets and heights, and the
// command sound rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "data/command_labels.h"
#include "data/resource_records.h"
#include "flow/shot_commands.h"
#include "tests/flow/engine_fixture.h"
#include "tests/support/temp_folder.h"
#include "world/flow_run.h"
#include "world/shot.h"

namespace {

using namespace engine_test;

constexpr double kPi = 3.141592653589793;

cEdShot ShotBlock(int formation, int count, int speed) {
  cEdShot b;
  b.nFormation = static_cast<std::int8_t>(formation);
  b.nCount = static_cast<std::int8_t>(count);
  b.nSpeed = static_cast<std::int16_t>(speed);
  b.bMirrorAngle = 0;
  b.nBlockPass = 1;  // the floor under the actor stops no shot
  return b;
}

cFlowCommand BlockCmd(int kind, const cEdShot& block, int tenths) {
  cFlowCommand c;
  c.nKind = static_cast<std::int8_t>(kind);
  c.pShot = std::make_shared<cEdShot>(block);
  c.nDuration = static_cast<std::int16_t>(tenths);
  return c;
}

// ジャンプ of `hbl` half blocks (jump kind 0: the height is not held by a key).
cFlowCommand JumpCmd(int hbl, int tenths) {
  cFlowCommand c;
  c.nKind = kCmdJump;
  c.vecParams = {0, 0, hbl, 0, 0};
  c.nDuration = static_cast<std::int16_t>(tenths);
  return c;
}

cSwordFrame SwordFrame(int w, int h, int tenths) {
  cSwordFrame f;
  f.nWidth = w;
  f.nHeight = h;
  f.nDuration = tenths;
  return f;
}

class ShotCommands : public EngineTest {
 protected:
  // The actor runs the command once, then waits for the rest of the test.
  void BuildRunning(const cFlowCommand& command, int subSteps) {
    Build({Flow(0, {command, Wait(1000)})}, {}, subSteps);
  }
  void AddSwordType(std::vector<cSwordFrame> frames) {
    cSwordTypeDef t;
    t.vecFrames = std::move(frames);
    database.vecSwordTypes.push_back(std::move(t));
  }
  const cShot* OnlyShot() const { return world.m_Shots.size() == 1 ? &world.m_Shots.front() : nullptr; }
};

struct Point {
  double x, y;
};

// One volley at 5 dots a frame from the actor (facing left, screen
// rectangle (256, 224)-(287, 255), view at 320, 320), F = 2. After the
// first frame each shot has flown its first two sub-steps (pinned where it
// is); the next two frames move it 2 × its speed along its angle.
TEST_F(ShotCommands, VolleysByFormation) {
  const struct Case {
    const char* name;
    int formation, count, param0, clones, ref;
    std::vector<Point> first;
    std::vector<double> angles;  // degrees, 0 left, 90 up
    std::vector<double> speeds;  // dots a frame
  } cases[] = {
      // A line across the direction, a half block apart, centred on the actor.
      {"straight A", 0, 3, 0, 0, 0, {{556, 536}, {556, 552}, {556, 568}}, {0, 0, 0}, {5, 5, 5}},
      // The same line laid out from the bottom.
      {"straight B", 1, 3, 0, 0, 0, {{556, 560}, {556, 544}, {556, 528}}, {0, 0, 0}, {5, 5, 5}},
      // A fan 30 degrees apart around the direction, from one point.
      {"spread", 2, 3, 30, 0, 0, {{556.67, 554.5}, {556, 552}, {556.67, 549.5}}, {-30, 0, 30}, {5, 5, 5}},
      // Four ways from the actor's centre, the first along the direction.
      {"burst", 4, 4, 0, 0, 0, {{579, 552}, {584, 547}, {589, 552}, {584, 557}}, {0, 90, 180, 270}, {5, 5, 5, 5}},
      // Around the firer itself at two half blocks, each flying one way.
      {"surround", 5, 4, 2, 0, 2, {{611, 552}, {584, 579}, {558, 552}, {584, 526}}, {0, 90, 180, 270}, {5, 5, 5, 5}},
      // One shot per clone volley, each 1 dot a frame faster and 20 dots higher.
      {"clones", 0, 1, 0, 2, 0, {{556, 552}, {555, 532}, {554, 512}}, {0, 0, 0}, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cEdShot block = ShotBlock(c.formation, c.count, 50);
    block.nFormParam[0] = static_cast<std::int16_t>(c.param0);
    block.nCloneCount = static_cast<std::int8_t>(c.clones);
    block.nSpeedAdd = 10;
    block.nShiftYAdd = -20;
    block.nFormRef = static_cast<std::int8_t>(c.ref);
    BuildRunning(BlockCmd(kCmdShot, block, 0), 2);
    Step();
    ASSERT_EQ(world.m_Shots.size(), c.first.size());
    std::vector<Point> first;
    for (const cShot& s : world.m_Shots) first.push_back({s.dX, s.dY});
    Steps(2);
    std::size_t i = 0;
    for (const cShot& s : world.m_Shots) {
      const double a = c.angles[i] * kPi / 180;
      EXPECT_NEAR(first[i].x, c.first[i].x, 0.01) << i;
      EXPECT_NEAR(first[i].y, c.first[i].y, 0.01) << i;
      EXPECT_NEAR(s.dX - first[i].x, -2 * c.speeds[i] * std::cos(a), 1e-9) << i;
      EXPECT_NEAR(s.dY - first[i].y, -2 * c.speeds[i] * std::sin(a), 1e-9) << i;
      ++i;
    }
  }
}

// The frames in which volleys left: one in the command's first sub-step,
// then one every 6F sub-steps while its budget lasts.
TEST_F(ShotCommands, RefireEveryTenthOfASecondOverTheBudget) {
  const struct {
    int subSteps, tenths;
    std::vector<int> frames;
  } cases[] = {
      {1, 0, {1}},
      {1, 1, {1}},
      {1, 10, {1, 7, 13, 19, 25, 31, 37, 43, 49, 55}},
      {2, 1, {1}},                                      // 12 sub-steps: one volley
      {2, 10, {1, 7, 13, 19, 25, 31, 37, 43, 49, 55}},  // 12 sub-steps apart
      {3, 2, {1, 7}},                                   // sub-steps 1 and 19
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subSteps << " sub-steps, " << c.tenths << " tenths");
    BuildRunning(BlockCmd(kCmdShot, ShotBlock(0, 1, 0), c.tenths), c.subSteps);
    std::vector<int> frames;
    for (int frame = 1; frame <= 80; ++frame) {
      const std::int32_t before = world.m_nNextShotKey;
      Step();
      for (std::int32_t k = before; k < world.m_nNextShotKey; ++k) frames.push_back(frame);
    }
    EXPECT_EQ(frames, c.frames);
  }
}

// A flow that runs its shot command again fires again from the first
// sub-step: the 常時 flow (1/10 s of shot, 1/10 s of wait) restarts on the
// frame after it finished.
TEST_F(ShotCommands, ShotFiresAgainWhenItsFlowRunsAgain) {
  Build({Flow(0, {BlockCmd(kCmdShot, ShotBlock(0, 1, 0), 1), Wait(1)})});
  std::vector<int> frames;
  for (int frame = 1; frame <= 40; ++frame) {
    const std::int32_t before = world.m_nNextShotKey;
    Step();
    if (world.m_nNextShotKey != before) frames.push_back(frame);
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 13, 25, 37}));
}

// Without a shot block neither command does anything, not even its sound.
TEST_F(ShotCommands, ShotAndSwordWithoutABlockDoNothing) {
  AddSwordType({SwordFrame(20, 10, 3)});
  Build({Flow(0, {Wait(1000)})});
  sound.requests.clear();  // the stage's music
  for (const CmdExec exec : {ExecCmdShot, ExecCmdSword}) {
    cFlowCommand command;
    command.nKind = exec == ExecCmdShot ? kCmdShot : kCmdSword;
    command.nSound = 5;
    command.nSoundMode = 0;
    cFlowCmdRun run;
    run.pCmd = &command;
    exec(*engine, Actor(), run);
    EXPECT_EQ(run.nElapsed, 0);
  }
  EXPECT_TRUE(world.m_Shots.empty());
  EXPECT_TRUE(sound.requests.empty());
}

// A sword of two frames, 3 and 4 tenths (the command's time 7, as the data
// validation sums it), F = 1: made once, in the first sub-step, sized by
// each frame in turn (scaled by the block's giant scale, 0 read as 1).
// The world holds a frame for duration × 6F + 1 sub-steps and takes the
// sword out in the update after its last frame.
TEST_F(ShotCommands, SwordTakesEachFrameSizeForItsLife) {
  const struct { int scale, w0, h0, w1, h1; } cases[] = {{1, 20, 10, 40, 12}, {0, 20, 10, 40, 12}, {2, 40, 20, 80, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale);
    database.vecSwordTypes.clear();
    AddSwordType({SwordFrame(20, 10, 3), SwordFrame(40, 12, 4)});
    cEdShot block;
    block.nMoveType = 0;
    block.nGiantScale = static_cast<std::int8_t>(c.scale);
    BuildRunning(BlockCmd(kCmdSword, block, 7), 1);
    std::vector<std::pair<int, int>> sizes;
    for (int frame = 1; frame <= 50; ++frame) {
      Step();
      const cShot* s = OnlyShot();
      sizes.emplace_back(s ? s->nHitW : 0, s ? s->nHitH : 0);
      if (s) {
        EXPECT_EQ(s->bIsShot, 0);
      }
    }
    EXPECT_EQ(world.m_nNextShotKey, 1) << "one sword for the whole command";
    std::vector<std::pair<int, int>> expected(19, {c.w0, c.h0});
    expected.resize(43, {c.w1, c.h1});
    expected.resize(50, {0, 0});
    EXPECT_EQ(sizes, expected);
  }
}

TEST_F(ShotCommands, SwordIsLinkedToItsOwnerOnceAndHasNoTarget) {
  AddSwordType({SwordFrame(20, 10, 3)});
  cEdShot block;
  block.nTargetSlot = 0;
  BuildRunning(BlockCmd(kCmdSword, block, 3), 1);
  Actor().m_Targets[0] = &Hero();  // a shot would follow it; a sword has none
  Step();
  const cShot* sword = OnlyShot();
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->pTarget, nullptr);
  EXPECT_EQ(sword->pOwner, &Actor());
  const ShotRefPair owned{const_cast<cShot*>(sword), 4};
  EXPECT_EQ(std::count(Actor().m_ShotRefs.begin(), Actor().m_ShotRefs.end(), owned), 1);
  EXPECT_TRUE(Hero().m_ShotRefs.empty());
  Steps(30);
  EXPECT_TRUE(world.m_Shots.empty());
  EXPECT_TRUE(Actor().m_ShotRefs.empty()) << "the ended sword unlinks itself";
}

// A sword type without frames makes no sword; a number outside the
// database is reported and type 0 stands in.
TEST_F(ShotCommands, SwordTypeFaultsAreReported) {
  const struct {
    const char* name;
    bool framed;
    int type;
    const char* line;
    int swords;
  } cases[] = {
      {"no frames", false, 0, "err V[0] ( 0 , 60 )\n", 0},
      {"no such type", true, 5, "err V[5] ( 1 , 108 )\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    database.vecSwordTypes.clear();
    AddSwordType(c.framed ? std::vector<cSwordFrame>{SwordFrame(20, 10, 3)} : std::vector<cSwordFrame>{});
    cEdShot block;
    block.nMoveType = static_cast<std::int8_t>(c.type);
    BuildRunning(BlockCmd(kCmdSword, block, 3), 1);
    Steps(5);
    EXPECT_EQ(world.m_nNextShotKey, c.swords);
    EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), c.line) << "once, in the first sub-step only";
  }
}

// The installation's budget (the rise time, whatever the data said) and
// the apex: the jumper stands on the floor, waits 1/5 s and jumps; gravity
// 1 per frame, g = 1 / F² per sub-step; the stage's speed cap is lifted.
// The launch speed solves the stepped rise, so the apex is the height and a
// fraction of a dot.
// A flow that jumps again (its jump command started anew) jumps again:
// the mark a jump leaves on its run goes with every start.
TEST_F(ShotCommands, AJumpThatStartsAgainJumpsAgain) {
  Build({Flow(0, {JumpCmd(2, 0), Wait(5)})});
  world.m_dSpeedLimit = 1000;
  const double ground = Actor().dY;
  int takeOffs = 0;
  bool airborne = false;
  for (int frame = 0; frame < 120; ++frame) {
    Step();
    const bool up = Actor().dY < ground - 0.5;
    if (up && !airborne) ++takeOffs;
    airborne = up;
  }
  EXPECT_GE(takeOffs, 3) << "one jump per pass of the flow";
}

TEST_F(ShotCommands, JumpLastsItsRiseTimeAndReachesItsHeight) {
  const struct {
    bool hero;
    int subSteps, hbl, tenths, budget;
    double rise;
  } cases[] = {
      // v = (-1 - sqrt(513)) / 2 = -11.82; trunc(1 + 11.82) = 12 sub-steps,
      // 12 / 1 / 6 + 1 = 3 tenths.
      {false, 1, 4, 50, 18, 64.0723},
      // g = 0.25: v = -5.78; trunc(2 + 23.13) = 25; 25 / 2 / 6 + 1 = 3.
      {false, 2, 4, 50, 36, 64.2312},
      // v = (-1 - sqrt(257)) / 2 = -8.52; 9 sub-steps; 9 / 6 + 1 = 2.
      {false, 1, 2, 0, 12, 32.1249},
      // v = -1: gravity takes it all in the first sub-step; 1 tenth.
      {false, 1, 0, 9, 6, 0},
      // The hero's launch has the player factor 0.99 - 0.025 × gravity:
      // v = -11.41, still 12 sub-steps to the top, and a lower apex.
      {true, 1, 4, 50, 18, 59.5197},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.hero ? "hero " : "actor ") << c.subSteps << " sub-steps, " << c.hbl
                                    << " hbl");
    const std::vector<cFlow> jumping{Flow(0, {Wait(2), JumpCmd(c.hbl, c.tenths), Wait(1000)})};
    const std::vector<cFlow> idle{Flow(0, {Wait(1000)})};
    Build(c.hero ? idle : jumping, c.hero ? jumping : idle, c.subSteps);
    world.m_dSpeedLimit = 1000;
    cCharaBase& jumper = c.hero ? static_cast<cCharaBase&>(Hero()) : Actor();
    const cFlowCmdRun& jump = jumper.m_FlowRuns.at(0).vecCmdRuns.at(1);
    EXPECT_EQ(jump.nBudget, c.budget);
    EXPECT_EQ(jump.pCmd->nDuration, c.budget / 6 / c.subSteps);
    Steps(8);
    const double ground = jumper.dY;
    double top = ground;
    for (int frame = 0; frame < 60; ++frame) {
      Step();
      top = std::min(top, jumper.dY);
    }
    EXPECT_NEAR(ground - top, c.rise, 1e-4);
    EXPECT_EQ(jumper.m_bJumping, 0);
    EXPECT_EQ(jumper.m_FlowRuns.at(0).nCmdIndex, 2) << "the jump has ended";
  }
}

// The sound of a volley fired outside a flow: database sound 5 unless the
// command plays only on screen and the actor is off it; the hero always
// counts as on screen. The volley leaves either way.
TEST_F(ShotCommands, CommandSoundOnAndOffScreen) {
  const struct {
    bool hero;
    int onScreen, mode, sound;
    bool heard;
  } cases[] = {
      {false, 1, 1, 5, true}, {false, 0, 1, 5, false}, {false, 0, 0, 5, true},
      {true, 0, 1, 5, true},  {false, 1, 0, 0, false},
  };
  Build({Flow(0, {Wait(1000)})});
  cFlowCommand command = BlockCmd(kCmdShot, ShotBlock(0, 1, 0), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.hero ? "hero" : "actor") << " on screen " << c.onScreen << " mode " << c.mode
                                    << " sound " << c.sound);
    command.nSound = static_cast<std::int16_t>(c.sound);
    command.nSoundMode = static_cast<std::int8_t>(c.mode);
    cCharaBase& firer = c.hero ? static_cast<cCharaBase&>(Hero()) : Actor();
    firer.bOnScreen = c.onScreen;
    cFlowCmdRun run;
    run.pCmd = &command;
    sound.requests.clear();
    const std::int32_t before = world.m_nNextShotKey;
    ExecCmdShot(*engine, firer, run);
    EXPECT_EQ(world.m_nNextShotKey, before + 1);
    const std::vector<SoundRequest> heard{{SoundRequest::kDatabase, 5, 0}};
    EXPECT_EQ(sound.requests, c.heard ? heard : std::vector<SoundRequest>{});
  }
}

}  // namespace
