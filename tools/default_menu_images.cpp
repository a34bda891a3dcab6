/*
 * Paints the menu pictures in memory and writes them as bitmaps. WriteDefaultMenuImages walks a
 * table that pairs file paths with picture makers; a maker fills a new picture from back to front,
 * later shapes covering earlier ones. Shapes that need enlarging or an outline of their own go on
 * a scratch cell first and are laid on by Stamp. The sea background also depends on the chip
 * sheet's numbering, since LandCells reads the default world map by chip number and the water is
 * shaded by its distance from those cells.
 */
#include "tools/default_menu_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "data/world_map.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/file_system.h"
#include "tools/default_shapes.h"
#include "tools/default_world_map.h"

namespace {

// The drawn dots of a picture laid over another, each `scale` x `scale`.
void Stamp(const DIBSECTION_DATA& from, DIBSECTION_DATA& to, int toX, int toY, int scale = 1) {
  // Dots of index kClear are skipped, so what the target already shows stays visible around the
  // figure. At scale 2 the source dot (5, 3) becomes a 2 x 2 box at (toX + 10, toY + 6).
  for (int y = 0; y < from.height; ++y)
    for (int x = 0; x < from.width; ++x)
      if (const std::uint8_t index = from.PixelIndex(x, y); index != kClear)
        FillBox(to, toX + scale * x, toY + scale * y, scale, scale, index);
}

template <class Figure>
void BigFigure(DIBSECTION_DATA& p, int x, int y, Figure figure) {
  // The figure draws at single size, so it goes on a scratch cell and is enlarged from there. The
  // result covers 2 * kCell dots each way, which callers allow for when they stand it on the
  // ground.
  DIBSECTION_DATA cell = MakeGamePicture(kCell, kCell);
  figure(cell);
  Stamp(cell, p, x, y, 2);  // twice the size, dot for dot
}

// ---- the title ----

constexpr std::string_view kGameName = "LUMENFOLD";
constexpr int kNameY = 72;
constexpr int kNameH = 71;
constexpr int kGroundY = 448;
// The title menu's plates: one a row, 2 dots apart, in the menu's strips.
constexpr int kPlateW = 192, kPlateH = kCell - 2;
constexpr std::uint8_t kPlateFill = Cube(0, 0, 1);

// The sky from deep blue overhead to pale at the horizon.
constexpr std::uint8_t kSky[] = {Cube(0, 1, 4), Cube(1, 2, 5), Cube(1, 3, 5), Cube(2, 4, 5), Cube(3, 5, 5)};

// A cloud of overlapping puffs, white on top, pale blue underneath.
void Cloud(DIBSECTION_DATA& p, int x, int y, int size) {
  const Ramp cloud = {kWhite, kWhite, Cube(4, 5, 5)};
  const double s = size;
  // The pale base goes down first, so that the three puffs cover its upper part. It reaches 0.7
  // sizes left of x and 3.7 right: x 40 with size 22 spans about 25 to 121.
  Oval(p, x + 1.5 * s, y + 1.6 * s, 2.2 * s, 0.75 * s, Cube(4, 5, 5));
  ShadedOval(p, x + 0.9 * s, y + 1.2 * s, 0.9 * s, 0.75 * s, cloud);
  ShadedOval(p, x + 1.8 * s, y + 0.9 * s, 1.1 * s, 1.0 * s, cloud);
  ShadedOval(p, x + 2.7 * s, y + 1.3 * s, 0.8 * s, 0.65 * s, cloud);
}

// Round hills in rows, the far ones paler.
void Hills(DIBSECTION_DATA& p, const Ramp& ramp, int baseY, const int (*hills)[2], int count) {
  // The ovals are centred on baseY, and the fill after them hides their lower halves down to the
  // ground line. A half width of 150 gives a hill 82.5 dots high.
  for (int i = 0; i < count; ++i) {
    ShadedOval(p, hills[i][0], baseY, hills[i][1], hills[i][1] * 0.55, ramp);
  }
  FillBox(p, 0, baseY, p.width, kGroundY - baseY, ramp.mid);
}

// A far mountain: its left face lit, the right in shade, snow on top.
void Mountain(DIBSECTION_DATA& p, int cx, int top, int half, int baseY) {
  // The half width grows evenly from 0 at the top: with top 250, baseY 380 and half 150, row 315
  // gives 65 * 150 / 130 = 75. The loop runs only while y is above baseY, so the divisor is never
  // zero.
  for (int y = top; y < baseY; ++y) {
    const int w = (y - top) * half / (baseY - top);
    // Snow takes the top quarter of the height plus up to two rows, by the remainder of cx + y.
    // For cx 560, top 230 and baseY 380 the quarter is 37 rows; row 267 still passes with
    // remainder 2, row 268 with remainder 0 does not.
    const bool snow = y < top + (baseY - top) / 4 + ((cx + y) % 3);
    FillBox(p, cx - w, y, w, 1, snow ? kWhite : Cube(2, 3, 4));
    FillBox(p, cx, y, w + 1, 1, snow ? Cube(4, 4, 5) : Cube(1, 2, 3));
  }
}

void TitleSky(DIBSECTION_DATA& p) {
  // The order is far to near. The mountains end at row 380, where the far hills' fill begins, and
  // hill ovals reach below row 448, so the grass has to come last to lie over them.
  SkyBands(p, kSky, kGroundY, kGroundY);
  Cloud(p, 40, 170, 22);
  Cloud(p, 470, 40, 16);
  Cloud(p, 500, 190, 20);
  Mountain(p, 90, 250, 150, 380);
  Mountain(p, 560, 230, 170, 380);
  constexpr int kFar[][2] = {{60, 150}, {300, 170}, {560, 160}};
  Hills(p, {Cube(2, 4, 2), Cube(1, 4, 2), Cube(1, 3, 2)}, 380, kFar, 3);
  constexpr int kNear[][2] = {{-20, 140}, {200, 110}, {450, 130}, {680, 150}};
  Hills(p, {Cube(2, 5, 1), Cube(1, 4, 1), Cube(0, 3, 1)}, 420, kNear, 4);
  for (int x = 0; x < kScreenWidth; x += kCell) GrassChip(p, x, kGroundY);
}

// A row's plate: dark, rimmed in ink, lit on the top and left, its corners
// left clear.
void MenuPlate(DIBSECTION_DATA& p, int y) {
  FillBox(p, 0, y, kPlateW, kPlateH, kPlateFill);
  Frame(p, 0, y, kPlateW, kPlateH, kInk);
  // The shaded edges start 3 dots in, so the lower left and upper right corners stay lit. The four
  // corner dots are cleared last because the frame has painted them.
  FillBox(p, 1, y + 1, kPlateW - 2, 2, Cube(2, 3, 5));
  FillBox(p, 1, y + 1, 2, kPlateH - 2, Cube(2, 3, 5));
  FillBox(p, 3, y + kPlateH - 3, kPlateW - 4, 2, Cube(0, 1, 3));
  FillBox(p, kPlateW - 3, y + 3, 2, kPlateH - 4, Cube(0, 1, 3));
  for (const int x : {0, kPlateW - 1})
    for (const int corner : {y, y + kPlateH - 1}) FillBox(p, x, corner, 1, 1, kClear);
}

DIBSECTION_DATA TitlePicture() {
  DIBSECTION_DATA p = MakeGamePicture(kScreenWidth, kScreenHeight);
  TitleSky(p);
  BigFigure(p, 56, kGroundY - 2 * kCell, [](DIBSECTION_DATA& c) { Walker(c, 0, 0, HueRamp(0), false); });
  BigFigure(p, 520, kGroundY - 2 * kCell, [](DIBSECTION_DATA& c) { Crawler(c, 0, 0, HueRamp(1), true); });
  const Lettering name{110, {Cube(5, 5, 3), kYellow, Cube(5, 3, 0)}, 3, 5, Cube(0, 0, 2), 5};
  WordInBox(p, 0, kNameY, kScreenWidth, kNameH + 2 * name.rim + name.shadow + 1, kGameName, name);
  return p;
}

// Row types 0-6 of the title menu.
constexpr std::string_view kModeCaptions[] = {"NEW GAME", "CONTINUE", "CHALLENGE", "FREE PLAY",
                                              "REPLAY",   "OPTIONS",  "QUIT"};

// A caption's place in kModeCaptions is its row type and fixes its strip, and the picture's height
// follows from the array's size.
DIBSECTION_DATA GameModePicture() {
  DIBSECTION_DATA p = MakeGamePicture(192, kCell * static_cast<int>(std::size(kModeCaptions)));
  const Lettering style{26, {kWhite, Cube(4, 5, 5), Cube(3, 4, 5)}, 2, 1, kInk, 1};
  // Every caption sits on the capitals' line, whatever its letters.
  const int top = (kCell - MeasureLettering("E", style).height) / 2;
  int y = 0;
  for (const std::string_view caption : kModeCaptions) {
    // The plate starts one dot into its strip and is two dots shorter, leaving a clear row above
    // and below: strip 2 starts at 64 and its plate covers rows 65 to 94.
    MenuPlate(p, y + 1);
    DrawLettering(p, 14, y + top, caption, style);
    y += kCell;
  }
  return p;
}

// ---- the world map ----

constexpr std::uint8_t kFoam = Cube(2, 4, 5);
constexpr Ramp kGrass = {Cube(2, 5, 1), Cube(1, 4, 1), Cube(0, 3, 0)};
constexpr Ramp kMapWood = {Cube(4, 3, 1), Cube(3, 2, 0), Cube(2, 1, 0)};

void GrassTile(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x, y, kCell, kCell, kGrass.mid);
  // The multipliers scatter eight tufts the same way on each run, and the remainder of 28 keeps a
  // tuft of 3 x 3 dots inside the cell. For i = 2 it lands at (30 % 28, 17 % 28) = (2, 17).
  for (int i = 0; i < 8; ++i) {
    const int tx = x + (i * 13 + 4) % 28, ty = y + (i * 7 + 3) % 28;
    FillBox(p, tx, ty, 1, 2, kGrass.shade);
    FillBox(p, tx + 2, ty + 1, 1, 2, kGrass.shade);
    FillBox(p, tx + 1, ty, 1, 1, kGrass.light);
  }
}

