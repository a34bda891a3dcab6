/*
 * Logs a bad index, then queues WM_CLOSE rather than sending it, so the call returns without
 * waiting for the close.
 */
#include "core/checked_access.h"

#include "core/log.h"
#include "core/process.h"
#include "core/text_util.h"
#include "platform/win/message_queue.h"

void ReportBadIndex(bool listForm, int index, int size, int elementSize, bool askClose) {
  std::string text;
  FormatString(text, listForm ? "err L[%d] ( %d , %d )" : "err V[%d] ( %d , %d )", index, size, elementSize);
  ErrorLogWrite(text);
  ReportWriteLine(text);
  if (askClose) PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
}
