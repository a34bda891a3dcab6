#include "tools/default_game.h"

#include <string_view>
#include <vector>

#include "data/data_paths.h"
#include "data/database.h"
#include "data/sys_option_entry.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "platform/win/file_system.h"
#include "tools/default_blend_tables.h"
#include "tools/default_images.h"
#include "tools/default_menu_images.h"
#include "tools/default_music.h"
#include "tools/default_ogg_music.h"
#include "tools/default_palette.h"
#include "tools/default_pictures.h"
#include "tools/default_sounds.h"
#include "tools/default_stage.h"
#include "tools/default_system_data.h"
#include "tools/default_world_map.h"

namespace {

std::string Under(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : folder + "\\" + path;
}

// The first run opens a window: full screen takes over the player's display.
// No frame-rate box: its figure follows the clock, not the game. The
// program's own dialogs and ranking heading speak English, as the game does.
const struct {
  std::string_view key;
  const char* value;
} kIniValues[] = {{"WindowMode", "1"}, {"ShowFps", "0"}, {"English", "1"}};

std::string IniValue(const cSysOptionEntry& k) {
  for (const auto& v : kIniValues)
    if (k.strKey == v.key) return v.value;
  return k.nKind == 1 ? k.strDefaultText : std::to_string(k.nDefault);
}

// Every key of the system data with its default (but those above), one
// "KEY=VALUE" line each, and the "Exit" line without which the reader counts
// the file as broken.
std::string SystemIniText(const std::vector<cSysOptionEntry>& keys) {
  std::string text;
  for (const cSysOptionEntry& k : keys) text += k.strKey + "=" + IniValue(k) + "\n";
  return text + "Exit\n";
}

// "System.ini" is the player's own file: one already there is kept.
bool WriteSystemIni(const std::string& folder, const std::vector<cSysOptionEntry>& keys, std::string& error) {
  const std::string path = Under(folder, "System.ini");
  if (FileExists(path)) return true;
  const std::string text = SystemIniText(keys);
  if (!WriteFileAtomic(path, text.data(), text.size())) return error = "cannot write " + path, false;
  return true;
}

// A fresh database holds a blank dedicated bitmap and a blank effect after
// the lists' "none": with no picture, they would only fail to load at every
// stage start.
void DropBlankRecords(cDatabase& database) {
  database.vecBmpCharaExcs.resize(1);
  database.vecEffects.resize(1);
}

}  // namespace

bool WriteDefaultGame(const std::string& folder, std::string& error) {
  if (!CreateDirectoryTree(Under(folder, "data\\database"))) {
    error = "cannot create " + Under(folder, "data\\database");
    return false;
  }
  cDatabase database;
  cSystemData system;
  SetDefaultSystemData(system);
  if (!WriteDefaultSounds(folder, system, database, error)) return false;
  if (!WriteDefaultMusic(folder, system, database, error)) return false;
  if (!WriteDefaultOggMusic(folder, system, database, error)) return false;
  DropBlankRecords(database);
  AddDefaultSword(database);
  AddShowcaseRecords(database);
  for (int i = 0; i < kDatabaseFileCount; ++i) {
    const std::string path = Under(folder, g_DataPaths[DatabasePathIndex(i)]);
    if (!SaveDatabaseFile(database, i, path)) return error = "cannot write " + path, false;
  }
  cWorldMap map = DefaultWorldMap();
  const struct {
    cDataRecord* record;
    int path;
  } files[] = {{&system, DP_SYSTEM_DATA}, {&map, DP_WORLD_MAP}};
  for (const auto& f : files) {
    const std::string path = Under(folder, g_DataPaths[f.path]);
    if (!f.record->SaveToFile(path)) return error = "cannot write " + path, false;
  }
  if (!WriteDefaultPalette(folder, database, error)) return false;
  return WriteSystemIni(folder, system.vecIniKeys, error) && WriteDefaultPictures(folder, error) &&
         WriteDefaultPlayImages(folder, error) && WriteDefaultMenuImages(folder, error) &&
         WriteDefaultBlendTables(folder, error) && WriteShowcasePictures(folder, error) &&
         WriteDefaultSwordPictures(folder, error) && WriteDefaultStage(folder, database, error);
}
