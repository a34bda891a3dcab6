// How the world step grows with the crowd: 10, 100, 400 and 1000 walkers of
// two teams in one walled screen (20 x 15 blocks), all awake and on screen,
// firing shots that pierce characters, so that every shot flies through the
// other team. The scripted engine walks and fires for them. After a second
// of warming up (the shots in the air reach their steady count), each
// benchmark iteration is one world frame; us_per_walker is the frame's time
// divided by the walkers, the figure whose growth from 100 to 1000 walkers
// is read. The frames carried on average so many shots and meetings (hits
// of a shot on a character it had not hit); pairs counts, in the last
// frame, the shots and characters of the other team that overlap, which the
// contact pass must look at whatever it does: in one screen they grow with
// the square of the crowd.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/crowd_stage.h"
#include "data/stage.h"
#include "tests/support/scripted_flow.h"
#include "tests/support/stage_records.h"
#include "world/world.h"
#include "world/world_step.h"

namespace {

constexpr int kWidth = 20;
constexpr int kHeight = 15;
constexpr int kWarmUpFrames = 60;

// A walker of one of the two teams, spread over the screen's tiles; it
// never dies and does no harm by touch.
cCharaData Walker(int i) {
  cCharaData c = ScriptedWalker(1 + (i * 7) % (kWidth - 2), 1 + (i / 3) % (kHeight - 2), 1 + i % 2);
  c.nFacing = static_cast<std::int8_t>(i % 2);
  c.nMaxHP = 999999;
  c.nBodyPower = 0;
  return c;
}

struct ScreenStage : StageRecords {
  explicit ScreenStage(int walkers) {
    StartCrowdStage(stage, kWidth, kHeight);
    cCharaData hero = Walker(0);
    hero.nGroup = 0;
    hero.nOperator = 0;
    stage.vecCharas.push_back(hero);
    for (int x = 0; x < kWidth; ++x) {
      stage.vecBlocks.push_back(SolidBlock(x, 0));
      stage.vecBlocks.push_back(SolidBlock(x, kHeight - 1));
    }
    for (int y = 1; y < kHeight - 1; ++y) {
      stage.vecBlocks.push_back(SolidBlock(0, y));
      stage.vecBlocks.push_back(SolidBlock(kWidth - 1, y));
    }
    for (int i = 0; i < walkers; ++i) stage.vecCharas.push_back(Walker(i));
    stage.SetGameSpeed(1);
  }
};

// Straight shots through walls and characters, a second and a half long.
cEdShot PiercingShot() {
  cEdShot shot = ScriptedShot();
  shot.nBlockPass = 1;
  shot.bPierceChara = 1;
  return shot;
}

struct ScreenCrowd {
  ScreenStage records;
  World world{records.Sources()};
  ScriptedFlowEngine flow{world};
  WorldScope scope{world};
  int nFrame = 0;

  explicit ScreenCrowd(int walkers) : records(walkers) {
    flow.shot = PiercingShot();
    records.Install(world.m_Sources);
    world.m_Services.pFlow = &flow;
    world.m_nSeed = 2024;
    world.SetStage(0, 1);
  }
  void Frame() {
    PlayerInput keys;
    keys.nDirBits = (nFrame / 60) % 2 ? PlayerInput::kLeft : PlayerInput::kRight;
    StepFrame(world, keys);
    ++nFrame;
  }
};

int OverlappingPairs(World& world) {
  int pairs = 0;
  for (const cShot& s : world.m_Shots)
    for (const cChara& c : world.CharaList) {
      const cHitBox& b = c.m_AttackBox;
      pairs += c.nGroup != s.nGroup && cDblRect::Overlaps({b.dLeft, b.dTop, b.dRight, b.dBottom}, s.HitBox());
    }
  return pairs;
}

void BM_CrowdGrowth(benchmark::State& state) {
  const int walkers = static_cast<int>(state.range(0));
  ScreenCrowd crowd(walkers);
  for (int f = 0; f < kWarmUpFrames; ++f) crowd.Frame();
  const int hitsBefore = crowd.flow.aFired[kTrigHitShot];
  double seconds = 0, shots = 0, frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    crowd.Frame();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    shots += static_cast<double>(crowd.world.m_Shots.size());
    ++frames;
  }
  const double hits = crowd.flow.aFired[kTrigHitShot] - hitsBefore;
  state.counters["us_per_walker"] = frames > 0 ? seconds / frames / walkers * 1e6 : 0;
  state.counters["charas"] = static_cast<double>(crowd.world.CharaList.size());
  state.counters["shots"] = frames > 0 ? shots / frames : 0;
  state.counters["meetings"] = frames > 0 ? hits / frames : 0;
  state.counters["pairs"] = OverlappingPairs(crowd.world);
}
BENCHMARK(BM_CrowdGrowth)->Arg(10)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
