// The contact pass's filtered walks against the full walk they stand in
// for. Two worlds are built alike from one seed and each passed one way:
// the triggers must come in the same order, the same shots must go and the
// states must hash alike. Flows that move, add and kill characters and
// erase shots in the middle of the pass catch a filter that goes on using
// what it copied before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "data/stage.h"
#include "tests/support/world_fakes.h"
#include "world/contacts.h"
#include "world/world.h"
#include "world/world_step.h"

void PrintTo(const ShotMeeting& m, std::ostream* os) { *os << "(" << m.nKeyA << "," << m.nKeyB << ")"; }

namespace {

// Draws for the fixtures, the same on every platform.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : m_nState(seed * 2654435761u + 1) {}
  int Below(int n) {
    m_nState = m_nState * 1103515245u + 12345u;
    return static_cast<int>((m_nState >> 8) % static_cast<std::uint32_t>(n));
  }
  bool OneIn(int n) { return Below(n) == 0; }

 private:
  std::uint32_t m_nState;
};

void PlaceBox(cHitBox& box, const cDblRect& r) {
  box.dLeft = r.x1, box.dTop = r.y1, box.dRight = r.x2, box.dBottom = r.y2;
}

void PlaceRect(cGameObj& o, const cDblRect& r) { o.dX = r.x1, o.dY = r.y1, o.dX2 = r.x2, o.dY2 = r.y2; }

void MoveChara(cCharaBase& c, double dx) {
  for (cHitBox* box : {&c.m_BodyBox, &c.m_AttackBox}) box->dLeft += dx, box->dRight += dx;
  c.dX += dx, c.dX2 += dx;
}

cDblRect RandomRect(Draws& d, int field) {
  const double x = d.Below(field), y = d.Below(field / 2);
  return {x, y, x + 8 + d.Below(40), y + 8 + d.Below(40)};
}

// Every trigger in order; deaths and the touches of even characters meddle
// with the world the pass walks, and the engine says so: the pass may go on
// by its copies after the other touches.
class MeddlingFlow : public RecordingFlowEngine {
 public:
  World* pWorld = nullptr;
  int nMeddled = 0;

  void FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* other, int value) override {
    RecordingFlowEngine::FireFlowsByTrigger(chara, trigger, other, value);
    if (MayStartFlows(chara, trigger)) Meddle(chara);
  }
  bool MayStartFlows(const cCharaBase& chara, int trigger) const override {
    return trigger == kTrigDied || ((trigger == kTrigHitShot || trigger == kTrigHitChara) && chara.nKey % 2 == 0);
  }

 private:
  int nNextKey = 1000;

  cChara* Chara(int key) {
    for (cChara& c : pWorld->CharaList)
      if (c.nKey == key) return &c;
    return nullptr;
  }
  void Meddle(cCharaBase& chara) {
    const int key = chara.nKey;
    ++nMeddled;
    if (cChara* next = Chara(key + 1); next && key % 3 == 0) MoveChara(*next, key % 2 ? 60 : -60);
    if (cChara* later = Chara(key + 2); later && key % 5 == 0) later->m_bDead = 1;
    if (key % 7 == 0 && nNextKey < 1004) AddChara(chara);
    if (key % 4 == 0 && !pWorld->m_Shots.empty()) pWorld->m_Shots.back().bErased = 1;
  }
  // A newcomer on top of the character, in the group after its own.
  void AddChara(const cCharaBase& near) {
    cChara& c = pWorld->CharaList.emplace_back();
    c.nKey = nNextKey++;
    c.nCtrl = 1;
    c.nGroup = (near.nGroup + 1) % 4;
    c.bPresent = c.bOnScreen = 1;
    c.m_nHp = c.m_Def.nMaxHP = 2;
    c.m_Def.nBodyPower = 1;
    const cDblRect r{near.m_BodyBox.dLeft - 4, near.m_BodyBox.dTop - 4, near.m_BodyBox.dRight + 4,
                     near.m_BodyBox.dBottom + 4};
    PlaceBox(c.m_BodyBox, r);
    PlaceBox(c.m_AttackBox, r);
    PlaceRect(c, r);
    pWorld->m_CharaGroups[static_cast<std::size_t>(c.nGroup)].push_back(&c);
  }
};

