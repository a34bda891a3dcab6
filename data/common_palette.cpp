/*
 * Fills, repairs and stores the three definition lists of the common palette. Read takes blocks,
 * characters and items in that order, resets entry 0, clears the inherit flags and ends in
 * EnsureMinimum, which Write runs first. Load wraps Read in a temporary palette and swaps the
 * lists in on success. References resolve against the palette's own lists and a stage palette
 * given by the caller.
 */
#include "data/common_palette.h"

#include <algorithm>

cCommonPalette g_CommonPalette;

namespace {

template <class T>
void ClearInheritFlags(std::vector<T>& list) {
  for (T& d : list) std::fill(d.vecInheritFlags.begin(), d.vecInheritFlags.end(), 0);
}

template <class T>
void ResetEntryZero(std::vector<T>& list) {
  if (!list.empty()) list.front().SetDefaults();
}

template <class T>
void PadToTwo(std::vector<T>& list) {
  if (list.size() < 2) list.resize(2);
}

}  // namespace

void ResetPaletteEntryZero(std::vector<cBlockData>& blocks, std::vector<cCharaData>& charas,
                           std::vector<cItemDef>& items) {
  // Entry 0 stands for none, whatever the file held there.
  ResetEntryZero(blocks);
  ResetEntryZero(charas);
  ResetEntryZero(items);
}

const PaletteSources& FreshStagePalette() {
  static const std::vector<cBlockData> blocks(1);
  static const std::vector<cCharaData> charas(1);
  static const std::vector<cItemDef> items(1);
  // Holds the addresses of the three lists above; all are static, so a caller may keep the
  // reference.
  static const PaletteSources lists{&blocks, &charas, &items};
  return lists;
}

cCommonPalette::cCommonPalette() {
  UseLayout(g_nDataVersion);
  Clear();
  vecBlocks.resize(1);
  vecCharas.resize(1);
  vecItems.resize(1);
}

void cCommonPalette::Read(DataFile& file) { Read(file, FreshStagePalette()); }
void cCommonPalette::Write(DataFile& file) { Write(file, FreshStagePalette()); }

void cCommonPalette::Read(DataFile& file, const PaletteSources& stage) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  // Kind-1 templates resolve in the lists being filled: an earlier entry as
  // read, a later one still at its defaults.
  const DefContext ctx = OwnContext(stage);
  // The first failure skips the remaining lists and all the repairs below, leaving this palette
  // partly filled.
  if (!LoadBlocks(vecBlocks, file, ctx) || !LoadCharas(vecCharas, file, ctx) || !LoadItems(vecItems, file, ctx)) return;
  ResetPaletteEntryZero(vecBlocks, vecCharas, vecItems);
  // Stored with the inherited values resolved.
  ClearInheritFlags(vecBlocks);
  ClearInheritFlags(vecCharas);
  ClearInheritFlags(vecItems);
  EnsureMinimum(stage);
}

void cCommonPalette::Write(DataFile& file, const PaletteSources& stage) {
  EnsureMinimum(stage);
  cDataRecord::Write(file);
  const DefContext ctx = OwnContext(stage);
  WriteDefinitions(vecBlocks, file, ctx);
  WriteDefinitions(vecCharas, file, ctx);
  WriteDefinitions(vecItems, file, ctx);
}

void cCommonPalette::EnsureMinimum(const PaletteSources& stage) {
  // All three lists are padded before the first check, so references from one list to another are
  // validated against the final lengths. A list of one gains a default entry 1; longer lists keep
  // their size.
  PadToTwo(vecBlocks);
  PadToTwo(vecCharas);
  PadToTwo(vecItems);
  const DefContext ctx = OwnContext(stage);
  for (cBlockData& b : vecBlocks) {
    b.Validate(ctx);
    b.ValidateItemRef(ctx);
  }
  for (cCharaData& c : vecCharas) {
    c.Validate(ctx);
    c.ValidateRefs(ctx);
  }
  for (cItemDef& i : vecItems) {
    i.Validate(ctx);
    i.ValidateCommands(ctx);
  }
}

bool cCommonPalette::Load(std::string_view path, const PaletteSources& stage) {
  DataFile* file = OpenDataFileRead(path);
  if (!file) return false;
  cCommonPalette read;  // a fresh palette, as a program that never loaded one holds
  read.Read(*file, stage);
  const bool ok = !file->IsBroken();
  CloseDataFile(file);
  if (!ok) return false;
  // The vectors stay in place and exchange contents, so pointers from Lists() remain valid and see
  // the new entries. References to old entries die with `read`.
  vecBlocks.swap(read.vecBlocks);
  vecCharas.swap(read.vecCharas);
  vecItems.swap(read.vecItems);
  return true;
}

bool cCommonPalette::Load(std::string_view path) { return Load(path, FreshStagePalette()); }
