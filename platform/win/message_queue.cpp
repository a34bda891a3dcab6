/*
 * Gives threads message queues and windows an owner thread, and lets one thread post to another or
 * run a call on it. A post is appended to `posted` and returns at once; a send from another thread
 * puts a SentCall in `sent` and blocks until the target serves it, in PeekMessageA or while it
 * waits for an answer of its own. Procedures and tasks run with no lock of this layer held, so
 * they may post, send or destroy windows. When a window or thread goes away, its queued calls are
 * completed with 0, which releases their senders.
 */
#include "platform/win/message_queue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/win/thread.h"
#include "platform/win/thread_internal.h"
#include "platform/win/time.h"

namespace {

struct ThreadQueue;

// One SendMessage (or RunOnThread) waiting for its answer.
struct SentCall {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // When set, this is run and the window fields above are ignored.
  std::function<LRESULT()> task;
  // Complete notifies after it has released the mutex, when the sender may already have moved on;
  // this pointer keeps the condition variable alive until then.
  std::shared_ptr<ThreadQueue> sender;
  // Guarded by sender->mutex, so the sender's wait cannot miss the answer.
  bool done = false;
  // Stays false for a call that was dropped without running, which tells a real result of 0 from
  // none.
  bool served = false;
  LRESULT result = 0;
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex mutex;
  // Shared by posts, sends, the quit flag and answers to this thread's own calls, so each wait has
  // to test its own condition again after waking.
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  // Calls queued so far, and as many as a sleep ended for or were served: a
  // sleep ends on a call it has not seen, once.
  std::uint64_t sentCount = 0;
  std::uint64_t sentSeen = 0;
  // A flag and not an entry in `posted`, so that PeekMessageA can hand out WM_QUIT after the
  // posted messages that match.
  bool quitPosted = false;
  int quitCode = 0;
  void (*wakeHook)() = nullptr;

  bool HasInput() const { return !posted.empty() || !sent.empty() || quitPosted; }
};

struct WindowRecord {
  WNDPROC procedure = nullptr;
  void* userData = nullptr;
  DWORD owner = 0;
};

// Lock order: the registry's mutex, then a queue's mutex.
struct Registry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::unordered_map<std::uintptr_t, WindowRecord> windows;
  // Starts at 1 because a null handle means "no window". It counts up, so the handle of a
  // destroyed window does not come to name a newer one.
  std::uintptr_t nextWindow = 1;
};

// Never destroyed: a detached thread may end, post or send while the exit
// runs, after every exit-time destructor.
Registry& TheRegistry() {
  static Registry& registry = *new Registry;
  return registry;
}

std::uintptr_t KeyOf(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// The caller holds the registry's mutex. Passing false for `create` keeps a thread without a queue
// from being given one by somebody else's post or send.
std::shared_ptr<ThreadQueue> QueueOfLocked(DWORD threadId, bool create) {
  Registry& r = TheRegistry();
  auto it = r.queues.find(threadId);
  if (it != r.queues.end()) return it->second;
  if (!create) return nullptr;
  auto q = std::make_shared<ThreadQueue>();
  q->threadId = threadId;
  r.queues.emplace(threadId, q);
  return q;
}

std::shared_ptr<ThreadQueue> OwnQueue() {
  std::lock_guard lock(TheRegistry().mutex);
  return QueueOfLocked(GetCurrentThreadId(), true);
}

// Publishes the result and `done` together under the sender's mutex. The caller must not hold that
// mutex, nor any lock that comes after it in the order.
void Complete(const std::shared_ptr<SentCall>& call, LRESULT result, bool served) {
  {
    std::lock_guard lock(call->sender->mutex);
    call->result = result;
    call->served = served;
    call->done = true;
  }
  call->sender->changed.notify_all();
}

// Call without holding the queue's mutex, which is taken here to read the hook. The hook runs
// unlocked, so it may use the queue itself.
void Wake(ThreadQueue& q) {
  q.changed.notify_all();
  void (*hook)() = nullptr;
  {
    std::lock_guard lock(q.mutex);
    hook = q.wakeHook;
  }
  if (hook) hook();
}

LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Registry& r = TheRegistry();
  WNDPROC procedure = nullptr;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(KeyOf(window));
    if (it == r.windows.end()) return 0;
    // Copied out so that the procedure runs unlocked; it may well create, destroy or send to
    // windows, which takes this same mutex.
    procedure = it->second.procedure;
  }
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

void Serve(const std::shared_ptr<SentCall>& call) {
  const LRESULT result =
      call->task ? call->task() : CallProcedure(call->window, call->message, call->wParam, call->lParam);
  Complete(call, result, true);
}

