// The frame clock against a hand-driven millisecond counter.
#include <gtest/gtest.h>

#include <atomic>

#include "app/timing.h"
#include "gfx/device.h"
#include "platform/win/time.h"

namespace {

// The value survives from one test to the next, so a test whose result depends on the time sets it
// first.
std::atomic<DWORD> g_now{0};
DWORD FakeClock() { return g_now.load(); }

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMillisecondClockForTesting(FakeClock);
    ResetTimingState();
  }
  void TearDown() override {
    SetMillisecondClockForTesting(nullptr);
    // Some tests point this at the fixture itself, which is destroyed right after this call.
    lpDTCon = nullptr;
  }
};

struct Tick {
  DWORD now;
  bool through;
};

// The limiter keeps its state between calls, so the ticks form one sequence and their order
// matters.
void ExpectLimiter(int rate, std::initializer_list<Tick> ticks) {
  for (const Tick& t : ticks) {
    g_now = t.now;
    EXPECT_EQ(FrameLimiter(rate), t.through) << "at " << t.now;
  }
}

// At rate 60 the step is 1000 / 60 = 16 whole milliseconds, measured from the last frame let
// through. After 1037 the next is therefore 1053, not 1048 as on a fixed grid.
TEST_F(TimingTest, FrameLimiterLetsAFrameThroughEvery16msWithoutMakingUpLateness) {
  ExpectLimiter(60, {{1000, true},
                     {1010, false},
                     {1015, false},
                     {1016, true},
                     {1037, true},  // 5 ms late: the next 16 ms start from here
                     {1052, false},
                     {1053, true}});
}

// The unsigned difference stays right over the wrap: 0x00000000 - 0xFFFFFFF0 is 16.
TEST_F(TimingTest, FrameLimiterKeepsGoingAcrossTheCounterWrap) {
  ExpectLimiter(60, {{0xFFFFFFF0u, true},
                     {0xFFFFFFF8u, false},
                     {0x00000000u, true},
                     {0x00000005u, false},
                     {0x00000010u, true}});
}

TEST_F(TimingTest, FrameLimiterAtRateZeroNeverHolds) {
  ExpectLimiter(0, {{5, true}, {5, true}, {6, true}});
}

TEST_F(TimingTest, FpsCounterPublishesTheFramesOfTheLastSecond) {
  g_now = 500;
  EXPECT_EQ(FpsCounter(0), 0u);
  // Three seconds of frames at 60 per second, stamped at 516, 533, 550 and so on up to 3500.
  for (int frame = 1; frame <= 180; ++frame) {
    g_now = 500 + static_cast<DWORD>(frame * 1000 / 60);
    FpsCounter(1);
  }
  // The publishing call of each second is not counted.
  const DWORD published = FpsCounter(0);
  EXPECT_GE(published, 58u);
  EXPECT_LE(published, 60u);
}

TEST_F(TimingTest, FrameDividerCountsEveryNthCall) {
  // The first argument selects the action: 0 resets the counter, 1 counts a call, 2 only reads
  // whether it is due.
  FrameDivider(0, 0);
  EXPECT_TRUE(FrameDivider(2, 3)) << "a new counter reads as due";
  const bool expected[] = {false, false, true, false, false, true, false, false, true};
  for (bool e : expected) EXPECT_EQ(FrameDivider(1, 3), e);
  EXPECT_TRUE(FrameDivider(2, 3)) << "right after a true result the counter is 0";
  FrameDivider(1, 3);
  EXPECT_FALSE(FrameDivider(2, 3));
  EXPECT_FALSE(FrameDivider(0, 3));
  EXPECT_TRUE(FrameDivider(2, 3));
}

TEST_F(TimingTest, StopwatchMeasuresFromTheFrameStamp) {
  g_now = 100;
  EXPECT_EQ(StopwatchStart(), 100u);
  g_now = 117;
  // Argument 0 returns the stored measurement and 1 takes a new one, 117 - 100 = 17. That is why
  // the reading at 200 is still 17.
  EXPECT_EQ(StopwatchElapsed(0), 0u) << "no measurement yet";
  EXPECT_EQ(StopwatchElapsed(1), 17u);
  g_now = 200;
  EXPECT_EQ(StopwatchElapsed(0), 17u);
}

TEST_F(TimingTest, PaceFrameD3DWithoutADeviceNeverHolds) {
  g_now = 0;
  EXPECT_TRUE(PaceFrameD3D(60, false, nullptr));
  EXPECT_TRUE(PaceFrameD3D(60, false, nullptr));
}

TEST_F(TimingTest, PaceFrameD3DKeepsAFixedGridAndCatchesUp) {
  lpDTCon = reinterpret_cast<DTCONTEXT*>(this);  // only its presence is read
  // Counts the frames due at one moment by asking until the answer is no. This ends only because
  // each frame let through moves the grid on, so it must not be used with rate 0.
  auto passes = [](DWORD now) {
    g_now = now;
    int n = 0;
    while (PaceFrameD3D(60, false, nullptr)) ++n;
    return n;
  };
  EXPECT_EQ(passes(1000), 1) << "frame 0 is due at once";
  EXPECT_EQ(passes(1010), 0);
  EXPECT_EQ(passes(1017), 1) << "frame 1 is due at 16.7 ms";
  // 100 ms after the start, frame 6 is just due, since 6 x 1000 / 60 = 100.
  EXPECT_EQ(passes(1100), 5) << "a late frame is followed by frames that catch up: 2 to 6";
  EXPECT_EQ(passes(1110), 0);
  // Frames 7 to 59 are 53, and the restarted frame 0 makes 54. The new grid starts at 2000, so its
  // frame 1 is due at 2016.7.
  EXPECT_EQ(passes(2000), 54) << "frames 7 to 59, then frame 0 of the second that restarts";
  EXPECT_EQ(passes(2010), 0);
  EXPECT_EQ(passes(2017), 1);
}

TEST_F(TimingTest, PaceFrameD3DAtRateZeroNeverHolds) {
  lpDTCon = reinterpret_cast<DTCONTEXT*>(this);
  EXPECT_TRUE(PaceFrameD3D(0, false, nullptr));
}

}  // namespace
