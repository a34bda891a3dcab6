#include "tools/default_menu_images.h"

#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/win/file_system.h"
#include "tools/default_shapes.h"
#include "tools/default_world_map.h"

namespace {

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

// Twice the size, dot for dot.
void CopyDoubled(const DIBSECTION_DATA& from, DIBSECTION_DATA& to, int toX, int toY) {
  for (int y = 0; y < from.height; ++y)
    for (int x = 0; x < from.width; ++x)
      if (const std::uint8_t index = from.PixelIndex(x, y); index != kClear)
        FillBox(to, toX + 2 * x, toY + 2 * y, 2, 2, index);
}

template <class Figure>
void BigFigure(DIBSECTION_DATA& p, int x, int y, Figure figure) {
  DIBSECTION_DATA cell = MakeGamePicture(kCell, kCell);
  figure(cell);
  CopyDoubled(cell, p, x, y);
}

// ---- the title ----

constexpr std::string_view kGameName = "LUMENFOLD";
constexpr int kNameScale = 10;
constexpr int kNameY = 72;
constexpr int kGroundY = 448;
// The title menu's window stands at (192, 240), 224 x 226 with all seven rows.
constexpr int kPanelX = 176, kPanelY = 232, kPanelW = 256, kPanelH = 240;

void TitleSky(DIBSECTION_DATA& p) {
  constexpr std::uint8_t kSky[] = {Cube(0, 1, 4), Cube(1, 2, 5), Cube(1, 3, 5), Cube(2, 4, 5), Cube(3, 5, 5)};
  constexpr int kBand = 90;
  for (std::size_t band = 0; band < std::size(kSky); ++band)
    FillBox(p, 0, static_cast<int>(band) * kBand, kScreenW, kBand, kSky[band]);
  Peak(p, -40, 300, 280, 148, Cube(1, 3, 2));
  Peak(p, 400, 280, 300, 168, Cube(1, 3, 2));
  for (int x = 0; x < kScreenW; x += kCell) GrassChip(p, x, kGroundY);
}

DIBSECTION_DATA TitlePicture() {
  DIBSECTION_DATA p = MakeGamePicture(kScreenW, kScreenH);
  TitleSky(p);
  FillBox(p, kPanelX, kPanelY, kPanelW, kPanelH, Cube(0, 0, 1));
  Frame(p, kPanelX, kPanelY, kPanelW, kPanelH, Cube(1, 2, 4));
  Frame(p, kPanelX + 1, kPanelY + 1, kPanelW - 2, kPanelH - 2, Cube(1, 2, 4));
  BigFigure(p, 56, kGroundY - 2 * kCell, [](DIBSECTION_DATA& c) { Walker(c, 0, 0, Hue(0), false); });
  BigFigure(p, 520, kGroundY - 2 * kCell, [](DIBSECTION_DATA& c) { Crawler(c, 0, 0, Hue(1), true); });
  const int x = (kScreenW - LettersWidth(kGameName, kNameScale)) / 2;
  DrawLetters(p, x + 6, kNameY + 6, kGameName, kNameScale, Cube(0, 0, 1));
  OutlinedLetters(p, x, kNameY, kGameName, kNameScale, kYellow, 3);
  return p;
}

// Row types 0-6 of the title menu.
constexpr std::string_view kModeCaptions[] = {"NEW GAME", "CONTINUE", "CHALLENGE", "FREE PLAY",
                                              "REPLAY",   "OPTIONS",  "QUIT"};

DIBSECTION_DATA GameModePicture() {
  constexpr int kScale = 3;
  DIBSECTION_DATA p = MakeGamePicture(192, kCell * static_cast<int>(std::size(kModeCaptions)));
  int y = (kCell - kLetterHeight * kScale) / 2;
  for (const std::string_view caption : kModeCaptions) {
    OutlinedLetters(p, 4, y, caption, kScale, kWhite, 2);
    y += kCell;
  }
  return p;
}

// ---- the world map ----

constexpr std::uint8_t kFoam = Cube(2, 4, 5);
constexpr std::uint8_t kGrass = Cube(1, 4, 1);
constexpr std::uint8_t kWood = Cube(3, 2, 0);

void GrassTile(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x, y, kCell, kCell, kGrass);
  for (int i = 0; i < 6; ++i) FillBox(p, x + (i * 13 + 4) % 28, y + (i * 7 + 3) % 28, 2, 3, Cube(0, 3, 0));
}

