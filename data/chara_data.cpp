/*
 * Turns character records from several file versions into current definitions and writes them
 * back. Reading is a fixed chain: the versioned fields, the lists behind them, the upgrade steps,
 * inheritance from a template, then range checks. The group table, the upgrade insertions and the
 * stored flag list share one numbering, so a change to one must be carried into the others. Limits
 * such as the effect counts come from the shared flow settings.
 */
#include "data/chara_data.h"

#include "data/flow_data.h"

#include <algorithm>

namespace {

using tCharaGroup = tGroupCopy<cCharaData>;

// A position here is the flag number in vecInheritFlags, so entries can't be reordered, and a new
// group needs a matching InsertFlag step for older files. Fields that belong together share an
// entry: nViewShape is not inherited without nViewRange.
constexpr std::array<tCharaGroup, cCharaData::kGroupCount> kCharaGroups = {
    CopyNameGroup<cCharaData>,  // 0
    [](cCharaData& d, const cCharaData& s) {
      d.nOperator = s.nOperator;
      d.nPad = s.nPad;
    },
    [](cCharaData& d, const cCharaData& s) { d.nGroup = s.nGroup; },
    [](cCharaData& d, const cCharaData& s) { d.nCharaId = s.nCharaId; },
    CopyCondGroup<cCharaData>,  // 4
    [](cCharaData& d, const cCharaData& s) { d.nFacing = s.nFacing; },
    [](cCharaData& d, const cCharaData& s) { d.nCopies = s.nCopies; },
    [](cCharaData& d, const cCharaData& s) {
      d.nCopyOffsetX = s.nCopyOffsetX;
      d.nCopyStepX = s.nCopyStepX;
      d.bMirrorCopiesX = s.bMirrorCopiesX;
    },
    [](cCharaData& d, const cCharaData& s) {
      d.nCopyOffsetY = s.nCopyOffsetY;
      d.nCopyStepY = s.nCopyStepY;
      d.bMirrorCopiesY = s.bMirrorCopiesY;
    },
    CopyGraphicGroup<cCharaData>,  // 9
    [](cCharaData& d, const cCharaData& s) { d.nAnimeSet = s.nAnimeSet; },
    [](cCharaData& d, const cCharaData& s) { d.nZ = s.nZ; },
    [](cCharaData& d, const cCharaData& s) { d.bTransparent = s.bTransparent; },
    [](cCharaData& d, const cCharaData& s) {
      d.nStartEffect = s.nStartEffect;
      d.nStartEffectMode = s.nStartEffectMode;
      d.bStartEffectLoop = s.bStartEffectLoop;
    },
    [](cCharaData& d, const cCharaData& s) {  // 14
      d.nDeathEffect = s.nDeathEffect;
      d.nDeathEffectMode = s.nDeathEffectMode;
    },
    CopyMarkGroup<cCharaData>,
    [](cCharaData& d, const cCharaData& s) { d.bFixedFacing = s.bFixedFacing; },
    [](cCharaData& d, const cCharaData& s) { d.nMoveMode = s.nMoveMode; },
    [](cCharaData& d, const cCharaData& s) {
      d.nInvincible = s.nInvincible;
      d.nInvincibleLook = s.nInvincibleLook;
    },
    [](cCharaData& d, const cCharaData& s) { d.bBlockChara = s.bBlockChara; },  // 19
    [](cCharaData& d, const cCharaData& s) { d.nGiantScale = s.nGiantScale; },
    [](cCharaData& d, const cCharaData& s) { d.bScrollSync = s.bScrollSync; },
    [](cCharaData& d, const cCharaData& s) {
      d.nViewShape = s.nViewShape;
      d.nViewRange = s.nViewRange;
    },
    [](cCharaData& d, const cCharaData& s) { d.nMaxHP = s.nMaxHP; },
    [](cCharaData& d, const cCharaData& s) { d.nMaxSP = s.nMaxSP; },  // 24
    [](cCharaData& d, const cCharaData& s) { d.nBlockHitBox = s.nBlockHitBox; },
    [](cCharaData& d, const cCharaData& s) { d.nBodyPower = s.nBodyPower; },
    [](cCharaData& d, const cCharaData& s) { d.nBodyImpact = s.nBodyImpact; },
    [](cCharaData& d, const cCharaData& s) { d.nEffect = s.nEffect; },
    [](cCharaData& d, const cCharaData& s) { d.nDefence = s.nDefence; },  // 29
    [](cCharaData& d, const cCharaData& s) { d.nImpactResist = s.nImpactResist; },
    [](cCharaData& d, const cCharaData& s) { d.nStopEase = s.nStopEase; },
    [](cCharaData& d, const cCharaData& s) {
      d.nActiveRange = s.nActiveRange;
      d.nWakeMode = s.nWakeMode;
    },
    [](cCharaData& d, const cCharaData& s) {
      d.nWakeGroup = s.nWakeGroup;
      d.bWakeByGroup = s.bWakeByGroup;
    },
    [](cCharaData& d, const cCharaData& s) { d.nScore = s.nScore; },  // 34
    [](cCharaData& d, const cCharaData& s) { d.nSetting49 = s.nSetting49; },
    [](cCharaData& d, const cCharaData& s) {  // 36
      d.vecFlows = s.vecFlows;                // deep: commands clone their blocks
      // An empty template list gives one default flow here. In Read, Validate follows and erases
      // it again if IsEmptyFlow accepts it.
      if (d.vecFlows.empty()) d.vecFlows.emplace_back();
    },
};

// A group that was new in a version is inserted into old flag lists at the
// position it had then, and set, so the old definition takes the new
// settings from its template. Later insertions move it up.
void InsertFlag(cCharaData& d, std::size_t position) {
  // Padding comes first so that the index exists: a stored list of 34 flags becomes 37, with zeros
  // at 34 to 36.
  d.vecInheritFlags.resize(cCharaData::kGroupCount, 0);
  ShiftListUp(d.vecInheritFlags, position);
  d.vecInheritFlags[position] = 1;
}

struct CharaUpgrade {
  std::int32_t nBelow;  // applies to files older than this version
  void (*pApply)(cCharaData& d);
};

// Run in this order, each step seeing the previous one's result.
constexpr CharaUpgrade kCharaUpgrades[] = {
    {168,
     [](cCharaData& d) {
       d.nDefence = 0;
       // Index 27 in the numbering of that time. The insertions at 24 and 21 in later steps push
       // it to 28 and then 29, the table's nDefence entry.
       InsertFlag(d, 27);
     }},
    {196,
     [](cCharaData& d) {
       d.nStartEffectMode = 0;
       d.nDeathEffectMode = 0;
     }},
    {201,
     [](cCharaData& d) {
       // The 206 step runs after this and raises values from 2 up by one, so this 0 stays 0.
       d.nBlockHitBox = 0;
       // Ends at 25, the nBlockHitBox entry, once the 210 step inserts at 21.
       InsertFlag(d, 24);
     }},
    {206, [](cCharaData& d) { d.nBlockHitBox = static_cast<std::int8_t>(d.nBlockHitBox + (d.nBlockHitBox >= 2)); }},
    {210,
     [](cCharaData& d) {
       d.bScrollSync = 0;
       InsertFlag(d, 21);
     }},
    {219, ShiftShotSheetChip<cCharaData>},
    {285, [](cCharaData& d) { d.nInvincibleLook = 1; }},
};

bool IsEmptyFlow(const cFlow& f) {
  return f.nFlowId == 0 && f.nGroup == 0 && f.nTrigger == 0 && f.vecConds.empty() && f.vecKeyConds.empty() &&
         f.vecCommands.empty();
}

// Mirroring negates the whole sum, fixed offset included: i 2, step 16 and offset 8 give 40, or
// -40 mirrored. The product is formed in double, so 16-bit limits don't apply to it.
double MirroredOffset(std::int32_t i, std::int16_t step, std::int16_t offset, bool mirror) {
  const double v = static_cast<double>(i) * step + offset;
  return mirror ? -v : v;
}

}  // namespace

