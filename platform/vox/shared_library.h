// Run-time loading of our own music libraries (the LoadLibrary /
// GetProcAddress / FreeLibrary the music players use), over dlopen.
#pragma once

#include <string>

#include "platform/vox/music_host.h"

// The folder of the running program, ending in '/'. The music libraries live
// next to the program.
std::string ProgramFolder();

// A loaded library; empty when the file is missing or not a library.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { Unload(); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads folder + fileName and binds it to `host` when it exports the
  // binding; false (and nothing loaded) when it cannot be loaded.
  bool Load(const std::string& folder, const char* fileName, const MusicHostOutput& host);
  bool IsLoaded() const { return m_pHandle != nullptr; }
  // The address of an export, null when there is none.
  void* Symbol(const char* name) const;
  // 1 when a library was unloaded, 0 when none was loaded.
  int Unload();

 private:
  void* m_pHandle = nullptr;
};
