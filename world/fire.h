// The fire and summon commands: a base direction, a volley in one of six
// formations laying out positions and velocities, and a per-object spawn
// of a shot, a character, an item or a block change.
#pragma once

#include "world/shot.h"
#include "world/world.h"

struct cFlowRun;

// Direction codes 0..11 to degrees (0 left, 90 up, 180 right, 270 down);
// codes 0, 1, 4 and 5 give 0.
double DirectionAngle(int code);
// The block's direction option for the firer's facing (12: the direction
// the flow recorded when it started).
int DirectionCodeFor(const cEdShot& block, const cCharaBase& firer, const cFlowRun& run);

void FireShot(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
void SummonCharaVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
void SummonItemVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
void SummonBlockVolley(World& world, cCharaBase& firer, const cFlowRun& run, cEdShot& block);
// One object at (spawn.nX, spawn.nY) by the command kind (11 shot,
// 13 block, 14 character, 15 item; others nothing).
void SpawnFromVolley(World& world, int kind, cShotSpawn& spawn, cCharaBase& firer, const cFlowRun& run,
                     cEdShot& block);
int AimAngle(World& world, int x, int y, cCharaBase& firer, cEdShot& block, cShotSpawn& spawn);
