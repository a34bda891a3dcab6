#include "world/collision.h"

sCellProbe ProbeLine(World&, const cCharaBase&, int, int, int, int) { return {}; }
sCellProbe FindFloorCell(World&, const cCharaBase&) { return {}; }
int HitWallLeft(World&, cCharaBase&) { return 0; }
int HitWallRight(World&, cCharaBase&) { return 0; }
int HitWallsX(World&, cCharaBase&) { return 0; }
int TestWallDeathX(World&, cCharaBase&) { return 0; }
int HitFloor(World&, cCharaBase&) { return 0; }
int HitCeiling(World&, cCharaBase&) { return 0; }
int HitFloorCeilingY(World&, cCharaBase&) { return 0; }
int CheckFootAndHead(World&, cCharaBase&) { return 0; }
void KeepPlayerInViewX(World&, cPlayer&) {}
int KeepPlayerInViewY(World&, cPlayer&) { return 0; }
void SnapToGround(World&, cCharaBase&) {}
int ApplyBlockEffect(World&, cPlayer&) { return 0; }
int ApplyBlockItem(World&, cPlayer&) { return 0; }
