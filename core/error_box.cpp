/*
 * Shows message boxes through one atomic pointer to the object that knows about full screen.
 * MessageBoxSafe asks it on each call and otherwise uses a plain MessageBoxA on g_hWnd; the
 * formatted variants build their text in BoxText and end in ErrorBox, which takes the same path.
 */
#include "core/error_box.h"

#include <atomic>
#include <cstdarg>
#include <string>

#include "core/format.h"
#include "core/log.h"
#include "core/process.h"
#include "platform/win/codepage.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

const char* const kErrorCaption = "エラー";

namespace {

class WindowedBoxes final : public IFullScreenBoxes {
 public:
  bool InFullScreen() const override { return false; }
  int Show(const char* text, const char* caption, UINT type) override {
    return MessageBoxA(g_hWnd, text, caption, type);
  }
};

// Boxes come from any thread, also while the start installs the graphics.
std::atomic<IFullScreenBoxes*> fullScreenBoxes{&NullFullScreenBoxes()};

// A formatted box text is at most 1023 bytes, as the box's buffer holds; a
// cut through a double-byte character drops its lead byte.
constexpr std::size_t kBoxTextMax = 1023;

std::string BoxText(const char* format, va_list args) {
  std::string text = StrFormatV(format, args);
  if (text.size() <= kBoxTextMax) return text;
  std::size_t end = 0;
  // Steps by whole characters from the start, since a trail byte can look like a lead byte. With a
  // two-byte character at offset 1022, end + step is 1024, so the loop stops and 1022 bytes
  // remain.
  while (end < kBoxTextMax) {
    const std::size_t step = IsDBCSLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
    if (end + step > kBoxTextMax) break;
    end += step;
  }
  text.resize(end);
  return text;
}

}  // namespace

IFullScreenBoxes& NullFullScreenBoxes() {
  static WindowedBoxes none;
  return none;
}

// Null puts the windowed default back, so MessageBoxSafe can call through the pointer unchecked.
// The object is not owned and must outlive its installation.
void InstallFullScreenBoxes(IFullScreenBoxes* boxes) { fullScreenBoxes = boxes ? boxes : &NullFullScreenBoxes(); }

int MessageBoxSafe(const char* text, const char* caption, UINT type) {
  IFullScreenBoxes* boxes = fullScreenBoxes.load();
  if (boxes->InFullScreen()) return boxes->Show(text, caption, type);
  return MessageBoxA(g_hWnd, text, caption, type);
}

int ErrorBox(const char* text) { return MessageBoxSafe(text, kErrorCaption, MB_OK); }

int ErrorBoxF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = BoxText(format, args);
  va_end(args);
  return ErrorBox(text.c_str());
}

int DebugErrorBoxF(const char* format, ...) {
  // With the error log off, nothing is formatted or shown.
  if (!ErrorLogEnabled()) return 0;
  va_list args;
  va_start(args, format);
  const std::string text = BoxText(format, args);
  va_end(args);
  return ErrorBox(text.c_str());
}

void OutOfMemoryExit() {
  ErrorBox("メモリが不足しています！");
  PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
}
