#include "tools/default_images.h"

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
  std::uint8_t face, light, shade;
  bool bricks;
};
constexpr ChipLook kChipLooks[] = {
    {Cube(4, 2, 1), Cube(5, 3, 2), Cube(2, 1, 0), true},   {Cube(3, 3, 3), Cube(4, 4, 4), Cube(1, 1, 1), false},
    {Cube(1, 2, 4), Cube(2, 3, 5), Cube(0, 0, 2), false},  {Cube(4, 4, 0), Cube(5, 5, 2), Cube(2, 2, 0), false},
    {Cube(0, 3, 1), Cube(1, 4, 2), Cube(0, 1, 0), true},   {Cube(3, 1, 3), Cube(4, 2, 4), Cube(1, 0, 1), false},
    {Cube(4, 4, 4), Cube(5, 5, 5), Cube(2, 2, 2), true},   {Cube(2, 1, 0), Cube(3, 2, 1), Cube(1, 0, 0), false},
};

// Other chips: a bevelled block, some of them laid in bricks.
void PlainChip(DIBSECTION_DATA& p, int x, int y, const ChipLook& look) {
  FillBox(p, x, y, kCell, kCell, look.face);
  FillBox(p, x, y, kCell, 2, look.light);
  FillBox(p, x, y, 2, kCell, look.light);
  FillBox(p, x, y + kCell - 2, kCell, 2, look.shade);
  FillBox(p, x + kCell - 2, y, 2, kCell, look.shade);
  if (!look.bricks) return;
  FillBox(p, x + 2, y + 15, kCell - 4, 2, look.shade);
  FillBox(p, x + 15, y + 2, 2, 13, look.shade);
  FillBox(p, x + 7, y + 17, 2, 13, look.shade);
  FillBox(p, x + 23, y + 17, 2, 13, look.shade);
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
  FillBox(p, x + 8, y + 8, 16, 24, Cube(3, 3, 3));
  Frame(p, x + 8, y + 8, 16, 24, kDark);
  OutlinedLetters(p, x + 11, y + 13, "?", 2, kWhite);
}

// Row n: picture n in every frame, the odd frames in mid-step. Row 1 is the
// hero, row 2 the first enemy.
DIBSECTION_DATA CharacterSheet() {
  DIBSECTION_DATA p = MakeGamePicture(kCharaFrames * kCell, kSheetRows * kCell);
  for (int row = 0; row < kSheetRows; ++row)
    for (int frame = 0; frame < kCharaFrames; ++frame) {
      const int x = frame * kCell, y = row * kCell;
      const bool step = frame % 2 == 1;
      if (row == 0)
        UnknownFigure(p, x, y);
      else if (row % 2 == 1)
        Walker(p, x, y, Hue(row / 2), step);
      else
        Crawler(p, x, y, Hue(row / 2), step);
    }
  return p;
}

// ---- shots: 16 x 16 cells, 8 columns x 30 rows; column pairs are frames ----

DIBSECTION_DATA ShotSheet() {
  DIBSECTION_DATA p = MakeGamePicture(kShotColumns * kShotCell, kShotRows * kShotCell);
  for (int row = 0; row < kShotRows; ++row)
    for (int column = 0; column < kShotColumns; ++column) {
      const double x = column * kShotCell + 8.0, y = row * kShotCell + 8.0;
      const bool second = column % 2 == 1;
      Disc(p, x, y, second ? 4.5 : 5.5, Hue(row + column / 2));
      Disc(p, x - 1, y - 1, second ? 2.5 : 2, kWhite);
    }
  return p;
}

// ---- items: 32 x 32, two frames ----

void Coin(DIBSECTION_DATA& p, int x, int y, int frame) {
  const double rx = frame == 0 ? 11 : 5;
  Oval(p, x + 16, y + 16, rx, 11, kGold);
  Oval(p, x + 16, y + 16, rx - 2, 9, kYellow);
  FillBox(p, x + 15, y + 10, 2, 12, kGold);
  FillBox(p, x + 12, y + 9, 2, 3, kWhite);
}

