// A crowded stage stepped for many frames: two teams of walkers firing
// shots that shoot each other down, swaying block characters that walkers
// land on and bump into, block characters summoned with a life that runs
// out, deaths in the contact pass. Pinned hashes hold the whole order of
// passes, pairs and lists, at one and at four sub-steps.
#include "tests/world/world_step_fixture.h"
#include "world/fire.h"

namespace {

const std::vector<std::string> kCrowdRows = {
    "#..........................................................#",
    "#...A...Z....B.....A..Z.......B....Z...A.......B...Z..A....#",
    "#..#########.....##########.......#########.....########...#",
    "#..........................................................#",
    "#.A..Z..A...Z.B..A..Z..A..Z...B.A..Z..A..Z....B..A..Z..A...#",
    "#....######.......#######.........######.......#######.....#",
    "#..........................................................#",
    "#.P.A..Z..A..Z..B..A..Z..A..Z.B..A..Z..A..Z..B...A..Z..A...#",
    "############################################################",
};

// The scripted engine, plus shots that meet shots (the vanish value and
// the pierce flag by key) and now and then a summoned block character.
class CrowdFlow : public ScriptedFlowEngine {
 public:
  explicit CrowdFlow(World& world) : ScriptedFlowEngine(world), m_World(world) {}

  int nSummonNo = 0;  // the stage palette's block character

  int StepFlow(cCharaBase& chara, cFlowRun& run) override {
    const int r = ScriptedFlowEngine::StepFlow(chara, run);
    if (chara.nCtrl != 0 && !chara.m_Def.bBlockChara) WalkerExtras(chara, run);
    return r;
  }

 private:
  World& m_World;

  void WalkerExtras(cCharaBase& chara, const cFlowRun& run) {
    const int step = run.nSubStep + chara.nKey;
    if (step % 9 == 0) {
      cEdShot block = ScriptedShot();
      block.bHitShots = 1;
      block.nVanish = static_cast<std::int8_t>(chara.nKey % 3);
      block.bPierceChara = static_cast<std::int8_t>(chara.nKey % 4 == 0);
      FireShot(m_World, chara, run, block);
    }
    if (chara.nKey % 7 == 0 && step % 97 == 0) {
      cEdShot block;
      block.nCount = 1;
      block.nSummonPalette = 1;
      block.nSummonNo = static_cast<std::int16_t>(nSummonNo);
      block.bRangeLimit = 1;
      block.nRange = 6;
      SummonCharaVolley(m_World, chara, run, block);
    }
  }
};

cCharaData CrowdBlock() {
  cCharaData block = Walker(3);
  block.bBlockChara = 1;
  block.nMoveMode = 2;
  block.nMaxHP = 4;
  return block;
}

struct CrowdRun : StageRecords {
  StepScreens screens;
  RecordingSound sound;
  World world{Sources()};
  CrowdFlow flow{world};
  WorldScope scope{world};
  std::size_t nMostShots = 0, nMostBlocks = 0, nMostCharas = 0;

  explicit CrowdRun(int level) {
    GridOptions o;
    o.nLevel = level;
    o.legend.charas['A'] = Walker(1);
    o.legend.charas['Z'] = Walker(2);
    o.legend.charas['B'] = CrowdBlock();
    for (char team : {'A', 'Z'}) {
      o.legend.charas[team].nMaxHP = 6;
      o.legend.charas[team].nActiveRange = 3;
    }
    std::string error;
    EXPECT_TRUE(BuildGridStage(stage, kCrowdRows, o, &error)) << error;
    stage.vecPaletteCharas.push_back(CrowdBlock());
    flow.nSummonNo = static_cast<int>(stage.vecPaletteCharas.size()) - 1;
    GiveHeroFlows(stage, 100000);
    Install(world.m_Sources);
    world.m_Services = WorldServices{&flow, &screens, &sound};
    world.m_nSeed = 777;
    world.SetStage(0, 1);
  }

  std::vector<std::uint64_t> Run(int frames) {
    std::vector<std::uint64_t> hashes;
    for (int f = 1; f <= frames; ++f) {
      PlayerInput in;
      in.nDirBits = (f / 40) % 2 ? PlayerInput::kLeft : PlayerInput::kRight;
      in.nButtonBits = f % 50 < 4 ? 3 : 2;
      StepFrame(world, in);
      std::size_t blocks = 0;
      for (const cChara& c : world.CharaList) blocks += c.m_Def.bBlockChara != 0;
      nMostBlocks = std::max(nMostBlocks, blocks);
      nMostShots = std::max(nMostShots, world.m_Shots.size());
      nMostCharas = std::max(nMostCharas, world.CharaList.size());
      hashes.push_back(StateHash(world));
    }
    return hashes;
  }
};

constexpr int kCrowdFrames = 400;

// The hashes this code gives at fixed frames; a deliberate change of the
// simulation recomputes them.
TEST(WorldStepCrowd, CrowdRunMatchesItsPinnedHashes) {
  const struct {
    int level;
    std::uint64_t at100, at250, atEnd;
  } pinned[] = {
      {1, 0xa8a34a7bae5821a4ull, 0x7e56dedb34bf0c81ull, 0x54448edf2432bf94ull},
      {4, 0x7bca7107769f7c3dull, 0xab4662ebb0faf7c2ull, 0x1a3e7f78ac9139ddull},
  };
  for (const auto& p : pinned) {
    SCOPED_TRACE(p.level);
    CrowdRun run(p.level);
    const std::vector<std::uint64_t> hashes = run.Run(kCrowdFrames);
    ASSERT_EQ(hashes.size(), static_cast<std::size_t>(kCrowdFrames));
    EXPECT_EQ(hashes[99], p.at100);
    EXPECT_EQ(hashes[249], p.at250);
    EXPECT_EQ(hashes.back(), p.atEnd);
  }
}

// What the pinned run must go through for its hashes to hold the lists.
TEST(WorldStepCrowd, CrowdRunMeetsEveryKindOfContact) {
  CrowdRun run(4);
  run.Run(kCrowdFrames);
  EXPECT_GT(run.nMostShots, 100u);
  EXPECT_GT(run.nMostBlocks, 9u) << "summoned block characters join the nine placed ones";
  EXPECT_GT(run.nMostCharas, 47u);
  EXPECT_GT(run.flow.aFired[kTrigHitShot], 0);
  EXPECT_GT(run.flow.aFired[kTrigHitBlockChara], 0);
  EXPECT_GT(run.flow.aFired[kTrigOnBlockChara], 0) << "walkers ride block characters";
  EXPECT_GT(run.flow.aFired[kTrigDied], 0);
  std::size_t left = 0;
  for (const cChara& c : run.world.CharaList) left += c.nLife != cGameObj::kUnlimitedLife;
  EXPECT_LT(left + 47, run.world.CharaList.size() + 1) << "summoned ones also run out of life and go";
}

}  // namespace