// How many characters and shots, in how wide a field, with how many hit
// points; none: drawn from the seed.
struct Crowding {
  int nCharas, nShots, nField, nHp;
};

// A world of characters in four groups and shots in up to all eight,
// every flag of the pass drawn from the seed.
struct SeededWorld {
  cStage stage;
  MeddlingFlow flow;
  RecordingScreens screens;
  RecordingSound sound;
  World world;
  WorldScope scope{world};

  explicit SeededWorld(std::uint32_t seed, const Crowding* crowd = nullptr) {
    world.m_Services = WorldServices{&flow, &screens, &sound};
    world.m_Sources.pStage = &stage;
    flow.pWorld = &world;
    Draws d(seed);
    stage.bOnScreenOnly = d.OneIn(3);
    stage.nCpuInvincible = d.Below(3);
    world.Players.reserve(1);
    AddHero(d);
    const int charas = crowd ? crowd->nCharas : 10 + d.Below(30);
    const int shots = crowd ? crowd->nShots : 10 + d.Below(60);
    const int field = crowd ? crowd->nField : 100 + d.Below(400);
    for (int i = 1; i <= charas; ++i) AddChara(d, i, field);
    for (int i = 0; i < shots; ++i) AddRandomShot(d, 500 + i, field, seed % 2 ? 8 : 4);
    if (crowd) Pack(*crowd);
  }

  // Many hit points, boxes without an end or with a NaN edge now and then,
  // and mostly piercing shots.
  void Pack(const Crowding& crowd) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (cChara& c : world.CharaList) {
      c.m_nHp = c.m_Def.nMaxHP = crowd.nHp;
      if (c.nKey % 40 == 0) c.m_AttackBox.dRight = kInf;
      if (c.nKey % 60 == 0) c.m_BodyBox.dLeft = kNaN;
    }
    for (cShot& s : world.m_Shots) s.shot.bPierceChara = static_cast<std::int8_t>(s.nKey % 4 != 0);
  }

  // Everyone a few dots along, to and fro.
  void Drift(int pass) {
    for (cChara& c : world.CharaList) MoveChara(c, (c.nKey + pass) % 2 ? 5 : -5);
    for (cShot& s : world.m_Shots) {
      const double dx = (s.nKey + pass / 4) % 2 ? 7 : -7;
      s.dX += dx, s.dX2 += dx, s.dBoxX1 += dx, s.dBoxX2 += dx;
    }
  }

  void AddHero(Draws& d) {
    cPlayer& h = world.Players.emplace_back();
    h.nKey = 0;
    h.nCtrl = 0;
    h.bPresent = h.bOnScreen = 1;
    h.m_nHp = h.m_Def.nMaxHP = d.OneIn(4) ? 1 : 1000;
    const cDblRect r = RandomRect(d, 200);
    PlaceBox(h.m_BodyBox, r);
    PlaceBox(h.m_AttackBox, r);
    world.m_CharaGroups[0].push_back(&h);
  }

  void AddChara(Draws& d, int key, int field) {
    cChara& c = world.CharaList.emplace_back();
    c.nKey = key;
    c.nCtrl = 1;
    c.nGroup = d.Below(4);
    c.bPresent = !d.OneIn(8);
    c.bOnScreen = !d.OneIn(4);
    c.m_bDead = d.OneIn(10);
    c.m_nHp = 1 + d.Below(3);
    c.m_Def.nMaxHP = 3;
    c.m_Def.nInvincible = static_cast<std::int8_t>(d.OneIn(8) ? 2 : 0);
    c.m_Def.bBlockChara = static_cast<std::int8_t>(d.OneIn(6));
    world.CharaList.UpdateBlockStatus(c);
    c.m_Def.nBodyPower = d.Below(2);
    const cDblRect body = RandomRect(d, field);
    PlaceBox(c.m_BodyBox, body);
    PlaceBox(c.m_AttackBox, d.OneIn(3) ? RandomRect(d, field) : body);
    PlaceRect(c, body);
    world.m_CharaGroups[static_cast<std::size_t>(c.nGroup)].push_back(&c);
  }

  void AddRandomShot(Draws& d, int key, int field, int groups) {
    cShot s;
    s.nKey = key;
    s.nGroup = d.Below(groups);
    s.bOnScreen = !d.OneIn(5);
    s.bIsShot = !d.OneIn(6);
    s.bErased = d.OneIn(12);
    const cDblRect r = RandomRect(d, field);
    PlaceRect(s, r);
    s.dBoxX1 = r.x1 + 2, s.dBoxY1 = r.y1 + 2, s.dBoxX2 = r.x2 - 2, s.dBoxY2 = r.y2 - 2;
    s.shot.nPower = d.Below(3);
    s.shot.bHitShots = static_cast<std::int8_t>(d.OneIn(3));
    s.shot.nVanish = static_cast<std::int8_t>(d.Below(3));
    s.shot.bPierceChara = static_cast<std::int8_t>(d.OneIn(3));
    s.shot.bPierceBlockChara = static_cast<std::int8_t>(d.OneIn(2));
    AddShot(world, s);
  }

  std::vector<std::vector<int>> GroupKeys() const {
    std::vector<std::vector<int>> keys;
    for (const auto& group : world.m_ShotGroups) {
      keys.emplace_back();
      for (const cShot* s : group) keys.back().push_back(s->nKey);
    }
    return keys;
  }
};

