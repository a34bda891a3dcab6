// The graphics take over error boxes only while a full-screen picture runs.
#include <gtest/gtest.h>

#include "gfx/device.h"

namespace {

TEST(FullScreenBoxes, OnlyAStartedFullScreenPictureShowsBoxesInItsDialogMode) {
  const DDINITPARAMS saved = g_DDInitParams;
  struct Case {
    int initialized, windowMode;
    bool fullScreen;
  } const cases[] = {{0, 0, false}, {0, 1, false}, {1, 1, false}, {1, 0, true}};
  for (const Case& c : cases) {
    g_DDInitParams.bInitialized = c.initialized;
    g_DDInitParams.nWindowMode = c.windowMode;
    EXPECT_EQ(DDFullScreenBoxes().InFullScreen(), c.fullScreen) << c.initialized << "," << c.windowMode;
  }
  g_DDInitParams = saved;
}

}  // namespace
