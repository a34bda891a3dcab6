// Writes the seed game's data files again as older data versions would lay
// out their records, under "old\\v<version>\\" of the seed folder: seeds that
// lead the readers into their upgrade paths, which files of the current
// version never enter. Only the records' layouts follow the version, so some
// of these files are not what that version wrote: as seeds they need only
// reach the version's branches.
//
//   old_version_seeds SEED_FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "data/common_palette.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "platform/win/file_system.h"

namespace {

// Spread over the versions the readers tell apart.
constexpr std::int32_t kVersions[] = {43,  60,  110, 125, 150, 158, 162, 168, 172, 182, 191, 196, 201, 205,
                                      211, 214, 261, 286, 501, 555, 587, 616, 636, 657, 671, 677, 695, 721,
                                      733, 745, 754, 758, 764, 768, 778, 782, 793, 805, 808, 814};

const char* const kStages[] = {"Stage1", "Stage3", "c01-1"};

struct SeedGame {
  cSystemData system;
  cCommonPalette palette;
  cWorldMap map;
  cDatabase databases;
  std::vector<cStage> stages{std::size(kStages)};
};

std::string StagePath(const std::string& folder, const char* name) {
  return folder + "data\\lvl9\\" + name + ".lvl9_" + std::to_string(DATA_VERSION);
}

bool Load(SeedGame& game) {
  bool ok = game.system.Load(g_DataPaths[DP_SYSTEM_DATA]) && game.palette.Load(g_DataPaths[DP_COMMON_PALETTE]) &&
            game.map.Load(g_DataPaths[DP_WORLD_MAP]) && game.databases.Load();
  for (std::size_t i = 0; ok && i < std::size(kStages); ++i) ok = game.stages[i].Load(StagePath("", kStages[i]));
  return ok;
}

bool Write(SeedGame& game, const std::string& folder) {
  bool ok = CreateDirectoryTree(folder + "data\\database") && CreateDirectoryTree(folder + "data\\lvl9") &&
            game.system.SaveToFile(folder + g_DataPaths[DP_SYSTEM_DATA]) &&
            game.palette.SaveToFile(folder + g_DataPaths[DP_COMMON_PALETTE]) &&
            game.map.SaveToFile(folder + g_DataPaths[DP_WORLD_MAP]);
  for (int i = 0; ok && i < kDatabaseFileCount; ++i)
    ok = SaveDatabaseFile(game.databases, i, folder + g_DataPaths[static_cast<std::size_t>(DatabasePathIndex(i))]);
  for (std::size_t i = 0; ok && i < std::size(kStages); ++i)
    ok = game.stages[i].SaveToFile(StagePath(folder, kStages[i]));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !SetCurrentDirectoryA(FromNativePath(argv[1]))) {
    std::fprintf(stderr, "usage: old_version_seeds SEED_FOLDER\n");
    return 2;
  }
  SeedGame game;
  if (!Load(game)) {
    std::fprintf(stderr, "old_version_seeds: the seed game does not load\n");
    return 1;
  }
  for (const std::int32_t version : kVersions) {
    g_nDataVersion = version;
    if (!Write(game, "old\\v" + std::to_string(version) + "\\")) {
      std::fprintf(stderr, "old_version_seeds: cannot write version %d\n", version);
      return 1;
    }
  }
  return 0;
}
