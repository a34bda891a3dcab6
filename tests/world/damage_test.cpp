// Damage and death: HP loss against defence and invincibility, the
// no-damage and attacker-repeat times, the hit triggers, dying (score,
// held item, unlinking, death effect), the play scene's kill and removal
// passes, and the arithmetic of conditions.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/item_def.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "tests/support/world_fakes.h"
#include "world/damage.h"
#include "world/world.h"

namespace {

// Holds the arguments of one AddHitEffect call in call order: effect number, the two boxes, scale.
// The defaulted comparison lets a test match the whole list at once, so an extra, missing or
// reordered effect fails as surely as a wrong box.
struct HitEffect {
  int nEffect;
  cDblRect a, b;
  int nScale;
  bool operator==(const HitEffect&) const = default;
};

// Adds what the damage code asks of the screens to what RecordingScreens already keeps; the death
// effect, for one, is read from the inherited effects list. Nothing resets these records between
// the cases of one test, so a loop that checks them per case clears them itself.
struct DamageScreens : RecordingScreens {
  std::vector<HitEffect> hits;
  std::vector<int> states;
  int nStageEnds = 0;
  void AddHitEffect(int effect, const cDblRect& a, const cDblRect& b, int scale) override {
    hits.push_back({effect, a, b, scale});
  }
  void EndStage() override { ++nStageEnds; }
  void SetPlayState(int state) override { states.push_back(state); }
};

// Stands in for running a held item's commands. The count tells whether the item acted at all, and
// nItemResult is what the item reports back: a nonzero value plays a stage clear, which makes Die
// return 1 before the character is marked dead.
struct ItemFlow : RecordingFlowEngine {
  int nItemResult = 0;
  int nItemCommandsRun = 0;
  int RunItemCommand(cPlayer& /*player*/, cFlowCommand& /*command*/) override {
    ++nItemCommandsRun;
    return nItemResult;
  }
};

// Two sub-steps a frame; player times A0 3, N0 5 frames, others A1 6, N1 4.
class Damage : public ::testing::Test, public WorldFixture {
 protected:
  cStage stage;
  cSaveData save;
  DamageScreens dmgScreens;
  ItemFlow itemFlow;

  void SetUp() override {
    // The speed is set before SetupMotion takes the stage, because the times below are given in
    // frames while the characters count sub-steps. At two sub-steps a frame the hero's 5 frames
    // without damage become 10 counts.
    stage.SetGameSpeed(2);
    world.SetupMotion(stage);
    stage.nPlayerRehit = 3;
    stage.nPlayerInvincible = 5;
    stage.nCpuRehit = 6;
    stage.nCpuInvincible = 4;
    world.m_Sources.pStage = &stage;
    world.m_Sources.pSave = &save;
    // Only the screens and the flow engine are replaced by the recorders of this file. The sound
    // recorder stays the one WorldFixture supplies, which is why the tests read sound.requests
    // directly.
    world.m_Services.pScreens = &dmgScreens;
    world.m_Services.pFlow = &itemFlow;
    // One empty list for each group must exist before AddChara indexes group 1.
    world.m_CharaGroups.assign(World::kGroups, {});
  }

  // The hero has key 0 and control 0 and, unlike the characters of AddChara, is put in no group.
  // Call it once per case, after ClearCase; a second call would append another player, and growing
  // Players may invalidate the returned reference.
  cPlayer& AddHero(int hp = 10) {
    world.Players.emplace_back();
    cPlayer& h = world.Players.back();
    h.nKey = 0;
    h.nCtrl = 0;
    h.m_Def.nMaxHP = 10;
    h.m_nHp = hp;
    return h;
  }

  // The group keeps a raw pointer to the list element, and tests hold the reference from one call
  // across later ones, so CharaList must not move its elements when it grows. An hp of 0 makes a
  // character that is due to die but not yet marked dead.
  cChara& AddChara(int key, int hp) {
    cChara& c = world.CharaList.emplace_back();
    c.nKey = key;
    c.nCtrl = 1;
    c.nGroup = 1;
    c.m_Def.nMaxHP = 10;
    c.m_nHp = hp;
    world.m_CharaGroups[1].push_back(&c);
    return c;
  }