std::int32_t CharaBitmapCount() { return FlowDataEnv().nCharaBitmaps; }

// Copies the whole settings record and puts it back, so the other limits in it keep their values.
void SetCharaBitmapCount(std::int32_t count) {
  FlowDataSettings env = FlowDataEnv();
  env.nCharaBitmaps = count;
  SetFlowDataEnv(env);
}

cCharaData::cCharaData() {
  UseLayout(g_nDataVersion);
  SetDefaults();
}

void cCharaData::SetDefaults() {
  nPlacement = 0;
  Clear();
  // One 0 per group: a new definition uses its own settings until a flag is set.
  vecInheritFlags.assign(kGroupCount, 0);
  // These repeat member initialisers of the class, so a changed default belongs in both places.
  nGraphicSource = 1;
  nGraphic = 0;
  nZ = 3;
  bStartEffectLoop = 1;
  nOperator = 1;
  nGroup = 1;
  nGiantScale = 1;
  bFixedFacing = 1;
  nMaxHP = 10;
  nStopEase = 10;
  nDefence = 0;
  nSetting49 = 1;
}

// The order of the calls is the byte order in the file. A field absent from older versions must be
// skipped by a version test, or everything after it is read from the wrong place: a version 195
// record goes straight from nStartEffect to bStartEffectLoop. Position, flags, conditions and
// flows are not registered, as Read and Write handle them separately.
void cCharaData::RegisterFields(std::int32_t v) {
  ClearLayout();
  AddByte(&nTemplateKind);
  AddShort(&nTemplateIndex);
  AddStringField(strName);
  AddByte(&nCondMode);
  AddByte(&bAppearOnce);
  AddByte(&nFacing);
  AddByte(&nCopies);
  AddShort(&nCopyOffsetX);
  AddShort(&nCopyStepX);
  AddShort(&nCopyOffsetY);
  AddShort(&nCopyStepY);
  AddByte(&bMirrorCopiesX);
  AddByte(&bMirrorCopiesY);
  AddShort(&nGraphic);
  AddByte(&nGraphicSource);
  AddShort(&nGraphicSub);
  AddShort(&nAnimeSet);
  AddByte(&nZ);
  AddByte(&bTransparent);
  AddShort(&nStartEffect);
  if (v >= 196) AddByte(&nStartEffectMode);
  AddByte(&bStartEffectLoop);
  AddShort(&nDeathEffect);
  if (v >= 196) AddByte(&nDeathEffectMode);
  AddByte(&bMarkDisplay);
  AddShort(&nMark);
  AddByte(&nOperator);
  AddByte(&nPad);
  AddByte(&nGroup);
  AddByte(&nCharaId);
  AddByte(&nMoveMode);
  AddByte(&bFixedFacing);
  AddByte(&nInvincible);
  if (v >= 285) AddByte(&nInvincibleLook);
  AddByte(&bBlockChara);
  AddByte(&nGiantScale);
  if (v >= 210) AddByte(&bScrollSync);
  AddByte(&nViewShape);
  AddByte(&nViewRange);
  AddInt(&nMaxHP);
  AddInt(&nMaxSP);
  AddShort(&nStopEase);
  if (v >= 201) AddByte(&nBlockHitBox);
  AddInt(&nBodyPower);
  AddByte(&nBodyImpact);
  AddShort(&nEffect);
  if (v >= 168) AddInt(&nDefence);
  AddByte(&nImpactResist);
  AddInt(&nScore);
  AddByte(&nSetting49);
  AddByte(&bWakeByGroup);
  AddShort(&nWakeGroup);
  AddByte(&nActiveRange);
  AddByte(&nWakeMode);
}

