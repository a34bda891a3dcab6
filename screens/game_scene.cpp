// The play scene's life: construction as the world's screens and sound, the
// state table, entering a stage (the images it needs and the stage world),
// the opening fade, and what the world asks of its screens.
#include "screens/game_scene.h"

#include <array>
#include <iterator>
#include <vector>

#include "core/input_state.h"
#include "core/process.h"
#include "core/timing.h"
#include "data/data_paths.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/fade.h"
#include "gfx/surface_create.h"
#include "gfx/surface_numbers.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "screens/menu.h"
#include "screens/palette_animation.h"
#include "screens/play_images.h"
#include "screens/scene_types.h"
#include "screens/stage_sources.h"

cPlayHold g_PlayHold;
std::atomic<cGameScene*> g_pGameScene{nullptr};

namespace {

constexpr int kMenuReplay = 4;
constexpr int kRankCount = 5;  // the five results of a run

// The system images of the play scene: the full set when it is entered from
// another scene, only the background layers when it follows itself.
std::vector<int> FullImageSet() {
  std::vector<int> set;
  for (int i = 2; i <= kSurfTitle; ++i) set.push_back(i);
  for (int i : {kSurfAccessory, kSurfSymbol, kSurfWord}) set.push_back(i);
  for (int i = kSurfBackground; i <= kSurfLargeWorkSystem; ++i) set.push_back(i);
  return set;
}

std::vector<int> LayerImageSet() {
  std::vector<int> set;
  for (int i = 0; i < kBackgroundImages; ++i) set.push_back(kSurfBackground + i);
  return set;
}

bool LoadImageSet(const std::vector<int>& set) {
  return DDLoadSurfaces(g_SD.data(), set, static_cast<int>(set.size()));
}

// Each layer slot takes its layer's image, or none (no such layer, or a
// plain-colour one).
void NameLayerSlots(const cStage& stage) {
  for (int i = 0; i < kBackgroundImages; ++i) {
    DDSURFACEINFO& slot = g_SurfaceInfo[static_cast<std::size_t>(kSurfBackground + i)];
    const bool image =
        static_cast<std::size_t>(i) < stage.vecBgLayers.size() && !stage.vecBgLayers[static_cast<std::size_t>(i)].bFill;
    if (!image) {
      slot.strPath.clear();
      continue;
    }
    ResourceGamePath(stage.vecBgLayers[static_cast<std::size_t>(i)].strImage, slot.strPath);
    DDCheckBitmapSize(&slot.bSystemMemory, slot.strPath.c_str(), kScreenWidth, kScreenHeight);
  }
}

// How the attempts of this entry are played, as the title's choice, the
// start-up and the system data have it now.
void SetPlayKind(World& world) {
  StageSources& sources = world.m_Sources;
  sources.bPlayback = g_SceneManager.nMenuType == kMenuReplay ? 1 : 0;
  sources.bTestPlay = g_bTestPlay && g_bStartedByEditor;
  sources.bReplaySave = g_SystemData.bReplaySave;
  world.m_nPlaybackVersion = sources.bPlayback ? g_ReplayPlayback.nDataVersion : 0;
}

bool FixedSurfaceIndex(int surface) { return surface >= 0 && surface < kFixedSurfaceCount; }

}  // namespace

void cGameScene::cStageSound::PlayDatabaseBgm(int number, int loop) {
  g_SceneManager.nBgmNumber = 0;
  g_SceneManager.bBgmLoop = 0;
  ::PlayDatabaseBgm(number, loop);
}

cGameScene::cGameScene() : m_World(GameStageSources()), m_Flow(m_World, FlowSwitches::From(g_SystemData)) {
  g_pGameScene = this;
  m_World.m_Services.pScreens = this;
  m_World.m_Services.pSound = &m_StageSound;
  g_nStageBgm = 0;
}

cGameScene::~cGameScene() {
  for (int surface : FullImageSet()) DDReleaseSurface(&g_SD[static_cast<std::size_t>(surface)]);
  ReleasePlayImages();
  ReleasePictures();
  ReleaseMessageSurfaces();
  g_pGameScene = nullptr;
}

void cGameScene::RunState(int state) {
  using Handler = void (cGameScene::*)();
  static constexpr Handler kStates[] = {
      &cGameScene::FadeIn, &cGameScene::StartBanner, &cGameScene::PlayFrame, &cGameScene::PauseMenu,
      &cGameScene::Result, &cGameScene::Continue,    &cGameScene::GameOver,  &cGameScene::Leave,
  };
  if (state < 0 || state >= static_cast<int>(std::size(kStates))) return;
  // The game's operations reach the stage world as the current world.
  WorldScope scope(m_World);
  (this->*kStates[state])();
}

