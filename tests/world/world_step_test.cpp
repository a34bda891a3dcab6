// The headless play frame: a scripted run repeats exactly and reacts to one
// key bit from its frame on, and the sub-step keeps its order of passes:
// the life timers, the first-sub-step-only removal of objects out of the area, the wake rules
// and the endings that stop the remaining sub-steps.
#include "core/timing.h"
#include "tests/world/world_step_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Scripted runs

// clang-format off
const std::vector<std::string> kRunRows = {
    "#......................................#",
    "#......................................#",
    "#.........C..........B......C..........#",
    "#.....#######.....................####.#",
    "#......................................#",
    "#..P......I.....C.........I......C.....#",
    "#...........................######.....#",
    "#.....I.......C...............C........#",
    "########################################",
};
// clang-format on

struct ScriptedRun : StageRecords {
  StepScreens screens;
  RecordingSound sound;
  World world{Sources()};
  ScriptedFlowEngine flow{world};
  WorldScope scope{world};
  std::size_t nMostShots = 0;

  ScriptedRun() {
    GridOptions o;
    o.nLevel = 2;
    o.legend.charas['C'] = Walker(1);
    cCharaData block = Walker(2);
    block.bBlockChara = 1;
    block.nMoveMode = 2;
    o.legend.charas['B'] = block;
    cItemDef item;
    item.nGraphic = 1;
    o.legend.items['I'] = item;
    std::string error;
    EXPECT_TRUE(BuildGridStage(stage, kRunRows, o, &error)) << error;
    GiveHeroFlows(stage, 50);
    stage.bTimeLimit = 1;
    stage.nTimeLimit = 300;
    Install(world.m_Sources);
    world.m_Services = WorldServices{&flow, &screens, &sound};
    world.m_nSeed = 12345;
    world.SetStage(0, 1);
  }

  // The scripted keys: walk right, stand, walk left, walk right again in
  // 45-frame phases, jump now and then, fire in bursts.
  static PlayerInput Keys(int frame) {
    PlayerInput in;
    static constexpr std::uint16_t kPhases[4] = {PlayerInput::kRight, 0, PlayerInput::kLeft, PlayerInput::kRight};
    in.nDirBits = kPhases[(frame / 45) % 4];
    if (frame % 70 < 6) in.nButtonBits |= 1;
    if (frame % 30 < 15) in.nButtonBits |= 2;
    return in;
  }

  // The hash after each frame; flipFrame's keys get flipBits toggled.
  std::vector<std::uint64_t> Run(int frames, int flipFrame = 0, std::uint16_t flipBits = 0) {
    std::vector<std::uint64_t> hashes;
    for (int f = 1; f <= frames; ++f) {
      PlayerInput in = Keys(f);
      if (f == flipFrame) in.nDirBits ^= flipBits;
      StepFrame(world, in);
      nMostShots = std::max(nMostShots, world.m_Shots.size());
      hashes.push_back(StateHash(world));
    }
    return hashes;
  }
};

constexpr int kFrames = 600;

TEST(WorldStepRun, ScriptedRunRepeatsFrameByFrame) {
  std::vector<std::uint64_t> first, second;
  double heroX = 0;
  std::uint32_t rng = 0;
  {
    ScriptedRun run;
    const double startX = run.world.Hero().dX;
    const std::uint32_t startRng = run.world.m_Rng.State();
    first = run.Run(kFrames);
    heroX = run.world.Hero().dX;
    rng = run.world.m_Rng.State();
    EXPECT_NE(heroX, startX) << "the hero walks by its keys";
    EXPECT_NE(rng, startRng) << "the walkers draw from the world's generator";
    EXPECT_EQ(run.world.m_nFrame, kFrames);
  }
  {
    ScriptedRun run;
    second = run.Run(kFrames);
    EXPECT_EQ(run.world.Hero().dX, heroX);
    EXPECT_EQ(run.world.m_Rng.State(), rng);
  }
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t f = 0; f < first.size(); ++f) ASSERT_EQ(first[f], second[f]) << "frame " << f + 1;
  EXPECT_GT(std::set<std::uint64_t>(first.begin(), first.end()).size(), first.size() * 9 / 10)
      << "the state changes from frame to frame";
}

