// Stage building: the world SetStage makes from a hand-built stage, the
// seed and music rules, the shot-hit table and the start-of-stage flows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "platform/win/codepage.h"
#include "platform/win/message_box.h"
#include "tests/support/stage_grid.h"
#include "tests/support/stage_records.h"
#include "tests/support/world_fakes.h"
#include "world/world.h"
#include "world/world_step.h"

namespace {

// The stage, progress and replay logs SetStage works on, all the test's own.
class StageBuild : public ::testing::Test, public StageRecords {
 protected:
  // The two hooks set in SetUp are lambdas without a capture, which can't reach a fixture's
  // instance members, so the values they return are static. Statics outlive a single test, which
  // is why SetUp puts both back to 0.
  static inline int s_nPlayingBgm = 0;
  static inline std::uint32_t s_nClock = 0;

  WorldFixture f;

  // Besides running before a test, this is called by hand in SeedRules to put the sources back
  // between cases. It leaves the stage, the save data and the world's own state as they are.
  void SetUp() override {
    s_nPlayingBgm = 0;
    s_nClock = 0;
    StageSources& s = f.world.m_Sources;
    Attach(s);
    s.bPlayback = s.bTestPlay = s.bReplaySave = 0;
    s.pClock = [] { return s_nClock; };
    s.pStageBgm = [] { return s_nPlayingBgm; };
  }

  // The snapshot takes the settings as they stand here, so an edit a test makes to the stage after
  // Build is not in it. A failed ASSERT returns from this helper only; the calling test runs on.
  void Build(const std::vector<std::string>& rows, const GridOptions& options = {}) {
    std::string error;
    ASSERT_TRUE(BuildGridStage(stage, rows, options, &error)) << error;
    CopySettingsInto(snapshot, stage);
  }

  // The copies come on top of the first character, so Computer(1, 0) makes two, the second 40 dots
  // along. The held item is an index into the stage's item placements, and -1 means none.
  static cCharaData Computer(int copies, int heldItem) {
    cCharaData d;
    d.nGraphic = 2;
    d.nCopies = static_cast<std::int8_t>(copies);
    d.nCopyStepX = 40;
    d.nPlacement = heldItem;
    return d;
  }
  static cItemDef Item(int graphic) {
    cItemDef d;
    d.nGraphic = static_cast<std::int16_t>(graphic);
    return d;
  }

