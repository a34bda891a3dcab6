// The contact pass (shots against characters, characters against
// characters, shots against shots), the item pickup and the one way an item
// acts. Triggers, sounds, hit effects and item commands go into one event
// log, so that the tests see their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "data/flow_data.h"
#include "data/item_def.h"
#include "data/stage.h"
#include "sound/system_sounds.h"
#include "tests/support/world_fakes.h"
#include "world/contacts.h"
#include "world/damage.h"
#include "world/world.h"

namespace {

// 'T' trigger (chara, trigger, other key or -1, value), 'S' system sound,
// 'D' database sound, 'E' hit effect, 'P' item popup (kind, number, value,
// follow key), 'I' an item command run on player a.
struct Event {
  // The letter picks how the four integers below are read; operands a kind does not use stay 0.
  char kind;
  int a = 0, b = 0, c = 0, d = 0;
  // Compares the kind and all four integers, so an expected event has to match in the unused
  // operands too. std::count and the vector comparisons in the tests rest on this.
  bool operator==(const Event&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints events as for example T(1,7,-1,0)
// instead of raw bytes when a comparison fails.
void PrintTo(const Event& e, std::ostream* os) {
  *os << e.kind << "(" << e.a << "," << e.b << "," << e.c << "," << e.d << ")";
}

// The default of -1 for `other` is what LogFlow writes for a null object, so Trig(1, kTrigHitShot)
// stands for a trigger without a second party and with value 0.
Event Trig(int chara, int trigger, int other = -1, int value = 0) { return {'T', chara, trigger, other, value}; }
Event Sys(int n) { return {'S', n}; }
Event Db(int n) { return {'D', n}; }
Event Effect(int n) { return {'E', n}; }
Event ItemCmd(int player) { return {'I', player}; }

using tEvents = std::vector<Event>;

// Stands in for the flow engine: it records triggers and item commands instead of running flows.
// `log` is a reference to the fixture's list, shared with LogScreens and LogSound, and that
// sharing is what makes the order across the three services visible.
struct LogFlow : RecordingFlowEngine {
  tEvents& log;
  // Handed back by RunItemCommand for each item command. A test sets it to 1 to act out a command
  // that ends the play; the value stays until it is set again, so loops over cases reset it.
  int nItemResult = 0;
  // Optional hook into the middle of a pass. It runs after the trigger is logged, so whatever the
  // hook changes comes later than the event in the log.
  std::function<void(cCharaBase&, int)> onTrigger;
  explicit LogFlow(tEvents& l) : log(l) {}
  void FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* other, int value) override {
    // Objects are reduced to their keys here, so the log stays readable and comparable after the
    // objects themselves are removed.
    log.push_back(Trig(chara.nKey, trigger, other ? other->nKey : -1, value));
    if (onTrigger) onTrigger(chara, trigger);
  }
  int RunItemCommand(cPlayer& player, cFlowCommand& /*command*/) override {
    log.push_back(ItemCmd(player.nKey));
    return nItemResult;
  }
};

struct LogScreens : RecordingScreens {
  tEvents& log;
  explicit LogScreens(tEvents& l) : log(l) {}
  // Keeps the effect number alone; the two rectangles and the scale are not checked by these
  // tests.
  void AddHitEffect(int effect, const cDblRect& /*a*/, const cDblRect& /*b*/, int /*scale*/) override {
    log.push_back(Effect(effect));
  }
  void ShowItemPopup(int kind, int number, int value, int followKey) override {
    log.push_back({'P', kind, number, value, followKey});
  }
};

struct LogSound : RecordingSound {
  tEvents& log;
  explicit LogSound(tEvents& l) : log(l) {}
  void PlaySystemSound(int n) override { log.push_back(Sys(n)); }
  void PlayDatabaseSound(int n) override { log.push_back(Db(n)); }
};

struct Box {
  double x1, y1, x2, y2;
};
// kHere and kAway are far apart on both axes (31 against 200), so objects in different boxes do
// not meet, while two objects in the same box overlap completely.
constexpr Box kHere{0, 0, 31, 31};
constexpr Box kAway{200, 200, 231, 231};

// Sets a character's own hit box; PlaceObj below writes the world rectangle of an object instead.
// Shots and items are placed with the latter.
void Place(cHitBox& box, const Box& b) {
  box.dLeft = b.x1;
  box.dTop = b.y1;
  box.dRight = b.x2;
  box.dBottom = b.y2;
}

void PlaceObj(cGameObj& o, const Box& b) {
  o.dX = b.x1;
  o.dY = b.y1;
  o.dX2 = b.x2;
  o.dY2 = b.y2;
}

// One sub-step a frame; computer no-damage 3 and repeat 5 sub-steps, player
// 2 and 4.
class Contacts : public ::testing::Test, public WorldFixture {
 protected:
  cStage stage;
  tEvents log;
  LogFlow logFlow{log};
  // The three recorders write to the one `log` above and are handed to the world by address in
  // SetUp, so they have to live as long as the world uses its services.
  LogScreens logScreens{log};
  LogSound logSound{log};

  // Runs before each test on a fresh fixture, so changes to the stage, the compatibility flags or
  // the services do not leak from one test to the next. Within a test that loops over cases they
  // do carry over.
  void SetUp() override {
    world.m_Services = WorldServices{&logFlow, &logScreens, &logSound};
    world.m_Sources.pStage = &stage;
    // The four times differ from each other (3, 5, 2, 4), so an expected counter value shows which
    // of them was applied.
    stage.nCpuInvincible = 3;
    stage.nCpuRehit = 5;
    stage.nPlayerInvincible = 2;
    stage.nPlayerRehit = 4;
    // Room for the one hero a test may have at a time. AddHero puts the hero's address into a
    // character group, and growing the storage for a second one could move the first and leave
    // that pointer dangling.
    world.Players.reserve(1);
  }

  // Adds a computer-controlled character to the list and to its group, since the pass works by
  // groups. Body and attack box are the same rectangle, so two characters of different groups at
  // kHere touch in both directions. `group` indexes m_CharaGroups directly and must be below
  // World::kGroups.
  cChara& AddChara(int key, int group, Box box = kHere, int hp = 10) {
    cChara& c = world.CharaList.emplace_back();
    c.nKey = key;
    c.nCtrl = 1;
    c.nGroup = group;
    c.bPresent = 1;
    c.bOnScreen = 1;
    c.m_Def.nMaxHP = 10;
    c.m_nHp = hp;
    Place(c.m_BodyBox, box);
    Place(c.m_AttackBox, box);
    // The group stores the address of the list element, so the element must stay where it is while
    // more characters are added, and list and groups have to be emptied together.
    world.m_CharaGroups[static_cast<std::size_t>(group)].push_back(&c);
    return c;
  }

