// The title screen: its images, the menu window built once per entry, the
// menu and the save-slot list of a continued game, the dialog requests of
// free play and replays, and the closing fade.
#include "screens/title_scene.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/checked_access.h"
#include "core/input_state.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/save_data.h"
#include "data/system_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/draw_helpers.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "screens/menu.h"
#include "screens/palette_animation.h"
#include "screens/save_slot_list.h"
#include "screens/scene_types.h"
#include "screens/start_play.h"
#include "sound/se.h"
#include "sound/sound_service.h"
#include "sound/system_sounds.h"

namespace {

enum PlayMode { kModeStory = 0, kModeChallenge = 1, kModeFree = 2, kModeReplay = 3 };
constexpr int kSituationTitle = 0;

constexpr int kRowPitch = 32;  // menu rows, font 2 and the game-mode strips
constexpr int kRowTextX = 32;  // the cursor takes the window's first 32 dots
constexpr int kImageMenuCentre = 288;
constexpr int kSlotRowPitch = 16;
constexpr DWORD kTransparentColour = 0;
constexpr DWORD kFrameColour = 240;
constexpr DWORD kClosedColour = 16;  // the screen the next scene fades in from

// The accessory image's two cursors.
constexpr int kMenuCursorSize = 32;  // at (0, 0)
constexpr int kListCursorSize = 16, kListCursorSx = 64;

constexpr std::uint16_t kButtonDecide = 1;
constexpr std::uint16_t kButtonCancel = 2;
constexpr int kVerticalAxis = 2, kBothAxes = 3;  // of the cursor sound

cInputState& Player1() { return CheckedAt(g_Input, 0); }

bool ImageMenu() { return g_SystemData.bTitleMenuCentred != 0; }

// A play mode with the rankings switch of its own settings.
void SetPlayMode(int mode) {
  g_SceneManager.nPlayMode = mode;
  g_SceneManager.nModeFlag = CheckedAt(g_SystemData.vecModes, mode).bRanking;
}

// A challenge run without its results file starts from no progress, one
// record per challenge stage.
void LoadChallengeProgress() {
  cSaveData& save = g_SaveData;
  if (save.LoadChallenge()) return;
  save.ResetForNewGame();
  save.vecStageProgress.assign(static_cast<std::size_t>(std::max(g_SystemData.nChallengeStages, 0)), cStageProgress());
}

// The main thread serves a dialog request while this thread waits for it.
int RunDialogRequest(UINT message) {
  if (!g_hWnd) return 0;  // without a window nobody would ever answer
  g_bFileDialogDone = 0;
  SendMessageA(g_hWnd, message, 0, 0);
  while (!g_bFileDialogDone) Sleep(1);
  return g_bFileDialogResult ? 1 : 0;
}

void DrawAccessory(int sx, int size, const cMenuCursorPos& p) {
  DDBlt(BackBuffer, p.nX, p.nY, size, size, g_SD[kSurfAccessory], sx, 0, kKeyed);
}

void DrawTitlePicture() { DDBlt(BackBuffer, 0, 0, kScreenWidth, kScreenHeight, g_SD[kSurfTitle], 0, 0, kOpaque); }

}  // namespace

int RequestOpenReplay() { return RunDialogRequest(WM_OPENREPLAY); }

cTitleScene::cTitleScene() : cMenuScene(3) {}

cTitleScene::~cTitleScene() {
  for (int surface : {kSurfTitle, kSurfGameMode, kSurfAccessory, kSurfWindow})
    DDReleaseSurface(&g_SD[static_cast<std::size_t>(surface)]);
  DDReleaseSurfaceVector(m_MenuWindowSD);
}

void cTitleScene::RunState(int state) {
  using Handler = void (cTitleScene::*)();
  static constexpr Handler kStates[] = {&cTitleScene::FadeIn, &cTitleScene::Menu, &cTitleScene::ContinueSelect,
                                        &cTitleScene::Leave};
  if (state < 0 || state >= static_cast<int>(std::size(kStates))) return;
  (this->*kStates[state])();
}