void SeaChip(DIBSECTION_DATA& p, int x, int y) {
  // Filling the whole cell here would hide the shore shading that MapBackPicture paints
  // underneath.
  FillBox(p, x + 4, y + 8, 7, 1, kFoam);
  FillBox(p, x + 6, y + 7, 3, 1, kWhite);
  FillBox(p, x + 19, y + 22, 7, 1, kFoam);
  FillBox(p, x + 21, y + 21, 3, 1, kWhite);
}

void RoadChip(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x, y, kCell, kCell, Cube(5, 4, 2));
  for (int i = 0; i < 6; ++i) {
    const int tx = x + (i * 11 + 5) % 27, ty = y + (i * 17 + 9) % 27;
    FillBox(p, tx, ty, 3, 2, Cube(4, 3, 1));
    FillBox(p, tx, ty, 1, 1, Cube(5, 5, 3));
  }
}

// A round tree: its crown lit on the upper left, its trunk below.
void Tree(DIBSECTION_DATA& p, int x, int y, int cx, int cy, int size) {
  // The scratch cell lets Outline work on the tree alone, apart from the grass already in p. The
  // trunk comes before the crown, which overlaps its top.
  DIBSECTION_DATA t = MakeGamePicture(kCell, kCell);
  ShadedBox(t, cx - 1, cy + size - 2, 3, 6, kMapWood);
  ShadedOval(t, cx, cy, size, size, {Cube(1, 4, 1), Cube(0, 3, 0), Cube(0, 2, 0)});
  FillBox(t, cx - size / 2, cy - size / 2, 2, 1, Cube(2, 5, 1));
  Outline(t, 0, 0, kCell, kCell);
  Stamp(t, p, x, y);
}