  // The hero has key 0 and control 0, which is why its events read Trig(0, ...) and ItemCmd(0).
  // Its three boxes all lie at kHere; the pickup box is the one that AddChara does not set.
  cPlayer& AddHero(int group = 0, int hp = 10) {
    cPlayer& h = world.Players.emplace_back();
    h.nKey = 0;
    h.nCtrl = 0;
    h.nGroup = group;
    h.bPresent = 1;
    h.bOnScreen = 1;
    h.m_Def.nMaxHP = 10;
    h.m_nHp = hp;
    Place(h.m_BodyBox, kHere);
    Place(h.m_AttackBox, kHere);
    Place(h.m_PickupBox, kHere);
    world.m_CharaGroups[static_cast<std::size_t>(group)].push_back(&h);
    return h;
  }

  // A shot whose hit box and world rectangle are both `box`.
  cShot& AddTestShot(int key, int group, int power = 0, Box box = kHere) {
    cShot s;
    s.nKey = key;
    s.nGroup = group;
    s.bOnScreen = 1;
    // The hit box is stored apart from the world rectangle that PlaceObj sets; both get the same
    // corners, so it makes no difference to a test which one a check reads.
    s.dBoxX1 = box.x1;
    s.dBoxY1 = box.y1;
    s.dBoxX2 = box.x2;
    s.dBoxY2 = box.y2;
    PlaceObj(s, box);
    s.shot.nPower = power;
    // The local shot is just a template. Tests must change the reference returned here, which is
    // the shot the world holds.
    return AddShot(world, s);
  }

  // Links both ways: the shot points to its owner and the owner lists the shot. It takes the
  // address of `s`, so pass the reference from AddTestShot and not a local copy.
  void SetOwner(cShot& s, cCharaBase& owner) {
    s.pOwner = &owner;
    cShot::AddShotLink(owner.m_ShotRefs, {&s, 4});
  }

  // Makes an item that is ready to act: present, with a nonzero graphic and a single command, so
  // one use logs one database sound and one item command. The sound number tells the items apart
  // in the log.
  cItem& AddItem(int key, int mode, int sound, Box box = kHere) {
    cItem& it = world.ItemList.emplace_back();
    it.nKey = key;
    it.nGraphic = 1;
    it.bPresent = 1;
    it.m_Def.nGraphic = 1;
    it.m_Def.nPickUpMode = static_cast<std::int8_t>(mode);
    it.m_Def.nSound = static_cast<std::int16_t>(sound);
    // Keeps the popup event out of the log; ItemEffectShowsSoundsAndRunsItsCommands covers the
    // popup.
    it.m_Def.bShowWhenTaken = 0;
    it.m_Def.vecCommands.emplace_back();
    PlaceObj(it, box);
    return it;
  }

  // No shots and no characters, between the cases of one test.
  void ClearObjects() {
    // Lists and groups go together, because the groups would otherwise keep pointers to destroyed
    // objects. The log, the players and the items are left alone; a test that uses them between
    // cases clears them itself.
    world.m_Shots.clear();
    world.m_ShotGroups.assign(World::kGroups, {});
    world.CharaList.clear();
    world.m_CharaGroups.assign(World::kGroups, {});
  }

