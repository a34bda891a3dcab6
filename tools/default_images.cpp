#include "tools/default_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/win/file_system.h"
#include "tools/default_pictures.h"
#include "tools/default_shapes.h"

namespace {

constexpr int kSheetRows = 15;  // pictures per column of the block, character, item and mark sheets
constexpr int kSheetColumns = 8;
constexpr int kCharaFrames = 20;  // frames per row of a character sheet
constexpr int kShotCell = 16;
constexpr int kShotRows = 30;
constexpr int kShotColumns = 8;

constexpr int kHalfOrder[][2] = {{1, 1}, {0, 0}, {1, 0}, {0, 1}};

// Half size: each dot of the result is the first visible dot of its 2 x 2
// square, so thin lines survive.
void CopyHalved(const DIBSECTION_DATA& from, DIBSECTION_DATA& to, int toX, int toY) {
  for (int y = 0; y < from.height / 2; ++y)
    for (int x = 0; x < from.width / 2; ++x)
      for (const auto& offset : kHalfOrder) {
        const std::uint8_t index = from.PixelIndex(2 * x + offset[0], 2 * y + offset[1]);
        if (index == kClear) continue;
        FillBox(to, toX + x, toY + y, 1, 1, index);
        break;
      }
}

// ---- blocks ----

struct ChipLook {
  Ramp face;
  bool bricks;
};
constexpr ChipLook kChipLooks[] = {
    {{Cube(5, 3, 2), Cube(4, 2, 1), Cube(3, 1, 0)}, true},
    {kGreyRamp, false},
    {RampOf(1, 2, 4), false},
    {RampOf(4, 4, 0), false},
    {RampOf(0, 3, 1), true},
    {RampOf(3, 1, 3), false},
    {RampOf(4, 4, 4), true},
    {kWoodRamp, false},
};
constexpr std::uint8_t kMortar = Cube(1, 0, 0);

// Bricks of 16 x 8, each row set half a brick from the last, so the chip
// tiles; mortar on each brick's bottom and right.
void BrickWall(DIBSECTION_DATA& p, int x, int y, const Ramp& face) {
  FillBox(p, x, y, kCell, kCell, kMortar);
  for (int row = 0; row < kCell / 8; ++row)
    for (int b = -1; b < 2; ++b) {
      const int bx = b * 16 + (row % 2) * 8;
      DIBSECTION_DATA brick = MakeGamePicture(15, 7);
      ShadedBox(brick, 0, 0, 15, 7, face);
      FillBox(brick, 3 + (row * 5 + b * 7 + 14) % 9, 3, 2, 1, face.shade);  // a chip in the face
      // The bricks cut by the chip's sides go on in the next chip.
      for (int dy = 0; dy < 7; ++dy)
        for (int dx = std::max(0, -bx); dx < std::min(15, kCell - bx); ++dx)
          FillBox(p, x + bx + dx, y + row * 8 + dy, 1, 1, brick.PixelIndex(dx, dy));
    }
}

// A block on its own: rimmed, bevelled two dots deep, with a sunken panel
// and rivets in its corners.
void PanelBlock(DIBSECTION_DATA& p, int x, int y, const Ramp& face) {
  FillBox(p, x, y, kCell, kCell, face.mid);
  FillBox(p, x + 1, y + 1, kCell - 2, 2, face.light);
  FillBox(p, x + 1, y + 1, 2, kCell - 2, face.light);
  FillBox(p, x + 3, y + kCell - 3, kCell - 4, 2, face.shade);
  FillBox(p, x + kCell - 3, y + 3, 2, kCell - 4, face.shade);
  Frame(p, x + 8, y + 8, 16, 16, face.shade);
  FillBox(p, x + 9, y + 23, 15, 1, face.light);
  FillBox(p, x + 23, y + 9, 1, 15, face.light);
  for (const int rx : {5, 25})
    for (const int ry : {5, 25}) {
      FillBox(p, x + rx, y + ry, 2, 2, face.shade);
      FillBox(p, x + rx, y + ry, 1, 1, face.light);
    }
  Frame(p, x, y, kCell, kCell, kInk);
}

void PlainChip(DIBSECTION_DATA& p, int x, int y, const ChipLook& look) {
  if (look.bricks)
    BrickWall(p, x, y, look.face);
  else
    PanelBlock(p, x, y, look.face);
}

// Picture n at x = (n / 15) * 32, y = (n % 15) * 32; picture 0 is no block.
DIBSECTION_DATA BlockSheet() {
  DIBSECTION_DATA p = MakeGamePicture(kSheetColumns * kCell, kSheetRows * kCell);
  for (int n = 1; n < kSheetColumns * kSheetRows; ++n) {
    const int x = n / kSheetRows * kCell, y = n % kSheetRows * kCell;
    if (n == 1)
      GrassChip(p, x, y);
    else if (n == 2)
      EarthChip(p, x, y);
    else
      PlainChip(p, x, y, kChipLooks[static_cast<std::size_t>(n - 3) % std::size(kChipLooks)]);
  }
  return p;
}

// ---- characters (facing left) ----

// Picture 0 is what a missing picture shows.
void UnknownFigure(DIBSECTION_DATA& p, int x, int y) {
  ShadedBox(p, x + 8, y + 8, 16, 23, kGreyRamp, true);
  OutlinedLetters(p, x + 11, y + 12, "?", 2, kWhite);
  Outline(p, x, y, kCell, kCell);
}

// The last row: a signpost, a board of written lines on a post.
constexpr int kSignpostRow = kSheetRows - 1;

void Signpost(DIBSECTION_DATA& p, int x, int y) {
  ShadedBox(p, x + 14, y + 18, 4, 13, kWoodRamp);
  ShadedBox(p, x + 4, y + 6, 24, 14, kWoodRamp, true);
  for (int line = 0; line < 3; ++line) FillBox(p, x + 8, y + 9 + 3 * line, line == 2 ? 10 : 16, 1, kWoodRamp.shade);
  FillBox(p, x + 10, y + 30, 12, 1, kWoodRamp.shade);  // the foot
  Outline(p, x, y, kCell, kCell);
}

// Row n: picture n in every frame, the odd frames in mid-step. Row 1 is the
// hero, row 2 the first enemy, the last row a signpost.
DIBSECTION_DATA CharacterSheet() {
  DIBSECTION_DATA p = MakeGamePicture(kCharaFrames * kCell, kSheetRows * kCell);
  for (int row = 0; row < kSheetRows; ++row)
    for (int frame = 0; frame < kCharaFrames; ++frame) {
      const int x = frame * kCell, y = row * kCell;
      const bool step = frame % 2 == 1;
      if (row == 0)
        UnknownFigure(p, x, y);
      else if (row == kSignpostRow)
        Signpost(p, x, y);
      else if (row % 2 == 1)
        Walker(p, x, y, HueRamp(row / 2), step);
      else
        Crawler(p, x, y, HueRamp(row / 2), step);
    }
  return p;
}

// ---- shots: 16 x 16 cells, 8 columns x 30 rows; column pairs are frames ----

DIBSECTION_DATA ShotSheet() {
  DIBSECTION_DATA p = MakeGamePicture(kShotColumns * kShotCell, kShotRows * kShotCell);
  for (int row = 0; row < kShotRows; ++row)
    for (int column = 0; column < kShotColumns; ++column) {
      const int left = column * kShotCell, top = row * kShotCell;
      const bool second = column % 2 == 1;
      const Ramp ramp = HueRamp(row + column / 2);
      ShadedOval(p, left + 8.0, top + 8.0, second ? 4.5 : 5.5, second ? 4.5 : 5.5, ramp);
      FillBox(p, left + (second ? 6 : 5), top + (second ? 6 : 5), 2, 1, kWhite);
      Outline(p, left, top, kShotCell, kShotCell);
    }
  return p;
}

// ---- items: 32 x 32, two frames ----

// A spinning coin: face on, then turned half away.
void Coin(DIBSECTION_DATA& p, int x, int y, int frame) {
  const double rx = frame == 0 ? 10.5 : 5.5;
  ShadedOval(p, x + 16, y + 16, rx, 12, {kGoldRamp.mid, kGoldRamp.shade, kGoldRamp.shade});
  ShadedOval(p, x + 15.5, y + 15.5, rx - 1.5, 10.5, kGoldRamp);
  FillBox(p, x + 15, y + 10, 2, 12, kGoldRamp.shade);
  FillBox(p, x + 15, y + 10, 1, 12, kGoldRamp.light);
  FillBox(p, x + 16 - static_cast<int>(rx) + 3, y + 9, 2, 4, kWhite);
  Outline(p, x, y, kCell, kCell);
}

// The goal: a pennant on a pole, waving between the frames.
void GoalFlag(DIBSECTION_DATA& p, int x, int y, int frame) {
  ShadedBox(p, x + 8, y + 5, 3, 26, kGreyRamp);
  ShadedOval(p, x + 9.5, y + 4, 3, 3, kGoldRamp);
  constexpr Ramp cloth = RampOf(5, 1, 1);
  for (int c = 0; c < 17; ++c) {
    const int wave = static_cast<int>(std::lround(1.6 * std::sin((c + frame * 4) * 0.45)));
    const int top = y + 7 + wave + c / 4, h = 12 - c / 2;
    FillBox(p, x + 11 + c, top, 1, h, cloth.mid);
    FillBox(p, x + 11 + c, top, 1, 2, cloth.light);
    FillBox(p, x + 11 + c, top + h - 2, 1, 2, cloth.shade);
  }
  ShadedOval(p, x + 16, y + 13 + (frame == 0 ? 0 : 1), 2.5, 2.5, {kWhite, kWhite, Cube(4, 4, 4)});
  Outline(p, x, y, kCell, kCell);
}

void Heart(DIBSECTION_DATA& p, int x, int y, int frame) {
  const double grow = frame == 0 ? 0 : 1;
  constexpr Ramp red = RampOf(5, 1, 1);
  for (int row = 0; row < 12; ++row)
    FillBox(p, x + 5 + row, y + 14 + row, 22 - 2 * row, 1, row > 6 ? red.shade : red.mid);
  ShadedOval(p, x + 11, y + 12, 6 + grow, 6 + grow, red);
  ShadedOval(p, x + 21, y + 12, 6 + grow, 6 + grow, red);
  FillBox(p, x + 8, y + 9, 3, 2, kWhite);
  Outline(p, x, y, kCell, kCell);
}

// A cut gem: the facets facing the light lit, the others in shade.
void Gem(DIBSECTION_DATA& p, int x, int y, int n, int frame) {
  const Ramp ramp = HueRamp(n);
  for (int row = -10; row <= 10; ++row) {
    const int half = 10 - std::abs(row);
    FillBox(p, x + 16 - half, y + 16 + row, half, 1, row < 0 ? ramp.light : ramp.mid);
    FillBox(p, x + 16, y + 16 + row, half + 1, 1, row < 0 ? ramp.mid : ramp.shade);
  }
  FillBox(p, x + 11, y + 12, 3, 2, kWhite);
  if (frame == 1) {
    FillBox(p, x + 19, y + 18, 1, 3, kWhite);
    FillBox(p, x + 18, y + 19, 3, 1, kWhite);
  }
  Outline(p, x, y, kCell, kCell);
}

// An extra life: a green ball marked "1UP", bobbing between the frames.
void ExtraLife(DIBSECTION_DATA& p, int x, int y, int frame) {
  const int bob = frame == 0 ? 0 : 1;
  ShadedOval(p, x + 16, y + 15 + bob, 12, 12, RampOf(1, 5, 1));
  FillBox(p, x + 9, y + 7 + bob, 4, 2, kWhite);
  OutlinedLetters(p, x + 16 - LettersWidth("1UP", 1) / 2, y + 12 + bob, "1UP", 1, kWhite);
  Outline(p, x, y, kCell, kCell);
}

// Item 1 a coin, 2 the goal flag, 3 a heart, 7 an extra life, the others
// gems.
void Item(DIBSECTION_DATA& p, int x, int y, int n, int frame) {
  switch (n) {
    case 0: return;
    case 1: Coin(p, x, y, frame); return;
    case 2: GoalFlag(p, x, y, frame); return;
    case 3: Heart(p, x, y, frame); return;
    case kExtraLifePicture: ExtraLife(p, x, y, frame); return;
    default: Gem(p, x, y, n, frame); return;
  }
}

// Item n at x = (n / 15) * 64 (+32 for frame 1), y = (n % 15) * 32.
DIBSECTION_DATA ItemSheet() {
  DIBSECTION_DATA p = MakeGamePicture(kSheetColumns * 2 * kCell, kSheetRows * kCell);
  for (int n = 0; n < kSheetColumns * kSheetRows; ++n)
    for (int frame = 0; frame < 2; ++frame)
      Item(p, n / kSheetRows * 2 * kCell + frame * kCell, n % kSheetRows * kCell, n, frame);
  return p;
}

// The same at 16 x 16: x = (n / 15) * 32 (+16 for frame 1), y = (n % 15) * 16.
DIBSECTION_DATA SmallItemSheet() {
  constexpr int kSmall = kCell / 2;
  DIBSECTION_DATA p = MakeGamePicture(kSheetColumns * 2 * kSmall, kSheetRows * kSmall);
  for (int n = 0; n < kSheetColumns * kSheetRows; ++n)
    for (int frame = 0; frame < 2; ++frame) {
      DIBSECTION_DATA big = MakeGamePicture(kCell, kCell);
      Item(big, 0, 0, n, frame);
      CopyHalved(big, p, n / kSheetRows * 2 * kSmall + frame * kSmall, n % kSheetRows * kSmall);
    }
  return p;
}

// ---- marks: mark c at x = (c / 15) * 32, y = (c % 15) * 32, a numbered tag ----

DIBSECTION_DATA MarkSheet() {
  DIBSECTION_DATA p = MakeGamePicture(kSheetColumns * kCell, kSheetRows * kCell);
  for (int c = 0; c < kSheetColumns * kSheetRows; ++c) {
    const std::string number = std::to_string(c);
    const int w = LettersWidth(number, 1) + 4;
    const int x = c / kSheetRows * kCell + kCell - w, y = c % kSheetRows * kCell;
    ShadedBox(p, x, y, w, 11, RampOf(5, 0, 0));
    Frame(p, x, y, w, 11, kInk);
    DrawLetters(p, x + 2, y + 2, number, 1, kWhite);
  }
  return p;
}

// ---- screen pictures ----

// The box behind text windows, taken from its top-left corner: plain navy
// where windows of text take it; the screens it fills whole see the navy
// darken lower down through dithered steps into a night with stars over
// hills.
constexpr int kWindowPlain = 200;

void NightStars(DIBSECTION_DATA& p) {
  std::uint32_t seed = 12345;  // a fixed scatter: the same sky in every run
  const auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < 48; ++i) {
    const int x = next(640), y = kWindowPlain + 8 + next(200);
    if (i % 5 == 0) {
      FillBox(p, x - 1, y, 3, 1, Cube(1, 2, 4));
      FillBox(p, x, y - 1, 1, 3, Cube(1, 2, 4));
      FillBox(p, x, y, 1, 1, kWhite);
    } else {
      FillBox(p, x, y, 1, 1, i % 2 ? Cube(1, 2, 4) : Cube(0, 1, 3));
    }
  }
}