void ForestChip(DIBSECTION_DATA& p, int x, int y) {
  GrassTile(p, x, y);
  Tree(p, x, y, 22, 10, 7);
  Tree(p, x, y, 9, 15, 7);
  Tree(p, x, y, 22, 21, 6);
}

void MountainChip(DIBSECTION_DATA& p, int x, int y) {
  GrassTile(p, x, y);
  DIBSECTION_DATA m = MakeGamePicture(kCell, kCell);
  // The half width runs from 0 on the first row through 2 * 14 / 26 = 1 on the second to 14 on the
  // last, so the peak spans columns 2 to 29 and leaves room for an outline within the cell.
  for (int row = 0; row < 26; ++row) {
    const int w = (row + 1) * 14 / 26;
    const bool snow = row < 8 + (row % 2);
    FillBox(m, 16 - w, 3 + row, w, 1, snow ? kWhite : Cube(4, 3, 2));
    FillBox(m, 16, 3 + row, w, 1, snow ? Cube(4, 4, 5) : Cube(3, 2, 1));
  }
  Outline(m, 0, 0, kCell, kCell);
  Stamp(m, p, x, y);
}

void BridgeChip(DIBSECTION_DATA& p, int x, int y) {
  for (int i = 0; i < kCell; i += 4) ShadedBox(p, x + i, y + 8, 4, 16, kMapWood);
  FillBox(p, x, y + 5, kCell, 3, kMapWood.light);
  FillBox(p, x, y + 24, kCell, 3, kMapWood.shade);
  FillBox(p, x, y + 4, kCell, 1, kInk);
  FillBox(p, x, y + 27, kCell, 1, kInk);
}

