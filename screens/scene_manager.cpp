#include "screens/scene_manager.h"

#include <string>
#include <vector>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/log.h"
#include "core/process.h"
#include "core/timing.h"
#include "data/stage.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/device_restore.h"
#include "gfx/digit_strips.h"
#include "gfx/font.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/vertical_blank.h"
#include "platform/video/video.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "screens/game_scene.h"
#include "screens/play_images.h"
#include "screens/scene_factory.h"

cSceneManager g_SceneManager;
std::uint32_t g_nFrameCount = 0;

namespace {

// Slot of each scene type in m_pScenes (title, world map, map menu, stage
// select, options, play scene).
constexpr int kSlotOfType[kSceneTypeCount] = {0, 1, 2, 3, 5, 4};
// The order in which a switch deletes the other scenes.
constexpr int kDeleteOrder[kSceneTypeCount] = {0, 2, 1, 3, 4, 5};

constexpr int kFpsRingSize = 16;

struct FpsDisplay {
  DWORD times[kFpsRingSize] = {};
  int position = 0;
  DWORD average = 0;
};
FpsDisplay fpsDisplay;

void CollectFrameTime(DWORD frameTime) {
  FpsDisplay& d = fpsDisplay;
  d.times[d.position] = frameTime;
  if (++d.position >= kFpsRingSize) {
    d.position = 0;
    DWORD sum = 0;
    for (DWORD t : d.times) sum += t;
    d.average = sum >> 4;
  }
}

// ShowFps 2: small text at the bottom right in font 0; other values: boxed
// in font 1, the box sized to the text.
void DrawFrameRateText(int showFps, DWORD fps) {
  const int average = static_cast<int>(fpsDisplay.average);
  if (showFps == 2)
    cFont::DrawTextF(g_Font[0], BackBuffer, 549, 469, "FPS%2d(%2d)", static_cast<int>(fps), average);
  else
    cFont::DrawTextBoxF(g_Font[1], BackBuffer, 495, 463, 0, 0, "FPS%2d(%2d)", static_cast<int>(fps), average);
}

// Before a back end exists the window shows the cleared screen.
const std::vector<std::uint32_t>& ClearedFrame() {
  static const std::vector<std::uint32_t> frame(kScreenWidth * kScreenHeight, 0);
  return frame;
}

// A stage faster than the display cannot wait for its blank: the frame is
// copied at once and the frame limiter alone paces the game.
bool StageOutrunsDisplay() { return g_pGameScene.load() && g_Stage.nFrameRate > kDisplayRefreshRate; }

void PresentDirectDraw() {
  IDirectDrawSurface7* primary = PrimarySD.lpDDS ? PrimarySD.lpDDS->lpDDS : nullptr;
  IDirectDrawSurface7* back = BackBuffer.lpDDS ? BackBuffer.lpDDS->lpDDS : nullptr;
  if (!primary || !back) return;
  if (g_DDInitParams.nWindowMode) {
    if (!StageOutrunsDisplay() && lpDD) lpDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    RECT client{0, 0, kScreenWidth, kScreenHeight};
    primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr);
  } else if (g_bNoFlip || StageOutrunsDisplay()) {
    DDBlt(PrimarySD, 0, 0, kScreenWidth, kScreenHeight, BackBuffer, 0, 0, kOpaque);
  } else {
    primary->Flip(nullptr, DDFLIP_WAIT);
  }
}

}  // namespace

void cScene::Run() {
  if (nState == -1) {
    try {
      Enter();
    } catch (const char* text) {
      ErrorLogFatal(g_hWnd, "%s", text);
    } catch (const std::string& text) {
      ErrorLogFatal(g_hWnd, "%s", text.c_str());
    }
    nState = 0;
  }
  RunState(nState);
}

void cMenuScene::Run() {
  cInputState& keys = CheckedAt(g_Input, 0);
  keys.UpdateKeyRepeat();
  keys.LatchButtons(m_nLatchMask);
  cScene::Run();
}

cScene* cSceneManager::SceneOf(int type) const {
  if (type < 0 || type >= kSceneTypeCount) return nullptr;
  return m_pScenes[kSlotOfType[type]];
}

void cSceneManager::SwitchScene(int type) {
  if (type < 0) return;  // no such scene: nothing to keep or make
  if (!bKeepScenes) {
    for (int t : kDeleteOrder) {
      if (t == type) continue;
      delete m_pScenes[kSlotOfType[t]];
      m_pScenes[kSlotOfType[t]] = nullptr;
    }
  }
  if (type >= kSceneTypeCount) return;
  cScene*& slot = m_pScenes[kSlotOfType[type]];
  if (slot) return;
  slot = NewScene(type);
  if (!slot) OutOfMemoryExit();
}

