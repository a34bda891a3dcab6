/*
 * Builds the table of game paths, decides which stored resource names may be used as paths, and
 * creates the data folder from the default one. ResourceGamePath passes a name on only after
 * IsSafeResourceName accepts it; CreateDefaultData takes its folder names from the path table.
 */
#include "data/data_paths.h"

#include "core/log.h"
#include "core/text_util.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"

namespace {

const char* const kDatabaseNames[] = {"AnimeSet",    "Anime",     "Bmp_CharaExc", "SwordType", "Effect",
                                      "CharaEffect", "ScrEffect", "Picture",      "Sound",     "Bgm"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// One component of a stored name: refused when it climbs out.
bool IsSafeComponent(std::string_view part) { return part != ".."; }

std::vector<std::string> InitDataPaths() {
  std::vector<std::string> paths = {
      "data\\",
      "default\\",
      "data\\lvl9\\old_ver\\",
      "data\\work\\",
      "e_data\\EditConfig.dat",
      "data\\PrjOption.dat",
      "default\\PrjOption.dat",
      "data\\CommonPalette.cpal9",
      "default\\CommonPalette.cpal9",
      "data\\GValInfo.dat",
      "default\\GValInfo.dat",
      "data\\lvl9\\Default.lvl9_***",
      "default\\lvl9\\Default.lvl9_***",
      "data\\WorldMap.dat",
      "default\\WorldMap.dat",
  };
  // The 15 paths above take indexes 0 to 14, so database i lands at 15 + 2i and its default at 16
  // + 2i: AnimeSet at 15 and 16, Bgm at 33 and 34. Paths are looked up by position, so inserting
  // one shifts all later indexes.
  for (const char* name : kDatabaseNames) {
    paths.push_back(std::string("data\\database\\") + name + ".dat");
    paths.push_back(std::string("default\\database\\") + name + ".dat");
  }
  for (const char* path :
       {"data\\System.dat", "default\\System.dat", "data\\lvl9\\c", "user_data\\story\\", "user_data\\challenge\\",
        "user_data\\free\\", "user_data\\story\\Story", "user_data\\challenge\\Challenge.dat", "user_data\\Option.dat",
        "user_data\\", "user_data\\KeyConfig.dat", "user_data\\Boot.dat", "user_data\\Window.dat"})
    paths.push_back(path);
  return paths;
}

}  // namespace

// Filled during static initialisation, so initialisers of globals in other source files can't rely
// on it.
const std::vector<std::string> g_DataPaths = InitDataPaths();
const std::string g_DataExtensions[kDataExtensionCount] = {"cpal9", "lvl9", "pal9", "rkg"};

bool IsSafeResourceName(std::string_view name) {
  if (name.empty() || IsSeparator(name.front())) return false;
  const std::string text(name);  // IsDbcsPair reads a terminated text
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // In Shift-JIS the second byte of a character can be 0x5C, the backslash's code. Skipping the
    // pair keeps it from being taken for a separator.
    if (IsDbcsPair(text.c_str() + i)) {
      ++i;
      continue;
    }
    if (c == ':') return false;  // a drive, or a stream of another file
    if (IsSeparator(text[i])) {
      // In "a\\..\\b" the second separator closes the component "..", and the name is refused.
      if (!IsSafeComponent(name.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  // The last component has no separator after it, so it is checked here; after a trailing
  // separator it is empty and passes.
  return IsSafeComponent(name.substr(start));
}

bool ResourceGamePath(std::string_view stored, std::string& out) {
  // Clearing comes first, so `out` is empty on failure; `stored` must not view the text of `out`.
  out.clear();
  if (stored.empty()) return false;
  if (!IsSafeResourceName(stored)) {
    const std::string name(stored);
    ReportPrint("resource outside the game folder refused: %s", name.c_str());
    return false;
  }
  out.assign(stored);
  return true;
}

bool CreateDefaultData(HWND owner) {
  // An existing data folder ends the call without a question, whatever it contains.
  if (DirectoryExists(g_DataPaths[DP_DATA])) return true;
  if (!DirectoryExists(g_DataPaths[DP_DEFAULT])) return false;
  if (MessageBoxA(owner, "データが存在しません！デフォルトデータを作成しますか？\n", "デフォルトデータ作成の確認",
                  MB_YESNO) != IDYES)
    return false;
  std::string error;
  if (!CopyDirectoryTree("default", "data", &error)) {
    ReportPrint("%s", error.c_str());
    return false;
  }
  return true;
}
