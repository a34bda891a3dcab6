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
  // Blocks past 2 MiB (large stage files, the synthesizer's tables) are mapped
  // on their own and go back as soon as they are freed; glibc's own threshold
  // rises with each one freed and then keeps them all in the heap. Up to there
  // (a full-screen picture is 1.2 MB) freed blocks stay in the heap for the
  // next load: a stage's pictures, their decoded bits and their file bytes
  // reuse the pages the last ones left instead of asking for fresh ones.
  mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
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
