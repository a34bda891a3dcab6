// The Vox library as the Ogg player calls it. On Linux the library file is
// "Vox.so" in the program's folder (in place of "Vox.dll" on the system's
// search path): the one export "CreateVox" makes a player object, which is
// then used only through its operation table below.
#pragma once

#include <cstdint>

inline constexpr const char* kVoxLibraryFile = "Vox.so";
inline constexpr const char* kVoxCreateExport = "CreateVox";
inline constexpr std::int32_t kVoxLoopEndless = 0x7FFFFFFF;

// The table's slots in order; the program and the library are built by the
// same compiler, so the virtual table is the shared layout. Slots 6, 8 and 9
// are never called. No virtual destructor: slot 10 destroys.
class IVoxObject {
 public:
  virtual std::uint8_t Open(const char* path) = 0;  // non-zero: open (a Linux path)
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void SetLoop(std::int32_t count) = 0;  // kVoxLoopEndless, or the repeats after the first pass
  virtual void Unused6() = 0;
  virtual void SetVolume(float gain) = 0;  // 1.0 = full
  virtual void Unused8() = 0;
  virtual void Unused9() = 0;
  virtual void Destroy() = 0;

 protected:
  ~IVoxObject() = default;
};

using CreateVoxFn = IVoxObject* (*)();
