#include "core/thread.h"

#include <new>
#include <stdexcept>

#include "core/error_box.h"
#include "core/log.h"
#include "core/process.h"
#include "platform/win/message_queue.h"

cThread thGame;
cThread thPause;
cThread thRanking;
cThread thLoadStage;

namespace {

constexpr int kExitPolls = 200;
// A thread suspended around nested dialogs is resumed this many times at most.
constexpr int kMaxResumes = 64;

struct StartRecord {
  cThread::Body body;
  void* argument;
};

// No exception may leave a thread body: the checked accessors throw on an
// empty container after they have asked the main window to close, so the
// thread just ends and the close goes on in the orderly way.
unsigned RunBody(void* p) {
  const StartRecord record = *static_cast<StartRecord*>(p);
  delete static_cast<StartRecord*>(p);
  try {
    return record.body(record.argument);
  } catch (const std::bad_alloc&) {
    OutOfMemoryExit();
  } catch (const std::exception&) {
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  }
  return 0;
}

}  // namespace

cThread::~cThread() { Exit(); }

int cThread::Start(Body body, void* argument) {
  auto* record = new StartRecord{body, argument};
  DWORD id = 0;
  HANDLE handle = BeginThreadEx(RunBody, record, &id);
  if (!handle) {
    delete record;
    return 0;
  }
  m_hThread = handle;
  m_nThreadId = id;
  return 1;
}

void cThread::Join() {
  if (!m_hThread) return;
  while (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) Sleep(1);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

bool cThread::Suspend() { return !m_hThread || SuspendThread(m_hThread) != 0xFFFFFFFFu; }

bool cThread::Resume() { return !m_hThread || ResumeThread(m_hThread) != 0xFFFFFFFFu; }

void cThread::Exit() {
  if (!m_hThread) return;
  // A thread suspended around a dialog must run to see its quit message.
  for (int i = 0; i < kMaxResumes; ++i) {
    const DWORD previous = ResumeThread(m_hThread);
    if (previous == 0xFFFFFFFFu || previous <= 1) break;
  }
  ErrorLogWrite("Exit A");
  PostThreadMessageA(m_nThreadId, WM_QUIT, 0, 0);
  ErrorLogWrite("Exit B");
  ErrorLogWrite("Exit C");
  for (int polls = 0; WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;) {
    Sleep(1);
    PostThreadMessageA(m_nThreadId, WM_QUIT, 0, 0);
    // Never killed: it may hold a lock or be writing a file. The process
    // exit ends it; every file is written atomically, so nothing is lost.
    if (++polls >= kExitPolls) break;
  }
  ErrorLogWrite("Exit D");
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  ErrorLogWrite("Exit E");
}
