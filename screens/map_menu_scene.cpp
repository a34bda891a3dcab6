/*
 * Runs the menu as a state machine: RunState calls the handler of the current state, which moves
 * the cursor, acts on decide or cancel and otherwise draws its screen. Menu turns the chosen row
 * into a state and pushes a cursor level for it; a sub-menu works on that level, and ReturnToMenu
 * pops it again. nSubState is the step within a sub-menu, where 0 means that it has yet to set
 * itself up, so it must be back at 0 when the menu returns. Both ways out name the next scene
 * before Leave runs, which fades out and hands that scene to the scene manager.
 */
#include "screens/map_menu_scene.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/checked_access.h"
#include "core/input_state.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "data/system_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/draw_helpers.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "screens/palette_animation.h"
#include "screens/save_slot_list.h"
#include "screens/scene_types.h"
#include "sound/se.h"
#include "sound/sound_service.h"
#include "sound/system_sounds.h"

namespace {

constexpr int kSituationMap = 1;

// Enter loads these surfaces and the destructor releases them from the same list, so a picture
// added here is covered at both ends.
const std::vector<int> kImages = {kSurfWindow, kSurfSymbol, kSurfAccessory};

constexpr DWORD kBackgroundColour = 16;
constexpr DWORD kFrameColour = 240;
constexpr int kChar = 16;  // dots per character and per row of font 1

// Screen places.
constexpr int kMenuX = 264, kMenuY = 192;
constexpr int kTotalY = 260;
constexpr int kSlotListX = 152, kSlotListY = 160;
constexpr int kMaxVisibleSlots = 10;
constexpr std::size_t kMaxRows = 4;  // the size of the system data's list
constexpr int kSaveQuestionY = 400;
constexpr int kAutoSaveQuestionY = 224;
constexpr int kNoSlotMessageY = 232;
constexpr int kQuitQuestionY = 224;

// The system texts of the questions (the second row of each is "no").
constexpr int kTextSave = 12;
constexpr int kTextAutoSaveOn = 14;
constexpr int kTextNoSlot = 16;
constexpr int kTextQuit = 17;
constexpr int kTextTotalScore = 4;

// The accessory image's 16-dot cursor and the marker of the chosen slot.
constexpr int kCursorSx = 64, kMarkerSx = 80;

constexpr std::uint16_t kButtonDecide = 1;
constexpr std::uint16_t kButtonCancel = 2;

cInputState& Player1() { return CheckedAt(g_Input, 0); }
// These bits go straight into the cursor moves, which test them against the kMenuKey values.
int Keys() { return Player1().nDirBits; }
bool Decided() { return (Player1().nButtonBits & kButtonDecide) != 0; }
bool Cancelled() { return (Player1().nButtonBits & kButtonCancel) != 0; }

void FillScreen() { DDFillRect(BackBuffer, 0, 0, kScreenWidth, kScreenHeight, kBackgroundColour); }

void DrawAccessory(int sx, int x, int y) { DDBlt(BackBuffer, x, y, kChar, kChar, g_SD[kSurfAccessory], sx, 0, kKeyed); }
void DrawCursorAt(const cMenuCursorPos& p) { DrawAccessory(kCursorSx, p.nX, p.nY); }

// A two-row question of system texts first and first + 1, its cursor moved.
void MoveQuestionCursor(int first, int y) {
  // One column and two rows: left and right wrap back to column 0, up and down switch between the
  // two answers. The move also works out the cursor's pixels, so it has to run before the cursor
  // is drawn.
  const int keys = Keys();
  g_MenuCursor.MoveGrid(keys, GetMenuCenterX(kScreenCentreX, first, 2, true), y, 0, kChar, 1, 2);
  PlayCursorSe(keys, 2, kSoundCursor);
}

void DrawQuestion(int first, int y) {
  // The x must be worked out as in MoveQuestionCursor, or the cursor would miss the free column in
  // front of the texts.
  DrawMenuTexts(GetMenuCenterX(kScreenCentreX, first, 2, true), y, first, 2, true);
}

// Back to the level below, which keeps its place.
void CloseLevel() { g_MenuCursor.Pop(1); }

// A fresh question or list starts on this index.
void StartLevelAt(int index) {
  // Overwrites the top level and pushes none, so the caller's level must exist already; Menu
  // pushes it before a sub-menu state first runs. The pixel position stays 0 until the next cursor
  // move.
  g_MenuCursor.Current() = cMenuCursorPos{};
  g_MenuCursor.Current().nRow = index;
}

}  // namespace