void NightHills(DIBSECTION_DATA& p) {
  for (int x = 0; x < 640; ++x) {
    const double wave = 26 * std::sin(x * 0.012) + 12 * std::sin(x * 0.031 + 1.3);
    const int top = 436 + static_cast<int>(std::lround(wave));
    FillBox(p, x, top, 1, 480 - top, Cube(0, 0, 1));
    FillBox(p, x, top, 1, 1, Cube(0, 1, 3));
  }
}

DIBSECTION_DATA WindowPicture() {
  constexpr int kOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  DIBSECTION_DATA p = MakeGamePicture(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int depth = y < kWindowPlain ? 0 : (y - kWindowPlain) * 16 / (480 - kWindowPlain);
      FillBox(p, x, y, 1, 1, kOrder[y % 4][x % 4] < depth ? Cube(0, 0, 1) : Cube(0, 0, 2));
    }
  NightStars(p);
  NightHills(p);
  return p;
}

// A band lit along its top: a bright edge, two blues and a dark foot.
DIBSECTION_DATA StatusBarPicture() {
  DIBSECTION_DATA p = MakeGamePicture(640, 20);
  FillBox(p, 0, 0, 640, 1, Cube(2, 3, 5));
  FillBox(p, 0, 1, 640, 1, Cube(1, 2, 4));
  FillBox(p, 0, 2, 640, 8, Cube(0, 1, 3));
  FillBox(p, 0, 10, 640, 8, Cube(0, 0, 2));
  for (int x = 0; x < 640; x += 2) FillBox(p, x + (x / 2) % 2, 9, 1, 1, Cube(0, 0, 2));  // a dithered seam
  FillBox(p, 0, 18, 640, 1, Cube(0, 0, 1));
  FillBox(p, 0, 19, 640, 1, kInk);
  return p;
}

