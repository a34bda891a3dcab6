/*
 * Holds the process-wide window handle and state flags, with an entry function that starts the
 * error log, opens and fills the report and records how the program was launched.
 */
#include "app/process.h"

#include <cstdlib>

#include "app/log.h"
#include "app/system_report.h"
#include "app/text_util.h"
#include "platform/win/message_box.h"
#include "platform/win/thread.h"

std::atomic<HWND> g_hWnd{nullptr};
std::atomic<int> g_bStartedByEditor{0};
std::atomic<bool> g_bRunning{false};
std::atomic<int> g_bAppActive{0};

const char* const kProgramVersion = "815";

namespace {

constexpr int SW_SHOW = 5;

// The error log stays off in a normal run; tests may switch it on.
int ErrorLogWanted() {
  const char* v = std::getenv("LUMENFOLD_ERROR_LOG");
  // Unset, empty or starting with 0 means off, so "01" is off too, while "1" switches the log on.
  return v && *v && *v != '0' ? 1 : 0;
}

}  // namespace

int WinMain(const std::string& /*commandLine*/, int showCommand) {
  SetMessageBoxThread(GetCurrentThreadId());
  ErrorLogInit(ErrorLogWanted(), "EC_Game.txt");

  std::string reportPath = "Report_Game.txt";
  ToAbsolutePath(reportPath);
  // A report that cannot be opened ends the run here with status 0.
  if (!ReportOpen(reportPath)) return 0;
  ReportPrint("App : ver %s", kProgramVersion);
  WriteSystemReport();

  g_bStartedByEditor = showCommand == SW_SHOW ? 1 : 0;
  return 0;
}