void cCharaData::Read(DataFile& file, const DefContext& ctx) {
  cDataRecord::Read(file);
  // This and the next two exits leave a partly filled record with no upgrade, inheritance or
  // checks applied.
  if (file.IsBroken()) return;
  if (!file.ReadBytes(&nColumn, 2) || !file.ReadBytes(&nRow, 2) || !file.ReadInt32(nPlacement)) return;
  if (!ReadByteList(vecInheritFlags, file) || !LoadConds(vecConds, file) || !LoadFlows(vecFlows, file)) return;
  if (PurgeMarkedFlowsOnLoad()) PurgeMarkedFlows(vecFlows);
  // Must precede ApplyInheritance: until the missing flags are inserted, an old list's later
  // entries would select the wrong groups. Validate comes last so that inherited values are
  // checked too.
  Upgrade(file.Version());
  ApplyInheritance(ctx);
  Validate(ctx);
}

// A version 200 file takes the steps for 201, 206, 210, 219 and 285 and skips those for 168 and
// 196.
void cCharaData::Upgrade(std::int32_t version) {
  for (const CharaUpgrade& step : kCharaUpgrades)
    if (version < step.nBelow) step.pApply(*this);
}

void cCharaData::Write(DataFile& file, const DefContext& ctx) {
  // Saving changes the object itself: out-of-range values are reset and empty flows dropped before
  // anything is written.
  Validate(ctx);
  cDataRecord::Write(file);
  file.WriteBytes(&nColumn, 2);
  file.WriteBytes(&nRow, 2);
  file.WriteInt32(nPlacement);
  WriteByteList(vecInheritFlags, file);
  WriteRecordList(vecConds, file);
  WriteRecordList(vecFlows, file);
}

