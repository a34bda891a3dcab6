/*
 * Sets the loop flag before the send, which blocks until handled.
 */
#include "sound/bgm_request.h"

#include "core/process.h"
#include "platform/win/message_queue.h"

void PlayDatabaseBgm(int number, int loop) {
  g_bStageBgmLoop = loop;
  SendMessageA(g_hWnd, WM_PLAYBGM, 4, number);
}