// Sand, snow, rock and lava: a face strewn with marks, each lit on its top.
void PlainTile(DIBSECTION_DATA& p, int x, int y, std::uint8_t face, std::uint8_t mark, std::uint8_t glint) {
  FillBox(p, x, y, kCell, kCell, face);
  for (int i = 0; i < 6; ++i) {
    const int tx = x + (i * 9 + 2) % 29, ty = y + (i * 15 + 6) % 29;
    FillBox(p, tx, ty, 3, 2, mark);
    FillBox(p, tx + 1, ty + 2, 2, 1, mark);
    FillBox(p, tx, ty, 2, 1, glint);
  }
}

DIBSECTION_DATA MapChipPicture() {
  DIBSECTION_DATA p = MakeGamePicture(5 * kCell, 2 * kCell);
  // Five chips go in a row: chip 7 has column 2 and row 1, so it starts at (64, 32).
  const auto at = [](int chip) { return std::pair{chip % 5 * kCell, chip / 5 * kCell}; };
  using Chip = void (*)(DIBSECTION_DATA&, int, int);
  // The place in this array is the chip number, and the plain tiles follow from 6. LandCells tests
  // for 0 and 5, so moving the sea or the bridge here means changing that test too.
  const Chip drawn[] = {SeaChip, GrassTile, RoadChip, ForestChip, MountainChip, BridgeChip};
  for (int chip = 0; chip < static_cast<int>(std::size(drawn)); ++chip) {
    const auto [x, y] = at(chip);
    drawn[chip](p, x, y);
  }
  const struct {
    std::uint8_t face, mark, glint;
  } plain[] = {{Cube(5, 5, 3), Cube(4, 4, 2), Cube(5, 5, 4)},
               {Cube(5, 5, 5), Cube(4, 4, 5), Cube(5, 5, 5)},
               {Cube(2, 2, 2), Cube(1, 1, 1), Cube(3, 3, 3)},
               {Cube(5, 2, 0), Cube(5, 4, 0), Cube(5, 5, 3)}};
  for (int i = 0; i < static_cast<int>(std::size(plain)); ++i) {
    const auto [x, y] = at(static_cast<int>(std::size(drawn)) + i);
    PlainTile(p, x, y, plain[i].face, plain[i].mark, plain[i].glint);
  }
  return p;
}

// A round button on a white ring.
void StageIcon(DIBSECTION_DATA& p, int x, int y, const Ramp& face) {
  // The smaller oval leaves a ring 3 dots wide (11.5 - 8.5) of the larger one.
  ShadedOval(p, x + 16, y + 17, 11.5, 11.5, {kWhite, Cube(4, 4, 5), Cube(2, 2, 3)});
  ShadedOval(p, x + 16, y + 17, 8.5, 8.5, face);
  ShadedOval(p, x + 15, y + 16, 3, 3, {kWhite, kWhite, Cube(4, 4, 4)});
  Outline(p, x, y, kCell, kCell);
}

void LockIcon(DIBSECTION_DATA& p, int x, int y) {
  ShadedBox(p, x + 3, y + 6, 26, 24, kGreyRamp);
  for (int i = 8; i < 28; i += 6) FillBox(p, x + i, y + 7, 1, 22, kDark);
  for (int i = 9; i < 28; i += 6) FillBox(p, x + i, y + 7, 1, 22, Cube(4, 4, 4));
  // The small disc turns the large one into a ring, and the lock's body, painted from row 16,
  // hides the lower half to leave a shackle.
  Disc(p, x + 16, y + 15, 5, kInk);
  Disc(p, x + 16, y + 15, 3, Cube(2, 2, 2));
  ShadedBox(p, x + 10, y + 16, 12, 10, kGoldRamp);
  Frame(p, x + 10, y + 16, 12, 10, kInk);
  FillBox(p, x + 15, y + 19, 2, 4, kInk);
  Outline(p, x, y, kCell, kCell);
}