// 16 x 16 icons of the status bar and the menus.
void LetterIcon(DIBSECTION_DATA& p, int x, int y, const Ramp& back, std::string_view letter) {
  ShadedOval(p, x + 8, y + 8, 7, 7, back);
  Outline(p, x, y, 16, 16);
  DrawLetters(p, x + 6, y + 5, letter, 1, kWhite);
}

void HeroHead(DIBSECTION_DATA& p, int x, int y) {
  ShadedOval(p, x + 8, y + 9, 5.5, 5.5, kSkinRamp);
  ShadedBox(p, x + 3, y + 2, 11, 5, HueRamp(0), true);
  FillBox(p, x + 1, y + 6, 7, 1, HueRamp(0).shade);
  FillBox(p, x + 4, y + 8, 2, 3, kInk);
  Outline(p, x, y, 16, 16);
}

// A 50 x 16 gauge: its frame, or a fill of the colour with the same rim.
void Gauge(DIBSECTION_DATA& p, int x, int y, const Ramp& inside) {
  FillBox(p, x, y, 50, 16, inside.mid);
  FillBox(p, x + 1, y + 1, 48, 4, inside.light);
  FillBox(p, x + 1, y + 11, 48, 4, inside.shade);
  Frame(p, x, y, 50, 16, kInk);
  FillBox(p, x + 2, y + 2, 46, 1, inside.light == inside.mid ? inside.mid : kWhite);
}

