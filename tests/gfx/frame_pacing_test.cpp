// The Direct3D frame pacing against a hand-driven millisecond counter.
#include <gtest/gtest.h>

#include <atomic>

#include "gfx/device.h"
#include "gfx/frame_pacing.h"
#include "platform/win/time.h"

namespace {

std::atomic<DWORD> fakeNow{0};
DWORD FakeClock() { return fakeNow.load(); }

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMillisecondClockForTesting(FakeClock);
    ResetFramePacing();
  }
  void TearDown() override {
    SetMillisecondClockForTesting(nullptr);
    // The tests point this at the fixture itself, so it would dangle once the fixture is
    // destroyed.
    lpDTCon = nullptr;
  }
};

TEST_F(PacingTest, PaceFrameD3DWithoutADeviceNeverHolds) {
  fakeNow = 0;
  // The clock stands still, so the second call would be held if a frame grid applied.
  EXPECT_TRUE(PaceFrameD3D(60, false, nullptr));
  EXPECT_TRUE(PaceFrameD3D(60, false, nullptr));
}

TEST_F(PacingTest, PaceFrameD3DKeepsAFixedGridAndCatchesUp) {
  lpDTCon = reinterpret_cast<DTCONTEXT*>(this);  // only its presence is read
  // Counts the frames released at one instant. The loop ends only because a frame not yet due is
  // refused, so the rate must not be zero.
  auto passes = [](DWORD now) {
    fakeNow = now;
    int n = 0;
    while (PaceFrameD3D(60, false, nullptr)) ++n;
    return n;
  };
  EXPECT_EQ(passes(1000), 1) << "frame 0 is due at once";
  EXPECT_EQ(passes(1010), 0);
  EXPECT_EQ(passes(1017), 1) << "frame 1 is due at 16.7 ms";
  // Frame 6 falls due at exactly 1000 + 6 * 1000 / 60 = 1100, so a frame passes on its due
  // millisecond.
  EXPECT_EQ(passes(1100), 5) << "a late frame is followed by frames that catch up: 2 to 6";
  EXPECT_EQ(passes(1110), 0);
  EXPECT_EQ(passes(2000), 54) << "frames 7 to 59, then frame 0 of the second that restarts";
  EXPECT_EQ(passes(2010), 0);
  EXPECT_EQ(passes(2017), 1);
}

TEST_F(PacingTest, PaceFrameD3DAtRateZeroNeverHolds) {
  // With a device present, the pass comes from the zero rate alone.
  lpDTCon = reinterpret_cast<DTCONTEXT*>(this);
  EXPECT_TRUE(PaceFrameD3D(0, false, nullptr));
}

}  // namespace
