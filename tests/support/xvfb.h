// A virtual X display for the tests that drive the program's real windows:
// an Xvfb server of its own (a free display number), key presses and window
// queries through xdotool, and screenshots of the whole screen through xwd.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows from the top
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads an XWD image (the 24- and 32-bit TrueColor ZPixmap form xwd writes);
// false with a reason.
bool ReadXwd(const std::string& bytes, Screenshot& out, std::string& error);

class XvfbDisplay {
 public:
  // Starts the server; Ok() tells whether it runs (no Xvfb installed: not).
  XvfbDisplay(int width = 1024, int height = 768);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool Ok() const { return m_pid > 0; }
  const std::string& Name() const { return m_name; }  // ":N"
  // What a started program needs to show its windows here.
  std::vector<std::pair<std::string, std::string>> ProgramEnv() const;

  // Runs a tool on this display; its exit code and standard output.
  int Run(const std::vector<std::string>& argv, std::string* out = nullptr) const;
  // The first visible window whose name holds `name` (UTF-8, a regular
  // expression); 0 when none.
  unsigned long FindWindow(const std::string& name) const;
  // The first visible window of the program's window class.
  unsigned long FindProgramWindow() const;
  // The first visible window of the program that is not 640 x 480: a dialog
  // while the main window stands behind it (or is not shown yet).
  unsigned long FindDialogWindow() const;
  // The window's top-left corner on the screen; false when it is gone.
  bool WindowPosition(unsigned long window, int& x, int& y) const;
  bool WindowSize(unsigned long window, int& width, int& height) const;
  // Gives the window the keyboard focus (there is no window manager).
  bool Focus(unsigned long window) const;
  // Keys by their X names ("Return", "Tab", "space", "Down", "a").
  bool Keys(const std::vector<std::string>& keys) const;
  bool Type(const std::string& text) const;
  bool Shot(Screenshot& out, std::string& error) const;

 private:
  pid_t m_pid = -1;
  std::string m_name;
};
