// The scene switch and the music memo of the scene manager.
#include <gtest/gtest.h>

#include "core/process.h"
#include "platform/win/message_queue.h"
#include "screens/scene_manager.h"

namespace {

// Drives a scene manager without a running game and checks which scene objects exist after each
// switch, when a music request is posted to the window, and how a value swings between two limits.
// Each manager test builds its own cSceneManager and ends the scenes it made with Destroy, while
// the music test listens through a window of its own in g_hWnd.
TEST(SceneManager, SwitchCreatesTheSceneOnceAndDeletesTheOthers) {
  cSceneManager m;
  m.SwitchScene(0);
  cScene* title = m.SceneOf(0);
  ASSERT_NE(title, nullptr);
  m.SwitchScene(0);
  EXPECT_EQ(m.SceneOf(0), title) << "the existing object is neither deleted nor made again";
  m.SwitchScene(4);
  EXPECT_EQ(m.SceneOf(0), nullptr);
  EXPECT_NE(m.SceneOf(4), nullptr);
  m.Destroy();
  for (int t = 0; t < kSceneTypeCount; ++t) EXPECT_EQ(m.SceneOf(t), nullptr);
}

TEST(SceneManager, KeptScenesSurviveASwitch) {
  cSceneManager m;
  m.bKeepScenes = 1;
  m.SwitchScene(4);
  cScene* play = m.SceneOf(4);
  m.SwitchScene(5);
  m.SwitchScene(4);
  EXPECT_EQ(m.SceneOf(4), play);
  EXPECT_NE(m.SceneOf(5), nullptr);
  m.Destroy();
}

// Type 9 has no scene of its own here, yet the switch still deletes scene 1; only a negative type
// returns with the scenes untouched.
TEST(SceneManager, NegativeTypesAreRefusedAndHighTypesOnlyClear) {
  cSceneManager m;
  m.SwitchScene(1);
  m.SwitchScene(-1);
  EXPECT_NE(m.SceneOf(1), nullptr) << "a negative type changes nothing";
  m.SwitchScene(9);
  EXPECT_EQ(m.SceneOf(1), nullptr);
  m.Destroy();
}

// Kept outside the test because the window procedure below is a lambda without captures.
int bgmRequests = 0;

TEST(SceneManager, RequestBgmSendsOnlyWhenTheLoopingPieceChanges) {
  HWND w = CreateWindowHandle(
      [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_PLAYBGM) ++bgmRequests;
        return 0;
      },
      nullptr);
  g_hWnd = w;
  cSceneManager m;
  bgmRequests = 0;
  m.RequestBgm(3, 1, 0);
  m.RequestBgm(3, 1, 0);
  EXPECT_EQ(bgmRequests, 1) << "the same looping piece already plays";
  m.RequestBgm(3, 0, 0);
  m.RequestBgm(3, 0, 0);
  EXPECT_EQ(bgmRequests, 3) << "without loop every call sends";
  m.RequestBgm(4, 1, 1);
  EXPECT_EQ(bgmRequests, 4);
  // The handle is global, so it is reset before the window goes; later requests would otherwise
  // name a destroyed window.
  g_hWnd = nullptr;
  DestroyWindow(w);
}

// With a step of 100, going up from 200 would pass 255, so that call only turns and the value
// stays 200. Going down from 100 would land on the limit 0 itself, which also turns: the value
// stays 100 and the call returns 1.
TEST(PingPongStep, BouncesBetweenTheLimitsAndReportsFullCycles) {
  // 100 200, turn at the top, 100, bottom reached (cycle); 200, turn, 100, cycle.
  const struct {
    int value;
    int cycle;
  } steps[] = {{100, 0}, {200, 0}, {200, 0}, {100, 0}, {100, 1}, {200, 0}, {200, 0}, {100, 0}, {100, 1}};
  int value = 0, direction = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(PingPongStep(value, direction, 100, 0, 255), steps[i].cycle) << "step " << i;
    EXPECT_EQ(value, steps[i].value) << "step " << i;
  }
}

}  // namespace