void cGameScene::Enter() {
  WorldScope scope(m_World);
  vRankPos.resize(kRankCount);
  vResults.resize(kRankCount);
  // The picture-sheet set depends on the back end alone: the drawing
  // selects it where it draws.
  NameLayerSlots(g_Stage);
  const bool followsItself = g_SceneManager.nPrevScene == kScenePlay;
  if (!LoadImageSet(followsItself ? LayerImageSet() : FullImageSet())) {
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  SetPlayKind(m_World);
  if (!followsItself) {
    PrepareSystemImages();
    LoadCharaBitmaps();
    LoadSwordImages();
    LoadEffectImages();
    ResetGame();
    LoseLife(g_SaveData);
  }
  m_World.SetStage(followsItself ? 1 : 0, 1);
  g_MenuCursor.Reset();
  nSubState = 0;
}

void cGameScene::FadeIn() {
  DrawStill();
  if (DDFadeIn(m_FadeWork, 0, 255, 0, 0, 0, g_SceneManager.nFadeSpeed, g_Palette, false)) nState = kStateBanner;
}

// ---- the world's screens ----

void cGameScene::StartCharaEffect(cCharaBase& chara, int effect, int mode, int loop) {
  chara.m_Effect.Start(effect, mode, loop);
}

bool cGameScene::IsDirectDrawMode() const { return lpDDCon != nullptr; }

bool cGameScene::HasDirectDrawSurface(int surface) const {
  return FixedSurfaceIndex(surface) && g_SD[static_cast<std::size_t>(surface)].lpDDS != nullptr;
}

bool cGameScene::GetSurfaceSize(int surface, int& width, int& height) const {
  if (!FixedSurfaceIndex(surface)) return false;
  const DDSURFACEDATA& sd = g_SD[static_cast<std::size_t>(surface)];
  if (!sd.lpDT && !sd.lpDDS) return false;
  width = sd.nWidth;
  height = sd.nHeight;
  return true;
}

DDSURFACEDATA* cGameScene::CharaBitmap(int index) { return CharaBitmapSurface(index); }

DDSURFACEDATA* cGameScene::SwordImage(int index) { return SwordImageSurface(index); }

bool cGameScene::VideoStretch() const { return g_SceneManager.bVideoStretch != 0; }

bool cGameScene::AnimatedColour(int entry, DDBLTSTATE& out) const {
  if (entry < 1 || entry > cPaletteAnimation::kEntries) return false;
  const AnimatedColor& colour = g_PaletteAnimation.Entry(entry);
  out.dwColor = colour.dwColor;
  out.dwColorOp = colour.dwColorOp;
  return true;
}

void cGameScene::RebuildViewMask(cPlayer& hero) {
  CreateViewRangeMask(g_SD[kSurfViewMask], g_SD[kSurfViewWork], hero.m_nSight, hero.m_Def.nViewShape);
}

void cGameScene::ResetStagePresentation() {
  ResetScreenEffects();
  // Every attempt draws its frozen pictures from the same numbers.
  m_PresentRng.Seed(1);
  m_Effects.clear();
  ReleasePictures();
  MessageList.clear();
  ReleaseMessageSurfaces();
}

void cGameScene::ResetStageInput() {
  for (cInputState& input : g_Input) {
    input.ClearHistory();
    input.NormalizeRunLists();
  }
  g_MenuCursor.Reset();
  FrameDivider(0, 0);
}

void cGameScene::ApplyStageDisplay(const cStage& stage) {
  if (g_DDInitParams.nBpp == 8) {
    g_CurrentPalette = g_SavedPalette;
    if (lpDDPalette) lpDDPalette->SetEntries(0, 0, 256, g_SavedPalette.data());
  }
  g_SceneManager.nFrameRate = stage.nFrameRate;
}

void cGameScene::FinishStageBuild() { DDSetRenderToBuffer(0); }

// Each item's command list opens its first message anew.
void cGameScene::ClearItemCommandWord() { bItemMessageContinue = 0; }

void cGameScene::ShowItemPopup(int pictureKind, int pictureNumber, int value, int followKey) {
  AddMessage(ItemPopupArgs(pictureKind, pictureNumber, value, followKey));
}

void cGameScene::AddHitEffect(int effect, const cDblRect& a, const cDblRect& b, int scale) {
  // The shake draws from this stage's generator.
  WorldScope scope(m_World);
  m_Effects.push_back(cEffectObj::CreateAtHit(effect, a, b, scale));
}

void cGameScene::SetPlayState(int state) { nState = state; }
