/*
 * Runs the map screen as four states: fade in, walk, ask about a stage, fade out. Enter loads the
 * pictures, puts the cursor where the save data says and paints the visible cells into an
 * off-screen page; each frame then copies that page and draws the figure, the lives and the stage
 * text over it. All states share the cursor, its active link and the view origin, so a new cursor
 * cell has to pass through LocateCursor and SetViewOrigin before it is drawn. States hand over
 * through nState; the scene itself changes in Leave, once the fade-out has ended.
 */
#include "screens/world_map_scene.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/input_state.h"
#include "core/numeric.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/condition.h"
#include "data/data_paths.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "screens/ranking_draw.h"
#include "screens/scene_types.h"
#include "sound/se.h"
#include "sound/sound_service.h"
#include "sound/system_sounds.h"
#include "world/cell_size.h"

namespace {

constexpr int kPlayModeStory = 0;
constexpr int kSituationMap = 1;

constexpr int kLinkStage = 0;
constexpr int kLinkWall = 2;

constexpr int kButtonDecide = 1;
constexpr int kButtonCancel = 2;
constexpr int kButtonPanel = 4;
constexpr int kButtonKind = 8;
// Masks the low four bits (1 + 2 + 4 + 8 = 15); without one of them MoveCursor leaves the cell
// alone.
constexpr int kDirectionBits = 15;

constexpr int kViewCols = 20;
constexpr int kViewRows = 15;
constexpr int kChipsPerRow = 5;
// The cursor cell sits this far from the view's top-left cell.
constexpr int kViewOffsetX = 9;
constexpr int kViewOffsetY = 7;
// The pixel position has to match the cell offsets above: 288 / 9 and 224 / 7 both give 32 dots
// per cell, so changing one pair means changing the other.
constexpr int kWalkerX = 288;
constexpr int kWalkerY = 224;
constexpr int kWalkCycle = 80;
constexpr int kWalkSecondFrame = 41;

constexpr int kChar = 16;  // dots per character of font 1
constexpr int kInfoCentreX = 304;
// With a score the name moves up to 184 and the score goes to 184 + 20 = 204, the line the name
// has when it stands alone.
constexpr int kNameYWithScore = 184;
constexpr int kNameY = 204;
constexpr int kScoreLineGap = 20;
constexpr int kScoreText = 2;

constexpr int kQuestionFirstText = 10;  // enter the stage / not now
constexpr int kQuestionRows = 2;
constexpr int kQuestionY = 260;
constexpr int kCursorSx = 64;

constexpr int kPanelW = 272;
constexpr int kPanelH = 352;
constexpr int kPanelX = 367;
constexpr int kPanelY = 64;

constexpr int kLivesRight = 605;
constexpr int kLivesBoxY = 17;
constexpr int kLivesBoxH = 20;
constexpr int kLivesY = 19;
constexpr int kLivesIconSy = 48;

constexpr DWORD kBackgroundColour = 16;

constexpr const char* kStageLoadFailed = "ステージファイル %s が読み込めません！";

cSaveData& Save() { return g_SaveData; }
cInputState& Player1() { return CheckedAt(g_Input, 0); }
int PlayMode() { return g_SceneManager.nPlayMode; }
bool StoryRankings() { return CheckedAt(g_SystemData.vecModes, kPlayModeStory).bRanking != 0; }
// The ranking panel's switch is kept in the save data (its field 30), so a
// saved game remembers it.
std::int32_t& PanelSwitch() { return Save().nSelectCursor; }

// The terrain of a cell; null when the map names no terrain kinds at all.
const cTerrainKind* TerrainAt(int index) {
  // A cell's value is the index of its kind, so an empty list has nothing to look up.
  if (g_WorldMap.vecTerrainKinds.empty()) return nullptr;
  return &CheckedAt(g_WorldMap.vecTerrainKinds, g_WorldMap.CellAt(index));
}

// All conditions must hold. A required stage or variable of 0 switches that test off, and its
// table is not read. With nRequiredStage 3, nVariable 0 and nRequiredClearTotal 2, the link
// applies once flag 3 is set and the clear total is at least 2.
bool LinkApplies(const cStageLink& link) {
  cSaveData& save = Save();
  if (link.nRequiredStage != 0 && !CheckedAt(save.vecStageFlags, link.nRequiredStage)) return false;
  if (link.nVariable != 0 && !CompareValues(CheckedAt(save.vecCommonVars, link.nVariable), link.nValue, link.nCompare))
    return false;
  return save.nClearTotal >= link.nRequiredClearTotal;
}

// The width is CountChars times 16 dots: a count of 10 gives a box 160 wide that starts at 304 -
// 80 = 224.
void DrawCentredBox(int y, const std::string& text) {
  const int n = CountChars(text);
  g_Font[1].DrawTextBox(BackBuffer, kInfoCentreX - n * kChar / 2, y, n * kChar, kChar, text, 0);
}

void DrawMenuCursor() {
  const cMenuCursorPos& p = g_MenuCursor.Current();
  DDBlt(BackBuffer, p.nX, p.nY, kChar, kChar, g_SD[kSurfAccessory], kCursorSx, 0, kKeyed);
}

// Onto 0 .. size - 1; an empty map gives 0.
int ClampToMap(int v, int size) { return std::max(0, std::min(v, size - 1)); }

}  // namespace

