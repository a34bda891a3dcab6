// The one worker-thread object of the program.
#pragma once

#include "platform/win/thread.h"
#include "platform/win/wintypes.h"

class cThread {
 public:
  using Body = unsigned (*)(void*);

  cThread() = default;
  ~cThread();
  cThread(const cThread&) = delete;
  cThread& operator=(const cThread&) = delete;

  // 1 when the thread started, 0 when it did not (the handle stays null).
  int Start(Body body, void* argument);
  // Waits until the thread has ended, then releases it.
  void Join();
  bool Suspend();
  bool Resume();
  // Asks the thread to quit (WM_QUIT) and waits for it; a thread that has not
  // ended after 200 polls is left to end by itself or with the process.
  void Exit();

  DWORD ThreadId() const { return m_nThreadId; }
  bool IsRunning() const { return m_hThread != nullptr; }

 private:
  DWORD m_nThreadId = 0;
  HANDLE m_hThread = nullptr;
};

extern cThread thGame;
extern cThread thPause;
extern cThread thRanking;
extern cThread thLoadStage;
