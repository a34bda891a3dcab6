/*
 * Plays sound effects through DirectSound, with several copies of each sound so that it can
 * overlap itself. DS_Init creates the device and primary buffer; CreateSeSlots then loads each
 * file into a slot's first copy and duplicates it for the rest, and PlaySe rotates through them.
 * One module record holds the device and pointers to the slot and source lists, which the caller
 * owns and must keep alive while they are in use. Without a device, creating buffers counts as
 * success and playing does nothing.
 */
#include "sound/se.h"

#include <algorithm>
#include <cstring>

#include "core/checked_access.h"
#include "core/log.h"
#include "platform/audio/audio_device.h"

std::vector<cSoundSlot> g_SoundSlots;
std::vector<cSeSource> g_SeSources;

namespace {

struct SeModule {
  IDirectSound* pDevice = nullptr;
  IDirectSoundBuffer* pPrimary = nullptr;
  HWND hWnd = nullptr;
  std::vector<cSoundSlot>* pSlots = nullptr;
  const std::vector<cSeSource>* pSources = nullptr;
  DirectSoundCreateFn create = DirectSoundCreate;
};

SeModule& Module() {
  static SeModule module;
  return module;
}

constexpr DWORD kPrimaryFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
// The volume flag is what lets SetVolume and GetVolume work on these buffers.
constexpr DWORD kSecondaryFlags =
    DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;

bool Fail(const char* text) {
  ErrorLogPut(text);
  return false;
}

void ReleaseBuffer(IDirectSoundBuffer*& buffer) {
  if (!buffer) return;
  buffer->Release();
  buffer = nullptr;
}

// Null both for an index out of range and for a copy that was not created.
IDirectSoundBuffer* BufferOf(cSoundSlot& slot, int copy) {
  if (copy < 0 || static_cast<std::size_t>(copy) >= slot.vecBuffers.size()) return nullptr;
  return slot.vecBuffers[static_cast<std::size_t>(copy)];
}

// The buffer holds what the file holds, not what its "data" chunk states (a
// short chunk's zero tail would be all the buffer's memory), and no less than
// DirectSound's smallest buffer when the chunk states that much.
DWORD HeldBufferBytes(const WAVEDATA& wave) {
  // If the chunk states 1000 bytes and the file holds 300, the buffer gets 300. If it holds none,
  // the buffer gets DSBSIZE_MIN.
  const auto held = static_cast<DWORD>(std::min<std::size_t>(wave.vecData.size(), wave.dwSize));
  return std::min(wave.dwSize, std::max(held, DSBSIZE_MIN));
}

}  // namespace

// A level outside 0..10 takes the nearest end: 12 reads entry 10.
int SeVolumeOfLevel(int level) { return kSeVolumeTable[static_cast<std::size_t>(std::clamp(level, 0, 10))]; }

// Null brings back the system's function. The choice takes effect at the next DS_Init.
void SetDirectSoundCreate(DirectSoundCreateFn create) { Module().create = create ? create : DirectSoundCreate; }

bool DS_Init(HWND window, int samplesPerSecond, int bitsPerSample, int channels) {
  SeModule& m = Module();
  if (m.create(nullptr, &m.pDevice, nullptr) != DS_OK) {
    m.pDevice = nullptr;
    return Fail("DIRECTSOUNDCREATE_ERR!");
  }
  if (m.pDevice->SetCooperativeLevel(window, DSSCL_PRIORITY) != DS_OK) return Fail("SETCOOPERATIVELEVEL_ERR!");
  DSBUFFERDESC desc;
  desc.dwFlags = kPrimaryFlags;
  if (m.pDevice->CreateSoundBuffer(&desc, &m.pPrimary, nullptr) != DS_OK) {
    m.pPrimary = nullptr;
    return Fail("CREATESOUNDBUFFER_ERR!");
  }
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(samplesPerSecond);
  format.wBitsPerSample = static_cast<WORD>(bitsPerSample);
  // Bytes per frame: 16-bit stereo gives 16 / 8 * 2 = 4, so 44100 frames a second make 176400
  // bytes.
  format.nBlockAlign = static_cast<WORD>(bitsPerSample / 8 * channels);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  m.pPrimary->SetFormat(&format);  // the mix keeps its own format either way
  m.hWnd = window;
  // Until CreateSeSlots sets the lists, SetAllSeVolumes and PlayCursorSe return at once.
  m.pSlots = nullptr;
  m.pSources = nullptr;
  return true;
}

