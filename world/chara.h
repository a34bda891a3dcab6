// A stage character.
#pragma once

#include "world/chara_base.h"
#include "world/item.h"

// A stage character; holds one item. Its own operations come later.
class cChara : public cCharaBase {
 public:
  cItem m_Item;

  cChara() = default;
  cChara(const cChara&) = default;
  ~cChara() override = default;
  cItem* GetHeldItem() override { return &m_Item; }  // 14
};
