// The mapper's default synthesizer: FluidSynth with a General MIDI SoundFont,
// rendered on the audio thread (no FluidSynth audio driver).
#include <fluidsynth.h>

#include <vector>

#include "platform/midi/midi_synth.h"

namespace {

// Owns both FluidSynth handles. m_Mix has no lock of its own, so two threads must not render at
// once; the stream's Render calls in here under the stream's mutex.
class cFluidSynth final : public IMidiSynth {
 public:
  cFluidSynth(fluid_settings_t* settings, fluid_synth_t* synth) : m_lpSettings(settings), m_lpSynth(synth) {}
  ~cFluidSynth() override {
    // The synthesizer goes first because it was built on the settings, which must outlive it.
    delete_fluid_synth(m_lpSynth);
    delete_fluid_settings(m_lpSettings);
  }
  cFluidSynth(const cFluidSynth&) = delete;
  cFluidSynth& operator=(const cFluidSynth&) = delete;

  void Reset() override { fluid_synth_system_reset(m_lpSynth); }

  void ShortMessage(DWORD message) override {
    const int channel = static_cast<int>(message & 0x0F);
    const int d1 = static_cast<int>(message >> 8 & 0x7F);
    const int d2 = static_cast<int>(message >> 16 & 0x7F);
    switch (message & 0xF0) {
      case 0x80: fluid_synth_noteoff(m_lpSynth, channel, d1); break;
      case 0x90: fluid_synth_noteon(m_lpSynth, channel, d1, d2); break;
      case 0xA0: fluid_synth_key_pressure(m_lpSynth, channel, d1, d2); break;
      case 0xB0: fluid_synth_cc(m_lpSynth, channel, d1, d2); break;
      case 0xC0: fluid_synth_program_change(m_lpSynth, channel, d1); break;
      case 0xD0: fluid_synth_channel_pressure(m_lpSynth, channel, d1); break;
      // Two 7-bit halves, the low one first, make a 14-bit bend: 0x00 and 0x40 give 8192, the
      // centre.
      case 0xE0: fluid_synth_pitch_bend(m_lpSynth, channel, d1 | d2 << 7); break;
      default: break;
    }
  }

  void LongMessage(const BYTE* bytes, DWORD length) override {
    // FluidSynth takes the bytes between F0 and the closing F7.
    if (length < 2 || bytes[0] != 0xF0) return;
    // Leaves out F0, and F7 if it is there: the six bytes F0 7E 7F 09 01 F7 give a body of 4, and
    // so do the first five alone.
    const DWORD body = length - 1 - (bytes[length - 1] == 0xF7 ? 1 : 0);
    fluid_synth_sysex(m_lpSynth, reinterpret_cast<const char*>(bytes + 1), static_cast<int>(body), nullptr, nullptr,
                      nullptr, 0);
  }

  void NotesOff() override { fluid_synth_all_notes_off(m_lpSynth, -1); }

  void Render(float* out, int frames) override {
    if (m_Mix.size() < static_cast<std::size_t>(2 * frames)) m_Mix.resize(static_cast<std::size_t>(2 * frames));
    // Left and right go to the same buffer, starting at 0 and 1 with a step of 2, which
    // interleaves them. FluidSynth overwrites its target, so the sound is rendered aside and then
    // added to what the caller already has in out.
    fluid_synth_write_float(m_lpSynth, frames, m_Mix.data(), 0, 2, m_Mix.data(), 1, 2);
    for (int i = 0; i < 2 * frames; ++i) out[i] += m_Mix[static_cast<std::size_t>(i)];
  }

 private:
  fluid_settings_t* m_lpSettings;
  fluid_synth_t* m_lpSynth;
  std::vector<float> m_Mix;
};

}  // namespace

std::unique_ptr<IMidiSynth> MakeFluidSynth(const std::string& soundFont, int sampleRate) {
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return nullptr;
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  // Only the samples of the instruments a piece selects are read into memory,
  // not the whole SoundFont's.
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) {
    delete_fluid_settings(settings);
    return nullptr;
  }
  // Takes ownership before the SoundFont is loaded, so a failed load frees the synthesizer and
  // settings through the destructor.
  auto made = std::make_unique<cFluidSynth>(settings, synth);
  if (fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) return nullptr;
  return made;
}

// LoadSynth asks this before it starts a load, so a wrong file is turned down without building a
// synthesizer.
bool IsSoundFont(const std::string& path) { return fluid_is_soundfont(path.c_str()) != 0; }
