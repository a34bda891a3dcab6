// Seeds: se/*.wav
// A sound-effect file: read as a slot's buffer is made, and its samples
// mixed at the output rate as the buffer plays: its first and last frames.
// (The buffer itself has the stated size, the file's bytes and then zeros.)
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/audio/pcm_convert.h"
#include "sound/se.h"

namespace {

constexpr const char* kPath = "se\\fuzz.wav";
constexpr int kMixRate = 44100;
constexpr std::size_t kMixFrames = 4096;

void Mix(const WAVEDATA& wave) {
  const StereoPcm pcm(wave.wfx, wave.vecData, kMixRate);
  static std::vector<float> out(2 * kMixFrames);
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(pcm.Frames(), kMixFrames));
  pcm.MixInto(out.data(), 0, count, 0.5f);
  pcm.MixInto(out.data(), pcm.Frames() - count, count, 0.5f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  input.Write(kPath, data, size);
  WAVEDATA wave;
  if (!LoadWaveFile(kPath, wave)) return 0;
  // The reader keeps no more than the file holds, whatever size it states.
  if (wave.dwSize == 0 || wave.vecData.size() > size) std::abort();
  if (IsConvertiblePcm(wave.wfx)) Mix(wave);
  FreeWaveData(wave);
  return 0;
}
