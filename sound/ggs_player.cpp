/*
 * Binds the MIDI library's exports into one process-wide table and forwards calls through it.
 * LoadGgs fills the table and FreeGgs empties it; in between, each wrapper fetches its entry and
 * casts it to the matching function type. A null entry makes the wrapper skip the call. On top of
 * this, cGgsPlayer loads the library and opens the device in Init, then registers a file under a
 * key and starts it in Play.
 */
#include "sound/ggs_player.h"

#include <array>

#include "core/error_box.h"
#include "core/text_util.h"
#include "platform/vox/shared_library.h"
#include "platform/win/file_system.h"

namespace {

struct GgsBinding {
  SharedLibrary library;
  std::array<void*, GGS_EXPORT_COUNT> entries{};
};

// Never destroyed: the global BGM manager frees the library from its own
// destructor at exit, after function-local objects are gone.
GgsBinding& GgsInstance() {
  static GgsBinding& binding = *new GgsBinding;
  return binding;
}

template <class Fn>
Fn Entry(GgsExport which) {
  // The table is untyped, so Fn must be the signature that belongs to `which`; the compiler cannot
  // check the pair.
  return reinterpret_cast<Fn>(GgsInstance().entries[which]);
}

}  // namespace

int LoadGgs(const std::string& folder, const MusicHostOutput& host) {
  GgsBinding& ggs = GgsInstance();
  // A repeated load succeeds and keeps the first library, whatever folder and host are passed.
  if (ggs.library.IsLoaded()) return 0;
  if (!ggs.library.Load(folder, kGgsLibraryFile, host)) return 1;
  for (int i = 0; i < GGS_EXPORT_COUNT; ++i)
    ggs.entries[static_cast<std::size_t>(i)] = ggs.library.Symbol(kGgsExportNames[i]);
  return 0;
}

int FreeGgs() {
  GgsBinding& ggs = GgsInstance();
  if (!ggs.library.IsLoaded()) return 0;
  // Goes through the table, so it must run before the entries are cleared and the library is
  // unloaded.
  GgsCloseDevice();
  ggs.entries.fill(nullptr);
  return ggs.library.Unload();
}

bool GgsIsLoaded() { return GgsInstance().library.IsLoaded(); }

int GgsOpenDevice(int device, int window) {
  auto fn = Entry<GgsOpenDeviceFn>(GGS_OPEN_DEVICE);
  return fn ? fn(device, window) : kGgsNoEntry;
}
void GgsCloseDevice() {
  if (auto fn = Entry<GgsCloseDeviceFn>(GGS_CLOSE_DEVICE)) fn();
}
int GgsPlay(int option, int key, int seek, int fadeIn, int keyShift) {
  auto fn = Entry<GgsPlayFn>(GGS_PLAY);
  return fn ? fn(option, key, seek, fadeIn, keyShift) : kGgsNoEntry;
}
void GgsStop(int fadeOut) {
  if (auto fn = Entry<GgsStopFn>(GGS_STOP)) fn(fadeOut);
}
void GgsPause() {
  if (auto fn = Entry<GgsPauseFn>(GGS_PAUSE)) fn();
}
void GgsSetMasterVolume(int volume) {
  if (auto fn = Entry<GgsSetMasterVolumeFn>(GGS_SET_MASTER_VOLUME)) fn(volume);
}
void GgsGetPlayerStatus(GgsPlayerStatus* status, int size) {
  if (auto fn = Entry<GgsGetPlayerStatusFn>(GGS_GET_PLAYER_STATUS)) fn(status, size);
}
int GgsAddListFromFileA(const char* path, int option, int key) {
  auto fn = Entry<GgsAddListFromFileAFn>(GGS_ADD_LIST_FROM_FILE_A);
  return fn ? fn(path, option, key) : kGgsNoEntry;
}

// The library stays loaded when its device does not open.
int cGgsPlayer::Init(const std::string& folder, const MusicHostOutput& host) {
  if (LoadGgs(folder, host) == 1) {
    DebugErrorBoxF("dllがないテスト");
    return 0;
  }
  if (GgsOpenDevice(-1, 0) != 0) return 0;
  m_nCurrentKey = 0;
  return 1;
}

void cGgsPlayer::StopOrPause(int pause) {
  GgsPlayerStatus status{};
  GgsGetPlayerStatus(&status, sizeof status);
  if (pause)
    GgsPause();
  else
    GgsStop(0);
}

int cGgsPlayer::Play(int key, const std::string& path, int loop, int volume) {
  // Comes before the checks, so a refused file also silences the current song.
  StopOrPause(1);
  std::string extension;
  GetExtension(extension, path);
  if (extension != "mid") return 0;
  if (GgsAddListFromFileA(ToNativePath(path).c_str(), 0, key) != 0) return 0;
  // Maps 0..100 to -127..0: 100 gives 127 - 127 = 0, and 50 gives 63 - 127 = -64.
  m_nMasterVolume = static_cast<int>(1.27 * volume) - 127;
  GgsSetMasterVolume(m_nMasterVolume);
  GgsPlay(loop ? kGgsPlayLoop : 0, key, 0, 0, 0);
  m_nCurrentKey = key;
  return 1;
}
