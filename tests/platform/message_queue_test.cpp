// Thread queues, windows and the blocking send between threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

namespace {

constexpr UINT kPing = WM_USER + 5;
constexpr UINT kDone = WM_USER + 9;

std::atomic<int> g_procCalls{0};
std::atomic<DWORD> g_procThread{0};

LRESULT AnswerPing(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == kPing) {
    g_procCalls++;
    g_procThread = GetCurrentThreadId();
    return 42 + static_cast<LRESULT>(wParam);
  }
  return 0;
}

// Pumps the calling thread's queue until a posted `message` arrives.
MSG PumpUntil(UINT message) {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    if (msg.message == message) return msg;
    DispatchMessageA(&msg);
  }
  return msg;
}

TEST(MessageQueue, SendFromWorkerBlocksUntilOwnerAnswers) {
  g_procCalls = 0;
  HWND window = CreateWindowHandle(AnswerPing, nullptr);
  const DWORD owner = GetCurrentThreadId();
  std::atomic<bool> returned{false};
  std::atomic<LRESULT> result{0};
  std::thread worker([&] {
    result = SendMessageA(window, kPing, 1, 0);
    returned = true;
    PostThreadMessageA(owner, kDone, 0, 0);
  });
  // Nothing can answer the send before this thread pumps its queue.
  EXPECT_FALSE(returned.load()) << "a send must not return before the window's thread serves it";
  PumpUntil(kDone);
  worker.join();
  EXPECT_EQ(result.load(), 43);
  EXPECT_EQ(g_procCalls.load(), 1);
  EXPECT_EQ(g_procThread.load(), owner) << "the procedure runs on the window's own thread";
  DestroyWindow(window);
}

TEST(MessageQueue, SendOnOwnThreadCallsProcedureDirectly) {
  HWND window = CreateWindowHandle(AnswerPing, nullptr);
  EXPECT_EQ(SendMessageA(window, kPing, 0, 0), 42);
  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(SendMessageA(window, kPing, 0, 0), 0) << "a dead window answers nothing";
  EXPECT_FALSE(PostMessageA(window, kPing, 0, 0));
}

TEST(MessageQueue, DestroyWindowReleasesWaitingSenders) {
  HWND window = CreateWindowHandle(AnswerPing, nullptr);
  std::promise<LRESULT> result;
  std::thread worker([&] { result.set_value(SendMessageA(window, kPing, 0, 0)); });
  WaitMessage();  // the send has been queued here
  DestroyWindow(window);
  EXPECT_EQ(result.get_future().get(), 0);
  worker.join();
}

TEST(MessageQueue, PostThreadMessageNeedsTheTargetsQueue) {
  std::promise<void> go, queueReady;
  std::promise<UINT> received;
  DWORD id = 0;
  std::tuple<std::promise<void>*, std::promise<void>*, std::promise<UINT>*> state(&go, &queueReady, &received);
  HANDLE h = BeginThreadEx(
      [](void* p) -> unsigned {
        auto* s = static_cast<std::tuple<std::promise<void>*, std::promise<void>*, std::promise<UINT>*>*>(p);
        std::get<0>(*s)->get_future().wait();
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // creates the queue
        std::get<1>(*s)->set_value();
        GetMessageA(&msg, nullptr, 0, 0);
        std::get<2>(*s)->set_value(msg.message);
        return 7;
      },
      &state, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(PostThreadMessageA(id, kPing, 0, 0)) << "no queue before the first peek";
  go.set_value();
  queueReady.get_future().wait();
  EXPECT_TRUE(PostThreadMessageA(id, kPing, 0, 0));
  EXPECT_EQ(received.get_future().get(), kPing);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(h);
}

TEST(MessageQueue, PeekHonoursFilterRemoveAndQuit) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  PostMessageA(nullptr, WM_USER + 1, 11, 0);
  PostMessageA(nullptr, WM_USER + 2, 22, 0);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 22u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1) << "posted messages come in order";
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  PostQuitMessage(3);
  PostMessageA(nullptr, WM_USER + 3, 0, 0);
  EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0)) << "WM_QUIT waits until the queue is empty";
  EXPECT_EQ(msg.message, WM_USER + 3);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST(MessageQueue, RunOnThreadRunsInsideTheTargetsPump) {
  const DWORD owner = GetCurrentThreadId();
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the worker looks for it
  std::promise<DWORD> ranOn;
  std::thread worker([&] {
    bool served = false;
    const LRESULT r = RunOnThread(
        owner,
        [&] {
          ranOn.set_value(GetCurrentThreadId());
          return LRESULT{5};
        },
        &served);
    EXPECT_TRUE(served);
    EXPECT_EQ(r, 5);
    PostThreadMessageA(owner, kDone, 0, 0);
  });
  PumpUntil(kDone);
  worker.join();
  EXPECT_EQ(ranOn.get_future().get(), owner);

  bool served = true;
  EXPECT_EQ(RunOnThread(
                0xFFFFFF, [] { return LRESULT{1}; }, &served),
            0);
  EXPECT_FALSE(served) << "a thread without a queue cannot serve";
}