TEST(WorldStepRun, OneKeyBitChangesTheStateFromItsFrameOn) {
  std::vector<std::uint64_t> plain, flipped;
  {
    ScriptedRun run;
    plain = run.Run(kFrames);
  }
  {
    ScriptedRun run;
    flipped = run.Run(kFrames, 300, PlayerInput::kLeft);
  }
  ASSERT_EQ(plain.size(), flipped.size());
  for (int f = 1; f < 300; ++f)
    ASSERT_EQ(plain[static_cast<std::size_t>(f - 1)], flipped[static_cast<std::size_t>(f - 1)]) << f;
  EXPECT_NE(plain[299], flipped[299]) << "frame 300 already differs";
  EXPECT_NE(plain.back(), flipped.back()) << "and the difference stays";
}

// The hashes this code gives at fixed frames: a change in the order of the
// arithmetic or of the passes fails here even where a run still repeats
// itself. A deliberate change of the simulation recomputes these.
TEST(WorldStepRun, ScriptedRunMatchesItsPinnedHashes) {
  const struct {
    int frame;
    std::uint64_t hash;
  } pinned[] = {
      {1, 0xa57f12b4b7718865ull},
      {150, 0x9f9e793f32f0e08cull},
      {300, 0xa5af7471f72a932cull},
      {kFrames, 0x0cdd914822694722ull},
  };
  ScriptedRun run;
  const std::vector<std::uint64_t> hashes = run.Run(kFrames);
  ASSERT_EQ(hashes.size(), static_cast<std::size_t>(kFrames));
  for (const auto& p : pinned) EXPECT_EQ(hashes[static_cast<std::size_t>(p.frame - 1)], p.hash) << "frame " << p.frame;
  EXPECT_EQ(run.world.nTimeLeft, 300 - kFrames / 60) << "the time limit counted every 60th frame";
}

// Needs the fire commands and the contact pass to be real.
TEST(WorldStepRun, ScriptedRunFiresShotsAndMakesContacts) {
  ScriptedRun run;
  run.Run(kFrames);
  EXPECT_GT(run.flow.nShotsFired, 0);
  EXPECT_GT(run.nMostShots, 0u) << "FireShot makes shots that the shot pass moves";
  EXPECT_GT(run.flow.aFired[kTrigHitShot] + run.flow.aFired[kTrigHitChara], 0) << "shots and bodies meet";
  EXPECT_GT(run.flow.aFired[kTrigHitBlock], 0) << "walls and floors are met";
}

// ---------------------------------------------------------------------------
// The hero under scripted keys: walking, a key jump, an item taken

// A floor with the hero at column 2 and an item at column 4; the hero's one
// flow holds a key jump (two half blocks, sound 5) on button 1, and the
// item runs two commands when taken. The jump meets the speed limit of 6
// dots per sub-step at once, so its heights are whole dots.
struct KeyStage : StageRecords {
  StepScreens screens;
  RecordingSound sound;
  World world{Sources()};
  ScriptedFlowEngine flow{world};
  WorldScope scope{world};

  static constexpr int kJumpSound = 5;
  static constexpr int kItemSound = 3;

  KeyStage() {
    std::vector<std::string> rows(15, std::string(20, '.'));
    rows[7] = "..P.I...............";
    rows[8] = std::string(20, '#');
    GridOptions o;
    cItemDef item;
    item.nGraphic = 1;
    item.nSound = kItemSound;
    for (auto [kind, param] : {std::pair{7, 3}, std::pair{20, 9}}) {
      cFlowCommand command;
      command.nFamily = 1;
      command.nKind = static_cast<std::int8_t>(kind);
      command.vecParams = {param};
      item.vecCommands.push_back(command);
    }
    o.legend.items['I'] = item;
    std::string error;
    EXPECT_TRUE(BuildGridStage(stage, rows, o, &error)) << error;
    for (cCharaData& c : stage.vecCharas)
      if (c.nOperator == 0) {
        c.vecFlows.push_back(ScriptedJumpFlow(2, kJumpSound));
        c.nMaxHP = 10;
      }
    Install(world.m_Sources);
    world.m_Services = WorldServices{&flow, &screens, &sound};
    world.SetStage(0, 1);
  }