constexpr Ramp kEmptyGauge = {Cube(1, 1, 1), Cube(1, 1, 1), Cube(0, 0, 0)};

// A cursor: an arrow lit on its upper edge, in shade below.
void Cursor(DIBSECTION_DATA& p, int x, int y, int height) {
  const int half = height / 2;
  for (int row = 0; row <= 2 * half; ++row) {
    const int length = half - std::abs(row - half) + 1;
    FillBox(p, x, y + row, length, 1, row <= half ? kYellow : kGoldRamp.mid);
    FillBox(p, x + length - 1, y + row, 1, 1, row < half ? Cube(5, 5, 3) : kGoldRamp.shade);
  }
}

// The accessory image's cells (menus, map, status bar, gauges).
DIBSECTION_DATA AccessoryPicture() {
  DIBSECTION_DATA p = MakeGamePicture(128, 176);
  Cursor(p, 8, 5, 22);  // list cursor (0, 0) 32 x 32
  Outline(p, 0, 0, 32, 32);
  Cursor(p, 67, 3, 10);  // menu cursor (64, 0) 16 x 16
  Outline(p, 64, 0, 16, 16);
  ShadedBox(p, 84, 4, 8, 8, {kWhite, Cube(4, 4, 5), Cube(2, 2, 4)});  // slot marker (80, 0)
  Outline(p, 80, 0, 16, 16);
  ShadedOval(p, 112, 16, 13, 13, RampOf(0, 3, 0));  // cleared mark (96, 0) 32 x 32
  Outline(p, 96, 0, 32, 32);
  OutlinedLetters(p, 102, 9, "OK", 2, kWhite);
  LetterIcon(p, 0, 32, kGoldRamp, "T");         // total score
  LetterIcon(p, 16, 32, kGoldRamp, "S");        // score
  LetterIcon(p, 32, 32, RampOf(5, 1, 1), "H");  // HP
  LetterIcon(p, 48, 32, RampOf(0, 2, 5), "P");  // SP
  HeroHead(p, 64, 32);                          // lives
  HeroHead(p, 0, 48);                           // lives on the map
  ArrowRight(p, 19, 50, 12, kRed);              // ranking row (16, 48)
  Outline(p, 16, 48, 16, 16);
  const int walkerCells[][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};
  for (const auto& cell : walkerCells)
    for (int frame = 0; frame < 2; ++frame) Walker(p, cell[0] + frame * kCell, cell[1], HueRamp(0), frame == 1);
  Gauge(p, 0, 128, kEmptyGauge);
  Gauge(p, 64, 128, kEmptyGauge);
  Gauge(p, 0, 144, RampOf(0, 4, 1));   // HP fill
  Gauge(p, 64, 144, RampOf(1, 3, 5));  // SP fill
  Gauge(p, 0, 160, RampOf(5, 1, 0));   // fills below the warning threshold
  Gauge(p, 64, 160, RampOf(5, 3, 0));
  return p;
}

