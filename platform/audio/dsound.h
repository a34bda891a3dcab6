// The part of DirectSound the sound effects use, mixed in float on the one
// audio output: a device with its cooperative level, a primary buffer whose
// format is kept but not applied (the mix is float stereo), static secondary
// buffers filled once through Lock/Unlock, whose bytes become at Unlock the
// samples that every copy converts to the mix format as it plays,
// duplicates that share those samples, and per-buffer play once, stop,
// rewind and volume. Every buffer operation takes the audio lock.
#pragma once

#include "platform/win/wintypes.h"

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;

constexpr WORD WAVE_FORMAT_PCM = 1;

// The file's and the buffer's sample format, field for field.
struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};

struct DSBUFFERDESC {
  DWORD dwSize = sizeof(DSBUFFERDESC);
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;
  DWORD dwReserved = 0;
  const WAVEFORMATEX* lpwfxFormat = nullptr;
};

class IDirectSound;

class IDirectSoundBuffer {
 public:
  virtual ~IDirectSoundBuffer() = default;
  // Only DSBLOCK_ENTIREBUFFER of a secondary buffer not yet unlocked: the
  // whole byte block in the first region, none in the second.
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                       DWORD flags) = 0;
  // The written bytes become the samples every copy plays (moved, not copied).
  virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT SetCurrentPosition(DWORD bytePosition) = 0;
  // 1/100 dB, DSBVOLUME_MIN (silence) .. DSBVOLUME_MAX; needs CTRLVOLUME.
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT GetVolume(LONG* volume) = 0;
  // The primary buffer's output format (kept, not applied).
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
  virtual ULONG Release() = 0;
};

class IDirectSound {
 public:
  virtual ~IDirectSound() = default;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
  // A primary buffer (size 0, no format) or a static secondary one of
  // DSBSIZE_MIN .. DSBSIZE_MAX bytes of 8-bit unsigned or 16-bit signed PCM
  // at up to DSBFREQUENCY_MAX frames a second; other formats are
  // DSERR_BADFORMAT.
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) = 0;
  // Shares the source's samples; own position, play state and volume.
  virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** duplicate) = 0;
  // Buffers still alive fall silent and their calls fail.
  virtual ULONG Release() = 0;
};

// The default device: opens the audio output when it is not open yet;
// DSERR_NODRIVER when there is no sound device.
HRESULT DirectSoundCreate(const void* guid, IDirectSound** device, void* outer);

// The linear gain of a volume in 1/100 dB: 10^(v/2000), 0 at DSBVOLUME_MIN.
float DirectSoundGain(LONG volume);
