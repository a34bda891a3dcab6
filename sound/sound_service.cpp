/*
 * Sends a sound's slot number to the main window as the wParam of WM_PLAYSE.
 */
#include "sound/sound_service.h"

#include <cstdint>

#include "core/process.h"
#include "platform/win/message_queue.h"
#include "sound/system_sounds.h"

void PlaySystemSound(int number) { SendMessageA(g_hWnd, WM_PLAYSE, static_cast<WPARAM>(number), 0); }

void PlayDatabaseSound(int number) {
  // Cut to 16 bits before the zero test, so 65536 plays nothing.
  const auto n = static_cast<std::int16_t>(number);
  if (n == 0) return;
  SendMessageA(g_hWnd, WM_PLAYSE, static_cast<WPARAM>(n + kDatabaseSoundOffset), 0);
}
