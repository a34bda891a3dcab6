// The synthesizer behind the MIDI mapper, and how streams are driven.
// By default the mapper sounds through FluidSynth with a General MIDI
// SoundFont, and each open stream joins the audio output; a test may give
// its own synthesizer and pull a stream on a sample clock of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/midi/midi_out.h"

class IMidiSynth {
 public:
  virtual ~IMidiSynth() = default;
  // Back to the power-on state; every stream open starts from it.
  virtual void Reset() = 0;
  // A channel message: status | data1 << 8 | data2 << 16.
  virtual void ShortMessage(DWORD message) = 0;
  // A system-exclusive message, F0 (or F7) first.
  virtual void LongMessage(const BYTE* bytes, DWORD length) = 0;
  virtual void NotesOff() = 0;
  // Adds `frames` stereo float frames into `out`.
  virtual void Render(float* out, int frames) = 0;
};

struct MidiMapperSetup {
  // The mapper's synthesizer for a sample rate; empty for FluidSynth with
  // `soundFont`. Made on the first open and kept while the rate holds; a
  // SoundFont loads behind the open, and a stream the mixer pulls stays
  // silent, its events held, until it is in (a pulled one waits for it).
  std::function<std::unique_ptr<IMidiSynth>(int sampleRate)> makeSynth;
  std::string soundFont = "/usr/share/sounds/sf2/default-GM.sf2";
  // 0: streams run at the audio output's rate and the mixer pulls them.
  // Otherwise they run at this rate and only MidiStreamPull moves them.
  int pulledRate = 0;
};

// Applies to streams opened afterwards; false while a stream is open.
bool MidiMapperConfigure(const MidiMapperSetup& setup);
// FluidSynth with `soundFont` at `sampleRate`; null when it cannot load.
std::unique_ptr<IMidiSynth> MakeFluidSynth(const std::string& soundFont, int sampleRate);
// True when the file reads as a SoundFont (its header only).
bool IsSoundFont(const std::string& path);

// Plays `frames` frames of a pulled stream into `out` (added), as the mixer would.
void MidiStreamPull(HMIDISTRM stream, float* out, int frames);
// The number of MM_MOM_POSITIONCB messages the stream has posted so far.
unsigned MidiStreamCallbacksPosted(HMIDISTRM stream);
