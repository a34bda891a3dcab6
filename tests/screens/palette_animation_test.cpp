// The colour cycling of each frame: the 8-bit rotation of entries 208..239
// every sixth call, and the nine pulsing colours of Direct3D.
#include "screens/palette_animation.h"

#include <gtest/gtest.h>

#include <array>

#include "gfx/surface.h"
#include "platform/win/message_box.h"
#include "tests/support/gfx_fixtures.h"

namespace {

using Palette = std::array<PALETTEENTRY, 256>;

// The red value of each entry is its own number, so after a rotation it tells where the colour
// came from.
Palette Ramp() {
  Palette p;
  for (int e = 0; e < 256; ++e) p[static_cast<std::size_t>(e)] = {static_cast<BYTE>(e), 0, 0, 0};
  return p;
}

class PaletteAnimationTest : public testing::Test {
 protected:
  // A failed start ends only this helper, not the test that called it. The description names the
  // mode in the failure text.
  void Start(const TestBackEnd& mode) {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(mode)) << DescribeBackEnd(mode);
  }
  void TearDown() override { StopTestBackEnd(); }

  // These last for a whole test, so the call count inside the animation and the turned palette
  // carry over from one Step() to the next.
  cSystemData system;
  cPaletteAnimation animation;
  Palette saved = Ramp();
};

TEST_F(PaletteAnimationTest, EightBitsRotateEachGroupOfFourOnEverySixthCall) {
  Start({false, 8, 0});
  system.bPaletteAnime = 1;
  // The palette on show is made black while the saved one holds the ramp. An entry that Step()
  // does not write stays 0 and can be told from one it writes.
  const PALETTEENTRY black[256] = {};
  lpDDPalette->SetEntries(0, 0, 256, black);
  for (int call = 1; call <= 5; ++call) animation.Step(saved, system);
  EXPECT_EQ(saved[208].peRed, 208) << "five calls change nothing";
  animation.Step(saved, system);
  for (int group = 0; group < 8; ++group) {
    // After one turn the first group, 208 to 211, holds 209, 210, 211 and 208.
    const int first = 208 + 4 * group;
    EXPECT_EQ(saved[static_cast<std::size_t>(first)].peRed, first + 1);
    EXPECT_EQ(saved[static_cast<std::size_t>(first + 3)].peRed, first) << "the first entry wraps to the end";
  }
  EXPECT_EQ(saved[207].peRed, 207);
  EXPECT_EQ(saved[240].peRed, 240);
  PALETTEENTRY shown[256];
  ASSERT_TRUE(SUCCEEDED(lpDDPalette->GetEntries(0, 0, 256, shown)));
  EXPECT_EQ(shown[208].peRed, 209) << "entries 208..239 are set on the palette";
  EXPECT_EQ(shown[239].peRed, 236);
  EXPECT_EQ(shown[240].peRed, 0) << "entry 240 is not set";
  EXPECT_EQ(shown[207].peRed, 0) << "entry 207 is not set";
  for (int call = 1; call <= 6; ++call) animation.Step(saved, system);
  EXPECT_EQ(saved[208].peRed, 210) << "the next turn comes six calls later";
}

TEST_F(PaletteAnimationTest, DirectDrawRotatesOnlyAt8BitsWithTheSwitchOn) {
  // Each case lacks one condition: the first has the switch off, the other two have more than 8
  // bits.
  const struct {
    TestBackEnd mode;
    int bPaletteAnime;
  } cases[] = {{{false, 8, 0}, 0}, {{false, 16, 0}, 1}, {{false, 32, 1}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(DescribeBackEnd(c.mode));
    Start(c.mode);
    system.bPaletteAnime = c.bPaletteAnime;
    // Twelve calls would be enough for two turns if the rotation were running.
    for (int call = 0; call < 12; ++call) animation.Step(saved, system);
    EXPECT_EQ(saved[208].peRed, 208);
    StopTestBackEnd();
  }
}

// Speed 100: each channel shows 0, 100, 200, 200, 100, 100, 200, ... (the
// value before its step); channel 9 changes colour after each full cycle.
TEST_F(PaletteAnimationTest, Direct3DPulsesNineColours) {
  Start({true, 32, 1});
  system.nPaletteAnimeSpeed = 100;
  const int values[] = {0, 100, 200, 200, 100, 100, 200};
  for (int call = 0; call < 7; ++call) {
    SCOPED_TRACE(call);
    animation.Step(saved, system);
    // Each colour is 0xAARRGGBB with full alpha. With v = 200, entry 7 is red 200 and blue 200 / 4
    // = 50, and entry 8 is the reverse.
    const DWORD v = static_cast<DWORD>(values[call]);
    EXPECT_EQ(animation.Entry(1).dwColor, 0xFF000000u | v << 16 | v << 8 | v);
    EXPECT_EQ(animation.Entry(1).dwColorOp, D3DTOP_ADD);
    EXPECT_EQ(animation.Entry(2).dwColorOp, D3DTOP_SUBTRACT);
    EXPECT_EQ(animation.Entry(3).dwColor, 0xFF000000u | v << 16);
    EXPECT_EQ(animation.Entry(6).dwColor, 0xFF000000u | v << 16 | v << 8);
    EXPECT_EQ(animation.Entry(7).dwColor, 0xFF000000u | v << 16 | v / 4);
    EXPECT_EQ(animation.Entry(8).dwColor, 0xFF000000u | (v / 4) << 16 | v);
    // The first cycle ends at the fifth step (100 falling to 0): red until then, green after.
    EXPECT_EQ(animation.Entry(9).dwColor, call < 5 ? 0xFF000000u | v << 16 : 0xFF000000u | v << 8);
  }
  // The entries on both sides of the nine stay 0.
  EXPECT_EQ(animation.Entry(0).dwColor, 0u);
  EXPECT_EQ(animation.Entry(10).dwColor, 0u);
  EXPECT_EQ(saved[208].peRed, 208) << "Direct3D leaves the palette";
}

}  // namespace
