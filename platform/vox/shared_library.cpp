#include "platform/vox/shared_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

const MusicHostOutput& ProgramMusicHost() {
  static const MusicHostOutput host{AudioSampleRate, AudioAddStream, AudioRemoveStream, nullptr};
  return host;
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string folder(path, static_cast<std::size_t>(n));
  return folder.substr(0, folder.rfind('/') + 1);
}

bool SharedLibrary::Load(const std::string& folder, const char* fileName, const MusicHostOutput& host) {
  Unload();
  const std::string path = folder + fileName;
  // RTLD_LOCAL: two copies of a library in different folders stay apart.
  // RTLD_NODELETE: what a library pulls in (the synthesiser's sound servers)
  // may leave threads running, so its code stays mapped after unloading.
  m_pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!m_pHandle) return false;
  auto bind = reinterpret_cast<MusicBindHostFn>(Symbol(kMusicBindHostExport));
  if (bind) bind(&host);
  return true;
}

void* SharedLibrary::Symbol(const char* name) const { return m_pHandle ? dlsym(m_pHandle, name) : nullptr; }

int SharedLibrary::Unload() {
  if (!m_pHandle) return 0;
  dlclose(m_pHandle);
  m_pHandle = nullptr;
  return 1;
}