  int DatabaseSounds(int number) const {
    return static_cast<int>(
        std::count(sound.requests.begin(), sound.requests.end(), SoundRequest{SoundRequest::kDatabase, number, 0}));
  }
};

TEST(WorldStepKeys, WalkingRightTakesTheItemOnItsFrame) {
  KeyStage s;
  cPlayer& hero = s.world.Hero();
  const double x0 = hero.dX;
  const double y0 = hero.dY;
  EXPECT_EQ(y0, 552.0) << "24 dots tall on the floor at dot 576";
  ASSERT_EQ(s.world.ItemList.size(), 1u);
  ASSERT_EQ(s.world.ItemList.front().dX, 450.5);
  PlayerInput right;
  right.nDirBits = PlayerInput::kRight;
  for (int f = 1; f <= 20; ++f) {
    SCOPED_TRACE(f);
    ASSERT_EQ(StepFrame(s.world, right), kStepGoOn);
    EXPECT_EQ(hero.dX, x0 + 2.5 * f);
    EXPECT_EQ(hero.dY, y0);
    // The 16-dot pickup box from the whole-dot left edge first reaches the
    // item's left edge 450.5 at x 437.5.
    EXPECT_EQ(s.world.ItemList.size(), f < 18 ? 1u : 0u);
    EXPECT_EQ(s.flow.itemCommands.size(), f < 18 ? 0u : 2u);
  }
  const std::vector<ItemCommandRun> expected = {{18, hero.nKey, 7, 3}, {18, hero.nKey, 20, 9}};
  EXPECT_EQ(s.flow.itemCommands, expected) << "the item's commands in their order, once";
  EXPECT_EQ(s.DatabaseSounds(KeyStage::kItemSound), 1);
  for (int f = 21; f <= 23; ++f) StepFrame(s.world, PlayerInput{});
  EXPECT_EQ(hero.dX, x0 + 50.0) << "no key, no walk";
  EXPECT_EQ(s.DatabaseSounds(KeyStage::kJumpSound), 0);
}

TEST(WorldStepKeys, Button1JumpsThroughTheJumpCommand) {
  struct Frame {
    bool pressed;
    double y;
    int jumps;  // the jump command's sound so far
  };
  // clang-format off
  const std::vector<Frame> frames = {
      // The first frame lands the hero that the stage start left falling.
      {false, 552, 0},
      // A press jumps at once; held, the whole rise and the fall to the floor.
      {true, 546, 1}, {true, 541, 1}, {true, 537, 1}, {true, 534, 1}, {true, 532, 1}, {true, 531, 1},
      {true, 531, 1}, {true, 532, 1}, {true, 534, 1}, {true, 537, 1}, {true, 541, 1}, {true, 546, 1},
      {true, 552, 1},
      // Landed with the key still held: no second jump until it is let go.
      {true, 552, 1}, {true, 552, 1}, {false, 552, 1},
      // A short press: letting go while rising cuts the speed -5 to -1.5.
      {true, 546, 2}, {true, 541, 2}, {false, 540.5, 2}, {false, 541, 2},
      // Pressed again in the air: no jump.
      {true, 542.5, 2}, {true, 545, 2},
  };
  // clang-format on
  KeyStage s;
  cPlayer& hero = s.world.Hero();
  const double x0 = hero.dX;
  ASSERT_EQ(hero.dY, 552.0);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i + 1);
    PlayerInput in;
    if (frames[i].pressed) in.nButtonBits = 1;
    ASSERT_EQ(StepFrame(s.world, in), kStepGoOn);
    EXPECT_EQ(hero.dY, frames[i].y);
    EXPECT_EQ(hero.dX, x0);
    EXPECT_EQ(s.DatabaseSounds(KeyStage::kJumpSound), frames[i].jumps);
  }
}

