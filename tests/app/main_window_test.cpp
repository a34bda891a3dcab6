// The main window's handler: the close path, deferred closes, Escape, the
// dialog requests' hand-shake and the placement record.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/main_window.h"
#include "app/system_ini.h"
#include "core/log.h"
#include "core/process.h"
#include "core/thread.h"
#include "data/data_paths.h"
#include "data/window_placement.h"
#include "platform/video/key_codes.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test gets a new window served by MainWindowProc and published in g_MainWindow and g_hWnd,
// where the program's own code looks for it. SendMessageA to a window of the same thread runs the
// handler before it returns, so its effects can be checked on the next line. What the handler only
// posts stays in the queue until ClosePosted or TearDown takes it out.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorLogInit(1, "EC_Game.txt");
    g_SystemIni.WindowMode = 0;
    m_window = CreateWindowHandle(MainWindowProc, nullptr);
    g_MainWindow.Attach(m_window);
    g_hWnd = m_window;
  }
  // A test may already have closed its window, so it is destroyed only if it still exists. The
  // queue is emptied after that, because a leftover WM_CLOSE or WM_QUIT belongs to the thread and
  // would show up in the next test.
  void TearDown() override {
    if (IsWindow(m_window)) DestroyWindow(m_window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
    ErrorLogInit(0, "EC_Game.txt");
  }
  // The close is removed as it is found, so a second call answers only for closes posted since the
  // first.
  bool ClosePosted() {
    MSG msg;
    return PeekMessageA(&msg, m_window, WM_CLOSE, WM_CLOSE, PM_REMOVE);
  }
  std::string ErrorLog() { return ReadText(folder.File("EC_Game.txt")); }

  ScopedGameFolder folder;
  HWND m_window = nullptr;
};

