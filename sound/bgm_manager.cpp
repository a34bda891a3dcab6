/*
 * Picks a player for each piece of music and starts, replaces or stops it. SetEntry files a path
 * in the Ogg table, the MIDI table or both and notes the kind; Play reads that kind, tries the
 * matching player and silences the other once the new one has started. ServeBgmRequest fills an
 * entry from the database and then plays or stops it. Init has to succeed first: until then these
 * requests leave the players alone. It keeps the entry tables by pointer, so they must outlive the
 * manager's use of them.
 */
#include "sound/bgm_manager.h"

#include "core/checked_access.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/database.h"
#include "data/system_data.h"

namespace {

std::vector<cBgmEntry> DefaultEntries(const char* extension) {
  static const char* const kNames[kBgmEntryCount] = {"Title", "WorldMap", "Challenge", "Option", "Stage"};
  std::vector<cBgmEntry> entries(kBgmEntryCount);
  // The position in kNames is the entry number: entry 1 with "ogg" becomes bgm\WorldMap.ogg.
  for (int i = 0; i < kBgmEntryCount; ++i)
    entries[static_cast<std::size_t>(i)].SetPath(std::string("bgm\\") + kNames[i] + "." + extension);
  return entries;
}

}  // namespace

std::vector<cBgmEntry> g_BgmOggEntries = DefaultEntries("ogg");
std::vector<cBgmEntry> g_BgmMidiEntries = DefaultEntries("mid");
// Defined after the two tables, so it is destroyed before them at exit.
cBgmManager g_BgmManager;

// Asking for the rate builds the output first, so it is still there when the
// global manager releases its players at exit.
cBgmManager::cBgmManager() : m_strLibraryFolder(ProgramFolder()), m_pHost(&ProgramMusicHost()) {
  m_pHost->sampleRate();
}

void cBgmManager::SetLibraries(std::string folder, const MusicHostOutput* host) {
  m_strLibraryFolder = std::move(folder);
  m_pHost = host ? host : &ProgramMusicHost();
}

int cBgmManager::Init(int slotCount, std::vector<cBgmEntry>& oggEntries, std::vector<cBgmEntry>& midiEntries,
                      int entryCount) {
  // Set before anything can fail, so that Release also cleans up after an Init that returned 0.
  m_bInitialised = true;
  m_bUseGgs = m_Ggs.Init(m_strLibraryFolder, *m_pHost) == 1;
  if (!m_bUseGgs) m_Midi.Clear();
  if (!m_Vox.LoadDll(m_strLibraryFolder, *m_pHost)) return 0;
  // Has to precede SetSlotCount, which does nothing while the manager is unusable.
  m_bUsable = true;
  SetSlotCount(slotCount);
  m_pOggEntries = &oggEntries;
  m_pMidiEntries = &midiEntries;
  m_vecKinds.assign(static_cast<std::size_t>(entryCount > 0 ? entryCount : 0), BGM_KIND_UNDECIDED);
  return 1;
}

int cBgmManager::SetSlotCount(int count) {
  if (!m_bUsable) return 1;
  if (!m_bUseGgs) m_Midi.SetSlotCount(count);
  m_Vox.CreatePlayers(count);
  return 1;
}

int cBgmManager::EntryKind(int entry) const {
  return entry >= 0 && static_cast<std::size_t>(entry) < m_vecKinds.size() ? m_vecKinds[static_cast<std::size_t>(entry)]
                                                                           : BGM_KIND_UNDECIDED;
}

int cBgmManager::SetEntry(int entry, std::string_view path, int volume) {
  if (!m_bUsable) return 1;
  cBgmEntry& ogg = CheckedAt(*m_pOggEntries, entry);
  cBgmEntry& midi = CheckedAt(*m_pMidiEntries, entry);
  int& kind = CheckedAt(m_vecKinds, entry);
  std::string extension;
  // Without an extension both entries are emptied, so no earlier path is left to play.
  if (!GetExtension(extension, path)) {
    ogg = midi = cBgmEntry{};
    kind = BGM_KIND_UNDECIDED;
    return 0;
  }
  // Only all-lower and all-upper spellings match; "Mid" ends up undecided below. A MIDI path is
  // stored with its extension rewritten to "mid".
  if (extension == "mid" || extension == "MID") {
    std::string lower;
    ChangeExtension(lower, path, "mid");
    midi.SetPath(lower);
    midi.volume = volume;
    kind = BGM_KIND_MIDI;
    return 1;
  }
  if (extension == "ogg" || extension == "OGG") {
    ogg.SetPath(path);
    ogg.volume = volume;
    kind = BGM_KIND_OGG;
    return 1;
  }
  // An unknown extension goes into both tables, and Play finds out which player accepts it.
  ogg.SetPath(path);
  midi.SetPath(path);
  ogg.volume = midi.volume = volume;
  kind = BGM_KIND_UNDECIDED;
  return 0;
}

