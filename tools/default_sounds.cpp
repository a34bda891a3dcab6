#include "tools/default_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/database.h"
#include "data/system_data.h"
#include "platform/win/file_system.h"
#include "tools/wav_writer.h"

namespace {

constexpr int kRate = 22050;

enum Wave { kSquare, kSine, kNoise };

// A tone that glides (or steps, with `steps` > 1) from one pitch to another
// and fades out linearly.
struct SoundRecipe {
  const char* file;  // under "se\\"
  const char* name;  // database record name; nullptr for a system sound
  Wave wave;
  double startHz;
  double endHz;
  int ms;
  int steps;
  double level;  // 0..1
};

// System sounds 0..16, then the database sounds 1...
const SoundRecipe kRecipes[] = {
    {"cursor.wav", nullptr, kSquare, 880, 880, 40, 1, 0.35},
    {"decide.wav", nullptr, kSquare, 660, 1320, 110, 2, 0.4},
    {"cancel.wav", nullptr, kSquare, 660, 330, 110, 2, 0.4},
    {"refused.wav", nullptr, kSquare, 150, 150, 160, 1, 0.45},
    {"pause.wav", nullptr, kSine, 990, 1320, 140, 2, 0.5},
    {"saved.wav", nullptr, kSine, 523, 1046, 260, 3, 0.5},
    {"page.wav", nullptr, kSquare, 1200, 1600, 60, 1, 0.3},
    {"hit.wav", nullptr, kNoise, 0, 0, 90, 1, 0.5},
    {"miss.wav", nullptr, kSquare, 700, 90, 700, 1, 0.5},
    {"defeat.wav", nullptr, kNoise, 0, 0, 220, 1, 0.45},
    {"spring.wav", nullptr, kSine, 220, 880, 200, 1, 0.55},
    {"message.wav", nullptr, kSine, 1568, 1568, 60, 1, 0.4},
    {"message_close.wav", nullptr, kSine, 1175, 1175, 50, 1, 0.35},
    {"time_low.wav", nullptr, kSquare, 1760, 1760, 90, 1, 0.35},
    {"stage_end.wav", nullptr, kSquare, 392, 1568, 600, 5, 0.4},
    {"one_up.wav", nullptr, kSquare, 660, 1980, 420, 6, 0.35},
    {"name_entered.wav", nullptr, kSine, 784, 1568, 240, 2, 0.5},
    {"jump.wav", "ジャンプ", kSquare, 300, 900, 160, 1, 0.35},
    {"shot.wav", "ショット", kSquare, 1400, 400, 120, 1, 0.3},
    {"item.wav", "アイテム", kSine, 1046, 2093, 180, 2, 0.45},
    {"explosion.wav", "爆発", kNoise, 0, 0, 500, 1, 0.6},
};
constexpr int kRecipeCount = static_cast<int>(std::size(kRecipes));

// Same bytes on every run: a fixed linear congruential generator.
double NoiseAt(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return static_cast<double>((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
}

std::vector<std::uint8_t> Synthesise(const SoundRecipe& r) {
  const int count = kRate * r.ms / 1000;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(count));
  double phase = 0;
  std::uint32_t noise = 1;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / count;
    const double along = r.steps > 1 ? std::floor(t * r.steps) / (r.steps - 1) : t;
    const double hz = r.startHz + (r.endHz - r.startHz) * std::min(along, 1.0);
    phase += hz / kRate;
    phase -= std::floor(phase);
    const double v = r.wave == kSquare ? (phase < 0.5 ? 1.0 : -1.0)
                     : r.wave == kSine ? std::sin(2 * std::numbers::pi * phase)
                                       : NoiseAt(noise);
    const double sample = v * r.level * (1.0 - t);
    out.push_back(static_cast<std::uint8_t>(std::clamp(128 + static_cast<int>(std::lround(sample * 127)), 1, 255)));
  }
  return out;
}

std::string GamePath(const char* file) { return std::string("se\\") + file; }

}  // namespace

int DefaultSoundCount() { return kRecipeCount; }

std::vector<std::uint8_t> DefaultSoundSamples(int index) { return Synthesise(kRecipes[index]); }

bool WriteDefaultSounds(const std::string& folder, cSystemData& system, cDatabase& database, std::string& error) {
  const std::string dir = folder.empty() ? "se" : folder + "\\se";
  if (!CreateDirectoryTree(dir)) return error = "cannot create " + dir, false;
  system.vecSystemSoundFiles.clear();
  database.vecSounds.assign(1, cSoundDef());
  for (int i = 0; i < kRecipeCount; ++i) {
    const SoundRecipe& r = kRecipes[i];
    const std::string bytes = WavFileBytes8(kRate, Synthesise(r));
    const std::string path = dir + "\\" + r.file;
    if (!WriteFileAtomic(path, bytes.data(), bytes.size())) return error = "cannot write " + path, false;
    if (!r.name) {
      system.vecSystemSoundFiles.push_back(GamePath(r.file));
      continue;
    }
    cSoundDef def;
    def.strName = r.name;
    def.strFile = GamePath(r.file);
    database.vecSounds.push_back(def);
  }
  return true;
}