cMapMenuScene::cMapMenuScene() : cMenuScene(3) {}

cMapMenuScene::~cMapMenuScene() {
  for (int surface : kImages) DDReleaseSurface(&g_SD[static_cast<std::size_t>(surface)]);
}

void cMapMenuScene::RunState(int state) {
  using Handler = void (cMapMenuScene::*)();
  // The order must match enum State, since the state number is the index. The -1 that Leave sets
  // at the end falls outside the table, so nothing runs after it.
  static constexpr Handler kStates[] = {
      &cMapMenuScene::FadeIn,    &cMapMenuScene::Menu,        &cMapMenuScene::Save,  &cMapMenuScene::AutoSaveSetting,
      &cMapMenuScene::BackToMap, &cMapMenuScene::QuitToTitle, &cMapMenuScene::Leave,
  };
  if (state < 0 || state >= static_cast<int>(std::size(kStates))) return;
  (this->*kStates[state])();
}

void cMapMenuScene::Enter() {
  g_SceneManager.RequestBgm(CheckedAt(g_SystemData.vecSituationBgm, kSituationMap),
                            CheckedAt(g_SystemData.vecSituationBgmLoop, kSituationMap), kSituationMap);
  // A failed load only posts the close message; Enter still goes on and sets up the rows and the
  // cursor.
  if (!DDLoadSurfaces(g_SD.data(), kImages, static_cast<int>(kImages.size()))) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  const std::vector<cCmdEntry>& list = g_SystemData.vecMapMenu;
  nRows.clear();
  // Keeps list indexes, not captions, so that a shown row can be traced back to its command. With
  // the second of four entries switched off, nRows becomes 0, 2, 3.
  for (int i = 0; i < static_cast<int>(list.size()) && nRows.size() < kMaxRows; ++i)
    if (CheckedAt(list, i).bEnabled) nRows.push_back(i);
  // A list with every entry switched off still offers saving.
  if (nRows.empty()) nRows.push_back(0);
  nRowCount = static_cast<int>(nRows.size());
  g_MenuCursor.Reset();
}

// ---- drawing ----------------------------------------------------------------

void cMapMenuScene::Draw() {
  FillScreen();
  // Of the states only FadeIn and Menu come through here; the sub-menus fill the screen
  // themselves, so the palette animation below does not run in them.
  DrawWindow();
  DrawTotalScore();
  AnimatePaletteColors(g_SavedPalette);
}

void cMapMenuScene::DrawWindow() {
  const std::vector<cCmdEntry>& list = g_SystemData.vecMapMenu;
  int widest = 0;
  for (int j = 0; j < nRowCount; ++j)
    widest = std::max(widest, CountChars(CheckedAt(list, CheckedAt(nRows, j)).strCaption));
  // The extra character is the cursor's column at the left edge, which is why the captions start
  // one character in. A widest caption of 6 characters gives a box 7 * 16 = 112 dots wide.
  DDFramedBox(BackBuffer, kMenuX, kMenuY, (widest + 1) * kChar, nRowCount * kChar, g_SD[kSurfWindow], 1, kFrameColour);
  for (int j = 0; j < nRowCount; ++j)
    g_Font[1].DrawText(BackBuffer, kMenuX + kChar, kMenuY + kChar * j, CheckedAt(list, CheckedAt(nRows, j)).strCaption);
}

void cMapMenuScene::DrawTotalScore() {
  const std::int32_t total = g_SaveData.nTotalScore;
  // A total of zero or less is not shown, even when the system data asks for it.
  if (!g_SystemData.bMapMenuShowTotal || total <= 0) return;
  const std::string& label = CheckedAt(g_SystemData.SystemTexts(), kTextTotalScore);
  // Label and number are measured together so that the pair is centred: 6 characters and 4 digits
  // make 160 dots, starting 80 left of the centre.
  const int width = (CountChars(label) + CountDigits(total)) * kChar;
  const int x = kScreenCentreX - width / 2;
  g_Font[1].DrawWindow(BackBuffer, x, kTotalY, width, kChar);
  cFont::DrawTextF(g_Font[1], BackBuffer, x, kTotalY, "%s%d", label.c_str(), total);
}