constexpr std::uint32_t kSeeds = 120;

TEST(ContactWalks, TheFilteredPassMeetsWhatTheFullPassMeets) {
  int meetings = 0, meddled = 0, ended = 0;
  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    SeededWorld filtered(seed), full(seed);
    int rFiltered = 0, rFull = 0;
    {
      WorldScope scope(filtered.world);
      rFiltered = ProcessCharacterContacts(filtered.world, ContactWalk::kFiltered);
    }
    {
      WorldScope scope(full.world);
      rFull = ProcessCharacterContacts(full.world, ContactWalk::kFull);
    }
    EXPECT_EQ(rFiltered, rFull);
    ASSERT_EQ(filtered.flow.fired, full.flow.fired);
    EXPECT_EQ(filtered.GroupKeys(), full.GroupKeys());
    EXPECT_EQ(StateHash(filtered.world), StateHash(full.world));
    meetings += static_cast<int>(full.flow.fired.size());
    meddled += full.flow.nMeddled;
    ended += rFull != 0;
  }
  EXPECT_GT(meetings, 1000) << "the fixtures meet a lot";
  EXPECT_GT(meddled, 300) << "and their flows meddle in the middle of the pass";
  EXPECT_GT(ended, 0) << "some passes end early with the hero's death";
}

// A crowd packed into a small field, passed again and again as everyone
// drifts: the copies are many enough for the grid, the piercing shots' hit
// lists grow long, and the quiet meetings go on by the copies.
TEST(ContactWalks, ACrowdPassedFrameAfterFrameMeetsWhatTheFullPassMeets) {
  constexpr Crowding kCrowd{400, 600, 300, 40};
  constexpr int kPasses = 12;
  int meetings = 0, meddled = 0;
  std::size_t longest = 0;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    SeededWorld filtered(seed, &kCrowd), full(seed, &kCrowd);
    for (int pass = 0; pass < kPasses; ++pass) {
      SCOPED_TRACE(pass);
      int rFiltered = 0, rFull = 0;
      {
        WorldScope scope(filtered.world);
        rFiltered = ProcessCharacterContacts(filtered.world, ContactWalk::kFiltered);
        filtered.Drift(pass);
      }
      {
        WorldScope scope(full.world);
        rFull = ProcessCharacterContacts(full.world, ContactWalk::kFull);
        full.Drift(pass);
      }
      EXPECT_EQ(rFiltered, rFull);
      ASSERT_EQ(filtered.flow.fired, full.flow.fired);
      ASSERT_EQ(StateHash(filtered.world), StateHash(full.world));
    }
    meetings += static_cast<int>(full.flow.fired.size());
    meddled += full.flow.nMeddled;
    for (const cShot& s : full.world.m_Shots) longest = std::max(longest, s.hitList.size());
  }
  EXPECT_GT(meetings, 20000) << "the crowd meets a lot";
  EXPECT_GT(meddled, 2000) << "and meddles in the middle of the pass";
  EXPECT_GT(longest, 32u) << "piercing shots go through many";
}