bool CreateSeBuffer(IDirectSoundBuffer*& buffer, const std::string& path) {
  SeModule& m = Module();
  if (!m.pDevice) return true;
  WAVEDATA wave;
  if (!LoadWaveFile(path, wave)) {
    ReportPrintBoth("%s の読み込みに失敗しました！", path.c_str());
    return false;
  }
  DSBUFFERDESC desc;
  desc.dwFlags = kSecondaryFlags;
  desc.dwBufferBytes = HeldBufferBytes(wave);
  desc.lpwfxFormat = &wave.wfx;
  if (m.pDevice->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) {
    buffer = nullptr;
    ErrorLogPrint("%s生成失敗！", path.c_str());
    return false;
  }
  void* bytes = nullptr;
  DWORD length = 0;
  if (buffer->Lock(0, 0, &bytes, &length, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) == DS_OK) {
    // A buffer raised to DSBSIZE_MIN is longer than the data, so copying the locked length would
    // read past the vector.
    const std::size_t held = std::min<std::size_t>(length, wave.vecData.size());
    if (held > 0) std::memcpy(bytes, wave.vecData.data(), held);
    buffer->Unlock(bytes, length, nullptr, 0);
  }
  FreeWaveData(wave);
  return true;
}

// A duplicate shares the source's sample memory but has its own play position and volume.
bool DuplicateSeBuffer(IDirectSoundBuffer*& duplicate, IDirectSoundBuffer* source) {
  SeModule& m = Module();
  if (!m.pDevice) return true;
  if (m.pDevice->DuplicateSoundBuffer(source, &duplicate) == DS_OK) return true;
  duplicate = nullptr;
  return false;
}

bool CreateSeSlot(cSoundSlot& slot, const std::string& path, int copies, int volume) {
  if (!Module().pDevice) return true;
  // Overwrites the slot without releasing its buffers, so a filled slot must go through
  // ReleaseSeSlot first.
  slot = cSoundSlot();
  if (copies < 0) {
    ErrorLogPrint("%sのメモリ確保失敗！", path.c_str());
    return false;
  }
  // Set before loading, so that after a failure ReleaseSeSlot still frees the copies made and
  // CreateSeSlots does not try the slot again.
  slot.bCreated = true;
  slot.vecBuffers.assign(static_cast<std::size_t>(copies), nullptr);
  if (copies == 0 || !CreateSeBuffer(slot.vecBuffers[0], path)) return false;
  for (int i = 1; i < copies; ++i) {
    if (!DuplicateSeBuffer(slot.vecBuffers[static_cast<std::size_t>(i)], slot.vecBuffers[0])) {
      ErrorLogPrint("%sのメモリ共用バッファの生成失敗！", path.c_str());
      return false;
    }
  }
  slot.nCopies = copies;
  slot.strName = path;
  // A new buffer starts at 0, which is full volume, so 0 needs no call.
  if (volume != 0)
    for (int j = 0; j < copies; ++j) SetSeVolume(slot, j, volume, false);
  return true;
}

int CreateSeSlots(std::vector<cSoundSlot>& slots, const std::vector<cSeSource>& sources, int volumeOverride) {
  SeModule& m = Module();
  m.pSlots = &slots;
  m.pSources = &sources;
  for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
    cSoundSlot& slot = CheckedAt(slots, i);
    if (slot.bCreated) continue;
    // Slots and sources pair up by index, so slot 3 loads source 3.
    const cSeSource& source = CheckedAt(sources, i);
    // An override of 0 means none, and the source's own volume stands.
    const int volume = volumeOverride != 0 ? volumeOverride : source.nVolume;
    // A failed slot does not stop the others, and the function still returns 1.
    CreateSeSlot(slot, source.strFile, source.nCopies, volume);
  }
  return 1;
}

