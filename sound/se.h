// Sound effects: one static buffer per slot (plus duplicates that share it)
// loaded from a PCM WAV file at start, played once on request. Slots 0..16
// are the system sounds, slot n + 16 the database sound n.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/dsound.h"
#include "platform/win/wintypes.h"

// One entry of the source list the start-up builds.
struct cSeSource {
  static constexpr int kStoredSize = 272;
  std::string strFile;  // the WAV file, a game path
  std::int32_t nCopies = 0;
  std::int32_t nVolume = 0;  // 1/100 dB; 0 leaves full volume
  std::int32_t nLast = 0;
};

// One playable sound. A plain record: copies made by the checked accessor
// share the buffers and never release them.
struct cSoundSlot {
  static constexpr int kStoredSize = 284;
  std::string strName;
  bool bCreated = false;                        // the buffer array exists (even if creation failed part-way)
  std::vector<IDirectSoundBuffer*> vecBuffers;  // [0] holds the samples, the rest duplicate it
  std::int32_t nCopies = 0;
  std::int32_t nNextCopy = 0;
};

// A decoded WAV file: the "fmt " record as stored (18 bytes, zero-filled)
// and the "data" chunk: its stated size and the bytes of it the file holds
// (fewer for a short chunk, whose buffer holds only those).
struct WAVEDATA {
  WAVEFORMATEX wfx;
  std::vector<std::uint8_t> vecData;
  DWORD dwSize = 0;
};

extern std::vector<cSoundSlot> g_SoundSlots;
extern std::vector<cSeSource> g_SeSources;

// The options' sound volume level 0..10 as an attenuation in 1/100 dB.
constexpr std::array<int, 11> kSeVolumeTable = {-10000, -3000, -2000, -1300, -800, -500, -300, -150, -80, -30, 0};
// The table's value for a level; levels outside 0..10 are clamped.
int SeVolumeOfLevel(int level);

bool DS_Init(HWND window, int samplesPerSecond, int bitsPerSample, int channels);
bool LoadWaveFile(const std::string& path, WAVEDATA& wave);
void FreeWaveData(WAVEDATA& wave);
bool CreateSeBuffer(IDirectSoundBuffer*& buffer, const std::string& path);
bool DuplicateSeBuffer(IDirectSoundBuffer*& duplicate, IDirectSoundBuffer* source);
bool CreateSeSlot(cSoundSlot& slot, const std::string& path, int copies, int volume);
int CreateSeSlots(std::vector<cSoundSlot>& slots, const std::vector<cSeSource>& sources, int volumeOverride);
void PlaySe(cSoundSlot& slot, DWORD playFlags);
int SetSeVolume(cSoundSlot& slot, int copy, int volume, bool relative);
int GetSeVolume(cSoundSlot& slot, int copy);
// The options scene's change: `volume` as the absolute volume of every copy
// of every slot of the recorded list.
void SetAllSeVolumes(int volume);
// The menus' cursor sound: axes bit 0 left/right (key bits 0, 1), bit 1
// up/down (key bits 2, 3); each fires on its own.
void PlayCursorSe(int keyWord, int axes, int slotIndex);
void ReleaseSeSlot(cSoundSlot& slot);
void ReleaseDirectSound();

// The device maker DS_Init calls (DirectSoundCreate unless a test installs
// its own); nullptr restores the default.
using DirectSoundCreateFn = HRESULT (*)(const void* guid, IDirectSound** device, void* outer);
void SetDirectSoundCreate(DirectSoundCreateFn create);
