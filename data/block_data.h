// Block definitions (`cBlockData`) and the definition inheritance that
// blocks, characters and items share: a definition may name a template in
// the common palette (kind 1) or the stage palette (kind 2), and one flag
// per group of settings says which groups it takes from that template when
// it is read.
//
// A block in a file: the record part, int16 column, int16 row, the flag
// list (int32 count + bytes), the appearance conditions (int32 count +
// conditions).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/condition.h"
#include "data/data_record.h"

// A definition's inheritance flags, one per group: a list of its type's
// length is held in the list itself.
template <int Groups>
using tInheritFlags = SmallByteList<(Groups + 7) / 8 * 8>;

class cBlockData;
class cCharaData;
class cItemDef;

// The three definition lists of one palette. A null list is an absent
// palette: every reference into it is out of range.
struct PaletteSources {
  const std::vector<cBlockData>* pBlocks = nullptr;
  const std::vector<cCharaData>* pCharas = nullptr;
  const std::vector<cItemDef>* pItems = nullptr;
};

// The palettes a definition's references resolve against while it is read,
// validated or written. A stage being loaded passes its own palette (its
// lists are filled as it reads), and the common palette being loaded passes
// the lists it is filling, so nothing half-read ever reaches the globals.
struct DefContext {
  PaletteSources common;  // template kind 1, palette source 1
  PaletteSources stage;   // template kind 2, palette source 2
  // Set by LoadDefinitions for the list it fills: the length the file gives
  // that list, and the default record every entry not read yet stands for.
  const void* pFilling = nullptr;
  std::size_t nFillingLength = 0;
  const void* pUnreadEntry = nullptr;
};

// g_CommonPalette's lists and the given stage palette (null: none).
DefContext DefContextFor(const PaletteSources* stage);

// A palette's list of type T.
template <class T>
const std::vector<T>* PaletteList(const PaletteSources& lists);
template <>
inline const std::vector<cBlockData>* PaletteList(const PaletteSources& l) {
  return l.pBlocks;
}
template <>
inline const std::vector<cCharaData>* PaletteList(const PaletteSources& l) {
  return l.pCharas;
}
template <>
inline const std::vector<cItemDef>* PaletteList(const PaletteSources& l) {
  return l.pItems;
}

// The list a template kind or item source names, or null: 1 common, 2 stage.
template <class T>
const std::vector<T>* ListOfSource(const DefContext& ctx, int source) {
  if (source == 1) return PaletteList<T>(ctx.common);
  if (source == 2) return PaletteList<T>(ctx.stage);
  return nullptr;
}

// Index tests of references compare as unsigned: a negative index is out of
// range, and so is any index into an absent list.
template <class T>
bool IndexInList(const std::vector<T>* list, std::int32_t index) {
  return list && static_cast<std::uint32_t>(index) < list->size();
}
inline bool IndexBelow(std::int32_t index, std::int32_t count) {
  return count > 0 && static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(count);
}

// The template a kind and index name, or null when they name none. An entry
// of the list being filled that is not read yet is a default record.
template <class T>
const T* TemplateEntry(const DefContext& ctx, int kind, std::int32_t index) {
  const std::vector<T>* list = ListOfSource<T>(ctx, kind);
  if (IndexInList(list, index)) return &(*list)[static_cast<std::size_t>(index)];
  if (list && list == ctx.pFilling && static_cast<std::uint32_t>(index) < ctx.nFillingLength)
    return static_cast<const T*>(ctx.pUnreadEntry);
  return nullptr;
}

// One copy operation per inheritance group: it assigns exactly the members
// of its group from the template. The template may be the definition itself,
// so every operation must be safe when both name the same object.
template <class T>
using tGroupCopy = void (*)(T& dest, const T& source);

// The inheritance step of a definition that names a template.
template <class T, std::size_t N>
void InheritGroups(T& d, const DefContext& ctx, const std::array<tGroupCopy<T>, N>& groups) {
  const T* source = &d;  // an unknown kind takes the definition itself
  if (d.nTemplateKind == 1 || d.nTemplateKind == 2) {
    source = TemplateEntry<T>(ctx, d.nTemplateKind, d.nTemplateIndex);
    if (!source) {
      d.nTemplateKind = 0;  // the index stays, as the file had it
      return;
    }
  }
  // A stored list longer than the type's groups names groups that do not
  // exist: those positions are kept for writing but never acted on.
  const std::size_t n = std::min(d.vecInheritFlags.size(), N);
  for (std::size_t i = 0; i < n; ++i)
    if (d.vecInheritFlags[i]) groups[i](d, *source);
}

