// The story mode's world map: "data\\WorldMap.dat". A grid of terrain cells,
// the terrain kinds, the map points and each point's stage links.
//
// File layout after the data version: the map's record part, then the
// terrain kinds, the cells (int32 count + values), the map points (each a
// record part, then its links as a record list) and the point templates in
// the same form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_record.h"

// Stored sizes below are those of the game's 32-bit layout: the record
// base is a vtable pointer and two vectors (4 + 2 × 16), an int 4, a string
// 28, a vector 16.

// One kind of terrain a cell can hold.
struct cTerrainKind : cDataRecord {
  static constexpr int kStoredSize = 36 + 3 * 4 + 2 * 28;

  std::int32_t nSettingT1 = 0;   // kept for the editor; the game never reads it
  std::int32_t bImpassable = 0;  // the cursor cannot enter unless a point's link says so
  std::int32_t nChip = 0;        // chip in the terrain sheet, 5 chips of 32 × 32 per row
  std::string strName;
  std::string strNote;

  cTerrainKind();
  void RegisterFields(std::int32_t version) override;
};

// Where a map point leads and under which conditions.
struct cStageLink : cDataRecord {
  static constexpr int kStoredSize = 36 + 14 * 4 + 2 * 28;

  std::int32_t nKind = 0;           // 0 stage entrance, 1 road, 2 wall
  std::int32_t nIcon = 0;           // row in the map-point sheet
  std::int32_t nStageNumber = 0;    // index of the stage's cleared flag
  std::int32_t bPassable = 0;       // an uncleared stage waits for the decide key (else it starts on arrival)
  std::int32_t bReplayable = 0;     // a cleared stage can be entered again
  std::int32_t nSettingL6 = 0;      // after the clear: 0 nothing, 1 the next round, 2 back to the title
  std::int32_t nRequiredStage = 0;  // above 0: applies once that stage is cleared
  std::int32_t nVariable = 0;       // non-zero: applies while the variable compares true
  std::int32_t nValue = 0;
  std::int32_t nCompare = 0;             // 0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 divisible, 7 not divisible
  std::int32_t nRequiredClearTotal = 0;  // since 209
  std::int32_t bStageValues = 0;         // since 758, with the two values below
  std::int32_t nStageValue1 = 1;
  std::int32_t nStageValue2 = 0;
  std::string strStageTitle;
  std::string strStageFile;

  cStageLink();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
};

// A point placed on the map; its links follow its record part in the file.
struct cMapPoint : cDataRecord {
  static constexpr int kStoredSize = 36 + 2 * 4 + 28 + 16;

  std::int32_t nX = 0;
  std::int32_t nY = 0;
  std::string strName;
  std::vector<cStageLink> vecLinks;

  cMapPoint();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
};

// A cell given as one value.
struct MapPos {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct MapPitch {
  std::int32_t nPitch = 1;
  std::int32_t nShift = 0;
};

class cWorldMap : public cDataRecord {
 public:
  // Sizes a file may give; anything else is a broken map.
  static constexpr std::int32_t kMaxSize = 4096;

  std::int32_t nWidth = 0;
  std::int32_t nHeight = 0;
  std::int32_t nPitch = 0;       // row pitch of vecCells: a power of two, not below the width
  std::int32_t nPitchShift = 0;  // log2 of the pitch
  std::vector<cTerrainKind> vecTerrainKinds;
  // Terrain kind of (x, y) at x + (y << nPitchShift), up to the last cell
  // the file stored (a grid SetSize makes holds every cell); the cells
  // after it are 0, so a file stating a large map costs what it holds.
  std::vector<std::int32_t> vecCells;
  std::vector<cMapPoint> vecPoints;
  std::vector<cMapPoint> vecPointTemplates;  // kept for the editor, never consulted
  std::int32_t nStartX = 0;
  std::int32_t nStartY = 0;
  std::int32_t nBackColor = 0;   // palette index filling the map screen
  std::int32_t bMapPicture = 0;  // the world-map picture is drawn over the fill
  std::string strName;
  std::string strTitle;

  cWorldMap();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  void SetDefaults();
  // Pulls the start and every cell and point into the map.
  void Normalize();
  // A new grid of zeros that keeps the old cells at their (x, y). False, with
  // nothing changed, for a size outside 1..kMaxSize.
  bool SetSize(std::int32_t width, std::int32_t height);
  // The smallest power of two not below `width`; for 1..kMaxSize.
  static MapPitch CalcPitch(std::int32_t width);
  // The terrain kind at a cell index (0 past the stored cells); an index
  // outside the grid is reported as a bad index.
  std::int32_t CellAt(std::int32_t index) const;

  // The first map point (not template) at a cell, or null.
  cMapPoint* FindPoint(std::int32_t x, std::int32_t y);
  const cMapPoint* FindPoint(std::int32_t x, std::int32_t y) const;
  cMapPoint* FindPointAtPos(const MapPos& pos) { return FindPoint(pos.x, pos.y); }
  const cMapPoint* FindPointAtPos(const MapPos& pos) const { return FindPoint(pos.x, pos.y); }

  // Whether a stage entrance leads to `stageName` (a stage file name as
  // the save data keys it: "abc." for abc-1.lvl9 and abc.lvl9), with the
  // given stage values when `bWithValues` is set, else with none.
  bool HasStage(std::string_view stageName, std::int32_t bWithValues, std::int32_t nValue1, std::int32_t nValue2) const;

  // Loads into a fresh map and keeps it only when the whole file was read; a
  // missing, newer or broken file leaves this map as it was.
  bool Load(std::string_view path);

 private:
  // Makes pitch and shift agree with the width and height and drops the
  // stored cells past the grid; false when those are outside 1..kMaxSize.
  bool FitGrid();
  std::int64_t GridCells() const { return std::int64_t{nPitch} * nHeight; }
};

extern cWorldMap g_WorldMap;
