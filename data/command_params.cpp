/*
 * Describes how the movement and shot blocks of flow commands are stored, brings old ones up to
 * date, and computes clone offsets and direction codes. RegisterFields lists the fields a data
 * version holds; Read fills them through the base class and then runs the upgrade steps newer than
 * the file. A shot block is also validated after reading and before writing, against an effect
 * record count kept in the shared flow settings. That count has to be set before shot blocks are
 * read, or effect indexes above the old count become 0.
 */
#include "data/command_params.h"

#include "data/flow_data.h"

namespace {

// Captureless lambdas convert to the plain function pointer in `apply`, so the step tables can be
// constexpr. A step receives the block alone, not the file's version.
template <class T>
struct BlockUpgrade {
  std::int32_t below;  // applies to files older than this
  void (*apply)(T&);
};

// Fields a file of that age lacks take the values the old behaviour had.
// clang-format off
constexpr BlockUpgrade<cEdMove> kMoveUpgrades[] = {
    {158, [](cEdMove& m) { m.bMirrorAngle = 0; }},
    {159, [](cEdMove& m) { m.nDistanceUnit = 0; }},
    {162, [](cEdMove& m) { m.bKeepFacing = 0; m.bOwnAnime = 0; }},
};

// In this order: each step sees the previous one's result.
constexpr BlockUpgrade<cEdShot> kShotUpgrades[] = {
    {158, [](cEdShot& s) { s.bMirrorAngle = 0; }},
    {197, [](cEdShot& s) { s.bBlockOption2 = s.bBlockOption1; }},
    // Before 212 the movements 4 to 7 always followed the scroll.
    {212, [](cEdShot& s) { s.bScrollSync = (s.nMoveType >= 4 && s.nMoveType <= 7) ? 1 : 0; }},
    {213, [](cEdShot& s) { s.bAccel = 0; s.nAccel = 0; s.nAccelAdd = 0; }},
    {636, [](cEdShot& s) { s.bPierceBlockChara = s.bPierceChara; }},
    {671, [](cEdShot& s) { s.nFormRef = 0; }},
};
// clang-format on

template <class T, std::size_t N>
void Upgrade(T& block, std::int32_t version, const BlockUpgrade<T> (&steps)[N]) {
  // All steps newer than the file run, not just one: a shot block of version 200 passes those for
  // 212, 213, 636 and 671. A version equal to `below` skips the step. A file of 211 does store the
  // scroll flag, but the 212 step replaces it with the one derived from the movement kind.
  for (const BlockUpgrade<T>& step : steps)
    if (version < step.below) step.apply(block);
}

// Negative indexes count as out of range.
bool OutOfRange(std::int32_t index, std::int32_t count) {
  // The cast turns -1 into 4294967295, so one comparison covers both ends. With a count of 8,
  // index 7 passes and 8 does not; with a count of 0 no index passes.
  return static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(count);
}

// The base is mirrored along with the step: with base 10 and add 5, clone 2 gets 20, or -20 when
// mirrored. Clone 0 gets the base alone.
double CloneOffset(std::int32_t i, std::int16_t add, std::int16_t base, bool mirrored) {
  const double offset = static_cast<double>(i) * add + base;
  return mirrored ? -offset : offset;
}

}  // namespace

std::int32_t EffectRecordCount() { return FlowDataEnv().nEffects; }

void SetEffectRecordCount(std::int32_t count) {
  // Changes a copy of the whole settings and stores it back, so the other settings keep their
  // values.
  FlowDataSettings env = FlowDataEnv();
  env.nEffects = count;
  SetFlowDataEnv(env);
}

cEdMove::cEdMove() {
  UseLayout(g_nDataVersion);
  Clear();
  // The defaults are assigned after Clear, so they stand whatever it leaves in the fields.
  bMirrorAngle = 1;
  bUseX = 1;
  bUseY = 1;
  bEndOnArrival = 1;
  bMirrorX = 1;
  bMirrorY = 0;
  bFollowTurn = 1;
  nSpeed = 10;
  dReverseRate = 1.0;
  nTargetSlot = 0;
}

// The calls stand in stored order, so a field of a later version sits among older ones behind its
// version test. Moving a call or changing a test would misread the fields after it in existing
// files.
void cEdMove::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddByte(&nSpecMode);
  AddByte(&nDirection);
  AddShort(&nAngle);
  AddShort(&nAngleAdd);
  if (version >= 158) AddByte(&bMirrorAngle);
  AddByte(&bUseX);
  AddByte(&bUseY);
  AddShort(&nTargetX_bl);
  AddShort(&nTargetY_bl);
  AddShort(&nTargetX_dot);
  AddShort(&nTargetY_dot);
  AddByte(&nCoordMode);
  AddByte(&bEndOnArrival);
  AddByte(&bLockX);
  AddByte(&bLockY);
  AddByte(&bMirrorX);
  AddByte(&bMirrorY);
  AddByte(&bFollowTurn);
  AddByte(&bStopNearTarget);
  if (version >= 162) AddByte(&bKeepFacing);
  AddByte(&nTimeMode);
  AddShort(&nSpeed);
  AddShort(&nSpeedAdd);
  AddShort(&nDistance);
  AddShort(&nDistanceAdd);
  if (version >= 159) AddByte(&nDistanceUnit);
  AddShort(&nAmount);
  AddShort(&nAmountAdd);
  AddByte(&bAccel);
  AddShort(&nMaxSpeed);
  AddDouble(&dReverseRate);
  if (version >= 162) AddByte(&bOwnAnime);
  if (version >= 767) AddByte(&nTargetSlot);
}

