/*
 * Holds a world map as a grid of terrain-kind numbers plus placed points whose links name stages,
 * and moves it between memory and file. Rows lie a power of two apart, so a mask or a shift turns
 * index into column and back; a width that is no power of two leaves filler columns. Load fills a
 * fresh map through Read, which checks the size, reads four lists and ends in Normalize; Write
 * starts with Normalize. vecCells may be shorter than the grid, and CellAt and WriteGrid take the
 * absent tail as 0.
 */
#include "data/world_map.h"

#include <algorithm>
#include <iterator>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/log.h"
#include "core/text_util.h"

cWorldMap g_WorldMap;

namespace {

// Files before this version carry their own terrain kinds only partly; the
// game then used a fixed set of ten.
constexpr std::int32_t kFixedTerrainBefore = 812;
constexpr std::int32_t kClearTotalSince = 209;
constexpr std::int32_t kStageValuesSince = 758;

struct FixedTerrain {
  std::int32_t bImpassable;
  const char* pName;
};

// Kind i of the fixed set uses chip i.
constexpr FixedTerrain kFixedTerrain[] = {
    {1, "移動不可"}, {1, "移動不可"}, {1, "移動不可"}, {1, "移動不可"}, {1, "移動不可"},
    {0, "移動可"},   {0, "移動可"},   {0, "移動可"},   {0, "移動可"},   {0, "移動可"},
};

bool SizeInRange(std::int32_t size) { return size >= 1 && size <= cWorldMap::kMaxSize; }

// Same as comparing unsigned: a negative coordinate is outside.
bool Inside(std::int32_t v, std::int32_t size) { return v >= 0 && v < size; }

// A value outside on either side goes to the last cell: with size 20, both -3 and 25 become 19.
// The final max covers a size of 0 or less, which would otherwise give a negative position.
void PullInside(std::int32_t& v, std::int32_t size) {
  if (!Inside(v, size)) v = size - 1;
  v = std::max(v, 0);
}

// The stage name the save data keys a stage file by: without its extension,
// cut at the last "-1" (a numbered part of a series), ending in '.'.
// Neither '-', '1' nor '.' can be part of a double-byte character.
std::string StageKey(std::string file) {
  StripExtension(file);
  // Here i runs from the last character down to 1, so file[i - 1] is valid and an empty name skips
  // the loop. Searching from the end makes "cave-1-12" into "cave-1.", while "cave-2" only gains
  // the dot.
  for (std::size_t i = file.size(); i-- > 1;) {
    if (file[i - 1] == '-' && file[i] == '1') {
      file.resize(i - 1);
      break;
    }
  }
  file += '.';
  return file;
}

// The whole grid as the file keeps it: the stored cells, then 0 for the rest.
void WriteGrid(const std::vector<std::int32_t>& cells, std::size_t count, DataFile& file) {
  // The count written is that of the full grid, so the zeros below must make up exactly the
  // difference; 600 absent cells go out as 256, 256 and 88.
  file.WriteInt32(static_cast<std::int32_t>(count));
  const std::size_t stored = std::min(cells.size(), count);
  file.WriteBytes(cells.data(), stored * 4);
  static constexpr std::int32_t kZeros[256] = {};
  for (std::size_t left = count - stored; left > 0;) {
    const std::size_t n = std::min(left, std::size(kZeros));
    file.WriteBytes(kZeros, n * 4);
    left -= n;
  }
}

}  // namespace

cTerrainKind::cTerrainKind() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cTerrainKind::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nSettingT1);
  AddInt(&bImpassable);
  AddInt(&nChip);
  AddStringField(strName);
  AddStringField(strNote);
}

cStageLink::cStageLink() {
  UseLayout(g_nDataVersion);
  Clear();
  nStageValue1 = 1;
}

// The order of these calls is the stored order. A field added later needs its own version test, or
// older files would be read out of step.
void cStageLink::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddInt(&nKind);
  AddInt(&nIcon);
  AddInt(&nStageNumber);
  AddInt(&bPassable);
  AddInt(&bReplayable);
  AddInt(&nSettingL6);
  AddInt(&nRequiredStage);
  AddInt(&nVariable);
  AddInt(&nValue);
  AddInt(&nCompare);
  if (version >= kClearTotalSince) AddInt(&nRequiredClearTotal);
  if (version >= kStageValuesSince) {
    AddInt(&bStageValues);
    AddInt(&nStageValue1);
    AddInt(&nStageValue2);
  }
  AddStringField(strStageTitle);
  AddStringField(strStageFile);
}

