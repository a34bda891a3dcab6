#include "world/fire.h"

double DirectionAngle(int) { return 0; }
int DirectionCodeFor(const cEdShot&, const cCharaBase&, const cFlowRun&) { return 0; }
void FireShot(World&, cCharaBase&, const cFlowRun&, cEdShot&) {}
void SummonCharaVolley(World&, cCharaBase&, const cFlowRun&, cEdShot&) {}
void SummonItemVolley(World&, cCharaBase&, const cFlowRun&, cEdShot&) {}
void SummonBlockVolley(World&, cCharaBase&, const cFlowRun&, cEdShot&) {}
void SpawnFromVolley(World&, int, cShotSpawn&, cCharaBase&, const cFlowRun&, cEdShot&) {}
int AimAngle(World&, int, int, cCharaBase&, cEdShot&, cShotSpawn&) { return 0; }
