// The start-up sequence of the main thread, before the game thread starts.
#include <string>
#include <string_view>

#include "app/startup.h"

#include "app/dialog_resources.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/start_dialog.h"
#include "app/system_ini.h"
#include "app/system_report.h"
#include "core/error_box.h"
#include "core/input_state.h"
#include "core/key_config.h"
#include "core/log.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/boot_data.h"
#include "data/command_labels.h"
#include "data/common_palette.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/option_data.h"
#include "data/save_data.h"
#include "data/sys_option_entry.h"
#include "data/system_data.h"
#include "data/window_placement.h"
#include "data/world_map.h"
#include "gfx/device.h"
#include "gfx/digit_strips.h"
#include "gfx/display_report.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "gfx/tint.h"
#include "platform/video/screen_geometry.h"
#include "platform/video/video_window.h"
#include "platform/win/crt_random.h"
#include "platform/win/file_system.h"
#include "platform/win/time.h"
#include "screens/ranking_draw.h"
#include "screens/scene_manager.h"
#include "screens/scene_types.h"
#include "screens/screen_effects.h"
#include "screens/start_play.h"
#include "sound/bgm_manager.h"
#include "sound/se_sources.h"
#include "world/chara_draw.h"

int g_bWindowed = 0;
int g_nScreenBpp = 0;

