// A Direct3D device lost in a window: the failed present sends
// WM_RESTOREDEVICE and the main window's handler brings the device back, or
// leaves it for the next failed present while it cannot be reset yet.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/process.h"
#include "gfx/device.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/scene_manager.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

class RestoreDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAutomationAnswers({});
    m_window = CreateWindowHandle(MainWindowProc, nullptr);
    g_MainWindow.Attach(m_window);
    g_hWnd = m_window;
    ASSERT_TRUE(StartTestBackEnd({true, 32, 1}));
    manager.bUnpaced = true;
  }
  void TearDown() override {
    StopTestBackEnd();
    if (IsWindow(m_window)) DestroyWindow(m_window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
  }

  ScopedGameFolder folder;
  HWND m_window = nullptr;
  cSceneManager manager;
};

TEST_F(RestoreDeviceTest, AFailedPresentRebuildsTheDeviceOnceItCanBeReset) {
  D3D9TestSetDeviceLost(true, false);
  manager.Present();
  EXPECT_EQ(VirBackBuffer.lpDT->lpTexture, nullptr) << "released, waiting for a device that can be reset";
  EXPECT_EQ(VirBackBuffer.bLost, 0);

  D3D9TestSetDeviceLost(true, true);
  manager.Present();
  EXPECT_NE(VirBackBuffer.lpDT->lpTexture, nullptr);
  EXPECT_EQ(VirBackBuffer.bLost, 1) << "its owner redraws it";
  EXPECT_EQ(WorkSD.bLost, 1);

  EXPECT_EQ(DDEndFrame(60, 0, nullptr), 1) << "the next frame presents";
  EXPECT_FALSE(D3D9TestLastPresentedFrame().empty());
}

// Full screen: coming back to the application rebuilds a lost device, and
// leaves a healthy one (and its textures) alone.
TEST_F(RestoreDeviceTest, BecomingActiveInFullScreenRebuildsOnlyALostDevice) {
  const int windowed = g_bWindowed;
  g_bWindowed = 0;
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost);
    VirBackBuffer.bLost = 0;
    if (lost) D3D9TestSetDeviceLost(true, true);
    g_bAppActive = 0;
    SendMessageA(m_window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(g_bAppActive.load(), 1);
    EXPECT_NE(VirBackBuffer.lpDT->lpTexture, nullptr);
    EXPECT_EQ(VirBackBuffer.bLost, lost ? 1 : 0) << "rebuilt (and marked for its owner) only when lost";
  }
  g_bWindowed = windowed;
}

}  // namespace