  bool HasShot(int key) const {
    return std::any_of(world.m_Shots.begin(), world.m_Shots.end(), [key](const cShot& s) { return s.nKey == key; });
  }
  // Looks at the group list rather than m_Shots, so that together with HasShot a test can tell
  // that a consumed shot has left both.
  int GroupShots(int group) const {
    return static_cast<int>(world.m_ShotGroups[static_cast<std::size_t>(group)].size());
  }
  // Keys of the characters the shot has listed as hit, in the order in which they were added.
  std::vector<int> HitKeys(const cShot& s) const {
    std::vector<int> keys;
    for (const cCharaBase* c : s.hitList) keys.push_back(c->nKey);
    return keys;
  }
  // Picks one trigger number out of the log, for all characters, and keeps the order of firing.
  tEvents OfTrigger(int trigger) const {
    tEvents out;
    for (const Event& e : log)
      if (e.kind == 'T' && e.b == trigger) out.push_back(e);
    return out;
  }
  // Everything but the body touches of step 4, for the shot tests.
  tEvents WithoutTouches() const {
    // Needed where characters of different groups stand in the same box: they touch each other as
    // well, and those events would sit among the ones the shot causes.
    tEvents out;
    for (const Event& e : log)
      if (!(e.kind == 'T' && e.b == kTrigHitChara)) out.push_back(e);
    return out;
  }
  // Matches the whole event. Count(Trig(1, kTrigHitShot)) therefore leaves out a hit that names an
  // owner or carries a value.
  int Count(const Event& want) const { return static_cast<int>(std::count(log.begin(), log.end(), want)); }
};

// ---------------------------------------------------------------------------
// Shots against characters

TEST_F(Contacts, ShotGroupsMeetOtherCharacterGroupsInAscendingOrder) {
  // Group order wins over creation order: B (group 1) is made first.
  cShot& b = AddTestShot(12, 1);
  // Made after b but in the lower group, so creation order and group order disagree and the
  // expected list can tell them apart.
  cShot& a = AddTestShot(10, 0);
  cShot& a2 = AddTestShot(11, 0);
  // Piercing keeps the shots alive past the first group they hit; otherwise the later groups would
  // not be met.
  for (cShot* s : {&a, &a2, &b}) s->shot.bPierceChara = 1;
  AddChara(1, 1);
  AddChara(2, 1);
  AddChara(3, 3);
  AddChara(4, 0);
  EXPECT_EQ(ProcessCharacterContacts(world), 0);
  std::vector<int> victims;
  for (const Event& e : OfTrigger(kTrigHitShot)) victims.push_back(e.a);
  // Read as three stretches: the group 0 shots 10 and 11 meet group 1 (1, 2, then 1, 2), then
  // group 3 (3, 3), and after that the group 1 shot 12 meets group 0 (4) and group 3 (3).
  // Character 3 can be hit three times in one pass because shots without power leave no no-damage
  // time behind.
  EXPECT_EQ(victims, (std::vector<int>{1, 2, 1, 2, 3, 3, 4, 3}));
  EXPECT_EQ(HitKeys(a), (std::vector<int>{1, 2, 3})) << "never its own group 0";
  EXPECT_EQ(HitKeys(a2), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(HitKeys(b), (std::vector<int>{4, 3})) << "never its own group 1";
}

TEST_F(Contacts, NonPiercingShotHitsEveryCharacterOfOneGroupBeforeItGoes) {
  AddTestShot(10, 0, 3);
  cChara& c1 = AddChara(1, 1);
  cChara& c2 = AddChara(2, 1);
  cChara& c3 = AddChara(3, 2);
  EXPECT_EQ(ProcessCharacterContacts(world), 0);
  EXPECT_EQ(c1.m_nHp, 7);
  EXPECT_EQ(c2.m_nHp, 7);
  EXPECT_EQ(c3.m_nHp, 10) << "consumed after group 1, so group 2 is not met";
  // Trigger, damage trigger and hit sound are finished for character 1 before character 2 is
  // looked at. The body touches are filtered out, as characters 1 and 2 also stand on character 3
  // of group 2.
  EXPECT_EQ(WithoutTouches(), (tEvents{Trig(1, kTrigHitShot), Trig(1, kTrigDamaged), Sys(7), Trig(2, kTrigHitShot),
                                       Trig(2, kTrigDamaged), Sys(7)}));
  EXPECT_FALSE(HasShot(10));
  EXPECT_EQ(GroupShots(0), 0);
}

TEST_F(Contacts, PierceFlagsAndSwordsDecideBetweenListedAndConsumed) {
  struct Case {
    // Against an ordinary character bPierceChara decides, against a block character
    // bPierceBlockChara does. The rows {1, 1, 0, 1} and {1, 0, 1, 0} set the flag that does not
    // apply, and the shot is consumed in both.
    int isShot, pierceChara, pierceBlock, blockChara;
    bool consumed;
  } cases[] = {
      {1, 0, 0, 0, true},  {1, 1, 0, 0, false}, {1, 2, 0, 0, true},  // only 1 pierces
      {1, 1, 0, 1, true},  {1, 0, 1, 1, false}, {1, 0, 1, 0, true},  // the block-character flag for them
      {0, 0, 0, 0, false}, {0, 0, 0, 1, false},                      // a sword is never consumed
  };
  for (const Case& c : cases) {
    log.clear();
    cShot& s = AddTestShot(10, 0, 1);
    s.bIsShot = c.isShot;
    s.shot.bPierceChara = static_cast<std::int8_t>(c.pierceChara);
    s.shot.bPierceBlockChara = static_cast<std::int8_t>(c.pierceBlock);
    cChara& target = AddChara(1, 1);
    target.m_Def.bBlockChara = static_cast<std::int8_t>(c.blockChara);
    // Called after the flag has changed, so that the list can take the new block status into
    // account before the pass runs.
    world.CharaList.UpdateBlockStatus(target);
    ProcessCharacterContacts(world);
    // The first hit leaves a no-damage time that would keep the second pass from hitting anyway.
    // With it cleared, the shot's own hit list is what has to prevent a second hit.
    target.m_nNoDamage = 0;
    ProcessCharacterContacts(world);  // a listed shot does not hit twice
    const std::string where = "shot " + std::to_string(c.isShot) + " pierce " + std::to_string(c.pierceChara) + "/" +
                              std::to_string(c.pierceBlock) + " block chara " + std::to_string(c.blockChara);
    EXPECT_EQ(HasShot(10), !c.consumed) << where;
    EXPECT_EQ(Count(Trig(1, kTrigHitShot)), 1) << where;
    // One hit of power 1 takes the HP from 10 to 9; a second hit would show as 8.
    EXPECT_EQ(target.m_nHp, 9) << where;
    if (!c.consumed && !world.m_Shots.empty()) {
      EXPECT_EQ(HitKeys(world.m_Shots.front()), std::vector<int>{1}) << where;
    }
    ClearObjects();
  }
}

TEST_F(Contacts, InvincibleSettingTwoLetsShotsPassThrough) {
  // Setting 1 loses no HP but is hit all the same: its triggers, the hit
  // sound and its no-damage time.
  struct Case {
    int invincible;
    // Used for the shot trigger, the damage trigger and the hit sound alike, since these three
    // come together or not at all in this test.
    int triggers;
    bool shotLeft;
    // 3 is the stage's computer no-damage time from SetUp, given even when the setting keeps the
    // HP at 10; a shot that passes through leaves it at 0.
    int noDamage;
  } cases[] = {{0, 1, false, 3}, {1, 1, false, 3}, {2, 0, true, 0}};
  for (const Case& c : cases) {
    log.clear();
    AddTestShot(10, 0, 4);
    cChara& target = AddChara(1, 1);
    target.m_Def.nInvincible = static_cast<std::int8_t>(c.invincible);
    ProcessCharacterContacts(world);
    EXPECT_EQ(Count(Trig(1, kTrigHitShot)), c.triggers) << "setting " << c.invincible;
    EXPECT_EQ(HasShot(10), c.shotLeft) << "setting " << c.invincible;
    EXPECT_EQ(target.m_nHp, c.invincible == 0 ? 6 : 10) << "setting " << c.invincible;
    EXPECT_EQ(target.m_nNoDamage, c.noDamage) << "setting " << c.invincible;
    EXPECT_EQ(Count(Trig(1, kTrigDamaged)), c.triggers) << "setting " << c.invincible;
    EXPECT_EQ(Count(Sys(7)), c.triggers) << "setting " << c.invincible;
    ClearObjects();
  }
}

TEST_F(Contacts, WhatAShotCarriesDecidesNoDamageSkipAndTheOldTriggerOnlyRule) {
  struct Case {
    // A shot carries something if it has power, an impact or an item palette. That decides two
    // things: whether a running no-damage time shields the target, and whether under bCompat763B
    // the shot counts as a hit or just fires its trigger.
    int power, impact, itemPalette, compat763B, noDamage;
    int triggers;  // trigger 7 over two passes
    bool shotLeft;
    int hp, noDamageAfter, hitSounds;
  } cases[] = {
      {0, 0, 0, 1, 0, 2, true, 10, 0, 0},   // triggers only, again while it overlaps
      {0, 0, 0, 0, 0, 1, false, 10, 0, 1},  // a hit of 0 damage, no no-damage time
      {0, 0, 0, 0, 2, 1, false, 10, 2, 1},  // an empty shot ignores the no-damage time
      {2, 0, 0, 1, 0, 1, false, 8, 3, 1},   // a real hit under either rule
      {2, 0, 0, 0, 2, 0, true, 10, 2, 0},   // skipped while the no-damage time runs
      {0, 1, 0, 0, 2, 0, true, 10, 2, 0},   // an impact counts as something carried
      {0, 0, 2, 0, 2, 0, true, 10, 2, 0},   // so does a dropped item
  };
  for (const Case& c : cases) {
    log.clear();
    world.m_Compat.bCompat763B = c.compat763B;
    cShot& s = AddTestShot(10, 0, c.power);
    s.shot.nImpact = static_cast<std::int8_t>(c.impact);
    s.shot.nItemPalette = static_cast<std::int8_t>(c.itemPalette);
    // With an index that finds no item, the palette setting makes the shot count as carrying
    // something while no item effect gets into the log.
    s.shot.nItemNo = 99;  // no such item
    cChara& target = AddChara(1, 1);
    target.m_nNoDamage = c.noDamage;
    ProcessCharacterContacts(world);
    // Two passes without a cooldown tick in between. A shot that is consumed gives one trigger, a
    // shot that just fires its trigger gives two, and a no-damage time of 2 is still 2 afterwards.
    ProcessCharacterContacts(world);
    const std::string where = "power " + std::to_string(c.power) + " impact " + std::to_string(c.impact) + " item " +
                              std::to_string(c.itemPalette) + " 763B " + std::to_string(c.compat763B) + " no-damage " +
                              std::to_string(c.noDamage);
    EXPECT_EQ(Count(Trig(1, kTrigHitShot)), c.triggers) << where;
    EXPECT_EQ(HasShot(10), c.shotLeft) << where;
    EXPECT_EQ(target.m_nHp, c.hp) << where;
    EXPECT_EQ(target.m_nNoDamage, c.noDamageAfter) << where;
    EXPECT_EQ(Count(Sys(7)), c.hitSounds) << where;
    if (c.shotLeft && !world.m_Shots.empty()) {
      // Shots that survive here were either skipped or just fired their trigger. Neither puts the
      // target on the hit list, so the shot can still hit it later.
      EXPECT_TRUE(world.m_Shots.front().hitList.empty()) << where;
    }
    ClearObjects();
  }
}

TEST_F(Contacts, ContactChecksPerFrameLimitShotsToTheirSubSteps) {
  struct Case {
    // With 4 sub-steps and 2 checks the shots are tested on sub-steps 1 and 3. A count of 0 means
    // no limit, and more checks than sub-steps, as in 4 for 2, gives one check per sub-step.
    int subSteps, checks;
    std::vector<int> hits;  // trigger 7 per sub-step
  } cases[] = {
      {4, 2, {1, 0, 1, 0}},
      {4, 0, {1, 1, 1, 1}},
      {3, 1, {1, 0, 0}},
      {2, 4, {1, 1}},
  };
  world.m_Compat.bCompat763B = 1;  // an empty shot touches again every sub-step
  AddTestShot(10, 0);
  AddChara(1, 1);
  AddChara(2, 2);
  for (const Case& c : cases) {
    world.m_nSubSteps = c.subSteps;
    stage.nContactChecks = c.checks;
    // The table depends on both numbers, so it is rebuilt whenever a case changes either of them.
    world.m_ShotHitSteps = BuildShotHitSteps(c.subSteps, c.checks);
    std::vector<int> hits, touches;
    for (int i = 1; i <= c.subSteps; ++i) {
      log.clear();
      // Sub-steps count from 1, not from 0.
      world.m_nSubStep = i;
      ProcessCharacterContacts(world);
      hits.push_back(Count(Trig(1, kTrigHitShot)));
      // Characters 1 and 2 stand on each other in different groups. Their touch is counted beside
      // the shot hits to show that the limit applies to shots alone.
      touches.push_back(Count(Trig(1, kTrigHitChara, 2)));
    }
    EXPECT_EQ(hits, c.hits) << c.subSteps << " sub-steps, " << c.checks << " checks";
    EXPECT_EQ(touches, std::vector<int>(static_cast<std::size_t>(c.subSteps), 1)) << "bodies meet every sub-step";
  }
}

TEST_F(Contacts, OnScreenOnlyFlagKeepsOffScreenObjectsOut) {
  struct Case {
    // One pair of flags serves two meetings, shot 10 with character 1 and character 2 with
    // character 3, so both kinds of contact are checked against the same rule: with the stage flag
    // set, both sides must be on screen.
    int flag, first, second;  // on-screen flags of the shot (or N) and the character (or P)
    bool meet;
  } cases[] = {{0, 0, 0, true}, {1, 1, 1, true}, {1, 0, 1, false}, {1, 1, 0, false}};
  for (const Case& c : cases) {
    log.clear();
    stage.bOnScreenOnly = c.flag;
    cShot& s = AddTestShot(10, 0);
    s.bOnScreen = c.first;
    s.shot.bPierceChara = 1;
    cChara& target = AddChara(1, 1);
    target.bOnScreen = c.second;
    // These two overlap each other at kAway, out of reach of the shot and its target, so the two
    // meetings do not disturb each other.
    cChara& n = AddChara(2, 2, kAway);
    cChara& p = AddChara(3, 3, kAway);
    n.bOnScreen = c.first;
    p.bOnScreen = c.second;
    ProcessCharacterContacts(world);
    const std::string where =
        "flag " + std::to_string(c.flag) + " on screen " + std::to_string(c.first) + "/" + std::to_string(c.second);
    EXPECT_EQ(Count(Trig(1, kTrigHitShot)), c.meet ? 1 : 0) << where;
    EXPECT_EQ(Count(Trig(2, kTrigHitChara, 3)), c.meet ? 1 : 0) << where;
    ClearObjects();
  }
}

TEST_F(Contacts, ShotHitTellsItsOwnerWhenAskedTo) {
  // The shot's own notification copy decides both reports; the block it
  // came from says otherwise.
  struct Case {
    bool owner;
    int notify, power;
    tEvents want;
  } cases[] = {
      {true, 1, 0, {Trig(1, kTrigHitShot, 5), Trig(5, kTrigAttackHit, 1, 9)}},
      {true, 0, 0, {Trig(1, kTrigHitShot, 5)}},
      {false, 1, 0, {Trig(1, kTrigHitShot)}},
      {true,
       1,
       2,
       {Trig(1, kTrigHitShot, 5), Trig(5, kTrigAttackHit, 1, 9), Trig(1, kTrigDamaged, 5),
        Trig(5, kTrigAttackDamaged, 1, 9), Sys(7)}},
      {true, 0, 2, {Trig(1, kTrigHitShot, 5), Trig(1, kTrigDamaged, 5), Sys(7)}},
  };
  world.m_Compat.bCompat763B = 1;  // without a power, triggers 7 and 20 alone
  for (const Case& c : cases) {
    log.clear();
    // Placed away from the target, so that the owner's own body adds no touch events and the whole
    // log can be compared.
    cChara& owner = AddChara(5, 0, kAway);
    cShot& s = AddTestShot(10, 0, c.power);
    if (c.owner) SetOwner(s, owner);
    s.nNotifyOwner = c.notify;
    // Comes back as the value 9 in the owner's triggers. The block's nNotifyFlowId is set to 3, so
    // reading the wrong one of the two would show as a 3.
    s.byNotifyValue = 9;
    // The opposite of the shot's own setting, so a report decided by the block would turn up in
    // exactly the wrong cases.
    s.shot.bNotifyOwner = static_cast<std::int8_t>(!c.notify);
    s.shot.nNotifyFlowId = 3;
    AddChara(1, 1);
    ProcessCharacterContacts(world);
    // Compares the full order: the target's trigger comes before the owner's report, first for the
    // hit and then for the damage, and the hit sound comes last.
    EXPECT_EQ(log, c.want) << "owner " << c.owner << " notify " << c.notify << " power " << c.power;
    ClearObjects();
  }
}

TEST_F(Contacts, KillsThatEndThePlayEndThePass) {
  struct Case {
    int ctrl, stageEnd;
    int result;
    // `laterHit` tells whether the pass went on after the death. `dead` is m_bDead, which stays 0
    // when the pass ends early, even in the stage end case where the death sound has already
    // played.
    bool laterHit, deathSound, dead;
  } cases[] = {
      {1, 0, 0, true, true, true},     // a computer character dies, the pass goes on
      {0, 0, 2, false, false, false},  // the hero: 2, and its death is handled by the frame
      {1, 1, 1, false, true, false},   // a death that ends the stage
  };
  for (const Case& c : cases) {
    log.clear();
    // Set before the pass starts, yet it does not stop the pass by itself; the result becomes 1
    // when the death is handled.
    world.nStageEndRequest = c.stageEnd;
    cCharaBase* victim = nullptr;
    if (c.ctrl == 0)
      victim = &AddHero(1, 3);
    else
      victim = &AddChara(1, 1, kHere, 3);
    AddTestShot(10, 0, 99);
    // Shot 11 and character 2 form a second meeting in groups 2 and 3, which comes after group 0
    // against group 1. A trigger on character 2 proves that the pass did not stop at the kill.
    AddTestShot(11, 2, 0, kAway);
    AddChara(2, 3, kAway);
    const std::string where = "ctrl " + std::to_string(c.ctrl) + " stage end " + std::to_string(c.stageEnd);
    EXPECT_EQ(ProcessCharacterContacts(world), c.result) << where;
    EXPECT_EQ(Count(Trig(2, kTrigHitShot)), c.laterHit ? 1 : 0) << where;
    EXPECT_EQ(Count(Sys(kSoundCharaDies)), c.deathSound ? 1 : 0) << where;
    EXPECT_EQ(victim->m_bDead, c.dead ? 1 : 0) << where;
    // The flag must be back at 0 on the early ways out too, not just when the pass runs to its
    // end.
    EXPECT_EQ(world.m_bInContactPass, 0) << where;
    ClearObjects();
    // ClearObjects leaves the players alone. The hero has to go as well, because AddHero adds a
    // new one in the next case and there is room for one.
    world.Players.clear();
  }
}

TEST_F(Contacts, DroppedItemActsOnTheHeroAndItsResultEndsThePass) {
  cItemDef none, carried;
  carried.nGraphic = 3;
  carried.nSound = 4;
  carried.bShowWhenTaken = 0;
  carried.vecCommands.emplace_back();
  // The definitions are copied in, so `carried` has to be filled first. It sits at index 1 of the
  // stage's palette, which the shot below names as palette 2; index 7 is past the end.
  stage.vecPaletteItems = {none, carried};
  struct Case {
    int itemNo, itemResult, result;
    tEvents itemEvents;
    bool laterHit, shotLeft;
  } cases[] = {
      {1, 0, 0, {Db(4), ItemCmd(0)}, true, false},
      {1, 1, 1, {Db(4), ItemCmd(0)}, false, true},  // ended before the shot is consumed
      {7, 0, 0, {}, true, false},                   // no such item: the hit still counts
  };
  for (const Case& c : cases) {
    log.clear();
    logFlow.nItemResult = c.itemResult;
    // The hero shares group 0 with the shot, so the shot cannot hit it. The item still acts on the
    // hero, while the hit itself lands on character 1.
    AddHero(0);
    cShot& s = AddTestShot(10, 0);
    s.shot.nItemPalette = 2;
    s.shot.nItemNo = static_cast<std::int16_t>(c.itemNo);
    AddChara(1, 1);
    AddTestShot(11, 2, 0, kAway);
    AddChara(2, 3, kAway);
    EXPECT_EQ(ProcessCharacterContacts(world), c.result) << "item " << c.itemNo;
    tEvents items;
    // Just the item's own sound and commands are compared, since hits and the touch between hero
    // and character 1 are logged as well.
    for (const Event& e : log)
      if (e.kind == 'D' || e.kind == 'I') items.push_back(e);
    EXPECT_EQ(items, c.itemEvents) << "item " << c.itemNo;
    EXPECT_EQ(HasShot(10), c.shotLeft) << "item " << c.itemNo << " result " << c.itemResult;
    EXPECT_EQ(Count(Trig(2, kTrigHitShot)), c.laterHit ? 1 : 0) << "item " << c.itemNo;
    ClearObjects();
    world.Players.clear();
  }
}

TEST_F(Contacts, ShotsTheVanishCommandMarksAreRemovedOnceAfterTheShotPass) {
  cShot& early = AddTestShot(10, 0, 1);
  // Marked before the pass, so it should be passed over. The powers 1 and 2 tell the shots apart:
  // 8 HP left means that the second shot alone did damage.
  early.bErased = 1;
  cShot& late = AddTestShot(11, 0, 2);
  cChara& target = AddChara(1, 1);
  std::vector<int> inPass;
  // The hook captures locals of this test by reference, so no trigger may fire through it once the
  // test body has returned.
  logFlow.onTrigger = [&](cCharaBase&, int trigger) {
    inPass.push_back(world.m_bInContactPass);
    // The mark is set while the shot's own hit is being handled. The damage still follows, and the
    // shot is taken out after the shot pass instead of being deleted under the running loop.
    if (trigger == kTrigHitShot) late.bErased = 1;  // what the vanish command does inside the pass
  };
  EXPECT_EQ(ProcessCharacterContacts(world), 0);
  EXPECT_EQ(Count(Trig(1, kTrigHitShot)), 1);
  EXPECT_EQ(target.m_nHp, 8) << "the marked shot meets nothing, the other one hits";
  EXPECT_TRUE(world.m_Shots.empty());
  EXPECT_EQ(GroupShots(0), 0);
  EXPECT_EQ(world.m_bInContactPass, 0);
  // std::all_of is true for an empty range, so this check is needed to give the next one a
  // meaning.
  EXPECT_FALSE(inPass.empty());
  EXPECT_TRUE(std::all_of(inPass.begin(), inPass.end(), [](int f) { return f == 1; }));
}

// ---------------------------------------------------------------------------
// Characters against characters

TEST_F(Contacts, CharactersOfOneGroupNeverTouchAndOtherPairsMeetOnceInGroupOrder) {
  AddChara(1, 2);
  AddChara(2, 0);
  AddChara(3, 2);
  AddChara(4, 1);
  cChara& block = AddChara(5, 3);
  // The block character stands in the same box as the first four, yet it appears nowhere in the
  // expected log: block characters take no part in body touches.
  block.m_Def.bBlockChara = 1;
  world.CharaList.UpdateBlockStatus(block);
  // Ordinary in every other way but out of reach, so its missing events come from the distance.
  AddChara(6, 4, kAway);
  EXPECT_EQ(ProcessCharacterContacts(world), 0);
  // clang-format off
  EXPECT_EQ(log, (tEvents{Trig(2, kTrigHitChara, 4), Trig(4, kTrigHitChara, 2),    // groups 0 and 1
                          Trig(2, kTrigHitChara, 1), Trig(1, kTrigHitChara, 2),    // 0 and 2, list order
                          Trig(2, kTrigHitChara, 3), Trig(3, kTrigHitChara, 2),
                          Trig(4, kTrigHitChara, 1), Trig(1, kTrigHitChara, 4),    // 1 and 2
                          Trig(4, kTrigHitChara, 3), Trig(3, kTrigHitChara, 4)}));
  // clang-format on
}

TEST_F(Contacts, TouchByASummonedCharacterNamesItsParent) {
  struct Case {
    // With 1, character 1's trigger names the parent (3) instead of the character that touched it
    // (2), and the parent then gets its own report with the value 6. With 0 the parent stays out
    // of it. The touch in the other direction names character 1 in both cases.
    int notify;
    tEvents want;
  } cases[] = {
      {1, {Trig(1, kTrigHitChara, 3), Trig(3, kTrigAttackHit, 1, 6), Trig(2, kTrigHitChara, 1)}},
      {0, {Trig(1, kTrigHitChara, 2), Trig(2, kTrigHitChara, 1)}},
  };
  for (const Case& c : cases) {
    log.clear();
    AddChara(1, 0);
    cChara& p = AddChara(2, 1);
    // Kept away from the other two so that the parent's single possible event is the report.
    cChara& parent = AddChara(3, 2, kAway);
    p.m_pParent = &parent;
    p.m_bNotifyParent = c.notify;
    p.m_byNotifyValue = 6;
    ProcessCharacterContacts(world);
    EXPECT_EQ(log, c.want) << "notify " << c.notify;
    // The link is dropped before the list is cleared, so that no character points to a parent that
    // is already gone.
    p.m_pParent = nullptr;
    world.CharaList.clear();
    world.m_CharaGroups.assign(World::kGroups, {});
  }
}

TEST_F(Contacts, BodyAttackEventsFollowBothDamagesUnlessTheOldOrderIsAsked) {
  // clang-format off
  struct Case {
    // With 0, both hit effects come first and both damage triggers after them; with 1, each
    // victim's trigger follows its own effect. The hit sound is played once at the end either way,
    // even when both are hurt.
    int compat763A, powerN, powerP;
    tEvents want;
  } cases[] = {
      {0, 2, 3,
       {Trig(1, kTrigHitChara, 2), Trig(2, kTrigHitChara, 1), Effect(12), Effect(11), Trig(1, kTrigDamaged, 2),
        Trig(2, kTrigDamaged, 1), Sys(7)}},
      {1, 2, 3,
       {Trig(1, kTrigHitChara, 2), Trig(2, kTrigHitChara, 1), Effect(12), Trig(1, kTrigDamaged, 2), Effect(11),
        Trig(2, kTrigDamaged, 1), Sys(7)}},
      {0, 0, 3, {Trig(1, kTrigHitChara, 2), Trig(2, kTrigHitChara, 1), Effect(12), Trig(1, kTrigDamaged, 2), Sys(7)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    log.clear();
    world.m_Compat.bCompat763A = c.compat763A;
    cChara& n = AddChara(1, 0);
    cChara& p = AddChara(2, 1);
    n.m_Def.nBodyPower = c.powerN;
    // The effect belongs to the attacker: 12 from character 2 is shown when character 1 is hurt,
    // and 11 from character 1 the other way round. That is why 12 comes first in the lists above.
    n.m_Def.nEffect = 11;
    p.m_Def.nBodyPower = c.powerP;
    p.m_Def.nEffect = 12;
    EXPECT_EQ(ProcessCharacterContacts(world), 0);
    EXPECT_EQ(log, c.want) << "763A " << c.compat763A << " powers " << c.powerN << "/" << c.powerP;
    EXPECT_EQ(n.m_nHp, 7);
    // Character 2 loses what character 1 deals, so it ends at 8 for a power of 2 and stays at 10
    // for a power of 0.
    EXPECT_EQ(p.m_nHp, 10 - c.powerN);
    EXPECT_EQ(IsImmuneTo(n, 2), 1) << "the hurt one keeps its attacker off";
    // A body power of 0 does no damage, and then no attacker is recorded either.
    EXPECT_EQ(IsImmuneTo(p, 1), c.powerN != 0 ? 1 : 0);
    world.CharaList.clear();
    world.m_CharaGroups.assign(World::kGroups, {});
  }
}

TEST_F(Contacts, HitCharacterIgnoresItsAttackerUntilTheRepeatTimeEnds) {
  cChara& n = AddChara(1, 0);
  cChara& p = AddChara(2, 1);
  // Just character 2 can do damage, so character 1 alone gets a repeat time and the two directions
  // of the touch can be compared.
  p.m_Def.nBodyPower = 1;
  ProcessCharacterContacts(world);
  EXPECT_EQ(Count(Trig(1, kTrigHitChara, 2)), 1);
  std::vector<int> touches;  // per sub-step after the hit
  for (int step = 0; step < 6; ++step) {
    // The contact pass does not count the times down itself; the tick comes before it, as one
    // sub-step of cooldown.
    TickDamageCooldown(n);
    TickDamageCooldown(p);
    log.clear();
    ProcessCharacterContacts(world);
    touches.push_back(Count(Trig(1, kTrigHitChara, 2)));
  }
  // Repeat time 5: four more sub-steps without a touch, then it hits again.
  EXPECT_EQ(touches, (std::vector<int>{0, 0, 0, 0, 1, 0}));
  // The log is cleared in each round, so this looks at the last sub-step, in which character 1 is
  // ignoring its attacker.
  EXPECT_EQ(Count(Trig(2, kTrigHitChara, 1)), 1) << "the attacker, never hit, touches every sub-step";
  // Two hits of power 1, the one before the loop and the one at the fifth step.
  EXPECT_EQ(n.m_nHp, 8);
}

TEST_F(Contacts, BodyAttackKillsDecideTheResult) {
  // The victim is N (group 0) or P (group 1) of the pair.
  struct Case {
    bool heroVictim;
    int victimGroup, stageEnd;
    int result;
    tEvents sounds;
  } cases[] = {
      {false, 0, 0, 0, {Sys(7), Sys(kSoundCharaDies)}}, {true, 0, 0, 2, {Sys(7)}},
      {false, 0, 1, 1, {Sys(7), Sys(kSoundCharaDies)}},  // a death that ends the stage
      {false, 1, 0, 0, {Sys(7), Sys(kSoundCharaDies)}}, {true, 1, 0, 2, {Sys(7)}},
      {false, 1, 1, 1, {Sys(7), Sys(kSoundCharaDies)}},
  };
  for (const Case& c : cases) {
    log.clear();
    world.nStageEndRequest = c.stageEnd;
    // Swaps 0 and 1, so the victim is once the first and once the second of the pair, which covers
    // both halves of the damage handling.
    const int attackerGroup = 1 - c.victimGroup;
    // The cast gives both branches the common base type, so the expression yields a reference to
    // the real object and not to a copy.
    cCharaBase& victim =
        c.heroVictim ? static_cast<cCharaBase&>(AddHero(c.victimGroup, 1)) : AddChara(1, c.victimGroup, kHere, 1);
    cChara& attacker = AddChara(2, attackerGroup);
    attacker.m_Def.nBodyPower = 5;
    // Characters 3 and 4 touch each other at kAway in groups 2 and 3. That pair comes after groups
    // 0 and 1, so its trigger shows whether the pass went on.
    AddChara(3, 2, kAway);
    AddChara(4, 3, kAway);
    const std::string where = "hero " + std::to_string(c.heroVictim) + " group " + std::to_string(c.victimGroup) +
                              " stage end " + std::to_string(c.stageEnd);
    EXPECT_EQ(ProcessCharacterContacts(world), c.result) << where;
    tEvents sounds;
    for (const Event& e : log)
      if (e.kind == 'S') sounds.push_back(e);
    EXPECT_EQ(sounds, c.sounds) << where;
    EXPECT_EQ(victim.m_NoHitKeys.empty(), true) << "a killed character records no attacker; " << where;
    // m_bDead is set just when the pass continues with result 0. The victim can still be read here
    // because the pass marks it and leaves it in its list.
    EXPECT_EQ(victim.m_bDead, c.result == 0 ? 1 : 0) << where;
    EXPECT_EQ(Count(Trig(3, kTrigHitChara, 4)), c.result == 0 ? 1 : 0)
        << "later pairs only when the pass goes on; " << where;
    EXPECT_EQ(world.m_bInContactPass, 0) << where;
    world.CharaList.clear();
    world.Players.clear();
    world.m_CharaGroups.assign(World::kGroups, {});
  }
}

// ---------------------------------------------------------------------------
// Shots against shots

TEST_F(Contacts, ShotsThatCanBeShotDownVanishByTheirVanishValues) {
  struct Case {
    // A shot goes if its bHitShots is set and its vanish value is not above the other's: 3 against
    // 3 removes both, 5 against 3 removes the second. A shot without the flag stays whatever the
    // values are.
    int downA, downB, vanishA, vanishB;
    bool overlap, aLeft, bLeft;
  } cases[] = {
      {1, 1, 3, 3, true, false, false}, {1, 1, 5, 3, true, true, false},  {1, 1, 3, 5, true, false, true},
      {0, 1, 9, 0, true, true, false},  {1, 0, 0, 9, true, false, true},  {0, 0, 3, 3, true, true, true},
      {1, 1, 3, 3, false, true, true},  {1, 1, -1, 3, true, false, true},  // a signed value
  };
  for (const Case& c : cases) {
    cShot& a = AddTestShot(10, 0);
    // Groups 0 and 5 are not neighbours, so the pairing has to reach across empty groups.
    cShot& b = AddTestShot(11, 5, 0, c.overlap ? kHere : kAway);
    a.shot.bHitShots = static_cast<std::int8_t>(c.downA);
    b.shot.bHitShots = static_cast<std::int8_t>(c.downB);
    // Kept as a signed byte: -1 loses to 3 in the last row, where the same bits read as unsigned
    // would be 255 and win.
    a.shot.nVanish = static_cast<std::int8_t>(c.vanishA);
    b.shot.nVanish = static_cast<std::int8_t>(c.vanishB);
    ProcessCharacterContacts(world);
    const std::string where = "down " + std::to_string(c.downA) + "/" + std::to_string(c.downB) + " vanish " +
                              std::to_string(c.vanishA) + "/" + std::to_string(c.vanishB);
    EXPECT_EQ(HasShot(10), c.aLeft) << where;
    EXPECT_EQ(HasShot(11), c.bLeft) << where;
    EXPECT_EQ(GroupShots(0), c.aLeft ? 1 : 0) << where;
    EXPECT_EQ(GroupShots(5), c.bLeft ? 1 : 0) << where;
    world.m_Shots.clear();
    world.m_ShotGroups.assign(World::kGroups, {});
  }
}

TEST_F(Contacts, MarkedShotMeetsTheRestOfTheGroupBeforeItGoes) {
  cShot& a = AddTestShot(10, 0);
  cShot& b1 = AddTestShot(11, 1);
  cShot& b2 = AddTestShot(12, 1);
  cShot& same = AddTestShot(13, 0);
  for (cShot* s : {&a, &b1, &b2, &same}) s->shot.bHitShots = 1;
  // Equal to b1's value, so the two take each other out. Shot 10 must still be compared with b2
  // after that, and its 3 beats b2's 1.
  a.shot.nVanish = 3;
  b1.shot.nVanish = 3;  // A marked, B1 gone
  b2.shot.nVanish = 1;  // a marked A still shoots it down
  // Higher than the other three values, so neither shot of group 1 can remove it, and it would
  // take shot 10 with it if shots of one group met.
  same.shot.nVanish = 9;
  ProcessCharacterContacts(world);
  std::vector<int> left;
  for (const cShot& s : world.m_Shots) left.push_back(s.nKey);
  EXPECT_EQ(left, std::vector<int>{13}) << "10 takes 11 and 12 with it; 13 never meets 10 of its own group";
}

// ---------------------------------------------------------------------------
// Pickup and item effects

TEST_F(Contacts, PickupTakesOnlyTakeableTouchedItems) {
  struct Case {
    // Mode 0 acts and removes the item, mode 1 acts and leaves it lying, mode 2 is not taken by
    // touch. An absent or held item and one out of reach do nothing, and in all these cases
    // trigger 8 stays silent as well.
    int mode, present, held;
    Box box;
    bool applied, stays, touched;
  } cases[] = {
      {0, 1, 0, kHere, true, false, true},  {1, 1, 0, kHere, true, true, true},   {2, 1, 0, kHere, false, true, false},
      {0, 0, 0, kHere, false, true, false}, {0, 1, 1, kHere, false, true, false}, {0, 1, 0, kAway, false, true, false},
  };
  cPlayer& hero = AddHero();
  for (const Case& c : cases) {
    log.clear();
    cItem& item = AddItem(7, c.mode, 4, c.box);
    item.bPresent = c.present;
    item.bHeld = c.held;
    const std::string where =
        "mode " + std::to_string(c.mode) + " present " + std::to_string(c.present) + " held " + std::to_string(c.held);
    EXPECT_EQ(PickUpItems(world, hero), 0) << where;
    EXPECT_EQ(Count(Db(4)), c.applied ? 1 : 0) << where;
    EXPECT_EQ(world.ItemList.size(), c.stays ? 1u : 0u) << where;
    EXPECT_EQ(Count(Trig(0, kTrigHitItem)), c.touched ? 1 : 0) << where;
    world.ItemList.clear();
    // The item of each case has the key 7. A key left over from the mode 1 case would make the
    // next item count as already taken.
    hero.m_TakenItems.clear();
  }
}

TEST_F(Contacts, RepeatItemActsOncePerTouch) {
  cPlayer& hero = AddHero();
  cItem& item = AddItem(7, 1, 4);
  // The hero stays in place and the item moves. The third step ends the touch, which takes the key
  // off the hero's list and lets the fourth step count as a new touch with a second use.
  struct Step {
    Box box;
    int applied;  // database sounds so far
    std::vector<int> taken;
  } steps[] = {
      {kHere, 1, {7}},
      {kHere, 1, {7}},
      {kAway, 1, {}},
      {kHere, 2, {7}},
  };
  int touches = 0;
  for (const Step& s : steps) {
    PlaceObj(item, s.box);
    EXPECT_EQ(PickUpItems(world, hero), 0);
    if (s.box.x1 == kHere.x1) ++touches;
    EXPECT_EQ(Count(Db(4)), s.applied);
    EXPECT_EQ(std::vector<int>(hero.m_TakenItems.begin(), hero.m_TakenItems.end()), s.taken);
  }
  // Three of the four steps touch, so three triggers stand against two uses: the list of taken
  // items holds back the effect, not the trigger.
  EXPECT_EQ(Count(Trig(0, kTrigHitItem)), touches) << "trigger 8 fires on every touching sub-step";
  EXPECT_EQ(world.ItemList.size(), 1u);
}

TEST_F(Contacts, ItemResultEndsThePickupAfterTheItemIsTaken) {
  cPlayer& hero = AddHero();
  AddItem(7, 0, 4);
  // Also within reach, with a sound of its own, so a missing sound 5 shows that the loop stopped
  // after the first item.
  AddItem(8, 0, 5);
  logFlow.nItemResult = 1;
  EXPECT_EQ(PickUpItems(world, hero), 1);
  EXPECT_EQ(Count(Db(4)), 1);
  EXPECT_EQ(Count(Db(5)), 0);
  ASSERT_EQ(world.ItemList.size(), 1u);
  EXPECT_EQ(world.ItemList.front().nKey, 8) << "the taken one is gone even so";
}

TEST_F(Contacts, ItemEffectShowsSoundsAndRunsItsCommands) {
  cPlayer& hero = AddHero();
  // Built by hand and not through AddItem, so the show flag and the pickup mode keep their
  // defaults, which the first case relies on for its popup.
  cItem item;
  item.nGraphic = 2;
  item.bPresent = 1;
  item.m_Def.nGraphicSource = 3;
  item.m_Def.nGraphic = 21;
  item.m_Def.nGraphicSub = 4;
  item.m_Def.nSound = 6;
  // Two commands, so that a result that stops the item after the first one can be seen as a single
  // ItemCmd.
  item.m_Def.vecCommands.resize(2);
  struct Case {
    const char* what;
    std::function<void(cItem&)> change;
    int result;
    tEvents want;
  } cases[] = {
      {"shown", [](cItem&) {}, 0, {{'P', 3, 21, 4, 0}, Db(6), ItemCmd(0), ItemCmd(0)}},
      {"not shown", [](cItem& i) { i.m_Def.bShowWhenTaken = 0; }, 0, {Db(6), ItemCmd(0), ItemCmd(0)}},
      {"stage clear", [this](cItem&) { logFlow.nItemResult = 1; }, 1, {{'P', 3, 21, 4, 0}, Db(6), ItemCmd(0)}},
      {"no graphic", [](cItem& i) { i.nGraphic = 0; }, 0, {}},
      {"never taken", [](cItem& i) { i.m_Def.nPickUpMode = 2; }, 0, {}},
      {"absent", [](cItem& i) { i.bPresent = 0; }, 0, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    // Has to come before `change`, since the stage clear case sets the result to 1 and later cases
    // expect 0.
    logFlow.nItemResult = 0;
    // Each case alters its own copy, so a changed field does not reach the next one.
    cItem copy = item;
    c.change(copy);
    EXPECT_EQ(ApplyItemEffect(&copy, hero), c.result) << c.what;
    EXPECT_EQ(log, c.want) << c.what;
  }
  // A null item is allowed and counts as nothing to do, with the result that lets the play go on.
  EXPECT_EQ(ApplyItemEffect(nullptr, hero), 0);
}

// Source 1 is the common palette the world's sources name, 2 the stage's.
TEST_F(Contacts, CarriedItemsComeFromTheWorldsPalettes) {
  cItemDef common;
  common.nGraphic = 5;
  records.palette.vecItems.push_back(common);
  cItemDef own;
  own.nGraphic = 6;
  stage.vecPaletteItems.push_back(own);
  // Taken from the size, because the fixture's palette may already hold entries before the one
  // added here.
  const int commonIndex = static_cast<int>(records.palette.vecItems.size()) - 1;
  const int ownIndex = static_cast<int>(stage.vecPaletteItems.size()) - 1;
  cItem item;
  // Fills `item` from the palette entry and returns whether there was one. ASSERT stops the test
  // on a failure, as the next check reads the filled item.
  ASSERT_TRUE(SetUpCarriedItem(world, 1, commonIndex, item));
  EXPECT_EQ(item.m_Def.nGraphic, 5);
  world.m_Sources.pCommonPalette = nullptr;
  EXPECT_FALSE(SetUpCarriedItem(world, 1, commonIndex, item)) << "no common palette: nothing at that index";
  // Still works with the common palette gone, so the two sources do not depend on each other.
  ASSERT_TRUE(SetUpCarriedItem(world, 2, ownIndex, item));
  EXPECT_EQ(item.m_Def.nGraphic, 6);
}

}  // namespace
