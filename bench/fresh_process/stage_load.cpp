// A stage's first load in a process of its own, for the stage file
// benchmarks: `lumenfold_stage_load read|load|play STAGE OUT` times the one
// step in a process that has held nothing before and writes the seconds it
// took to OUT. Exits 1 when the step fails.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/read_at_once.h"
#include "data/stage.h"

namespace {

bool Step(const std::string& mode, const char* path) {
  if (mode == "read") {
    std::unique_ptr<char[]> bytes;
    return ReadAtOnce(path, bytes);
  }
  // The stage is left to the exit: freeing it is not the load's time.
  if (mode == "load") return (new cStage)->Load(path);
  if (mode == "play") return LoadStageForPlay(path, false, nullptr);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const auto start = std::chrono::steady_clock::now();
  const bool done = Step(argv[1], argv[2]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!done) return 1;
  std::FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  const bool written = std::fprintf(out, "%.9f\n", seconds) > 0;
  return std::fclose(out) == 0 && written ? 0 : 1;
}
