// The default game's sound effects, synthesised here: the 17 system sounds
// and a few database sounds as 16-bit mono 22050 Hz WAV files under "se\\".
// Tones are sums of their harmonics below the file's Nyquist frequency, so
// none folds back as an alias; every sound rises from and falls back to
// silence through short ramps, so none clicks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tone_synth.h"

class cDatabase;
class cSystemData;

inline constexpr int kDefaultSoundRate = 22050;

// A tone that glides (or steps, with `steps` > 1) from one pitch to another,
// fading out linearly over its length when `fades`.
struct SOUNDSHAPE {
  Wave wave;
  double startHz;
  double endHz;
  int ms;
  int steps;
  double level;  // 0..1
  bool fades = true;
};
std::vector<std::int16_t> SynthesiseSound(const SOUNDSHAPE& shape);

// One synthesised sound's samples (its table row by index; system sounds
// first, then the database sounds).
std::vector<std::int16_t> DefaultSoundSamples(int index);
int DefaultSoundCount();

// Writes the files and names them in the system data's system sound list and
// in the database's sound records (record 0 stays "none").
bool WriteDefaultSounds(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error);
