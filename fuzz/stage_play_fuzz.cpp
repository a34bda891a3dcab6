// Seeds: data/lvl9/*.lvl9_815 old/*/data/lvl9/*.lvl9_815
// Max-len: 262144
// A stage played: read as a play start reads it, built into a world of its
// own with the real flow engine, and stepped headless for a few hundred
// frames while the hero walks one way and the other, jumping and firing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/stage.h"
#include "flow/flow_engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/stage_records.h"
#include "world/world.h"
#include "world/world_step.h"

namespace {

constexpr int kFrames = 300;

PlayerInput KeysOf(int frame) {
  PlayerInput keys;
  keys.nDirBits = (frame / 50) % 2 ? PlayerInput::kLeft : PlayerInput::kRight;
  keys.nButtonBits = static_cast<std::uint16_t>((frame % 40 < 10 ? 1 : 0) | (frame % 7 == 0 ? 2 : 0));
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  const char* const path = "data\\lvl9\\Fuzz.lvl9_815";
  if (!fuzz::WriteStageForPlay(input, path, data, size)) return 0;
  auto records = std::make_unique<StageRecords>();
  if (!records->stage.Load(path)) return 0;
  auto world = std::make_unique<World>(records->Sources());
  WorldScope scope(*world);
  records->Install(world->m_Sources);
  FlowEngine engine(*world, FlowSwitches{});
  world->SetStage(0, 1);
  if (world->MapCells.empty() || world->Players.empty()) return 0;
  for (int frame = 0; frame < kFrames; ++frame)
    if (StepFrame(*world, KeysOf(frame)) == kStepStageEnd) break;
  return 0;
}