  std::vector<int> CharaKeys() const {
    std::vector<int> keys;
    for (const cChara& c : f.world.CharaList) keys.push_back(c.nKey);
    return keys;
  }
};

// Keys follow placement order: the hero takes 0, the two copies of C take 1 and 2, D takes 3 and E
// takes 4. The Q placement uses up no key, so the next one free is 5.
TEST_F(StageBuild, BuildsPlayersCharactersItemsAndMapInTheirOrder) {
  GridOptions o;
  o.legend.charas['C'] = Computer(1, 0);  // two copies, both holding item placement 0
  o.legend.charas['D'] = Computer(0, 0);  // the same item placement
  o.legend.charas['E'] = Computer(0, -1);
  o.legend.charas['Q'] = GridHero();  // a second operator-0 placement: no hero, no character
  o.legend.items['I'] = Item(5);
  o.legend.items['J'] = Item(6);
  Build({"..Q.......", ".P.C.D.E..", "...I.J....", "##########"}, o);
  // This variable and the shot below are leftovers of an earlier play, planted so that the checks
  // at the end can tell whether SetStage clears them.
  f.world.m_StageVars[7] = 5;
  f.world.m_Shots.emplace_back();

  f.world.SetStage(0, 1);

  ASSERT_EQ(f.world.Players.size(), 1u);
  cPlayer& hero = f.world.Hero();
  EXPECT_EQ(hero.nKey, 0);
  EXPECT_EQ(CharaKeys(), (std::vector<int>{1, 2, 3, 4}));
  std::vector<const cChara*> c;
  for (const cChara& x : f.world.CharaList) c.push_back(&x);
  EXPECT_EQ(c[1]->nClone, 1);
  EXPECT_EQ(c[1]->dX - c[0]->dX, 40.0) << "copy 1 at its copy offset";
  // Held items take item keys first, in character order; then the free ones.
  EXPECT_EQ(c[0]->m_HeldItem.nKey, 0);
  // Both copies of C come from one placement and share item key 0. D names the same item placement
  // but is a placement of its own, so it gets key 1, which leaves 2 for the free item J.
  EXPECT_EQ(c[1]->m_HeldItem.nKey, 0);
  EXPECT_EQ(c[2]->m_HeldItem.nKey, 1);
  EXPECT_EQ(c[2]->m_HeldItem.m_Def.nGraphic, 5);
  EXPECT_EQ(c[2]->m_HeldItem.bPresent, 1);
  EXPECT_EQ(c[3]->m_HeldItem.bPresent, 0);
  ASSERT_EQ(f.world.ItemList.size(), 1u) << "a held item placement is not spawned free";
  EXPECT_EQ(f.world.ItemList.front().nKey, 2);
  EXPECT_EQ(f.world.ItemList.front().m_Def.nGraphic, 6);
  EXPECT_EQ(f.world.m_nNextCharaKey, 5);
  EXPECT_EQ(f.world.m_nNextItemKey, 3);

  // The groups and target slots hold plain pointers to the characters in the world's lists, so the
  // comparisons are by address. Slot 0 points at the hero for all of them, the hero included.
  EXPECT_EQ(f.world.m_CharaGroups[0], (std::list<cCharaBase*>{&hero}));
  EXPECT_EQ(f.world.m_CharaGroups[1].size(), 4u);
  EXPECT_EQ(f.world.m_CharaGroups[1].front(), c[0]);
  for (const cChara* x : c) EXPECT_EQ(x->m_Targets[0], &hero);
  EXPECT_EQ(hero.m_Targets[0], &hero);
  EXPECT_TRUE(f.world.m_Shots.empty());
  EXPECT_EQ(f.world.m_StageVars[7], 0);

  // The floor row: ten cells sharing one definition; the margin is empty.
  const cMapCell* floor0 = f.world.CellAt(10, 13);
  ASSERT_NE(floor0, nullptr);
  ASSERT_NE(floor0->pBlock, nullptr);
  // The map has a margin of ten cells before the stage, so grid row 3 is map row 13 and grid
  // columns 0 to 9 are map columns 10 to 19. Columns 9 and 20 lie just outside the floor.
  for (int col = 10; col < 20; ++col) {
    EXPECT_EQ(f.world.CellAt(col, 13)->nHit, 1);
    EXPECT_EQ(f.world.CellAt(col, 13)->pBlock, floor0->pBlock);
  }
  EXPECT_EQ(f.world.CellAt(9, 13)->pBlock, nullptr);
  EXPECT_EQ(f.world.HitAttrAt(20, 13, 0), 0);
}

// The stage is entered twice, first without a saved position to get a reference. The hero starts
// in column 0 and the saved column is 3, so he must move by 3 * 32 = 96 dots.
TEST_F(StageBuild, TheSavedStartPositionMovesTheHero) {
  Build({"P....", "....."});
  f.world.SetStage(0, 1);
  const double plainX = f.world.Hero().dX;
  save.bStartPos = 1;
  save.nStartCol = 3;
  save.nStartRow = 0;
  save.nStartFacing = 0;
  f.world.SetStage(0, 1);
  EXPECT_EQ(f.world.Hero().dX - plainX, 3 * 32.0);
  EXPECT_EQ(f.world.Hero().bFacingRight, 0);
  EXPECT_EQ(stage.vecCharas[0].nColumn, 3) << "the placement itself takes the saved tile";
}

// Ten margin cells on both sides add 20 to the width, and the pitch is the smallest power of two
// that holds the sum: 12 + 20 = 32 fits 32 exactly, while 13 + 20 = 33 needs 64. The two rows
// become 22 in the same way.
TEST_F(StageBuild, PitchIsThePowerOfTwoAboveTheMarginedWidth) {
  const struct { int w, pitch; } cases[] = {{12, 32}, {13, 64}, {100, 128}, {109, 256}};
  for (const auto& k : cases) {
    std::vector<std::string> rows(2, std::string(static_cast<std::size_t>(k.w), '.'));
    rows[0][0] = 'P';
    Build(rows);
    f.world.SetStage(0, 1);
    EXPECT_EQ(f.world.ScrollX.nPitch, k.pitch) << k.w;
    EXPECT_EQ(f.world.MapCells.size(), static_cast<std::size_t>(k.pitch) * 22) << k.w;
  }
}

// The first case sets both flags to show that playback wins over recording. Four different seeds
// are in play (12345 in the world, 777 on the clock, 55 in the old log, 99 in the replay), so a
// wrong source shows in the result.
TEST_F(StageBuild, SeedRules) {
  const struct {
    const char* name;
    int playback, replaySave;
    std::int32_t seed;
  } cases[] = {{"playback takes the replay's seed", 1, 1, 99},
               {"recording takes the clock", 0, 1, 777},
               {"otherwise the seed stays", 0, 0, 12345}};
  for (const auto& k : cases) {
    SetUp();
    Build({"P."});
    f.world.m_nSeed = 12345;
    f.world.m_Sources.bPlayback = k.playback;
    f.world.m_Sources.bReplaySave = k.replaySave;
    s_nClock = 777;
    replay1.Reset();
    replay1.nRandSeed = 55;
    replay1.nDirPos = 3;
    playback.bLoaded = 1;
    playback.log.nRandSeed = 99;
    // Playback rebuilds the stage from the replay's copy, so that copy needs a valid stage with a
    // hero in it.
    playback.stage = stage;
    // Recording moves the old saved progress along to the second slot before the current one is
    // stored: the 8 has to end in replaySave2 and the 4 in replaySave1. The reverse order would
    // leave 4 in both.
    save.nLives = 4;
    replaySave1.nLives = 8;

    f.world.SetStage(1, 1);

    EXPECT_EQ(f.world.m_nSeed, k.seed) << k.name;
    // The generator has to be seeded with the same value as m_nSeed, and must still be in that
    // state when SetStage returns.
    EXPECT_EQ(f.world.m_Rng.State(), static_cast<std::uint32_t>(k.seed)) << k.name;
    if (k.playback) {
      EXPECT_EQ(replay1.nRandSeed, 99) << k.name;
      EXPECT_EQ(replay1.nDirPos, 0) << "cursors zeroed";
    } else if (k.replaySave) {
      EXPECT_EQ(replay1.nRandSeed, 777);
      EXPECT_EQ(replay2.nRandSeed, 55) << "the previous log moves on";
      EXPECT_EQ(replaySave2.nLives, 8);
      EXPECT_EQ(replaySave1.nLives, 4);
    } else {
      EXPECT_EQ(replay1.nRandSeed, 55) << k.name;
    }
  }
}

// A restart is SetStage with loading on and entering off. The clock moves between the two
// restarts, so the seed staying 42 shows that playback ignores it, and 10 then 20 shows that
// recording reads it anew.
TEST_F(StageBuild, RestartsRepeatTheSeedInPlaybackAndTakeANewOneWhenRecording) {
  Build({"P."});
  playback.bLoaded = 1;
  playback.log.nRandSeed = 42;
  playback.stage = stage;
  f.world.m_Sources.bPlayback = 1;
  for (std::uint32_t clock : {10u, 20u}) {
    s_nClock = clock;
    f.world.SetStage(1, 0);
    EXPECT_EQ(f.world.m_nSeed, 42);
  }
  f.world.m_Sources.bPlayback = 0;
  f.world.m_Sources.bReplaySave = 1;
  for (std::uint32_t clock : {10u, 20u}) {
    s_nClock = clock;
    f.world.SetStage(1, 0);
    EXPECT_EQ(f.world.m_nSeed, static_cast<std::int32_t>(clock));
  }
}

TEST_F(StageBuild, PlaybackRebuildsFromTheReplayInMemory) {
  Build({"P.", ".."});
  // The replay's stage has a block the stage in play lacks.
  playback.bLoaded = 1;
  // The extra block is in grid column 1, row 0, which the margin turns into map cell (11, 10).
  // Neither the stage nor the snapshot has it, so a hit there can come only from the replay.
  ASSERT_TRUE(BuildGridStage(playback.stage, {"P#", ".."}, {}));
  playback.progress.nLives = 6;
  f.world.m_Sources.bPlayback = 1;
  f.world.SetStage(1, 1);
  EXPECT_EQ(f.world.HitAttrAt(11, 10, 0), 1);
  EXPECT_EQ(stage.vecBlocks.size(), 1u);
  EXPECT_EQ(save.nLives, 6);
}

TEST_F(StageBuild, SettingsComeBackFromTheSnapshotOnlyWhenLoading) {
  Build({"P."});
  // Set after Build, so the snapshot still holds 0. Without loading, the 9 survives; with loading,
  // it is overwritten.
  stage.nMusic = 9;
  f.world.SetStage(0, 1);
  EXPECT_EQ(stage.nMusic, 9);
  f.world.SetStage(1, 1);
  EXPECT_EQ(stage.nMusic, 0);
  EXPECT_EQ(stage.vecCharas.size(), 1u) << "definitions stay";
}

// On a restart, music is requested only if it differs from what is playing. On entering, it is
// requested unless the stage continues the music and that same piece, other than 0, is already
// playing; so {1, 1, 0, 0} still sends a 0 while {1, 1, 3, 3} sends nothing.
TEST_F(StageBuild, MusicRequests) {
  const struct {
    int enter, keep, bgm, playing, sent;  // sent -1: nothing
  } cases[] = {{0, 0, 3, 3, -1}, {0, 1, 3, 2, 3}, {1, 0, 3, 3, 3}, {1, 1, 3, 3, -1},
               {1, 1, 0, 0, 0},  {1, 1, 3, 2, 3}, {0, 0, 0, 0, -1}};
  for (const auto& k : cases) {
    Build({"P."});
    stage.nMusic = k.bgm;
    stage.bMusicContinues = k.keep;
    stage.bMusicLoop = 1;
    s_nPlayingBgm = k.playing;
    // The recorder keeps its requests from one case to the next, so they are dropped before the
    // call under test.
    f.sound.requests.clear();
    f.world.SetStage(0, k.enter);
    std::vector<SoundRequest> expected;
    if (k.sent >= 0) expected.push_back({SoundRequest::kBgm, k.sent, 1});
    EXPECT_EQ(f.sound.requests, expected) << k.enter << k.keep << k.bgm << k.playing;
  }
}

// With k between 1 and n, mark i falls on frame i * n / k rounded down: for 5 frames and 3 marks
// that is 0, 1 and 3, giving 1 1 0 1 0. A k of 0 or above n marks all the frames, and a negative k
// only the first. The extreme values check that the arithmetic doesn't overflow.
TEST(ShotHitSteps, MarksSpreadOverTheFrame) {
  const struct {
    int n, k;
    std::vector<std::int32_t> steps;
  } cases[] = {{4, 4, {1, 1, 1, 1}},    {3, 2, {1, 1, 0}},
               {5, 3, {1, 1, 0, 1, 0}}, {6, 4, {1, 1, 0, 1, 1, 0}},
               {3, 0, {1, 1, 1}},       {2, 50, {1, 1}},
               {3, -1, {1, 0, 0}},      {0, 2, {}},
               {1, INT32_MIN, {1}},     {4, -1000000000, {1, 0, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(BuildShotHitSteps(c.n, c.k), c.steps) << c.n << " / " << c.k;
}

TEST_F(StageBuild, EveryPlayStartsTheLayersFromTheirOrigin) {
  Build({"P."});
  // Both copies get scrolled layers, because with loading on SetStage may take them from the
  // snapshot. The offsets must be zeroed after that copy, or the 12.5 would come back.
  for (cStage* st : {&stage, &snapshot}) {
    st->vecBgLayers.resize(2);
    st->vecBgLayers[1].dOffsetX = 12.5;
    st->vecBgLayers[1].dOffsetY = -3;
    st->vecBgLayers[1].dScrollX = 0.5;
  }
  for (int load : {0, 1}) {
    f.world.SetStage(load, 1);
    ASSERT_EQ(stage.vecBgLayers.size(), 2u);
    EXPECT_EQ(stage.vecBgLayers[1].dOffsetX, 0.0) << load;
    EXPECT_EQ(stage.vecBgLayers[1].dOffsetY, 0.0) << load;
    EXPECT_EQ(stage.vecBgLayers[1].dScrollX, 0.5) << "the scroll rate stays";
  }
}

TEST_F(StageBuild, AStageTooLargeForAMapFailsWithTheMessage) {
  SetAutomationAnswers({});
  // In turn: no width at all, a width that overflows int32 once the margins are added, a negative
  // height, and sides that fit but multiply to 2^40 cells.
  const struct { std::int32_t w, h; } cases[] = {{0, 5}, {INT32_MAX, 5}, {5, INT32_MIN}, {1 << 20, 1 << 20}};
  for (const auto& k : cases) {
    Build({"P."});
    // The sizes are overwritten after Build so that the grid itself is valid and only SetStage
    // meets the bad values.
    stage.nWidth = k.w;
    stage.nHeight = k.h;
    ::testing::internal::CaptureStderr();
    f.world.SetStage(0, 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The failure must leave no half-made world: no cells and, below, no characters, though the
    // same world object goes through all four cases.
    EXPECT_TRUE(f.world.MapCells.empty()) << k.w << " x " << k.h;
    const std::string box = Cp932ToUtf8OrRaw("メモリ不足により、ステージの初期設定に失敗しました！");
    EXPECT_NE(err.find(box), std::string::npos) << err;
    EXPECT_TRUE(f.world.CharaList.empty());
  }
}

TEST_F(StageBuild, ALargeStatedMapCostsOnlyTheChunksItsBlocksFill) {
  Build({"P.", "##"});
  // With the margins 4096 x 4096 cells, the largest map; two blocks far apart.
  stage.nWidth = stage.nHeight = 4076;
  cBlockData far = GridBlock(2);
  // The last column and row of the stage. With the margin of 10 the block lands on map cell (4085,
  // 4085), far from the floor at row 11.
  far.nColumn = far.nRow = 4075;
  stage.vecBlocks.push_back(far);
  f.world.SetStage(0, 1);
  ASSERT_EQ(f.world.MapCells.size(), std::size_t{1} << 24);
  EXPECT_EQ(f.world.MapCells.ChunksMade(), 2u) << "the floor's chunk and the far block's";
  EXPECT_EQ(f.world.HitAttrAt(4085, 4085, 0), 2);
  EXPECT_EQ(f.world.HitAttrAt(2000, 3000, 0), 0);
  // A cell in a chunk that was never made still has an address and reads as a default cell, so
  // callers need no special case for it.
  EXPECT_TRUE(*f.world.CellAt(2000, 3000) == cMapCell{});
  // Stepping makes the physics read cells around the hero. He must stand on the floor at the end,
  // so the map was really consulted, and the chunk count must not have grown.
  for (int frame = 0; frame < 30; ++frame) StepFrame(f.world, PlayerInput{});
  EXPECT_EQ(f.world.MapCells.ChunksMade(), 2u) << "reading empty cells makes nothing";
  EXPECT_EQ(f.world.Hero().IsStanding(), 1);
}

// The fields around the cleared five hold 1 and 3 instead of 2, so clearing one too many on either
// side shows up.
TEST(RunTotals, TotalScoreAndTheFourAfterItOnly) {
  cSaveData s;
  s.nStageScore = 1;
  s.nTotalScore = s.nClearTotal = s.nTimeLeftTotal = s.nClearTimeTotal = s.nHpLeftTotal = 2;
  s.nSpLeftTotal = 3;
  ClearStageTally(s);
  EXPECT_EQ(std::vector<int>({s.nTotalScore, s.nClearTotal, s.nTimeLeftTotal, s.nClearTimeTotal, s.nHpLeftTotal}),
            std::vector<int>(5, 0));
  EXPECT_EQ(s.nStageScore, 1);
  EXPECT_EQ(s.nSpLeftTotal, 3);
}

TEST_F(StageBuild, PlaybackAndTestPlayResetTheRunTotals) {
  // Mode 0 is ordinary play, 1 is playback and 2 is test play. The replay's progress also holds a
  // total of 50, so in mode 1 the reset has to come after that progress is taken over.
  for (int mode : {0, 1, 2}) {
    Build({"P."});
    f.world.m_Sources.bPlayback = mode == 1;
    f.world.m_Sources.bTestPlay = mode == 2;
    playback.bLoaded = 1;
    playback.stage = stage;
    playback.progress.nTotalScore = 50;
    save.nTotalScore = 50;
    save.nStageScore = 7;
    f.world.SetStage(0, 1);
    EXPECT_EQ(save.nTotalScore, mode == 0 ? 50 : 0) << mode;
    EXPECT_EQ(save.nStageScore, 0);
    // In modes 1 and 2, a snapshot taken before the reset would hold 50 against a total of 0.
    EXPECT_EQ(save.nTotalScoreSnapshot, save.nTotalScore) << "the snapshot comes after";
  }
}

// Start-of-stage flows: what trigger 21 does to each character, and the
// order of the appearance passes and the triggers.
class StartFlows : public StageBuild {
 protected:
  // Stands in for the flow engine and writes what the world asks of it into one shared event list,
  // so that the order of flows and appearance passes can be compared as a whole. It also plays the
  // part of a script that makes its own character vanish or die.
  struct ScriptedFlowEngine : RecordingFlowEngine {
    std::vector<std::string>* pEvents = nullptr;
    int nVanishKey = -1, nKillKey = -1;
    // The event holds the key but not the trigger, so a start flow and a death flow of the same
    // character look alike. Setting the hit points to 0 here is what makes the world fire the
    // second one.
    void FireFlowsByTrigger(cCharaBase& c, int trigger, cGameObj* other, int value) override {
      RecordingFlowEngine::FireFlowsByTrigger(c, trigger, other, value);
      pEvents->push_back("F" + std::to_string(c.nKey));
      if (c.nKey == nVanishKey) c.m_bVanish = 1;
      if (c.nKey == nKillKey) c.m_nHp = 0;
    }
    // One "A" per appearance pass: the pass asks about every character in
    // list order.
    World* pWorld = nullptr;
    int nAbsentKey = -1;
    int CheckCharaAppearance(cChara& c) override {
      // Compares with whatever is at the front now, so a pass is still counted once after the
      // first character has been removed. A pass over an empty list would leave no event.
      if (&c == &pWorld->CharaList.front()) pEvents->push_back("A");
      return c.nKey != nAbsentKey;
    }
  };
  std::vector<std::string> events;
  ScriptedFlowEngine flow;

  // The engine goes in before SetStage because the start flows fire inside that call. The row
  // gives the hero key 0 and the characters keys 1 to 4: 1 vanishes, 2 is absent, 3 dies and 4 is
  // left alone.
  void Run(int compat697) {
    flow.pEvents = &events;
    flow.pWorld = &f.world;
    f.world.m_Services.pFlow = &flow;
    f.world.m_Compat.bCompat697 = compat697;
    GridOptions o;
    o.legend.charas['C'] = Computer(0, -1);
    Build({"PCCCC"}, o);
    flow.nVanishKey = 1;
    flow.nKillKey = 3;
    flow.nAbsentKey = 2;
    f.world.SetStage(0, 1);
  }
};

// The first pass finds key 2 absent, so it has no F2. Being absent is no reason for removal,
// though: it is still in the list afterwards, next to 4.
TEST_F(StartFlows, AppearanceFirstAndOnlyPresentCharactersFire) {
  Run(0);
  // Key 3 dies in its start flow: its death flows fire before the next character's.
  EXPECT_EQ(events, (std::vector<std::string>{"A", "F0", "F1", "F3", "F3", "F4", "A"}));
  EXPECT_EQ(CharaKeys(), (std::vector<int>{2, 4})) << "vanished and killed characters are removed";
  EXPECT_EQ(f.world.m_CharaGroups[1].size(), 2u);
  // The hero keeps back-references of itself and the two left.
  EXPECT_EQ(f.world.Hero().m_BackRefs.size(), 3u);
}

// Without a pass beforehand nothing has marked key 2 absent yet, so its start flow fires too. The
// removals come out the same under both rules.
TEST_F(StartFlows, WithTheOldRuleEveryCharacterFiresWithoutAppearanceFirst) {
  flow.nAbsentKey = 2;
  Run(1);
  EXPECT_EQ(events, (std::vector<std::string>{"F0", "F1", "F2", "F3", "F3", "F4", "A"}));
  EXPECT_EQ(CharaKeys(), (std::vector<int>{2, 4}));
}

TEST_F(StageBuild, RemoveCharaUnlinksFilesOutAndReturnsTheNext) {
  GridOptions o;
  o.legend.charas['C'] = Computer(0, -1);
  Build({"PCC"}, o);
  f.world.SetStage(0, 1);
  auto first = f.world.CharaList.begin();
  cChara* second = &*std::next(first);
  // A target link has two ends, the slot in the one who targets and a back-reference in the
  // target. Both are set by hand here, since RemoveChara finds the slots it must clear through the
  // back-references.
  second->m_Targets[1] = &*first;
  first->m_BackRefs.push_back({second, 1});
  const auto next = f.world.RemoveChara(first);
  EXPECT_EQ(&*next, second);
  EXPECT_EQ(second->m_Targets[1], nullptr);
  EXPECT_EQ(f.world.m_CharaGroups[1], (std::list<cCharaBase*>{second}));
  // The hero was targeted by himself and by both characters; removing one takes its entry out,
  // leaving two.
  EXPECT_EQ(f.world.Hero().m_BackRefs.size(), 2u);
}

TEST_F(StageBuild, BadPlacementsAreReportedAndTheBuildGoesOn) {
  GridOptions o;
  o.legend.charas['C'] = Computer(0, 7);  // no item placement 7: item 0 is used
  o.legend.items['I'] = Item(5);
  Build({"PC", "I."}, o);
  f.world.SetStage(0, 1);
  ASSERT_EQ(f.world.CharaList.size(), 1u);
  EXPECT_EQ(f.world.CharaList.front().m_HeldItem.m_Def.nGraphic, 5);
  // The fallback lends item 0's definition to the character without claiming the placement, so the
  // same item also appears free on the map.
  EXPECT_EQ(f.world.ItemList.size(), 1u) << "nothing was marked held";

  Build({"..", ".."});  // no hero at all
  f.world.SetStage(0, 1);
  EXPECT_TRUE(f.world.CharaList.empty());
}

}  // namespace