void CastleIcon(DIBSECTION_DATA& p, int x, int y) {
  const Ramp stone = RampOf(4, 4, 4);
  ShadedBox(p, x + 4, y + 14, 24, 17, stone);
  for (const int tx : {2, 13, 24}) {
    ShadedBox(p, x + tx, y + 8, 6, 8, stone);
    FillBox(p, x + tx + 2, y + 8, 2, 2, kClear);
  }
  ShadedBox(p, x + 13, y + 22, 6, 9, {Cube(2, 1, 0), Cube(1, 0, 0), Cube(1, 0, 0)}, true);
  FillBox(p, x + 16, y + 1, 1, 7, kDark);
  ShadedBox(p, x + 17, y + 1, 7, 4, RampOf(5, 1, 1));
  Outline(p, x, y, kCell, kCell);
}

void SignIcon(DIBSECTION_DATA& p, int x, int y) {
  ShadedBox(p, x + 15, y + 8, 3, 23, kMapWood);
  ShadedBox(p, x + 5, y + 6, 22, 8, kMapWood);
  ArrowRight(p, x + 27, y + 6, 8, kMapWood.mid);
  FillBox(p, x + 8, y + 9, 14, 1, kMapWood.shade);
  Outline(p, x, y, kCell, kCell);
}

void ClearedBadge(DIBSECTION_DATA& p, int x, int y) {
  Disc(p, x + 25, y + 7, 6.5, kInk);
  ShadedOval(p, x + 25, y + 7, 5.5, 5.5, RampOf(0, 4, 0));
  // The tick is made of columns 2 dots high: three step down from (21, 7) to (23, 9), then five
  // step up from (24, 8) to (28, 4).
  for (int i = 0; i < 3; ++i) FillBox(p, x + 21 + i, y + 7 + i, 1, 2, kWhite);
  for (int i = 0; i < 5; ++i) FillBox(p, x + 24 + i, y + 8 - i, 1, 2, kWhite);
}

void EventIcon(DIBSECTION_DATA& p, int x, int y, int row) {
  switch (row) {
    case kMapIconStage: StageIcon(p, x, y, RampOf(5, 1, 0)); return;
    case kMapIconLocked: LockIcon(p, x, y); return;
    case kMapIconCastle: CastleIcon(p, x, y); return;
    case kMapIconSign: SignIcon(p, x, y); return;
    default: StageIcon(p, x, y, HueRamp(row)); return;
  }
}

DIBSECTION_DATA MapEventPicture() {
  constexpr int kRows = 8;
  DIBSECTION_DATA p = MakeGamePicture(2 * kCell, kRows * kCell);
  for (int row = 0; row < kRows; ++row)
    for (int cleared = 0; cleared < 2; ++cleared) {
      EventIcon(p, cleared * kCell, row * kCell, row);
      // Gates and signposts lead to no stage: they always count as cleared.
      if (cleared && row != kMapIconLocked && row != kMapIconSign) ClearedBadge(p, kCell, row * kCell);
    }
  return p;
}

// Whether the default map's cell is land: anything but the sea and the
// bridge, under whose planks the sea runs on.
std::vector<bool> LandCells() {
  // The map's rows lie 1 << nPitchShift cells apart, while the result is packed at
  // kDefaultMapWidth cells a row, so the two need different indexes. A cell holds a terrain kind,
  // and that kind's record gives the chip.
  const cWorldMap map = DefaultWorldMap();
  std::vector<bool> land(static_cast<std::size_t>(kDefaultMapWidth) * kDefaultMapHeight);
  for (int y = 0; y < kDefaultMapHeight; ++y)
    for (int x = 0; x < kDefaultMapWidth; ++x) {
      const std::int32_t kind = map.CellAt(x + (y << map.nPitchShift));
      const std::int32_t chip = map.vecTerrainKinds.at(static_cast<std::size_t>(kind)).nChip;
      land[static_cast<std::size_t>(y * kDefaultMapWidth + x)] = chip != 0 && chip != 5;
    }
  return land;
}