TEST(ContactWalks, ShotDownPairsComeInTheFullPairWalksOrder) {
  int pairs = 0;
  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    SeededWorld filtered(seed), full(seed);
    std::vector<ShotMeeting> metFiltered, metFull;
    ShotsAgainstShots(filtered.world, ContactWalk::kFiltered, &metFiltered);
    ShotsAgainstShots(full.world, ContactWalk::kFull, &metFull);
    ASSERT_EQ(metFiltered, metFull);
    EXPECT_EQ(filtered.GroupKeys(), full.GroupKeys());
    pairs += static_cast<int>(metFull.size());
  }
  EXPECT_GT(pairs, 300);
}

// The edges of the group boxes: touching counts, a NaN edge overlaps nothing
// and widens nothing, an inverted rectangle still meets what spans it, and
// a shot that cannot be shot down meets only those that can.
TEST(ContactWalks, ShotDownFilterKeepsEveryPairAtTheEdges) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Shot {
    int group;
    cDblRect rect;
    int down;
  };
  const struct {
    const char* name;
    std::vector<Shot> shots;
    std::vector<ShotMeeting> met;
  } cases[] = {
      {"touching corners", {{1, {0, 0, 10, 10}, 1}, {2, {10, 10, 20, 20}, 0}}, {{0, 1}}},
      {"one dot apart", {{1, {0, 0, 10, 10}, 1}, {2, {10.5, 0, 20, 10}, 1}}, {}},
      {"a NaN edge beside a real shot",
       {{1, {0, 0, 10, 10}, 1}, {2, {kNaN, 0, 5, 5}, 1}, {2, {100, 100, 110, 110}, 1}, {2, {5, 5, 6, 6}, 0}},
       {{0, 3}}},
      {"an inverted rectangle spanned by another", {{3, {0, 0, 100, 100}, 0}, {5, {60, 60, 40, 40}, 1}}, {{0, 1}}},
      {"an endless rectangle", {{0, {-kInf, -kInf, kInf, kInf}, 1}, {7, {1e300, 1e300, 1e300, 1e300}, 0}}, {{0, 1}}},
      {"neither can be shot down", {{1, {0, 0, 10, 10}, 0}, {2, {0, 0, 10, 10}, 0}}, {}},
      {"only the down shots of the other group",
       {{1, {0, 0, 10, 10}, 0}, {2, {0, 0, 10, 10}, 0}, {2, {5, 5, 9, 9}, 1}, {2, {20, 20, 30, 30}, 1}},
       {{0, 2}}},
      {"the one group holding down shots, between two others",
       {{2, {0, 0, 10, 10}, 1}, {1, {30, 30, 40, 40}, 0}, {4, {10, 10, 20, 20}, 0}, {4, {50, 50, 60, 60}, 0}},
       {{0, 2}}},
      {"down shots in two groups, one met by the other's plain shot",
       {{3, {0, 0, 10, 10}, 1}, {6, {5, 5, 6, 6}, 0}, {6, {100, 100, 110, 110}, 1}},
       {{0, 1}}},
  };
  for (const auto& c : cases) {
    for (ContactWalk walk : {ContactWalk::kFiltered, ContactWalk::kFull}) {
      WorldFixture f;
      int key = 0;
      for (const Shot& s : c.shots) {
        cShot made;
        made.nKey = key++;
        made.nGroup = s.group;
        PlaceRect(made, s.rect);
        made.shot.bHitShots = static_cast<std::int8_t>(s.down);
        AddShot(f.world, made);
      }
      std::vector<ShotMeeting> met;
      ShotsAgainstShots(f.world, walk, &met);
      EXPECT_EQ(met, c.met) << c.name << (walk == ContactWalk::kFull ? " (full walk)" : "");
    }
  }
}

}  // namespace
