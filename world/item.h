// An item: lying in the stage or held by a stage character.
#pragma once

#include <cstdint>

#include "data/item_def.h"
#include "world/game_object.h"

class cItem : public cGameObj {
 public:
  cItemDef m_Def;  // its own copy of the item definition
  std::int32_t bHeld = 0;

  cItem() = default;
  cItem(const cItem&) = default;
  cItem& operator=(const cItem&) = default;
  ~cItem() override = default;
  // Slot 4 (keep the feet) comes with the item's own operations.
};