bool cBgmManager::StartOgg(int slot, int entry, int loop) {
  const cBgmEntry& ogg = CheckedAt(*m_pOggEntries, entry);
  return m_Vox.Play(slot, &ogg, loop, ogg.volume) == 1;
}

bool cBgmManager::StartMidi(int slot, int entry, int loop) {
  const cBgmEntry& midi = CheckedAt(*m_pMidiEntries, entry);
  if (m_bUseGgs) return m_Ggs.Play(slot, midi.path, loop, midi.volume) == 1;
  // This player takes no volume; the entry's volume counts only with m_Ggs.
  return m_Midi.Play(slot, midi.path, loop) == 1;
}

void cBgmManager::StopMidi(int pause) {
  if (m_bUseGgs)
    m_Ggs.StopOrPause(pause);
  else
    m_Midi.StopAll(pause);
}

int cBgmManager::Fail() {
  // Forgets the entry, so that asking for it again is not taken for music already playing.
  m_nCurrentEntry = -1;
  m_Vox.Stop();
  StopMidi(0);
  return 0;
}

int cBgmManager::Play(int slot, int entry, int loop, int pauseOther, int force) {
  if (!m_bUsable) return 1;
  // Asking for the current entry again changes nothing unless force is set.
  if (entry == m_nCurrentEntry && !force) return 1;
  m_nCurrentEntry = entry;
  const int kind = CheckedAt(m_vecKinds, entry);
  if (kind == BGM_KIND_UNDECIDED || kind == BGM_KIND_OGG) {
    if (StartOgg(slot, entry, loop)) {
      // pauseOther matters only for an undecided entry; a known Ogg stops the MIDI side outright.
      StopMidi(kind == BGM_KIND_UNDECIDED ? pauseOther : 0);
      return 1;
    }
    // A known Ogg file is not offered to the MIDI players; an undecided one goes on to them.
    if (kind == BGM_KIND_OGG) return Fail();
  }
  if (kind == BGM_KIND_UNDECIDED || kind == BGM_KIND_MIDI) {
    if (StartMidi(slot, entry, loop)) {
      m_Vox.Stop();
      return 1;
    }
  }
  return Fail();
}

// The current entry number stays as it is, so restarting the same entry needs force, which
// ServeBgmRequest passes.
void cBgmManager::Stop() {
  if (!m_bUsable) return;
  StopMidi(0);
  m_Vox.Stop();
}

void cBgmManager::Release() {
  if (!m_bInitialised) return;
  m_Vox.Release();
  if (m_bUseGgs)
    FreeGgs();
  else
    m_Midi.Clear();
  // Cleared last, since m_bUseGgs selects the branch above; a second call, such as the
  // destructor's, then returns at once.
  m_bInitialised = m_bUsable = m_bUseGgs = false;
}

namespace {

// Every request sets the entry, also one that then stops the music.
void SetDatabaseEntry(int entry, int number) {
  std::string path;
  const cBgmDef& piece = CheckedAt(g_Database.vecBgms, number);
  piece.FileGamePath(path);
  g_BgmManager.SetEntry(entry, path, piece.nVolume);
}

}  // namespace

void ServeBgmRequest(int situation, int number) {
  if (situation >= 0 && situation < kBgmStageEntry) {
    // A scene's own music replaces the stage music: a stage started next
    // asks for its music again.
    g_nStageBgm = 0;
    const int piece = CheckedAt(g_SystemData.vecSituationBgm, situation);
    // Piece 0 means silence; the entry keeps its old path.
    if (piece == 0) return g_BgmManager.Stop();
    SetDatabaseEntry(situation, piece);
    g_BgmManager.Play(0, situation, CheckedAt(g_SystemData.vecSituationBgmLoop, situation), 0, 1);
  } else if (situation == kBgmStageEntry) {
    // Remembered even when it is 0. Situations outside 0 to 4 are ignored.
    g_nStageBgm = number;
    SetDatabaseEntry(kBgmStageEntry, number);
    if (number != 0)
      g_BgmManager.Play(0, kBgmStageEntry, g_bStageBgmLoop, 0, 1);
    else
      g_BgmManager.Stop();
  }
}
