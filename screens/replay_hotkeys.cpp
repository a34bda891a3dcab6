/*
 * Turns a held hot key into a save of one of two replay logs. Check works through the ports it is
 * handed, and CheckReplayHotKeys binds them to the live game. RequestReplaySave then blocks its
 * caller until g_bFileDialogDone is set.
 */
#include "screens/replay_hotkeys.h"

#include "core/process.h"
#include "data/replay.h"
#include "data/system_data.h"
#include "platform/input/input_devices.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "screens/scene_manager.h"
#include "sound/sound_service.h"
#include "sound/system_sounds.h"

ReplayHotKeys g_ReplayHotKeys;

namespace {

constexpr int kMenuTypeReplay = 4;  // the title menu's replay item

}  // namespace

int ReplayHotKeys::Check(bool playingBack, bool replaySave, const ReplayHotKeyPorts& ports) {
  if (playingBack || !replaySave) return 0;
  // Counts calls that pass the test above, not time, so it stands still while saving is off.
  if (m_nCoolDown > 0) --m_nCoolDown;
  int which;
  if (ports.keyDown && ports.keyDown(kVirtualKeyF1))
    which = 0;
  else if (ports.keyDown && ports.keyDown(kVirtualKeyF2))
    which = 1;
  else
    return 0;
  const cReplay& log = which == 0 ? g_Replay1 : g_Replay2;
  if (log.IsEmpty()) {
    // With the key held on an empty log, the sound comes at once and again on the 60th call after
    // it.
    if (m_nCoolDown <= 0) {
      if (ports.playSystemSound) ports.playSystemSound(kSoundRefused);
      m_nCoolDown = kReplayEmptyCoolDown;
    }
    return 0;
  }
  if (ports.playSystemSound) ports.playSystemSound(kSoundDecide);
  if (ports.requestSave) ports.requestSave(which);
  return 1;
}

void RequestReplaySave(int which) {
  // Without a window nobody would ever answer.
  if (!g_hWnd) return;
  // Cleared before sending: the flag may be set by the time SendMessageA returns, and clearing it
  // afterwards could leave the loop waiting forever.
  g_bFileDialogDone = 0;
  SendMessageA(g_hWnd, WM_SAVEREPLAY, static_cast<WPARAM>(which), 0);
  while (!g_bFileDialogDone) Sleep(1);
}

int CheckReplayHotKeys(const std::function<bool(int virtualKey)>& keyDown,
                       const std::function<void(int sound)>& playSystemSound) {
  const ReplayHotKeyPorts ports{keyDown, playSystemSound, RequestReplaySave};
  return g_ReplayHotKeys.Check(g_SceneManager.nMenuType == kMenuTypeReplay, g_SystemData.bReplaySave != 0, ports);
}

int CheckReplayHotKeys() { return CheckReplayHotKeys(PlayKeyHeld, PlaySystemSound); }

bool PlayKeyHeld(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }
