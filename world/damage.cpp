// Damage and death of characters, and the play scene's kill and removal
// passes. The order of the steps matters for replays: the death flows run
// before the score and the held item, and a stage-ending death changes
// nothing else.
#include "world/damage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/numeric.h"
#include "data/condition.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "sound/system_sounds.h"
#include "world/contacts.h"

namespace {

// Caps the damage of one hit after the defence is taken off, not the power itself: power 1200000
// against defence 500000 still deals 700000.
constexpr std::int32_t kMaxDamage = 999999;
constexpr std::int32_t kMaxScore = 999999;

// What the 32-bit program's multiplication gives.
std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t WrapNeg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }

// The stage's time in frames for this character, in sub-steps. No stage:
// no time.
int StageTime(const cCharaBase& chara, int bRepeat) {
  const World& world = GetWorld();
  const cStage* stage = world.m_Sources.pStage;
  if (!stage) return 0;
  const bool player = chara.nCtrl == 0;
  const std::int32_t frames = bRepeat ? (player ? stage->nPlayerRehit : stage->nCpuRehit)
                                      : (player ? stage->nPlayerInvincible : stage->nCpuInvincible);
  // The result is in sub-steps because TickDamageCooldown takes one off per sub-step: 60 frames at
  // 2 sub-steps give 120.
  return WrapMul(frames, world.m_nSubSteps);
}

// A positive power loses the defence and stays within 0..999999.
std::int32_t DamageFrom(std::int32_t power, std::int32_t defence) {
  if (power <= 0) return power;
  // The subtraction is 64-bit so that a large negative defence cannot overflow. Power 50 against
  // defence 80 gives 0, not a heal; defence -20 raises it to 70.
  const std::int64_t d = static_cast<std::int64_t>(power) - defence;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, 0, kMaxDamage));
}

int LoseHp(cCharaBase& chara, std::int32_t damage) { return chara.AddHp(WrapNeg(damage), 0, 1); }

cDblRect RectOf(const cHitBox& box) { return {box.dLeft, box.dTop, box.dRight, box.dBottom}; }

void Fire(cCharaBase& chara, int trigger, cGameObj* other, int value) {
  GetWorld().Flow().FireFlowsByTrigger(chara, trigger, other, value);
}

// The death run of the character's own flow walk: only trigger-3 flows step.
void RunDeathFlows(cCharaBase& chara) {
  if (auto* c = dynamic_cast<cChara*>(&chara))
    c->RunFlowWalk(1);
  else if (auto* p = dynamic_cast<cPlayer*>(&chara))
    p->RunFlowWalk(1);
}

void AddToStageScore(World& world, std::int32_t score) {
  cSaveData* save = world.m_Sources.pSave;
  if (!save) return;
  // Summed in 64 bits and clamped after: 999990 plus 50 stays at 999999, and a negative score
  // cannot take the total below 0.
  const std::int64_t total = static_cast<std::int64_t>(save->nStageScore) + score;
  save->nStageScore = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, kMaxScore));
}

cPlayer* HeroOf(World& world) { return world.Players.empty() ? nullptr : &world.Players.front(); }

void EndStageToResult(World& world) {
  world.Screens().EndStage();
  world.Screens().SetPlayState(kPlayStateResult);
}

