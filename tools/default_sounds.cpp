/*
 * Synthesises a fixed table of sound effects and writes each as a WAV file, registering it in the
 * game's data. A recipe's shape goes through SynthesiseSound, which computes pitch, wave and gain
 * for one sample at a time; DefaultSoundSamples gives the same samples without touching files.
 * WriteDefaultSounds walks the table in order, and that order fixes the numbers the sounds get in
 * the two lists.
 */
#include "tools/default_sounds.h"

#include <algorithm>
#include <cmath>

#include "data/database.h"
#include "data/system_data.h"
#include "platform/win/file_system.h"
#include "tools/wav_writer.h"

namespace {

constexpr int kRate = kDefaultSoundRate;
// 3 ms to rise from silence and to fall back to it.
constexpr int kRampFrames = kRate * 3 / 1000;
constexpr double kFullScale = 32767;

struct SoundRecipe {
  const char* file;  // under "se\\"
  // The default stages look up "Jump", "Item" and "Extra life" by these names, so a rename has to
  // be made there too.
  const char* name;  // database record name; nullptr for a system sound
  SOUNDSHAPE shape;
};

// System sounds 0..16, then the database sounds 1...
const SoundRecipe kRecipes[] = {
    {"cursor.wav", nullptr, {Wave::kSquare, 880, 880, 40, 1, 0.35}},
    {"decide.wav", nullptr, {Wave::kSquare, 660, 1320, 110, 2, 0.4}},
    {"cancel.wav", nullptr, {Wave::kSquare, 660, 330, 110, 2, 0.4}},
    {"refused.wav", nullptr, {Wave::kSaw, 150, 150, 160, 1, 0.45}},
    {"pause.wav", nullptr, {Wave::kSine, 990, 1320, 140, 2, 0.5}},
    {"saved.wav", nullptr, {Wave::kSine, 523, 1046, 260, 3, 0.5}},
    {"page.wav", nullptr, {Wave::kSquare, 1200, 1600, 60, 1, 0.3}},
    {"hit.wav", nullptr, {Wave::kNoise, 0, 0, 90, 1, 0.5}},
    {"miss.wav", nullptr, {Wave::kSquare, 700, 90, 700, 1, 0.5}},
    {"defeat.wav", nullptr, {Wave::kNoise, 0, 0, 220, 1, 0.45}},
    {"spring.wav", nullptr, {Wave::kSine, 220, 880, 200, 1, 0.55}},
    {"message.wav", nullptr, {Wave::kSine, 1568, 1568, 60, 1, 0.4}},
    {"message_close.wav", nullptr, {Wave::kSine, 1175, 1175, 50, 1, 0.35}},
    {"time_low.wav", nullptr, {Wave::kSquare, 1760, 1760, 90, 1, 0.35}},
    {"stage_end.wav", nullptr, {Wave::kSquare, 392, 1568, 600, 5, 0.4}},
    {"one_up.wav", nullptr, {Wave::kSquare, 660, 1980, 420, 6, 0.35}},
    {"name_entered.wav", nullptr, {Wave::kSine, 784, 1568, 240, 2, 0.5}},
    {"jump.wav", "Jump", {Wave::kSquare, 300, 900, 160, 1, 0.35}},
    {"shot.wav", "Shot", {Wave::kSaw, 1400, 400, 120, 1, 0.3}},
    {"item.wav", "Item", {Wave::kSine, 1046, 2093, 180, 2, 0.45}},
    {"explosion.wav", "Explosion", {Wave::kNoise, 0, 0, 500, 1, 0.6}},
    {"extra_life.wav", "Extra life", {Wave::kSine, 784, 2093, 360, 4, 0.45}},
};
constexpr int kRecipeCount = static_cast<int>(std::size(kRecipes));

// Same bytes on every run: a fixed linear congruential generator, softened
// by a one-pole low-pass.
struct Noise {
  std::uint32_t state = 1;
  double last = 0;
  double Next() {
    state = state * 1103515245u + 12345u;
    // Takes 15 bits of the state, 0 to 32767, and maps them to -1..1. The filter then moves
    // halfway to that value, which keeps the result in the same range.
    const double white = static_cast<double>((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
    last += 0.5 * (white - last);
    return last;
  }
};

double PitchAt(const SOUNDSHAPE& s, double t) {
  // With steps, the pitch holds on even plateaus that include both ends: 523 to 1046 in 3 steps
  // plays 523, 784.5 and 1046. With one step it glides.
  const double along = s.steps > 1 ? std::floor(t * s.steps) / (s.steps - 1) : t;
  return s.startHz + (s.endHz - s.startHz) * std::min(along, 1.0);
}

std::string GamePath(const char* file) { return std::string("se\\") + file; }

}  // namespace

std::vector<std::int16_t> SynthesiseSound(const SOUNDSHAPE& s) {
  // 40 ms gives 882 samples. The product must fit an int, which limits a sound to about 97
  // seconds.
  const int count = kRate * s.ms / 1000;
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(count));
  double phase = 0;
  Noise noise;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / count;
    const double hz = PitchAt(s, t);
    const double v = s.wave == Wave::kNoise ? noise.Next() : BandLimitedWave(s.wave, phase, hz, kRate);
    // Phase is summed in cycles, not computed from time and pitch, so the wave runs on without a
    // jump when the pitch changes.
    phase += hz / kRate;
    phase -= std::floor(phase);
    const double gain = s.level * (s.fades ? 1.0 - t : 1.0) * EdgeRamp(i, count, kRampFrames);
    // Clamped before narrowing, as a larger value would not fit 16 bits.
    out.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v * gain * kFullScale), -32767L, 32767L)));
  }
  return out;
}

int DefaultSoundCount() { return kRecipeCount; }

// The index must be from 0 to DefaultSoundCount() - 1; it is not checked here.
std::vector<std::int16_t> DefaultSoundSamples(int index) { return SynthesiseSound(kRecipes[index].shape); }

bool WriteDefaultSounds(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error) {
  const std::string dir = folder.empty() ? "se" : folder + "\\se";
  if (!CreateDirectoryTree(dir)) return error = "cannot create " + dir, false;
  system.vecSystemSoundFiles.clear();
  // Both lists are replaced, not extended. The blank record 0 makes the first database sound
  // number 1.
  database.vecSounds.assign(1, cSoundDef());
  for (int i = 0; i < kRecipeCount; ++i) {
    const SoundRecipe& r = kRecipes[i];
    const std::string bytes = WavFileBytes16(kRate, SynthesiseSound(r.shape));
    const std::string path = dir + "\\" + r.file;
    // A sound is listed only once its file is written; after a failure the lists hold just the
    // sounds before it.
    if (!WriteFileAtomic(path, bytes.data(), bytes.size())) return error = "cannot write " + path, false;
    if (!r.name) {
      system.vecSystemSoundFiles.push_back(GamePath(r.file));
      continue;
    }
    cSoundDef def;
    def.strName = r.name;
    // The stored path is relative to the game, without `folder`.
    def.strFile = GamePath(r.file);
    database.vecSounds.push_back(def);
  }
  return true;
}
