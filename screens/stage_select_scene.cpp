/*
 * Runs the challenge stage list as a state machine: RunState calls one handler by state number,
 * and the handlers move nState on themselves. The list is drawn onto an off-screen panel, which
 * Draw copies to the back buffer, while the cursor goes on top afterwards and never touches the
 * panel. Select and DrawPanel share g_SaveData and g_RankingData, so both must be up to date
 * before a redraw. A decided stage leaves its row and scroll position in g_SceneManager, where
 * Enter picks them up again.
 */
#include "screens/stage_select_scene.h"

#include <algorithm>
#include <iterator>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/input_state.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/data_paths.h"
#include "data/ranking.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/fade.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "screens/palette_animation.h"
#include "screens/ranking_draw.h"
#include "screens/scene_types.h"
#include "sound/se.h"
#include "sound/sound_service.h"
#include "sound/system_sounds.h"

namespace {

constexpr int kSituationStageSelect = 2;
constexpr int kModeChallenge = 1;
constexpr int kTitleChallengeRow = 2;
constexpr int kStageExtension = 1;  // of the data extensions

const std::vector<int> kImages = {kSurfAccessory, kSurfWindow};

constexpr DWORD kBackgroundColour = 16;
constexpr int kSmallChar = 16;  // font 1
constexpr int kLargeChar = 32;  // font 2

// Places on the panel.
constexpr int kHeadingY = 32;
constexpr int kTotalY = 88;
constexpr int kScoreHeadingX = 32, kScoreHeadingY = 128;
constexpr int kListX = 32, kListY = 160, kRowPitch = 32;
constexpr int kRowTextX = 64;
constexpr int kScoreOffset = 64;  // from the cleared mark
constexpr int kRankingX = 292, kRankingY = 108;
// Ten rows of 32 dots starting at y = 160 end at 480, the full height of the panel.
constexpr int kMaxVisibleRows = 10;

constexpr int kTextWorld = 0;
constexpr int kTextHighScore = 3;
constexpr int kTextTotalScore = 4;

// Accessory cells: the list cursor and the cleared mark, 32 dots square.
constexpr int kCursorSx = 0, kClearedSx = 96;

enum : std::uint16_t { kButtonDecide = 1, kButtonCancel = 2, kButtonPanel = 4, kButtonKind = 8 };

cInputState& Player1() { return CheckedAt(g_Input, 0); }

bool ChallengeRankings() { return CheckedAt(g_SystemData.vecModes, kModeChallenge).bRanking != 0; }

const std::string& Text(int n) { return CheckedAt(g_SystemData.SystemTexts(), n); }

}  // namespace

cStageSelectScene::cStageSelectScene() : cMenuScene(15) {}

cStageSelectScene::~cStageSelectScene() {
  // The images lie in the shared g_SD table, so they are released by surface number; the panel is
  // the scene's own.
  for (int surface : kImages) DDReleaseSurface(&g_SD[static_cast<std::size_t>(surface)]);
  DDReleaseSurfaceVector(m_vecPanel);
}

void cStageSelectScene::RunState(int state) {
  using Handler = void (cStageSelectScene::*)();
  // The order must match the State enum, because nState values index this table directly. A number
  // outside it is ignored.
  static constexpr Handler kStates[] = {&cStageSelectScene::FadeIn, &cStageSelectScene::Select,
                                        &cStageSelectScene::Leave};
  if (state < 0 || state >= static_cast<int>(std::size(kStates))) return;
  (this->*kStates[state])();
}

// n counts from 1, so callers pass the list row plus one. The number is padded to two digits: 7
// gives "07-1", 100 gives "100-1".
std::string cStageSelectScene::StageFileName(int n) {
  std::string name;
  FormatString(name, "%s%02d-1.%s", g_DataPaths[DP_CHALLENGE_STAGE_PREFIX].c_str(), n,
               g_DataExtensions[kStageExtension].c_str());
  return name;
}

void cStageSelectScene::Enter() {
  g_SceneManager.RequestBgm(CheckedAt(g_SystemData.vecSituationBgm, kSituationStageSelect),
                            CheckedAt(g_SystemData.vecSituationBgmLoop, kSituationStageSelect), kSituationStageSelect);
  // The close message is only queued, so the rest of Enter still runs after a failed load.
  if (!DDLoadSurfaces(g_SD.data(), kImages, static_cast<int>(kImages.size()))) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  g_MenuCursor.Reset();
  // The row is restored after Reset, which would otherwise discard it.
  g_MenuCursor.Current().nRow = g_SceneManager.nSelectIndex;
  nFirstRow = g_SceneManager.nSelectTop;
  // Must come before BuildPanel, whose first drawing may already show this stage's ranking table.
  ShowStageInfo(g_MenuCursor.Current().nRow + 1);
  BuildPanel();
  nSubState = 0;
}

