// The character list's block index: after every append, erase, clear and
// change of block status it holds exactly the block characters a walk over
// the whole list meets, in the walk's order, and the block characters'
// pass and the block probes that read it meet what the walk meets, however
// the list changes during the pass.
#include <string>

#include "tests/world/world_step_fixture.h"
#include "world/block_chara.h"
#include "world/chara_list.h"

namespace {

// The index and the next-block step against the walk they stand in for.
void ExpectIndexMatchesWalk(cCharaList& list, const std::string& where) {
  std::vector<cChara*> walked, indexed;
  for (cChara& c : list)
    if (c.m_Def.bBlockChara) walked.push_back(&c);
  for (auto it : list.BlockCharas()) indexed.push_back(&*it);
  EXPECT_EQ(indexed, walked) << where;
  for (auto it = list.begin();; ++it) {
    auto walk = it;
    while (walk != list.end() && !walk->m_Def.bBlockChara) ++walk;
    EXPECT_TRUE(list.NextBlockFrom(it) == walk) << where;
    if (it == list.end()) break;
  }
}

std::vector<int> Keys(const cCharaList& list) {
  std::vector<int> keys;
  for (const cChara& c : list) keys.push_back(c.nKey);
  return keys;
}

std::vector<int> BlockKeys(const std::vector<cChara*>& set) {
  std::vector<int> keys;
  for (const cChara* c : set) keys.push_back(c->nKey);
  return keys;
}

// One change of the list: 'o' or 'b' appends an ordinary or a block
// character, 'B' and 'O' turn the character at `at` into a block or an
// ordinary one, 'e' erases it, 'p' drops the last one, 'c' clears.
struct Op {
  char kind;
  int at = 0;
};

class CharaListIndex : public ::testing::Test {
 protected:
  WorldFixture f;
  cCharaList& list = f.world.CharaList;
  int nNextKey = 1;

  cChara& At(int i) { return *std::next(list.begin(), i); }
  void SetBlock(cChara& c, int block) {
    c.m_Def.bBlockChara = static_cast<std::int8_t>(block);
    list.UpdateBlockStatus(c);
  }
  void Apply(const Op& op) {
    switch (op.kind) {
      case 'o':
      case 'b': {
        cChara& c = list.emplace_back();
        c.nKey = nNextKey++;
        c.bPresent = 1;
        SetBlock(c, op.kind == 'b');
        break;
      }
      case 'B':
      case 'O': SetBlock(At(op.at), op.kind == 'B'); break;
      case 'e': list.erase(std::next(list.begin(), op.at)); break;
      case 'p': list.pop_back(); break;
      case 'c': list.clear(); break;
    }
  }
};

TEST_F(CharaListIndex, FollowsEveryChangeOfTheList) {
  const struct {
    const char* name;
    std::vector<Op> ops;
  } cases[] = {
      {"appends keep the list order", {{'o'}, {'b'}, {'o'}, {'b'}, {'b'}, {'o'}}},
      {"turned into block characters between others",
       {{'b'}, {'o'}, {'o'}, {'o'}, {'b'}, {'B', 2}, {'B', 1}, {'B', 3}, {'B', 0}}},
      {"turned back at the front, the middle and the end",
       {{'b'}, {'b'}, {'b'}, {'b'}, {'O', 0}, {'O', 2}, {'O', 3}, {'B', 0}}},
      {"filed twice, filed once", {{'o'}, {'b'}, {'B', 1}, {'B', 1}, {'O', 0}, {'O', 0}, {'o'}}},
      {"erased at the front, the middle and the end",
       {{'b'}, {'o'}, {'b'}, {'b'}, {'o'}, {'b'}, {'e', 0}, {'e', 2}, {'e', 3}, {'e', 0}}},
      {"dropped from the end", {{'o'}, {'b'}, {'b'}, {'p'}, {'o'}, {'p'}, {'p'}, {'b'}}},
      {"cleared and filled again", {{'b'}, {'o'}, {'b'}, {'c'}, {'o'}, {'b'}, {'B', 0}}},
      {"an erased block character's place is taken by a later one",
       {{'o'}, {'b'}, {'o'}, {'e', 1}, {'b'}, {'B', 0}, {'O', 2}}},
  };
  for (const auto& c : cases) {
    list.clear();
    nNextKey = 1;
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      Apply(c.ops[i]);
      ExpectIndexMatchesWalk(list, std::string(c.name) + " after step " + std::to_string(i + 1));
    }
  }
}

