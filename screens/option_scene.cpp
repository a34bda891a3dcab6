// The options screen: its rows, the value being changed, its window, the
// fades and what leaving writes and switches.
#include "screens/option_scene.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/checked_access.h"
#include "core/input_state.h"
#include "core/log.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/data_paths.h"
#include "data/option_data.h"
#include "data/system_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "gfx/tint.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "screens/menu.h"
#include "screens/palette_animation.h"
#include "screens/scene_types.h"
#include "sound/bgm_manager.h"
#include "sound/se.h"
#include "sound/sound_service.h"
#include "sound/system_sounds.h"

namespace {

constexpr int kSituationOptions = 3;
constexpr int kTitleOptionsRow = 5;  // the title menu's row whose caption heads the window

constexpr DWORD kBackgroundColour = 16;

// Window places, in dots: the window covers the screen.
constexpr int kHeadingCentre = 320, kHeadingY = 32, kHeadingChar = 32;
constexpr int kRowsY = 96, kRowPitch = 16;
constexpr int kCaptionX = 64, kValueX = 208;
constexpr int kRowCursorX = 48, kValueCursorX = 192;
// The accessory image's 16-dot cursor and the marker of the row being changed.
constexpr int kAccessorySize = 16, kCursorSx = 64, kMarkerSx = 80;

constexpr std::uint16_t kButtonDecide = 1;
constexpr std::uint16_t kButtonCancel = 2;
constexpr int kVerticalAxis = 2;  // of the cursor sound

// The options changed by stepping through a range, by entry.
struct ValueField {
  std::int32_t cOptionData::*field;
  int maximum;
};
// DecideRow indexes this table with the entry number, so its order must match the first values of
// cOptionScene::Entry. The ranges start at 0.
constexpr ValueField kValueFields[] = {
    {&cOptionData::nColorTheme, 23},
    {&cOptionData::bMusic, 1},
    {&cOptionData::nVolume, 10},
    {&cOptionData::nNameEntryMode, 3},
};
constexpr int kValueEntries = static_cast<int>(std::size(kValueFields));

cInputState& Player1() { return CheckedAt(g_Input, 0); }

void DrawAccessory(int sx, int x, int y) {
  DDBlt(BackBuffer, x, y, kAccessorySize, kAccessorySize, g_SD[kSurfAccessory], sx, 0, kKeyed);
}

// A project's option list may leave out leading entries (the theme, which
// only the 8-bit mode has): its last entry is always the way back.
int EntryOfListIndex(int index) {
  // The shift is the number of entries left out. A list of five gives a shift of one, so index 0
  // is the music switch and index 4 the way back; a full list of six is not shifted.
  const int size = static_cast<int>(g_SystemData.vecOptionMenu.size());
  return index + std::max(cOptionScene::kEntryCount - size, 0);
}

std::string ValueText(int entry) {
  const cOptionData& o = g_OptionData;
  // The way back has no value and gets an empty text.
  switch (entry) {
    case cOptionScene::kEntryTheme: return std::to_string(o.nColorTheme);
    case cOptionScene::kEntryMusic: return o.bMusic ? "ON" : "OFF";
    case cOptionScene::kEntryVolume: return std::to_string(o.nVolume);
    case cOptionScene::kEntryNameMode: return CheckedAt(g_SystemData.vecRankingModeNames, o.nNameEntryMode);
    case cOptionScene::kEntryName: return o.strRankingName;
    default: return {};
  }
}

// Theme and volume show at once what the value means.
void ApplyValue(int entry) {
  // The other entries need nothing here; the music switch waits for Leave. The value is read from
  // g_OptionData, so it must be stored before this call.
  if (entry == cOptionScene::kEntryTheme) LoadHbtPalette(g_OptionData.nColorTheme, g_SavedPalette);
  if (entry == cOptionScene::kEntryVolume) SetAllSeVolumes(SeVolumeOfLevel(g_OptionData.nVolume));
}

// The main window runs the name-entry dialog over the options' name.
void EnterRankingName() {
  if (!g_hWnd) return;  // without a window nobody would ever answer
  // Cleared before the message is sent; clearing it afterwards could wipe out an answer already
  // given, and the wait below would not end.
  g_bNameEntryDone = 0;
  SendMessageA(g_hWnd, WM_NAMEENTRY, 0, 0);
  while (!g_bNameEntryDone) Sleep(1);
}

}  // namespace

void ApplyMusicSwitch() {
  const bool on = g_OptionData.bMusic != 0;
  // When the switch already matches the manager's state nothing is touched, so running music plays
  // on without a restart.
  if (g_BgmManager.IsInitialised() == on) return;
  // Releasing comes first in both directions; turning the music on then initialises the manager
  // again.
  g_BgmManager.Release();
  if (on) g_BgmManager.Init(1, g_BgmOggEntries, g_BgmMidiEntries, kBgmEntryCount);
  g_SceneManager.nBgmNumber = 0;
  g_SceneManager.bBgmLoop = 0;
}

