// The Ogg Vorbis music player over the Vox library (platform/vox/vox_api.h):
// one library player object per music slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vox/shared_library.h"
#include "platform/vox/vox_api.h"

// One piece of music of the BGM manager's entry tables.
struct cBgmEntry {
  static constexpr std::size_t kPathBytes = 260;  // with the terminating zero
  static constexpr int kStoredSize = 264;
  std::string path;
  std::int32_t volume = 0;  // percent, 100 = full

  // The path as the fixed 260-byte field keeps it.
  void SetPath(std::string_view p) { path.assign(p.substr(0, kPathBytes - 1)); }
};

class cVoxPlayer {
 public:
  cVoxPlayer() = default;
  ~cVoxPlayer() { Release(); }
  cVoxPlayer(const cVoxPlayer&) = delete;
  cVoxPlayer& operator=(const cVoxPlayer&) = delete;

  // Loads the library from `folder` and binds it to `host`; 0 after the
  // "oggの初期化に失敗！" box when it or its "CreateVox" is missing.
  int LoadDll(const std::string& folder, const MusicHostOutput& host);
  // One player object per slot; 0 after the out-of-memory exit.
  int CreatePlayers(int count);
  // 1 when the entry's file started on the slot.
  int Play(int slot, const cBgmEntry* entry, int loop, int volume);
  void Stop();
  void SetVolume(int slot, float volume);
  // Destroys the players and unloads the library; 1 when one was unloaded.
  int Release();

  int CurrentSlot() const { return m_nCurrent; }
  int Count() const { return m_nCount; }
  bool IsLoaded() const { return m_Dll.IsLoaded(); }

 private:
  IVoxObject* Player(int slot);
  void DestroyPlayers();

  std::vector<IVoxObject*> m_Players;  // owned through the library's destroy
  int m_nCount = 0;
  int m_nCurrent = -1;
  SharedLibrary m_Dll;
  CreateVoxFn m_pCreateVox = nullptr;
};
