// Collision of characters with the block map, one axis at a time: the
// probe lines, the wall, floor and ceiling tests with their pushes and
// triggers, keeping the hero inside a scrolling view, the snap that keeps
// walkers on the ground and the effects and items of the block the hero
// stands on. Results: 0 nothing special, 2 the character dies.
#pragma once

#include <cstdint>

#include "world/world.h"

// A probed cell (null: outside the map or none, which counts as empty) and
// its hit value for the probing character.
struct CellProbe {
  cMapCell* pCell = nullptr;
  std::int8_t nAttr = 0;
};

CellProbe ProbeLine(World& world, const cCharaBase& c, int x1, int y1, int x2, int y2);
CellProbe FindFloorCell(World& world, const cCharaBase& c);

int HitWallLeft(World& world, cCharaBase& c);
int HitWallRight(World& world, cCharaBase& c);
int HitWallsX(World& world, cCharaBase& c);
int TestWallDeathX(World& world, cCharaBase& c);
int HitFloor(World& world, cCharaBase& c);
int HitCeiling(World& world, cCharaBase& c);
int HitFloorCeilingY(World& world, cCharaBase& c);
int CheckFootAndHead(World& world, cCharaBase& c);

void KeepPlayerInViewX(World& world, cPlayer& hero);
int KeepPlayerInViewY(World& world, cPlayer& hero);
void SnapToGround(World& world, cCharaBase& c);
int ApplyBlockEffect(World& world, cPlayer& hero);
// 0, or the non-zero result of the block's item commands (1 the stage ends).
int ApplyBlockItem(World& world, cPlayer& hero);