void cEdMove::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  Upgrade(*this, file.Version(), kMoveUpgrades);
}

cEdShot::cEdShot() {
  UseLayout(g_nDataVersion);
  Clear();
  bOwnerSide = 1;
  bMirrorAngle = 1;
  bMirrorX = 1;
  nGiantScale = 1;
  bMirrorY = 0;
  nAimSlot = 0;
  nTargetSlot = 0;
}

// A three-value array is registered by one call and counts as one field in kFieldCount.
void cEdShot::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddByte(&nCount);
  AddByte(&nFormation);
  AddShort(nFormParam, 3);
  if (version >= 671) AddByte(&nFormRef);
  AddByte(&nDirection);
  AddByte(&bAim);
  if (version >= 767) AddByte(&nAimSlot);
  AddShort(&nAngleShift);
  AddShort(&nAngleShiftAdd);
  if (version >= 158) AddByte(&bMirrorAngle);
  AddShort(&nSpread);
  AddByte(&bFormOption);
  AddByte(&nCloneCount);
  AddShort(&nShiftX);
  AddShort(&nShiftXAdd);
  AddShort(&nShiftY);
  AddShort(&nShiftYAdd);
  AddByte(&bMirrorX);
  AddByte(&bMirrorY);
  AddShort(&nGraphic);
  AddByte(&nZ);
  AddByte(&bHidden);
  AddByte(&bOwnerSide);
  AddByte(&nSide);
  AddByte(&bExtraA);
  AddByte(&nGiantScale);
  AddByte(&bExtraB);
  AddByte(&nMoveType);
  AddShort(nMoveParam, 3);
  if (version >= 767) AddByte(&nTargetSlot);
  if (version >= 211) AddByte(&bScrollSync);
  AddShort(&nSpeed);
  AddShort(&nSpeedAdd);
  if (version >= 213) {
    AddByte(&bAccel);
    AddShort(&nAccel);
    AddShort(&nAccelAdd);
  }
  AddShort(&nRange);
  AddByte(&bRangeLimit);
  AddShort(&nRangeAdd);
  AddByte(&bStopAtRange);
  AddByte(&bLifeLimit);
  AddShort(&nLife);
  AddShort(&nLifeAdd);
  AddByte(&nBlockPass);
  AddByte(&bPierceChara);
  if (version >= 636) AddByte(&bPierceBlockChara);
  AddByte(&bHitShots);
  AddByte(&nVanish);
  AddInt(&nPower);
  AddShort(&nExtraC);
  AddByte(&nImpact);
  AddShort(&nEffect);
  AddByte(&nItemPalette);
  AddShort(&nItemNo);
  AddByte(&nBlockSummonMode);
  AddByte(&bBlockOption1);
  if (version >= 197) AddByte(&bBlockOption2);
  AddByte(&nSummonPalette);
  AddShort(&nSummonNo);
  AddByte(&nSummonSide);
  AddByte(&bCharaOption);
  AddByte(&bReverseFacing);
  if (version >= 762) {
    AddByte(&bNotifyOwner);
    AddByte(&nNotifyFlowId);
  }
}

void cEdShot::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  Upgrade(*this, file.Version(), kShotUpgrades);
  Validate();
}

void cEdShot::Write(DataFile& file) {
  // This corrects the block in memory too: with two effect records, an index of 5 is 0 after
  // saving.
  Validate();
  cDataRecord::Write(file);
}

void cEdShot::Validate() {
  if (nGiantScale <= 0) nGiantScale = 1;
  if (OutOfRange(nEffect, EffectRecordCount())) nEffect = 0;
  // The group indexes the eight group lists.
  if (OutOfRange(nSide, 8)) nSide = 0;
}

double cEdShot::CloneOffsetX(std::int32_t i, std::int32_t facing) const {
  return CloneOffset(i, nShiftXAdd, nShiftX, facing == 1 && bMirrorX);
}

// The vertical offset also turns over with the left or right facing, not with an up or down
// direction.
double cEdShot::CloneOffsetY(std::int32_t i, std::int32_t facing) const {
  return CloneOffset(i, nShiftYAdd, nShiftY, facing == 1 && bMirrorY);
}

std::int32_t ResolveDirection(std::int32_t inputDir, bool ruleFlag, bool facingRight,
                              std::optional<std::int32_t> playbackVersion) {
  // Input direction → direction code; 0 (nothing held) takes the facing code.
  static constexpr std::int32_t kCodes[10] = {-1, 2, 3, 6, 7, 8, 9, 10, 11, 0};
  // Replays of 777 and older were recorded under rule A, those of 778 and
  // 779 under rule B, whatever the caller's flag says.
  bool ruleA = ruleFlag;
  // For replays from 780 on, or with no replay, the caller's flag stands.
  if (playbackVersion && *playbackVersion <= 777) ruleA = true;
  if (playbackVersion && (*playbackVersion == 778 || *playbackVersion == 779)) ruleA = false;
  const std::int32_t facing = facingRight ? 3 : 2;
  // Inputs outside 1 to 9 end here, so the table's -1 is never returned.
  if (inputDir <= 0 || inputDir > 9) return facing;
  // The rule matters for input 9 alone. With the flag set and the character facing right, a replay
  // of 778 gives 3 here, while one of 777 goes on to code 0.
  if (inputDir == 9 && !ruleA) return facing;
  return kCodes[inputDir];
}
