// The hero's death checks of a sub-step: their order, their log lines, the
// squeeze gate, and the deaths on deadly blocks and by block characters.
#include "tests/world/world_step_fixture.h"

namespace {

TEST_F(WorldStep, HeroDeathChecksInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(World&, cPlayer&)> act;  // inside the hero's flow walk
    int result;
    std::vector<std::string> lines;
    bool dead;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"its flows take its HP", [](World&, cPlayer& h) { h.m_nHp = 0; }, kStepHeroKilled, {}, true},
      {"a stage clear was asked for", [](World& w, cPlayer&) { w.nStageEndRequest = 1; }, kStepStageEnd, {}, false},
      {"its death was asked for", [](World& w, cPlayer&) { w.nStageEndRequest = 2; }, kStepHeroKilled, {}, true},
      {"pressed from left and right",
       [](World&, cPlayer& h) {
         h.m_bEdgeLeft = h.m_bEdgeRight = 1;
         h.dVX = 3;
       },
       kStepHeroKilled,
       {"Player[P1].LRUD = 1,1,0,1", "Dead SP"},  // it stands on the floor
       true},
      {"pressed from top and bottom", [](World&, cPlayer& h) { h.m_bEdgeTop = h.m_bEdgeBottom = 1; }, kStepHeroKilled,
       {"Player[P1].LRUD = 0,0,1,1", "Dead SP"}, true},
      {"pressed while it resists squeezing",
       [](World&, cPlayer& h) {
         h.m_bEdgeLeft = h.m_bEdgeRight = 1;
         h.m_nFlyChangeWait = 3;
       },
       kStepGoOn, {}, false},
      {"pushed below the stage",
       [](World& w, cPlayer& h) { h.dY = w.ScrollY.StageEnd() - h.nHitH + 4.0; }, kStepHeroKilled, {"Dead 2"},
       true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    Build(OpenRows("..........P........."));
    sound.requests.clear();
    screens.nStageEnds = 0;
    flow.onStep = [&](cCharaBase& chara) {
      if (chara.nCtrl == 0) c.act(world, static_cast<cPlayer&>(chara));
    };
    const cDblRect start{world.Hero().dX, world.Hero().dY, world.Hero().dX2, world.Hero().dY2};
    ErrorLogInit(1, "EC_Game.txt");
    const int r = StepSubStep(world, 1);
    ErrorLogInit(0, "EC_Game.txt");
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(DeathLines(ReadText(folder.File("EC_Game.txt"))), c.lines);
    EXPECT_EQ(world.Hero().m_bDead != 0, c.dead);
    EXPECT_EQ(SystemSounds(kSoundHeroDies), c.result == kStepHeroKilled ? 1 : 0);
    EXPECT_EQ(screens.nStageEnds, c.result == kStepStageEnd ? 1 : 0);
    if (c.result == kStepStageEnd) {
      EXPECT_EQ(screens.states, std::vector<int>{kPlayStateResult});
    }
    if (!c.lines.empty() && c.lines.back() == "Dead SP") {
      EXPECT_EQ((cDblRect{world.Hero().dX, world.Hero().dY, world.Hero().dX2, world.Hero().dY2}), start)
          << "a squeezed hero goes back to where the sub-step began";
    }
    screens.states.clear();
  }
}

TEST_F(WorldStep, HeroDiesOnDeadlyBlocks) {
  struct Case {
    const char* name;
    std::string middle;  // the hero's row
    char under;          // the block under the hero
    double vx;           // set by its flows
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"walks into a deadly wall", "..........PX........", '#', 6.0, {"Dead 1"}},
      {"stands on a deadly floor", "..........P.........", 'X', 0.0, {"Dead 4"}},
      {"walks into a solid wall", "..........P#........", '#', 6.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    std::vector<std::string> rows = OpenRows(c.middle);
    rows[8][10] = c.under;
    Build(rows);
    sound.requests.clear();
    flow.onStep = [&](cCharaBase& chara) {
      if (chara.nCtrl == 0) chara.dVX = c.vx;
    };
    // The wall is 8.5 dots away: the second sub-step reaches it.
    ErrorLogInit(1, "EC_Game.txt");
    int r = kStepGoOn;
    for (int i = 1; i <= 2 && r == kStepGoOn; ++i) r = StepSubStep(world, i);
    ErrorLogInit(0, "EC_Game.txt");
    EXPECT_EQ(DeathLines(ReadText(folder.File("EC_Game.txt"))), c.lines);
    EXPECT_EQ(r, c.lines.empty() ? kStepGoOn : kStepHeroKilled);
    EXPECT_EQ(world.Hero().m_bDead, c.lines.empty() ? 0 : 1);
    EXPECT_EQ(SystemSounds(kSoundHeroDies), c.lines.empty() ? 0 : 1);
  }
}