bool SaveOptions() {
  const std::string& path = g_DataPaths[DP_OPTION];
  if (g_OptionData.SaveToFile(path)) return true;
  ShowSaveError(path);
  return false;
}

cOptionScene::cOptionScene() : cMenuScene(3) {}

cOptionScene::~cOptionScene() {
  DDReleaseSurface(&g_SD[kSurfAccessory]);
  DDReleaseSurface(&g_SD[kSurfWindow]);
  DDReleaseSurfaceVector(m_WindowSD);
}

void cOptionScene::RunState(int state) {
  using Handler = void (cOptionScene::*)();
  // Indexed by nState values, so the order must follow the State enum. A state outside the table
  // does nothing.
  static constexpr Handler kStates[] = {&cOptionScene::FadeIn, &cOptionScene::OptionMenu, &cOptionScene::Leave};
  if (state < 0 || state >= static_cast<int>(std::size(kStates))) return;
  (this->*kStates[state])();
}

int cOptionScene::EntryOfRow(int row) const {
  // The clamp keeps the array access in bounds for any row number.
  return EntryOfListIndex(nRows[static_cast<std::size_t>(std::clamp(row, 0, kEntryCount - 1))]);
}

void cOptionScene::Enter() {
  g_SceneManager.RequestBgm(CheckedAt(g_SystemData.vecSituationBgm, kSituationOptions),
                            CheckedAt(g_SystemData.vecSituationBgmLoop, kSituationOptions), kSituationOptions);
  if (!DDLoadSurfaces(g_SD.data(), {kSurfAccessory, kSurfWindow}, 2)) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  // The rows must be chosen before the window is built, because drawing it reads nRows and
  // nRowCount. Sub-state 0 makes the first OptionMenu call set up the cursor.
  g_MenuCursor.Reset();
  ChooseRows();
  BuildWindow();
  nSubState = 0;
}

// The enabled entries in list order; with none, the first entry alone.
void cOptionScene::ChooseRows() {
  const std::vector<cCmdEntry>& list = g_SystemData.vecOptionMenu;
  // Capped at the size of nRows, so a longer list in the system data cannot write past the array.
  const int listed = std::min(static_cast<int>(list.size()), static_cast<int>(kEntryCount));
  nRowCount = 0;
  for (int i = 0; i < listed; ++i)
    if (CheckedAt(list, i).bEnabled) nRows[static_cast<std::size_t>(nRowCount++)] = i;
  // Guarantees at least one row for the cursor to stand on.
  if (nRowCount == 0) nRows[static_cast<std::size_t>(nRowCount++)] = 0;
}

