// The frame-rate text the frame driver draws after the scene: small in font 0
// at the bottom right for ShowFps 2, boxed in font 1 for other values,
// nothing for 0.
#include <gtest/gtest.h>

#include "gfx/device.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "platform/win/message_box.h"
#include "screens/scene_manager.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Clears the back buffer, so that only the driver's text is left on it.
class ClearingScene final : public cScene {
 public:
  void Run() override { DDFillRect(BackBuffer, 0, 0, 640, 480, 0); }
};

struct TextArea {
  int showFps;
  RECT area;  // every changed pixel lies inside; empty: none changes
};

class FrameRateTextTest : public testing::TestWithParam<TestBackEnd> {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    ASSERT_TRUE(StartTestBackEnd(GetParam()));
    g_Palette[0] = {0, 0, 0, 0};
    g_Palette[240] = {255, 0, 0, 0};
    g_Palette[241] = {255, 255, 255, 0};
    ASSERT_EQ(CreateFontsFromTable(g_Font.data(), g_FontInfo.data(), 3), 1);
    manager.bKeepScenes = 1;
    manager.bUnpaced = true;
    manager.m_pScenes[0] = &scene;
  }
  void TearDown() override {
    manager.m_pScenes[0] = nullptr;
    ReleaseFonts();
    g_FontList.clear();
    StopTestBackEnd();
  }
  static RasterSurface& Back() {
    return BackBuffer.lpDT ? BackBuffer.lpDT->lpSurface->Pixels() : BackBuffer.lpDDS->lpDDS->Pixels();
  }

  ScopedGameFolder folder;
  ClearingScene scene;
  cSceneManager manager;
};

INSTANTIATE_TEST_SUITE_P(BackEnds, FrameRateTextTest,
                         testing::Values(TestBackEnd{true, 32, 1}, TestBackEnd{false, 32, 1}), BackEndName());

TEST_P(FrameRateTextTest, TheTextLandsWhereShowFpsSays) {
  const TextArea cases[] = {
      {0, {0, 0, 0, 0}},
      // Font 0 (10-dot cells) from (549, 469); its single-byte glyphs start a dot higher.
      {2, {549, 468, 640, 480}},
      // A framed box in font 1 at (495, 463), its one-dot frame outside it.
      {1, {494, 462, 640, 480}},
  };
  for (const TextArea& c : cases) {
    SCOPED_TRACE(c.showFps);
    manager.nShowFps = c.showFps;
    ASSERT_EQ(manager.Frame(), 1);
    RasterSurface& back = Back();
    const std::uint32_t background = back.Get(0, 0);
    int changed = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        if (back.Get(x, y) == background) continue;
        ++changed;
        ASSERT_TRUE(x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom) << x << "," << y;
      }
    if (c.showFps == 0)
      EXPECT_EQ(changed, 0);
    else
      EXPECT_GT(changed, 20) << "\"FPS\" at least";
  }
}

}  // namespace
