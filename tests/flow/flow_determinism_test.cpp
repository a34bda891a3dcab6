// The world with the real flow engine on definitions read back from a
// common palette file: a run repeats exactly frame by frame, one key bit
// changes it from its frame on, and pinned hashes hold the arithmetic and
// the order of the passes.
#include <filesystem>
#include <set>

#include "tests/flow/engine_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_folder.h"

namespace engine_test {
namespace {

// ステータスの操作 with every parameter named: target (category, variable
// kind, number, owner, status), operator, operand (source, constant,
// random bounds, variable kind and number, owner, status).
struct Op {
  int category = 0, varKind = 0, number = 0, owner = 0, status = 0;
  int op = 0, source = 0, constant = 0, randMin = 0, randMax = 0;
  int operandVarKind = 0, operandNumber = 0, operandOwner = 0, operandStatus = 0;
  int tenths = 0;
  bool zeroTime = false;

  cFlowCommand Command() const {
    cFlowCommand c = VarOp(number, op, constant, tenths, zeroTime);
    const int p[] = {category, varKind, number,  owner,          status,        op,           source,
                     constant, randMin, randMax, operandVarKind, operandNumber, operandOwner, operandStatus};
    for (int i = 0; i < 14; ++i) c.vecParams[static_cast<std::size_t>(i)] = p[i];
    return c;
  }
};

cKeyCondition Keys(std::initializer_list<std::pair<int, int>> states, int anyLength = 1) {
  cKeyCondition k;
  k.vecKeyStates.assign(cKeyCondition::kKeyCount, 0);
  for (auto [key, state] : states) k.vecKeyStates[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(state);
  k.bAnyLength = static_cast<std::int8_t>(anyLength);
  return k;
}

// The walkers: a random variable now and then, a stage variable that sums
// it while it is positive, HP drained from the hero on contact.
cCharaData WalkerDef() {
  cCharaData d = ActorDef({});
  cFlow roll =
      Flow(0, {Op{.number = 1, .source = 1, .randMin = -50, .randMax = 50, .zeroTime = true}.Command(), Wait(3)}, 1);
  cFlow sum = Flow(
      0,
      {Op{.category = 1, .varKind = 1, .number = 1, .op = 1, .source = 2, .operandNumber = 1, .tenths = 1}.Command()});
  sum.vecConds = {VarCond(3, 1, 4, 0)};
  cFlow touch = Flow(4, {Op{.owner = 1, .status = 1, .op = 2, .constant = 1}.Command()});
  d.vecFlows = {roll, sum, touch};
  return d;
}

// The hero: right held counts frames in variable 1 (level mode); down then
// button 1 adds 10 to stage variable 2 (edge mode); a random draw every
// frame into variable 3.
cCharaData HeroFlowsDef() {
  cCharaData d = ActorDef({});
  cFlow right = Flow(0, {Op{.number = 1, .op = 1, .constant = 1}.Command()});
  right.vecKeyConds = {Keys({{2, 1}})};
  right.bKeyLevel = 1;
  cFlow combo = Flow(0, {Op{.category = 1, .varKind = 1, .number = 2, .op = 1, .constant = 10}.Command()});
  combo.vecKeyConds = {Keys({{4, 1}}), Keys({{11, 1}})};
  cFlow draw = Flow(0, {Op{.number = 3, .source = 1, .randMin = 0, .randMax = 9}.Command()});
  d.vecFlows = {right, combo, draw};
  return d;
}

// clang-format off
const std::vector<std::string> kRows = {
    "#......................................#",
    "#......................................#",
    "#.........C.................C..........#",
    "#.....#######.....................####.#",
    "#......................................#",
    "#..P............C................C.....#",
    "#...........................######.....#",
    "#.............C...............C........#",
    "########################################",
};
// clang-format on

struct EngineRun : StageRecords {
  RecordingScreens screens;
  RecordingSound sound;
  World world{Sources()};
  WorldScope scope{world};
  std::unique_ptr<FlowEngine> engine;

  explicit EngineRun(const cCommonPalette& palette) {
    GridOptions o;
    o.nLevel = 2;
    o.legend.charas['C'] = palette.vecCharas.at(1);
    std::string error;
    EXPECT_TRUE(BuildGridStage(stage, kRows, o, &error)) << error;
    for (cCharaData& c : stage.vecCharas)
      if (c.nOperator == 0) {
        c.vecFlows = palette.vecCharas.at(2).vecFlows;
        c.nMaxHP = 1000;
      }
    Install(world.m_Sources);
    world.m_Services = WorldServices{&WorldServices::NoFlow(), &screens, &sound};
    engine = std::make_unique<FlowEngine>(world, FlowSwitches{});
    world.m_nSeed = 4321;
    world.SetStage(0, 1);
  }

  static PlayerInput KeysOf(int frame) {
    PlayerInput in;
    static constexpr std::uint16_t kPhases[4] = {cInputState::kRight, cInputState::kDown, cInputState::kLeft, 0};
    in.nDirBits = kPhases[(frame / 37) % 4];
    if (frame % 50 < 4) in.nButtonBits |= 1;
    return in;
  }

  std::vector<std::uint64_t> Run(int frames, int flipFrame = 0, std::uint16_t flipBits = 0) {
    std::vector<std::uint64_t> hashes;
    for (int f = 1; f <= frames; ++f) {
      PlayerInput in = KeysOf(f);
      if (f == flipFrame) in.nDirBits ^= flipBits;
      StepFrame(world, in);
      hashes.push_back(StateHash(world));
    }
    return hashes;
  }
};

class FlowDeterminism : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(folder.File("data"));
    cCommonPalette written = MakeCommonPalette();
    written.vecCharas.resize(1);
    written.vecCharas.push_back(WalkerDef());
    written.vecCharas.push_back(HeroFlowsDef());
    ASSERT_TRUE(WriteCommonPaletteFile("data\\CommonPalette.cpal9", written));
    ASSERT_TRUE(palette.Load("data\\CommonPalette.cpal9"));
    ASSERT_EQ(palette.vecCharas.size(), 3u);
  }