// The hero's own death: sound 8, then its Die; a stage-ending one ends the
// stage. 1 when it did.
int KillHero(World& world) {
  world.Sound().PlaySystemSound(kSoundHeroDies);
  cPlayer* hero = HeroOf(world);
  if (!hero || Die(*hero) != 1) return 0;
  EndStageToResult(world);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// No-damage times

void StartNoDamageTime(cCharaBase& chara) { chara.m_nNoDamage = StageTime(chara, 0); }

void RecordHit(cCharaBase& chara, int attackerKey) {
  StartNoDamageTime(chara);
  // Two timers start here: m_nNoDamage holds off every attacker, this entry only the one with that
  // key. An older entry of the same key is not replaced, so the immunity lasts until the last of
  // them is gone.
  chara.m_NoHitKeys.push_back({attackerKey, StageTime(chara, 1)});
}

void TickDamageCooldown(cCharaBase& chara) {
  if (chara.m_nNoDamage > 0) --chara.m_nNoDamage;
  for (auto it = chara.m_NoHitKeys.begin(); it != chara.m_NoHitKeys.end();) {
    // Counts down first and tests after, so an entry that starts at 0 or 1 goes at the next tick.
    // erase returns the following entry, which is why only the other branch advances.
    if (--it->nLeft <= 0)
      it = chara.m_NoHitKeys.erase(it);
    else
      ++it;
  }
}

int IsNoDamage(const cCharaBase& chara) { return chara.m_nNoDamage > 0 ? 1 : 0; }

int IsImmuneTo(const cCharaBase& chara, int attackerKey) {
  if (IsNoDamage(chara)) return 1;
  const auto& keys = chara.m_NoHitKeys;
  // Only the key's presence counts, not nLeft, so the immunity ends when TickDamageCooldown
  // removes the entry.
  return std::any_of(keys.begin(), keys.end(), [attackerKey](const NoHitKey& k) { return k.nKey == attackerKey; }) ? 1
                                                                                                                   : 0;
}

// ---------------------------------------------------------------------------
// Hits

int TakeDamage(cCharaBase& chara, cCharaBase& attacker) {
  const int result = LoseHp(chara, DamageFrom(attacker.m_Def.nBodyPower, chara.m_Def.nDefence));
  if (attacker.m_Def.nEffect != 0)
    GetWorld().Screens().AddHitEffect(attacker.m_Def.nEffect, RectOf(chara.m_BodyBox), RectOf(attacker.m_BodyBox),
                                      attacker.m_Def.nGiantScale);
  chara.ApplyImpactFromChara(attacker);
  return result;
}

int TakeShotDamage(cCharaBase& chara, cShot& shot) {
  const int result = LoseHp(chara, DamageFrom(shot.shot.nPower, chara.m_Def.nDefence));
  if (shot.shot.nEffect != 0)
    GetWorld().Screens().AddHitEffect(shot.shot.nEffect, RectOf(chara.m_AttackBox), shot.HitBox(),
                                      shot.shot.nGiantScale);
  chara.ApplyImpactFromShot(shot);
  return result;
}

void ReportCharaHit(cCharaBase& chara, cCharaBase& attacker, int victimTrigger, int attackerTrigger) {
  cCharaBase* parent = attacker.m_pParent;
  if (parent && attacker.m_bNotifyParent) {
    // The victim's flows run before the summoner's. With a parent but no m_bNotifyParent, the
    // attacker itself is named and the parent hears nothing.
    Fire(chara, victimTrigger, parent, 0);
    Fire(*parent, attackerTrigger, &chara, attacker.m_byNotifyValue);
  } else {
    Fire(chara, victimTrigger, &attacker, 0);
  }
}

void ReportShotHit(cCharaBase& chara, cShot& shot, int victimTrigger, int attackerTrigger) {
  Fire(chara, victimTrigger, shot.pOwner, 0);
  if (shot.pOwner && shot.nNotifyOwner) Fire(*shot.pOwner, attackerTrigger, &chara, shot.byNotifyValue);
}

void FireHitEvents(cCharaBase& chara, cCharaBase& attacker) {
  // Tests for non-zero, not positive, so a healing body power also reports kTrigDamaged. Power and
  // impact are independent: a hit with both fires the damage triggers first, then the impact
  // triggers.
  if (attacker.m_Def.nBodyPower != 0) ReportCharaHit(chara, attacker, kTrigDamaged, kTrigAttackDamaged);
  if (attacker.m_Def.nBodyImpact != 0) ReportCharaHit(chara, attacker, kTrigImpacted, kTrigAttackImpacted);
}

void FireShotHitEvents(cCharaBase& chara, cShot& shot) {
  if (shot.shot.nPower != 0) ReportShotHit(chara, shot, kTrigDamaged, kTrigAttackDamaged);
  if (shot.shot.nImpact != 0) ReportShotHit(chara, shot, kTrigImpacted, kTrigAttackImpacted);
}

// ---------------------------------------------------------------------------
// Death

int Die(cCharaBase& chara) {
  World& world = GetWorld();
  chara.FireFlows(kTrigDied);
  RunDeathFlows(chara);
  AddToStageScore(world, chara.m_Def.nScore);
  int itemResult = 0;
  cPlayer* hero = HeroOf(world);
  // The item a dying character holds acts on the hero, and only when it is present and a hero
  // exists. Its result is kept because an item can end the stage too.
  if (cItem* held = chara.GetHeldItem(); held && held->bPresent && hero) itemResult = ApplyItemEffect(held, *hero);
  // Checked after the flows, the score and the item, which have already taken effect. Returning
  // here leaves the targets linked, m_bDead unset and the death effect unstarted.
  if (world.nStageEndRequest == 1 || itemResult == 1) return 1;
  chara.UnlinkTargets();
  chara.m_bDead = 1;
  world.Screens().StartCharaEffect(chara, chara.m_Def.nDeathEffect, chara.m_Def.nDeathEffectMode, 0);
  return 0;
}

// ---------------------------------------------------------------------------
// The play scene's kills

int KillIfNotHero(World& /*world*/, cCharaBase& chara) {
  // The controller is tested before m_bDead, so a player-controlled character gives 2 even when
  // already dead.
  if (chara.nCtrl == 0) return 2;
  if (chara.m_bDead) return 0;
  return Die(chara);
}

int KillChara(World& world, cCharaBase& chara) {
  const int r = KillIfNotHero(world, chara);
  if (r == 2) {
    // The hero at the front of the player list dies, whichever player-controlled character was
    // passed in. The caller gets 2 even when that death ended the stage.
    KillHero(world);
  } else if (r == 1) {
    EndStageToResult(world);
  }
  return r;
}

int RemoveDeadCharas(World& world) {
  if (cPlayer* hero = HeroOf(world); hero && hero->m_nHp <= 0) {
    KillHero(world);
    return 1;
  }
  const bool alt = world.m_Compat.bAltDeathHandling != 0;
  for (auto it = world.CharaList.begin(); it != world.CharaList.end();) {
    // Vanishing is tested before the HP: such a character leaves without Die, so without death
    // flows, score or item.
    if (it->m_bVanish) {
      it = world.RemoveChara(it);
      continue;
    }
    if (it->m_nHp > 0) {
      ++it;
      continue;
    }
    if (alt) {
      // A corpse waiting for its death sequence is not killed again.
      if (it->m_bDead) {
        ++it;
        continue;
      }
      // In this mode the character stays in the list with m_bDead set, and the test above passes
      // it by on later calls. Here only a stage-ending death removes it.
      const int r = KillChara(world, *it);
      if (r == 1) {
        world.RemoveChara(it);
        return 1;
      }
      world.Sound().PlaySystemSound(kSoundCharaDies);
      if (r == 2) return 1;
      ++it;
      continue;
    }
    const int r = KillChara(world, *it);
    // Without that mode the character is removed at once, whatever KillChara returned, and the
    // iterator moves on before the result is tested.
    it = world.RemoveChara(it);
    if (r != 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Arithmetic of conditions and status operations

int CompareByKind(int a, int b, int kind) { return CompareValues(a, b, kind) ? 1 : 0; }

int PercentOf(int a, int b) {
  // 7 and 50 give 350, then 3.5, then 4; -7 and 50 give -4. The half is added with the sign of x
  // because the conversion cuts towards zero.
  const double x = WrapMul(a, b) * 0.01;
  return DoubleToInt32(x >= 0 ? x + 0.5 : x - 0.5);
}

int ClampValue(int& value, int minimum, int maximum) {
  if (value < minimum)
    value = minimum;
  else if (value > maximum)
    value = maximum;
  return value;
}