// The picture font: 'a'..'z' in 16 x 16 cells, drawn as the letters.
DIBSECTION_DATA SymbolPicture() {
  DIBSECTION_DATA p = MakeGamePicture(26 * 16, 16);
  const Lettering style{16, {kWhite, kWhite, Cube(3, 4, 5)}, 1, 0};
  for (char c = 'a'; c <= 'z'; ++c) WordInBox(p, (c - 'a') * 16, 0, 16, 16, std::string(1, c), style);
  return p;
}

// Banners, result and game-over words and the two digit strips.
DIBSECTION_DATA WordPicture() {
  DIBSECTION_DATA p = MakeGamePicture(320, 192);
  const Ramp gold = {Cube(5, 5, 3), kYellow, Cube(5, 3, 0)};
  const Ramp white = {kWhite, Cube(4, 5, 5), Cube(3, 4, 5)};
  WordInBox(p, 0, 0, 128, 32, "STAGE", {30, gold, 2, 1, kInk, 1});
  WordInBox(p, 160, 0, 80, 32, "START", {30, white, 2, 1, kInk, 1});
  WordInBox(p, 0, 32, 128, 32, "REPLAY", {30, {Cube(4, 5, 5), Cube(0, 5, 5), Cube(0, 3, 4)}, 2, 1, kInk, 1});
  WordInBox(p, 0, 64, 128, 32, "CLEAR!", {30, gold, 2, 1, kInk, 1});
  WordInBox(p, 0, 96, 144, 32, "GAME OVER", {30, {Cube(5, 4, 2), Cube(5, 1, 0), Cube(3, 0, 0)}, 2, 1, kInk, 1});
  for (int d = 0; d < 10; ++d) {
    WordInBox(p, 32 * d, 128, 32, 32, std::to_string(d), {30, gold, 2, 1, kInk, 1});   // stage number
    WordInBox(p, 32 * d, 160, 32, 32, std::to_string(d), {30, white, 2, 1, kInk, 1});  // time
  }
  return p;
}