void SeaChip(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x + 4, y + 8, 7, 1, kFoam);
  FillBox(p, x + 19, y + 22, 7, 1, kFoam);
}

void RoadChip(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x, y, kCell, kCell, Cube(5, 4, 2));
  for (int i = 0; i < 5; ++i) FillBox(p, x + (i * 11 + 5) % 27, y + (i * 17 + 9) % 27, 2, 2, Cube(4, 3, 1));
}

void ForestChip(DIBSECTION_DATA& p, int x, int y) {
  GrassTile(p, x, y);
  for (const int cx : {9, 23}) {
    FillBox(p, x + cx - 1, y + 22, 3, 8, kBrown);
    Disc(p, x + cx, y + 14, 8, Cube(0, 2, 0));
    Disc(p, x + cx - 2, y + 12, 3, Cube(0, 3, 1));
  }
}

void MountainChip(DIBSECTION_DATA& p, int x, int y) {
  GrassTile(p, x, y);
  Peak(p, x + 1, y + 3, 30, 27, Cube(3, 2, 1));
  Peak(p, x + 11, y + 3, 10, 9, kWhite);
}

void BridgeChip(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x, y + 7, kCell, 18, kWood);
  for (int i = 0; i < kCell; i += 6) FillBox(p, x + i, y + 7, 1, 18, kBrown);
  FillBox(p, x, y + 5, kCell, 2, kBrown);
  FillBox(p, x, y + 25, kCell, 2, kBrown);
}

void PlainTile(DIBSECTION_DATA& p, int x, int y, std::uint8_t face, std::uint8_t mark) {
  FillBox(p, x, y, kCell, kCell, face);
  for (int i = 0; i < 6; ++i) FillBox(p, x + (i * 9 + 2) % 29, y + (i * 15 + 6) % 29, 3, 2, mark);
}

DIBSECTION_DATA MapChipPicture() {
  DIBSECTION_DATA p = MakeGamePicture(5 * kCell, 2 * kCell);
  const auto at = [](int chip) { return std::pair{chip % 5 * kCell, chip / 5 * kCell}; };
  using Chip = void (*)(DIBSECTION_DATA&, int, int);
  const Chip drawn[] = {SeaChip, GrassTile, RoadChip, ForestChip, MountainChip, BridgeChip};
  for (int chip = 0; chip < static_cast<int>(std::size(drawn)); ++chip) {
    const auto [x, y] = at(chip);
    drawn[chip](p, x, y);
  }
  const struct {
    std::uint8_t face, mark;
  } plain[] = {{Cube(5, 5, 3), Cube(4, 4, 2)}, {Cube(5, 5, 5), Cube(4, 4, 5)},
               {Cube(2, 2, 2), Cube(1, 1, 1)}, {Cube(5, 2, 0), Cube(5, 4, 0)}};
  for (int i = 0; i < static_cast<int>(std::size(plain)); ++i) {
    const auto [x, y] = at(static_cast<int>(std::size(drawn)) + i);
    PlainTile(p, x, y, plain[i].face, plain[i].mark);
  }
  return p;
}

void StageIcon(DIBSECTION_DATA& p, int x, int y, std::uint8_t face) {
  Disc(p, x + 16, y + 17, 12, kBlack);
  Disc(p, x + 16, y + 17, 11, kWhite);
  Disc(p, x + 16, y + 17, 9, face);
  Disc(p, x + 16, y + 17, 3, kWhite);
}

