/*
 * Reads, writes and resolves block definitions. A read takes the registered fields, then position,
 * inheritance flags and conditions, and ends in FinishRead, which upgrades the graphic index,
 * copies the flagged groups from the template and validates. Writing keeps the same order but
 * validates first, so it can change the record it saves.
 */
#include "data/block_data.h"

#include "data/common_palette.h"

namespace {

// The position in this table is the position of the flag in the file, so entries must not be
// reordered: flag 6 set takes nHit alone from the template.
constexpr std::array<tGroupCopy<cBlockData>, cBlockData::kGroupCount> kBlockGroups = {
    CopyNameGroup<cBlockData>,
    CopyCondGroup<cBlockData>,
    CopyGraphicGroup<cBlockData>,
    [](cBlockData& d, const cBlockData& s) { d.bFrontLayer = s.bFrontLayer; },
    [](cBlockData& d, const cBlockData& s) { d.bNotDrawn = s.bNotDrawn; },
    CopyMarkGroup<cBlockData>,
    [](cBlockData& d, const cBlockData& s) { d.nHit = s.nHit; },
    [](cBlockData& d, const cBlockData& s) { d.nPassThrough = s.nPassThrough; },
    [](cBlockData& d, const cBlockData& s) {
      // Effect and value are copied together, as the value means nothing without its effect.
      d.nStandEffect = s.nStandEffect;
      d.nStandValue = s.nStandValue;
    },
    [](cBlockData& d, const cBlockData& s) {
      d.nItemSource = s.nItemSource;
      d.nItemIndex = s.nItemIndex;
    },
    [](cBlockData& d, const cBlockData& s) { d.bProtected = s.bProtected; },
};

}  // namespace

DefContext DefContextFor(const PaletteSources* stage) {
  // Without a stage its lists are null, so references of kind 2 resolve to nothing.
  return DefContext{g_CommonPalette.Lists(), stage ? *stage : PaletteSources{}};
}

// The member initialisers are SetDefaults' values (a test holds them to it),
// so a new block skips clearing what it has just initialised.
cBlockData::cBlockData() : vecInheritFlags(kGroupCount, 0) { UseLayout(g_nDataVersion); }

void cBlockData::SetDefaults() {
  Clear();
  nHit = 1;
  vecInheritFlags.assign(kGroupCount, 0);
  nPassThrough = -1;  // 255: no group passes
  nGraphic = 0;
}

void cBlockData::RegisterFields(std::int32_t) {
  ClearLayout();
  AddByte(&nTemplateKind);
  AddShort(&nTemplateIndex);
  AddByte(&nCondMode);
  AddByte(&bAppearOnce);
  AddShort(&nGraphic);
  AddByte(&nGraphicSource);
  AddShort(&nGraphicSub);
  AddByte(&bFrontLayer);
  AddByte(&bNotDrawn);
  AddByte(&bMarkDisplay);
  AddShort(&nMark);
  AddByte(&nHit);
  AddByte(&nPassThrough);
  AddByte(&nStandEffect);
  AddInt(&nStandValue);
  AddByte(&nItemSource);
  AddShort(&nItemIndex);
  AddByte(&bProtected);
  AddStringField(strName);
}

void cBlockData::Read(DataFile& file, const DefContext& ctx) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  // Column and row are not registered fields, so Read and Write each handle them by hand, two
  // bytes apiece.
  if (!file.ReadBytes(&nColumn, 2) || !file.ReadBytes(&nRow, 2)) return;
  if (!ReadByteList(vecInheritFlags, file) || !LoadConds(vecConds, file)) return;
  FinishRead(file.Version(), ctx);
}

void cBlockData::Write(DataFile& file, const DefContext& ctx) {
  // A block with graphic 0 and nHit 1, for example, is saved with nHit 0.
  Validate(ctx);
  cDataRecord::Write(file);
  file.WriteBytes(&nColumn, 2);
  file.WriteBytes(&nRow, 2);
  WriteByteList(vecInheritFlags, file);
  WriteRecordList(vecConds, file);
}

void cBlockData::ValidateItemIndex(const DefContext& ctx) {
  // With five items in the list, index 4 stays, while 5 or -1 clears source and index together.
  if (IndexInList(ListOfSource<cItemDef>(ctx, nItemSource), nItemIndex)) return;
  nItemSource = 0;
  nItemIndex = 0;
}

// Kind and index are both non-zero here. If they name no entry, the kind becomes 0 and nothing is
// copied.
void cBlockData::InheritFromTemplate(const DefContext& ctx) { InheritGroups(*this, ctx, kBlockGroups); }

std::int8_t cBlockData::HitAttrFor(std::int8_t group, bool conditionsHold) const {
  // A block without conditions ignores conditionsHold. With nHit 1 and nPassThrough 2, group 2
  // gets 0 and group 3 gets 1.
  if (!vecConds.empty() && !conditionsHold) return 0;
  if (group == nPassThrough) return 0;
  return nHit;
}

bool LoadBlocks(std::vector<cBlockData>& list, DataFile& file, const DefContext& ctx) {
  return LoadDefinitions(list, file, ctx);
}
