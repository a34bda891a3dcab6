// Seeds: user_data/rec9/*
// A replay file: loaded as the replay dialog does, played through, and
// rebuilt from memory as a restart of its playback does.
#include "data/replay.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* kPath = "user_data\\rec9\\fuzz.rec9_815";
// A run may last 2^31 frames; playback beyond this says nothing more.
constexpr int kMaxFrames = 1 << 16;

void PlayThrough(cReplay& replay) {
  tReplayWords words{};
  for (int frame = 0; frame < kMaxFrames && replay.Play(words) == 0; ++frame) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  input.Write(kPath, data, size);
  cReplay replay;
  cStage stage;
  cStage snapshot;
  cSaveData progress;
  if (LoadReplayFile(replay, kPath, stage, snapshot, progress)) {
    PlayThrough(replay);
    RebuildReplayFromMemory(replay, stage, progress);
    PlayThrough(replay);
  }
  // The kept copy would outlive the input.
  g_ReplayPlayback = ReplayPlayback{};
  return 0;
}
