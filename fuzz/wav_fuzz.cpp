// Seeds: se/*.wav
// A sound-effect file: read as a slot's buffer is made, and its samples
// mixed at the output rate as the buffer plays: its first and last frames.
// (The buffer itself holds the file's bytes of the "data" chunk.)
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/audio/pcm_convert.h"
#include "sound/se.h"

namespace {

constexpr const char* kPath = "se\\fuzz.wav";
constexpr int kMixRate = 44100;
constexpr std::size_t kMixFrames = 4096;

void Mix(WAVEDATA& wave) {
  PcmVoice voice(std::make_shared<const PcmSamples>(wave.wfx, std::move(wave.vecData), kMixRate));
  static std::vector<float> out(2 * kMixFrames);
  voice.MixInto(out.data(), kMixFrames, 0.5f);
  const PcmSamples& pcm = *voice.Samples();
  voice.Seek(pcm.SourceFrames() - std::min<std::uint64_t>(pcm.SourceFrames(), 2));
  voice.MixInto(out.data(), kMixFrames, 0.5f);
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
