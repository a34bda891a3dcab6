// Seeds: user_data/story/*.dat
// Max-len: 262144
// A story slot file: loaded as the slot menu's load does, listed as the slot
// list's scan does, then played on.
#include "data/save_data.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/save_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  fuzz::CarryEverything();
  std::string path;
  MakeStorySlotPath(path, 0);
  input.Write(path, data, size);
  std::vector<cSaveSlotInfo> slots(1);
  ScanSaveSlots(slots);
  cSaveData save;
  if (save.LoadStorySlot(0)) fuzz::ExerciseSave(save);
  return 0;
}
