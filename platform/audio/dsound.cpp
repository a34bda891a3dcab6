/*
 * Plays sound buffers by mixing them into the program's audio output. DirectSoundCreate opens the
 * output and adds a device as an audio stream; the audio thread then calls the device's Render,
 * which has each listed buffer add its next frames. A secondary buffer goes through Lock, writing
 * and Unlock before it has anything to play. The caller's thread and the audio thread share the
 * buffer list and each buffer's state, so the buffer methods hold AudioLock while they touch them.
 */
#include "platform/audio/dsound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_stream.h"
#include "platform/audio/pcm_convert.h"

namespace {

class cDsDevice;

// One buffer. A secondary buffer's samples are shared with its duplicates;
// position, play state and volume are each buffer's own. The device mixes
// every secondary buffer it holds.
class cDsBuffer : public IDirectSoundBuffer {
 public:
  cDsBuffer(cDsDevice* device, DWORD flags, const WAVEFORMATEX& format, DWORD bytes)
      : m_pDevice(device), m_dwFlags(flags), m_Format(format), m_Bytes(bytes, 0) {}
  cDsBuffer(cDsDevice* device, DWORD flags, const WAVEFORMATEX& format, std::shared_ptr<const PcmSamples> samples)
      : m_pDevice(device),
        m_dwFlags(flags),
        m_Format(format),
        m_pVoice(std::make_unique<PcmVoice>(std::move(samples))),
        m_bFilled(true) {}

  HRESULT Lock(DWORD, DWORD, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2, DWORD flags) override;
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
  HRESULT Play(DWORD, DWORD, DWORD flags) override;
  HRESULT Stop() override;
  HRESULT SetCurrentPosition(DWORD bytePosition) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT GetVolume(LONG* volume) override;
  HRESULT SetFormat(const WAVEFORMATEX* format) override;
  ULONG Release() override;

  std::unique_ptr<cDsBuffer> Duplicate() const;
  // Adds this buffer's next `frames` frames into `out` (audio thread, locked).
  void MixInto(float* out, int frames);
  // The caller holds AudioLock. With m_pDevice null, Unlock, Play and SetCurrentPosition refuse,
  // and Release does not call Forget on a device that is gone.
  void Detach() {
    m_pDevice = nullptr;
    m_bPlaying = false;
  }
  bool IsPrimary() const { return (m_dwFlags & DSBCAPS_PRIMARYBUFFER) != 0; }

 private:
  cDsDevice* m_pDevice;
  DWORD m_dwFlags;
  WAVEFORMATEX m_Format;
  std::vector<std::uint8_t> m_Bytes;  // what Lock hands out until Unlock takes it
  // Starts over empty samples rather than null, so mixing, seeking and duplicating need no check
  // before the first Unlock.
  std::unique_ptr<PcmVoice> m_pVoice = std::make_unique<PcmVoice>(std::make_shared<const PcmSamples>());
  bool m_bPlaying = false;
  bool m_bLocked = false;
  bool m_bFilled = false;  // unlocked once: the bytes are the samples now
  LONG m_nVolume = DSBVOLUME_MAX;
  float m_fGain = 1.0f;
};

// Holds plain pointers to its buffers: whoever created a buffer ends it with Release, which also
// takes it off the list.
class cDsDevice : public IDirectSound, public IAudioStream {
 public:
  explicit cDsDevice(int rate) : m_nRate(rate) {}

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) override;
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** duplicate) override;
  ULONG Release() override;
  void Render(float* out, int frames) override {
    for (cDsBuffer* b : m_Buffers) b->MixInto(out, frames);
  }

  int Rate() const { return m_nRate; }
  void Forget(cDsBuffer* buffer) {
    m_Buffers.erase(std::remove(m_Buffers.begin(), m_Buffers.end(), buffer), m_Buffers.end());
  }

 private:
  // Needs AudioLock held, because Render walks m_Buffers. The pointer is listed before release(),
  // so a push_back that throws still leaves the buffer owned and freed.
  IDirectSoundBuffer* Adopt(std::unique_ptr<cDsBuffer> buffer) {
    m_Buffers.push_back(buffer.get());
    return buffer.release();
  }

  int m_nRate;
  DWORD m_dwLevel = 0;
  std::vector<cDsBuffer*> m_Buffers;
};

HRESULT cDsBuffer::Lock(DWORD, DWORD, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2, DWORD flags) {
  AudioLock lock;
  if (IsPrimary() || m_bLocked || !(flags & DSBLOCK_ENTIREBUFFER) || !part1 || !bytes1) return DSERR_INVALIDPARAM;
  // After Unlock the bytes belong to samples that duplicates may be playing, so a buffer can be
  // filled only once.
  if (m_bFilled) return DSERR_INVALIDCALL;
  m_bLocked = true;
  *part1 = m_Bytes.data();
  *bytes1 = static_cast<DWORD>(m_Bytes.size());
  if (part2) *part2 = nullptr;
  if (bytes2) *bytes2 = 0;
  return DS_OK;
}

HRESULT cDsBuffer::Unlock(void* part1, DWORD, void*, DWORD) {
  AudioLock lock;
  if (!m_bLocked || part1 != m_Bytes.data() || !m_pDevice) return DSERR_INVALIDCALL;
  m_bLocked = false;
  m_bFilled = true;
  // A new voice is needed because the resampler is set up for the samples' rate when the voice is
  // built.
  m_pVoice =
      std::make_unique<PcmVoice>(std::make_shared<const PcmSamples>(m_Format, std::move(m_Bytes), m_pDevice->Rate()));
  m_Bytes = {};
  return DS_OK;
}

