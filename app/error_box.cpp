/*
 * Shows message text through a single function, MessageBoxSafe, which picks the kind of box from
 * the display state; the other functions format the text or add the caption first.
 */
#include "app/error_box.h"

#include <cstdarg>
#include <string>

#include "app/format.h"
#include "app/log.h"
#include "app/process.h"
#include "gfx/device.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

const char* const kErrorCaption = "エラー";

int MessageBoxSafe(const char* text, const char* caption, UINT type) {
  // Full screen counts only once the device is initialised: before that, even nWindowMode 0 gets
  // the ordinary box.
  if (g_DDInitParams.bInitialized && g_DDInitParams.nWindowMode == 0)
    return DDMesBox(text, caption, type);
  return MessageBoxA(g_hWnd, text, caption, type);
}

int ErrorBox(const char* text) { return MessageBoxSafe(text, kErrorCaption, MB_OK); }

int ErrorBoxF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  return ErrorBox(text.c_str());
}

int DebugErrorBoxF(const char* format, ...) {
  if (!ErrorLogEnabled()) return 0;
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  return ErrorBox(text.c_str());
}

void OutOfMemoryExit() {
  ErrorBox("メモリが不足しています！");
  // The close is posted, so this function returns and the caller goes on running until the message
  // is handled.
  PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
}