void cSceneManager::WaitFrame() {
  if (lpDTCon || bUnpaced) return;  // Direct3D paces at the end of the frame
  while (!FrameLimiter(nFrameRate)) Sleep(1);
}

int cSceneManager::RestoreLostSurfaces() {
  if (!lpDDCon) return 1;
  IDirectDrawSurface7* primary = PrimarySD.lpDDS ? PrimarySD.lpDDS->lpDDS : nullptr;
  if (!primary || primary->IsLost() != DDERR_SURFACELOST) return 1;
  if (!DDRestore()) return 0;
  // The play scene's pictures, the scenes' own surfaces and the message
  // surfaces, in this order; the first group that fails gives 0.
  if (!RestoreSurface(g_CharaBmpSD) || !RestoreSurface(g_EffectSD) || !RestoreSurface(g_SwordSD) ||
      !RestoreSurface(g_PictureSD))
    return 0;
  for (cScene* scene : m_pScenes)
    if (std::vector<DDSURFACEDATA>* own = scene ? scene->OwnSurfaces() : nullptr; own && !RestoreSurface(*own))
      return 0;
  if (!RestoreSurface(g_MessageSD)) return 0;
  // The digit strips come last, drawn again with their fonts.
  if (!RestoreDigitStrips()) return 0;
  if (!g_MessageSD.empty())
    ErrorLogPrint("if ( !RestoreSurface(Off_Msg) ) Off_Msg[0].bLost = %d", g_MessageSD.front().bLost);
  return 1;
}

void cSceneManager::PollInput(std::vector<cInputState>& inputs) { PollFrameInput(inputs); }

void cSceneManager::Present() {
  if (lpDTCon) {
    if (!DDEndFrame(nFrameRate, 0, nullptr) && g_DDInitParams.nWindowMode) SendMessageA(g_hWnd, WM_RESTOREDEVICE, 0, 0);
  } else if (lpDDCon) {
    PresentDirectDraw();
  } else {
    VideoSubmitFrame(ClearedFrame().data());
  }
}

void cSceneManager::RequestBgm(int number, int loop, int situation) {
  if (number && loop && number == nBgmNumber && bBgmLoop) return;  // already playing
  nBgmNumber = number;
  bBgmLoop = loop & 0xFF;
  SendMessageA(g_hWnd, WM_PLAYBGM, static_cast<WPARAM>(situation), 0);
}

void cSceneManager::Destroy() {
  for (cScene*& scene : m_pScenes) {
    delete scene;
    scene = nullptr;
  }
}

// Once the asked-for frames are shown the game thread draws no more: it asks
// the window to close (once) and idles until its quit message arrives, so no
// frame past the last is shown.
bool cSceneManager::FrameLimitReached() {
  if (nFrameLimit < 0 || g_nFrameCount < static_cast<std::uint32_t>(nFrameLimit)) return false;
  if (!m_bCloseAsked) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  m_bCloseAsked = true;
  return true;
}

int cSceneManager::Frame() {
  if (FrameLimitReached()) {
    Sleep(1);
    return 1;
  }
  WaitFrame();
  ++g_nFrameCount;
  StopwatchStart();
  if (lpDDCon && !RestoreLostSurfaces()) return 0;
  PollInput(g_Input);
  try {
    SwitchScene(nScene);
  } catch (const char* text) {
    ErrorLogFatal(g_hWnd, "%s", text);
  } catch (const std::string& text) {
    ErrorLogFatal(g_hWnd, "%s", text.c_str());
  }
  if (cScene* scene = SceneOf(nScene)) scene->Run();
  const DWORD fps = FpsCounter(1);
  const DWORD frameTime = StopwatchElapsed(1);
  if (cGameScene* play = g_pGameScene.load()) play->nFps = static_cast<int>(fps);
  if (nShowFps) {
    CollectFrameTime(frameTime);
    DrawFrameRateText(nShowFps, fps);
  }
  Present();
  return 1;
}

int PingPongStep(int& value, int& direction, int step, int low, int high) {
  if (direction == 0) {
    const int next = value + step;
    if (next >= high)
      direction = 1;
    else
      value = next;
    return 0;
  }
  const int next = value - step;
  if (next > low) {
    value = next;
    return 0;
  }
  direction = 0;
  return 1;
}
