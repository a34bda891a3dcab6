// Where a picture comes from: a graphic source and number turned into a
// sheet surface and a cell, the cell a 16 x 16 icon is taken from, the
// sheet set of a play scene, and the condition-range display worked out as
// shapes. Only the look-ups live here; the screens do the drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/surface_numbers.h"

class World;
class cCharaBase;
class cDatabase;
class cGameObj;
struct cCond;

// Graphic sources of blocks, characters, items and shots.
enum GraphicSource {
  kGfxBlock = 0,
  kGfxChara = 1,
  kGfxItem = 2,
  kGfxShot = 3,
  kGfxBitmap = 4,  // a dedicated character bitmap of the database
};

// What a picture is looked up for.
enum PicturePurpose {
  kPicOther = 0,
  kPicFacing = 1,     // an object drawn with its facing (characters, shots)
  kPicItemFrame = 2,  // an item's animation frame
};

// The result of LookupPictureCell. Surfaces index the fixed table, or the
// play scene's dedicated-bitmap list when bBitmapList is set (that list is
// read with checked access by whoever draws).
struct PictureCell {
  std::int32_t bDraw = 0;  // 0: the source names no picture
  std::int32_t bBitmapList = 0;
  std::int32_t nSurface = 0;
  std::int32_t nOtherSurface = 0;  // the other facing
  std::int32_t nLeft = 0, nTop = 0;
  std::int32_t nScale = 1;    // cell edge in 32-dot units
  std::int32_t bOwnSize = 0;  // the bitmap record's own cell size applies
  bool operator==(const PictureCell&) const = default;
};

// The cell of a picture. obj gives the facing for kPicFacing (null faces
// left). A character cell outside its surface falls back to surface 22,
// cell (0, 0); sizes come from the world's screens, and without them no
// bounds test is made. The database is the world's unless one is given;
// without any, a bitmap source names no picture.
PictureCell LookupPictureCell(World& world, int purpose, int source, int number, int frame, const cGameObj* obj,
                              int extraFrame);
PictureCell LookupPictureCell(World& world, int purpose, int source, int number, int frame, const cGameObj* obj,
                              int extraFrame, const cDatabase& db);

// What a 16 x 16 icon is drawn from: a source rectangle, stretched down to
// 16 x 16 or copied 1:1 (item icons, from their own small sheet).
struct SmallIcon {
  std::int32_t bDraw = 0;
  std::int32_t bBitmapList = 0;
  std::int32_t nSurface = 0;
  std::int32_t nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
  std::int32_t bStretch = 0;
  bool operator==(const SmallIcon&) const = default;
};

// From the world's database (without one a bitmap source has no icon).
SmallIcon LookupSmallIcon(const World& world, int source, int number, int frame);
// Without a world nothing asks for the shot cells to be made: look-ups only.
SmallIcon LookupSmallIcon(int source, int number, int frame, const cDatabase& db);

// The sheets a play scene draws marks and work pictures with.
struct SheetSet {
  std::int32_t nMarkSheet = kSurfMark;
  std::int32_t nWorkFirst = kSurfWorkSystem;
  std::int32_t nWorkSecond = kSurfWorkSystem;
  bool operator==(const SheetSet&) const = default;
};

SheetSet SelectSheetSet(World& world);

// ---- condition ranges ----

// The colour cycle of the range display, kept for the whole run.
class CondRangeCycle {
 public:
  static constexpr int kLength = 32;
  // One step per display pass; it stands still when the palette itself
  // animates (8-bit colour with palette animation on).
  int Advance(bool paletteCycles);
  int Value() const { return m_nCount; }

 private:
  std::int32_t m_nCount = 0;
};

// What the display depends on besides the world (the back end is asked of
// the world's screens).
struct CondRangeEnv {
  bool bStartedByEditor = false;
  bool bPaletteCycles = false;  // 8-bit colour with palette animation on
  int nCycle = 0;               // the cycle's value for this pass
};

struct FillRect {
  std::int32_t nX = 0, nY = 0, nW = 0, nH = 0;
  bool operator==(const FillRect&) const = default;
};

enum CondRangeKind {
  kRangeNone = 0,
  kRangeLines = 1,            // two fills of colour nColour: aLines
  kRangeCircle = 2,           // DrawCircle of radius nRadius around the centre
  kRangeStretchedCircle = 3,  // DirectDraw, radius 65 and more (below)
};

// One condition's range on the screen. The stretched circle: clear the
// top-left 129 x 129 of work surface 68 to colour 0, draw a circle of
// radius 64 around (64, 64) in nColour, then stretch that area with its
// transparent colour onto rDest (2 radius square centred on the centre).
struct CondRange {
  std::int32_t nShape = kRangeNone;
  std::int32_t nColour = 0;
  FillRect aLines[2];
  std::int32_t nCentreX = 0, nCentreY = 0, nRadius = 0;
  std::int32_t nWorkSurface = 0;
  FillRect rDest;
  bool operator==(const CondRange&) const = default;
};

constexpr int kStretchCircleRadius = 64;

// The condition's fields that steer its display.
int CondShowMode(const cCond& cond);      // 0 never, 1 always, 2 editor start only
int CondColourChoice(const cCond& cond);  // 0..7; anything else counts as 0
bool CondDrawsWhenAbsent(const cCond& cond);
bool CondDrawsWhenTransparent(const cCond& cond);

// One position condition of a character; kRangeNone when nothing is drawn.
// A character not present this step that still draws gets its screen
// rectangle refreshed first.
CondRange CondRangeShape(World& world, cCharaBase& chara, const cCond& cond, const CondRangeEnv& env);
// The whole display pass in drawing order: first the appearance
// conditions, then the flows' conditions, of every living on-screen
// character of the eight group lists. The screens bracket the fills with
// their fill batch.
std::vector<CondRange> CollectCondRanges(World& world, const CondRangeEnv& env);
