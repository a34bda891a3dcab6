// The replay save hot keys of a play: F1 saves the current log, F2 the
// previous one, through a save request to the main window. Also the one
// reader of the keys a play polls out of band (the hot keys, the pause key).
#pragma once

#include <functional>

// What the hot-key check needs from the rest of the program.
struct ReplayHotKeyPorts {
  std::function<bool(int virtualKey)> keyDown;  // held at this moment
  std::function<void(int sound)> playSystemSound;
  // Asks the main window to save log 0 or 1 and waits for it to finish.
  std::function<void(int which)> requestSave;
};

constexpr int kVirtualKeyF1 = 0x70;
constexpr int kVirtualKeyF2 = 0x71;
constexpr int kVirtualKeySpace = 0x20;    // the pause key
constexpr int kReplayEmptyCoolDown = 60;  // frames between two empty-log sounds

class ReplayHotKeys {
 public:
  // playingBack / replaySave: whether a replay is being played and the
  // system data's replay switch. 1 when a save request ran this frame.
  int Check(bool playingBack, bool replaySave, const ReplayHotKeyPorts& ports);
  int CoolDown() const { return m_nCoolDown; }

 private:
  int m_nCoolDown = 0;
};

extern ReplayHotKeys g_ReplayHotKeys;

// The game's per-frame check: play-back state from the scene manager, the
// switch from the system data, the request sent as WM_SAVEREPLAY.
int CheckReplayHotKeys(const std::function<bool(int virtualKey)>& keyDown,
                       const std::function<void(int sound)>& playSystemSound);
// The same with the keys as they are held now and the main window's sounds.
int CheckReplayHotKeys();
// Held at this moment (the asynchronous key state, not a frame's poll).
bool PlayKeyHeld(int virtualKey);
// Sends WM_SAVEREPLAY with the log's number and waits for the main window.
void RequestReplaySave(int which);