void cStageSelectScene::CountRows() {
  nRowCount = g_SystemData.bChallengeFixedCount ? g_SystemData.nChallengeStages : g_SaveData.nChallengeStage;
  // The last page may be short: with 25 stages and nFirstRow at 20, five rows show; with nFirstRow
  // at 3, the limit of ten applies.
  nVisibleRows = std::min(kMaxVisibleRows, nRowCount - nFirstRow);
}

void cStageSelectScene::ShowStageInfo(int n) {
  cSaveData& save = g_SaveData;
  // The split comes first because LoadRanking takes the stage name and the three links from the
  // save data.
  save.SplitStageFileName(StageFileName(n), 0, 0, 0);
  if (g_SceneManager.nModeFlag)
    LoadRanking(g_RankingData, g_SceneManager.nPlayMode, save.strStageName, save.nLink1, save.nLink2, save.nLink3);
}

// ---- the panel --------------------------------------------------------------

void cStageSelectScene::BuildPanel() {
  // Released before the clear, which would drop the entries that identify the surfaces.
  DDReleaseSurfaceVector(m_vecPanel);
  m_vecPanel.clear();
  m_vecPanelInfo.clear();
  if (!DDAddSurface(m_vecPanel, m_vecPanelInfo, kScreenWidth, kScreenHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0)) {
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  DrawPanel(m_vecPanel.front());
}

void cStageSelectScene::RedrawPanel() {
  if (!m_vecPanel.empty()) DrawPanel(m_vecPanel.front());
}

// Draws one of two views chosen by nSelectCursor: zero puts the high-score heading above the list,
// nonzero adds the ranking table if the challenge mode keeps rankings. The rows appear in both.
void cStageSelectScene::DrawPanel(DDSURFACEDATA& panel) {
  const cSaveData& save = g_SaveData;
  g_Font[2].DrawWindow(panel, 1, 1, kScreenWidth - 2, kScreenHeight - 2);
  const std::string& heading = CheckedAt(g_SystemData.vecTitleMenu, kTitleChallengeRow).strCaption;
  g_Font[2].DrawText(panel, kScreenCentreX - (CountChars(heading) * kLargeChar) / 2, kHeadingY, heading);
  if (g_SystemData.bSelectShowTotal && save.nTotalScore > 0) {
    const std::string& label = Text(kTextTotalScore);
    // Label and number are centred as one string: 6 characters and a total of 12345 make 11 * 16 =
    // 176 dots, so the text starts 88 left of the centre.
    const int width = (CountChars(label) + CountDigits(save.nTotalScore)) * kSmallChar;
    cFont::DrawTextF(g_Font[1], panel, kScreenCentreX - width / 2, kTotalY, "%s%d", label.c_str(), save.nTotalScore);
  }
  const bool showScores = g_SystemData.bSelectShowScore != 0;
  if (!save.nSelectCursor && showScores)
    cFont::DrawTextF(g_Font[2], panel, kScoreHeadingX, kScoreHeadingY, "         %s", Text(kTextHighScore).c_str());
  // Counted here as well as in Select, because Enter draws the panel before Select has ever run.
  CountRows();
  const std::string& world = Text(kTextWorld);
  // Leaves room for the number after the word: with 5 characters the mark stands at 9 * 32 = 288,
  // while the word runs from 64 to 224, which leaves 64 dots.
  const int markX = (CountChars(world) + 4) * kLargeChar;
  for (int i = 0; i < nVisibleRows; ++i) {
    const int stage = nFirstRow + i;
    const int y = kListY + kRowPitch * i;
    cFont::DrawTextF(g_Font[2], panel, kRowTextX, y, "%s%d", world.c_str(), stage + 1);
    const cStageProgress& progress = CheckedAt(save.vecStageProgress, stage);
    if (progress.bCleared) DDBlt(panel, markX, y, kLargeChar, kLargeChar, g_SD[kSurfAccessory], kClearedSx, 0, kKeyed);
    if (showScores) cFont::DrawTextF(g_Font[2], panel, markX + kScoreOffset, y, "%d", progress.nBestScore);
  }
  if (ChallengeRankings() && save.nSelectCursor)
    DrawRankingTable(g_RankingData, panel, kRankingX, kRankingY, save.nRankingKind, -1);
}

void cStageSelectScene::Draw() {
  if (!m_vecPanel.empty()) {
    DDSURFACEDATA& panel = m_vecPanel.front();
    // A lost surface no longer holds its picture, so it is drawn again before the copy below.
    if (panel.bLost) {
      DrawPanel(panel);
      panel.bLost = 0;
    }
    DDBlt(BackBuffer, 0, 0, kScreenWidth, kScreenHeight, panel, 0, 0, kOpaque);
  }
  AnimatePaletteColors(g_SavedPalette);
}

// ---- states -----------------------------------------------------------------

void cStageSelectScene::FadeIn() {
  // At 8 bits the panel's colours follow the palette.
  if (g_DDInitParams.nBpp == 8) RedrawPanel();
  Draw();
  // Called once a frame with the same work palette until it reports the end of the fade; only then
  // does the list take input.
  if (DDFadeIn(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) nState = kStateSelect;
}

void cStageSelectScene::Select() {
  CountRows();
  cMenuCursorPos& cursor = g_MenuCursor.Current();
  const int keys = Player1().nDirBits;
  g_MenuCursor.MoveList(keys, true, nFirstRow, kListY, kRowPitch, kListX, nVisibleRows, nRowCount, true);
  PlayCursorSe(keys, 3, kSoundCursor);
  // The new row's rankings are read before the redraw, or the table would still show the previous
  // stage.
  if (keys & (kMenuKeyLeft | kMenuKeyRight | kMenuKeyUp | kMenuKeyDown)) {
    ShowStageInfo(cursor.nRow + 1);
    RedrawPanel();
  }
  const std::uint16_t buttons = Player1().nButtonBits;
  cSaveData& save = g_SaveData;
  // One button acts per frame, in this order: decide, cancel, panel, kind.
  if (buttons & kButtonDecide) {
    DecideStage();
  } else if (buttons & kButtonCancel) {
    PlaySystemSound(kSoundCancel);
    g_SceneManager.nNextScene = kSceneTitle;
    g_SceneManager.nPrevScene = kSceneStageSelect;
    // Cancelling does not store the row or scroll position; only DecideStage does.
    nState = kStateLeave;
  } else if (buttons & kButtonPanel) {
    if (ChallengeRankings()) {
      PlaySystemSound(kSoundPage);
      save.nSelectCursor = !save.nSelectCursor;
      RedrawPanel();
    } else {
      // Without rankings the switch is held at zero, since a nonzero value would hide the score
      // heading with no table to replace it.
      save.nSelectCursor = 0;
    }
  } else if ((buttons & kButtonKind) && ChallengeRankings()) {
    const int mode = g_SceneManager.nPlayMode;
    // With fewer than two kinds there is nothing to page to.
    if (g_SystemData.CountModeRankings(mode) >= 2) {
      PlaySystemSound(kSoundPage);
      save.NextEnabledIndex(mode, 1);
    }
    RedrawPanel();
  }
  Draw();
  // nRow counts from the top of the whole list, so the scroll is taken off: row 12 with nFirstRow
  // 5 gives y = 160 + 32 * 7 = 384.
  DDBlt(BackBuffer, kListX, kListY + kRowPitch * (cursor.nRow - nFirstRow), kLargeChar, kLargeChar,
        g_SD[kSurfAccessory], kCursorSx, 0, kKeyed);
}

void cStageSelectScene::DecideStage() {
  const int index = g_MenuCursor.Current().nRow;
  const std::string name = StageFileName(index + 1);
  // The load is tried before the run is set up, so a failure keeps the scene in its select state
  // and the player can choose again.
  if (!LoadNamedStageForPlay(name, &g_StageSnapshot)) {
    PlaySystemSound(kSoundRefused);
    ErrorBoxF("ステージファイル %s が読み込めません！", name.c_str());
    return;
  }
  PlaySystemSound(kSoundDecide);
  StartChallengeRun(index);
  g_SceneManager.nSelectIndex = index;
  g_SceneManager.nSelectTop = nFirstRow;
  g_SceneManager.nNextScene = kScenePlay;
  g_SceneManager.nPrevScene = kSceneStageSelect;
  nState = kStateLeave;
}

// The run of the loaded stage: its name as the file resolved, the first
// part of the stage's series and the challenge's lives (the play scene
// takes the first life when it enters).
void cStageSelectScene::StartChallengeRun(int index) {
  cSaveData& save = g_SaveData;
  save.SplitStageFileName(g_Stage.g_StageFileName, 0, 0, 0);
  save.nPartNo = 1;
  save.nStageNo = index + 1;
  // Infinite lives bypass the subtraction below, so nLives keeps the exact kInfiniteLives value.
  if (CheckedAt(g_SystemData.vecModeInfiniteLives, kModeChallenge)) {
    save.nStartLives = save.nLives = kInfiniteLives;
  } else {
    save.nStartLives = CheckedAt(g_SystemData.vecModeLives, kModeChallenge);
    save.nLives = save.nStartLives - 1;
  }
  save.bNumberedStage = 1;
}

void cStageSelectScene::Leave() {
  // Everything below waits for the end of the fade; assigning nScene last hands control to the
  // next scene.
  if (!DDFadeOut(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) return;
  DDFillRect(BackBuffer, 0, 0, kScreenWidth, kScreenHeight, kBackgroundColour);
  g_MenuCursor.Reset();
  g_SceneManager.nPrevScene = kSceneStageSelect;
  g_SceneManager.nScene = g_SceneManager.nNextScene;
}
