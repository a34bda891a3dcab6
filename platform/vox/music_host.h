// What a music library of ours needs of the program: the one audio output.
// The loader hands it over right after loading, before any other call, so a
// library never links the program's mixer itself.
#pragma once

#include "platform/audio/audio_stream.h"

struct MusicHostOutput {
  int (*sampleRate)();  // 0 while no device is open
  void (*addStream)(IAudioStream* stream);
  void (*removeStream)(IAudioStream* stream);
  const char* soundFont;  // General MIDI SoundFont for a synthesiser; null = the system's default
  // A SoundFont loads behind the open, and the program's mixer never waits
  // for it: its music starts once it is in. A test that pulls the output by
  // hand may have a stream's pull wait for it instead.
  bool pullWaitsForSoundFont = false;
  // Test seam: runs on the thread that loads a SoundFont, before the load
  // (false) and once its synthesiser is there or has failed (true).
  void (*soundFontLoad)(bool loaded) = nullptr;
};

// Every music library exports this besides its own entry points; one
// without it has no output and plays in silence.
using MusicBindHostFn = void (*)(const MusicHostOutput* host);
inline constexpr const char* kMusicBindHostExport = "MusicBindHost";

// The program's own output (audio_stream.h), no SoundFont override.
const MusicHostOutput& ProgramMusicHost();