  // A fresh cast and no sounds, between the cases of one test.
  void ClearCase() {
    // The groups point into CharaList, so they are emptied together with it. Fired triggers,
    // screen records, the item count, the score and the stage end request survive this call; a
    // case that depends on them resets them itself.
    world.Players.clear();
    world.CharaList.clear();
    world.m_CharaGroups.assign(World::kGroups, {});
    sound.requests.clear();
  }

  std::vector<int> Keys() const {
    std::vector<int> keys;
    for (const cChara& c : world.CharaList) keys.push_back(c.nKey);
    return keys;
  }
  // Keeps the numbers of system sounds only. An item's sound is requested as a database sound and
  // is left out here, so the two cannot be confused by an equal number.
  std::vector<int> SystemSounds() const {
    std::vector<int> n;
    for (const SoundRequest& r : sound.requests)
      if (r.kind == SoundRequest::kSystem) n.push_back(r.nNumber);
    return n;
  }
  std::vector<int> Triggers() const {
    std::vector<int> t;
    for (const FiredTrigger& f : itemFlow.fired) t.push_back(f.nTrigger);
    return t;
  }
};

// ---------------------------------------------------------------------------
// HP loss

TEST_F(Damage, BodyAttackLosesPowerLessDefence) {
  // A result of 1 means the HP reached 0. Power 5 against defence 8 gives -3, which must stop at 0
  // or the hit would heal; power -9 on 7 HP gives 16 and stops at the maximum of 10. INT_MAX less
  // INT_MIN does not fit an int, so that row fails if the subtraction is done in 32 bits without
  // care.
  struct Case {
    int power, defence, invincible, hp, wantHp, wantResult;
  } cases[] = {
      {5, 8, 0, 7, 7, 0},              // clamped to 0
      {0, 0, 0, 7, 7, 0},              // no power
      {-3, 0, 0, 7, 10, 0},            // heals 3
      {-3, 5, 0, 7, 10, 0},            // healing ignores defence
      {-9, 0, 0, 7, 10, 0},            // not above the maximum
      {9, 2, 0, 7, 0, 1},              // exactly 0
      {20, -5, 0, 7, 0, 1},            // negative defence adds
      {9, 0, 1, 7, 7, 0},              // invincible
      {-3, 0, 1, 5, 8, 0},             // an invincible character still heals
      {INT_MAX, INT_MIN, 0, 7, 0, 1},  // clamped to 999999, no overflow
      {INT_MIN, 0, 0, 7, 0, 1},        // negating it wraps to a loss, as 32 bits do
  };
  for (const Case& c : cases) {
    cCharaBase victim, attacker;
    // The maximum has to be set along with the HP, since healing is cut to it.
    victim.m_Def.nMaxHP = 10;
    victim.m_nHp = c.hp;
    victim.m_Def.nDefence = c.defence;
    victim.m_Def.nInvincible = static_cast<std::int8_t>(c.invincible);
    attacker.m_Def.nBodyPower = c.power;
    const int r = TakeDamage(victim, attacker);
    EXPECT_EQ(victim.m_nHp, c.wantHp) << c.power << " vs " << c.defence;
    EXPECT_EQ(r, c.wantResult) << c.power << " vs " << c.defence;
  }
  // Checked once after the loop, so it covers every row, the healing and the lethal ones included.
  EXPECT_TRUE(dmgScreens.hits.empty()) << "no hit effect without an effect number";
}

// All eight box edges differ, so a swapped box or edge shows up in the recorded effect: the
// victim's body box comes first, the attacker's second. Only the sign of the knock-back is
// checked, which leaves its strength free to change.
TEST_F(Damage, HitEffectAndKnockBackComeFromTheAttacker) {
  cCharaBase victim, attacker;
  victim.m_Def.nMaxHP = 10;
  victim.m_nHp = 10;
  victim.m_BodyBox.dLeft = 1, victim.m_BodyBox.dTop = 2, victim.m_BodyBox.dRight = 3, victim.m_BodyBox.dBottom = 4;
  attacker.m_BodyBox.dLeft = 5, attacker.m_BodyBox.dTop = 6, attacker.m_BodyBox.dRight = 7,
  attacker.m_BodyBox.dBottom = 8;
  attacker.m_Def.nBodyPower = 2;
  attacker.m_Def.nEffect = 7;
  attacker.m_Def.nGiantScale = 3;
  attacker.m_Def.nBodyImpact = 4;
  attacker.dVX = 1;
  attacker.m_Def.nMoveMode = 1;  // a flyer keeps its vertical speed as direction
  EXPECT_EQ(TakeDamage(victim, attacker), 0);
  EXPECT_EQ(victim.m_nHp, 8);
  EXPECT_EQ(dmgScreens.hits, (std::vector<HitEffect>{{7, {1, 2, 3, 4}, {5, 6, 7, 8}, 3}}));
  EXPECT_EQ(victim.m_bImpact, 1);
  EXPECT_GT(victim.m_dKnockX, 0);
}

// The defence counts against shots too: power 4 less 1 takes 10 HP to 7. The shot's world
// rectangle and its hit box get different numbers so that the effect proves which one was used,
// and speed and facing are set against each other so that the push proves which one decided.
TEST_F(Damage, ShotDamageUsesTheShotAndASwordPushesAlongItsFacing) {
  cCharaBase victim;
  victim.m_Def.nMaxHP = 10;
  victim.m_nHp = 10;
  victim.m_Def.nDefence = 1;
  victim.m_AttackBox.dLeft = 10, victim.m_AttackBox.dTop = 11, victim.m_AttackBox.dRight = 12,
  victim.m_AttackBox.dBottom = 13;
  cShot shot;
  shot.dX = 20, shot.dY = 21, shot.dX2 = 22, shot.dY2 = 23;  // its world rectangle
  shot.dBoxX1 = 30, shot.dBoxY1 = 31, shot.dBoxX2 = 32, shot.dBoxY2 = 33;
  shot.shot.nPower = 4;
  shot.shot.nEffect = 2;
  shot.shot.nGiantScale = 2;
  shot.shot.nImpact = 5;
  shot.dVX = 3;           // moving right
  shot.bFacingRight = 0;  // but a sword facing left
  shot.bIsShot = 0;
  EXPECT_EQ(TakeShotDamage(victim, shot), 0);
  EXPECT_EQ(victim.m_nHp, 7);
  EXPECT_EQ(dmgScreens.hits, (std::vector<HitEffect>{{2, {10, 11, 12, 13}, {30, 31, 32, 33}, 2}}))
      << "between the attack box and the shot's hit box";
  EXPECT_LT(victim.m_dKnockX, 0) << "the sword's facing, not its speed";

  cCharaBase other;
  other.m_Def.nMaxHP = 10;
  other.m_nHp = 3;
  // The same shot, now a real one, meets a victim with 3 HP and no defence. Power 4 kills it,
  // hence the result 1, and the push is still applied on the killing hit.
  shot.bIsShot = 1;
  EXPECT_EQ(TakeShotDamage(other, shot), 1);
  EXPECT_GT(other.m_dKnockX, 0) << "a shot pushes along its speed";
}

// ---------------------------------------------------------------------------
// No-damage times

TEST_F(Damage, NoDamageAndRepeatTimesCountSubSteps) {
  // Each expected count is the stage's frames times two. Control 0 gets 5 x 2 = 10 without damage
  // and 3 x 2 = 6 for the repeat; control 1 gets 4 x 2 = 8 and 6 x 2 = 12.
  struct Case {
    int ctrl, wantNoDamage, wantRepeat;
  } cases[] = {{0, 10, 6}, {1, 8, 12}};
  for (const Case& c : cases) {
    cCharaBase chara;
    chara.nCtrl = c.ctrl;
    StartNoDamageTime(chara);
    EXPECT_EQ(chara.m_nNoDamage, c.wantNoDamage);
    // Zeroed so that the next check sees the time RecordHit starts and not what is left from
    // StartNoDamageTime.
    chara.m_nNoDamage = 0;
    RecordHit(chara, 42);
    EXPECT_EQ(chara.m_nNoDamage, c.wantNoDamage) << "a hit starts the no-damage time too";
    EXPECT_EQ(chara.m_NoHitKeys, (std::list<NoHitKey>{{42, c.wantRepeat}}));
  }
}

TEST_F(Damage, TheAttackerWaitsForItsRepeatTimeOthersForTheNoDamageTime) {
  cCharaBase chara;
  chara.nCtrl = 1;  // no damage 8 sub-steps, repeat 12
  RecordHit(chara, 7);
  std::vector<int> immuneToAttacker, immuneToOther;
  // Immunity is read before each tick, so entry i is the state after i ticks. A time of 8 thus
  // gives ones at 0 to 7, and 12 gives ones at 0 to 11. The two steps beyond the longer time show
  // that the counter does not go below 0 and the expired key is dropped.
  for (int step = 0; step < 14; ++step) {
    immuneToAttacker.push_back(IsImmuneTo(chara, 7));
    immuneToOther.push_back(IsImmuneTo(chara, 8));
    TickDamageCooldown(chara);
  }
  EXPECT_EQ(immuneToAttacker, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(immuneToOther, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(chara.m_nNoDamage, 0) << "stays at 0";
  EXPECT_TRUE(chara.m_NoHitKeys.empty());
  EXPECT_EQ(IsNoDamage(chara), 0);
}

// ---------------------------------------------------------------------------
// Hit triggers

TEST_F(Damage, ContactTriggersNameTheAttackerOrItsNotifiedParent) {
  // Each expected trigger reads: key of the character it fires on, trigger number, key of the
  // other one, value. Any nonzero power fires 1, healing included, and a nonzero impact fires 2.
  // With notification on, the victim's trigger names parent 9 in place of attacker 2, and right
  // after it the parent gets 18 or 19 with the victim's key and the value 5. Without power and
  // impact even the parent hears nothing.
  struct Case {
    int power, impact, notify;
    std::vector<FiredTrigger> want;
  } cases[] = {
      {3, 0, 0, {{1, 1, 2, 0}}},
      {0, 4, 0, {{1, 2, 2, 0}}},
      {-1, 4, 0, {{1, 1, 2, 0}, {1, 2, 2, 0}}},
      {0, 0, 1, {}},
      {3, 4, 1, {{1, 1, 9, 0}, {9, 18, 1, 5}, {1, 2, 9, 0}, {9, 19, 1, 5}}},
  };
  for (const Case& c : cases) {
    itemFlow.fired.clear();
    cCharaBase victim, attacker, parent;
    victim.nKey = 1;
    attacker.nKey = 2;
    parent.nKey = 9;
    attacker.m_Def.nBodyPower = c.power;
    attacker.m_Def.nBodyImpact = static_cast<std::int8_t>(c.impact);
    attacker.m_pParent = &parent;
    attacker.m_bNotifyParent = c.notify;
    attacker.m_byNotifyValue = 5;
    FireHitEvents(victim, attacker);
    EXPECT_EQ(itemFlow.fired, c.want) << c.power << "/" << c.impact << "/" << c.notify;
    attacker.m_pParent = nullptr;  // no link was registered
  }
}

TEST_F(Damage, ShotTriggersNameTheOwnerAndReportToItWhenAsked) {
  // The shot's own notification copy decides, as in the contact pass; the
  // block it was fired from says the opposite with another value.
  struct Case {
    // The triggers read as in the contact test, with owner 3 as the other one. A shot without an
    // owner still fires the victim's triggers, naming -1, and its notification is dropped because
    // nobody is there to receive it.
    int power, impact, notify, hasOwner;
    std::vector<FiredTrigger> want;
  } cases[] = {
      {2, 0, 0, 1, {{1, 1, 3, 0}}},
      {2, 6, 1, 1, {{1, 1, 3, 0}, {3, 18, 1, 4}, {1, 2, 3, 0}, {3, 19, 1, 4}}},
      {2, 6, 1, 0, {{1, 1, -1, 0}, {1, 2, -1, 0}}},
      {0, 0, 1, 1, {}},
      {0, 6, 1, 1, {{1, 2, 3, 0}, {3, 19, 1, 4}}},
  };
  for (const Case& c : cases) {
    itemFlow.fired.clear();
    cCharaBase victim, owner;
    victim.nKey = 1;
    owner.nKey = 3;
    cShot shot;
    shot.shot.nPower = c.power;
    shot.shot.nImpact = static_cast<std::int8_t>(c.impact);
    shot.nNotifyOwner = c.notify;
    shot.byNotifyValue = 4;
    shot.shot.bNotifyOwner = static_cast<std::int8_t>(!c.notify);
    shot.shot.nNotifyFlowId = 8;
    shot.pOwner = c.hasOwner ? &owner : nullptr;
    FireShotHitEvents(victim, shot);
    EXPECT_EQ(itemFlow.fired, c.want) << c.power << "/" << c.impact << "/" << c.notify << "/" << c.hasOwner;
  }
}

// ---------------------------------------------------------------------------
// Death

TEST_F(Damage, DeathAddsTheScoreWithinItsRange) {
  // The sum is held within 0 and 999999: 999990 + 20 is cut to 999999, and 10 - 50 gives 0. The
  // last row adds INT_MAX to a full score, so a plain int sum would overflow before it could be
  // clamped.
  struct Case {
    int before, score, want;
  } cases[] = {{100, 50, 150}, {999990, 20, 999999}, {10, -50, 0}, {999999, INT_MAX, 999999}};
  for (const Case& c : cases) {
    save.nStageScore = c.before;
    cCharaBase chara;
    chara.nCtrl = 1;
    chara.m_Def.nScore = c.score;
    EXPECT_EQ(Die(chara), 0);
    EXPECT_EQ(save.nStageScore, c.want);
  }
}

TEST_F(Damage, DeathFiresItsFlowsUnlinksMarksAndStartsTheDeathEffect) {
  AddHero();
  cChara& dying = AddChara(1, 0);
  cChara& follower = AddChara(2, 5);
  dying.m_Def.nDeathEffect = 6;
  dying.m_Def.nDeathEffectMode = 2;
  dying.LinkTargets(nullptr);  // targets the hero
  // This link is made by hand, so both sides have to agree: slot 2 of the follower points at the
  // dying one, whose back reference names that same slot. The reference is entered twice on
  // purpose to show that unlinking copes with a duplicate.
  follower.m_Targets[2] = &dying;
  dying.m_BackRefs.push_back({&follower, 2});
  dying.m_BackRefs.push_back({&follower, 2});
  cShot sword;
  sword.pOwner = &dying;
  dying.m_ShotRefs.push_back({&sword, 4});

  EXPECT_EQ(Die(dying), 0);
  EXPECT_EQ(Triggers(), (std::vector<int>{kTrigDied}));
  EXPECT_EQ(dying.m_bDead, 1);
  EXPECT_EQ(follower.m_Targets[2], nullptr);
  EXPECT_TRUE(world.Hero().m_BackRefs.empty()) << "its own target slot is unlinked";
  EXPECT_EQ(sword.pOwner, nullptr) << "a sword outlives no dead owner";
  // Character 1 starts effect 6 in mode 2, both taken from its definition.
  EXPECT_EQ(dmgScreens.effects, (std::vector<StartedEffect>{{1, 6, 2, 0}}));
}

TEST_F(Damage, AHeldItemGoesToTheHeroAndAStageClearStopsTheDeathThere) {
  // The last three columns are the result of Die, the item runs and the dead mark. In the last row
  // the item itself reports nothing, yet the request already standing in the world stops the death
  // just the same, after the item has run.
  struct Case {
    int graphic, present, itemResult, stageEnd;
    int wantResult, wantCommands, wantDead;
  } cases[] = {
      {1, 1, 0, 0, 0, 1, 1},  // applied, the death goes on
      {1, 1, 1, 0, 1, 1, 0},  // its stage clear ends the stage first
      {0, 1, 1, 0, 0, 0, 1},  // an item without a graphic does nothing
      {1, 0, 1, 0, 0, 0, 1},  // nor one not held
      {1, 1, 0, 1, 1, 1, 0},  // a stage clear already requested
  };
  for (const Case& c : cases) {
    ClearCase();
    itemFlow.nItemCommandsRun = 0;
    itemFlow.nItemResult = c.itemResult;
    world.nStageEndRequest = c.stageEnd;
    save.nStageScore = 0;
    AddHero();
    cChara& dying = AddChara(1, 0);
    dying.m_Def.nScore = 30;
    dying.m_HeldItem.nGraphic = c.graphic;
    dying.m_HeldItem.bPresent = c.present;
    dying.m_HeldItem.m_Def.nSound = 11;
    // One default command is enough to be counted; the recorder does not look at what it holds.
    dying.m_HeldItem.m_Def.vecCommands.resize(1);
    // Gives the hero a back reference to the dying one. Whether it is still there afterwards tells
    // if Die got as far as unlinking.
    dying.LinkTargets(nullptr);

    EXPECT_EQ(Die(dying), c.wantResult);
    EXPECT_EQ(itemFlow.nItemCommandsRun, c.wantCommands);
    EXPECT_EQ(dying.m_bDead, c.wantDead);
    EXPECT_EQ(save.nStageScore, 30) << "the score counts before the stage ends";
    EXPECT_EQ(world.Hero().m_BackRefs.size(), c.wantDead ? 0u : 1u) << "a stage-ending death unlinks nothing";
    if (c.wantCommands) {
      EXPECT_EQ(sound.requests, (std::vector<SoundRequest>{{SoundRequest::kDatabase, 11, 0}}));
    }
  }
}

TEST_F(Damage, AnItemSetUpAsHeldActsOnTheHeroWhenItsHolderDies) {
  // The item goes through Setup here instead of having its fields written by hand, so the test
  // covers what Setup makes of a definition. Pick-up modes 0 and 1 act on the hero, while mode 2
  // and an item without a graphic neither run commands nor play a sound.
  struct Case {
    int graphic, pickUpMode;
    int wantCommands;
  } cases[] = {{4, 0, 1}, {4, 1, 1}, {4, 2, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    ClearCase();
    itemFlow.nItemCommandsRun = 0;
    AddHero();
    cItemDef def;
    def.nGraphic = static_cast<std::int16_t>(c.graphic);
    def.nPickUpMode = static_cast<std::int8_t>(c.pickUpMode);
    def.nSound = 12;
    def.bShowWhenTaken = 0;
    def.vecCommands.resize(1);
    cChara& dying = AddChara(1, 0);
    dying.m_HeldItem.Setup(3, def, 1, stage);
    EXPECT_EQ(Die(dying), 0);
    EXPECT_EQ(itemFlow.nItemCommandsRun, c.wantCommands) << "graphic " << c.graphic << " mode " << c.pickUpMode;
    EXPECT_EQ(sound.requests.size(), static_cast<std::size_t>(c.wantCommands))
        << "graphic " << c.graphic << " mode " << c.pickUpMode;
    EXPECT_EQ(dying.m_bDead, 1);
  }
}

// ---------------------------------------------------------------------------
// Kills

TEST_F(Damage, KillCharaEndsTheStageOrKillsTheHeroInstead) {
  // clang-format off
  struct Case {
    // Result 0 means the stage goes on, 1 that the character's death ended it, 2 that the hero was
    // killed in its place. The 2 is returned even when the hero's death ends the stage, so a
    // caller cannot tell those two apart by the result; the last row has the hero unmarked and the
    // stage ended once.
    int ctrl, alreadyDead, stageEnd;
    int wantResult, wantCharaDead, wantHeroDead, wantEnds;
    std::vector<int> wantSounds;
  } cases[] = {
      {1, 0, 0, 0, 1, 0, 0, {}},
      {1, 1, 0, 0, 1, 0, 0, {}},   // already dead: nothing again
      {1, 0, 1, 1, 0, 0, 1, {}},   // the stage ends
      {0, 0, 0, 2, 0, 1, 0, {8}},  // player-operated: the hero dies
      {0, 0, 1, 2, 0, 0, 1, {8}},  // ... and its death ends the stage
  };
  // clang-format on
  for (const Case& c : cases) {
    ClearCase();
    itemFlow.fired.clear();
    dmgScreens.nStageEnds = 0;
    dmgScreens.states.clear();
    world.nStageEndRequest = c.stageEnd;
    AddHero();
    cChara& c1 = AddChara(1, 0);
    // Control 0 on a listed character makes it player-operated, although it is not the hero in
    // Players.
    c1.nCtrl = c.ctrl;
    c1.m_bDead = c.alreadyDead;

    EXPECT_EQ(KillChara(world, c1), c.wantResult);
    EXPECT_EQ(c1.m_bDead, c.wantCharaDead);
    EXPECT_EQ(world.Hero().m_bDead, c.wantHeroDead);
    EXPECT_EQ(dmgScreens.nStageEnds, c.wantEnds);
    EXPECT_EQ(dmgScreens.states, c.wantEnds ? std::vector<int>{kPlayStateResult} : std::vector<int>{});
    EXPECT_EQ(SystemSounds(), c.wantSounds);
    if (c.alreadyDead) {
      EXPECT_TRUE(itemFlow.fired.empty());
    }
  }
}

TEST_F(Damage, RemoveDeadCharasByTheDeathHandlingSwitch) {
  // Characters 1 alive, 2 vanished, 3 at 0 HP, 4 at 0 HP already dead, 5 alive.
  struct Case {
    // With the switch off, everything vanished or at 0 HP leaves the list. With it on, only the
    // vanished character 2 leaves, and character 3 is marked dead with sound 9 while its body
    // stays.
    int alt;
    std::vector<int> wantKeys;
    std::vector<int> wantSounds;
  } cases[] = {
      {0, {1, 5}, {}},         // removed at once, silently
      {1, {1, 3, 4, 5}, {9}},  // kept for their death sequence; a corpse is not killed again
  };
  for (const Case& c : cases) {
    ClearCase();
    world.m_Compat.bAltDeathHandling = c.alt;
    AddHero();
    AddChara(1, 5);
    AddChara(2, 5).m_bVanish = 1;
    AddChara(3, 0);
    AddChara(4, 0).m_bDead = 1;
    AddChara(5, 5);

    EXPECT_EQ(RemoveDeadCharas(world), 0);
    EXPECT_EQ(Keys(), c.wantKeys);
    EXPECT_EQ(SystemSounds(), c.wantSounds);
    // The group must lose the same characters as the list, or it would keep pointers to removed
    // elements.
    EXPECT_EQ(world.m_CharaGroups[1].size(), c.wantKeys.size());
    // With the switch on, character 3 is still listed at 0 HP, so only its dead mark keeps this
    // pass from killing it a second time.
    EXPECT_EQ(RemoveDeadCharas(world), 0);
    EXPECT_EQ(SystemSounds(), c.wantSounds) << "a second pass plays nothing";
  }
}

TEST_F(Damage, RemoveDeadCharasEndsThePassOnADecidingDeath) {
  // Both characters stand at 0 HP, so the keys left show where the pass stopped. When the first
  // one's item clears the stage, that one is removed and character 2 is not touched. This holds
  // with the switch set as well: the first is not kept for a death sequence and sound 9 is not
  // played.
  struct Case {
    int alt, heroHp, itemResult;
    int wantResult;
    std::vector<int> wantKeys;
    std::vector<int> wantSounds;
    int wantEnds;
  } cases[] = {
      {0, 0, 0, 1, {1, 2}, {8}, 0},  // the hero's HP first: nothing else runs
      {0, 5, 1, 1, {2}, {}, 1},      // a stage-clear item in the first removed
      {1, 5, 1, 1, {2}, {}, 1},      // the same with the switch set
  };
  for (const Case& c : cases) {
    ClearCase();
    dmgScreens.nStageEnds = 0;
    world.m_Compat.bAltDeathHandling = c.alt;
    itemFlow.nItemResult = c.itemResult;
    AddHero(c.heroHp);
    cChara& first = AddChara(1, 0);
    first.m_HeldItem.nGraphic = 1;
    first.m_HeldItem.bPresent = 1;
    first.m_HeldItem.m_Def.vecCommands.resize(1);
    AddChara(2, 0);

    EXPECT_EQ(RemoveDeadCharas(world), c.wantResult);
    EXPECT_EQ(Keys(), c.wantKeys);
    EXPECT_EQ(SystemSounds(), c.wantSounds);
    EXPECT_EQ(dmgScreens.nStageEnds, c.wantEnds);
  }
}

// ---------------------------------------------------------------------------
// Arithmetic

TEST(DamageArithmetic, CompareByKind) {
  // Kinds 2 to 5 are at least, at most, above and below. Kind 6 asks whether b divides a and kind
  // 7 whether it does not; a zero b counts as dividing, so 7 and 0 give 1 and 0 without a
  // division. INT_MIN with -1 needs care too, since that remainder overflows in C++. A kind
  // outside the range gives 0 even for equal values.
  struct Case {
    int a, b, kind, want;
  } cases[] = {
      {3, 3, 0, 1},  {3, 4, 0, 0}, {3, 4, 1, 1},  {4, 4, 2, 1},        {3, 4, 2, 0},       {4, 4, 3, 1}, {5, 4, 3, 0},
      {5, 4, 4, 1},  {4, 4, 4, 0}, {3, 4, 5, 1},  {4, 4, 5, 0},        {7, 0, 6, 1},       {7, 0, 7, 0}, {-9, 3, 6, 1},
      {-9, 3, 7, 0}, {7, 3, 7, 1}, {7, -7, 6, 1}, {INT_MIN, -1, 6, 1}, {INT_MIN, 3, 7, 1}, {1, 1, 8, 0}, {1, 1, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareByKind(c.a, c.b, c.kind), c.want) << c.a << " " << c.b << " " << c.kind;
}

TEST(DamageArithmetic, PercentOfRoundsHalfAwayFromZeroAndWrapsLike32Bits) {
  // 7 x 50 / 100 is 3.5 and goes to 4, its negative to -4, and -0.5 goes to -1, so adding a half
  // and cutting would get the negative rows wrong. The last two rows pin the wrap of the product
  // before it is scaled; a 64-bit product would change them.
  struct Case {
    int a, b, want;
  } cases[] = {
      {7, 50, 4},
      {-7, 50, -4},
      {5, -10, -1},
      {200, 50, 100},
      {1, 49, 0},
      {0, -5, 0},
      {65536, 65536, 0},           // the product wraps to 0
      {999999, 999999, -7293800},  // wraps to -729379967; x 0.01 = -7293799.67
  };
  for (const Case& c : cases) EXPECT_EQ(PercentOf(c.a, c.b), c.want) << c.a << " x " << c.b;
}

TEST(DamageArithmetic, ClampValueWritesAndGivesTheClampedValue) {
  // In the last row the bounds are crossed: 5 is below 6 and becomes 6, and is not cut to 4
  // afterwards. The lower bound wins, a case std::clamp leaves undefined.
  struct Case {
    int v, lo, hi, want;
  } cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 6, 4, 6}};
  for (const Case& c : cases) {
    int v = c.v;
    EXPECT_EQ(ClampValue(v, c.lo, c.hi), c.want);
    EXPECT_EQ(v, c.want);
  }
}

}  // namespace
