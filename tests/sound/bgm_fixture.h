// Shared by the music tests: a fake audio output that the test pulls by hand
// (so every rendered sample is known), folders holding chosen copies of the
// built music libraries, and small Ogg and MIDI pieces made on the spot.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vox/music_host.h"
#include "platform/vox/ogg_encoder.h"
#include "platform/vox/shared_library.h"
#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"

// The output the libraries render into: streams are pulled only by Pull.
struct FakeMusicOutput {
  static inline int rate = 44100;
  static inline std::vector<IAudioStream*> streams;

  static int Rate() { return rate; }
  static void Add(IAudioStream* s) { streams.push_back(s); }
  static void Remove(IAudioStream* s) { std::erase(streams, s); }
  // A pull waits for a SoundFont still loading, so every piece sounds from
  // the first pull after it is asked for.
  static const MusicHostOutput& Host() {
    static const MusicHostOutput host{Rate, Add, Remove, nullptr, true};
    return host;
  }
  // The same output with a SoundFont that does not exist.
  static const MusicHostOutput& NoFontHost() {
    static const MusicHostOutput host{Rate, Add, Remove, "/nonexistent/none.sf2", true};
    return host;
  }
  // `frames` stereo frames mixed over a buffer filled with `fill`.
  static std::vector<float> Pull(int frames, float fill = 0.0f) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames), fill);
    for (IAudioStream* s : streams) s->Render(out.data(), frames);
    return out;
  }
};

// The folder the build puts the program and the music libraries in.
inline std::string BuiltLibraryFolder() { return ProgramFolder() + "../"; }

// A folder (inside the test's game folder) holding copies of the named
// built libraries, each under the name the loader looks for.
struct LibraryCopy {
  const char* built;
  const char* as;
};
inline std::string MakeLibraryFolder(const ScopedGameFolder& game, const std::string& name,
                                     std::initializer_list<LibraryCopy> copies) {
  const std::string folder = game.File(name) + "/";
  std::filesystem::create_directories(folder);
  for (const LibraryCopy& c : copies) std::filesystem::copy_file(BuiltLibraryFolder() + c.built, folder + c.as);
  return folder;
}

// A mono piece of `frames` frames at `rate` that never crosses zero, so
// every decoded sample differs from 0 and from the fill of a pull.
inline std::string ToneOgg(int frames, int rate) {
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    samples[static_cast<std::size_t>(i)] = 0.3f + 0.2f * std::sin(0.05f * static_cast<float>(i));
  std::string bytes;
  EncodeOggVorbis(samples, 1, rate, 0.4f, bytes);
  return bytes;
}

// One note of one quarter (480 ticks at the default 120 per minute, so half
// a second), then the end of the track.
inline std::string OneNoteSmf() {
  const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,
                                 0x01, 0xE0, 'M',  'T',  'r',  'k',  0,    0,    0,    13,   0x00, 0x90,
                                 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline bool AnyNonZero(const std::vector<float>& samples) {
  for (float s : samples)
    if (s != 0.0f) return true;
  return false;
}
