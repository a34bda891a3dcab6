#include "tools/default_ogg_music.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "data/database.h"
#include "data/system_data.h"
#include "platform/vox/ogg_encoder.h"
#include "platform/win/file_system.h"
#include "tools/tone_synth.h"

namespace {

constexpr const char* kFile = "bgm\\Options.ogg";
constexpr int kOptionsSituation = 3;

constexpr int kRate = kDefaultOggRate;
// Eighth notes at 120 a minute, eight a bar.
constexpr int kEighthFrames = kRate / 4;
constexpr int kBarEighths = 8;
constexpr int kAttackFrames = kRate * 5 / 1000;
constexpr int kPadAttackFrames = kRate * 60 / 1000;
constexpr double kPeak = 0.8;

struct NOTE {
  int key;  // MIDI note number; 0 a rest
  int eighths;
};

// Twelve bars over C, A minor, F and G, three times: a bell tune, a soft
// pad and a plucked bass.
// clang-format off
constexpr NOTE kTune[] = {
    {72, 2}, {76, 2}, {79, 2}, {76, 2}, {81, 3}, {79, 1}, {76, 2}, {72, 2},
    {77, 2}, {81, 2}, {84, 2}, {81, 2}, {79, 4}, {74, 2}, {0, 2},
    {76, 1}, {79, 1}, {84, 2}, {83, 2}, {84, 2}, {81, 2}, {76, 2}, {72, 4},
    {74, 2}, {77, 2}, {81, 2}, {77, 2}, {79, 2}, {83, 2}, {86, 4},
    {84, 2}, {79, 2}, {76, 2}, {79, 2}, {81, 2}, {84, 2}, {88, 4},
    {86, 2}, {84, 2}, {81, 2}, {77, 2}, {79, 6}, {74, 2},
};
// clang-format on
constexpr int kChords[][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
constexpr int kBars = 12;

double NoteHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

std::string Under(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : folder + "\\" + path;
}

struct Voice {
  Wave wave;
  double level;
  double decay;  // per second; 0 holds
  int attack;    // frames of its rise, and of its fall at the note's end
};

// One note added from frame `at`; what passes the piece's end goes on at its
// start, so the loop is played as if the piece went on.
void AddNote(std::vector<double>& piece, int at, int frames, double hz, const Voice& v) {
  const std::size_t n = piece.size();
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double gain = v.level * std::exp(-v.decay * t) * EdgeRamp(i, frames, v.attack);
    piece[(static_cast<std::size_t>(at) + static_cast<std::size_t>(i)) % n] +=
        gain * BandLimitedWave(v.wave, phase, hz, kRate);
    phase += hz / kRate;
    phase -= std::floor(phase);
  }
}

void AddTune(std::vector<double>& piece) {
  const Voice bell{Wave::kSine, 0.45, 3.0, kAttackFrames};
  const Voice octave{Wave::kSine, 0.12, 5.0, kAttackFrames};
  int at = 0;
  for (const NOTE& n : kTune) {
    const int frames = n.eighths * kEighthFrames;
    if (n.key) {
      // Rings a little past its length, over the next note's start.
      AddNote(piece, at, frames + kEighthFrames, NoteHz(n.key), bell);
      AddNote(piece, at, frames + kEighthFrames, 2 * NoteHz(n.key), octave);
    }
    at += frames;
  }
}

void AddHarmony(std::vector<double>& piece) {
  const Voice pad{Wave::kSaw, 0.035, 0.0, kPadAttackFrames};
  const Voice bass{Wave::kSine, 0.3, 2.5, kAttackFrames};
  constexpr int bar = kBarEighths * kEighthFrames;
  for (int b = 0; b < kBars; ++b) {
    const int(&chord)[3] = kChords[b % std::size(kChords)];
    for (const int key : chord) AddNote(piece, b * bar, bar + kPadAttackFrames, NoteHz(key), pad);
    for (int half = 0; half < 2; ++half)
      AddNote(piece, b * bar + half * bar / 2, bar / 2, NoteHz(chord[0] - 12 + 7 * half), bass);
  }
}

}  // namespace

std::vector<float> DefaultOggSamples() {
  int eighths = 0;
  for (const NOTE& n : kTune) eighths += n.eighths;
  std::vector<double> piece(static_cast<std::size_t>(eighths) * kEighthFrames, 0.0);
  AddTune(piece);
  AddHarmony(piece);
  double peak = 0;
  for (const double s : piece) peak = std::max(peak, std::abs(s));
  std::vector<float> samples;
  samples.reserve(piece.size());
  for (const double s : piece) samples.push_back(static_cast<float>(s * kPeak / peak));
  return samples;
}

bool WriteDefaultOggMusic(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error) {
  std::string bytes;
  if (!EncodeOggVorbis(DefaultOggSamples(), 1, kDefaultOggRate, 0.3f, bytes))
    return error = "cannot encode " + std::string(kFile), false;
  const std::string path = Under(folder, kFile);
  if (!CreateDirectoryTree(Under(folder, "bgm")) || !WriteFileAtomic(path, bytes.data(), bytes.size()))
    return error = "cannot write " + path, false;
  cBgmDef piece;
  piece.strName = "Options";
  piece.strFile = kFile;
  piece.nVolume = 100;
  database.vecBgms.push_back(piece);
  std::int32_t& options = system.vecSituationBgm.at(kOptionsSituation);
  if (options == 0) options = static_cast<std::int32_t>(database.vecBgms.size() - 1);
  return true;
}
