#include "tools/default_world_map.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "data/world_map.h"
#include "tools/default_menu_images.h"
#include "tools/default_stage.h"

namespace {

// One string per row: '~' sea, '.' grass, '#' road, 'T' forest, '^'
// mountain, '=' bridge; terrain kind k draws chip k.
// clang-format off
const char* const kCells[kDefaultMapHeight] = {
    "~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~TTTTTTT.^^^^^^~.~~~~",
    "~~~.TTTTTTT.......~^^~~~",
    "~~.........#######~^^^~~",
    "~~.........#.....#~...~~",
    "~~.........#^^^^^#~...~~",
    "~~.#########^^^^^#=##.~~",
    "~~.........#^^^^^#~...~~",
    "~~.........#.....#~...~~",
    "~~.........#######~^^^~~",
    "~~~TTTTTTTT.......~^^~~~",
    "~~~~TTTTTTT.......~.~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~",
};
// clang-format on

const struct {
  char symbol;
  std::int32_t impassable;
  const char* name;
} kTerrain[] = {
    {'~', 1, "Sea"}, {'.', 1, "Meadow"}, {'#', 0, "Road"}, {'T', 1, "Forest"}, {'^', 1, "Mountain"}, {'=', 0, "Bridge"},
};

constexpr int kStartX = 3, kStartY = 7;

// Link kinds.
constexpr std::int32_t kLinkStage = 0;
constexpr std::int32_t kLinkRoad = 1;
constexpr std::int32_t kLinkWall = 2;

struct StagePoint {
  int x, y;
  int stage;  // its number, and its file "Stage<n>"
  std::int32_t icon;
  bool automatic;
  std::int32_t opensAfter[2];  // any one of these cleared opens it (0: none); none at all: always open
  const char* title;
  bool endsStory = false;  // its clear goes back to the title
};

const StagePoint kStagePoints[] = {
    {kStartX, kStartY, 1, kMapIconStage, true, {0, 0}, "First Meadow"},
    {7, 7, 2, kMapIconStage, false, {1, 0}, "Twin Valleys"},
    {14, 4, 3, kMapIconStage, false, {2, 0}, "Brick Hill"},
    {14, 10, 4, kMapIconStage, false, {2, 0}, "Dusk Cliffs"},
    {20, 7, 5, kMapIconCastle, false, {3, 4}, "Night Castle", true},
};

constexpr int kSignX = 11, kSignY = 7;

cTerrainKind Terrain(std::int32_t chip, std::int32_t impassable, const char* name) {
  cTerrainKind kind;
  kind.nChip = chip;
  kind.bImpassable = impassable;
  kind.strName = name;
  return kind;
}

cStageLink Link(std::int32_t kind, std::int32_t icon) {
  cStageLink link;
  link.nKind = kind;
  link.nIcon = icon;
  return link;
}

// A stage's links: its entrance once one stage before it is cleared (the
// first link that applies is the point's), else a locked gate.
cMapPoint Point(const StagePoint& s) {
  cMapPoint point;
  point.nX = s.x;
  point.nY = s.y;
  const std::string name = "Stage" + std::to_string(s.stage);
  point.strName = name;
  point.vecLinks.clear();
  cStageLink entrance = Link(kLinkStage, s.icon);
  entrance.nStageNumber = s.stage;
  entrance.bPassable = s.automatic ? 0 : 1;  // 1: waits for the decide key
  entrance.bReplayable = 1;
  entrance.nSettingL6 = s.endsStory ? 2 : 0;
  entrance.strStageTitle = s.title;
  entrance.strStageFile = DefaultStagePath(name);
  for (const std::int32_t before : s.opensAfter) {
    if (before == 0) continue;
    entrance.nRequiredStage = before;
    point.vecLinks.push_back(entrance);
  }
  if (point.vecLinks.empty())
    point.vecLinks.push_back(entrance);
  else
    point.vecLinks.push_back(Link(kLinkWall, kMapIconLocked));
  return point;
}

cMapPoint Signpost() {
  cMapPoint point;
  point.nX = kSignX;
  point.nY = kSignY;
  point.strName = "Sign";
  point.vecLinks = {Link(kLinkRoad, kMapIconSign)};
  return point;
}

void SetCells(cWorldMap& map) {
  for (int y = 0; y < kDefaultMapHeight; ++y)
    for (int x = 0; x < kDefaultMapWidth; ++x)
      for (std::size_t k = 0; k < std::size(kTerrain); ++k)
        if (kCells[y][x] == kTerrain[k].symbol)
          map.vecCells[static_cast<std::size_t>(x + (y << map.nPitchShift))] = static_cast<std::int32_t>(k);
}

}  // namespace

cWorldMap DefaultWorldMap() {
  cWorldMap map;
  map.vecCells.clear();  // a new grid, not a resized one
  map.SetSize(kDefaultMapWidth, kDefaultMapHeight);
  for (std::size_t k = 0; k < std::size(kTerrain); ++k)
    map.vecTerrainKinds.push_back(Terrain(static_cast<std::int32_t>(k), kTerrain[k].impassable, kTerrain[k].name));
  SetCells(map);
  for (const StagePoint& s : kStagePoints) map.vecPoints.push_back(Point(s));
  map.vecPoints.push_back(Signpost());
  map.nStartX = kStartX;
  map.nStartY = kStartY;
  map.nBackColor = kMapSeaColour;
  map.bMapPicture = 1;
  map.strTitle = "bmp\\WorldBack.bmp";
  return map;
}
