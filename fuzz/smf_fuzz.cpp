// Seeds: bgm/*.mid
// A Standard MIDI File: converted as the MIDI player loads it, the image
// converted again (it must come back unchanged), and played through a
// silent synthesizer on a sample clock of its own, buffer refills included.
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/midi/midi_synth.h"
#include "sound/midi_stream.h"

namespace {

constexpr const char* kPath = "bgm\\fuzz.mid";
constexpr int kRate = 44100;
constexpr int kPullFrames = 1 << 14;
constexpr int kPulls = 256;

class SilentSynth final : public IMidiSynth {
 public:
  void Reset() override {}
  void ShortMessage(DWORD) override {}
  void LongMessage(const BYTE* bytes, DWORD length) override {
    // Touches every byte handed over, so a message past its buffer shows.
    unsigned sum = 0;
    for (DWORD i = 0; i < length; ++i) sum += bytes[i];
    m_nSum += sum;
  }
  void NotesOff() override {}
  void Render(float*, int) override {}

 private:
  unsigned m_nSum = 0;
};

void UseSilentSynth() {
  static const bool once = [] {
    MidiMapperSetup setup;
    setup.pulledRate = kRate;
    setup.makeSynth = [](int) { return std::unique_ptr<IMidiSynth>(new SilentSynth); };
    return MidiMapperConfigure(setup);
  }();
  if (!once) std::abort();
}

void Play(cMidiStream& song) {
  static std::vector<float> out(2 * kPullFrames);
  song.Restart(0);
  for (int i = 0; i < kPulls && song.State() == cMidiStream::kPlaying; ++i) {
    MidiStreamPull(song.Stream(), out.data(), kPullFrames);
    // Every refill the pull asked for is done before the next pull.
    song.WaitForCallbacks(MidiStreamCallbacksPosted(song.Stream()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input;
  UseSilentSynth();
  input.Write(kPath, data, size);
  cMidiStream song(kPath);
  if (!song.HasImage()) return 0;
  if (cMidiFile::Check(kPath, song.Image()) != song.Image()) std::abort();
  if (song.Stream()) Play(song);
  return 0;
}