TEST_F(MainWindowTest, EscapeAsksForTheOrderlyClose) {
  SendMessageA(m_window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(ClosePosted());
  // The close from Escape has been taken out of the queue by now, so one found after this key
  // could come only from the space key.
  SendMessageA(m_window, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_FALSE(ClosePosted());
}

TEST_F(MainWindowTest, CloseEndsTheWorkersAndDestroysTheWindow) {
  SendMessageA(m_window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(m_window));
  EXPECT_EQ(g_hWnd.load(), nullptr) << "WM_DESTROY clears the handle";
  MSG msg;
  // WM_QUIT belongs to the thread and not to a window, hence the null window here.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the main loop ends";
  // The whole log is compared because it fixes the order: the pause worker ends, then the game
  // worker, and only then is the window destroyed.
  EXPECT_EQ(ErrorLog(), "WM_CLOSE 成功！\nthPause.Exit()\nthGame.Exit()\nWM_DESTROY\n");
}

TEST_F(MainWindowTest, ACloseDuringARequestWaitsUntilTheRequestEnds) {
  {
    // The request lasts as long as this object. Inside the block the close is neither carried out
    // nor posted; leaving the block ends the request, and the close then waits in the queue.
    BusySection busy;
    SendMessageA(m_window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m_window)) << "no window may be destroyed under a running handler";
    EXPECT_FALSE(ClosePosted());
  }
  EXPECT_TRUE(ClosePosted()) << "the held-back close is carried out afterwards";
}

TEST_F(MainWindowTest, DialogRequestsSetTheirDoneFlagsBeforeTheSendReturns) {
  const struct {
    UINT message;
    std::atomic<int>* done;
  } cases[] = {{WM_NAMEENTRY, &g_bNameEntryDone},
               {WM_OPENSTAGEFILE, &g_bFileDialogDone},
               {WM_OPENREPLAY, &g_bFileDialogDone},
               {WM_SAVEREPLAY, &g_bFileDialogDone}};
  for (const auto& c : cases) {
    *c.done = 0;
    // Preset to 1, so the 0 expected for the file requests must have been written by the handler.
    g_bFileDialogResult = 1;
    // -1 is neither state of a done flag, so a requester that never got to read the flag cannot
    // pass for one that read 0 or 1.
    std::atomic<int> doneOnReturn{-1};
    std::atomic<bool> returned{false};
    // A send from another thread blocks until the window's own thread handles it. The flag is read
    // right after the send, which is the moment the requester depends on.
    std::thread requester([&] {
      SendMessageA(m_window, c.message, 0, 0);
      doneOnReturn = c.done->load();
      returned = true;
    });
    // Served here, on the window's thread, while the requester waits.
    while (!returned) {
      MSG msg;
      // Peeking lets Windows deliver sends waiting from other threads, even though PM_NOREMOVE
      // leaves the queue as it is. Without this call the requester would wait for ever and the
      // loop would not end.
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    requester.join();
    EXPECT_EQ(doneOnReturn.load(), 1) << "seen by the requester as its send returns: " << c.message;
    if (c.done == &g_bFileDialogDone) {
      EXPECT_EQ(g_bFileDialogResult.load(), 0) << "nothing was chosen";
    }
  }
}

TEST_F(MainWindowTest, StageMusicRequestRemembersTheNumber) {
  g_nStageBgm = 7;
  // The number is taken from the last argument: 3 is stored, not the 4 before it, and it replaces
  // the 7 set above.
  SendMessageA(m_window, WM_PLAYBGM, 4, 3);
  EXPECT_EQ(g_nStageBgm.load(), 3);
}

TEST(WindowPlacement, LoadClampsThePositionAndDropsImpossibleSizes) {
  ScopedGameFolder folder;
  CreateDirectoryA("user_data");
  const struct {
    cWindowPlacement stored;
    // What Load must return on a 1920 by 1080 screen. Positions are clamped one by one, so 5000,
    // 3000 becomes 1920, 1080 and -20, -5 becomes 0, 0. Sizes stand or fall as a pair: with width
    // 0 and height 480 both come back as 0, while the position is kept.
    int x, y, width, height;
  } cases[] = {
      {{100, 50, 640, 480, 0}, 100, 50, 640, 480},
      {{-20, -5, 640, 480, 0}, 0, 0, 640, 480},
      {{5000, 3000, 640, 480, 1}, 1920, 1080, 640, 480},
      {{10, 10, 0, 480, 0}, 10, 10, 0, 0},
      {{10, 10, -640, 480, 0}, 10, 10, 0, 0},
      {{10, 10, 640, 100000, 0}, 10, 10, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.stored.Save(g_DataPaths[DP_WINDOW]));
    cWindowPlacement p;
    ASSERT_TRUE(p.Load(g_DataPaths[DP_WINDOW], 1920, 1080));
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.maximised, c.stored.maximised);
  }
}

TEST(WindowPlacement, BrokenOrNewerFilesAreRefused) {
  ScopedGameFolder folder;
  CreateDirectoryA("user_data");
  // The lengths are given because the literals contain NUL bytes, at which a plain conversion
  // would stop. The entries are 0, 8, 32 and 20 bytes long, and the length printed on failure
  // tells which one was accepted.
  const std::string broken[] = {
      std::string(""),
      std::string("\x2F\x03\0\0\x05\0\0\0", 8),
      std::string("\x30\x03\0\0\x05\0\0\0", 8) + std::string(24, '\0'),
      std::string("\x2F\x03\0\0\x05\0\0\0", 8) + std::string(12, '\0'),
  };
  for (const std::string& bytes : broken) {
    WriteText(folder.File("user_data/Window.dat"), bytes);
    cWindowPlacement p;
    EXPECT_FALSE(p.Load(g_DataPaths[DP_WINDOW], 1920, 1080)) << bytes.size();
  }
  cWindowPlacement p;
  EXPECT_FALSE(p.Load("user_data\\missing.dat", 1920, 1080));
}

}  // namespace
