#include "sound/vox_player.h"

#include "core/checked_access.h"
#include "core/error_box.h"
#include "platform/win/file_system.h"

int cVoxPlayer::LoadDll(const std::string& folder, const MusicHostOutput& host) {
  if (!m_Dll.IsLoaded()) m_Dll.Load(folder, kVoxLibraryFile, host);
  m_pCreateVox = reinterpret_cast<CreateVoxFn>(m_Dll.Symbol(kVoxCreateExport));
  if (!m_pCreateVox) {
    ErrorBoxF("oggの初期化に失敗！");
    return 0;
  }
  return 1;
}

// The old objects are destroyed before the array is replaced, so a second
// call leaks nothing.
int cVoxPlayer::CreatePlayers(int count) {
  DestroyPlayers();
  m_nCount = count;
  m_Players.assign(static_cast<std::size_t>(count > 0 ? count : 0), nullptr);
  for (IVoxObject*& player : m_Players) {
    player = m_pCreateVox ? m_pCreateVox() : nullptr;
    if (!player) {
      OutOfMemoryExit();
      return 0;
    }
  }
  return 1;
}

IVoxObject* cVoxPlayer::Player(int slot) { return CheckedAt(m_Players, slot); }

// A volume of 100 or more leaves the object's volume as the previous piece
// set it: after a quieter piece a full one stays quiet (kept as the game has
// always played).
int cVoxPlayer::Play(int slot, const cBgmEntry* entry, int loop, int volume) {
  if (!entry || entry->path.empty()) return 0;
  Stop();
  IVoxObject* player = Player(slot);
  if (!player) return 0;
  player->Close();
  if (!player->Open(ToNativePath(entry->path).c_str())) {
    m_nCurrent = -1;
    return 0;
  }
  if (volume < 100) player->SetVolume(static_cast<float>(volume) * 0.01f);
  player->SetLoop(loop ? kVoxLoopEndless : 0);
  player->Play();
  m_nCurrent = slot;
  return 1;
}

void cVoxPlayer::Stop() {
  if (m_nCurrent == -1) return;
  if (IVoxObject* player = Player(m_nCurrent)) player->Stop();
  m_nCurrent = -1;
}

void cVoxPlayer::SetVolume(int slot, float volume) {
  if (IVoxObject* player = Player(slot)) player->SetVolume(volume);
}

void cVoxPlayer::DestroyPlayers() {
  for (IVoxObject* player : m_Players)
    if (player) player->Destroy();
  m_Players.clear();
}

int cVoxPlayer::Release() {
  DestroyPlayers();
  m_nCount = 0;
  m_nCurrent = -1;
  m_pCreateVox = nullptr;
  return m_Dll.Unload();
}
