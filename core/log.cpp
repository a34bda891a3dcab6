#include "core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/error_box.h"
#include "core/format.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"

namespace {

// Set once at start; read by every thread that logs.
std::mutex logMutex;
std::string reportPath;
// While a block is being gathered: what was written meanwhile, in order.
bool reportHeld = false;
std::string reportHeldText;

std::atomic<bool> errorLogEnabled{false};
std::atomic<bool> errorLogWritten{false};
std::string errorLogPath;

std::string ReportPathCopy() {
  std::lock_guard lock(logMutex);
  return reportPath;
}

// Appends one line; 0 when the file cannot be opened (it is never created here).
int AppendLine(const std::string& path, const char* mode, std::string_view text) {
  if (path.empty()) return 0;
  std::FILE* f = OpenGameFile(path, mode);
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
  return 1;
}

int AppendText(const std::string& path, std::string_view block) {
  if (path.empty()) return 0;
  std::FILE* f = OpenGameFile(path, "rt+");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const bool written = std::fwrite(block.data(), 1, block.size(), f) == block.size();
  return std::fclose(f) == 0 && written ? 1 : 0;
}

// True when the text went to the held lines instead of the file.
bool HoldText(std::string_view text, bool line) {
  std::lock_guard lock(logMutex);
  if (!reportHeld) return false;
  reportHeldText.append(text);
  if (line) reportHeldText.push_back('\n');
  return true;
}

}  // namespace

int ReportOpen(std::string_view path) {
  std::FILE* f = OpenGameFile(path, "wt");
  if (!f) return 0;
  std::fclose(f);
  std::lock_guard lock(logMutex);
  reportPath.assign(path);
  return 1;
}

const std::string& ReportPath() {
  std::lock_guard lock(logMutex);
  return reportPath;
}

int ReportWriteLine(std::string_view text) {
  if (HoldText(text, true)) return 1;
  return AppendLine(ReportPathCopy(), "rt+", text);
}

int ReportAppendBlock(std::string_view block) {
  if (HoldText(block, false)) return 1;
  return AppendText(ReportPathCopy(), block);
}

void ReportHold() {
  std::lock_guard lock(logMutex);
  reportHeld = true;
}

int ReportReleaseHeld(std::string_view first) {
  // Under the lock: nothing written meanwhile can come before the held text.
  std::lock_guard lock(logMutex);
  const int written = AppendText(reportPath, std::string(first) + reportHeldText);
  reportHeld = false;
  reportHeldText.clear();
  return written;
}

int ReportPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  return ReportWriteLine(text);
}

int ReportPrintBoth(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  const int written = ReportWriteLine(text);
  ErrorLogWrite(text);
  return written;
}

int ReportPrintBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  const int written = ReportWriteLine(text);
  ErrorLogWrite(text);
  // Shown even when the log cannot be written: these are the fatal errors
  // the player must see.
  ErrorBox(text.c_str());
  return written;
}

void ErrorLogInit(int enable, std::string_view path) {
  {
    std::lock_guard lock(logMutex);
    errorLogPath.assign(path);
  }
  errorLogEnabled.store(enable != 0);
}

bool ErrorLogEnabled() { return errorLogEnabled.load(); }

int ErrorLogWrite(std::string_view text) {
  if (!errorLogEnabled.load()) return 0;
  std::string path;
  {
    std::lock_guard lock(logMutex);
    path = errorLogPath;
  }
  // The first line of a run replaces an older log.
  const bool first = !errorLogWritten.exchange(true);
  return AppendLine(path, first ? "wt" : "at", text);
}

int ErrorLogPut(std::string_view text) { return ErrorLogWrite(text); }

int ErrorLogPutBox(std::string_view text) {
  const int written = ErrorLogPut(text);
  ErrorBox(std::string(text).c_str());
  return written;
}

int ErrorLogPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  return ErrorLogWrite(text);
}

int ErrorLogFatal(HWND window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  const int written = ErrorLogWrite(text);
  PostMessageA(window, WM_CLOSE, 0, 0);
  return written;
}
