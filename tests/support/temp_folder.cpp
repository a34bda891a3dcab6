/*
 * Gives tests a scratch folder to work in and helpers to fill and inspect it. ScopedGameFolder
 * switches the current folder of the whole process and restores the earlier one, so overlapping
 * instances must end in reverse order. OutsideFolder derives its path from the game folder's,
 * which makes the two siblings. The free functions read, write and split texts.
 */
#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

ScopedGameFolder::ScopedGameFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumenfold-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  m_previous = std::filesystem::current_path().string();
  std::filesystem::current_path(m_path);
}

ScopedGameFolder::~ScopedGameFolder() {
  std::error_code ec;
  // Steps out before the removal; the error_code forms keep a failure from throwing out of the
  // destructor.
  std::filesystem::current_path(m_previous, ec);
  std::filesystem::remove_all(m_path, ec);
}

OutsideFolder::OutsideFolder(const ScopedGameFolder& game)
    : m_path(game.Path() + "-outside"), m_leaf(std::filesystem::path(m_path).filename().string()) {
  std::filesystem::create_directory(m_path);
}

OutsideFolder::~OutsideFolder() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

// For game folder /tmp/g and name a.bmp the four are ..\g-outside\a.bmp, ../g-outside/a.bmp,
// \tmp\g-outside\a.bmp and C:\tmp\g-outside\a.bmp.
std::vector<std::pair<std::string, std::string>> OutsideFolder::EscapingNames(const std::string& name) const {
  std::string rooted = File(name);
  std::replace(rooted.begin(), rooted.end(), '/', '\\');
  return {{"up and across", "..\\" + m_leaf + "\\" + name},
          {"up and across with slashes", "../" + m_leaf + "/" + name},
          {"rooted", rooted},
          {"rooted on a drive", "C:" + rooted}};
}

std::string RefusedNameLine(const std::string& name) { return "resource outside the game folder refused: " + name; }

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (std::string& line : Lines(text))
    if (line.rfind(prefix, 0) == 0) found.push_back(std::move(line));
  return found;
}

std::map<std::string, std::string> FilesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[std::filesystem::relative(e.path(), folder).string()] = ReadText(e.path().string());
  return files;
}

// Row 2 gives Down on frames 20 and 22, then Z on 40; row 0 gives Z alone. Row 10 is the last
// whose final Down, on frame 38, comes before the choice.
std::string TitleRowKeys(int row) {
  std::string s;
  for (int k = 1; k <= row; ++k) s += std::to_string(18 + 2 * k) + " Down\n";
  return s + "40 Z\n";
}
