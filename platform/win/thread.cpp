/*
 * Runs std::thread behind opaque handles, with suspension that the target thread carries out
 * itself. A started thread and its handle share one ThreadRecord, whose mutex and condition
 * variable carry the end, suspend and park states. SuspendThread only raises a count; the target
 * stops when it next reaches ThreadSafePoint, which Sleep and WaitForSingleObject also call.
 */
#include "platform/win/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win/thread_internal.h"

namespace {

// Starts at 1 because 0 in t_threadId means that no id has been given yet.
std::atomic<DWORD> nextThreadId{1};

struct ThreadRecord {
  DWORD id = 0;
  std::mutex mutex;
  std::condition_variable changed;
  int suspendCount = 0;
  bool parked = false;
  bool ended = false;
  DWORD exitCode = 0;
  std::thread thread;
};

// What a HANDLE points to: one owner of the record, released by CloseHandle.
struct ThreadHandle {
  std::shared_ptr<ThreadRecord> record;
};

// Null on threads that BeginThreadEx did not start, so ThreadSafePoint returns at once there and
// never parks them.
thread_local std::shared_ptr<ThreadRecord> t_self;
thread_local DWORD t_threadId = 0;

ThreadRecord* RecordOf(HANDLE handle) {
  auto* h = static_cast<ThreadHandle*>(handle);
  return h ? h->record.get() : nullptr;
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE BeginThreadEx(THREAD_START_ROUTINE body, void* argument, DWORD* threadId) {
  auto record = std::make_shared<ThreadRecord>();
  record->id = nextThreadId.fetch_add(1);
  try {
    // The lambda holds its own reference, so the record outlives a handle closed while the body
    // still runs.
    record->thread = std::thread([record, body, argument] {
      t_self = record;
      t_threadId = record->id;
      const DWORD code = body(argument);
      // Goes before ended is set, so whoever waits on the handle finds the queue already gone.
      ThreadQueueEnded(record->id);
      {
        std::lock_guard lock(record->mutex);
        record->ended = true;
        record->exitCode = code;
      }
      record->changed.notify_all();
      t_self.reset();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  if (threadId) *threadId = record->id;
  return new ThreadHandle{std::move(record)};
}

DWORD WaitForSingleObject(HANDLE thread, DWORD milliseconds) {
  ThreadRecord* r = RecordOf(thread);
  if (!r) return WAIT_FAILED;
  ThreadSafePoint();
  std::unique_lock lock(r->mutex);
  if (milliseconds == INFINITE) {
    // The predicate is needed because parking and resuming notify the same condition variable.
    r->changed.wait(lock, [r] { return r->ended; });
  } else if (milliseconds > 0) {
    r->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [r] { return r->ended; });
  }
  return r->ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD SuspendThread(HANDLE thread) {
  ThreadRecord* r = RecordOf(thread);
  if (!r) return 0xFFFFFFFFu;
  std::lock_guard lock(r->mutex);
  return static_cast<DWORD>(r->suspendCount++);
}

DWORD ResumeThread(HANDLE thread) {
  ThreadRecord* r = RecordOf(thread);
  if (!r) return 0xFFFFFFFFu;
  DWORD previous;
  {
    std::lock_guard lock(r->mutex);
    previous = static_cast<DWORD>(r->suspendCount);
    // Suspensions nest: after two of them the calls return 2, then 1, and only the second lets the
    // thread go. At 0 the count stays put.
    if (r->suspendCount > 0) --r->suspendCount;
  }
  r->changed.notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  ThreadRecord* r = RecordOf(thread);
  if (!r || !exitCode) return FALSE;
  std::lock_guard lock(r->mutex);
  *exitCode = r->ended ? r->exitCode : 259;  // STILL_ACTIVE
  return TRUE;
}

BOOL CloseHandle(HANDLE thread) {
  auto* h = static_cast<ThreadHandle*>(thread);
  if (!h) return FALSE;
  ThreadRecord* r = h->record.get();
  bool ended;
  {
    // The lock is scoped so that it is released before delete h, which may destroy the record and
    // its mutex.
    std::lock_guard lock(r->mutex);
    ended = r->ended;
  }
  if (r->thread.joinable()) {
    // A thread cannot join itself, and destroying a std::thread that is still joinable would
    // terminate the process, so every branch joins or detaches.
    if (r->thread.get_id() == std::this_thread::get_id()) {
      r->thread.detach();
    } else if (ended) {
      r->thread.join();
    } else {
      r->thread.detach();  // left to end by itself or with the process
    }
  }
  delete h;
  return TRUE;
}

void ThreadSafePoint() {
  ThreadRecord* r = t_self.get();
  if (!r) return;
  std::unique_lock lock(r->mutex);
  if (r->suspendCount == 0) return;
  r->parked = true;
  r->changed.notify_all();
  // Waiting gives up the mutex, which lets ResumeThread lower the count.
  r->changed.wait(lock, [r] { return r->suspendCount == 0; });
  r->parked = false;
}

BOOL IsThreadParked(HANDLE thread) {
  ThreadRecord* r = RecordOf(thread);
  if (!r) return FALSE;
  std::lock_guard lock(r->mutex);
  return r->parked ? TRUE : FALSE;
}

void Sleep(DWORD milliseconds) {
  ThreadSafePoint();
  if (milliseconds > 0)
    SleepUntilSent(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
  else
    std::this_thread::yield();
  ThreadSafePoint();
}
