// The fire and summon commands: a base direction, a volley in one of six
// formations laying out positions and velocities, and a per-object spawn
// of a shot, a character, an item or a block change.
//
// Angles are degrees with a velocity at angle a moving by (-cos a, -sin a)
// on the screen: 0 left, 90 up, 180 right, 270 down. Direction codes: 2
// left, 3 right, 6 up, 7 down, 8 up-left, 9 down-left, 10 up-right, 11
// down-right.
#pragma once

#include <functional>

#include "world/shot.h"
#include "world/world.h"

struct cFlowRun;

// Direction codes 0..11 to degrees, as a real and as an integer; codes 0,
// 1, 4 and 5 (and any code outside the table) give 0.
double DirectionAngle(int code);
int DirectionAngleInt(int code);
// The block's direction option for the firer's facing (12: the direction
// the flow recorded when it started, under the replay's rule while one is
// played back).
int DirectionCodeFor(World& world, const cEdShot& block, const cCharaBase& firer, const cFlowRun& run);
// The same on the current world (normal play when there is none).
int DirectionCodeFor(const cEdShot& block, const cCharaBase& firer, const cFlowRun& run);

// A whole number in [min(a, b), max(a, b)] from the world's generator; one
// draw even when the range holds a single number.
int WorldRandomRange(World& world, int a, int b);

// Receives each object of a volley in spawn order, its position in nX, nY.
using tVolleyEmit = std::function<void(cShotSpawn&)>;
// Most objects one command makes; beyond it the rest are dropped and the
// error log says so. No formation but 落雷 can come near it.
constexpr int kVolleyObjectCap = 16384;

void FireShot(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
void SummonCharaVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
void SummonItemVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
void SummonBlockVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
// One object at (spawn.nX, spawn.nY) by the command kind (11 shot,
// 13 block, 14 character, 15 item; others nothing).
void SpawnFromVolley(World& world, int kind, cShotSpawn& spawn, cCharaBase& firer, const cFlowRun& run, cEdShot& block);

// FireShot's volleys (one per clone) with each object handed to emit
// instead of becoming a shot.
void FireVolleys(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block, const tVolleyEmit& emit);
// One volley of the block's formation (0..5; others make nothing) from the
// spawn record's size, speed, angle, offsets and direction code.
void RunFormation(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn, const tVolleyEmit& emit);
// The character that 落雷 and 包囲 line up with: by the block's formation
// target, null for none.
cCharaBase* FormationTarget(World& world, cCharaBase& firer, const cEdShot& block);

// Origin generators: nOrgX, nOrgY, the steps and (where the formation
// needs it) the velocity, from the firer's screen rectangle, the scroll and
// the spawn's size; the offsets are added at the end (RotateOrigin adds
// none). A code outside the table places nothing and sets no velocity, so
// the record keeps what it held (StackOrigin still sets its row and step).
void LineOrigin(World& world, const cCharaBase& firer, const cEdShot& block, cShotSpawn& spawn);
void StackOrigin(World& world, const cCharaBase& firer, const cEdShot& block, cShotSpawn& spawn);
void SpreadOrigin(World& world, const cCharaBase& firer, const cEdShot& block, cShotSpawn& spawn);
void CentreOrigin(World& world, const cCharaBase& firer, cShotSpawn& spawn);
void RotateOrigin(World& world, const cCharaBase& firer, cShotSpawn& spawn, double angle);
void ThunderOrigin(World& world, const cCharaBase& target, const cEdShot& block, cShotSpawn& spawn);
// The variants for a volley with an angle offset or aiming (落雷: only the
// angle offset); the block's rotate flag picks the rotating form.
void LineOriginAngled(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn);
void StackOriginAngled(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn);
void SpreadOriginAngled(World& world, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn);
void ThunderOriginAngled(World& world, const cCharaBase& target, const cEdShot& block, cShotSpawn& spawn);

// Integer degrees from the screen point (x, y) toward the character in the
// firer's target slot that the block names; without one, the firer's
// facing. Aiming ahead of a screen-synchronised target also sets the
// spawn's speed.
int AimAngle(World& world, int x, int y, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn);
