// The GuruGuruSMF4 library as the MIDI player calls it. On Linux the file is
// "GuruGuruSMF4.so" in the program's folder (in place of "GuruGuruSMF4.dll").
// Its 19 exports are looked up by name in the table's order; a missing one
// only disables its calls.
#pragma once

#include <cstdint>

inline constexpr const char* kGgsLibraryFile = "GuruGuruSMF4.so";

enum GgsExport {
  GGS_OPEN_DEVICE,
  GGS_CLOSE_DEVICE,
  GGS_ADD_DLS_W,
  GGS_ADD_DLS_A,
  GGS_PLAY,
  GGS_STOP,
  GGS_PAUSE,
  GGS_RESTART,
  GGS_SET_MASTER_TEMPO,
  GGS_SET_MASTER_VOLUME,
  GGS_SET_MASTER_PITCH,
  GGS_GET_PLAYER_STATUS,
  GGS_ADD_LIST_FROM_FILE_W,
  GGS_ADD_LIST_FROM_FILE_A,
  GGS_ADD_LIST_FROM_MEMORY,
  GGS_DELETE_LIST_ITEM,
  GGS_CLEAR_LIST,
  GGS_ENUM_LIST,
  GGS_GET_SMF_INFORMATION,
  GGS_EXPORT_COUNT
};

inline constexpr const char* kGgsExportNames[GGS_EXPORT_COUNT] = {"GGS4OpenDevice",
                                                                  "GGS4CloseDevice",
                                                                  "GGS4AddDlsW",
                                                                  "GGS4AddDlsA",
                                                                  "GGS4Play",
                                                                  "GGS4Stop",
                                                                  "GGS4Pause",
                                                                  "GGS4Restart",
                                                                  "GGS4SetMasterTempo",
                                                                  "GGS4SetMasterVolume",
                                                                  "GGS4SetMasterPitch",
                                                                  "GGS4GetPlayerStatus",
                                                                  "GGS4AddListFromFileW",
                                                                  "GGS4AddListFromFileA",
                                                                  "GGS4AddListFromMemory",
                                                                  "GGS4DeleteListItem",
                                                                  "GGS4ClearList",
                                                                  "GGS4EnumList",
                                                                  "GGS4GetSmfInformation"};

// Results: 0 success; kGgsNoEntry is what the program's wrappers give for a
// missing export.
inline constexpr int kGgsNoEntry = 15;
inline constexpr int kGgsDeviceError = 1;
inline constexpr int kGgsFileError = 2;
inline constexpr int kGgsNoItem = 3;

enum GgsPlayerState : std::int32_t { GGS_STOPPED = 0, GGS_PLAYING = 1, GGS_PAUSED = 2 };

// The 20-byte record of "GGS4GetPlayerStatus".
struct GgsPlayerStatus {
  std::int32_t state;  // GgsPlayerState
  std::int32_t key;    // list key of the piece loaded, -1 none
  std::int32_t tick;   // position in MIDI ticks
  std::int32_t tempo;  // microseconds per quarter note
  std::int32_t reserved;
};
static_assert(sizeof(GgsPlayerStatus) == 20);

// The eight exports the program calls ("A" paths are Linux paths here).
using GgsOpenDeviceFn = int (*)(int device, int window);
using GgsCloseDeviceFn = void (*)();
using GgsPlayFn = int (*)(int option, int key, int seek, int fadeIn, int keyShift);
using GgsStopFn = void (*)(int fadeOut);
using GgsPauseFn = void (*)();
using GgsSetMasterVolumeFn = void (*)(int volume);
using GgsGetPlayerStatusFn = void (*)(GgsPlayerStatus* status, int size);
using GgsAddListFromFileAFn = int (*)(const char* path, int option, int key);

inline constexpr int kGgsPlayLoop = 1;  // GGS4Play option bit
