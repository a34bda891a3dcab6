// The common palette: the block, character and item definitions every stage
// of the project may use, "data\\CommonPalette.cpal9", loaded once at
// start-up into g_CommonPalette. Entry 0 of each list is the empty
// definition that stands for none.
//
// File layout after the data version: an empty record part (two int32 0),
// then the blocks, the characters and the items, each an int32 count and
// the definitions.
#pragma once

#include <string_view>
#include <vector>

#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/item_def.h"

class cCommonPalette : public cDataRecord {
 public:
  // Stored size in the 32-bit layout: record base 36 and three vectors.
  static constexpr int kStoredSize = 36 + 3 * 16;

  std::vector<cBlockData> vecBlocks;
  std::vector<cCharaData> vecCharas;
  std::vector<cItemDef> vecItems;

  // One default record per list: what the palette holds until it is loaded.
  cCommonPalette();
  void RegisterFields(std::int32_t) override { ClearLayout(); }

  // Without a stage palette given, kind-2 references resolve against the
  // palette of a stage that was never loaded (FreshStagePalette).
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
  void Read(DataFile& file, const PaletteSources& stage);
  void Write(DataFile& file, const PaletteSources& stage);
  // At least two entries per list, every reference validated.
  void EnsureMinimum(const PaletteSources& stage);

  // Reads into a fresh palette and takes it only when the whole file was
  // read: a missing, broken or newer file leaves this palette as it was.
  bool Load(std::string_view path, const PaletteSources& stage);
  bool Load(std::string_view path);

  // This palette's lists, as references resolve against them.
  PaletteSources Lists() const { return PaletteSources{&vecBlocks, &vecCharas, &vecItems}; }

 private:
  // The references of this palette's definitions: kind 1 names this very
  // palette (the lists being filled, while it is read).
  DefContext OwnContext(const PaletteSources& stage) const { return DefContext{Lists(), stage}; }
};

// Entry 0 of each non-empty list becomes the empty definition of its type:
// registered fields, name and flags take the type's defaults (a character's
// placement value 0); position and the lists it holds stay as read. The
// stage palette is reset by the same routine.
void ResetPaletteEntryZero(std::vector<cBlockData>& blocks, std::vector<cCharaData>& charas,
                           std::vector<cItemDef>& items);

// The stage palette of a stage that was never loaded: one default entry per
// list. Start-up reads the common palette while the stage in play holds it.
const PaletteSources& FreshStagePalette();

extern cCommonPalette g_CommonPalette;
