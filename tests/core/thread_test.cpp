// The worker-thread object: start, join, suspend, resume and the quit protocol.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "core/checked_access.h"
#include "core/log.h"
#include "core/process.h"
#include "core/thread.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs cThread against real threads and checks how it starts, joins, suspends and ends them. A
// test hands the body a pointer to shared state, waits on the started promise so that the body is
// known to be running, and only then calls Exit or Suspend. The fixture switches on the error log
// inside a temporary game folder, so the steps Exit takes can be read back as text, and a missing
// file shows that it took none.
struct LoopState {
  std::promise<void> started;
  std::atomic<bool> sawQuit{false};
  std::atomic<int> turns{0};
};

// A well-behaved body: a PeekMessage loop that returns on WM_QUIT.
unsigned MessageLoopBody(void* p) {
  auto* s = static_cast<LoopState*>(p);
  MSG msg;
  // Windows gives a thread its message queue on the first call that needs one. This peek forces
  // that before started is signalled, because a message posted to a thread without a queue is
  // lost.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  s->started.set_value();
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        s->sawQuit = true;
        return 1;
      }
      continue;
    }
    s->turns++;
    Sleep(1);
  }
}

class ThreadTest : public ::testing::Test {
 protected:
  // The folder member is built before SetUp and destroyed after TearDown, so the log is switched
  // off while its folder still exists.
  void SetUp() override { ErrorLogInit(1, "EC_Game.txt"); }
  void TearDown() override { ErrorLogInit(0, "EC_Game.txt"); }
  ScopedGameFolder folder;
};

TEST_F(ThreadTest, ExitWithoutAThreadReturnsAtOnceAndLogsNothing) {
  cThread t;
  t.Exit();
  EXPECT_FALSE(t.IsRunning());
  EXPECT_FALSE(Exists(folder.File("EC_Game.txt")));
}

TEST_F(ThreadTest, ExitEndsAThreadThroughItsQuitMessage) {
  cThread t;
  LoopState s;
  ASSERT_EQ(t.Start(MessageLoopBody, &s), 1);
  s.started.get_future().wait();
  t.Exit();
  EXPECT_TRUE(s.sawQuit.load());
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(ReadText(folder.File("EC_Game.txt")), "Exit A\nExit B\nExit C\nExit D\nExit E\n");
}

TEST_F(ThreadTest, ExitResumesASuspendedThreadAndEndsItNormally) {
  cThread t;
  LoopState s;
  ASSERT_EQ(t.Start(MessageLoopBody, &s), 1);
  s.started.get_future().wait();
  // Windows counts suspensions, so a thread suspended twice needs two resumes before it runs
  // again. Exit has to get past both, or the loop never reads its quit message.
  EXPECT_TRUE(t.Suspend());
  EXPECT_TRUE(t.Suspend());
  t.Exit();
  EXPECT_TRUE(s.sawQuit.load()) << "a suspended thread must run to see its quit message";
}

TEST_F(ThreadTest, ABodyThatIgnoresQuitIsAbandonedNotKilled) {
  struct Stubborn {
    std::promise<void> started;
    std::promise<void> release;
    std::promise<void> finished;
  };
  auto* s = new Stubborn;  // outlives the object: the thread is left running
  cThread t;
  ASSERT_EQ(t.Start(
                [](void* p) -> unsigned {
                  auto* st = static_cast<Stubborn*>(p);
                  st->started.set_value();
                  // The body blocks until the test sets release, so Exit is certain to use up its
                  // polls.
                  st->release.get_future().wait();  // never looks at its queue
                  st->finished.set_value();
                  return 0;
                },
                s),
            1);
  s->started.get_future().wait();
  t.Exit();
  EXPECT_FALSE(t.IsRunning()) << "Exit gives up after its polls";
  auto finished = s->finished.get_future();
  s->release.set_value();
  finished.wait();  // it was never stopped: it ran to its end by itself
  delete s;
}

TEST_F(ThreadTest, JoinWaitsForTheEndAndReleasesTheHandle) {
  cThread t;
  std::atomic<bool> ran{false};
  ASSERT_EQ(t.Start(
                [](void* p) -> unsigned {
                  static_cast<std::atomic<bool>*>(p)->store(true);
                  return 0;
                },
                &ran),
            1);
  t.Join();
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(t.IsRunning());
  t.Join();  // nothing left to wait for
  t.Exit();
  EXPECT_FALSE(Exists(folder.File("EC_Game.txt"))) << "Exit of an ended object logs nothing";
}

TEST_F(ThreadTest, SuspendAndResumeWithoutAThreadSucceed) {
  cThread t;
  EXPECT_TRUE(t.Suspend());
  EXPECT_TRUE(t.Resume());
}

TEST_F(ThreadTest, AnEmptyContainerAccessEndsTheThreadAndAsksToClose) {
  ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  // The window belongs to the test's own thread, so a WM_CLOSE sent to it by the worker arrives in
  // the queue that is peeked below. Join has returned by then, so the peek need not wait.
  g_hWnd = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
  cThread t;
  ASSERT_EQ(t.Start(
                [](void*) -> unsigned {
                  std::vector<int> empty;
                  return static_cast<unsigned>(CheckedAt(empty, 0));
                },
                nullptr),
            1);
  t.Join();
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, g_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE))
      << "the failed access must close the game in the orderly way";
  EXPECT_EQ(ReadText(folder.File("Report_Game.txt")), "err V[0] ( 0 , 4 )\n");
  DestroyWindow(g_hWnd);
  g_hWnd = nullptr;
}

}  // namespace