void cTitleScene::Enter() {
  g_SceneManager.RequestBgm(CheckedAt(g_SystemData.vecSituationBgm, kSituationTitle),
                            CheckedAt(g_SystemData.vecSituationBgmLoop, kSituationTitle), kSituationTitle);
  if (!DDLoadSurfaces(g_SD.data(), {kSurfTitle, kSurfGameMode, kSurfAccessory, kSurfWindow}, 4))
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  g_MenuCursor.Reset();
  ChooseRows();
  // The cursor starts on the row of the run that ended; a type no longer
  // shown is taken as the index itself (past the rows, the first move wraps).
  int& index = g_MenuCursor.Current().nRow;
  index = g_SceneManager.nMenuType;
  const auto shown = std::find(vecRows.begin(), vecRows.end(), g_SceneManager.nMenuType);
  if (shown != vecRows.end()) index = static_cast<int>(shown - vecRows.begin());
  if (ImageMenu()) nMenuX = kImageMenuCentre - g_SD[kSurfGameMode].nWidth / 2;
  BuildMenuWindow();
  nSubState = 0;
}

void cTitleScene::ChooseRows() {
  const std::vector<cCmdEntry>& list = g_SystemData.vecTitleMenu;
  vecRows.clear();
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    if (CheckedAt(list, i).bEnabled) vecRows.push_back(i);
  if (vecRows.empty()) vecRows.push_back(kRowNewGame);
}