// ---- states -----------------------------------------------------------------

void cMapMenuScene::FadeIn() {
  Draw();
  // Drawn at the first row's fixed place, because no cursor move has run yet and the level's own
  // pixel position is still 0.
  DrawAccessory(kCursorSx, kMenuX, kMenuY);
  if (DDFadeIn(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) nState = kStateMenu;
}

void cMapMenuScene::Menu() {
  const int keys = Keys();
  g_MenuCursor.MoveGrid(keys, kMenuX, kMenuY, 0, kChar, 1, nRowCount);
  PlayCursorSe(keys, 2, kSoundCursor);
  if (Decided()) {
    PlaySystemSound(kSoundDecide);
    // The row must be read before the push, which makes a zeroed level the current one. List index
    // 0 is Save, 1 the auto-save setting, 2 the map and 3 the title, in the order of enum State.
    // With nRows 0, 2, 3, row 1 gives 2 + 2 = 4, kStateBackToMap.
    nState = CheckedAt(nRows, g_MenuCursor.Current().nRow) + kStateSave;
    g_MenuCursor.Push(0);
    return;
  }
  if (Cancelled()) {
    PlaySystemSound(kSoundCancel);
    nState = kStateBackToMap;
    return;
  }
  Draw();
  DrawCursorAt(g_MenuCursor.Current());
}

void cMapMenuScene::Save() {
  if (nSubState == 0) {
    // The list opens on the remembered slot (none: the first one).
    StartLevelAt(g_SaveData.nSaveSlot);
    nSubState = 1;
    ScanSaveSlots(g_SaveSlots);
    nVisibleSlots = std::min(static_cast<int>(g_SaveSlots.size()), kMaxVisibleSlots);
    // The first row may lie outside the valid range here; MoveList, run in this same call, clamps
    // it. With 20 slots and slot 15 remembered, the window starts at 10 and the cursor stands on
    // its sixth line. A remembered -1 becomes 0 for both.
    nFirstSlot = g_MenuCursor.Current().nRow;
  }
  if (nSubState == 1) return SaveSlotList();
  if (nSubState == 2) SaveQuestion();
}

void cMapMenuScene::SaveSlotList() {
  const int keys = Keys();
  g_MenuCursor.MoveList(keys, true, nFirstSlot, kSlotListY, kChar, kSlotListX, nVisibleSlots,
                        static_cast<int>(g_SaveSlots.size()), true);
  PlayCursorSe(keys, 3, kSoundCursor);
  if (Decided()) {
    PlaySystemSound(kSoundDecide);
    // The question gets its own level, so the list's row and pixels survive below it, and
    // nFirstSlot is left alone. Closing the question therefore shows the list just as it was.
    g_MenuCursor.Push(0);
    nSubState = 2;
    g_MenuCursor.Current().nRow = 1;  // the question starts on "no"
    return;
  }
  if (Cancelled()) {
    PlaySystemSound(kSoundCancel);
    return ReturnToMenu();
  }
  DrawSlotScreen();
  DrawCursorAt(g_MenuCursor.Current());
}

void cMapMenuScene::SaveQuestion() {
  MoveQuestionCursor(kTextSave, kSaveQuestionY);
  if (Decided()) {
    if (g_MenuCursor.Current().nRow == 0) {
      // The level below the question is the slot list, so its row is the slot number to write.
      const cMenuCursorPos* list = g_MenuCursor.Parent();
      const int previous = g_SaveData.nSaveSlot;
      g_SaveData.nSaveSlot = list ? list->nRow : 0;
      // A save that failed is not announced as done, and the slot kept for
      // the auto-save stays the one that holds the game.
      if (g_SaveData.SaveStorySlot(g_SaveData.nSaveSlot)) {
        PlaySystemSound(kSoundSaved);
      } else {
        g_SaveData.nSaveSlot = previous;
        PlaySystemSound(kSoundRefused);
      }
    } else {
      PlaySystemSound(kSoundDecide);
    }
    // Yes and no both lead back to the slot list, not to the menu, and the list is not scanned
    // again because nSubState skips step 0.
    CloseLevel();
    nSubState = 1;
    return;
  }
  if (Cancelled()) {
    PlaySystemSound(kSoundCancel);
    CloseLevel();
    nSubState = 1;
    return;
  }
  DrawSlotScreen();
  DrawQuestion(kTextSave, kSaveQuestionY);
  // The marker uses the pixels that the last MoveList stored in the list's level, so it sits where
  // the cursor was when the slot was chosen.
  if (const cMenuCursorPos* list = g_MenuCursor.Parent()) DrawAccessory(kMarkerSx, list->nX, list->nY);
  DrawCursorAt(g_MenuCursor.Current());
}

void cMapMenuScene::DrawSlotScreen() {
  FillScreen();
  DrawSaveSlotList(BackBuffer, kSlotListX, kSlotListY, g_SaveSlots, nFirstSlot, nVisibleSlots);
}

void cMapMenuScene::AutoSaveSetting() {
  switch (nSubState) {
    case 0:
      // This step only picks the question or the message and draws nothing; the chosen one starts
      // with the next call. The cursor opens on the present setting, row 0 for on.
      StartLevelAt(g_SaveData.bAutoSave ? 0 : 1);
      // Auto-save writes to the remembered slot: without one there is
      // nothing to switch on.
      nSubState = g_SaveData.nSaveSlot == -1 ? 2 : 1;
      return;
    case 1: return AutoSaveQuestion();
    case 2: return AutoSaveMessage();
    default: return;
  }
}

void cMapMenuScene::AutoSaveQuestion() {
  MoveQuestionCursor(kTextAutoSaveOn, kAutoSaveQuestionY);
  const bool decided = Decided();
  if (decided || Cancelled()) {
    PlaySystemSound(decided ? kSoundDecide : kSoundCancel);
    // Decide wins when both buttons are down, and cancel changes nothing.
    if (decided && g_MenuCursor.Current().nRow == 0) {
      // The switch first, so that the slot written keeps it.
      g_SaveData.bAutoSave = 1;
      g_SaveData.SaveStorySlot(g_SaveData.nSaveSlot);
    } else if (decided) {
      // Switching off changes only the data in memory; no slot is written here.
      g_SaveData.bAutoSave = 0;
    }
    return ReturnToMenu();
  }
  FillScreen();
  DrawQuestion(kTextAutoSaveOn, kAutoSaveQuestionY);
  DrawCursorAt(g_MenuCursor.Current());
}

void cMapMenuScene::AutoSaveMessage() {
  const bool decided = Decided();
  if (decided || Cancelled()) {
    PlaySystemSound(decided ? kSoundDecide : kSoundCancel);
    return ReturnToMenu();
  }
  FillScreen();
  DrawMenuTexts(GetMenuCenterX(kScreenCentreX, kTextNoSlot, 1, false), kNoSlotMessageY, kTextNoSlot, 1, false);
}

// Leaves a sub-menu: its cursor level goes, the menu keeps its row.
void cMapMenuScene::ReturnToMenu() {
  CloseLevel();
  nSubState = 0;
  nState = kStateMenu;
}

void cMapMenuScene::BackToMap() {
  // Reached by cancel or by its menu row. The row's pushed level is not popped here; the next
  // Enter of this scene resets the stack.
  nSubState = 0;
  g_SceneManager.nNextScene = kSceneWorldMap;
  nState = kStateLeave;
}

void cMapMenuScene::QuitToTitle() {
  if (nSubState == 0) {
    StartLevelAt(1);  // "no" first
    nSubState = 1;
  }
  MoveQuestionCursor(kTextQuit, kQuitQuestionY);
  const bool decided = Decided();
  if (decided && g_MenuCursor.Current().nRow == 0) {
    PlaySystemSound(kSoundDecide);
    nState = kStateLeave;
    g_SceneManager.nNextScene = kSceneTitle;
    return;
  }
  // Answering "no" and cancelling both return to the menu and differ only in their sound.
  if (decided || Cancelled()) {
    PlaySystemSound(decided ? kSoundDecide : kSoundCancel);
    return ReturnToMenu();
  }
  FillScreen();
  DrawQuestion(kTextQuit, kQuitQuestionY);
  DrawCursorAt(g_MenuCursor.Current());
}

void cMapMenuScene::Leave() {
  // Returns until the fade reports its end, so the scene change below happens once.
  if (!DDFadeOut(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) return;
  FillScreen();
  g_SceneManager.nPrevScene = kSceneMapMenu;
  g_SceneManager.nScene = g_SceneManager.nNextScene;
  nState = -1;
}
