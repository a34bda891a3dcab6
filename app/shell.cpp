#include "app/shell.h"

#include <cstdlib>

#include "app/keyboard_hook.h"
#include "app/main_window.h"
#include "app/system_report.h"
#include "core/error_box.h"
#include "core/log.h"
#include "core/process.h"
#include "core/text_util.h"
#include "core/thread.h"
#include "gfx/device.h"
#include "gfx/digit_strips.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/audio/audio_device.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/vertical_blank.h"
#include "platform/video/video.h"
#include "platform/video/video_window.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"
#include "platform/win/time.h"
#include "screens/scene_manager.h"
#include "sound/bgm_manager.h"
#include "sound/se.h"

const char* const kProgramVersion = "815";

namespace {

const char* const kInstanceMutexName = "ゲーム";
const char* const kEditorWindowClass = "Lumenfold_Editor";
const char* const kInstanceCaption = "二重起動";
// The exit status of a start that failed; the player's own no ends with 0, as
// a normal close does.
constexpr int kStartFailedExitCode = 1;
// The game thread creates its queue at once; this many tries are plenty.
constexpr int kStartHandshakeTries = 100000;

cThread* const kWorkers[] = {&thGame, &thPause, &thRanking, &thLoadStage};

// The error log stays off in a normal run; tests may switch it on.
int ErrorLogWanted() {
  const char* v = std::getenv("LUMENFOLD_ERROR_LOG");
  return v && *v && *v != '0' ? 1 : 0;
}

void SendEditorNotice(DWORD dwData, std::int32_t value) {
  SendCopyDataToWindowClass(kEditorWindowClass, g_hWnd, dwData, &value, sizeof value);
}

int ExitCodeOf(StartResult result) { return result == StartResult::kFailed ? kStartFailedExitCode : 0; }

// Another copy runs: offer to end it and take its place.
StartResult SettleSingleInstance(HANDLE mutex) {
  const int answer = MessageBoxA(nullptr,
                                 "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\n"
                                 "Running this program now. Restart?",
                                 kInstanceCaption, MB_YESNO);
  if (answer != IDYES) return StartResult::kDeclined;
  const DWORD other = FindInstanceOwner(mutex);
  if (other != 0 && !AskInstanceToClose(mutex, other, 500)) {
    MessageBoxA(nullptr, "プログラムの終了に失敗しました。", kInstanceCaption, MB_OK);
    return StartResult::kFailed;
  }
  // Take the lock over, so that a further copy finds this one.
  AcquireInstanceMutex(mutex);
  return StartResult::kReady;
}

// False with the reason in `error`.
bool CreateMainWindow(std::string& error) {
  const HWND window = CreateWindowHandle(MainWindowProc, nullptr);
  if (!VideoInit(error) || !VideoCreateWindow(window, "", kScreenWidth, kScreenHeight, error)) {
    DestroyWindow(window);
    return false;
  }
  // A message posted to the main thread wakes it from its wait for SDL
  // events (a close during the start dialog, a request while inactive).
  VideoInstallMessageWake();
  g_MainWindow.Attach(window);
  g_hWnd = window;
  SetTerminationTarget(window);
  MainWindowProc(window, WM_CREATE, 0, 0);
  return true;
}

void RunMainLoop(MSG& msg) {
  for (;;) {
    VideoPumpEvents();
    VideoPresentPending();
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (!g_bAppActive) {
      VideoWaitEvents();
    }
    Sleep(1);
  }
}

// How many double-byte glyphs the full-width atlases of the first two fonts
// hold by the end of the run.
void ReportAtlasGlyphs() {
  if (!lpDTCon && !lpDDCon) return;
  const struct {
    const char* format;
    const cFont& font;
  } rows[] = {{"Font10 : %d", g_Font[0]}, {"Font16 : %d", g_Font[1]}};
  for (const auto& r : rows)
    if (r.font.m_lpFastFont_FullAdd) ReportPrint(r.format, r.font.m_lpFastFont_FullAdd->nCount);
}

}  // namespace

