/*
 * Starts a private X server as a child process, runs command-line tools against it and decodes
 * their output. The constructor forks Xvfb and learns its display number through a pipe; the
 * destructor ends it. Window queries, key input and screenshots all go through Run, which forks a
 * tool with DISPLAY set and collects its standard output. Geometry and Windows parse the text
 * xdotool prints, while ReadXwd turns the bytes of xwd into pixels. Ok() has to be true before the
 * other calls are of use, since they need m_name.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/support/program_env.h"

namespace {

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  // Each byte passes through unsigned char first, because a signed char of 0x80 or more would
  // spread ones over the higher bytes. The bytes 00 00 04 00 give 1024.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The XWD header's words, in file order.
enum XwdWord {
  kHeaderSize,
  kVersion,
  kFormat,
  kDepth,
  kWidth,
  kHeight,
  kXOffset,
  kByteOrder,
  kBitmapUnit,
  kBitOrder,
  kBitmapPad,
  kBitsPerPixel,
  kBytesPerLine,
  kVisualClass,
  kRedMask,
  kGreenMask,
  kBlueMask,
  kBitsPerRgb,
  kColormapEntries,
  kColourCount,
  kWordCount
};
constexpr int kZPixmap = 2;
constexpr std::size_t kColourEntryBytes = 12;

std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  // Ends at end of file, which comes once every write end of the pipe is closed, or at a read
  // error; the bytes got so far are returned either way.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

}  // namespace

// All refusals come before the first write to out, so a false result leaves the caller's picture
// as it was.
bool ReadXwd(const std::string& bytes, Screenshot& out, std::string& error) {
  if (bytes.size() < kWordCount * 4) return error = "XWD file too short", false;
  std::uint32_t w[kWordCount];
  for (int i = 0; i < kWordCount; ++i) w[i] = BigEndian32(bytes, static_cast<std::size_t>(i) * 4);
  if (w[kFormat] != kZPixmap || (w[kBitsPerPixel] != 32 && w[kBitsPerPixel] != 24))
    return error = "XWD image is not a 24- or 32-bit ZPixmap", false;
  // The pixels follow the header and the colour table: a header size of 101 with 256 colours puts
  // them at 101 + 256 * 12 = 3173.
  const std::size_t start = w[kHeaderSize] + static_cast<std::size_t>(w[kColourCount]) * kColourEntryBytes;
  const std::size_t rowBytes = w[kBytesPerLine];
  if (bytes.size() < start + rowBytes * w[kHeight]) return error = "XWD pixels cut short", false;
  const std::size_t pixelBytes = w[kBitsPerPixel] / 8;
  const bool littleEndian = w[kByteOrder] == 0;
  out.width = static_cast<int>(w[kWidth]);
  out.height = static_cast<int>(w[kHeight]);
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Rows advance by the stated bytes per line, not width times pixel size, as rows may be
      // padded.
      const std::size_t at = start + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * pixelBytes;
      std::uint32_t v = 0;
      for (std::size_t b = 0; b < pixelBytes; ++b) {
        const std::uint32_t byte = static_cast<unsigned char>(bytes[at + b]);
        // Little-endian bytes 33 22 11 00 become 0x00112233; big-endian 24-bit bytes 11 22 33 are
        // shifted by 16, 8 and 0 to the same value.
        v |= littleEndian ? byte << (8 * b) : byte << (8 * (pixelBytes - 1 - b));
      }
      // The masks drop the unused byte of a 32-bit pixel, so colours compare equal whatever it
      // holds.
      out.pixels[static_cast<std::size_t>(y) * out.width + x] = v & (w[kRedMask] | w[kGreenMask] | w[kBlueMask]);
    }
  return true;
}

XvfbDisplay::XvfbDisplay(int width, int height) {
  int ready[2];
  if (pipe(ready) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and ending the child closes the pipe.
    _exit(127);
  }
  // The parent's own write end must go first, or ReadAll would never see the end of the pipe.
  close(ready[1]);
  // The server writes its display number once it accepts clients; a server
  // that could not start closes the pipe without a word.
  const std::string number = ReadAll(ready[0]);
  close(ready[0]);
  if (pid < 0) return;
  if (number.empty() || number[0] < '0' || number[0] > '9') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return;
  }
  // Set only on success, so after any earlier return Ok() is false and the destructor has nothing
  // to stop.
  m_pid = pid;
  m_name = ":" + number.substr(0, number.find('\n'));
}

XvfbDisplay::~XvfbDisplay() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
}

std::vector<std::pair<std::string, std::string>> XvfbDisplay::ProgramEnv() const {
  return {{"DISPLAY", m_name}, {"SDL_VIDEODRIVER", "x11"}};
}

// Returns -1 when the pipe, fork or wait fails or a signal ended the tool, and 127 when the tool
// could not be executed. Other values are the tool's own exit code.
int XvfbDisplay::Run(const std::vector<std::string>& argv, std::string* out) const {
  int output[2];
  if (pipe(output) != 0) return -1;
  std::vector<std::string> env = ProgramEnvironment("/tmp", {{"DISPLAY", m_name}});
  std::vector<char*> envp = Pointers(env);
  std::vector<std::string> args = argv;
  std::vector<char*> argp = Pointers(args);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(output[1], 1);
    close(output[0]);
    close(output[1]);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  close(output[1]);
  // Reading comes before waiting: a 1024 x 768 screenshot is about 3 MB, more than a pipe holds,
  // so a tool waited for first would block on its write forever.
  const std::string text = ReadAll(output[0]);
  close(output[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// A failed search gives an empty list, the same as no match.
std::vector<unsigned long> Windows(const XvfbDisplay& display, const std::string& how, const std::string& pattern) {
  std::string out;
  std::vector<unsigned long> ids;
  if (display.Run({"xdotool", "search", "--onlyvisible", how, pattern}, &out) != 0) return ids;
  std::istringstream lines(out);
  for (unsigned long id = 0; lines >> id;) ids.push_back(id);
  return ids;
}

unsigned long FirstWindow(const XvfbDisplay& display, const std::string& how, const std::string& pattern) {
  const std::vector<unsigned long> ids = Windows(display, how, pattern);
  return ids.empty() ? 0 : ids.front();
}

// The values of a `getwindowgeometry --shell` answer.
bool Geometry(const XvfbDisplay& display, unsigned long window, const char* first, const char* second, int& a, int& b) {
  std::string out;
  if (display.Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}, &out) != 0) return false;
  bool haveA = false, haveB = false;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    // A line "WIDTH=640" sets 640. Either number may already be written when the result is false,
    // so callers should use them only on true.
    if (key == first) a = std::stoi(line.substr(eq + 1)), haveA = true;
    if (key == second) b = std::stoi(line.substr(eq + 1)), haveB = true;
  }
  return haveA && haveB;
}

}  // namespace

unsigned long XvfbDisplay::FindWindow(const std::string& name) const { return FirstWindow(*this, "--name", name); }

unsigned long XvfbDisplay::FindProgramWindow() const { return FirstWindow(*this, "--class", "lumenfold"); }

unsigned long XvfbDisplay::FindDialogWindow() const {
  for (const unsigned long id : Windows(*this, "--class", "lumenfold")) {
    int width = 0, height = 0;
    // A window whose size cannot be read, perhaps closed since the search, is passed over.
    if (WindowSize(id, width, height) && (width != 640 || height != 480)) return id;
  }
  return 0;
}

bool XvfbDisplay::WindowPosition(unsigned long window, int& x, int& y) const {
  return Geometry(*this, window, "X", "Y", x, y);
}

bool XvfbDisplay::WindowSize(unsigned long window, int& width, int& height) const {
  return Geometry(*this, window, "WIDTH", "HEIGHT", width, height);
}

bool XvfbDisplay::Focus(unsigned long window) const {
  // With --sync xdotool returns only after the focus has changed, so keys sent next reach this
  // window.
  return Run({"xdotool", "windowfocus", "--sync", std::to_string(window)}) == 0;
}

bool XvfbDisplay::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "40"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return Run(argv) == 0;
}

// The text is one argument and no shell sees it, so spaces and quotes arrive unchanged.
bool XvfbDisplay::Type(const std::string& text) const { return Run({"xdotool", "type", "--delay", "40", text}) == 0; }

bool XvfbDisplay::Shot(Screenshot& out, std::string& error) const {
  std::string bytes;
  if (Run({"xwd", "-root", "-silent"}, &bytes) != 0) return error = "xwd failed", false;
  return ReadXwd(bytes, out, error);
}