void GoalFlag(DIBSECTION_DATA& p, int x, int y, int frame) {
  FillBox(p, x + 9, y + 5, 3, 27, Cube(4, 4, 4));
  Disc(p, x + 10.5, y + 4, 2.5, kYellow);
  const int lift = frame == 0 ? 0 : 2;
  FillBox(p, x + 12, y + 6 + lift, 15, 11, Cube(5, 0, 0));
  FillBox(p, x + 12, y + 10 + lift, 15, 3, kWhite);
}

void Heart(DIBSECTION_DATA& p, int x, int y, int frame) {
  const double grow = frame == 0 ? 0 : 1;
  Disc(p, x + 11, y + 12, 6 + grow, kRed);
  Disc(p, x + 21, y + 12, 6 + grow, kRed);
  for (int row = 0; row < 12; ++row) FillBox(p, x + 5 + row, y + 14 + row, 22 - 2 * row, 1, kRed);
  FillBox(p, x + 9, y + 9, 2, 2, kWhite);
}

void Gem(DIBSECTION_DATA& p, int x, int y, int n, int frame) {
  for (int row = -10; row <= 10; ++row) {
    const int half = 10 - std::abs(row);
    FillBox(p, x + 16 - half, y + 16 + row, 2 * half + 1, 1, Hue(n));
  }
  FillBox(p, x + 12, y + 11, 3, 3, kWhite);
  if (frame == 1) FillBox(p, x + 20, y + 18, 2, 2, kWhite);
}

// Item 1 a coin, 2 the goal flag, 3 a heart, the others gems.
void Item(DIBSECTION_DATA& p, int x, int y, int n, int frame) {
  switch (n) {
    case 0: return;
    case 1: Coin(p, x, y, frame); return;
    case 2: GoalFlag(p, x, y, frame); return;
    case 3: Heart(p, x, y, frame); return;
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
    FillBox(p, x, y, w, 11, Cube(5, 0, 0));
    Frame(p, x, y, w, 11, kBlack);
    DrawLetters(p, x + 2, y + 2, number, 1, kWhite);
  }
  return p;
}

// ---- screen pictures ----

// The box behind text windows, taken from its top-left corner.
DIBSECTION_DATA WindowPicture() {
  DIBSECTION_DATA p = MakeGamePicture(640, 480);
  FillBox(p, 0, 0, 640, 480, Cube(0, 0, 2));
  return p;
}

DIBSECTION_DATA StatusBarPicture() {
  DIBSECTION_DATA p = MakeGamePicture(640, 20);
  FillBox(p, 0, 0, 640, 19, Cube(0, 0, 1));
  FillBox(p, 0, 19, 640, 1, Cube(1, 2, 4));
  return p;
}

// 16 x 16 icons of the status bar and the menus.
void LetterIcon(DIBSECTION_DATA& p, int x, int y, std::uint8_t back, std::string_view letter) {
  Disc(p, x + 8, y + 8, 7.5, kBlack);
  Disc(p, x + 8, y + 8, 6.5, back);
  DrawLetters(p, x + 6, y + 5, letter, 1, kWhite);
}

void HeroHead(DIBSECTION_DATA& p, int x, int y) {
  Disc(p, x + 8, y + 9, 6, kSkin);
  FillBox(p, x + 2, y + 2, 12, 4, kBrown);
  FillBox(p, x + 4, y + 8, 2, 2, kBlack);
}

// A 50 x 16 gauge: its frame, or a fill of the colour with the same rim.
void Gauge(DIBSECTION_DATA& p, int x, int y, std::uint8_t inside) {
  FillBox(p, x, y, 50, 16, inside);
  Frame(p, x, y, 50, 16, kWhite);
  FillBox(p, x + 1, y + 13, 48, 2, kDark);
}

