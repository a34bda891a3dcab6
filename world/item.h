// An item: lying in the stage or held by a stage character.
#pragma once

#include <cstdint>

#include "data/item_def.h"
#include "world/cell_size.h"
#include "world/game_object.h"

class cStage;
struct DDSURFACEDATA;

class cItem : public cGameObj {
 public:
  cItemDef m_Def;  // its own copy of the item definition
  std::int32_t bHeld = 0;
  std::int32_t m_nAppear = 0;  // its appearance conditions have held once

  cItem() = default;
  cItem(const cItem&) = default;
  cItem& operator=(const cItem&) = default;
  ~cItem() override = default;

  // The hit box is the stage's item box centred in a 32 x 32 cell; a scale
  // of 0 in `def` is set to 1 there. A held item is present and unscaled.
  void Setup(int key, cItemDef& def, int held, const cStage& stage);
  // The tile's cell, centred and standing on its bottom at giant scale.
  void PlaceAtTile(int bx, int by);

  // Frozen: the animation is read, not stepped (world/object_draw.cpp).
  void Draw(DDSURFACEDATA& surface, int frozen);

  void ScaleRects(int /*scale*/) override {}                   // 3
  int KeepFeetOnRescale(int newScale, int oldScale) override;  // 4

  // The mark sheet cell of a mark number: 15 marks a column.
  static int MarkCellX(int mark) { return (mark / 15) * kCell; }
  static int MarkCellY(int mark) { return (mark % 15) * kCell; }
};
