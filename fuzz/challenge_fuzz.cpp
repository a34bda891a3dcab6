// Seeds: user_data/challenge/Challenge.dat
// Max-len: 262144
// The challenge results, loaded as the title's challenge start does, then
// played on.
#include "data/save_data.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/save_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  fuzz::CarryEverything();
  input.Write(DP_CHALLENGE_RESULTS, data, size);
  cSaveData save;
  if (save.LoadChallenge()) fuzz::ExerciseSave(save);
  return 0;
}