HRESULT cDsBuffer::Play(DWORD, DWORD, DWORD flags) {
  AudioLock lock;
  // Looping is never asked for: a static buffer plays once.
  if (IsPrimary() || !m_pDevice || flags != 0) return DSERR_INVALIDCALL;
  // The position is left alone: after Stop the sound goes on where it was, and a buffer already
  // playing is not restarted. With no samples yet, the next mix clears the flag.
  m_bPlaying = true;
  return DS_OK;
}

HRESULT cDsBuffer::Stop() {
  AudioLock lock;
  m_bPlaying = false;
  return DS_OK;
}

HRESULT cDsBuffer::SetCurrentPosition(DWORD bytePosition) {
  AudioLock lock;
  if (IsPrimary() || !m_pDevice) return DSERR_INVALIDCALL;
  // Rounds down to a whole frame: byte 10 with 4-byte frames is frame 2. CreateSoundBuffer's
  // format check keeps nBlockAlign above 0 for secondary buffers; a primary's may be 0, hence the
  // test above.
  m_pVoice->Seek(bytePosition / m_Format.nBlockAlign);
  return DS_OK;
}

HRESULT cDsBuffer::SetVolume(LONG volume) {
  AudioLock lock;
  if (!(m_dwFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  m_nVolume = volume;
  m_fGain = DirectSoundGain(volume);
  return DS_OK;
}

HRESULT cDsBuffer::GetVolume(LONG* volume) {
  AudioLock lock;
  if (!(m_dwFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (!volume) return DSERR_INVALIDPARAM;
  *volume = m_nVolume;
  return DS_OK;
}

HRESULT cDsBuffer::SetFormat(const WAVEFORMATEX* format) {
  AudioLock lock;
  if (!IsPrimary()) return DSERR_INVALIDCALL;
  if (!format) return DSERR_INVALIDPARAM;
  m_Format = *format;
  return DS_OK;
}

ULONG cDsBuffer::Release() {
  AudioLock lock;
  // Leaves the list before the delete, under the lock, so Render cannot meet a dead pointer. There
  // is no reference count: the first Release frees the buffer.
  if (m_pDevice) m_pDevice->Forget(this);
  delete this;
  return 0;
}

std::unique_ptr<cDsBuffer> cDsBuffer::Duplicate() const {
  // Only the shared pointer is copied, not the bytes. The new buffer is stopped, at frame 0 and at
  // full volume, even when the source is quieter.
  return std::make_unique<cDsBuffer>(m_pDevice, m_dwFlags, m_Format, m_pVoice->Samples());
}

void cDsBuffer::MixInto(float* out, int frames) {
  if (!m_bPlaying) return;
  m_pVoice->MixInto(out, static_cast<std::size_t>(frames), m_fGain);
  // The last frame has been mixed: stop and rewind, so the next Play starts from the beginning.
  if (m_pVoice->Frame() >= m_pVoice->Samples()->Frames()) {
    m_bPlaying = false;
    m_pVoice->Seek(0);
  }
}

HRESULT cDsDevice::SetCooperativeLevel(HWND, DWORD level) {
  if (level < DSSCL_NORMAL || level > 4) return DSERR_INVALIDPARAM;
  m_dwLevel = level;
  return DS_OK;
}

HRESULT cDsDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void*) {
  if (!desc || !buffer) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (m_dwLevel == 0) return DSERR_INVALIDCALL;
  AudioLock lock;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    *buffer = Adopt(std::make_unique<cDsBuffer>(this, desc->dwFlags, WAVEFORMATEX{}, 0));
    return DS_OK;
  }
  if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
  if (!IsConvertiblePcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  *buffer = Adopt(std::make_unique<cDsBuffer>(this, desc->dwFlags, *desc->lpwfxFormat, desc->dwBufferBytes));
  return DS_OK;
}

HRESULT cDsDevice::DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** duplicate) {
  if (!source || !duplicate) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  AudioLock lock;
  auto* from = static_cast<cDsBuffer*>(source);
  if (from->IsPrimary()) return DSERR_INVALIDCALL;
  *duplicate = Adopt(from->Duplicate());
  return DS_OK;
}

ULONG cDsDevice::Release() {
  // The stream goes first, so no Render runs on the object being deleted. Buffers are detached,
  // not freed: each still needs its own Release.
  AudioRemoveStream(this);
  {
    AudioLock lock;
    for (cDsBuffer* b : m_Buffers) b->Detach();
  }
  delete this;
  return 0;
}

}  // namespace

HRESULT DirectSoundCreate(const void*, IDirectSound** device, void*) {
  if (!device) return DSERR_INVALIDPARAM;
  *device = nullptr;
  // Comes before AudioSampleRate, which is 0 without an open device.
  if (!AudioOpenDevice()) return DSERR_NODRIVER;
  auto* created = new cDsDevice(AudioSampleRate());
  AudioAddStream(created);
  *device = created;
  return DS_OK;
}

float DirectSoundGain(LONG volume) {
  // The formula would still give 0.00001 at -10000; this makes the lowest volume true silence.
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  // 2000 is 100 steps per dB times 20 dB per tenfold amplitude: -2000 gives 0.1, -600 about 0.5.
  // Volumes above 0 count as 0, a gain of 1.
  return static_cast<float>(std::pow(10.0, std::min<LONG>(volume, DSBVOLUME_MAX) / 2000.0));
}