// Serves every message sent to this thread so far.
void ServeSent(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentCall> call;
    {
      std::lock_guard lock(q.mutex);
      if (q.sent.empty()) {
        // After three calls were queued and drained, both counts are 3, so SleepUntilSent does not
        // end early for work already done.
        q.sentSeen = q.sentCount;
        return;
      }
      call = std::move(q.sent.front());
      q.sent.pop_front();
    }
    Serve(call);
  }
}

// Queues `call` on `target` (already holding the registry's mutex) and waits for the
// answer, serving what others send to this thread meanwhile.
LRESULT SendAndWait(std::unique_lock<std::mutex>& registryLock, ThreadQueue& target,
                    const std::shared_ptr<SentCall>& call, bool* served) {
  // The answer comes back through this queue's mutex and condition variable, so a sending thread
  // without a queue gets one here.
  call->sender = QueueOfLocked(GetCurrentThreadId(), true);
  {
    std::lock_guard lock(target.mutex);
    target.sent.push_back(call);
    ++target.sentCount;
  }
  // Held until the call is queued: ThreadQueueEnded removes the queue under the same mutex, so it
  // either finds this call and completes it, or the sender's lookup finds no queue. Releasing it
  // earlier could leave a call that nobody answers.
  registryLock.unlock();
  Wake(target);

  ThreadQueue& self = *call->sender;
  std::unique_lock lock(self.mutex);
  while (!call->done) {
    // Two threads that send to each other would otherwise both wait forever. Once the answer is
    // in, the loop ends and later calls stay queued for the next pump.
    if (!self.sent.empty()) {
      auto incoming = std::move(self.sent.front());
      self.sent.pop_front();
      // The incoming procedure may post to this queue or send in turn, so its mutex must be free.
      // `done` is tested again afterwards, as the answer may have come meanwhile.
      lock.unlock();
      Serve(incoming);
      lock.lock();
      continue;
    }
    self.changed.wait(lock);
  }
  const LRESULT result = call->result;
  if (served) *served = call->served;
  lock.unlock();
  ThreadSafePoint();
  return result;
}

// A null window accepts messages for any window, and a range of 0 to 0 accepts any message number.
bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
  if (window && m.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

// Drops what is queued for a window that is gone.
void ForgetWindowLocked(ThreadQueue& q, HWND window, std::deque<std::shared_ptr<SentCall>>& orphans) {
  std::lock_guard lock(q.mutex);
  for (auto it = q.sent.begin(); it != q.sent.end();) {
    if (!(*it)->task && (*it)->window == window) {
      // Only collected here, because Complete locks the sender's mutex; the caller completes them
      // once the registry and queue locks are gone.
      orphans.push_back(std::move(*it));
      it = q.sent.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(q.posted, [window](const MSG& m) { return m.hwnd == window; });
}

}  // namespace

// Sleeps until the given time, or until a call is sent to this thread that no earlier sleep has
// ended for. Posted messages do not end it, and the call itself is not served here.
void SleepUntilSent(std::chrono::steady_clock::time_point until) {
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard lock(TheRegistry().mutex);
    q = QueueOfLocked(GetCurrentThreadId(), false);
  }
  // Without a queue nothing can be sent to this thread, so a plain sleep will do.
  if (!q) return std::this_thread::sleep_until(until);
  std::unique_lock lock(q->mutex);
  q->changed.wait_until(lock, until, [&] { return q->sentCount != q->sentSeen; });
  // With sentCount 4 and sentSeen 3 the sleep ends at once and both become 4; the next one lasts
  // its full time unless a fifth call arrives.
  q->sentSeen = q->sentCount;
}

void ThreadQueueEnded(DWORD threadId) {
  Registry& r = TheRegistry();
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.queues.find(threadId);
    if (it == r.queues.end()) return;
    q = it->second;
    // From here on no lookup finds the queue, so no new call can join those collected below. The
    // thread's windows go with it, without a WM_DESTROY.
    r.queues.erase(it);
    std::erase_if(r.windows, [threadId](const auto& w) { return w.second.owner == threadId; });
  }
  std::deque<std::shared_ptr<SentCall>> orphans;
  {
    std::lock_guard lock(q->mutex);
    orphans.swap(q->sent);
  }
  for (auto& call : orphans) Complete(call, 0, false);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard lock(TheRegistry().mutex);
    q = QueueOfLocked(threadId, false);
    if (!q) return FALSE;
    std::lock_guard qlock(q->mutex);
    q->posted.push_back(MSG{nullptr, message, wParam, lParam, timeGetTime()});
  }
  Wake(*q);
  return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  ThreadSafePoint();
  auto q = OwnQueue();
  // Done before the lock is taken, since the procedures it runs may post to this same queue.
  ServeSent(*q);
  std::lock_guard lock(q->mutex);
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    // A message that does not match stays in its place for a later call with another filter.
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    if (msg) *msg = *it;
    if (removeFlags & PM_REMOVE) q->posted.erase(it);
    return TRUE;
  }
  // The window filter is not applied to WM_QUIT, only the message range. Without PM_REMOVE the
  // flag stays set and the next call reports it again.
  if (q->quitPosted && Matches(MSG{nullptr, WM_QUIT, 0, 0, 0}, nullptr, filterMin, filterMax)) {
    if (msg) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, timeGetTime()};
    if (removeFlags & PM_REMOVE) q->quitPosted = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  auto q = OwnQueue();
  for (;;) {
    MSG m;
    if (PeekMessageA(&m, window, filterMin, filterMax, PM_REMOVE)) {
      if (msg) *msg = m;
      return m.message == WM_QUIT ? FALSE : TRUE;
    }
    std::unique_lock lock(q->mutex);
    // A sent call ends this wait too, but PeekMessageA serves it without returning it, so the loop
    // goes round again.
    q->changed.wait(lock, [&] { return q->HasInput(); });
  }
}

