// Item definitions (`cItemDef`): an item's name, graphic, how it can be
// taken, and the item commands that run on the player who takes it. They
// live in the common palette and each stage's palette; placed items are
// definitions with their position. Inheritance works over 13 groups
// (block_data.h).
//
// An item in a file: the record part, int16 column, int16 row, the flag
// list (int32 count + bytes), the appearance conditions and the item
// commands (each an int32 count + records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/block_data.h"
#include "data/condition.h"
#include "data/flow_data.h"

class cItemDef : public cDefinition<cItemDef> {
 public:
  static constexpr int kGroupCount = 13;
  // Stored size in the 32-bit layout: record base 36, position 4, template 4,
  // flag, condition and command vectors 3 × 16, name 28, the other fields 28.
  static constexpr int kStoredSize = 148;

  std::int16_t nColumn = 0;
  std::int16_t nRow = 0;
  tInheritFlags<kGroupCount> vecInheritFlags;
  std::vector<cCond> vecConds;            // appearance conditions
  std::vector<cFlowCommand> vecCommands;  // run on the player who takes the item

  std::int8_t nTemplateKind = 0;  // 0 none, 1 common palette, 2 stage palette
  std::int16_t nTemplateIndex = 0;
  std::string strName;
  std::int8_t nCondMode = 0;
  std::int8_t bAppearOnce = 0;
  std::int16_t nOffsetX = 0;  // dots added to a placed or summoned item's position
  std::int16_t nOffsetY = 0;
  std::int16_t nGraphic = 0;
  std::int8_t nGraphicSource = 2;  // 0 block, 1 character, 2 item, 3 shot sheet, 4 dedicated bitmap
  std::int16_t nGraphicSub = 0;
  std::int8_t nSetting10 = 6;  // stored and inherited; nothing reads it
  std::int8_t bNotDrawn = 0;
  std::int8_t bMarkDisplay = 0;
  std::int16_t nMark = 0;
  std::int8_t bShowWhenTaken = 1;  // the graphic is shown over the player
  std::int8_t nPickUpMode = 0;     // 0 once, 1 again and again, 2 never
  std::int8_t nGiantScale = 1;
  std::int16_t nSound = 0;  // sound effect when taken, 0 none

  DEFINITION_MEMBERS(cItemDef);
  void ValidateCommands(const DefContext& ctx);
};

// The item a block or a block-changing operation names: source 1 the common
// palette, 2 the stage palette; null when the index is outside the list.
const cItemDef* FindItemTemplate(std::int32_t source, std::int32_t index, const DefContext& ctx);

// LoadDefinitions for items.
bool LoadItems(std::vector<cItemDef>& list, DataFile& file, const DefContext& ctx);