// A thread that owns windows sleeps between looks at its queue; a call sent
// to it ends the sleep, once, so that the sender does not wait it out: one
// queued before the sleep began (seen waiting) and one sent while it sleeps.
TEST(MessageQueue, ASentCallEndsTheOwnersSleepOnce) {
  HWND window = CreateWindowHandle(AnswerPing, nullptr);
  constexpr DWORD kLong = 600'000;  // far beyond any test's run
  for (const bool queuedFirst : {true, false}) {
    std::atomic<bool> answered{false};
    std::thread worker([&] { answered = SendMessageA(window, kPing, 0, 0) == 42; });
    if (queuedFirst) WaitMessage();
    Sleep(kLong);
    MSG msg;
    while (!answered.load()) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    worker.join();
  }
  DestroyWindow(window);
}

TEST(MessageQueue, WakeHookRunsWhenAMessageArrives) {
  static std::atomic<int> wakes{0};
  wakes = 0;
  SetMessageWakeHook([] { wakes++; });
  const DWORD self = GetCurrentThreadId();
  std::thread([&] { PostThreadMessageA(self, kPing, 0, 0); }).join();
  EXPECT_EQ(wakes.load(), 1);
  SetMessageWakeHook(nullptr);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A thread still waiting in its queue while the process exits; set only in the
// child of the exit test.
std::atomic<HANDLE> g_waiterAtExit{nullptr};
std::atomic<DWORD> g_waiterIdAtExit{0};
constexpr int kServedAfterExit = 42;
constexpr int kLostAfterExit = 43;

// The loader runs this after every exit-time destructor: the queue table must
// still be whole for a detached thread that posts, sends or ends then.
__attribute__((destructor)) void PingTheWaiterAfterTheDestructors() {
  const HANDLE waiter = g_waiterAtExit.load();
  if (!waiter) return;
  DWORD code = 0;
  const bool served = PostThreadMessageA(g_waiterIdAtExit.load(), kPing, 0, 0) &&
                      WaitForSingleObject(waiter, INFINITE) == WAIT_OBJECT_0 && GetExitCodeThread(waiter, &code) &&
                      code == kPing;
  CloseHandle(waiter);
  _exit(served ? kServedAfterExit : kLostAfterExit);
}

TEST(MessageQueue, QueuesOutliveTheExitTimeDestructors) {
  EXPECT_EXIT(
      {
        std::promise<void> ready;
        DWORD id = 0;
        const HANDLE waiter = BeginThreadEx(
            [](void* p) -> unsigned {
              MSG msg;
              PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // creates the queue
              static_cast<std::promise<void>*>(p)->set_value();
              GetMessageA(&msg, nullptr, 0, 0);
              return msg.message;
            },
            &ready, &id);
        ready.get_future().wait();
        g_waiterIdAtExit = id;
        g_waiterAtExit = waiter;
        std::exit(0);
      },
      ::testing::ExitedWithCode(kServedAfterExit), "");
}

}  // namespace