void cCharaData::Validate(const DefContext& ctx) {
  ValidateTemplateRef(*this, ctx);
  const FlowDataSettings& env = FlowDataEnv();
  if (nGraphicSource == 4 && !IndexBelow(nGraphic, CharaBitmapCount()))
    nGraphic = CharaBitmapCount() > 1 ? 1 : 0;  // 1 would still be outside a one-record list
  if (nGiantScale <= 0) nGiantScale = 1;
  if (!IndexBelow(nAnimeSet, env.nAnimeSets)) nAnimeSet = 0;
  if (!IndexBelow(nStartEffect, env.nCharaEffects)) nStartEffect = 0;
  if (!IndexBelow(nDeathEffect, env.nCharaEffects)) nDeathEffect = 0;
  if (!IndexBelow(nEffect, env.nEffects)) nEffect = 0;
  // For operator 0 both settings are forced off, inherited or not.
  if (nOperator == 0) {
    bBlockChara = 0;
    nCopies = 0;
  }
  // The world keeps eight group lists that the group number indexes.
  if (!IndexBelow(nGroup, 8)) nGroup = 0;
  // Validating first lets the erase below also remove flows that the checks have emptied.
  for (cFlow& f : vecFlows) f.Validate();
  std::erase_if(vecFlows, IsEmptyFlow);
}

// Read, Write and Validate don't call this; the caller runs it as a separate pass.
void cCharaData::ValidateRefs(const DefContext& ctx) {
  for (cFlow& f : vecFlows) f.ValidateRefs(ctx);
}

void cCharaData::ApplyInheritance(const DefContext& ctx) { ApplyInheritanceGroups(*this, ctx, kCharaGroups); }

double cCharaData::CopyOffsetX(std::int32_t i, std::int32_t facing) const {
  return MirroredOffset(i, nCopyStepX, nCopyOffsetX, facing == 1 && bMirrorCopiesX);
}

double cCharaData::CopyOffsetY(std::int32_t i, std::int32_t facing) const {
  return MirroredOffset(i, nCopyStepY, nCopyOffsetY, facing == 1 && bMirrorCopiesY);
}

bool LoadCharas(std::vector<cCharaData>& list, DataFile& file, const DefContext& ctx) {
  return LoadDefinitions(list, file, ctx);
}
