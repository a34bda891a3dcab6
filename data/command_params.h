// The two parameter blocks a flow command may carry besides its integer
// parameters: the movement block of the movement and warp commands and the
// shot block of the shot, sword and summon commands. Commands hold them
// through std::shared_ptr; flow/param_blocks.h creates and deep-copies them.
#pragma once

#include <cstdint>
#include <optional>

#include "data/data_record.h"

struct cEdMove : cDataRecord {
  // At the current version: 33 fields, 53 bytes.
  static constexpr int kFieldCount = 33;

  std::int8_t nSpecMode = 0;   // 0 by direction, 1 by target point (the warp uses 0 to 5)
  std::int8_t nDirection = 0;  // direction option; 円移動: the sense of rotation
  std::int16_t nAngle = 0;
  std::int16_t nAngleAdd = 0;
  std::int8_t bMirrorAngle = 1;  // from 158
  std::int8_t bUseX = 1;
  std::int8_t bUseY = 1;
  std::int16_t nTargetX_bl = 0;
  std::int16_t nTargetY_bl = 0;
  std::int16_t nTargetX_dot = 0;
  std::int16_t nTargetY_dot = 0;
  std::int8_t nCoordMode = 0;
  std::int8_t bEndOnArrival = 1;
  std::int8_t bLockX = 0;
  std::int8_t bLockY = 0;
  std::int8_t bMirrorX = 1;
  std::int8_t bMirrorY = 0;
  std::int8_t bFollowTurn = 1;
  std::int8_t bStopNearTarget = 0;
  std::int8_t bKeepFacing = 0;  // from 162
  std::int8_t nTimeMode = 0;    // which two of time, speed and distance are given
  std::int16_t nSpeed = 10;     // dots per frame × 10
  std::int16_t nSpeedAdd = 0;
  std::int16_t nDistance = 0;  // 円移動: the end angle
  std::int16_t nDistanceAdd = 0;
  std::int8_t nDistanceUnit = 0;  // from 159: 0 half blocks, 1 dots
  std::int16_t nAmount = 0;       // homing delay; 円移動: the radius
  std::int16_t nAmountAdd = 0;
  std::int8_t bAccel = 0;
  std::int16_t nMaxSpeed = 0;
  double dReverseRate = 1.0;
  std::int8_t bOwnAnime = 0;    // from 162
  std::int8_t nTargetSlot = 0;  // from 767

  cEdMove();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
};

struct cEdShot : cDataRecord {
  // At the current version: 64 fields, 97 bytes.
  static constexpr int kFieldCount = 64;

  std::int8_t nCount = 0;
  std::int8_t nFormation = 0;
  std::int16_t nFormParam[3] = {};
  std::int8_t nFormRef = 0;  // from 671: 0 target in nAimSlot, 1 player 1, 2 the firer
  std::int8_t nDirection = 0;
  std::int8_t bAim = 0;
  std::int8_t nAimSlot = 0;  // from 767
  std::int16_t nAngleShift = 0;
  std::int16_t nAngleShiftAdd = 0;
  std::int8_t bMirrorAngle = 1;  // from 158
  std::int16_t nSpread = 0;
  std::int8_t bFormOption = 0;
  std::int8_t nCloneCount = 0;
  std::int16_t nShiftX = 0;
  std::int16_t nShiftXAdd = 0;
  std::int16_t nShiftY = 0;
  std::int16_t nShiftYAdd = 0;
  std::int8_t bMirrorX = 1;
  std::int8_t bMirrorY = 0;
  std::int16_t nGraphic = 0;
  std::int8_t nZ = 0;
  std::int8_t bHidden = 0;
  std::int8_t bOwnerSide = 1;
  std::int8_t nSide = 0;  // 勢力, 0 to 7
  std::int8_t bExtraA = 0;
  std::int8_t nGiantScale = 1;  // at least 1
  std::int8_t bExtraB = 0;
  std::int8_t nMoveType = 0;  // shot movement; for a sword the sword type
  std::int16_t nMoveParam[3] = {};
  std::int8_t nTargetSlot = 0;  // from 767
  std::int8_t bScrollSync = 0;  // from 211
  std::int16_t nSpeed = 0;
  std::int16_t nSpeedAdd = 0;
  std::int8_t bAccel = 0;      // from 213
  std::int16_t nAccel = 0;     // from 213
  std::int16_t nAccelAdd = 0;  // from 213
  std::int16_t nRange = 0;
  std::int8_t bRangeLimit = 0;
  std::int16_t nRangeAdd = 0;
  std::int8_t bStopAtRange = 0;
  std::int8_t bLifeLimit = 0;
  std::int16_t nLife = 0;
  std::int16_t nLifeAdd = 0;
  std::int8_t nBlockPass = 0;
  std::int8_t bPierceChara = 0;
  std::int8_t bPierceBlockChara = 0;  // from 636
  std::int8_t bHitShots = 0;
  std::int8_t nVanish = 0;
  std::int32_t nPower = 0;
  std::int16_t nExtraC = 0;
  std::int8_t nImpact = 0;
  std::int16_t nEffect = 0;      // effect database index, 0 none
  std::int8_t nItemPalette = 0;  // 0 none, 1 common palette, 2 stage palette
  std::int16_t nItemNo = 0;
  std::int8_t nBlockSummonMode = 0;  // 0 place, 1 erase, 2 toggle
  std::int8_t bBlockOption1 = 0;
  std::int8_t bBlockOption2 = 0;   // from 197
  std::int8_t nSummonPalette = 0;  // 0 common, 1 stage
  std::int16_t nSummonNo = 0;
  std::int8_t nSummonSide = 0;  // 0 definition's, 1 summoner's, 2 nSide
  std::int8_t bCharaOption = 0;
  std::int8_t bReverseFacing = 0;
  std::int8_t bNotifyOwner = 0;   // from 762
  std::int8_t nNotifyFlowId = 0;  // from 762

  cEdShot();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
  // Giant scale at least 1; an effect index outside the effect database 0.
  void Validate();

  // The firing offset of clone i; facing 1 (right) mirrors it when asked to.
  double CloneOffsetX(std::int32_t i, std::int32_t facing) const;
  double CloneOffsetY(std::int32_t i, std::int32_t facing) const;
};

// The number of effect database records a shot block's effect index must stay
// below. The database sets it when it has loaded; until then it is the two
// records a new database holds.
std::int32_t EffectRecordCount();
void SetEffectRecordCount(std::int32_t count);

// Turns an input direction (0 none, 1-8 the eight directions, 9 any other
// combination) into a direction code. playbackVersion is the data version of
// the replay being played back, if one is: old replays keep the rule they
// were recorded under.
std::int32_t ResolveDirection(std::int32_t inputDir, bool ruleFlag, bool facingRight,
                              std::optional<std::int32_t> playbackVersion = std::nullopt);
