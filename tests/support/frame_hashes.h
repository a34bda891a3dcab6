// What the end-to-end runs read back from the program: the frame hashes of
// --hash, dumped frames, and a default game folder whose pictures repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/game_folder.h"
#include "tests/support/temp_folder.h"

struct Frame {
  static constexpr int kWidth = 640;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }
};

// A run's frame hashes, Hash(n) of frame n (the first is 1).
struct Hashes {
  std::string file;
  std::vector<std::string> lines;

  // From the text of a --hash file.
  static Hashes FromFile(std::string text) {
    Hashes h;
    h.file = std::move(text);
    for (const std::string& line : Lines(h.file)) h.lines.push_back(line.substr(line.find(' ') + 1));
    return h;
  }
  int Count() const { return static_cast<int>(lines.size()); }
  const std::string& Hash(int frame) const { return lines.at(static_cast<std::size_t>(frame - 1)); }
  // Whether frames first..last all show one picture.
  bool Still(int first, int last) const {
    for (int n = first + 1; n <= last; ++n)
      if (Hash(n) != Hash(first)) return false;
    return true;
  }
  // First and last frame of the stretch of equal pictures around `frame`.
  std::pair<int, int> Stretch(int frame) const {
    int first = frame, last = frame;
    while (first > 1 && Hash(first - 1) == Hash(frame)) --first;
    while (last < Count() && Hash(last + 1) == Hash(frame)) ++last;
    return {first, last};
  }
};

// The default game, whose frame-rate display is off: its numbers come from
// the clock and would make every hash differ between runs. False with the
// reason.
inline bool MakeRepeatableGameFolder(const ScopedGameFolder& folder, std::string& error) {
  if (!MakeGameFolder(folder, error)) return false;
  const std::string ini = ReadText(folder.File("System.ini"));
  if (ini.find("ShowFps=0\n") != std::string::npos) return true;
  error = "System.ini has no ShowFps=0: " + ini;
  return false;
}