// ---------------------------------------------------------------------------
// Sub-step order

// A flow that starts the hero's death without ending the frame: the passes
// after it leave the hero and the other characters alone.
TEST_F(WorldStep, PassesAfterTheHerosDeathDoNotRun) {
  GridOptions o;
  cCharaData block = Walker(2);
  block.bBlockChara = 1;
  o.legend.charas['B'] = block;
  Build(OpenRows("....B.....P...C....."), o);
  ASSERT_EQ(world.CharaList.size(), 2u);
  const int blockKey = world.CharaList.front().nKey;
  flow.onStep = [&](cCharaBase& chara) {
    if (chara.nKey == blockKey) Die(world.Hero());
  };
  flow.stepped.clear();
  EXPECT_EQ(StepSubStep(world, 1), kStepGoOn);
  EXPECT_EQ(world.Hero().m_bDead, 1);
  EXPECT_EQ(flow.stepped, std::vector<int>{blockKey}) << "neither the hero nor the walker took a turn";
}

TEST_F(WorldStep, AnEndingStopsTheRemainingSubSteps) {
  struct Case {
    const char* name;
    std::function<void(World&, cPlayer&)> act;
    int result;
    int subSteps;
  };
  const std::vector<Case> cases = {
      {"nothing happens", [](World&, cPlayer&) {}, kStepGoOn, 3},
      {"the hero dies", [](World&, cPlayer& h) { h.m_nHp = 0; }, kStepHeroKilled, 1},
      {"the stage is cleared", [](World& w, cPlayer&) { w.nStageEndRequest = 1; }, kStepStageEnd, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridOptions o;
    o.nLevel = 3;
    Build(OpenRows("..........P........."), o);
    flow.onStep = [&](cCharaBase& chara) {
      if (chara.nCtrl == 0) c.act(world, static_cast<cPlayer&>(chara));
    };
    flow.stepped.clear();
    EXPECT_EQ(StepFrame(world, PlayerInput{}), c.result);
    EXPECT_EQ(world.nTotalSubSteps, c.subSteps);
    EXPECT_EQ(static_cast<int>(flow.stepped.size()), c.subSteps) << "the hero's flows ran once per sub-step";
  }
}

TEST_F(WorldStep, TimeRunningOutKillsTheHeroBeforeAnySubStep) {
  Build(OpenRows("..........P........."));
  world.bNoTimeLimit = 0;
  world.nTimeLeft = 1;
  for (int f = 1; f < 60; ++f) ASSERT_EQ(StepFrame(world, PlayerInput{}), kStepGoOn) << f;
  EXPECT_EQ(world.nTimeLeft, 1);
  EXPECT_EQ(StepFrame(world, PlayerInput{}), kStepHeroKilled);
  EXPECT_EQ(world.nTimeLeft, 0);
  EXPECT_EQ(world.nTotalSubSteps, 59) << "the 60th frame runs no sub-step";
  EXPECT_EQ(world.nPlayFrames, 60);
  EXPECT_EQ(world.nPlayTime, 100);
}

// The count toward the next second is the world's own: a stage start begins
// it again, and the frame divider the screens share does not move it.
TEST_F(WorldStep, TheTimeLimitCountsItsOwnFramesFromTheStageStart) {
  Build(OpenRows("..........P........."));
  world.bNoTimeLimit = 0;
  world.nTimeLeft = 5;
  for (int f = 1; f <= 30; ++f) ASSERT_EQ(StepFrame(world, PlayerInput{}), kStepGoOn);
  EXPECT_EQ(world.nTimeLeft, 5);
  stage.bTimeLimit = 1;
  stage.nTimeLimit = 5;
  world.SetStage(0, 1);
  ASSERT_EQ(world.bNoTimeLimit, 0);
  ASSERT_EQ(world.nTimeLeft, 5);
  for (int f = 1; f < 60; ++f) {
    ASSERT_EQ(StepFrame(world, PlayerInput{}), kStepGoOn);
    FrameDivider(1, 2);  // another user of the shared divider
  }
  EXPECT_EQ(world.nTimeLeft, 5) << "the 30 frames before the restart do not count";
  StepFrame(world, PlayerInput{});
  EXPECT_EQ(world.nTimeLeft, 4);
  FrameDivider(0, 0);  // the shared divider starts over for its next user
}

TEST_F(WorldStep, LifeTimersCountWhileTheHeroLives) {
  struct Case {
    const char* name;
    std::int32_t life;
    bool heroDead;
    bool kept;
    std::int32_t lifeAfter;
  };
  const std::vector<Case> cases = {
      {"the last sub-step of its life", 0, false, false, 0},
      {"one sub-step left", 1, false, true, 0},
      {"unlimited", cGameObj::kUnlimitedLife, false, true, cGameObj::kUnlimitedLife},
      {"the hero is dead", 0, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(OpenRows("......P...C...I....."));
    ASSERT_EQ(world.CharaList.size(), 1u);
    ASSERT_EQ(world.ItemList.size(), 1u);
    world.CharaList.front().nLife = c.life;
    world.ItemList.front().nLife = c.life;
    world.Hero().m_bDead = c.heroDead ? 1 : 0;
    StepSubStep(world, 1);
    ASSERT_EQ(world.CharaList.size(), c.kept ? 1u : 0u);
    ASSERT_EQ(world.ItemList.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(world.CharaList.front().nLife, c.lifeAfter);
    EXPECT_EQ(world.ItemList.front().nLife, c.lifeAfter);
  }
}

TEST_F(WorldStep, OutOfAreaRemovalOnlyInTheFirstSubStep) {
  struct Case {
    const char* name;
    bool ruleOn;
    int subStep;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"first sub-step", true, 1, true},
      {"second sub-step", true, 2, false},
      {"no rule", false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage = cStage{};
    GridOptions o;
    o.nLevel = 2;
    std::vector<std::string> rows(15, std::string(60, '.'));
    rows[7] = std::string(60, '.');
    rows[7][2] = 'P';
    rows[7][55] = 'C';
    rows[6][55] = 'I';
    std::string error;
    o.legend.charas['C'] = Walker(1);
    cItemDef item;
    item.nGraphic = 1;
    o.legend.items['I'] = item;
    ASSERT_TRUE(BuildGridStage(stage, rows, o, &error)) << error;
    GiveHeroFlows(stage, 10);
    for (int rule : {kRuleStageCharas, kRuleItems}) stage.aRules[static_cast<std::size_t>(rule)].bRight = c.ruleOn;
    Install(world.m_Sources);
    world.m_Services = WorldServices{&flow, &screens, &sound};
    world.SetStage(0, 1);
    ASSERT_EQ(world.CharaList.size(), 1u);
    ASSERT_FALSE(world.CharaList.front().IsOnScreen());
    StepSubStep(world, c.subStep);
    EXPECT_EQ(world.CharaList.empty(), c.removed);
    EXPECT_EQ(world.ItemList.empty(), c.removed);
  }
}

TEST_F(WorldStep, ACharacterWhoseFlowsEndItsLife) {
  struct Case {
    const char* name;
    bool vanish;
    int altDeath;
    bool listed;
    bool died;  // its death ran (trigger 3)
    int deathSounds;
  };
  const std::vector<Case> cases = {
      {"HP gone, removed at once", false, 0, false, true, 0},
      {"HP gone, kept for its death sequence", false, 1, true, true, 1},
      {"vanished", true, 0, false, false, 0},
      {"vanished, kept-death switch set", true, 1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(OpenRows("......P...C........."));
    world.m_Compat.bAltDeathHandling = c.altDeath;
    ASSERT_EQ(world.CharaList.size(), 1u);
    const int key = world.CharaList.front().nKey;
    flow.fired.clear();
    sound.requests.clear();
    flow.onStep = [&](cCharaBase& chara) {
      if (chara.nCtrl == 0) return;
      if (c.vanish)
        chara.m_bVanish = 1;
      else
        chara.m_nHp = 0;
    };
    EXPECT_EQ(StepSubStep(world, 1), kStepGoOn);
    cChara* left = Chara(key);
    EXPECT_EQ(left != nullptr, c.listed);
    if (left) {
      EXPECT_EQ(left->m_bDead, 1);
    }
    EXPECT_EQ(Fired(key, kTrigDied), c.died);
    EXPECT_EQ(SystemSounds(kSoundCharaDies), c.deathSounds);
    EXPECT_EQ(std::count(flow.stepped.begin(), flow.stepped.end(), 0), 1) << "the hero still took its turn";
    flow.stepped.clear();
  }
}

TEST_F(WorldStep, WakeModesDecideWhoActs) {
  struct Case {
    const char* name;
    int column;  // 40 columns; the view shows the first 20
    int wakeMode;
    bool acts;
  };
  const std::vector<Case> cases = {
      {"in view", 8, 0, true},
      {"out of view", 35, 0, false},
      {"out of view, acting while out of range", 35, 2, true},
      {"in view, acting while out of range", 8, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage = cStage{};
    GridOptions o;
    cCharaData walker = Walker(1);
    walker.nWakeMode = static_cast<std::int8_t>(c.wakeMode);
    o.legend.charas['C'] = walker;
    std::vector<std::string> rows(15, std::string(40, '.'));
    rows[7][2] = 'P';
    rows[7][static_cast<std::size_t>(c.column)] = 'C';
    Build(rows, o);
    ASSERT_EQ(world.CharaList.size(), 1u);
    flow.stepped.clear();
    StepSubStep(world, 1);
    const int key = world.CharaList.front().nKey;
    EXPECT_EQ(std::count(flow.stepped.begin(), flow.stepped.end(), key), c.acts ? 1 : 0);
  }
}

TEST_F(WorldStep, AStageThatFailedToBuildIsNotStepped) {
  EXPECT_EQ(StepFrame(world, PlayerInput{}), kStepGoOn);
  EXPECT_EQ(StepSubStep(world, 1), kStepGoOn);
  EXPECT_EQ(world.m_nFrame, 0);
}

}  // namespace

TEST_F(WorldStep, AShotTouchingABlockGoesButASwordSwingsOn) {
  std::vector<std::string> rows = OpenRows("..P.................");
  rows[6] = std::string(20, '#');  // a ceiling just over the hero
  Build(rows);
  cSwordFrame frame;
  frame.nPlacement = 2;  // above the owner, into the ceiling
  frame.nWidth = 32, frame.nHeight = 16;
  frame.nDuration = 50;
  cSwordTypeDef type;
  type.vecFrames = {frame};  // a new type holds a default frame
  database.vecSwordTypes = {type};

  cEdShot block;
  block.nBlockPass = 0;
  cShotSpawn spawn;
  spawn.nW = spawn.nH = 32;
  cShot sword;
  sword.Setup(world.m_nNextShotKey++, world.Hero(), kShotKindSword, block, spawn);
  AddShot(world, sword);
  spawn.nX = 10 * 32 + 64, spawn.nY = 16 * 32 + 8;  // inside the ceiling row
  cShot shot;
  shot.Setup(world.m_nNextShotKey++, world.Hero(), kShotKindShot, block, spawn);
  AddShot(world, shot);
  ASSERT_EQ(world.m_Shots.size(), 2u);

  EXPECT_EQ(StepSubStep(world, 2), kStepGoOn);
  ASSERT_EQ(world.m_Shots.size(), 1u);
  EXPECT_EQ(world.m_Shots.front().bIsShot, 0);
  EXPECT_EQ(world.m_Shots.front().HitsMap(), 1) << "the swing does overlap the ceiling";
  world.m_Shots.clear();
  for (auto& group : world.m_ShotGroups) group.clear();
}