void cStageLink::Read(DataFile& file) {
  cDataRecord::Read(file);
  // Such files do not hold this field, so whatever the record held before is replaced by 0.
  if (file.Version() < kClearTotalSince) nRequiredClearTotal = 0;
}

cMapPoint::cMapPoint() {
  UseLayout(g_nDataVersion);
  Clear();
  vecLinks.resize(1);
}

void cMapPoint::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nX);
  AddInt(&nY);
  AddStringField(strName);
}

void cMapPoint::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (!file.IsBroken()) ReadRecordList(vecLinks, file);
}

void cMapPoint::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vecLinks, file);
}

cWorldMap::cWorldMap() {
  UseLayout(g_nDataVersion);
  SetDefaults();
}

void cWorldMap::RegisterFields(std::int32_t) {
  ClearLayout();
  AddInt(&nWidth);
  AddInt(&nHeight);
  AddInt(&nPitch);
  AddInt(&nPitchShift);
  AddInt(&nStartX);
  AddInt(&nStartY);
  AddInt(&nBackColor);
  AddInt(&bMapPicture);
  AddStringField(strName);
  AddStringField(strTitle);
}

void cWorldMap::SetDefaults() {
  Clear();
  strName = "ワールド";
  nStartX = 9;
  nStartY = 7;
  nBackColor = 16;
  bMapPicture = 0;
  SetSize(20, 15);
  vecPoints.clear();
  vecPointTemplates.assign(1, cMapPoint());
  vecPointTemplates.front().strName = "デフォルト";
}

void cWorldMap::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  // Every later step indexes the grid with these.
  if (!SizeInRange(nWidth) || !SizeInRange(nHeight)) {
    ReportPrint("ワールドマップの大きさ (%d, %d) が不正です", nWidth, nHeight);
    file.MarkBroken();
    return;
  }
  // The lists must be read in the order Write puts them out. The first failure ends the read
  // before Normalize.
  if (!ReadRecordList(vecTerrainKinds, file) || !ReadIntList(vecCells, file) || !ReadRecordList(vecPoints, file) ||
      !ReadRecordList(vecPointTemplates, file))
    return;
  // The stored kinds were still read above, to reach the lists behind them. Replacing them must
  // come before Normalize, which checks cells against the number of kinds: with these ten, a cell
  // holding 12 becomes 0.
  if (file.Version() < kFixedTerrainBefore) {
    vecTerrainKinds.resize(std::size(kFixedTerrain));
    for (std::size_t i = 0; i < std::size(kFixedTerrain); ++i) {
      cTerrainKind& kind = vecTerrainKinds[i];
      kind.nChip = static_cast<std::int32_t>(i);
      kind.bImpassable = kFixedTerrain[i].bImpassable;
      kind.strName = kFixedTerrain[i].pName;
      kind.strNote.clear();
    }
  }
  Normalize();
}

void cWorldMap::Write(DataFile& file) {
  Normalize();
  cDataRecord::Write(file);
  WriteRecordList(vecTerrainKinds, file);
  WriteGrid(vecCells, static_cast<std::size_t>(GridCells()), file);
  WriteRecordList(vecPoints, file);
  WriteRecordList(vecPointTemplates, file);
}

// Derives the pitch from the width again instead of relying on the stored one. Surplus cells are
// cut, but a short list is not extended. A size out of range returns false and changes nothing.
bool cWorldMap::FitGrid() {
  if (!SizeInRange(nWidth) || !SizeInRange(nHeight)) return false;
  const MapPitch pitch = CalcPitch(nWidth);
  nPitch = pitch.nPitch;
  nPitchShift = pitch.nShift;
  const auto grid = static_cast<std::size_t>(GridCells());
  if (vecCells.size() > grid) vecCells.resize(grid);
  return true;
}

void cWorldMap::Normalize() {
  const bool bGrid = FitGrid();
  PullInside(nStartX, nWidth);
  PullInside(nStartY, nHeight);
  if (bGrid) {
    // The filler columns past the width keep what they hold.
    const auto kinds = static_cast<std::uint32_t>(vecTerrainKinds.size());
    // The pitch is a power of two, so the mask yields the column: with width 20 and pitch 32,
    // index 52 is column 20, a filler cell. The unsigned comparison also catches negative kinds.
    for (std::size_t i = 0; i < vecCells.size(); ++i) {
      std::int32_t& cell = vecCells[i];
      if (Inside(static_cast<std::int32_t>(i) & (nPitch - 1), nWidth) && static_cast<std::uint32_t>(cell) >= kinds)
        cell = 0;
    }
  }
  // Points outside are removed, not pulled in like the start position, so pointers obtained from
  // FindPoint may dangle after this.
  std::erase_if(vecPoints, [this](const cMapPoint& p) { return !Inside(p.nX, nWidth) || !Inside(p.nY, nHeight); });
  // The templates are never placed, so one outside the map is kept.
}