// Whether the inheritance step has anything to do for a definition.
template <class T>
bool NamesTemplate(const T& d) {
  return d.nTemplateIndex != 0 && d.nTemplateKind != 0;
}

// The inheritance step, the same for the three types. Most definitions name
// no template: they are passed over inline.
template <class T, std::size_t N>
inline void ApplyInheritanceGroups(T& d, const DefContext& ctx, const std::array<tGroupCopy<T>, N>& groups) {
  if (NamesTemplate(d)) InheritGroups(d, ctx, groups);
}

// A template reference that names no entry of its palette is dropped.
template <class T>
void ValidateTemplateRef(T& d, const DefContext& ctx) {
  if (d.nTemplateKind != 1 && d.nTemplateKind != 2) return;
  if (TemplateEntry<T>(ctx, d.nTemplateKind, d.nTemplateIndex)) return;
  d.nTemplateKind = 0;
  d.nTemplateIndex = 0;
}

// Groups whose members have the same names in blocks, characters and items.
template <class T>
void CopyNameGroup(T& d, const T& s) {
  d.strName = s.strName;
}
template <class T>
void CopyCondGroup(T& d, const T& s) {
  d.vecConds = s.vecConds;  // self-assignment of a vector is a no-op
  d.nCondMode = s.nCondMode;
  d.bAppearOnce = s.bAppearOnce;
}
template <class T>
void CopyGraphicGroup(T& d, const T& s) {
  d.nGraphicSource = s.nGraphicSource;
  d.nGraphic = s.nGraphic;
  d.nGraphicSub = s.nGraphicSub;
}
template <class T>
void CopyMarkGroup(T& d, const T& s) {
  d.bMarkDisplay = s.bMarkDisplay;
  d.nMark = s.nMark;
}

// The shot sheet gained a chip in front in version 219: old indexes move up.
template <class T>
void ShiftShotSheetChip(T& d) {
  if (d.nGraphicSource == 3) d.nGraphic = static_cast<std::int16_t>(std::min<std::int32_t>(d.nGraphic + 1, 119));
}
template <class T>
void UpgradeShotSheetIndex(T& d, std::int32_t version) {
  if (version < 219) ShiftShotSheetChip(d);
}

// The list reader of the three definition types: an int32 count, then that
// many definitions read into fresh default records (the list is replaced).
// Entries are appended as they parse, yet a template reference to a later
// entry of the same list finds that entry's defaults, as if the list had its
// full length before the first entry was read. False, with the file broken,
// on a bad count or a broken entry.
template <class T>
bool LoadDefinitions(std::vector<T>& list, DataFile& file, const DefContext& ctx) {
  std::int32_t count = 0;
  // A record is at least its two counts: 8 bytes.
  if (!ReadListCount(file, 8, count)) return false;
  const T unread;
  DefContext filling = ctx;
  filling.pFilling = &list;
  filling.nFillingLength = static_cast<std::size_t>(count);
  filling.pUnreadEntry = &unread;
  return ReadEntries(list, count, file, [&file, &filling](T& d) { d.Read(file, filling); });
}

template <class T>
void WriteDefinitions(std::vector<T>& list, DataFile& file, const DefContext& ctx) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  for (T& d : list) d.Write(file, ctx);
}

// The base of the three definition types. Read and Write as a plain record
// resolve references against the common palette alone. T declares the rest
// with DEFINITION_MEMBERS.
template <class T>
class cDefinition : public cDataRecord {
 public:
  void Read(DataFile& file) override { static_cast<T&>(*this).Read(file, DefContextFor(nullptr)); }
  void Write(DataFile& file) override { static_cast<T&>(*this).Write(file, DefContextFor(nullptr)); }
};

// The members every definition type declares and defines in its own file.
// The constructor gives SetDefaults' values. SetDefaults makes the empty
// definition: registered fields and name cleared, the type's defaults, clear
// flags; position and lists are kept. Read and Write take the palettes the
// references resolve against (LoadDefinitions and WriteDefinitions call
// them); the plain-record forms stay visible beside them.
#define DEFINITION_MEMBERS(T)                         \
  T();                                                \
  void SetDefaults();                                 \
  void RegisterFields(std::int32_t version) override; \
  using cDefinition::Read;                            \
  using cDefinition::Write;                           \
  void Read(DataFile& file, const DefContext& ctx);   \
  void Write(DataFile& file, const DefContext& ctx);  \
  void Validate(const DefContext& ctx);               \
  void ApplyInheritance(const DefContext& ctx)

