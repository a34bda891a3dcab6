// The background music: five entries (title, world map, stage select,
// options, stage), each played by the Ogg player or by one of the two MIDI
// players, chosen by the file's extension. GuruGuruSMF4 serves MIDI when its
// library loads and its device opens; the own MIDI player otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sound/ggs_player.h"
#include "sound/midi_stream.h"
#include "sound/vox_player.h"

enum BgmEntryKind { BGM_KIND_UNDECIDED = 0, BGM_KIND_OGG = 1, BGM_KIND_MIDI = 2 };
inline constexpr int kBgmEntryCount = 5;
inline constexpr int kBgmStageEntry = 4;

// The entry tables the program hands to cBgmManager::Init.
extern std::vector<cBgmEntry> g_BgmOggEntries;
extern std::vector<cBgmEntry> g_BgmMidiEntries;

class cBgmManager {
 public:
  cBgmManager();
  ~cBgmManager() { Release(); }
  cBgmManager(const cBgmManager&) = delete;
  cBgmManager& operator=(const cBgmManager&) = delete;

  // 0 when the Vox library is missing: then nothing plays until the next
  // successful Init.
  int Init(int slotCount, std::vector<cBgmEntry>& oggEntries, std::vector<cBgmEntry>& midiEntries, int entryCount);
  int SetSlotCount(int count);
  // 1 when the extension tells the kind (ogg or MIDI).
  int SetEntry(int entry, std::string_view path, int volume);
  // 1 when playing (or nothing to do), 0 when no player could start the entry.
  int Play(int slot, int entry, int loop, int pauseOther, int force);
  void Stop();
  void Release();

  // Where the music libraries are looked for and what they render into: the
  // program's folder and its one output unless a test says otherwise. Takes
  // effect at the next Init.
  void SetLibraries(std::string folder, const MusicHostOutput* host);

  bool IsInitialised() const { return m_bInitialised; }
  bool IsUsable() const { return m_bUsable; }
  bool UsesGgs() const { return m_bUseGgs; }
  int CurrentEntry() const { return m_nCurrentEntry; }
  int EntryKind(int entry) const;
  const cVoxPlayer& Vox() const { return m_Vox; }
  const cGgsPlayer& Ggs() const { return m_Ggs; }
  cMidiPlayerSet& Midi() { return m_Midi; }

 private:
  bool StartOgg(int slot, int entry, int loop);
  bool StartMidi(int slot, int entry, int loop);
  void StopMidi(int pause);
  int Fail();

  // Initialised says Release has something to release; usable (set only
  // when Init succeeds) gates every request.
  bool m_bInitialised = false;
  bool m_bUsable = false;
  bool m_bUseGgs = false;
  cVoxPlayer m_Vox;
  cGgsPlayer m_Ggs;
  cMidiPlayerSet m_Midi;
  std::vector<cBgmEntry>* m_pOggEntries = nullptr;
  std::vector<cBgmEntry>* m_pMidiEntries = nullptr;
  int m_nCurrentEntry = -1;
  std::vector<int> m_vecKinds;
  std::string m_strLibraryFolder;
  const MusicHostOutput* m_pHost;
};

extern cBgmManager g_BgmManager;

// The main window's music request: situation 0..3 plays the system data's
// piece for it, 4 the database piece `number` on the stage entry (0 stops).
void ServeBgmRequest(int situation, int number);
