// The main window's close while the play scene exists: a hold loop on the
// game thread ends first, and the play scene learns that the program closes.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/system_ini.h"
#include "core/log.h"
#include "core/process.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "tests/support/temp_folder.h"

namespace {

// No game thread runs here. The tests play its part by setting g_PlayHold by hand, and the
// window's handler is driven with direct sends whose effects are complete on return.
class PlayCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorLogInit(1, "EC_Game.txt");
    g_SystemIni.WindowMode = 0;
    m_window = CreateWindowHandle(MainWindowProc, nullptr);
    g_MainWindow.Attach(m_window);
    g_hWnd = m_window;
  }
  void TearDown() override {
    if (IsWindow(m_window)) DestroyWindow(m_window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
    // These flags are global. A bActive left at 1 would hold back the close in the next test, and
    // an old bClosing would look like a fresh notice.
    g_PlayHold.bActive = g_PlayHold.bQuit = g_PlayHold.bClosing = 0;
    ErrorLogInit(0, "EC_Game.txt");
  }
  std::string ErrorLog() { return ReadText(folder.File("EC_Game.txt")); }

  ScopedGameFolder folder;
  HWND m_window = nullptr;
};

TEST_F(PlayCloseTest, ACloseDuringAHoldLoopEndsTheLoopFirst) {
  g_PlayHold.bActive = 1;
  // With a hold loop active the handler only raises the two flags, writes its line and returns.
  // The window has to outlive this first close.
  SendMessageA(m_window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(m_window)) << "the window stays until the hold loop has ended";
  EXPECT_EQ(g_PlayHold.bQuit.load(), 1);
  EXPECT_EQ(g_PlayHold.bClosing.load(), 1);
  EXPECT_EQ(ErrorLog(), "WM_CLOSE thPause.m_hThread\n");
  g_PlayHold.bActive = 0;  // the loop saw bQuit and ended
  // The first close is not repeated by the window itself. Once the loop has ended, a second
  // WM_CLOSE has to arrive, and the test sends it in the play scene's place.
  SendMessageA(m_window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(m_window)) << "the play scene's second close goes all the way";
}

TEST_F(PlayCloseTest, TheNormalCloseTellsAnExistingPlaySceneOnly) {
  {
    // The scene exists just for the length of this block, so the handler finds one during the
    // first close and none during the second.
    cGameScene scene;
    SendMessageA(m_window, WM_CLOSE, 0, 0);
  }
  EXPECT_FALSE(IsWindow(m_window));
  EXPECT_EQ(g_PlayHold.bClosing.load(), 1);
  EXPECT_EQ(g_PlayHold.bQuit.load(), 0);
  // The first close left the flag set and destroyed the window, so the second half needs a cleared
  // flag and a new window.
  g_PlayHold.bClosing = 0;
  m_window = CreateWindowHandle(MainWindowProc, nullptr);
  g_MainWindow.Attach(m_window);
  g_hWnd = m_window;
  SendMessageA(m_window, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_PlayHold.bClosing.load(), 0) << "no play scene, nobody to tell";
}

}  // namespace