class cBlockData : public cDefinition<cBlockData> {
 public:
  static constexpr int kGroupCount = 11;
  // Stored size in the 32-bit layout: record base 36, column/row 4, template 4,
  // flag vector 16, name 28, condition vector 16, the other fields 32.
  static constexpr int kStoredSize = 136;

  // The registered fields come first, in file order, so that they lie in a
  // few runs a read copies whole, and the checks of a large stage's second
  // pass find them in one or two cache lines.
  std::int8_t nTemplateKind = 0;  // 0 none, 1 common palette, 2 stage palette
  std::int16_t nTemplateIndex = 0;
  std::int8_t nCondMode = 0;  // 0 all must hold, 1 one or more
  std::int8_t bAppearOnce = 0;
  std::int16_t nGraphic = 0;       // chip number; 0 = empty block
  std::int8_t nGraphicSource = 0;  // 0 block, 1 character, 2 item, 3 shot sheet, 4 dedicated bitmap
  std::int16_t nGraphicSub = 0;
  std::int8_t bFrontLayer = 0;  // drawn in the pass in front of the characters
  std::int8_t bNotDrawn = 0;    // collides, never drawn
  std::int8_t bMarkDisplay = 0;
  std::int16_t nMark = 0;         // icon in the mark sheet, 15 per column
  std::int8_t nHit = 1;           // 0 none, 1 solid, 2 deadly to the player side
  std::int8_t nPassThrough = -1;  // group number not hit by the block; 255 (-1) none
  std::int8_t nStandEffect = 0;   // 0 none, 1 jump X, 2 no jump, 3 speed X %, 4/5 carried left/right
  std::int32_t nStandValue = 0;
  std::int8_t nItemSource = 0;  // 0 none, 1 common palette, 2 stage palette
  std::int16_t nItemIndex = 0;
  std::int8_t bProtected = 0;  // block summoning leaves the cell alone
  std::int16_t nColumn = 0;    // placement in blocks; 0 in palettes
  std::int16_t nRow = 0;
  tInheritFlags<kGroupCount> vecInheritFlags;  // one per group; non-zero: take it from the template
  std::string strName;
  std::vector<cCond> vecConds;  // appearance conditions

  DEFINITION_MEMBERS(cBlockData);
  // A new block named `name`, the rest as the constructor above makes it:
  // the reader of placed blocks builds each one in place.
  explicit cBlockData(std::string_view name);
  void ValidateItemRef(const DefContext& ctx);
  // The steps of a read after the lists: upgrade, inheritance, checks.
  void FinishRead(std::int32_t version, const DefContext& ctx);
  // The hit value for an object of the given group; conditionsHold is the
  // play scene's verdict on the appearance conditions at this moment.
  std::int8_t HitAttrFor(std::int8_t group, bool conditionsHold) const;

 private:
  // The parts of ApplyInheritance and ValidateItemRef past their inline
  // tests, which most blocks fail.
  void InheritFromTemplate(const DefContext& ctx);
  void ValidateItemIndex(const DefContext& ctx);
};

// Inline, as Validate below: a large stage reads hundreds of thousands of
// placed blocks, and most of them fail these tests.
inline void cBlockData::ApplyInheritance(const DefContext& ctx) {
  if (NamesTemplate(*this)) InheritFromTemplate(ctx);
}

inline void cBlockData::ValidateItemRef(const DefContext& ctx) {
  if (nItemSource == 1 || nItemSource == 2) ValidateItemIndex(ctx);
}

// Inline into the reader, which builds each of a large stage's blocks with
// it and then sets their fields: the defaults it overwrites are not stored.
inline cBlockData::cBlockData(std::string_view name) : vecInheritFlags(kGroupCount, 0), strName(name) {
  UseLayout(g_nDataVersion);
}

// Inline: a large stage checks every placed block twice.
inline void cBlockData::Validate(const DefContext& ctx) {
  ValidateTemplateRef(*this, ctx);
  if (nGraphic == 0) {
    // An empty block neither collides nor is protected.
    nHit = 0;
    bProtected = 0;
  }
}

inline void cBlockData::FinishRead(std::int32_t version, const DefContext& ctx) {
  UpgradeShotSheetIndex(*this, version);
  ApplyInheritance(ctx);
  Validate(ctx);
}

// LoadDefinitions for blocks.
bool LoadBlocks(std::vector<cBlockData>& list, DataFile& file, const DefContext& ctx);