// Rows lie 1 << nPitchShift cells apart, which need not equal the map's width: with a shift of 7,
// cell (3, 2) is 3 + 2 * 128 = 259. Coordinates off the map land on an edge cell, so a caller that
// wants to skip them has to test the range itself, as DrawMapChips does.
int MapCellIndex(int x, int y) {
  const cWorldMap& map = g_WorldMap;
  x = ClampToMap(x, map.nWidth);
  if (y < 0) return x;
  return x + (std::min(y, map.nHeight - 1) << map.nPitchShift);
}

int CursorCellIndex(const cMenuCursorPos& cursor) { return MapCellIndex(cursor.nCol, cursor.nRow); }

cWorldMapScene::cWorldMapScene() : cMenuScene(15) {}

// The g_SD slots are global, but Enter fills these six, so they are released here. The list must
// stay the same as kImages in Enter.
cWorldMapScene::~cWorldMapScene() {
  for (int surface : {kSurfMapBack, kSurfMapChips, kSurfMapIcons, kSurfAccessory, kSurfWindow, kSurfWorkVideo})
    DDReleaseSurface(&g_SD[static_cast<std::size_t>(surface)]);
  DDReleaseSurfaceVector(m_PanelSD);
}

void cWorldMapScene::RunState(int state) {
  using Handler = void (cWorldMapScene::*)();
  // The state number is the index, so the order has to follow enum State; a number outside the
  // table runs nothing.
  static constexpr Handler kStates[] = {
      &cWorldMapScene::FadeIn,
      &cWorldMapScene::Map,
      &cWorldMapScene::EnterStage,
      &cWorldMapScene::Leave,
  };
  if (state < 0 || state >= static_cast<int>(std::size(kStates))) return;
  (this->*kStates[state])();
}

// ---- links and the cursor ----------------------------------------------------

const cStageLink* cWorldMapScene::SelectStageLink(const cMapPoint* point) {
  if (!point) return nullptr;
  // The order of vecLinks is the priority: when several links apply, the earliest wins.
  // DrawMapPoints asks here too, so icon and entrance follow the same rule.
  for (const cStageLink& link : point->vecLinks)
    if (LinkApplies(link)) return &link;
  return nullptr;
}

// DrawMapPoints calls this for roads and walls as well, so their nStageNumber is looked up in the
// flags just like a stage's.
int cWorldMapScene::IsLinkCleared(const cStageLink& link) {
  return CheckedAt(Save().vecStageFlags, link.nStageNumber) != 0 ? 1 : 0;
}

int cWorldMapScene::IsManualLink(const cStageLink* link) {
  if (!link) return 0;
  // The || binds tighter than ?:, so this reads (passable or cleared) ? 1 : 0.
  return link->bPassable || IsLinkCleared(*link) ? 1 : 0;
}