// A refused size returns false before any member changes. Otherwise the overlap of old and new map
// is kept and new cells are 0.
bool cWorldMap::SetSize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) {
    DebugErrorBoxF("SetSize()で 0 を指定しました！");
    return false;
  }
  if (width > kMaxSize || height > kMaxSize) {
    DebugErrorBoxF("SetSize()で大きすぎる値 (%d, %d) を指定しました！", width, height);
    return false;
  }
  std::vector<std::int32_t> old;
  // The old geometry must be saved before the members are overwritten, as the copy below needs the
  // old shift to find its source cells.
  const std::int32_t oldWidth = nWidth;
  const std::int32_t oldHeight = nHeight;
  const std::int32_t oldShift = nPitchShift;
  if (!vecCells.empty()) {
    DebugErrorBoxF("nBeforeWidth = %d,nBeforePitch = %d,nBeforePitch_Shift = %d", nWidth, nPitch, nPitchShift);
    old = std::move(vecCells);
  }
  const MapPitch pitch = CalcPitch(width);
  nWidth = width;
  nHeight = height;
  nPitch = pitch.nPitch;
  nPitchShift = pitch.nShift;
  vecCells.assign(static_cast<std::size_t>(nPitch) * static_cast<std::size_t>(nHeight), 0);
  // The old geometry came from here or from FitGrid; the bounds only guard
  // against members set by hand.
  if (oldShift < 0 || oldShift > 30) return true;
  const std::int32_t rows = std::min(oldHeight, height);
  const std::int32_t cols = std::min(oldWidth, width);
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < cols; ++x) {
      // Growing from width 20 to 40 changes the pitch from 32 to 64, so cell (3, 2) moves from
      // index 67 to 131. The bounds test is needed because the old list may stop short of its
      // grid.
      const std::uint64_t from = static_cast<std::uint64_t>(x) + (static_cast<std::uint64_t>(y) << oldShift);
      if (from < old.size()) vecCells[static_cast<std::size_t>(x + (y << nPitchShift))] = old[from];
    }
  }
  return true;
}

MapPitch cWorldMap::CalcPitch(std::int32_t width) {
  // Halving stops at 0 for any width, so a bad one cannot loop.
  MapPitch result;
  // Counts the halvings of width - 1, giving the smallest power of two not below the width: 16
  // gives shift 4 and pitch 16, 17 gives 5 and 32, 1 gives 0 and 1.
  for (std::int32_t n = width - 1; n > 0; n /= 2) ++result.nShift;
  result.nPitch = std::int32_t{1} << result.nShift;
  return result;
}

std::int32_t cWorldMap::CellAt(std::int32_t index) const {
  // An index past the stored cells but inside the grid is a valid empty cell; anything else goes
  // through the checked access.
  if (index >= static_cast<std::int64_t>(vecCells.size()) && index < GridCells()) return 0;
  return CheckedAt(vecCells, index);
}

// The first match wins if two points share a cell. The pointer goes into vecPoints and lasts only
// until that list changes.
cMapPoint* cWorldMap::FindPoint(std::int32_t x, std::int32_t y) {
  for (cMapPoint& p : vecPoints)
    if (p.nX == x && p.nY == y) return &p;
  return nullptr;
}

const cMapPoint* cWorldMap::FindPoint(std::int32_t x, std::int32_t y) const {
  return const_cast<cWorldMap*>(this)->FindPoint(x, y);
}

bool cWorldMap::HasStage(std::string_view stageName, std::int32_t bWithValues, std::int32_t nValue1,
                         std::int32_t nValue2) const {
  for (const cMapPoint& point : vecPoints) {
    for (const cStageLink& link : point.vecLinks) {
      // The name passed in must already have the form StageKey produces, such as "cave.", since
      // only the link's side is converted.
      if (link.nKind != 0 || StageKey(link.strStageFile) != stageName) continue;
      // Without values, a link that carries its own stage values does not count; with them, both
      // numbers must match.
      if (!bWithValues) {
        if (!link.bStageValues) return true;
      } else if (link.bStageValues && link.nStageValue1 == nValue1 && link.nStageValue2 == nValue2) {
        return true;
      }
    }
  }
  return false;
}

bool cWorldMap::Load(std::string_view path) {
  // A fresh map, so the result depends on the file alone.
  cWorldMap read;
  if (!read.LoadFromFile(path)) return false;
  *this = std::move(read);
  return true;
}
