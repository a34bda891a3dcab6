// DirectDraw presents under a stage faster than the display: with the play
// scene up and a stage rate above 60 the frame is copied without waiting for
// the vertical blank (window) or flipping (full screen), so the game thread's
// clock counts the stage's rate; every other present waits for the blank and
// the clock counts 60. The clock is the test's: each read is a millisecond
// later, and a wait runs it on to the next blank of a 60 Hz display.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>

#include "core/timing.h"
#include "data/stage.h"
#include "gfx/device.h"
#include "platform/video/vertical_blank.h"
#include "platform/win/message_box.h"
#include "platform/win/time.h"
#include "screens/game_scene.h"
#include "screens/scene_factory.h"
#include "tests/support/gfx_fixtures.h"

namespace {

std::atomic<DWORD> now{0};
int blankWaits = 0;

DWORD GameClock() { return now.fetch_add(1); }

// Blank k of the display falls on ms ceil(k * 1000 / 60).
void WaitForBlank() {
  ++blankWaits;
  const DWORD next = now.load() * kDisplayRefreshRate / 1000 + 1;
  now = (next * 1000 + kDisplayRefreshRate - 1) / kDisplayRefreshRate;
}

class IdleScene final : public cScene {
 public:
  void Run() override {}
};

struct PresentCase {
  const char* name;
  TestBackEnd mode;
  bool playScene;
  int stageRate;
  int fps;     // what the play scene is handed once the first second is counted
  bool waits;  // every present waited for the blank
};
void PrintTo(const PresentCase& c, std::ostream* os) { *os << c.name; }

class FastStagePresentTest : public testing::TestWithParam<PresentCase> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam().mode));
    SetMillisecondClockForTesting(GameClock);
    VideoSetVerticalBlankWaitForTesting(WaitForBlank);
    now = 1000;
    blankWaits = 0;
    ResetTimingState();
    g_bNoFlip = 0;
    manager.bKeepScenes = 1;
    manager.m_pScenes[0] = &idle;
  }
  void TearDown() override {
    manager.m_pScenes[0] = nullptr;
    VideoSetVerticalBlankWaitForTesting(nullptr);
    SetMillisecondClockForTesting(nullptr);
    ResetTimingState();
    g_Stage = cStage();
    StopTestBackEnd();
  }

  IdleScene idle;
  cSceneManager manager;
};

// The limiter lets a frame through every 1000 / 120 = 8 ms: 125 a second.
const PresentCase kCases[] = {
    {"WindowFastStage", {false, 32, 1}, true, 120, 125, false},
    {"WindowStageAt60", {false, 32, 1}, true, 60, 60, true},
    {"WindowFastRateWithoutPlayScene", {false, 32, 1}, false, 120, 60, true},
    {"FullScreenFastStage", {false, 8, 0}, true, 120, 125, false},
    {"FullScreenStageAt60", {false, 8, 0}, true, 60, 60, true},
};

INSTANTIATE_TEST_SUITE_P(DirectDraw, FastStagePresentTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FastStagePresentTest, TheGameThreadsClockCountsTheStagesRate) {
  const PresentCase& c = GetParam();
  g_Stage.nFrameRate = c.stageRate;
  manager.nFrameRate = c.stageRate;  // as the play scene sets it for its stage
  // Made, not run: its existence is what the present looks at.
  std::unique_ptr<cScene> scene(c.playScene ? NewScene(4) : nullptr);
  const auto* play = static_cast<const cGameScene*>(scene.get());
  int frames = 0;
  DWORD fps = 0;
  while (fps == 0 && frames < 1000) {
    ASSERT_EQ(manager.Frame(), 1);
    ++frames;
    // The frame driver hands its count to the play scene while there is one.
    fps = play ? static_cast<DWORD>(play->nFps) : FpsCounter(0);
  }
  EXPECT_EQ(static_cast<int>(fps), c.fps);
  EXPECT_EQ(blankWaits, c.waits ? frames : 0) << frames << " frames";
}

}  // namespace