// Callers rely on this null test before they dereference m_pLink.
bool cWorldMapScene::OnStagePoint() const { return m_pLink && m_pLink->nKind == kLinkStage; }

// Needed after each change of the cursor's cell. The link is a pointer into the point's own list,
// not a copy, so it is good only while the map data stays in place.
void cWorldMapScene::LocateCursor(const cMenuCursorPos& cursor) {
  m_pPoint = g_WorldMap.FindPoint(cursor.nCol, cursor.nRow);
  m_pLink = SelectStageLink(m_pPoint);
}

// The origin is not clamped: a cursor at (3, 20) gives (-6, 13). That keeps the figure in one
// place on the screen even at the map's edge, and the drawing code has to cope with cells outside
// the map.
void cWorldMapScene::SetViewOrigin(const cMenuCursorPos& cursor) {
  nViewX = cursor.nCol - kViewOffsetX;
  nViewY = cursor.nRow - kViewOffsetY;
}

// The step is made first and judged afterwards: the target cell is looked up, and a blocked one is
// undone from m_PrevCursor. The cell before the step also goes to nMapPageX and nMapPageY, where
// FadeIn finds it after an abandoned stage.
void cWorldMapScene::MoveCursor(cMenuCursorPos& cursor, int input) {
  if (input & kDirectionBits) {
    Save().nMapPageX = cursor.nCol;
    Save().nMapPageY = cursor.nRow;
    m_PrevCursor = cursor;
    // One step only: the first bit wins, so left with down moves left.
    static constexpr struct {
      int bit, dx, dy, direction;
    } kSteps[] = {{kMenuKeyLeft, -1, 0, kWalkLeft},
                  {kMenuKeyRight, 1, 0, kWalkRight},
                  {kMenuKeyUp, 0, -1, kWalkUp},
                  {kMenuKeyDown, 0, 1, kWalkDown}};
    for (const auto& step : kSteps) {
      if (!(input & step.bit)) continue;
      // At the edge the clamp gives the same cell again, so the figure turns without moving.
      cursor.nCol = ClampToMap(cursor.nCol + step.dx, g_WorldMap.nWidth);
      cursor.nRow = ClampToMap(cursor.nRow + step.dy, g_WorldMap.nHeight);
      // Set before the blocking test, so the figure also turns towards a wall; the direction in
      // the save data follows only when the step is accepted.
      nDirection = step.direction;
      break;
    }
    LocateCursor(cursor);
    const cTerrainKind* terrain = TerrainAt(CursorCellIndex(cursor));
    // A link overrules the terrain: a road across impassable ground can be walked, and a wall link
    // stops the figure on open ground. Without a link, a cell with no terrain kind counts as open.
    const bool blocked = m_pLink ? m_pLink->nKind == kLinkWall : terrain && terrain->bImpassable;
    if (blocked) {
      cursor = m_PrevCursor;
    } else {
      SetViewOrigin(cursor);
      Save().nMapDirection = nDirection;
      // The page is repainted only when the view origin has moved, because that means going
      // through up to 20 x 15 cells and all points.
      if (nViewX != m_nPageX || nViewY != m_nPageY) DrawMapPage(g_SD[kSurfWorkVideo]);
    }
  }
  cursor.nX = kWalkerX;
  cursor.nY = kWalkerY;
}

// Takes the record as it is, without MoveCursor's blocking test. The view origin has to be set
// before the page test, which compares it with the origin last drawn.
void cWorldMapScene::PlaceCursor(const cMenuCursorPos& record) {
  cMenuCursorPos& cursor = g_MenuCursor.Current();
  cursor = record;
  LocateCursor(cursor);
  SetViewOrigin(cursor);
  if (nViewX != m_nPageX || nViewY != m_nPageY) DrawMapPage(g_SD[kSurfWorkVideo]);
}

// ---- entering -----------------------------------------------------------------