  ScopedGameFolder folder;
  cCommonPalette palette;
};

constexpr int kFrames = 600;

TEST_F(FlowDeterminism, ARunRepeatsFrameByFrame) {
  std::vector<std::uint64_t> first, second;
  {
    EngineRun run(palette);
    first = run.Run(kFrames);
    EXPECT_GT(run.world.Hero().m_CharaVars.at(1), 0) << "the level-mode key flow counted the frames with right held";
    EXPECT_GT(run.world.m_StageVars.at(2), 0) << "the edge-mode combo fired";
    EXPECT_NE(run.world.m_StageVars.at(1), 0) << "the walkers' conditional flow ran";
  }
  {
    EngineRun run(palette);
    second = run.Run(kFrames);
  }
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t f = 0; f < first.size(); ++f) ASSERT_EQ(first[f], second[f]) << "frame " << f + 1;
  EXPECT_GT(std::set<std::uint64_t>(first.begin(), first.end()).size(), first.size() * 9 / 10);
}

TEST_F(FlowDeterminism, OneKeyBitChangesTheStateFromItsFrameOn) {
  std::vector<std::uint64_t> plain, flipped;
  {
    EngineRun run(palette);
    plain = run.Run(kFrames);
  }
  {
    EngineRun run(palette);
    flipped = run.Run(kFrames, 300, cInputState::kRight);  // right is held at 300
  }
  for (int f = 1; f < 300; ++f)
    ASSERT_EQ(plain[static_cast<std::size_t>(f - 1)], flipped[static_cast<std::size_t>(f - 1)]) << f;
  EXPECT_NE(plain[299], flipped[299]) << "frame 300 already differs";
  EXPECT_NE(plain.back(), flipped.back()) << "and the difference stays";
}

// A change in the order of the arithmetic, of the random draws or of the
// passes fails here even where a run still repeats itself; a deliberate
// change of the simulation recomputes these.
TEST_F(FlowDeterminism, ARunMatchesItsPinnedHashes) {
  const struct {
    int frame;
    std::uint64_t hash;
  } pinned[] = {
      {1, 0x3b97ae4551eef7a8ull},
      {150, 0x3ff9395d3da7343eull},
      {300, 0xa91004cce8886d99ull},
      {kFrames, 0x8fd30a8502feccd0ull},
  };
  EngineRun run(palette);
  const std::vector<std::uint64_t> hashes = run.Run(kFrames);
  for (const auto& p : pinned)
    EXPECT_EQ(hashes[static_cast<std::size_t>(p.frame - 1)], p.hash)
        << "frame " << p.frame << ": 0x" << std::hex << hashes[static_cast<std::size_t>(p.frame - 1)];
}

}  // namespace
}  // namespace engine_test
