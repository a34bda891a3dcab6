#include "platform/midi/soundfont_threads.h"

#include <dlfcn.h>

void LoadSoundFontsOnThisThreadOnly() {
  // The runtime comes with FluidSynth, not with the program: looked up, not linked.
  using SetThreads = void (*)(int);
  static const auto setThreads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (setThreads) setThreads(1);
}
