// The program: the automation options, then the game's own main.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "app/automation.h"
#include "app/shell.h"
#include "core/process.h"
#include "platform/win/process.h"

int main(int argc, char** argv) {
  // One malloc arena for every thread: the per-thread arenas each kept
  // megabytes of freed pages for a handful of allocations.
  mallopt(M_ARENA_MAX, 1);
  // Large blocks (pictures, frames, the synthesizer's tables) mapped on their
  // own go back as soon as they are freed; glibc's own threshold rises with
  // each one freed and then keeps them in the heap.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Before any thread starts: a termination request becomes an orderly close.
  RouteTerminationToWindow();
  ProgramArguments args;
  std::string error;
  if (!ParseProgramArguments(argc, argv, args, error) || !ApplyAutomationOptions(args.automation, error)) {
    std::fprintf(stderr, "lumenfold: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: lumenfold [--editor] [--frames N] [--fast] [--input FILE] "
                 "[--dump-frame N[.K]:FILE.png] [--hash FILE] [--answers FILE] [STAGE-FILE]\n");
    return 2;
  }
  const int code = WinMain(args.strCommandLine, args.bStartedByEditor ? SW_SHOW : SW_SHOWDEFAULT);
  AutomationWaitForFrames();
  // Worker threads are never killed; one that ignored its quit message may
  // still run, so the globals are not destroyed under it.
  std::fflush(nullptr);
  std::_Exit(code);
}
