// DirectDraw frames after the video memory was lost: the digit strips, the
// last group the scene manager restores, come back with their digits.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/device.h"
#include "gfx/digit_strips.h"
#include "gfx/font.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/message_box.h"
#include "screens/scene_manager.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Dots are gathered row by row, so two results are equal only if size and every dot agree. Both
// lpDDS pointers are followed unchecked, so the strip must already have its surface.
std::vector<std::uint32_t> Pixels(DDSURFACEDATA& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.nHeight; ++y)
    for (int x = 0; x < s.nWidth; ++x) out.push_back(s.lpDDS->lpDDS->Pixels().Get(x, y));
  return out;
}

class DigitStripRestoreTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    g_FontList.clear();
    ASSERT_TRUE(StartTestBackEnd(GetParam())) << DescribeBackEnd(GetParam());
    g_Palette[241] = PALETTEENTRY{31, 63, 31, 0};
    // The fonts come first, because CreateDigitStrips is handed the font and font-info tables that
    // this call works on.
    ASSERT_EQ(CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), 3), 1);
    ASSERT_EQ(CreateDigitStrips(g_DigitSD.data(), g_DigitSurfaceInfo.data(), 3, g_Font.data(), g_FontInfo.data()), 1);
  }
  void TearDown() override {
    // Fonts and strips are released while the back end that holds their surfaces is still running;
    // stopping it comes last.
    ReleaseFonts();
    ReleaseDigitStrips();
    g_FontList.clear();
    StopTestBackEnd();
  }

  ScopedGameFolder folder;
  cSceneManager manager;
};

INSTANTIATE_TEST_SUITE_P(DirectDraw, DigitStripRestoreTest,
                         testing::Values(TestBackEnd{false, 8, 0}, TestBackEnd{false, 16, 0}), BackEndName());

TEST_P(DigitStripRestoreTest, TheStripsAreDrawnAgainAfterTheLoss) {
  std::vector<std::vector<std::uint32_t>> before;
  // The dots are copied out before the loss, so the later comparison does not depend on the
  // surfaces that are lost.
  for (DDSURFACEDATA& strip : g_DigitSD) before.push_back(Pixels(strip));
  DDrawTestLoseSurfaces();
  EXPECT_EQ(manager.RestoreLostSurfaces(), 1);
  for (std::size_t n = 0; n < g_DigitSD.size(); ++n) {
    // IsLost asks the surface itself, while bLost is the flag kept beside it; a restore has to
    // settle both.
    EXPECT_EQ(g_DigitSD[n].lpDDS->lpDDS->IsLost(), DD_OK) << n;
    EXPECT_EQ(g_DigitSD[n].bLost, 0) << n;
    EXPECT_EQ(Pixels(g_DigitSD[n]), before[n]) << n;
  }
}

}  // namespace