namespace {

// The desktop this layer reports.
constexpr int kDesktopBpp = 32;

// A test play runs as free play in the play scene.
constexpr int kStageExtension = 1;  // "lvl9"
constexpr int kPlayModeFree = 2;
constexpr int kMenuFreePlay = 3;

const char* const kBadModeText = "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！";
const char* const kBadWindowDepthText =
    "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！";
const char* const kTextureFailureText =
    "テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\n"
    "System.iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性があります。";

// Created at every start, in this order; an existing folder or a failure is
// ignored.
const char* const kStartFolders[] = {
    "user_data",
    "user_data\\story",
    "user_data\\challenge",
    "user_data\\free",
    "user_data\\rec9",
    "data",
    "data\\database",
    "data\\lvl9",
    "data\\lvl9\\old_ver",
    "data\\work",
    "data\\pal9",
    "bmp",
    "bmp\\back",
    "bmp\\chara_sp",
    "bmp\\effect",
    "bmp\\picture",
    "bmp\\sword",
    "bmp\\convert",
    "bmp\\plt",
    "bmp\\hbt",
    "wave",
    "bgm",
};

void CreateStartFolders() {
  for (const char* folder : kStartFolders) {
    CreateDirectoryA(folder);
    // A write killed midway leaves its temporary beside the player's file;
    // one that is never written again would keep it for good.
    if (std::string_view(folder).starts_with("user_data")) RemoveAbandonedTemporaries(folder);
  }
}

// The databases with their run-time tables, then the system data.
bool LoadProjectData() {
  if (!g_Database.Load()) {
    ReportPrintBox("データベースの読み込みに失敗…");
    return false;
  }
  g_Database.MakeReversedCopies();
  BuildCharaEffectSteps();
  BuildScrEffectSteps();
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
  g_SceneManager.nShowFps = g_SystemIni.ShowFps;
  g_bRankingEnglish = g_SystemIni.English;
}

void TakeCommandLineStage(const std::string& commandLine) {
  if (commandLine.empty()) return;
  if (commandLine.size() > kFreeStageMax) {
    ReportPrintBoth("「%s」の読み込みに失敗しました！", commandLine.c_str());
    return;
  }
  g_SystemIni.FreeStage = commandLine;
}

// A stage file from the command line or System.ini is played at once, from
// its newest numbered version; when none exists the start goes on without.
bool StartTestPlay() {
  std::string& stage = g_SystemIni.FreeStage;
  if (stage.empty()) return true;
  std::string newest;
  if (!FindNewestNumbered(newest, stage, g_DataExtensions[kStageExtension].c_str())) {
    ReportPrintBoth("「%s」の読み込みに失敗しました！", stage.c_str());
    stage.clear();
    return true;
  }
  // The play's restarts load the resolved file itself.
  stage = newest;
  g_bTestPlay = 1;
  if (!StartPlayFromStageFile(stage, 1)) return false;
  // A test play never goes on to a numbered next stage.
  g_SaveData.bNumberedStage = 0;
  cSceneManager& scenes = g_SceneManager;
  scenes.nPlayMode = kPlayModeFree;
  scenes.nModeFlag = 1;
  scenes.nMenuType = kMenuFreePlay;
  scenes.nScene = kScenePlay;
  scenes.nPrevScene = kSceneTitle;
  return true;
}

void PlaceWindow(int& showCommand) {
  if (!g_SystemIni.WindowMode) return;
  int desktopWidth = 0, desktopHeight = 0;
  VideoGetDesktopSize(desktopWidth, desktopHeight);
  if (!g_WindowPlacement.Load(g_DataPaths[DP_WINDOW], desktopWidth, desktopHeight)) return;
  VideoSetPosition(g_WindowPlacement.x, g_WindowPlacement.y);
  if (g_SystemIni.Direct3D == 1 && g_SystemIni.WindowMode == 2 && g_WindowPlacement.width > 0)
    VideoSetClientSize(g_WindowPlacement.width, g_WindowPlacement.height);
  if (g_WindowPlacement.maximised) showCommand = SW_SHOWMAXIMIZED;
}

void ShowMainWindow(int showCommand) {
  VideoSetFullscreen(!g_bWindowed);
  if (showCommand == SW_SHOWMAXIMIZED && g_bWindowed) VideoMaximize();
  VideoShowWindow();
}

// "Ask" (above 1) takes the choice kept in Boot.dat, asking first unless the
// player said not to; false when the player cancelled the start.
bool ChooseDrawMode() {
  if (g_SystemIni.Direct3D <= 1) return true;
  g_BootData.Load(g_DataPaths[DP_BOOT]);  // a missing or broken file keeps the defaults
  if (!g_BootData.bNoAsk && !RunStartDialog(MainWindowAsParent())) return false;
  g_SystemIni.Direct3D = g_BootData.nDrawMode == 1 ? 1 : 0;
  return true;
}

int ChosenDepth(bool ownTransparent) {
  const cSystemData& s = g_SystemData;
  if (g_bWindowed) return kDesktopBpp;
  if (g_SystemIni.Direct3D == 1) return s.nD3DDepthChoice == 1 ? 16 : 32;
  if (ownTransparent) return s.nDDDepthChoice == 1 ? 16 : 32;
  switch (s.nDDDepthChoice) {
    case 1: return 16;
    case 2: return 8;
    default: return 32;
  }
}

// Windowed flag, VSync and colour depth from the settings; false (after the
// box) for a combination that cannot run.
bool ApplyScreenModeRules() {
  cSystemIni& ini = g_SystemIni;
  const bool ownTransparent = g_SystemData.bOwnTransparentColor != 0;
  if (ini.Direct3D == 1) {
    g_bWindowed = ini.WindowMode != 0;
    if (ini.VSync >= 2) ini.VSync = 1;
  } else if (ini.WindowMode != 0) {
    g_bWindowed = 1;
    ini.VSync = 0;
  } else {
    g_bWindowed = 0;
    if (ini.VSync >= 2) ini.VSync = IsWindowsVersionAtLeast(6, 0) ? 0 : 1;
  }
  if (ini.Bpp == 0) ini.Bpp = ChosenDepth(ownTransparent);
  const int b = ini.Bpp;
  const bool trueColour = b == 16 || b == 32;
  const bool allowed = trueColour || (ini.Direct3D != 1 && b == 8 && !ownTransparent);
  if (!g_bWindowed) {
    if (allowed) return true;
    ErrorBoxF("%s", kBadModeText);
    return false;
  }
  if (trueColour && b == kDesktopBpp) {
    // Only the Direct3D window of WindowMode=2 may be resized.
    VideoSetResizable(ini.Direct3D == 1 && ini.WindowMode == 2);
    return true;
  }
  ErrorBoxF("%s", trueColour ? kBadWindowDepthText : kBadModeText);
  return false;
}

bool StartBackEnd(int& showCommand) {
  cSystemIni& ini = g_SystemIni;
  const int vsync = ini.VSync != 0;
  if (ini.Bpp == 8) ini.DD_VideoStretch = 0;
  g_SceneManager.bVideoStretch = ini.DD_VideoStretch;
  g_nScreenBpp = ini.Bpp;
  auto init = [&] {
    return DDInit(ini.Direct3D, g_hWnd, kScreenWidth, kScreenHeight, g_nScreenBpp, vsync, g_bWindowed, 1, 60, vsync,
                  g_SD.data(), g_SurfaceInfo.data(), kFixedSurfaceCount, 0);
  };
  bool started = init();
  if (!started && ini.Direct3D == 1) {
    DDRelease();
    ini.Direct3D = 0;
    if (ini.WindowMode == 0) showCommand = SW_SHOWMAXIMIZED;
    started = init();
  }
  if (!started) {
    ErrorLogPutBox("DDInit失敗");
    return false;
  }
  if (lpDTCon) {
    lpDTCon->strFailureText = kTextureFailureText;
    LinkSurfaceAliases();
  }
  return true;
}

// The game palette and the transparent colour. The DirectDraw back end makes
// a palette at every depth, so this runs for every back end.
bool LoadPaletteAndTransparentColour() {
  const char* palettePath = g_SurfaceInfo[kSurfPalette].strPath.c_str();
  if (!DDLoadPaletteFromFile(g_Palette, palettePath, g_bWindowed)) {
    ErrorLogPutBox("DDLoadPaletteFromFile失敗");
    return false;
  }
  g_CurrentPalette = g_Palette;
  g_SavedPalette = g_Palette;
  const cSystemData& s = g_SystemData;
  if (!s.bOwnTransparentColor || g_nScreenBpp == 16) {
    if (!DDSetTransmit(palettePath)) {
      ErrorLogPutBox("DDSetTransmit失敗");
      return false;
    }
  }
  if (!s.bOwnTransparentColor) return true;
  if (g_nScreenBpp == 16) {
    const RGBTRIPLE own{s.byTransBlue, s.byTransGreen, s.byTransRed};
    if (lpDTCon) lpDTCon->rgbTransmit16 = own;
    if (lpDDCon) lpDDCon->rgbTransmit16 = own;
  } else {
    SetTrans(s.byTransRed, s.byTransGreen, s.byTransBlue);
  }
  return true;
}

void ChooseNoFlip() {
  g_bNoFlip = 0;
  if (!lpDDCon) return;
  if (g_bWindowed) {
    g_bNoFlip = 1;
    return;
  }
  DWORD hz = 0;
  if (lpDD) lpDD->GetMonitorFrequency(&hz);
  g_bNoFlip = g_SystemIni.VSync && static_cast<int>(hz) >= g_SceneManager.nFrameRate ? 0 : 1;
}

// The three fonts: every descriptor takes the face the project's font number
// names (a number outside the table takes entry 0) and System.ini's cache
// mode for "automatic"; font 1 then takes the project's picture-font and
// centring switches.
bool CreateStartFonts() {
  const cSystemData& s = g_SystemData;
  const int face = s.nFontFace >= 0 && s.nFontFace < kFontNameCount ? s.nFontFace : 0;
  for (DDFONTINFO& info : g_FontInfo) {
    info.strFace = g_FontNameList[static_cast<std::size_t>(face)];
    if (info.nFastFontMode == 2) info.nFastFontMode = lpDTCon ? g_SystemIni.D3D_FontCache : g_SystemIni.DD_FontCache;
  }
  if (!CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), static_cast<int>(g_FontInfo.size()))) return false;
  g_Font[1].bPictureFont = s.bFont2Fast;
  g_Font[1].bCentre = s.nFont2Mode;
  if (!CreateDigitStrips(g_DigitSD.data(), g_DigitSurfaceInfo.data(), static_cast<int>(g_DigitSD.size()), g_Font.data(),
                         g_FontInfo.data()))
    return false;
  ErrorLogPrint("3");
  return true;
}