void LockIcon(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x + 3, y + 6, 26, 24, Cube(2, 2, 2));
  Frame(p, x + 3, y + 6, 26, 24, kBlack);
  for (int i = 8; i < 28; i += 6) FillBox(p, x + i, y + 6, 1, 24, kDark);
  Disc(p, x + 16, y + 15, 5, kBlack);
  Disc(p, x + 16, y + 15, 3, Cube(2, 2, 2));
  FillBox(p, x + 10, y + 16, 12, 10, kYellow);
  Frame(p, x + 10, y + 16, 12, 10, kBlack);
  FillBox(p, x + 15, y + 19, 2, 4, kBlack);
}

void CastleIcon(DIBSECTION_DATA& p, int x, int y) {
  const std::uint8_t stone = Cube(4, 4, 4);
  FillBox(p, x + 4, y + 14, 24, 17, stone);
  for (const int tx : {2, 13, 24}) FillBox(p, x + tx, y + 8, 6, 8, stone);
  FillBox(p, x + 13, y + 22, 6, 9, kDark);
  Frame(p, x + 4, y + 14, 24, 17, kDark);
  FillBox(p, x + 16, y + 1, 1, 8, kDark);
  FillBox(p, x + 17, y + 1, 7, 4, Cube(5, 0, 0));
}

void SignIcon(DIBSECTION_DATA& p, int x, int y) {
  FillBox(p, x + 15, y + 8, 3, 23, kBrown);
  FillBox(p, x + 5, y + 6, 22, 8, kWood);
  Frame(p, x + 5, y + 6, 22, 8, kBrown);
  ArrowRight(p, x + 27, y + 6, 8, kWood);
}

void ClearedBadge(DIBSECTION_DATA& p, int x, int y) {
  Disc(p, x + 25, y + 7, 6.5, kBlack);
  Disc(p, x + 25, y + 7, 5.5, Cube(0, 4, 0));
  for (int i = 0; i < 3; ++i) FillBox(p, x + 21 + i, y + 7 + i, 1, 2, kWhite);
  for (int i = 0; i < 5; ++i) FillBox(p, x + 24 + i, y + 8 - i, 1, 2, kWhite);
}

void EventIcon(DIBSECTION_DATA& p, int x, int y, int row) {
  switch (row) {
    case kMapIconStage: StageIcon(p, x, y, Cube(5, 1, 0)); return;
    case kMapIconLocked: LockIcon(p, x, y); return;
    case kMapIconCastle: CastleIcon(p, x, y); return;
    case kMapIconSign: SignIcon(p, x, y); return;
    default: StageIcon(p, x, y, Hue(row)); return;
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

// Waves on the sea, staggered row by row.
DIBSECTION_DATA MapBackPicture() {
  DIBSECTION_DATA p = MakeGamePicture(kDefaultMapWidth * kCell, kDefaultMapHeight * kCell);
  FillBox(p, 0, 0, p.width, p.height, kMapSeaColour);
  for (int y = 6; y < p.height; y += 16)
    for (int x = (y / 16) % 2 * 24; x < p.width; x += 48) {
      FillBox(p, x, y, 10, 1, Cube(1, 2, 4));
      FillBox(p, x + 2, y - 1, 6, 1, Cube(1, 2, 4));
    }
  return p;
}

}  // namespace

bool WriteDefaultMenuImages(const std::string& folder, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  const struct {
    const char* path;
    DIBSECTION_DATA (*make)();
  } pictures[] = {
      {"bmp\\Title.bmp", TitlePicture},           {"bmp\\GameMode.bmp", GameModePicture},
      {"bmp\\WorldMapChip.bmp", MapChipPicture}, {"bmp\\WorldEvent.bmp", MapEventPicture},
      {"bmp\\WorldBack.bmp", MapBackPicture},
  };
  if (!CreateDirectoryTree(root + "bmp")) return error = "cannot create " + root + "bmp", false;
  for (const auto& p : pictures)
    if (!WriteGamePicture(root + p.path, p.make())) return error = "cannot write " + root + p.path, false;
  return true;
}