// The further character sheets an author may add: one row of a walker in
// the sheet's own hue, so that each is there and small.
DIBSECTION_DATA ExtraCharacterSheet(int sheet) {
  DIBSECTION_DATA p = MakeGamePicture(kCharaFrames * kCell, kCell);
  for (int frame = 0; frame < kCharaFrames; ++frame)
    Walker(p, frame * kCell, 0, HueRamp(kSheetRows + sheet), frame % 2 == 1);
  return p;
}
constexpr int kExtraCharacterSheets[] = {2, 3, 4, 5, 6, 7, 8};

}  // namespace

bool WriteDefaultPlayImages(const std::string& folder, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  const struct {
    const char* path;
    DIBSECTION_DATA (*make)();
  } pictures[] = {
      {"bmp\\Block.bmp", BlockSheet},
      {"bmp\\Character1.bmp", CharacterSheet},
      {"bmp\\Shot.bmp", ShotSheet},
      {"bmp\\Item.bmp", ItemSheet},
      {"bmp\\Item_Mini.bmp", SmallItemSheet},
      {"bmp\\Mark.bmp", MarkSheet},
      {"bmp\\Window.bmp", WindowPicture},
      {"bmp\\StatusWindow.bmp", StatusBarPicture},
      {"bmp\\Accessory.bmp", AccessoryPicture},
      {"bmp\\Symbol.bmp", SymbolPicture},
      {"bmp\\Word.bmp", WordPicture},
  };
  if (!CreateDirectoryTree(root + "bmp")) return error = "cannot create " + root + "bmp", false;
  for (const auto& p : pictures)
    if (!WriteGamePicture(root + p.path, p.make())) return error = "cannot write " + root + p.path, false;
  for (const int sheet : kExtraCharacterSheets) {
    const std::string path = root + "bmp\\Character" + std::to_string(sheet) + ".bmp";
    if (!WriteGamePicture(path, ExtraCharacterSheet(sheet))) return error = "cannot write " + path, false;
  }
  return true;
}
