// A fresh temporary folder that becomes the current folder for a test's
// lifetime (the game works relative to it), removed afterwards.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class ScopedGameFolder {
 public:
  ScopedGameFolder();
  ~ScopedGameFolder();
  ScopedGameFolder(const ScopedGameFolder&) = delete;
  ScopedGameFolder& operator=(const ScopedGameFolder&) = delete;

  const std::string& Path() const { return m_path; }
  // The Linux path of a file inside the folder.
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
  std::string m_previous;
};

// A folder beside a game folder, so outside it, removed afterwards: where a
// test puts the files that no name in a data file may reach.
class OutsideFolder {
 public:
  explicit OutsideFolder(const ScopedGameFolder& game);
  ~OutsideFolder();
  OutsideFolder(const OutsideFolder&) = delete;
  OutsideFolder& operator=(const OutsideFolder&) = delete;

  // The Linux path of a file in it.
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // {how, name}: the ways a stored name reaches that file from the game
  // folder: up and across with either separator, rooted, rooted on a drive.
  std::vector<std::pair<std::string, std::string>> EscapingNames(const std::string& name) const;

 private:
  std::string m_path;
  std::string m_leaf;
};

// The report line of a stored name refused for leaving the game folder.
std::string RefusedNameLine(const std::string& name);

// Whole-file helpers on Linux paths.
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
// The lines of a text, without their ends.
std::vector<std::string> Lines(const std::string& text);
// Those of them that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);
// Every file under a folder (a Linux path) with its bytes, by relative path.
std::map<std::string, std::string> FilesUnder(const std::string& folder);
// Input-script lines that choose row `row` of the title menu: the cursor
// moves a row every other frame from frame 20 on, the choice on frame 40.
std::string TitleRowKeys(int row);
