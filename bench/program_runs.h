// The built program run as a child, for the benchmarks that time whole
// runs: one spawn waited for, with its wall time and peak memory, and a
// default game folder the built tool writes.
#pragma once

#include <string>
#include <vector>

// One finished child: wall time from the spawn to its reaping, its peak
// resident memory and how it ended.
struct ChildRun {
  double seconds = 0.0;
  double maxRssMiB = 0.0;
  int exitCode = -1;  // -1 when it did not exit normally or did not start
};

// Runs `args` in `folder` with its output discarded and waits for it.
ChildRun Spawn(std::vector<std::string> args, const std::string& folder);

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& text);

// A default game written by the built tool into a fresh temporary folder
// named after `prefix`, removed with the object. Its System.ini draws with
// Direct3D without the start dialog, which would wait for a player, and
// shows no frame-rate text, whose clock-made numbers would make every frame
// hash differ.
class DefaultGameFolder {
 public:
  explicit DefaultGameFolder(const char* prefix);
  ~DefaultGameFolder();
  DefaultGameFolder(const DefaultGameFolder&) = delete;
  DefaultGameFolder& operator=(const DefaultGameFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const;
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // Switches its System.ini to Direct3D (1) or DirectDraw (0); false when
  // the file has no such line.
  bool UseBackEnd(int direct3D) const;

 private:
  bool SetUpIni() const;

  std::string m_path;
  bool m_error = false;
};