bool StartGraphics(int& showCommand) {
  if (!StartBackEnd(showCommand)) return false;
  PlaceWindow(showCommand);
  ShowMainWindow(showCommand);
  WriteDisplayReport(1);
  ErrorLogPrint("DDInit成功");
  if (!LoadPaletteAndTransparentColour()) return false;
  ErrorLogPrint("1");
  ChooseNoFlip();
  if (!DDLoadSurfaces(g_SD.data(), {1}, 1)) return false;
  return CreateStartFonts();
}

// Input devices and the key configuration (read only; a missing or broken
// file gives the default keys).
void StartInput() {
  for (cInputState& input : g_Input) input.SetButtonMasks();
  if (!ReadKeyConfig(g_DataPaths[DP_KEY_CONFIG], g_KeyConfig)) SetDefaultKeyConfig(g_KeyConfig);
}

// The project's data and the settings, up to the choice of the drawing mode.
bool PrepareProjectData() {
  if (!CreateDefaultData(g_hWnd)) {
    ReportPrintBox("「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。");
    return false;
  }
  CreateStartFolders();
  if (!LoadProjectData()) return false;
  ReadStartSettings(g_SystemData.vecIniKeys);
  RegisterProgramDialogs();
  return true;
}

// The devices, the options and the world, once the drawing mode is chosen.
bool StartGame(const std::string& commandLine, int showCommand) {
  TakeCommandLineStage(commandLine);
  g_SceneManager.nFrameRate = 60;
  for (cInputState& input : g_Input) input.SetKeyRepeat(18, 6);
  if (!ApplyScreenModeRules()) return false;
  VideoSetTitle(g_SystemData.strTitle.c_str());
  if (!StartGraphics(showCommand)) return false;
  StartInput();
  g_OptionData.Load(g_DataPaths[DP_OPTION]);  // a missing or broken file keeps the defaults
  if (g_nScreenBpp == 8 && !LoadHbtPalette(g_OptionData.nColorTheme, g_SavedPalette)) return false;
  // The result is not used: without the Ogg library the game runs without music.
  if (g_OptionData.bMusic) g_BgmManager.Init(1, g_BgmOggEntries, g_BgmMidiEntries, kBgmEntryCount);
  if (!StartSoundEffects(g_hWnd, g_SystemData.vecSystemSoundFiles, g_Database.vecSounds, g_OptionData.nVolume))
    return false;
  if (!LoadWorldAndPalette()) return false;
  ErrorLogPrint("4");
  return StartTestPlay();
}

}  // namespace

StartResult InitApplication(const std::string& commandLine, int showCommand) {
  timeBeginPeriod(1);
  crt_srand(timeGetTime());
  if (!PrepareProjectData()) return StartResult::kFailed;
  if (!ChooseDrawMode()) return StartResult::kDeclined;
  return StartGame(commandLine, showCommand) ? StartResult::kReady : StartResult::kFailed;
}
