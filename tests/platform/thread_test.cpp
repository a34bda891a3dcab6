// Cooperative suspension and the per-thread random generator.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/win/crt_random.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

namespace {

// Shared by the test and its worker: the worker counts turns, and the test sets quit to end the
// loop.
struct Spinner {
  std::atomic<int> turns{0};
  std::atomic<bool> quit{false};
};

// Sleep(0) is the safe point where a suspension takes hold; a loop without one would spin on and
// never park.
unsigned SpinAtSafePoints(void* p) {
  auto* s = static_cast<Spinner*>(p);
  while (!s->quit) {
    s->turns++;
    Sleep(0);
  }
  return 0;
}

// SuspendThread can return before the worker reaches its safe point, so callers poll here before
// relying on it being stopped.
void WaitParked(HANDLE h) {
  while (!IsThreadParked(h)) std::this_thread::yield();
}

TEST(Thread, SuspendedThreadStopsAtItsNextSafePointUntilResumed) {
  Spinner s;
  HANDLE h = BeginThreadEx(SpinAtSafePoints, &s, nullptr);
  ASSERT_NE(h, nullptr);
  // Both calls return the count before the change, so two suspends give 0 and 1, and the resumes
  // below give 2, 1 and, once the thread has ended, 0.
  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_EQ(SuspendThread(h), 1u) << "suspensions nest";
  WaitParked(h);
  const int parkedAt = s.turns;
  EXPECT_EQ(s.turns.load(), parkedAt) << "a parked thread does not run";
  EXPECT_EQ(ResumeThread(h), 2u);
  EXPECT_TRUE(IsThreadParked(h)) << "one suspension is still held";
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(h), 1u);
  while (s.turns == parkedAt) std::this_thread::yield();
  // The worker holds a pointer to s on this stack, so it must finish before the test returns.
  s.quit = true;
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ResumeThread(h), 0u);
  CloseHandle(h);
}

TEST(Thread, BadHandlesFail) {
  EXPECT_EQ(SuspendThread(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(ResumeThread(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(nullptr));
}

// The thread is still blocked on release when its handle is closed; ended is fulfilled only if it
// keeps running afterwards.
TEST(Thread, ClosingARunningThreadDetachesIt) {
  std::promise<void> release, ended;
  auto state = std::make_pair(&release, &ended);
  HANDLE h = BeginThreadEx(
      [](void* p) -> unsigned {
        auto* st = static_cast<std::pair<std::promise<void>*, std::promise<void>*>*>(p);
        st->first->get_future().wait();
        st->second->set_value();
        return 0;
      },
      &state, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(CloseHandle(h)) << "closing never waits for or stops the thread";
  release.set_value();
  ended.get_future().wait();
}

TEST(Thread, ThreadIdsAreUniqueAndStable) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

TEST(CrtRandom, KnownSequenceAfterSeedOne) {
  crt_srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(crt_rand(), value);
}

// The main thread is seeded with 12345 first, so a shared state could not give the new thread 41.
TEST(CrtRandom, EachThreadHasItsOwnStateStartingAtOne) {
  crt_srand(12345);
  const int mainFirst = crt_rand();
  int threadFirst = -1;
  std::thread([&] { threadFirst = crt_rand(); }).join();
  EXPECT_EQ(threadFirst, 41) << "a new thread starts as if seeded with 1";
  crt_srand(12345);
  EXPECT_EQ(crt_rand(), mainFirst) << "another thread's draws do not disturb this one";
}

}  // namespace
