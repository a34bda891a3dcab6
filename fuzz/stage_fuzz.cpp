// Seeds: data/lvl9/*.lvl9_815 old/*/data/lvl9/*.lvl9_815
// Max-len: 262144
#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/stage.h"
#include "fuzz/fuzz_support.h"

// As a play start reads a stage: the trailer test, then the load; what a
// loaded stage is asked first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const char* const path = "data\\lvl9\\Fuzz.lvl9_815";
  if (!fuzz::WriteStageForPlay(input, path, data, size)) return 0;
  auto stage = std::make_unique<cStage>();
  if (stage->Load(path)) {
    stage->SizeFits();
    stage->FindHero();
    cStage snapshot;
    CopySettingsInto(snapshot, *stage);
  }
  return 0;
}