// Block characters that fly through the map, so that the block pass leaves
// them where the hero's flow puts them, with the speed they came in at.
void PutBlock(cChara& b, double x, double y, double vx, double vy) {
  b.dX = x;
  b.dY = y;
  b.ClampX(2);
  b.ClampY(2);
  b.dVX = vx;
  b.dVY = vy;
}

// The hero in mid-air where its flow puts it, with its own speed.
void PutHero(cPlayer& h, double y, double vy) {
  h.dY = y;
  h.ClampY(2);
  h.dVY = vy;
}

// The checks after the hero's own moves: the view's bottom edge of an
// auto-scrolling stage (3, 5), then a block character's crush (6), the
// deadly wall (7), floor or ceiling (8) it pushed the hero into, and the
// second squeeze test (9). 6 to 9 spare a hero that resists squeezing;
// their pushes and triggers happen all the same. The hero stands at
// 648.5..663.5 x 552..575 on the short stage, at y 1192 on the tall one.
TEST_F(WorldStep, HeroDeathChecksAfterItsMoves) {
  using tBlocks = std::vector<cChara*>;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> cells;       // (column, row) of a block on the short stage
    char block;                                   // their kind
    std::function<void(World&)> setup;            // the tall stage: the view before the sub-step
    std::function<void(cPlayer&, tBlocks&)> act;  // inside the hero's flow walk
    std::vector<std::string> lines;
    bool gated;
    int trigger;  // fired on the hero whether it dies or not; -1 none
    double y;     // where the hero is left when it lives (0: not looked at)
  };
  // The view scrolls up one dot a sub-step. Its bottom check looks at the
  // drawing rectangle less the top offset at both ends: out at 464 dots
  // below the view's top, held at 455.
  const auto risingView = [](double top) {
    return [top](World& w) {
      w.ScrollY.SetAutoScroll(1, -10, w.m_dStepFactor);
      w.ScrollY.dPos = top + 1;
    };
  };
  const auto flying = [](int mode) { return [mode](cPlayer& h, tBlocks&) { h.SetMoveMode(mode); }; };
  // Mid-jump, a block character comes in from the right, or from below.
  const auto shove = [](cPlayer& h, tBlocks& b) {
    PutHero(h, 540, -3);
    PutBlock(*b[0], 650.5, 536, -4, 0);
  };
  const auto lift = [](cPlayer& h, tBlocks& b) {
    PutHero(h, 548, -2);
    PutBlock(*b[0], 640.5, 562, 0, -4);
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"a walker left below a rising view", {}, '.', risingView(1192 - 464), nullptr, {"Dead 3"}, false, -1, 0},
      {"a walker thrown back below it by a low ceiling", {}, '#', risingView(1184 - 464),
       [](cPlayer& h, tBlocks&) { PutHero(h, 1188, -6); }, {"Dead 5"}, false, kTrigBlockTop, 0},
      {"a flyer below a rising view is held at its edge", {}, '.', risingView(1192 - 464), flying(2), {}, false, -1,
       1192 - 464 + 455},
      {"a walker in a view that does not scroll by itself", {}, '.',
       [](World& w) { w.ScrollY.dPos = 1192 - 464; }, nullptr, {}, false, -1, 1192},
      {"pressed onto a solid floor by a sinking block character", {}, '#', nullptr,
       [](cPlayer&, tBlocks& b) { PutBlock(*b[0], 640.5, 525, 0, 4); }, {"Dead 6"}, true, kTrigHitBlockChara, 0},
      {"a flyer that dies on blocks touches one", {}, '#', nullptr,
       [](cPlayer& h, tBlocks& b) {
         h.SetMoveMode(3);
         PutBlock(*b[0], 658.5, 548, -2, 0);
       },
       {"Dead 6"}, true, kTrigHitBlockChara, 0},
      {"shoved into a deadly wall", {{9, 5}, {9, 6}, {9, 7}}, 'X', nullptr, shove,
       {"Dead 7"}, true, kTrigHitBlockChara, 0},
      {"lifted into a deadly ceiling", {{10, 6}}, 'X', nullptr, lift,
       {"Dead 8"}, true, kTrigOnBlockChara, 0},
      {"pressed into a deadly pit", {{10, 8}}, 'X', nullptr,
       [](cPlayer& h, tBlocks& b) {
         PutHero(h, 550, 0);
         PutBlock(*b[0], 640.5, 523, 0, 3);
       },
       {"Dead 8"}, true, kTrigHitBlockChara, 0},
      {"shoved into a solid wall", {{9, 5}, {9, 6}, {9, 7}}, '#', nullptr, shove,
       {"Player[P1].LRUD = 1,1,0,0", "Dead 9"}, true, kTrigBlockLeft, 0},
      {"lifted into a solid ceiling", {{10, 6}}, '#', nullptr, lift,
       {"Player[P1].LRUD = 0,0,1,1", "Dead 9"}, true, kTrigBlockTop, 0},
      {"a flyer closed in from both sides", {}, '#', nullptr,
       [](cPlayer& h, tBlocks& b) {
         h.SetMoveMode(2);
         PutBlock(*b[0], 620.5, 548, 2, 0);
         PutBlock(*b[1], 660.5, 548, -2, 0);
       },
       {"Player[P1].LRUD = 1,1,0,0", "Dead 9"}, true, kTrigHitBlockChara, 0},
  };
  // clang-format on
  GridOptions o;
  cCharaData block = Walker(2);
  block.bBlockChara = 1;
  block.nMoveMode = 1;
  block.nBodyPower = 0;
  o.legend.charas['B'] = block;
  for (const Case& c : cases)
    for (int wait : {0, 2}) {
      SCOPED_TRACE(std::string(c.name) + (wait ? ", resisting" : ""));
      ScopedGameFolder folder;
      std::vector<std::string> rows = OpenRows("..........P.........");
      rows[1] = "..B..B..............";
      for (auto [col, row] : c.cells) rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = c.block;
      if (c.setup) {
        rows.assign(30, std::string(20, '.'));
        rows[26][10] = c.block;  // over the hero's head
        rows[27][10] = 'P';
        rows[28] = std::string(20, '#');
      }
      Build(rows, o);
      if (c.setup) c.setup(world);
      tBlocks blocks;
      for (cChara& b : world.CharaList) blocks.push_back(&b);
      sound.requests.clear();
      flow.fired.clear();
      flow.onStep = [&](cCharaBase& chara) {
        if (chara.nCtrl != 0) return;
        auto& h = static_cast<cPlayer&>(chara);
        if (c.act) c.act(h, blocks);
        h.m_nFlyChangeWait = wait;
      };
      const cDblRect start{world.Hero().dX, world.Hero().dY, world.Hero().dX2, world.Hero().dY2};
      ErrorLogInit(1, "EC_Game.txt");
      const int r = StepSubStep(world, 1);
      ErrorLogInit(0, "EC_Game.txt");
      const bool dies = !c.lines.empty() && !(c.gated && wait > 0);
      EXPECT_EQ(DeathLines(ReadText(folder.File("EC_Game.txt"))), dies ? c.lines : std::vector<std::string>{});
      EXPECT_EQ(r, dies ? kStepHeroKilled : kStepGoOn);
      EXPECT_EQ(world.Hero().m_bDead, dies ? 1 : 0);
      EXPECT_EQ(SystemSounds(kSoundHeroDies), dies ? 1 : 0);
      if (c.trigger >= 0) {
        EXPECT_TRUE(Fired(0, c.trigger)) << "the push ran either way";
      }
      if (dies && c.lines.back() == "Dead 9") {
        EXPECT_EQ((cDblRect{world.Hero().dX, world.Hero().dY, world.Hero().dX2, world.Hero().dY2}), start)
            << "a squeezed hero goes back to where the sub-step began";
      }
      if (!dies && c.y != 0) {
        EXPECT_EQ(world.Hero().dY, c.y);
      }
    }
}

}  // namespace
