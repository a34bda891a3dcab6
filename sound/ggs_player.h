// The MIDI player over the GuruGuruSMF4 library (platform/ggs/ggs_api.h).
// The library and its exports are bound once per process.
#pragma once

#include <string>

#include "platform/ggs/ggs_api.h"
#include "platform/vox/music_host.h"

// 0 when the library is loaded (now or before), 1 when it cannot be loaded.
int LoadGgs(const std::string& folder, const MusicHostOutput& host);
// Closes the device and unloads; 1 when a library was unloaded, else 0.
int FreeGgs();
bool GgsIsLoaded();

// Each calls its export; without one, the first, fifth and last give
// kGgsNoEntry and the others do nothing.
int GgsOpenDevice(int device, int window);
void GgsCloseDevice();
int GgsPlay(int option, int key, int seek, int fadeIn, int keyShift);
void GgsStop(int fadeOut);
void GgsPause();
void GgsSetMasterVolume(int volume);
void GgsGetPlayerStatus(GgsPlayerStatus* status, int size);
int GgsAddListFromFileA(const char* path, int option, int key);

class cGgsPlayer {
 public:
  // 1 when the library is loaded and its device open.
  int Init(const std::string& folder, const MusicHostOutput& host);
  void StopOrPause(int pause);
  // 1 when the ".mid" file started under `key`.
  int Play(int key, const std::string& path, int loop, int volume);

  int CurrentKey() const { return m_nCurrentKey; }
  int MasterVolume() const { return m_nMasterVolume; }

 private:
  int m_nCurrentKey = 0;
  int m_nMasterVolume = 0;
};