BOOL WaitMessage() {
  ThreadSafePoint();
  auto q = OwnQueue();
  std::unique_lock lock(q->mutex);
  q->changed.wait(lock, [&] { return q->HasInput(); });
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = OwnQueue();
  {
    std::lock_guard lock(q->mutex);
    q->quitPosted = true;
    q->quitCode = exitCode;
  }
  // The queue belongs to the calling thread, so the wake hook is not needed. A second call before
  // WM_QUIT is fetched just replaces the exit code.
  q->changed.notify_all();
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  // Messages posted to a thread and not to a window have no procedure to run.
  if (!msg || !msg->hwnd) return 0;
  return CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HWND CreateWindowHandle(WNDPROC procedure, void* userData) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const DWORD owner = GetCurrentThreadId();
  // SendMessageA does not create a missing queue, so the owner's must exist before the handle is
  // given out.
  QueueOfLocked(owner, true);
  const std::uintptr_t key = r.nextWindow++;
  r.windows.emplace(key, WindowRecord{procedure, userData, owner});
  return reinterpret_cast<HWND>(key);
}

BOOL DestroyWindow(HWND window) {
  Registry& r = TheRegistry();
  if (!IsWindow(window)) return FALSE;
  // Runs while the window is still registered, so that the handler can still use the handle.
  CallProcedure(window, WM_DESTROY, 0, 0);
  std::deque<std::shared_ptr<SentCall>> orphans;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(KeyOf(window));
    // Looked up again because the handler, or another thread, may have destroyed the window in the
    // meantime.
    if (it == r.windows.end()) return FALSE;
    const DWORD owner = it->second.owner;
    r.windows.erase(it);
    if (auto q = QueueOfLocked(owner, false)) ForgetWindowLocked(*q, window, orphans);
  }
  for (auto& call : orphans) Complete(call, 0, false);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.windows.count(KeyOf(window)) ? TRUE : FALSE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Registry& r = TheRegistry();
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard lock(r.mutex);
    DWORD owner = GetCurrentThreadId();
    if (window) {
      auto it = r.windows.find(KeyOf(window));
      if (it == r.windows.end()) return FALSE;
      owner = it->second.owner;
    }
    q = QueueOfLocked(owner, true);
    std::lock_guard qlock(q->mutex);
    q->posted.push_back(MSG{window, message, wParam, lParam, timeGetTime()});
  }
  Wake(*q);
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Registry& r = TheRegistry();
  std::unique_lock lock(r.mutex);
  auto it = r.windows.find(KeyOf(window));
  if (it == r.windows.end()) return 0;
  const DWORD owner = it->second.owner;
  // On the owner's own thread the procedure is called directly, ahead of calls already waiting in
  // the queue.
  if (owner == GetCurrentThreadId()) {
    WNDPROC procedure = it->second.procedure;
    lock.unlock();
    return procedure ? procedure(window, message, wParam, lParam) : 0;
  }
  auto target = QueueOfLocked(owner, false);
  if (!target) return 0;
  auto call = std::make_shared<SentCall>();
  call->window = window;
  call->message = message;
  call->wParam = wParam;
  call->lParam = lParam;
  return SendAndWait(lock, *target, call, nullptr);
}

LRESULT RunOnThread(DWORD threadId, const std::function<LRESULT()>& task, bool* served) {
  if (threadId == GetCurrentThreadId()) {
    if (served) *served = true;
    return task();
  }
  std::unique_lock lock(TheRegistry().mutex);
  auto target = QueueOfLocked(threadId, false);
  if (!target) {
    if (served) *served = false;
    return 0;
  }
  auto call = std::make_shared<SentCall>();
  call->task = task;
  return SendAndWait(lock, *target, call, served);
}

void SetMessageWakeHook(void (*hook)()) {
  auto q = OwnQueue();
  std::lock_guard lock(q->mutex);
  q->wakeHook = hook;
}