void cOptionScene::BuildWindow() {
  // Released before clear, which by itself would just drop the records.
  DDReleaseSurfaceVector(m_WindowSD);
  m_WindowSD.clear();
  m_WindowInfo.clear();
  if (!DDAddSurface(m_WindowSD, m_WindowInfo, kScreenWidth, kScreenHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0)) {
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  DrawWindow(m_WindowSD.front());
}

void cOptionScene::RedrawWindow() {
  if (!m_WindowSD.empty()) DrawWindow(m_WindowSD.front());
}

void cOptionScene::DrawWindow(DDSURFACEDATA& surface) {
  g_Font[2].DrawWindow(surface, 1, 1, kScreenWidth - 2, kScreenHeight - 2);
  const std::string& heading = CheckedAt(g_SystemData.vecTitleMenu, kTitleOptionsRow).strCaption;
  // Centred by character count: six characters of 32 dots are 192 wide, so the heading starts at
  // 320 - 96 = 224.
  g_Font[2].DrawText(surface, kHeadingCentre - CountChars(heading) * kHeadingChar / 2, kHeadingY, heading);
  for (int i = 0; i < nRowCount; ++i) {
    // The caption is looked up by list index but the value by entry; the two differ when the list
    // leaves out leading entries.
    const int index = nRows[static_cast<std::size_t>(i)];
    const int y = kRowsY + kRowPitch * i;
    g_Font[1].DrawText(surface, kCaptionX, y, CheckedAt(g_SystemData.vecOptionMenu, index).strCaption);
    g_Font[1].DrawText(surface, kValueX, y, ValueText(EntryOfListIndex(index)));
  }
}

void cOptionScene::Draw() {
  if (m_WindowSD.empty()) return;
  DDSURFACEDATA& window = m_WindowSD.front();
  // A lost surface has to be drawn again before it is copied to the back buffer.
  if (window.bLost) {
    DrawWindow(window);
    window.bLost = 0;
  }
  DDBlt(BackBuffer, 0, 0, kScreenWidth, kScreenHeight, window, 0, 0, kOpaque);
  AnimatePaletteColors(g_SavedPalette);
}

void cOptionScene::FadeIn() {
  // At 8 bits the window's colours come from the palette the fade turns.
  if (g_DDInitParams.nBpp == 8) RedrawWindow();
  Draw();
  // The menu state begins once the fade reports that it is done; until then each call draws the
  // window and advances the fade.
  if (DDFadeIn(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) nState = kStateMenu;
}

void cOptionScene::OptionMenu() {
  // Falls through to the row choice in the same call, so input already counts on the first menu
  // frame.
  if (nSubState == 0) {
    g_MenuCursor.Current() = cMenuCursorPos{};
    nSubState = 1;
  }
  const int keys = Player1().nDirBits;
  if (nSubState == 1)
    ChooseRow(keys);
  else if (nSubState == 2)
    ChangeValue(keys);
}

void cOptionScene::ChooseRow(int keys) {
  // The cursor moves before the buttons are read, so deciding while pressing a direction takes the
  // row just reached. Decide wins over cancel when both are down.
  g_MenuCursor.MoveGrid(keys, kRowCursorX, kRowsY, 0, kRowPitch, 1, nRowCount);
  PlayCursorSe(keys, kVerticalAxis, kSoundCursor);
  const std::uint16_t buttons = Player1().nButtonBits;
  if (buttons & kButtonDecide) return DecideRow(EntryOfRow(g_MenuCursor.Current().nRow));
  if (buttons & kButtonCancel) {
    PlaySystemSound(kSoundCancel);
    return LeaveToTitle();
  }
  Draw();
  const cMenuCursorPos& p = g_MenuCursor.Current();
  DrawAccessory(kCursorSx, p.nX, p.nY);
}

void cOptionScene::DecideRow(int entry) {
  PlaySystemSound(kSoundDecide);
  nEditEntry = entry;
  // Value entries switch to sub-state 2. From then on ChangeValue edits the option in place
  // through pEditValue, and nOldValue is what cancel puts back.
  if (entry >= 0 && entry < kValueEntries) {
    const ValueField& f = kValueFields[entry];
    pEditValue = &(g_OptionData.*f.field);
    nMinimum = 0;
    nMaximum = f.maximum;
    nOldValue = *pEditValue;
    // Adds a cursor level so the row's position survives as the parent; both ways out of
    // ChangeValue pop it again.
    g_MenuCursor.Push(0);
    nSubState = 2;
    return;
  }
  if (entry == kEntryName) {
    // Blocks until the dialog is answered. The window is then redrawn because it shows the name.
    EnterRankingName();
    RedrawWindow();
    Draw();
    return;
  }
  // Reached by the way back and by any entry number beyond the known ones.
  LeaveToTitle();
}

void cOptionScene::StepValue(int delta) {
  int value = *pEditValue + delta;
  // Wraps at both ends: volume 10 plus 1 becomes 0, and 0 minus 1 becomes 10. With a range of 0 to
  // 1 either direction toggles the value.
  if (value > nMaximum) value = nMinimum;
  if (value < nMinimum) value = nMaximum;
  *pEditValue = value;
  // Applied before the redraw, so a new theme's palette is loaded by the time the window is drawn.
  ApplyValue(nEditEntry);
  RedrawWindow();
}

void cOptionScene::ChangeValue(int keys) {
  if (keys & kMenuKeyUp) StepValue(1);
  if (keys & kMenuKeyDown) StepValue(-1);
  PlayCursorSe(keys, kVerticalAxis, kSoundCursor);
  const std::uint16_t buttons = Player1().nButtonBits;
  // The value is already stored in g_OptionData, so deciding just closes the edit level.
  if (buttons & kButtonDecide) {
    PlaySystemSound(kSoundDecide);
    g_MenuCursor.Pop(1);
    nSubState = 1;
    return;
  }
  if (buttons & kButtonCancel) {
    PlaySystemSound(kSoundCancel);
    *pEditValue = nOldValue;
    // Runs after the old value is back, so the palette or the effect volume returns to it as well.
    ApplyValue(nEditEntry);
    g_MenuCursor.Pop(1);
    nSubState = 1;
    RedrawWindow();
    return;
  }
  Draw();
  // The parent level holds the chosen row; the marker stays on that row while the cursor stands
  // beside its value.
  const cMenuCursorPos* row = g_MenuCursor.Parent();
  const int y = row ? row->nY : kRowsY;
  DrawAccessory(kMarkerSx, kRowCursorX, y);
  DrawAccessory(kCursorSx, kValueCursorX, y);
}

void cOptionScene::LeaveToTitle() {
  // The target is just noted here; nScene changes in Leave, after the fade-out.
  g_SceneManager.nNextScene = kSceneTitle;
  nSubState = 0;
  nState = kStateLeave;
}

void cOptionScene::Leave() {
  // Returns on each call until the fade is finished, so the steps below run once, on a dark
  // screen.
  if (!DDFadeOut(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) return;
  DDFillSurface(BackBuffer, kBackgroundColour);
  ApplyMusicSwitch();
  // The result is not used: a failed save shows its box, and the screen is left all the same.
  SaveOptions();
  g_MenuCursor.Reset();
  g_SceneManager.nPrevScene = kSceneOptions;
  // Handing over the scene number comes last, after the music, the file and the cursor are
  // settled.
  g_SceneManager.nScene = g_SceneManager.nNextScene;
}