void cTitleScene::BuildMenuWindow() {
  DDReleaseSurfaceVector(m_MenuWindowSD);
  m_MenuWindowSD.clear();
  m_MenuWindowInfo.clear();
  int width = g_SD[kSurfGameMode].nWidth + kRowTextX;
  if (!ImageMenu()) {
    int longest = 0;
    for (int type : vecRows)
      longest = std::max(longest, CountChars(CheckedAt(g_SystemData.vecTitleMenu, type).strCaption));
    width = longest * kRowPitch + kRowTextX + 2;
  }
  const int height = static_cast<int>(vecRows.size()) * kRowPitch + 2;
  if (!DDAddSurface(m_MenuWindowSD, m_MenuWindowInfo, width, height, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0)) {
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  DrawMenuRows(m_MenuWindowSD.front());
}

void cTitleScene::DrawMenuRows(DDSURFACEDATA& window) {
  const int rows = static_cast<int>(vecRows.size());
  if (ImageMenu()) {
    // Around the strips the window shows the title picture.
    DDFillSurface(window, kTransparentColour);
    DDSURFACEDATA& strips = g_SD[kSurfGameMode];
    for (int j = 0; j < rows; ++j)
      DDBlt(window, kRowTextX, kRowPitch * j, strips.nWidth, kRowPitch, strips, 0, kRowPitch * vecRows[j], kOpaque);
    return;
  }
  DDFramedBox(window, 1, 1, window.nWidth - 2, window.nHeight - 2, g_SD[kSurfWindow], 1, kFrameColour);
  for (int j = 0; j < rows; ++j)
    g_Font[2].DrawText(window, kRowTextX, kRowPitch * j, CheckedAt(g_SystemData.vecTitleMenu, vecRows[j]).strCaption);
}

void cTitleScene::DrawTitle() {
  DrawTitlePicture();
  if (!m_MenuWindowSD.empty()) {
    DDSURFACEDATA& window = m_MenuWindowSD.front();
    if (window.bLost) {
      DrawMenuRows(window);
      window.bLost = 0;
    }
    DDBlt(BackBuffer, nMenuX, nMenuY, window.nWidth, window.nHeight, window, 0, 0, kKeyed);
  }
  AnimatePaletteColors(g_SavedPalette);
}

void cTitleScene::FadeIn() {
  // At 8 bits the rows' colours come from the palette the fade turns.
  if (g_DDInitParams.nBpp == 8 && !m_MenuWindowSD.empty()) DrawMenuRows(m_MenuWindowSD.front());
  DrawTitle();
  if (DDFadeIn(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) nState = kStateMenu;
}

void cTitleScene::Menu() {
  const int keys = Player1().nDirBits;
  g_MenuCursor.MoveGrid(keys, nMenuX, nMenuY, 0, kRowPitch, 1, static_cast<int>(vecRows.size()));
  PlayCursorSe(keys, kVerticalAxis, kSoundCursor);
  if (!(Player1().nButtonBits & kButtonDecide)) {
    DrawTitle();
    DrawAccessory(0, kMenuCursorSize, g_MenuCursor.Current());
    return;
  }
  PlaySystemSound(kSoundDecide);
  const int rowType = CheckedAt(vecRows, g_MenuCursor.Current().nRow);
  g_SceneManager.nMenuType = rowType;
  DecideRow(rowType);
}

void cTitleScene::DecideRow(int rowType) {
  int next = -1;
  switch (rowType) {
    case kRowNewGame:
      SetPlayMode(kModeStory);
      ResetNewGame();
      next = kSceneWorldMap;
      break;
    case kRowContinue:
      SetPlayMode(kModeStory);
      g_MenuCursor.Push(0);
      nState = kStateContinue;
      nSubState = 0;
      return;
    case kRowChallenge:
      SetPlayMode(kModeChallenge);
      LoadChallengeProgress();
      next = kSceneStageSelect;
      break;
    case kRowFreePlay:
      // A cancelled dialog or a stage that did not load leaves the menu.
      SetPlayMode(kModeFree);
      if (RequestStageFile()) next = kScenePlay;
      break;
    case kRowReplay:
      SetPlayMode(kModeReplay);
      if (RequestOpenReplay()) next = kScenePlay;
      break;
    case kRowOptions: next = kSceneOptions; break;
    case kRowQuit: PostMessageA(g_hWnd, WM_CLOSE, 0, 0); return;
    default: return;
  }
  if (next < 0) return;
  g_SceneManager.nNextScene = next;
  nState = kStateLeave;
}

int cTitleScene::RequestStageFile() { return RunDialogRequest(WM_OPENSTAGEFILE); }

void cTitleScene::ContinueSelect() {
  if (nSubState == 0) {
    g_MenuCursor.Current() = cMenuCursorPos{};
    nFirstSlot = 0;
    nSubState = 1;
    ScanSaveSlots(g_SaveSlots);
  }
  const int total = static_cast<int>(g_SaveSlots.size());
  nVisibleSlots = std::min(total, kMaxVisibleSlots);
  const int keys = Player1().nDirBits;
  g_MenuCursor.MoveList(keys, true, nFirstSlot, kSlotListY, kSlotRowPitch, kSlotListX, nVisibleSlots, total, true);
  PlayCursorSe(keys, kBothAxes, kSoundCursor);
  const std::uint16_t buttons = Player1().nButtonBits;
  if (buttons & kButtonDecide) {
    const int slot = g_MenuCursor.Current().nRow;
    if (!CheckedAt(g_SaveSlots, slot).bUsed) {
      PlaySystemSound(kSoundRefused);
      return;
    }
    // A slot whose file cannot be read is refused like an empty one rather
    // than going on with whatever game was in memory.
    if (!g_SaveData.LoadStorySlot(slot)) {
      PlaySystemSound(kSoundRefused);
      return;
    }
    PlaySystemSound(kSoundDecide);
    g_SceneManager.nNextScene = kSceneWorldMap;
    nState = kStateLeave;
    return;
  }
  if (buttons & kButtonCancel) {
    PlaySystemSound(kSoundCancel);
    g_MenuCursor.Pop(1);  // back on the continue row
    nState = kStateMenu;
    nSubState = 0;
    return;
  }
  DrawContinueList();
}

void cTitleScene::DrawContinueList() {
  DrawTitlePicture();
  AnimatePaletteColors(g_SavedPalette);
  DrawSaveSlotList(BackBuffer, kSlotListX, kSlotListY, g_SaveSlots, nFirstSlot, nVisibleSlots);
  DrawAccessory(kListCursorSx, kListCursorSize, g_MenuCursor.Current());
}

void cTitleScene::Leave() {
  if (!DDFadeOut(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) return;
  DDFillSurface(BackBuffer, kClosedColour);
  g_MenuCursor.Reset();
  g_SceneManager.nPrevScene = kSceneTitle;
  g_SceneManager.nScene = g_SceneManager.nNextScene;
}
