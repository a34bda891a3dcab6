// The start-up sequence of the main thread, before the game thread starts.
#include <string>

#include "app/log.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/scene_manager.h"
#include "app/system_ini.h"
#include "data/common_palette.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/option_data.h"
#include "data/sys_option_entry.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "platform/video/video.h"
#include "platform/win/crt_random.h"
#include "platform/win/file_system.h"
#include "platform/win/time.h"

namespace {

// Created at every start, in this order; an existing folder or a failure is
// ignored.
const char* const kStartFolders[] = {
    "user_data",   "user_data\\story", "user_data\\challenge", "user_data\\free",
    "user_data\\rec9", "data",          "data\\database",      "data\\lvl9",
    "data\\lvl9\\old_ver", "data\\work", "data\\pal9",         "bmp",
    "bmp\\back",   "bmp\\chara_sp",   "bmp\\effect",          "bmp\\picture",
    "bmp\\sword",  "bmp\\convert",    "bmp\\plt",             "bmp\\hbt",
    "wave",        "bgm",
};

void CreateStartFolders() {
  for (const char* folder : kStartFolders) CreateDirectoryA(folder);
}

// The databases with their run-time tables, then the system data.
bool LoadProjectData() {
  if (!g_Database.Load()) {
    ReportPrintBox("データベースの読み込みに失敗…");
    return false;
  }
  g_Database.MakeReversedCopies();
  BuildAnimeFrameTable(g_AnimeTable);
  BuildEffectFrameTable(g_EffectAnimeTable);
  const std::string& systemPath = g_DataPaths[DP_SYSTEM_DATA];
  g_SystemData.SetBgmRecordCount(static_cast<std::int32_t>(g_Database.vecBgms.size()));
  if (!g_SystemData.Load(systemPath)) {
    ReportPrintBox("%s の読み込みに失敗…", systemPath.c_str());
    return false;
  }
  return true;
}

bool LoadWorldAndPalette() {
  const std::string& mapPath = g_DataPaths[DP_WORLD_MAP];
  if (!g_WorldMap.Load(mapPath)) {
    ReportPrintBox("%s のロードに失敗！", mapPath.c_str());
    return false;
  }
  const std::string& palettePath = g_DataPaths[DP_COMMON_PALETTE];
  if (!g_CommonPalette.Load(palettePath)) {
    ReportPrintBox("%s のロードに失敗！", palettePath.c_str());
    return false;
  }
  return true;
}

void ReadStartSettings(const std::vector<cSysOptionEntry>& keys) {
  SetSystemIniDefaults(g_SystemIni, keys);
  if (!ReadSystemIni("System.ini", g_SystemIni, keys)) {
    ReportPrintBox("System.ini の読み込みに失敗しました！");
    SetSystemIniDefaults(g_SystemIni, keys);
  }
}

void TakeCommandLineStage(const std::string& commandLine) {
  if (commandLine.empty()) return;
  if (commandLine.size() > kFreeStageMax) {
    ReportPrintBoth("「%s」の読み込みに失敗しました！", commandLine.c_str());
    return;
  }
  g_SystemIni.FreeStage = commandLine;
}

void PlaceWindow(int& showCommand) {
  if (!g_SystemIni.WindowMode) return;
  int desktopWidth = 0, desktopHeight = 0;
  VideoGetDesktopSize(desktopWidth, desktopHeight);
  if (!g_WindowPlacement.Load(g_DataPaths[DP_WINDOW], desktopWidth, desktopHeight)) return;
  VideoSetPosition(g_WindowPlacement.x, g_WindowPlacement.y);
  if (g_SystemIni.WindowMode == 2 && g_WindowPlacement.width > 0)
    VideoSetClientSize(g_WindowPlacement.width, g_WindowPlacement.height);
  if (g_WindowPlacement.maximised) showCommand = SW_SHOWMAXIMIZED;
}

void ShowMainWindow(int showCommand) {
  VideoSetFullscreen(g_SystemIni.WindowMode == 0);
  if (showCommand == SW_SHOWMAXIMIZED && g_SystemIni.WindowMode) VideoMaximize();
  VideoShowWindow();
}

}  // namespace

bool InitApplication(const std::string& commandLine, int showCommand) {
  timeBeginPeriod(1);
  crt_srand(timeGetTime());
  if (!CreateDefaultData(g_hWnd)) {
    ReportPrintBox("「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。");
    return false;
  }
  CreateStartFolders();
  if (!LoadProjectData()) return false;
  ReadStartSettings(g_SystemData.vecIniKeys);
  TakeCommandLineStage(commandLine);
  g_SceneManager.nFrameRate = 60;
  PlaceWindow(showCommand);
  ShowMainWindow(showCommand);
  g_OptionData.Load(g_DataPaths[DP_OPTION]);  // a missing or broken file keeps the defaults
  return LoadWorldAndPalette();
}