void cWorldMapScene::Enter() {
  m_bAutoStartFailed = 0;
  g_SceneManager.RequestBgm(CheckedAt(g_SystemData.vecSituationBgm, kSituationMap),
                            CheckedAt(g_SystemData.vecSituationBgmLoop, kSituationMap), kSituationMap);
  // Each map names its own background picture, so the path goes into the surface's descriptor
  // before the load below.
  ResourceGamePath(g_WorldMap.strTitle, g_SurfaceInfo[kSurfMapBack].strPath);
  static const std::vector<int> kImages = {kSurfMapBack,   kSurfMapChips, kSurfMapIcons,
                                           kSurfAccessory, kSurfWindow,   kSurfWorkVideo};
  // A failed load only posts a close request; the rest of Enter still runs before the message is
  // handled.
  if (!DDLoadSurfaces(g_SD.data(), kImages, static_cast<int>(kImages.size()))) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  g_MenuCursor.Reset();
  cSaveData& save = Save();
  // Must come before LocateCursor, since a link may require a certain clear total.
  save.RecountClearTotal();
  cMenuCursorPos& cursor = g_MenuCursor.Current();
  cursor.nCol = save.nMapX;
  cursor.nRow = save.nMapY;
  SetViewOrigin(cursor);
  nDirection = save.nMapDirection;
  LocateCursor(cursor);
  // Gives DeclineStage a cell to go back to before any move has been made.
  m_PrevCursor = cursor;
  // The panel surface has to exist before ShowStageInfo, whose RedrawPanel does nothing without
  // one.
  BuildRankingPanel();
  if (OnStagePoint()) ShowStageInfo();
  // Tied to the return from play, so that coming back from the map menu does not write the slot.
  if (save.bAutoSave && g_SceneManager.nPrevScene == kScenePlay) save.SaveStorySlot(save.nSaveSlot);
  // Drawn without comparing origins: the surface has just been loaded, so m_nPageX and m_nPageY
  // say nothing about what is on it.
  DrawMapPage(g_SD[kSurfWorkVideo]);
  nSubState = 0;
}

// Call only on a stage point, as m_pLink is dereferenced untested. SplitStageFileName goes first
// because the key, the name and the link numbers used below are read from the save data.
void cWorldMapScene::ShowStageInfo() {
  cSaveData& save = Save();
  const cStageLink& link = *m_pLink;
  save.SplitStageFileName(link.strStageFile, link.bStageValues, link.nStageValue1, link.nStageValue2);
  nStageScore = save.FindStageClear(save.strStageKey);
  // Without the mode flag only the score is refreshed; the ranking data and the panel stay as they
  // were.
  if (!g_SceneManager.nModeFlag) return;
  LoadRanking(g_RankingData, PlayMode(), save.strStageName, save.nLink1, save.nLink2, save.nLink3);
  save.NextEnabledIndex(PlayMode(), 0);
  RedrawPanel();
}

// Both callers load the stage successfully first, because the file name is taken from g_Stage
// rather than from the link.
void cWorldMapScene::BeginStage() {
  cSaveData& save = Save();
  const cStageLink& link = *m_pLink;
  // The save data keeps a pointer to the map's link, so the map data has to stay in place as long
  // as that pointer is used.
  save.nStageLink = &link;
  save.SplitStageFileName(g_Stage.g_StageFileName, link.bStageValues, link.nStageValue1, link.nStageValue2);
  save.nStageNo = link.nStageNumber;
  save.nPartNo = 1;
  // When lives are not kept, the mode's configured number applies. When they are, infinite lives
  // win, and otherwise the start value is one above the number held: 2 lives give 3.
  if (!g_SystemData.bStoryKeepLives)
    save.nStartLives = CheckedAt(g_SystemData.vecModeLives, kPlayModeStory);
  else if (CheckedAt(g_SystemData.vecModeInfiniteLives, kPlayModeStory))
    save.nStartLives = kInfiniteLives;
  else
    save.nStartLives = save.nLives + 1;
}

// ---- the states ---------------------------------------------------------------

