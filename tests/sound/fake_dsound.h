// A DirectSound that records every call as a line, for the order and the
// arguments the sound effects use; any step can be made to fail. Header only,
// so the test programs of several folders share it.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/dsound.h"
#include "sound/se.h"

// Stands in for the DirectSound device by handing out heap objects that write their calls to one
// shared log. InstallFakeDirectSound clears that log and registers CreateFake, which makes the
// device; the device in turn makes the buffers. A test sets failAt after installing, since
// installing resets it, then runs the code under test and reads lines in call order.
struct FakeDsLog {
  std::vector<std::string> lines;
  std::string failAt;  // "create", "cooperate", "primary", "secondary", "duplicate"
  // Numbers secondary and duplicated buffers in one series: two created and one duplicated are b0,
  // b1 and b2. The primary and failed calls use no number.
  int nBuffers = 0;
  WAVEFORMATEX primaryFormat;
};

// The log the fake device writes to; cleared by InstallFakeDirectSound.
inline FakeDsLog& FakeDs() {
  static FakeDsLog log;
  return log;
}

namespace fake_dsound_detail {

// Release deletes the object at once with no reference count, so each buffer takes exactly one
// Release.
class FakeBuffer : public IDirectSoundBuffer {
 public:
  explicit FakeBuffer(std::string name) : m_name(std::move(name)) {}
  // Offers the same 16 bytes whatever offset and size are asked for, and leaves the second part's
  // outputs untouched. Writes no line.
  HRESULT Lock(DWORD, DWORD, void** part1, DWORD* bytes1, void**, DWORD*, DWORD) override {
    *part1 = m_bytes;
    *bytes1 = sizeof m_bytes;
    return DS_OK;
  }
  HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DS_OK; }
  HRESULT Play(DWORD, DWORD, DWORD flags) override { return Log("Play " + std::to_string(flags)); }
  HRESULT Stop() override { return Log("Stop"); }
  HRESULT SetCurrentPosition(DWORD at) override { return Log("SetCurrentPosition " + std::to_string(at)); }
  HRESULT SetVolume(LONG volume) override {
    m_volume = volume;
    return Log("SetVolume " + std::to_string(volume));
  }
  HRESULT GetVolume(LONG* volume) override {
    *volume = m_volume;
    return DS_OK;
  }
  HRESULT SetFormat(const WAVEFORMATEX* format) override {
    FakeDs().primaryFormat = *format;
    return Log("SetFormat");
  }
  ULONG Release() override {
    // Logged before the delete, because the line needs m_name.
    Log("Release");
    delete this;
    return 0;
  }

 private:
  HRESULT Log(const std::string& what) {
    FakeDs().lines.push_back(m_name + " " + what);
    return DS_OK;
  }
  std::string m_name;
  std::uint8_t m_bytes[16] = {};
  LONG m_volume = 0;
};

class FakeDevice : public IDirectSound {
 public:
  HRESULT SetCooperativeLevel(HWND, DWORD level) override {
    FakeDs().lines.push_back("device SetCooperativeLevel " + std::to_string(level));
    return FakeDs().failAt == "cooperate" ? DSERR_GENERIC : DS_OK;
  }
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void*) override {
    const bool primary = desc->dwFlags & DSBCAPS_PRIMARYBUFFER;
    // Recorded before the failure check, so a refused call still leaves its line.
    FakeDs().lines.push_back("device CreateSoundBuffer " + std::to_string(desc->dwFlags) + " " +
                             std::to_string(desc->dwBufferBytes));
    if (FakeDs().failAt == (primary ? "primary" : "secondary")) return DSERR_GENERIC;
    *buffer = new FakeBuffer(primary ? "primary" : "b" + std::to_string(FakeDs().nBuffers++));
    return DS_OK;
  }
  // Writes no line of its own; the copy shows up only through its later calls, and starts at
  // volume 0 rather than at the source's level.
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer*, IDirectSoundBuffer** duplicate) override {
    if (FakeDs().failAt == "duplicate") return DSERR_GENERIC;
    *duplicate = new FakeBuffer("b" + std::to_string(FakeDs().nBuffers++));
    return DS_OK;
  }
  ULONG Release() override {
    FakeDs().lines.push_back("device Release");
    delete this;
    return 0;
  }
};

// On failure the call is still logged and *device is left as it was.
inline HRESULT CreateFake(const void*, IDirectSound** device, void*) {
  FakeDs().lines.push_back("DirectSoundCreate");
  if (FakeDs().failAt == "create") return DSERR_NODRIVER;
  *device = new FakeDevice;
  return DS_OK;
}

}  // namespace fake_dsound_detail

inline void InstallFakeDirectSound() {
  FakeDs() = FakeDsLog();
  SetDirectSoundCreate(fake_dsound_detail::CreateFake);
}

inline void RemoveFakeDirectSound() { SetDirectSoundCreate(nullptr); }
