// The scene manager and the per-frame driver of the game thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/input_state.h"
#include "gfx/surface.h"
#include "platform/win/wintypes.h"
#include "screens/scene_types.h"

// The base of the six scenes; the driver calls only Run and the destructor.
// A scene is a small state machine: state 0 fades in, the last state fades
// out and commits the switch, and a table of handlers runs the others.
class cScene {
 public:
  virtual ~cScene() = default;
  // One frame: the first call enters the scene (a thrown text closes the
  // program in the orderly way, and the scene goes on in state 0), then the
  // handler of the current state runs.
  virtual void Run();
  virtual void Enter() {}
  virtual void FadeIn() {}
  virtual void Leave() {}  // fade-out and commit of the scene change
  // The surfaces the scene made for itself, restored with the others after
  // a DirectDraw surface loss; null when it has none.
  virtual std::vector<DDSURFACEDATA>* OwnSurfaces() { return nullptr; }

  int nState = -1;    // -1 until the scene has entered
  int nSubState = 0;  // a step counter of the current state

 protected:
  // The state table's handler for a state (0 and the last call FadeIn and
  // Leave); a state outside the table does nothing.
  virtual void RunState(int state) { (void)state; }
};

// The menu scenes: before each frame's handler, player 1's keys get their
// auto-repeat and the press-once latch of the scene's buttons (mask).
class cMenuScene : public cScene {
 public:
  explicit cMenuScene(std::uint16_t latchMask) : m_nLatchMask(latchMask) {}
  void Run() override;

 private:
  std::uint16_t m_nLatchMask;
};

constexpr int kDefaultFadeSpeed = 6;  // a fade of 16 frames

class cSceneManager {
 public:
  int Frame();
  void SwitchScene(int type);
  void WaitFrame();
  void Present();
  int RestoreLostSurfaces();
  void PollInput(std::vector<cInputState>& inputs);
  void RequestBgm(int number, int loop, int situation);
  void Destroy();
  cScene* SceneOf(int type) const;

  // Title, world map, map menu, stage select, options, play scene.
  cScene* m_pScenes[kSceneTypeCount] = {};
  int nScene = 0;
  int nNextScene = 0;
  int nPrevScene = 0;
  int nMenuType = 0;
  int nPlayMode = 0;
  int bKeepScenes = 0;
  int nModeFlag = 0;
  // The stage select's cursor index and first visible row, kept while a
  // challenge stage plays so that the list comes back as it was left.
  int nSelectIndex = 0;
  int nSelectTop = 0;
  int nFrameRate = 60;
  // Degrees per frame of the scenes' fades in and out.
  int nFadeSpeed = kDefaultFadeSpeed;
  int nBgmNumber = 0;
  int bBgmLoop = 0;
  // Set by the shell at start: System.ini's ShowFps, no pacing at all (the
  // --fast automation option), and the number of frames to show before the
  // window is asked to close (the --frames option; -1: no end).
  int nShowFps = 0;
  int bVideoStretch = 0;  // System.ini's DD_VideoStretch as the start settled it
  bool bUnpaced = false;
  int nFrameLimit = -1;

 private:
  bool FrameLimitReached();
  bool m_bCloseAsked = false;
};

extern cSceneManager g_SceneManager;

// Frames driven so far (the first frame is 1).
extern std::uint32_t g_nFrameCount;

// One step of a value bouncing between low and high; 1 when a cycle ended.
int PingPongStep(int& value, int& direction, int step, int low, int high);
