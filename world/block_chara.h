// Block characters: moving solid scenery that others stand on and ride,
// bump their heads on, are pushed by and are crushed by. The collision of
// one character against all block characters after it has moved, the
// riding bookkeeping and the overlap queries.
#pragma once

#include <vector>

#include "world/world.h"

// A block character takes part against c when it is a block character,
// present, not dead and not c itself (another key).
bool TakesPart(const cChara& b, const cCharaBase& c);
// The block characters taking part against c, in list order, found through
// the list's block index.
std::vector<cChara*> BlockCharasFor(World& world, const cCharaBase& c);

// How far rectangle a reaches into r (0 x 0 when apart, edges included):
// from r's near edge when that edge lies inside a, else from a's near edge
// to r's far edge, plus one on each axis.
struct OverlapSize {
  double w = 0, h = 0;
};
OverlapSize OverlapMeasure(const cDblRect& a, const cDblRect& r);

// 2 when c is crushed (or dies by flying mode 2), else 0.
int MoveCharacter(World& world, cCharaBase& c);
// axis 0 horizontal, 1 vertical.
void PushOutOfBlockChars(World& world, cCharaBase& c, int axis);
int CarryOnPlatform(World& world, cCharaBase& rider);
int IsStillOnCarrier(World& world, const cCharaBase& c);
cChara* FindCarrierBelow(World& world, const cCharaBase& c);
int SqueezedByBlockChars(World& world, const cCharaBase& c, const cDblRect& start);
int OverlapsBlockChara(World& world, const cCharaBase& c);
int OverlapsOtherBlockChara(World& world, const cCharaBase& c, int ignoredKey);