void cWorldMapScene::FadeIn() {
  if (g_DDInitParams.nBpp == 8) RedrawPanel();
  cSaveData& save = Save();
  // While bMapEvent is set the stage text stays hidden, because the figure may yet be moved off
  // this point when the fade ends.
  Draw(save.bMapEvent ? 0 : 1);
  if (!DDFadeIn(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) return;
  if (OnStagePoint()) {
    if (save.bMapEvent) {
      save.bMapEvent = 0;
      // Back from an abandoned stage: off the point, or it would start again.
      if (!IsLinkCleared(*m_pLink)) {
        cMenuCursorPos before = g_MenuCursor.Current();
        before.nCol = save.nMapPageX;
        before.nRow = save.nMapPageY;
        PlaceCursor(before);
      }
    } else if (g_SceneManager.nPrevScene != kSceneMapMenu && !IsManualLink(m_pLink)) {
      // A stage that does not wait for the decide key starts straight from the fade, without the
      // question. Coming from the map menu this is skipped, and Map opens the question instead.
      // After a failed load nState stays at the fade, so this line is reached again on later
      // frames.
      return AutoStartStage();
    }
  }
  nState = kStateMap;
}

void cWorldMapScene::AutoStartStage() {
  if (m_bAutoStartFailed) return;
  if (!LoadNamedStageForPlay(m_pLink->strStageFile, &g_StageSnapshot)) {
    m_bAutoStartFailed = 1;
    ErrorBoxF(kStageLoadFailed, m_pLink->strStageFile.c_str());
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  BeginStage();
  const cMenuCursorPos& cursor = g_MenuCursor.Current();
  Save().nMapPageX = cursor.nCol;
  Save().nMapPageY = cursor.nRow;
  nSubState = 0;
  nState = kStateLeave;
  g_SceneManager.nNextScene = kScenePlay;
}

// One frame of walking: move, look up the link, handle the stage's keys, then cancel, then draw.
// Branches that change nState return before Draw, leaving the next picture to the new state.
void cWorldMapScene::Map() {
  cInputState& input = Player1();
  cMenuCursorPos& cursor = g_MenuCursor.Current();
  MoveCursor(cursor, input.nDirBits);
  PlayCursorSe(input.nDirBits, 3, kSoundCursor);
  // After a blocked step MoveCursor has put the cursor back, but m_pLink still belongs to the cell
  // that refused it. Without this second lookup the keys below would act on that cell.
  LocateCursor(cursor);
  const int buttons = input.nButtonBits;
  cSaveData& save = Save();
  if (OnStagePoint()) {
    // ShowStageInfo may load a ranking, so it runs when the cell differs from the last one shown
    // and not on every frame.
    if (cursor.nCol != m_ShownCursor.nCol || cursor.nRow != m_ShownCursor.nRow) {
      ShowStageInfo();
      m_ShownCursor = cursor;
    }
    const bool cleared = IsLinkCleared(*m_pLink) != 0;
    // An uncleared link without bPassable asks by itself. Any other needs the decide key, and once
    // cleared it must also be replayable; a cleared stage that is not falls through to the return
    // below.
    if (!IsManualLink(m_pLink) || ((buttons & kButtonDecide) && (m_pLink->bReplayable || !cleared))) {
      save.nMapX = cursor.nCol;
      save.nMapY = cursor.nRow;
      // The question gets a cursor record of its own, so moving between its rows leaves the map
      // cell alone; DeclineStage pops it again.
      g_MenuCursor.Push(0);
      nSubState = 0;
      nState = kStateEnterStage;
      return;
    }
    if (buttons & kButtonDecide) return;  // cleared for good
    RankingKeys(buttons);
  }
  if (buttons & kButtonCancel) {
    PlaySystemSound(kSoundMenuOpen);
    // Enter reads these two back, so the figure stands on this cell when the map is next entered.
    save.nMapX = cursor.nCol;
    save.nMapY = cursor.nRow;
    nSubState = 0;
    nState = kStateLeave;
    g_SceneManager.nNextScene = kSceneMapMenu;
    return;
  }
  Draw(1);
}

void cWorldMapScene::RankingKeys(int buttons) {
  std::int32_t& panel = PanelSwitch();
  // With the story rankings off, the panel key can only clear a switch that is still set, for
  // instance from a loaded save; it makes no sound and cannot open the panel.
  if (!StoryRankings()) {
    if ((buttons & kButtonPanel) && panel) {
      panel = 0;
      RedrawPanel();
    }
    return;
  }
  bool changed = false;
  if (buttons & kButtonPanel) {
    PlaySystemSound(kSoundPage);
    panel = panel ? 0 : 1;
    changed = true;
  }
  // With fewer than two rankings there is no other one to turn to, so the key is ignored.
  if ((buttons & kButtonKind) && g_SystemData.CountModeRankings(PlayMode()) >= 2) {
    PlaySystemSound(kSoundPage);
    Save().NextEnabledIndex(PlayMode(), 1);
    changed = true;
  }
  // Both keys may arrive in the same frame; one redraw serves them together.
  if (changed) RedrawPanel();
}

void cWorldMapScene::EnterStage() {
  cInputState& input = Player1();
  if (nSubState == 0) {
    PlaySystemSound(kSoundDecide);
    // Loaded when the question opens, not when it is answered; m_bStageLoaded carries the result
    // to later frames. After a failed load the question still appears, but deciding on the first
    // row then declines too.
    m_bStageLoaded = LoadNamedStageForPlay(m_pLink->strStageFile, &g_StageSnapshot) ? 1 : 0;
    if (!m_bStageLoaded) ErrorBoxF(kStageLoadFailed, m_pLink->strStageFile.c_str());
    // Starts on the second row, the refusal, so entering takes a move to row 0 first.
    g_MenuCursor.Current().nRow = 1;
    nSubState = 1;
  }
  const int x = GetMenuCenterX(kInfoCentreX, kQuestionFirstText, kQuestionRows, true);
  g_MenuCursor.MoveGrid(input.nDirBits, x, kQuestionY, 0, kChar, 1, kQuestionRows);
  PlayCursorSe(input.nDirBits, 2, kSoundCursor);
  const int buttons = input.nButtonBits;
  if (buttons & kButtonDecide) {
    PlaySystemSound(kSoundDecide);
    if (g_MenuCursor.Current().nRow == 0 && m_bStageLoaded) {
      // The figure may have turned towards a wall since its last accepted step, so its present
      // direction is stored here.
      Save().nMapDirection = nDirection;
      BeginStage();
      nSubState = 0;
      nState = kStateLeave;
      g_SceneManager.nNextScene = kScenePlay;
      return;
    }
    return DeclineStage();
  }
  if (buttons & kButtonCancel) {
    PlaySystemSound(kSoundCancel);
    return DeclineStage();
  }
  RankingKeys(buttons);
  Draw(1);
  DrawMenuTexts(x, kQuestionY, kQuestionFirstText, kQuestionRows, true);
  DrawMenuCursor();
}

void cWorldMapScene::DeclineStage() {
  // The pop has to come before PlaceCursor, which writes to the current record: that must be the
  // map's and not the question's.
  g_MenuCursor.Pop(1);
  // An automatic entrance would ask again at once: step off it.
  if (!IsManualLink(m_pLink)) PlaceCursor(m_PrevCursor);
  nSubState = 0;
  nState = kStateMap;
}

void cWorldMapScene::Leave() {
  Draw(1);
  // False until the fade is complete, so the lines below run once, on its last frame.
  if (!DDFadeOut(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) return;
  DDFillSurface(BackBuffer, kBackgroundColour);
  g_MenuCursor.Reset();
  g_SceneManager.nPrevScene = kSceneWorldMap;
  g_SceneManager.nScene = g_SceneManager.nNextScene;
}

// ---- the ranking panel ----------------------------------------------------------

void cWorldMapScene::BuildRankingPanel() {
  // Enter can run more than once, so an earlier panel is released first. Surfaces and descriptors
  // are cleared together to keep the two lists in step.
  DDReleaseSurfaceVector(m_PanelSD);
  m_PanelSD.clear();
  m_PanelInfo.clear();
  if (!DDAddSurface(m_PanelSD, m_PanelInfo, kPanelW, kPanelH, 1, 0, 0, 0)) {
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  DrawRankingPanel(m_PanelSD.back());
}

void cWorldMapScene::DrawRankingPanel(DDSURFACEDATA& surface) {
  DrawRankingTable(g_RankingData, surface, 0, 0, Save().nRankingKind, -1);
  // Marks the picture as valid again; otherwise DrawStageInfo would redraw it on each frame.
  surface.bLost = 0;
}

void cWorldMapScene::RedrawPanel() {
  // The list is empty when the surface could not be created.
  if (!m_PanelSD.empty()) DrawRankingPanel(m_PanelSD.back());
}

// ---- drawing ----------------------------------------------------------------------

void cWorldMapScene::DrawMapPage(DDSURFACEDATA& page) {
  // Painted from back to front, since chips and icons are keyed and let the layer beneath show
  // through. The origin is recorded afterwards for the tests that decide on a repaint.
  DrawMapBackground(page);
  DrawMapChips(page);
  DrawMapPoints(page);
  m_nPageX = nViewX;
  m_nPageY = nViewY;
  page.bLost = 0;
}

void cWorldMapScene::DrawMapBackground(DDSURFACEDATA& page) {
  // The fill comes first because the picture may be switched off, or may start inside the page
  // when the view reaches past the map's left or top edge.
  DDFillRect(page, 0, 0, kScreenWidth, kScreenHeight, static_cast<DWORD>(g_WorldMap.nBackColor));
  if (!g_WorldMap.bMapPicture) return;
  // The picture scrolls with the map, one cell per cell.
  const int dx = nViewX < 0 ? -kCell * nViewX : 0;
  const int dy = nViewY < 0 ? -kCell * nViewY : 0;
  const int sx = nViewX >= 0 ? kCell * nViewX : 0;
  const int sy = nViewY >= 0 ? kCell * nViewY : 0;
  // On each axis either the target or the source is shifted, not both: nViewX -6 puts the picture
  // 6 cells to the right, while nViewX 4 starts reading 4 cells into it.
  DDBlt(page, dx, dy, kScreenWidth, kScreenHeight, g_SD[kSurfMapBack], sx, sy, kOpaque);
}

void cWorldMapScene::DrawMapChips(DDSURFACEDATA& page) {
  const cWorldMap& map = g_WorldMap;
  BeginDrawQueue(false);
  for (int row = 0; row < kViewRows; ++row) {
    const int y = nViewY + row;
    // Cells outside the map are skipped here because MapCellIndex would clamp them and repeat the
    // edge cells.
    if (y < 0 || y >= map.nHeight) continue;
    for (int col = 0; col < kViewCols; ++col) {
      const int x = nViewX + col;
      if (x < 0 || x >= map.nWidth) continue;
      const cTerrainKind* terrain = TerrainAt(MapCellIndex(x, y));
      if (!terrain) continue;
      // A chip and an icon row from the file may be far outside their
      // sheets: their offsets wrap as the 32-bit game's do.
      const int chip = terrain->nChip;
      // The sheet holds five chips per row: chip 7 is column 7 % 5 = 2, row 7 / 5 = 1.
      DDBlt(page, kCell * col, kCell * row, kCell, kCell, g_SD[kSurfMapChips], kCell * (chip % kChipsPerRow),
            WrapMul32(kCell, chip / kChipsPerRow), kKeyed);
    }
  }
  FlushDrawQueue();
}

void cWorldMapScene::DrawMapPoints(DDSURFACEDATA& page) {
  BeginDrawQueue(false);
  for (const cMapPoint& point : g_WorldMap.vecPoints) {
    const cStageLink* link = SelectStageLink(&point);
    // A point whose links all fail their conditions gets no icon.
    if (!link) continue;
    // Each icon row holds two pictures, uncleared on the left and cleared one cell to the right;
    // nIcon picks the row.
    const int sx = IsLinkCleared(*link) ? kCell : 0;
    DDBlt(page, kCell * (point.nX - nViewX), kCell * (point.nY - nViewY), kCell, kCell, g_SD[kSurfMapIcons], sx,
          WrapMul32(kCell, link->nIcon), kKeyed);
  }
  FlushDrawQueue();
}

void cWorldMapScene::Draw(int withInfo) {
  DDSURFACEDATA& page = g_SD[kSurfWorkVideo];
  // The page is drawn once and reused, so a lost surface has to be repainted before it is copied.
  if (page.bLost) DrawMapPage(page);
  DDBlt(BackBuffer, 0, 0, kScreenWidth, kScreenHeight, page, 0, 0, kOpaque);
  DrawWalker();
  if (g_SystemData.bMapShowLives) DrawLives();
  if (withInfo && OnStagePoint()) DrawStageInfo();
}

void cWorldMapScene::DrawWalker() {
  // Counts calls of Draw, not steps, so the figure keeps marching while it stands still. Frames 1
  // to 40 show the first picture, 41 to 80 the second.
  if (++m_nWalkFrame > kWalkCycle) m_nWalkFrame = 1;
  static constexpr struct { int sx, sy; } kFacing[] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};  // down, up, left, right
  // Enter takes nDirection from the save data, so a value outside the table faces down instead of
  // indexing past its end.
  const auto& facing = kFacing[nDirection >= kWalkUp && nDirection <= kWalkRight ? nDirection : kWalkDown];
  const int sx = facing.sx + (m_nWalkFrame >= kWalkSecondFrame ? kCell : 0);
  DDBlt(BackBuffer, kWalkerX, kWalkerY, kCell, kCell, g_SD[kSurfAccessory], sx, facing.sy, kKeyed);
}

void cWorldMapScene::DrawLives() {
  const std::int32_t lives = Save().nLives;
  const bool infinite = lives == kInfiniteLives;
  const int n = infinite ? 1 : CountDigits(lives);
  // The box grows to the left and its right edge stays put: 12 lives give n = 2, x = 605 - 32 =
  // 573 and a width of 48, ending at 621. The extra character is for the icon.
  const int x = kLivesRight - kChar * n;
  cFont& font = g_Font[1];
  font.DrawWindow(BackBuffer, x, kLivesBoxY, (n + 1) * kChar, kLivesBoxH);
  DDBlt(BackBuffer, x, kLivesY, kChar, kChar, g_SD[kSurfAccessory], 0, kLivesIconSy, kKeyed);
  if (infinite)
    font.DrawText(BackBuffer, x + kChar, kLivesY, "∞");
  else
    cFont::DrawTextF(font, BackBuffer, x + kChar, kLivesY, "%d", lives);
}

void cWorldMapScene::DrawStageInfo() {
  // Draw has already checked that m_pLink is a stage. The panel needs the rankings enabled, the
  // player's switch on and a surface that was created.
  if (StoryRankings() && PanelSwitch() && !m_PanelSD.empty()) {
    DDSURFACEDATA& panel = m_PanelSD.back();
    if (panel.bLost) DrawRankingPanel(panel);
    DDBlt(BackBuffer, kPanelX, kPanelY, kPanelW, kPanelH, panel, 0, 0, kKeyed);
  }
  const bool withScore = g_SystemData.bMapShowPointScore && nStageScore > 0;
  const int y = withScore ? kNameYWithScore : kNameY;
  // A stage without a title gets no name box, but its score keeps its place.
  if (!m_pLink->strStageTitle.empty()) DrawCentredBox(y, m_pLink->strStageTitle);
  if (!withScore) return;
  std::string line;
  FormatString(line, "%s%d", CheckedAt(g_SystemData.SystemTexts(), kScoreText).c_str(), nStageScore);
  DrawCentredBox(y + kScoreLineGap, line);
}
