// Damage and death: how a character loses HP to a body attack or a shot,
// the times in which it cannot be hurt again, the triggers a hit fires,
// its death (flows, score, held item, unlinking, death effect) and the
// play-scene operations that kill and remove characters. Also the three
// small arithmetic operations the conditions and status operations use.
//
// The character operations take the character first; the play-scene
// operations take the world.
#pragma once

#include "world/world.h"

// Play-scene states the death handling moves to.
constexpr int kPlayStateResult = 4;

// No-damage and attacker-repeat times come from the stage in frames and
// count sub-steps here; controller 0 takes the player times.
void StartNoDamageTime(cCharaBase& chara);
void RecordHit(cCharaBase& chara, int attackerKey);
// Every sub-step, for every character.
void TickDamageCooldown(cCharaBase& chara);
int IsNoDamage(const cCharaBase& chara);
int IsImmuneTo(const cCharaBase& chara, int attackerKey);

// 1 when the HP reached 0. A power of 0 or less is used unchanged (a
// negative one heals); a positive one loses the defence first.
int TakeDamage(cCharaBase& chara, cCharaBase& attacker);
int TakeShotDamage(cCharaBase& chara, cShot& shot);
void FireHitEvents(cCharaBase& chara, cCharaBase& attacker);
void FireShotHitEvents(cCharaBase& chara, cShot& shot);
// One kind of contact report: chara's victimTrigger names attacker; a
// summoned attacker that reports to its summoner names the summoner
// instead, and the summoner hears attackerTrigger.
void ReportCharaHit(cCharaBase& chara, cCharaBase& attacker, int victimTrigger, int attackerTrigger);
// The same for a shot, by its own notification copy: its owner is named
// and hears attackerTrigger when the shot tells it.
void ReportShotHit(cCharaBase& chara, cShot& shot, int victimTrigger, int attackerTrigger);

// 1 when the death ends the stage (nothing else changed then), else 0.
int Die(cCharaBase& chara);

// 2 for a player-controlled character (the hero dies instead), else Die's
// result; 0 for one already dead.
int KillIfNotHero(World& world, cCharaBase& chara);
// 0, 1 (the stage ended) or 2 (the hero died).
int KillChara(World& world, cCharaBase& chara);
// 1 when the pass ended the play, else 0.
int RemoveDeadCharas(World& world);

// 0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 divisible, 7 not divisible (b = 0
// counts as divisible); other kinds are false.
int CompareByKind(int a, int b, int kind);
// a x b (wrapping as 32 bits) x 0.01, rounded half away from zero.
int PercentOf(int a, int b);
int ClampValue(int& value, int minimum, int maximum);