void SuspendWorkerThreads() {
  for (cThread* t : kWorkers) t->Suspend();
}

void ResumeWorkerThreads() {
  for (cThread* t : kWorkers) t->Resume();
}

void NotifyEditorStarted() { SendEditorNotice(1, 1); }

void NotifyEditorExit(int value) { SendEditorNotice(0, value); }

unsigned GameLoop(void*) {
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ErrorLogWrite("GameLoop WM_QUIT!");
        return 1;
      }
      continue;
    }
    if (!g_bAppActive) {
      Sleep(1);
      continue;
    }
    if (!g_SceneManager.Frame()) {
      PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
      return 1;
    }
  }
}

void ExitApplication() {
  ReportAtlasGlyphs();
  timeEndPeriod(1);
  ReleaseDirectSound();
  g_BgmManager.Release();
  g_SceneManager.Destroy();
  ReleaseFonts();
  ReleaseDigitStrips();
  DDReleaseAll();
  cHook::Unhook();
  VideoDestroyWindow();
  VideoQuit();
  // Every sound and music player is gone: nothing renders into the output,
  // and the exit does not wait for the device to drain. Last: SDL's own
  // state (its hints) is not to be changed while the close runs behind.
  AudioCloseDeviceInBackground();
}

int WinMain(const std::string& commandLine, int showCommand) {
  SetMessageBoxThread(GetCurrentThreadId());
  InstallFullScreenBoxes(&DDFullScreenBoxes());
  ErrorLogInit(ErrorLogWanted(), "EC_Game.txt");

  std::string reportPath = "Report_Game.txt";
  ToAbsolutePath(reportPath);
  if (!ReportOpen(reportPath)) {
    ErrorBox("Report_Game.txt の作成に失敗…");
    return kStartFailedExitCode;
  }
  ReportPrint("App : ver %s", kProgramVersion);
  // The clock needs time to pass, not the processor: it is measured while
  // the start goes on, and the machine block is written once it is known.
  // Every way out waits for it.
  StartSystemReport();
  struct ReportWait {
    ~ReportWait() { FinishSystemReport(); }
  } reportWait;

  g_bStartedByEditor = showCommand == SW_SHOW ? 1 : 0;

  bool alreadyRunning = false;
  HANDLE mutex = CreateInstanceMutex(kInstanceMutexName, alreadyRunning);
  const StartResult settled = alreadyRunning ? SettleSingleInstance(mutex) : StartResult::kReady;
  if (settled != StartResult::kReady) {
    CloseInstanceMutex(mutex);
    return ExitCodeOf(settled);
  }

  std::string windowError;
  const bool windowMade = CreateMainWindow(windowError);
  if (!windowMade) {
    ReportPrint("%s", windowError.c_str());
    ErrorBox("ウインドウが生成出来ません！");
    CloseInstanceMutex(mutex);
    return kStartFailedExitCode;
  }
  VideoCenter();
  // Unpaced frames come faster than a display could show them.
  VideoSetOneFramePerRefresh(g_SceneManager.bUnpaced);
  if (g_bStartedByEditor) NotifyEditorStarted();

  StartResult started;
  {
    BusySection busy;
    started = InitApplication(commandLine, showCommand);
  }
  if (started != StartResult::kReady) {
    ExitApplication();
    if (g_bStartedByEditor) NotifyEditorExit(0);
    CloseInstanceMutex(mutex);
    return ExitCodeOf(started);
  }

  g_bRunning = true;
  if (!thGame.Start(GameLoop, nullptr)) {
    ReportPrint("GameLoop thread could not start");
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  } else {
    // Until the game thread has its queue, the start message cannot arrive.
    for (int i = 0; i < kStartHandshakeTries; ++i) {
      if (PostThreadMessageA(thGame.ThreadId(), WM_APP, 0, 0)) break;
      Sleep(0);
    }
  }

  MSG msg;
  RunMainLoop(msg);
  ExitApplication();
  CloseInstanceMutex(mutex);
  return static_cast<int>(msg.wParam);
}
