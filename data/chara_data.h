// Character definitions (`cCharaData`): graphic, statuses, hit boxes,
// appearance conditions and the flows that are the character's behaviour.
// They live in the common palette and each stage's palette; placed
// characters and saved characters are definitions too. Inheritance works
// over 37 groups (block_data.h).
//
// A character in a file: the record part, int16 column, int16 row, int32
// placement value, the flag list (int32 count + bytes), the appearance
// conditions and the flows (each an int32 count + records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/block_data.h"
#include "data/condition.h"
#include "data/flow_data.h"

class cCharaData : public cDefinition<cCharaData> {
 public:
  static constexpr int kGroupCount = 37;
  // Stored size in the 32-bit layout: record base 36, position and placement 8,
  // template 4, flag, condition and flow vectors 3 × 16, name 28, the other
  // fields 96.
  static constexpr int kStoredSize = 220;

  std::int16_t nColumn = 0;  // placement in blocks; 0 in palettes
  std::int16_t nRow = 0;
  std::int32_t nPlacement = 0;  // placed characters: the carried placed item (-1 none)
  tInheritFlags<kGroupCount> vecInheritFlags;
  std::vector<cCond> vecConds;  // appearance conditions
  std::vector<cFlow> vecFlows;

  std::int8_t nTemplateKind = 0;  // 0 none, 1 common palette, 2 stage palette
  std::int16_t nTemplateIndex = 0;
  std::string strName;
  std::int8_t nCondMode = 0;
  std::int8_t bAppearOnce = 0;
  std::int8_t nFacing = 0;  // 0 left, 1 right
  std::int8_t nCopies = 0;  // extra copies made at creation
  std::int16_t nCopyOffsetX = 0;
  std::int16_t nCopyStepX = 0;
  std::int16_t nCopyOffsetY = 0;
  std::int16_t nCopyStepY = 0;
  std::int8_t bMirrorCopiesX = 0;
  std::int8_t bMirrorCopiesY = 0;
  std::int16_t nGraphic = 0;
  std::int8_t nGraphicSource = 1;  // 0 block, 1 character, 2 item, 3 shot sheet, 4 dedicated bitmap
  std::int16_t nGraphicSub = 0;
  std::int16_t nAnimeSet = 0;
  std::int8_t nZ = 3;
  std::int8_t bTransparent = 0;
  std::int16_t nStartEffect = 0;     // character effect run at set-up, 0 none
  std::int8_t nStartEffectMode = 0;  // from 196
  std::int8_t bStartEffectLoop = 1;
  std::int16_t nDeathEffect = 0;
  std::int8_t nDeathEffectMode = 0;  // from 196
  std::int8_t bMarkDisplay = 0;
  std::int16_t nMark = 0;
  std::int8_t nOperator = 1;  // 0 player, 1 computer
  std::int8_t nPad = 0;
  std::int8_t nGroup = 1;  // contact group, 0 to 7
  std::int8_t nCharaId = 0;
  std::int8_t nMoveMode = 0;  // 0 walking, 1-3 flying
  std::int8_t bFixedFacing = 1;
  std::int8_t nInvincible = 0;
  std::int8_t nInvincibleLook = 0;  // from 285: palette-animation channel, 0 none
  std::int8_t bBlockChara = 0;
  std::int8_t nGiantScale = 1;
  std::int8_t bScrollSync = 0;  // from 210
  std::int8_t nViewShape = 0;
  std::int8_t nViewRange = 0;
  std::int32_t nMaxHP = 10;
  std::int32_t nMaxSP = 0;
  std::int16_t nStopEase = 10;
  std::int8_t nBlockHitBox = 0;  // from 201
  std::int32_t nBodyPower = 0;
  std::int8_t nBodyImpact = 0;
  std::int16_t nEffect = 0;   // hit effect of the body attack
  std::int32_t nDefence = 0;  // from 168
  std::int8_t nImpactResist = 0;
  std::int32_t nScore = 0;
  std::int8_t nSetting49 = 1;  // stored and inherited; nothing reads it
  std::int8_t bWakeByGroup = 0;
  std::int16_t nWakeGroup = 0;
  std::int8_t nActiveRange = 0;  // 0 on screen, 1 horizontally, 2 vertically, 3 anywhere
  std::int8_t nWakeMode = 0;

  // SetDefaults also sets the placement value to 0.
  DEFINITION_MEMBERS(cCharaData);
  void ValidateRefs(const DefContext& ctx);

  // Offset of copy i from the character's position; facing 1 (right)
  // mirrors it when the definition asks to.
  double CopyOffsetX(std::int32_t i, std::int32_t facing) const;
  double CopyOffsetY(std::int32_t i, std::int32_t facing) const;

 private:
  void Upgrade(std::int32_t version);
};

// The number of dedicated character bitmap records a graphic index of
// source 4 must stay below. The database sets it when it has loaded; until
// then it is the two records a new database holds.
std::int32_t CharaBitmapCount();
void SetCharaBitmapCount(std::int32_t count);

// LoadDefinitions for characters.
bool LoadCharas(std::vector<cCharaData>& list, DataFile& file, const DefContext& ctx);