// The accessory image's cells (menus, map, status bar, gauges).
DIBSECTION_DATA AccessoryPicture() {
  DIBSECTION_DATA p = MakeGamePicture(128, 176);
  ArrowRight(p, 7, 4, 24, kBlack);
  ArrowRight(p, 8, 6, 20, kYellow);           // list cursor (0, 0) 32 x 32
  ArrowRight(p, 67, 2, 12, kBlack);
  ArrowRight(p, 68, 3, 10, kYellow);          // menu cursor (64, 0) 16 x 16
  FillBox(p, 84, 4, 8, 8, kWhite);            // slot marker (80, 0)
  Frame(p, 84, 4, 8, 8, kBlack);
  Disc(p, 112, 16, 13, Cube(0, 3, 0));        // cleared mark (96, 0) 32 x 32
  OutlinedLetters(p, 102, 9, "OK", 2, kWhite);
  LetterIcon(p, 0, 32, kGold, "T");           // total score
  LetterIcon(p, 16, 32, kGold, "S");          // score
  LetterIcon(p, 32, 32, kRed, "H");           // HP
  LetterIcon(p, 48, 32, Cube(0, 2, 5), "P");  // SP
  HeroHead(p, 64, 32);                        // lives
  HeroHead(p, 0, 48);                         // lives on the map
  ArrowRight(p, 19, 50, 12, kRed);            // ranking row (16, 48)
  const int walkerCells[][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};
  for (const auto& cell : walkerCells)
    for (int frame = 0; frame < 2; ++frame) Walker(p, cell[0] + frame * kCell, cell[1], Hue(0), frame == 1);
  Gauge(p, 0, 128, kDark);
  Gauge(p, 64, 128, kDark);
  Gauge(p, 0, 144, Cube(0, 5, 1));   // HP fill
  Gauge(p, 64, 144, Cube(1, 3, 5));  // SP fill
  Gauge(p, 0, 160, Cube(5, 1, 0));   // fills below the warning threshold
  Gauge(p, 64, 160, Cube(5, 3, 0));
  return p;
}

// The picture font: 'a'..'z' in 16 x 16 cells, drawn as the letters.
DIBSECTION_DATA SymbolPicture() {
  DIBSECTION_DATA p = MakeGamePicture(26 * 16, 16);
  for (char c = 'a'; c <= 'z'; ++c) OutlinedLetters(p, (c - 'a') * 16 + 3, 1, std::string(1, c), 2, kWhite);
  return p;
}

// Banners, result and game-over words and the two digit strips.
DIBSECTION_DATA WordPicture() {
  DIBSECTION_DATA p = MakeGamePicture(320, 192);
  WordInBox(p, 0, 0, 128, 32, "STAGE", kYellow);
  WordInBox(p, 160, 0, 80, 32, "START", kWhite);
  WordInBox(p, 0, 32, 128, 32, "REPLAY", Cube(0, 5, 5));
  WordInBox(p, 0, 64, 128, 32, "CLEAR!", kYellow);
  WordInBox(p, 0, 96, 144, 32, "GAME OVER", Cube(5, 1, 0));
  for (int d = 0; d < 10; ++d) {
    WordInBox(p, 32 * d, 128, 32, 32, std::to_string(d), Cube(5, 4, 0));  // stage number
    WordInBox(p, 32 * d, 160, 32, 32, std::to_string(d), kWhite);         // time
  }
  return p;
}

}  // namespace

bool WriteDefaultPlayImages(const std::string& folder, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  const struct {
    const char* path;
    DIBSECTION_DATA (*make)();
  } pictures[] = {
      {"bmp\\Block.bmp", BlockSheet},         {"bmp\\Character1.bmp", CharacterSheet},
      {"bmp\\Shot.bmp", ShotSheet},           {"bmp\\Item.bmp", ItemSheet},
      {"bmp\\Item_Mini.bmp", SmallItemSheet}, {"bmp\\Mark.bmp", MarkSheet},
      {"bmp\\Window.bmp", WindowPicture},     {"bmp\\StatusWindow.bmp", StatusBarPicture},
      {"bmp\\Accessory.bmp", AccessoryPicture},
      {"bmp\\Symbol.bmp", SymbolPicture},     {"bmp\\Word.bmp", WordPicture},
  };
  if (!CreateDirectoryTree(root + "bmp")) return error = "cannot create " + root + "bmp", false;
  for (const auto& p : pictures)
    if (!WriteGamePicture(root + p.path, p.make())) return error = "cannot write " + root + p.path, false;
  return true;
}