// Distance from a dot to the nearest land, looked for in the cells around
// it; far when there is none that near.
double ShoreDistance(const std::vector<bool>& land, int px, int py) {
  // One cell around is enough for the callers: land two cells off is more than 32 dots away, and
  // they decide by 22 dots or less. The distance runs from the dot's centre to the land cell's
  // edge, 0 inside it: px 40 beside land in column 0 gives 40.5 - 32 = 8.5.
  constexpr double kFar = 99;
  double best = kFar;
  const int cx = px / kCell, cy = py / kCell;
  for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, kDefaultMapHeight - 1); ++y)
    for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, kDefaultMapWidth - 1); ++x) {
      if (!land[static_cast<std::size_t>(y * kDefaultMapWidth + x)]) continue;
      const double dx = std::max({x * kCell - (px + 0.5), 0.0, px + 0.5 - (x + 1) * kCell});
      const double dy = std::max({y * kCell - (py + 0.5), 0.0, py + 0.5 - (y + 1) * kCell});
      best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
  return best;
}

// The water by its distance from the shore: foam at the beach, shallows
// fading through dithered steps into the open sea.
std::uint8_t WaterAt(int x, int y, double shore) {
  // The sine shifts the band edges by up to 0.9 dot, so they waver instead of following the square
  // cells. In the dithered bands the level falls with distance: d 10.5 gives 2, d 12.5 gives 0.
  // Dots on land have shore 0 and take the first colour.
  const double d = shore + 0.9 * std::sin(x * 0.35 + y * 0.2);
  if (d < 2.5) return Cube(4, 5, 5);
  if (d < 5) return Cube(2, 4, 5);
  if (d < 9) return Cube(1, 3, 5);
  if (d < 13) return Dither(x, y, static_cast<int>((13 - d))) ? Cube(1, 3, 5) : Cube(0, 2, 4);
  if (d < 17) return Cube(0, 2, 4);
  if (d < 21) return Dither(x, y, static_cast<int>((21 - d))) ? Cube(0, 2, 4) : kMapSeaColour;
  return kMapSeaColour;
}

// The open sea's waves, staggered row by row: a crest lit on top, its
// trough below.
void Waves(DIBSECTION_DATA& p, const std::vector<bool>& land) {
  // Rows 6 and 38 start at column 0, rows 22 and 54 at column 24. The limit of 22 at the crest's
  // middle exceeds the last band's 21 plus the 0.9 of WaterAt's sine, so that point is plain open
  // sea.
  for (int y = 6; y < p.height; y += 16)
    for (int x = (y / 16) % 2 * 24; x < p.width; x += 48) {
      if (ShoreDistance(land, x + 5, y) < 22) continue;
      FillBox(p, x + 2, y - 1, 6, 1, Cube(1, 3, 5));
      FillBox(p, x, y, 10, 1, Cube(1, 2, 4));
      FillBox(p, x + 3, y + 1, 8, 1, Cube(0, 0, 2));
    }
}

DIBSECTION_DATA MapBackPicture() {
  DIBSECTION_DATA p = MakeGamePicture(kDefaultMapWidth * kCell, kDefaultMapHeight * kCell);
  const std::vector<bool> land = LandCells();
  // This pass colours every dot, so the waves have to follow it or they would be painted over. The
  // land cells are worked out once beforehand because the loop asks for 768 * 480 distances.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) FillBox(p, x, y, 1, 1, WaterAt(x, y, ShoreDistance(land, x, y)));
  Waves(p, land);
  return p;
}

}  // namespace

bool WriteDefaultMenuImages(const std::string& folder, std::string& error) {
  // An empty folder gives paths relative to the current directory.
  const std::string root = folder.empty() ? "" : folder + "\\";
  const struct {
    const char* path;
    DIBSECTION_DATA (*make)();
  } pictures[] = {
      {"bmp\\Title.bmp", TitlePicture},          {"bmp\\GameMode.bmp", GameModePicture},
      {"bmp\\WorldMapChip.bmp", MapChipPicture}, {"bmp\\WorldEvent.bmp", MapEventPicture},
      {"bmp\\WorldBack.bmp", MapBackPicture},
  };
  if (!CreateDirectoryTree(root + "bmp")) return error = "cannot create " + root + "bmp", false;
  // The table holds functions, so a picture is made just before it is written. The first failure
  // sets error and ends the loop, leaving the pictures already written in place.
  for (const auto& p : pictures)
    if (!WriteGamePicture(root + p.path, p.make())) return error = "cannot write " + root + p.path, false;
  return true;
}