// The keys the walk over every character finds, which the index stands in for.
std::vector<int> WalkedKeys(World& world, const cCharaBase& c) {
  std::vector<int> keys;
  for (cChara& b : world.CharaList)
    if (TakesPart(b, c)) keys.push_back(b.nKey);
  return keys;
}

TEST_F(CharaListIndex, BlockProbesMeetWhatTheWalkMeets) {
  for (const Op& op : std::vector<Op>{{'b'}, {'o'}, {'b'}, {'b'}, {'o'}, {'b'}}) Apply(op);
  At(2).bPresent = 0;
  At(3).m_bDead = 1;
  cChara mover;
  mover.nKey = 6;  // the last block character's key: it is the mover itself
  EXPECT_EQ(BlockKeys(BlockCharasFor(f.world, mover)), (std::vector<int>{1}));
  EXPECT_EQ(BlockKeys(BlockCharasFor(f.world, mover)), WalkedKeys(f.world, mover));
  SetBlock(At(1), 1);
  SetBlock(At(0), 0);
  mover.nKey = 99;
  EXPECT_EQ(BlockKeys(BlockCharasFor(f.world, mover)), (std::vector<int>{2, 6}));
  EXPECT_EQ(BlockKeys(BlockCharasFor(f.world, mover)), WalkedKeys(f.world, mover));
}

// Copies are made before anything links to a character, and stand in no list.
TEST_F(CharaListIndex, ACopyIsFiledNowhereAndAnAssignmentKeepsItsPlace) {
  Apply({'o'});
  Apply({'b'});
  cChara copy(At(1));
  EXPECT_EQ(copy.m_Def.bBlockChara, 1);
  copy.m_Def.bBlockChara = 0;
  list.UpdateBlockStatus(copy);  // not in the list: nothing to file
  ExpectIndexMatchesWalk(list, "after the copy");
  ASSERT_EQ(list.BlockCharas().size(), 1u);
  cChara ordinary;
  ordinary.nKey = 50;
  At(0) = ordinary;
  list.UpdateBlockStatus(At(0));
  At(1) = ordinary;
  EXPECT_EQ(At(1).nKey, 50);
  list.UpdateBlockStatus(At(1));
  ExpectIndexMatchesWalk(list, "after the assignments");
  EXPECT_TRUE(list.BlockCharas().empty()) << "the assigned character keeps its place and leaves the index";
}

// ---------------------------------------------------------------------------
// The block characters' pass

class BlockPass : public WorldStep {
 protected:
  // Walkers C and block characters B on one row, in list order; the keys
  // in that order.
  std::vector<int> BuildRow(const std::string& middle) {
    GridOptions o;
    cCharaData block = Walker(2);
    block.bBlockChara = 1;
    block.nMoveMode = 2;
    o.legend.charas['B'] = block;
    Build(OpenRows(middle), o);
    flow.stepped.clear();
    return Keys(world.CharaList);
  }
  cCharaList::iterator Find(int key) {
    for (auto it = world.CharaList.begin(); it != world.CharaList.end(); ++it)
      if (it->nKey == key) return it;
    return world.CharaList.end();
  }
  void TurnBlock(int key, int block) {
    cChara& c = *Find(key);
    c.m_Def.bBlockChara = static_cast<std::int8_t>(block);
    world.CharaList.UpdateBlockStatus(c);
  }
};

// The block characters' pass comes first, then the hero, then the walkers.
TEST_F(BlockPass, ACharacterTurnedIntoABlockCharacterIsMetInItsListPlace) {
  const std::vector<int> k = BuildRow("B...C.....P...C...B.");  // B1 C2 C3 B4
  ASSERT_EQ(k.size(), 4u);
  flow.onStep = [&](cCharaBase& chara) {
    if (chara.nKey == k[0]) TurnBlock(k[1], 1);
  };
  ASSERT_EQ(StepSubStep(world, 1), kStepGoOn);
  EXPECT_EQ(flow.stepped, (std::vector<int>{k[0], k[1], k[3], 0, k[2]})) << "at once, and no longer a walker";
  ExpectIndexMatchesWalk(world.CharaList, "after the sub-step");
  flow.stepped.clear();
  ASSERT_EQ(StepSubStep(world, 1), kStepGoOn);
  EXPECT_EQ(flow.stepped, (std::vector<int>{k[0], k[1], k[3], 0, k[2]}));
}

