// The frame clock against a hand-driven millisecond counter.
#include <gtest/gtest.h>

#include <atomic>

#include "core/timing.h"
#include "platform/win/time.h"

namespace {

// Tests the frame clock by replacing the millisecond counter with fakeNow, which moves only when a
// test sets it. The functions under test keep state between calls, so the fixture installs the
// fake clock and resets that state before each test, and takes the clock out again afterwards.
std::atomic<DWORD> fakeNow{0};
DWORD FakeClock() { return fakeNow.load(); }

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMillisecondClockForTesting(FakeClock);
    ResetTimingState();
  }
  void TearDown() override { SetMillisecondClockForTesting(nullptr); }
};

struct Tick {
  DWORD now;
  bool through;
};

void ExpectLimiter(int rate, std::initializer_list<Tick> ticks) {
  for (const Tick& t : ticks) {
    fakeNow = t.now;
    EXPECT_EQ(FrameLimiter(rate), t.through) << "at " << t.now;
  }
}

TEST_F(TimingTest, FrameLimiterLetsAFrameThroughEvery16msWithoutMakingUpLateness) {
  // One frame at rate 60 is 1000 / 60 = 16 ms in whole numbers. The frame at 1037 was due at 1032;
  // the next is due at 1037 + 16 = 1053, not 1048, so 1052 is held.
  ExpectLimiter(60, {{1000, true},
                     {1010, false},
                     {1015, false},
                     {1016, true},
                     {1037, true},  // 5 ms late: the next 16 ms start from here
                     {1052, false},
                     {1053, true}});
}

TEST_F(TimingTest, FrameLimiterKeepsGoingAcrossTheCounterWrap) {
  // In unsigned arithmetic 0 - 0xFFFFFFF0 is 16, so the elapsed time stays right when the counter
  // wraps.
  ExpectLimiter(
      60, {{0xFFFFFFF0u, true}, {0xFFFFFFF8u, false}, {0x00000000u, true}, {0x00000005u, false}, {0x00000010u, true}});
}

TEST_F(TimingTest, FrameLimiterAtRateZeroNeverHolds) { ExpectLimiter(0, {{5, true}, {5, true}, {6, true}}); }

TEST_F(TimingTest, FpsCounterPublishesTheFramesOfTheLastSecond) {
  fakeNow = 500;
  EXPECT_EQ(FpsCounter(0), 0u);
  for (int frame = 1; frame <= 180; ++frame) {
    fakeNow = 500 + static_cast<DWORD>(frame * 1000 / 60);
    FpsCounter(1);
  }
  // Frames come every 16 or 17 ms; the 60th of each second is the call
  // that publishes, and it is not counted.
  EXPECT_EQ(FpsCounter(0), 59u);
}

TEST_F(TimingTest, FrameDividerCountsEveryNthCall) {
  // Mode 0 resets the counter, mode 1 counts a call, and mode 2 reads without counting.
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
  fakeNow = 100;
  EXPECT_EQ(StopwatchStart(), 100u);
  fakeNow = 117;
  // Argument 0 returns the last measurement and 1 takes a new one, so the reading at 200 is still
  // 17.
  EXPECT_EQ(StopwatchElapsed(0), 0u) << "no measurement yet";
  EXPECT_EQ(StopwatchElapsed(1), 17u);
  fakeNow = 200;
  EXPECT_EQ(StopwatchElapsed(0), 17u);
}

}  // namespace
