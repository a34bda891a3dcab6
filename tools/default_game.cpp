#include "tools/default_game.h"

#include "data/common_palette.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "platform/win/file_system.h"
#include "tools/default_pictures.h"

namespace {

std::string Under(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : folder + "\\" + path;
}

}  // namespace

bool WriteDefaultGame(const std::string& folder, std::string& error) {
  if (!CreateDirectoryTree(Under(folder, "data\\database"))) {
    error = "cannot create " + Under(folder, "data\\database");
    return false;
  }
  cDatabase database;
  for (int i = 0; i < kDatabaseFileCount; ++i) {
    const std::string path = Under(folder, g_DataPaths[DatabasePathIndex(i)]);
    if (!SaveDatabaseFile(database, i, path)) return error = "cannot write " + path, false;
  }
  cSystemData system;
  system.strTitle = "Lumenfold";
  cCommonPalette palette;
  cWorldMap map;
  const struct {
    cDataRecord* record;
    int path;
  } files[] = {{&system, DP_SYSTEM_DATA}, {&palette, DP_COMMON_PALETTE}, {&map, DP_WORLD_MAP}};
  for (const auto& f : files) {
    const std::string path = Under(folder, g_DataPaths[f.path]);
    if (!f.record->SaveToFile(path)) return error = "cannot write " + path, false;
  }
  return WriteDefaultPictures(folder, error);
}