TEST_F(BlockPass, ABlockCharacterTurnedOrdinaryLeavesTheBlockPass) {
  const struct {
    const char* name;
    int actor;
    std::vector<int> stepped;  // indexes into the row; -1 the hero's turn
  } cases[] = {
      {"a later one, before its turn", 0, {0, 3, -1, 1, 2}},
      {"itself, after its turn: the walkers' pass meets it again", 2, {0, 2, 3, -1, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> k = BuildRow("B...C.....P...B...B.");  // B1 C2 B3 B4
    flow.onStep = [&](cCharaBase& chara) {
      if (chara.nKey == k[static_cast<std::size_t>(c.actor)] && chara.m_Def.bBlockChara) TurnBlock(k[2], 0);
    };
    ASSERT_EQ(StepSubStep(world, 1), kStepGoOn);
    std::vector<int> expected;
    for (int i : c.stepped) expected.push_back(i < 0 ? 0 : k[static_cast<std::size_t>(i)]);
    EXPECT_EQ(flow.stepped, expected);
    ExpectIndexMatchesWalk(world.CharaList, c.name);
    flow.stepped.clear();
    ASSERT_EQ(StepSubStep(world, 1), kStepGoOn);
    EXPECT_EQ(flow.stepped, (std::vector<int>{k[0], k[3], 0, k[1], k[2]})) << "a walker from now on";
  }
}

TEST_F(BlockPass, CharactersRemovedDuringThePassAreNotMet) {
  const struct {
    const char* name;
    int actor;               // index of the block character whose step acts
    std::vector<int> gone;   // indexes it removes
    bool vanishes;           // it vanishes itself
    std::vector<int> block;  // indexes the block pass steps
    bool walker;             // the walker still takes its turn
  } cases[] = {
      {"a later one", 0, {3}, false, {0, 2, 4}, true},
      {"an earlier one and the next", 2, {0, 3}, false, {0, 2, 4}, true},
      {"the last one", 3, {4}, false, {0, 2, 3}, true},
      {"a walker between", 2, {1, 3}, false, {0, 2, 4}, false},
      {"itself, by vanishing", 2, {}, true, {0, 2, 3, 4}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> k = BuildRow("B...C.....PB..B...B.");  // B1 C2 B3 B4 B5
    ASSERT_EQ(k.size(), 5u);
    flow.onStep = [&](cCharaBase& chara) {
      if (chara.nKey != k[static_cast<std::size_t>(c.actor)]) return;
      for (int i : c.gone)
        if (auto it = Find(k[static_cast<std::size_t>(i)]); it != world.CharaList.end()) world.RemoveChara(it);
      if (c.vanishes) chara.m_bVanish = 1;
    };
    ASSERT_EQ(StepSubStep(world, 1), kStepGoOn);
    std::vector<int> expected;
    for (int i : c.block) expected.push_back(k[static_cast<std::size_t>(i)]);
    expected.push_back(0);
    if (c.walker) expected.push_back(k[1]);
    EXPECT_EQ(flow.stepped, expected);
    ExpectIndexMatchesWalk(world.CharaList, c.name);
  }
}

TEST_F(BlockPass, ABlockCharacterSummonedDuringThePassActsFromTheNextSubStep) {
  const std::vector<int> k = BuildRow("B...C.....P...B.....");  // B1 C2 B3
  cCharaData summoned = Walker(2);
  summoned.bBlockChara = 1;
  summoned.nMoveMode = 2;
  bool spawned = false;
  flow.onStep = [&](cCharaBase& chara) {
    if (chara.nKey != k[0] || spawned) return;
    spawned = true;
    world.SpawnCharacter(14 * 32, 13 * 32, 2, 0, 0, cEdShot{}, summoned, nullptr);
  };
  ASSERT_EQ(StepSubStep(world, 1), kStepGoOn);
  ASSERT_EQ(world.CharaList.size(), 4u);
  const int added = world.CharaList.back().nKey;
  EXPECT_EQ(world.CharaList.back().m_Def.bBlockChara, 1);
  EXPECT_EQ(flow.stepped, (std::vector<int>{k[0], k[2], 0, k[1]}));
  ExpectIndexMatchesWalk(world.CharaList, "after the summon");
  flow.stepped.clear();
  ASSERT_EQ(StepSubStep(world, 1), kStepGoOn);
  EXPECT_EQ(flow.stepped, (std::vector<int>{k[0], k[2], added, 0, k[1]}));
}

}  // namespace
