/*
 * Builds, reads, repairs and writes item definitions. Loading takes the record part, the position
 * and the three lists in the order in which writing puts them out, then upgrades, inherits and
 * validates. Validation runs again before each write, so the same repairs apply to items changed
 * in memory. References made by the commands are checked separately, through ValidateCommands.
 */
#include "data/item_def.h"

namespace {

// One copier per inheritance group, as many as there are flags in vecInheritFlags. Position, name
// and commands differ in kind, so a new inheritable field needs a copier here and a matching
// kGroupCount.
constexpr std::array<tGroupCopy<cItemDef>, cItemDef::kGroupCount> kItemGroups = {
    CopyNameGroup<cItemDef>,
    CopyCondGroup<cItemDef>,
    [](cItemDef& d, const cItemDef& s) { d.nOffsetX = s.nOffsetX; },
    [](cItemDef& d, const cItemDef& s) { d.nOffsetY = s.nOffsetY; },
    CopyGraphicGroup<cItemDef>,
    [](cItemDef& d, const cItemDef& s) { d.nSetting10 = s.nSetting10; },
    [](cItemDef& d, const cItemDef& s) { d.bNotDrawn = s.bNotDrawn; },
    CopyMarkGroup<cItemDef>,
    [](cItemDef& d, const cItemDef& s) { d.nGiantScale = s.nGiantScale; },
    [](cItemDef& d, const cItemDef& s) { d.nPickUpMode = s.nPickUpMode; },
    [](cItemDef& d, const cItemDef& s) { d.bShowWhenTaken = s.bShowWhenTaken; },
    [](cItemDef& d, const cItemDef& s) { d.nSound = s.nSound; },
    [](cItemDef& d, const cItemDef& s) { d.vecCommands = s.vecCommands; },  // deep: blocks are cloned
};

}  // namespace

cItemDef::cItemDef() {
  UseLayout(g_nDataVersion);
  SetDefaults();
}

void cItemDef::SetDefaults() {
  Clear();
  vecInheritFlags.assign(kGroupCount, 0);
  nGraphicSource = 2;
  nGraphic = 0;
  bShowWhenTaken = 1;
  nGiantScale = 1;
  nSetting10 = 6;
}

void cItemDef::RegisterFields(std::int32_t) {
  ClearLayout();
  AddByte(&nTemplateKind);
  AddShort(&nTemplateIndex);
  AddByte(&nCondMode);
  AddByte(&bAppearOnce);
  AddShort(&nOffsetX);
  AddShort(&nOffsetY);
  AddShort(&nGraphic);
  AddByte(&nGraphicSource);
  AddShort(&nGraphicSub);
  AddByte(&nSetting10);
  AddByte(&bNotDrawn);
  AddByte(&bMarkDisplay);
  AddShort(&nMark);
  AddByte(&bShowWhenTaken);
  AddByte(&nPickUpMode);
  AddByte(&nGiantScale);
  AddShort(&nSound);
  AddStringField(strName);
}

// Any failed step returns early and leaves the item partly filled, without inheritance or
// validation. The upgrade comes before inheritance so that it works on the item's own stored
// graphic, not on values copied from a template. Validation comes last and so also covers
// inherited sounds and commands.
void cItemDef::Read(DataFile& file, const DefContext& ctx) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  if (!file.ReadBytes(&nColumn, 2) || !file.ReadBytes(&nRow, 2)) return;
  if (!ReadByteList(vecInheritFlags, file) || !LoadConds(vecConds, file) || !LoadCommands(vecCommands, file)) return;
  UpgradeShotSheetIndex(*this, file.Version());
  ApplyInheritance(ctx);
  Validate(ctx);
}

void cItemDef::Write(DataFile& file, const DefContext& ctx) {
  Validate(ctx);
  cDataRecord::Write(file);
  file.WriteBytes(&nColumn, 2);
  file.WriteBytes(&nRow, 2);
  WriteByteList(vecInheritFlags, file);
  WriteRecordList(vecConds, file);
  WriteRecordList(vecCommands, file);
}

void cItemDef::Validate(const DefContext& ctx) {
  ValidateTemplateRef(*this, ctx);
  if (nGiantScale <= 0) nGiantScale = 1;
  // With nSounds at 2, a stored 5 becomes 0, no sound, while 1 stays.
  if (!IndexBelow(nSound, FlowDataEnv().nSounds)) nSound = 0;
  for (cFlowCommand& c : vecCommands) c.Validate();
}

void cItemDef::ValidateCommands(const DefContext& ctx) {
  for (cFlowCommand& c : vecCommands) c.ValidateRefs(ctx);
}

void cItemDef::ApplyInheritance(const DefContext& ctx) { ApplyInheritanceGroups(*this, ctx, kItemGroups); }

// The result points into the palette's own vector, so it must not be kept across a change that
// reallocates that list.
const cItemDef* FindItemTemplate(std::int32_t source, std::int32_t index, const DefContext& ctx) {
  const std::vector<cItemDef>* list = ListOfSource<cItemDef>(ctx, source);
  return IndexInList(list, index) ? &(*list)[static_cast<std::size_t>(index)] : nullptr;
}

bool LoadItems(std::vector<cItemDef>& list, DataFile& file, const DefContext& ctx) {
  return LoadDefinitions(list, file, ctx);
}
