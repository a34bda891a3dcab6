#include "tools/default_ogg_music.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/database.h"
#include "data/system_data.h"
#include "platform/vox/ogg_encoder.h"
#include "platform/win/file_system.h"

namespace {

constexpr const char* kFile = "bgm\\Options.ogg";
constexpr int kOptionsSituation = 3;

// A rising and falling phrase in eighth notes at 120 per minute: MIDI note
// numbers, 0 a rest.
constexpr int kPhrase[] = {72, 76, 79, 84, 79, 76, 74, 0};
constexpr double kNoteSeconds = 0.25;

double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

std::string Under(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : folder + "\\" + path;
}

}  // namespace

// A soft bell: a sine with its octave, each note fading out before the next.
std::vector<float> DefaultOggSamples() {
  const int noteFrames = static_cast<int>(kNoteSeconds * kDefaultOggRate);
  std::vector<float> samples;
  for (int note : kPhrase) {
    for (int i = 0; i < noteFrames; ++i) {
      const double t = static_cast<double>(i) / kDefaultOggRate;
      const double envelope = note ? std::exp(-6.0 * t) * std::min(1.0, i / 64.0) : 0.0;
      const double phase = 2.0 * std::numbers::pi * (note ? NoteHz(note) : 0.0) * t;
      samples.push_back(static_cast<float>(0.3 * envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase))));
    }
  }
  return samples;
}

bool WriteDefaultOggMusic(const std::string& folder, cSystemData& system, cDatabase& database,
                          std::string& error) {
  std::string bytes;
  if (!EncodeOggVorbis(DefaultOggSamples(), 1, kDefaultOggRate, 0.3f, bytes)) return error = "cannot encode " + std::string(kFile), false;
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
