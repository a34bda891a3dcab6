/*
 * Sets which fields of each resource definition are stored for a data version, gives new records
 * their start values and adjusts what older files hold. A constructor registers the fields for
 * g_nDataVersion, clears them and sets non-zero defaults last, because clearing would wipe them.
 * Read runs the base part first, then the frame list where a type has one, and ends with any
 * corrections chosen by the file's version.
 */
#include "data/resource_records.h"

#include <algorithm>
#include <array>

#include "data/command_labels.h"

namespace {

// Files older than this carried another value in the unused integer.
constexpr std::int32_t kExtraKeptVersion = 153;

// nExtra is first registered at version 151 or 152, depending on the type, so this matters for
// files of those two versions: a 7 read from version 152 becomes 0, while from 153 it stays 7.
void DropOldExtra(std::int32_t& extra, std::int32_t version) {
  if (version < kExtraKeptVersion) extra = 0;
}

// The parameters of old files that take the kind's default.
struct OldParam {
  std::int32_t nKind;
  std::int32_t nParam;
};
constexpr std::array<OldParam, 3> kCharaOldParams = {{{4, 4}, {5, 4}, {10, 3}}};
constexpr std::array<OldParam, 3> kScrOldParams = {{{6, 4}, {7, 4}, {10, 3}}};

// Only the listed parameter of a matching kind is replaced: with kCharaOldParams a record of kind
// 5 gets a new anParams[4] and keeps the other four, and a kind without a row is left alone.
template <std::size_t N, class Lookup>
void ResetOldParams(EffectKindDef& def, const std::array<OldParam, N>& table, Lookup lookup) {
  for (const OldParam& row : table)
    if (def.nKind == row.nKind) def.anParams[row.nParam] = lookup(row.nKind, row.nParam).nDefault;
}

}  // namespace

cBmpCharaExcDef::cBmpCharaExcDef() {
  UseLayout(g_nDataVersion);
  Clear();
  nCellBlocks = 2;
}

void cBmpCharaExcDef::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= 152) AddInt(&nExtra);
  if (version >= 172) {
    AddInt(&bBigCells);
    AddInt(&nCellBlocks);
  }
  AddStringField(strName);
  AddStringField(strFile);
}

void cBmpCharaExcDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  DropOldExtra(nExtra, file.Version());
}

// The clamp matters most for nCellBlocks 0, by which CellsPerRow would otherwise divide. A count
// of 4 gives an edge of 128 and 4 cells per row; 3 gives 96 and, rounded down, 5.
std::int32_t cBmpCharaExcDef::CellEdge() const { return bBigCells ? std::clamp(nCellBlocks, 1, 16) * 32 : 32; }

std::int32_t cBmpCharaExcDef::CellsPerRow() const { return bBigCells ? 16 / std::clamp(nCellBlocks, 1, 16) : 16; }

void cBmpCharaExcDef::CellPosition(std::int32_t cell, std::int32_t& x, std::int32_t& y) const {
  // Cells count from 0, row by row: with 4 cells of edge 128 per row, cell 6 lies at x 256, y 128.
  const std::int32_t perRow = CellsPerRow();
  x = (cell % perRow) * CellEdge();
  y = (cell / perRow) * CellEdge();
}

cSwordFrame::cSwordFrame() {
  UseLayout(g_nDataVersion);
  Clear();
  bMirrorX = 1;
}

void cSwordFrame::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddInt(&nMoveX);
  AddInt(&nMoveY);
  if (version >= 138) {
    AddInt(&bMirrorX);
    AddInt(&bMirrorY);
  }
  AddInt(&nPlacement);
  AddInt(&nSrcX);
  AddInt(&nSrcY);
  AddInt(&nWidth);
  AddInt(&nHeight);
  AddInt(&nDuration);
}

cSwordTypeDef::cSwordTypeDef() {
  UseLayout(g_nDataVersion);
  Clear();
  vecFrames.assign(1, cSwordFrame());
  // The constructor of cSwordFrame sets no duration of its own, unlike that of cEffectFrame, so
  // the first frame gets it here.
  vecFrames[0].nDuration = 1;
}

void cSwordTypeDef::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= 151) AddInt(&nExtra);
  AddStringField(strName);
  AddStringField(strFile);
  AddStringField(strFile2);
}

void cSwordTypeDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  // The frames follow the record part, as Write puts them, so a broken record part ends the
  // reading before this.
  if (!ReadRecordList(vecFrames, file)) return;
  DropOldExtra(nExtra, file.Version());
}

void cSwordTypeDef::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vecFrames, file);
}

cEffectFrame::cEffectFrame() {
  UseLayout(g_nDataVersion);
  Clear();
  nDuration = 1;
}

void cEffectFrame::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nPicture);
  AddInt(&nDuration);
}

cEffectDef::cEffectDef() {
  UseLayout(g_nDataVersion);
  Clear();
  nWidth = 32;
  nHeight = 32;
  vecFrames.assign(1, cEffectFrame());
}

void cEffectDef::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= 151) AddInt(&nExtra);
  AddInt(&nWidth);
  AddInt(&nHeight);
  AddInt(&bGiantScale);
  AddStringField(strName);
  AddStringField(strFile);
}

void cEffectDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  if (!ReadRecordList(vecFrames, file)) return;
  DropOldExtra(nExtra, file.Version());
}

void cEffectDef::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vecFrames, file);
}

EffectKindDef::EffectKindDef() {
  UseLayout(g_nDataVersion);
  Clear();
  nKind = 1;
}

void EffectKindDef::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nKind);
  AddInt(anParams, kParams);  // one descriptor for the five
  AddStringField(strName);
}

cCharaEffectDef::cCharaEffectDef() = default;

void cCharaEffectDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  // The base part has to be read first, since nKind picks the rows to correct. Files newer than
  // kOldParamsVersion keep their stored parameters.
  if (file.IsBroken() || file.Version() > kOldParamsVersion) return;
  ResetOldParams(*this, kCharaOldParams, CharaEffectParam);
}

cScrEffectDef::cScrEffectDef() = default;

void cScrEffectDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken() || file.Version() > kOldParamsVersion) return;
  ResetOldParams(*this, kScrOldParams, ScrEffectParam);
}

cPictureDef::cPictureDef() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cPictureDef::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= 151) AddInt(&nExtra);
  AddStringField(strName);
  AddStringField(strFile);
}

void cPictureDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  DropOldExtra(nExtra, file.Version());
}

cSoundDef::cSoundDef() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cSoundDef::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= 151) AddInt(&nExtra);
  AddStringField(strName);
  AddStringField(strFile);
}

void cSoundDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  DropOldExtra(nExtra, file.Version());
}

cBgmDef::cBgmDef() {
  UseLayout(g_nDataVersion);
  Clear();
  nVolume = 100;
}

void cBgmDef::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= 151) AddInt(&nExtra);
  // From version 814 on the volume is registered between nExtra and the two strings; version 160,
  // for example, has nExtra and the strings alone.
  if (version >= 814) AddInt(&nVolume);
  AddStringField(strName);
  AddStringField(strFile);
}

void cBgmDef::Read(DataFile& file) {
  cDataRecord::Read(file);
  DropOldExtra(nExtra, file.Version());
}
