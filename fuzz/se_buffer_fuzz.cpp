// Seeds: se/*.wav
// A sound-effect file made into its slot as the start-up does: the buffer and
// a duplicate from the real DirectSound stand-in, both played at once through
// the mix (the first second of their sound, in device-sized pulls), one
// restarted half-way, then released.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/audio/audio_device.h"
#include "sound/se.h"

namespace {

constexpr const char* kPath = "se\\fuzz.wav";
constexpr int kCopies = 2;
constexpr int kVolume = -600;
constexpr int kPullFrames = 1024;
constexpr int kPulls = 44;

// The device once per process; the output is closed again, so only this
// target pulls the mix.
void OpenDevice() {
  static const bool once = [] {
    if (!DS_Init(nullptr, 22050, 8, 1)) return false;
    AudioCloseDevice();
    return true;
  }();
  if (!once) std::abort();
}

void Play(cSoundSlot& slot) {
  static std::vector<float> out(2 * kPullFrames);
  for (int i = 0; i < kCopies; ++i) PlaySe(slot, 0);
  for (int i = 0; i < kPulls; ++i) {
    if (i == kPulls / 2) PlaySe(slot, 0);
    AudioMix(out.data(), kPullFrames);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  OpenDevice();
  input.Write(kPath, data, size);
  cSoundSlot slot;
  if (CreateSeSlot(slot, kPath, kCopies, kVolume)) Play(slot);
  ReleaseSeSlot(slot);
  return 0;
}