void PlaySe(cSoundSlot& slot, DWORD playFlags) {
  if (!Module().pDevice) return;
  // One lock over the three calls and the copy index: the main thread and the
  // game thread both play.
  AudioLock lock;
  // A slot that failed part-way has copies 0 or a missing buffer: silent.
  if (slot.nNextCopy >= slot.nCopies) slot.nNextCopy = 0;
  IDirectSoundBuffer* buffer = BufferOf(slot, slot.nNextCopy);
  if (!buffer) return;
  // The copy may still be sounding from the last round, and Play alone would let it run on from
  // there. With 3 copies, a fourth quick play cuts off the first.
  buffer->Stop();
  buffer->SetCurrentPosition(0);
  buffer->Play(0, 0, playFlags);
  if (++slot.nNextCopy >= slot.nCopies) slot.nNextCopy = 0;
}

int SetSeVolume(cSoundSlot& slot, int copy, int volume, bool relative) {
  if (!Module().pDevice) return 0;
  IDirectSoundBuffer* buffer = BufferOf(slot, copy);
  if (!buffer) return 0;
  // Volumes are hundredths of a decibel: -500 on a copy at -1000 gives -1500.
  if (relative) volume += GetSeVolume(slot, copy);
  // Full volume is 0, so a sum of 300 becomes 0. Callers also get 0 when there is no device or
  // buffer.
  volume = std::clamp(volume, static_cast<int>(DSBVOLUME_MIN), static_cast<int>(DSBVOLUME_MAX));
  buffer->SetVolume(volume);
  return volume;
}

int GetSeVolume(cSoundSlot& slot, int copy) {
  if (!Module().pDevice) return 0;
  IDirectSoundBuffer* buffer = BufferOf(slot, copy);
  LONG volume = 0;
  if (!buffer || buffer->GetVolume(&volume) != DS_OK) return 0;
  return volume;
}

void SetAllSeVolumes(int volume) {
  std::vector<cSoundSlot>* slots = Module().pSlots;
  if (!slots) return;
  for (int i = 0; i < static_cast<int>(slots->size()); ++i) {
    cSoundSlot& slot = CheckedAt(*slots, i);
    for (int j = 0; j < slot.nCopies; ++j) SetSeVolume(slot, j, volume, false);
  }
}

void PlayCursorSe(int keyWord, int axes, int slotIndex) {
  std::vector<cSoundSlot>* slots = Module().pSlots;
  if (!slots) return;
  cSoundSlot& slot = CheckedAt(*slots, slotIndex);
  // Bit 0 of `axes` admits the lowest two key bits, bit 1 the next two. With `axes` 3 and
  // `keyWord` 5 both tests hold, and the sound is started twice.
  if ((axes & 1) && (keyWord & 3)) PlaySe(slot, 0);
  if ((axes & 2) && (keyWord & 12)) PlaySe(slot, 0);
}

void ReleaseSeSlot(cSoundSlot& slot) {
  if (!Module().pDevice || !slot.bCreated) return;
  // The duplicates go first, then the copy they were made from.
  for (std::size_t i = 1; i < slot.vecBuffers.size(); ++i) ReleaseBuffer(slot.vecBuffers[i]);
  if (!slot.vecBuffers.empty()) ReleaseBuffer(slot.vecBuffers[0]);
  slot.vecBuffers.clear();
  // Makes a second release do nothing and lets CreateSeSlots fill the slot again.
  slot.bCreated = false;
}

void ReleaseDirectSound() {
  SeModule& m = Module();
  if (!m.pDevice) return;
  // Slots and primary buffer are released while the device still exists; ReleaseSeSlot returns
  // early once pDevice is null.
  if (m.pSlots)
    for (int i = 0; i < static_cast<int>(m.pSlots->size()); ++i) ReleaseSeSlot(CheckedAt(*m.pSlots, i));
  ReleaseBuffer(m.pPrimary);
  m.pDevice->Release();
  m.pDevice = nullptr;
}
