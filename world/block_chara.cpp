#include "world/block_chara.h"

bool TakesPart(const cChara& b, const cCharaBase& c) {
  return b.m_Def.bBlockChara && b.bPresent && !b.m_bDead && b.nKey != c.nKey;
}
int MoveCharacter(World&, cCharaBase&) { return 0; }
void PushOutOfBlockChars(World&, cCharaBase&, int) {}
int CarryOnPlatform(World&, cCharaBase&) { return 0; }
int IsStillOnCarrier(World&, const cCharaBase&) { return 0; }
cChara* FindCarrierBelow(World&, const cCharaBase&) { return nullptr; }
int SqueezedByBlockChars(World&, const cCharaBase&, const cDblRect&) { return 0; }
int OverlapsBlockChara(World&, const cCharaBase&) { return 0; }
int OverlapsOtherBlockChara(World&, const cCharaBase&, int) { return 0; }
