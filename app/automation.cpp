/*
 * Turns the command line into test options and carries them out while the program runs.
 * ParseProgramArguments only fills its output; ApplyAutomationOptions then copies the options to
 * g_Automation and installs the input script, the pacing, the frame observer and the answers. From
 * then on a frame the video layer reports passes through ObserveShownFrame to
 * AutomationFrameShown, which writes the matching PNG dumps and hands the pixels to the hash
 * writer. The options must be applied before the first frame is shown, because the hash writer is
 * made once, from the file name held at that moment.
 */
#include "app/automation.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/frame_hash_writer.h"
#include "core/input_state.h"
#include "core/process.h"
#include "platform/input/input_script.h"
#include "platform/video/frame_mailbox.h"
#include "platform/video/png_file.h"
#include "platform/video/vertical_blank.h"
#include "platform/video/video.h"
#include "platform/win/codepage.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "screens/scene_manager.h"

AutomationOptions g_Automation;

namespace {

// from_chars must stop exactly at the end, so "12" passes while "12x", "+5" and an empty text
// fail. "-3" is parsed and stored in out before the range test refuses it, so out means nothing
// after false.
bool ParseCount(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && out >= 0;
}

// N:FILE or N.K:FILE (the K-th showing of frame N).
bool ParseDumpFrame(const std::string& text, DumpFrame& out) {
  // The first colon splits, so a path may hold further ones: "3:C:\a.png" is frame 3 and
  // "C:\a.png". An empty path is refused.
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  out.strPath = text.substr(colon + 1);
  const std::string number = text.substr(0, colon);
  const auto dot = number.find('.');
  if (dot == std::string::npos) return ParseCount(number, out.nFrame);
  // "12.3:a.png" gives frame 12, showing 3. A written showing of 0 is refused, because 0 in the
  // record stands for all showings.
  return ParseCount(number.substr(0, dot), out.nFrame) && ParseCount(number.substr(dot + 1), out.nShowing) &&
         out.nShowing > 0;
}

}  // namespace

bool ParseProgramArguments(int argc, const char* const* argv, ProgramArguments& out, std::string& error) {
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The first argument without a leading -- ends the options: "--fast a.dat --editor" sets bFast
    // and leaves "a.dat --editor" as the command line.
    if (!rest.empty() || arg.rfind("--", 0) != 0) {
      rest.push_back(arg);
      continue;
    }
    // Takes the next argument whatever it looks like, even with a leading --, and advances i so
    // that the loop does not read it again as an option.
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string v;
    AutomationOptions& a = out.automation;
    if (arg == "--fast") {
      a.bFast = true;
    } else if (arg == "--editor") {
      out.bStartedByEditor = true;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      // The comma operator stores the message first and then makes false the returned value.
      if (!ParseCount(v, a.nFrames)) return error = "--frames needs a number, not \"" + v + "\"", false;
    } else if (arg == "--dump-frame") {
      if (!value(v)) return false;
      DumpFrame dump;
      if (!ParseDumpFrame(v, dump)) return error = "--dump-frame needs N:FILE.png, not \"" + v + "\"", false;
      a.vecDumpFrames.push_back(dump);
    } else if (arg == "--input") {
      if (!value(a.strInputScript)) return false;
    } else if (arg == "--hash") {
      if (!value(a.strHashFile)) return false;
    } else if (arg == "--answers") {
      if (!value(a.strAnswersFile)) return false;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  std::string line;
  for (const auto& r : rest) line += (line.empty() ? "" : " ") + r;
  // The command line reaches the game as CP932, like every text inside it.
  out.strCommandLine = Utf8ToCp932OrRaw(line);
  return true;
}

namespace {

// Every frame the back end shows passes here, whichever thread drew it.
void ObserveShownFrame(const std::uint32_t* pixels) { AutomationFrameShown(g_nFrameCount, pixels); }

// The --hash file's writer, made with the file at the first frame shown (a
// new run starts a new file); null before, without --hash or when the file
// cannot be made.
std::atomic<FrameHashWriter*> hashWriter{nullptr};

// The static's initialiser runs on the first call only, so a file that cannot be opened is not
// tried again. It also publishes the pointer in hashWriter for WaitForHashedFrame.
FrameHashWriter* OpenHashWriter() {
  static FrameHashWriter* const writer = [] {
    std::FILE* file = g_Automation.strHashFile.empty() ? nullptr : std::fopen(g_Automation.strHashFile.c_str(), "w");
    FrameHashWriter* made = file ? new FrameHashWriter(file) : nullptr;
    hashWriter = made;
    return made;
  }();
  return writer;
}

// Reads the atomic instead of calling OpenHashWriter, so a wait before the first frame returns at
// once and creates no file.
void WaitForHashedFrame() {
  if (FrameHashWriter* writer = hashWriter.load()) writer->WaitUntilWritten();
}

InputScript inputScript;

// The script's keys reach the window as the devices' keys do.
void PostScriptKey(UINT message, int virtualKey) {
  // The lParam bits of a key message: repeat count 1 in both, and for a release also bit 30 (the
  // key was down before) and bit 31 (it is going up).
  constexpr LPARAM kFirstPress = 1, kRelease = 1 | 1 << 30 | 1u << 31;
  if (const HWND window = g_hWnd.load())
    PostMessageA(window, message, static_cast<WPARAM>(virtualKey), message == WM_KEYDOWN ? kFirstPress : kRelease);
}

// What the frame's poll gave, each time it changes: the keys the script
// names must reach the game thread on the frames it names.
void ReportPolledInput(const cInputState& input) {
  // Both start at 0, so nothing is printed until a first key or button is down; a return to 0 is a
  // change too and is printed.
  static std::uint16_t lastDirs = 0, lastButtons = 0;
  if (input.nDirBits == lastDirs && input.nButtonBits == lastButtons) return;
  lastDirs = input.nDirBits;
  lastButtons = input.nButtonBits;
  std::fprintf(stderr, "lumenfold: input frame %u: directions %u code %d buttons %u\n", g_nFrameCount,
               unsigned{input.nDirBits}, input.nDirCode, unsigned{input.nButtonBits});
}

bool LoadInputScript(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read the input script " + path, false;
  std::ostringstream text;
  text << in.rdbuf();
  std::string reason;
  // Parsed before anything is installed, so a malformed script leaves the input source as it was.
  if (!inputScript.Parse(text.str(), reason)) return error = "input script " + path + " " + reason, false;
  inputScript.SetKeyMessageSink(PostScriptKey);
  InstallInputSource(&inputScript);
  SetInputPollObserver(ReportPolledInput);
  return true;
}

}  // namespace

bool ApplyAutomationOptions(const AutomationOptions& options, std::string& error) {
  // Stored first, since the frame functions read the global and not this argument.
  g_Automation = options;
  if (!options.strInputScript.empty() && !LoadInputScript(options.strInputScript, error)) return false;
  g_SceneManager.bUnpaced = options.bFast;
  g_SceneManager.nFrameLimit = options.nFrames;
  // Only a run that writes frames out looks at them.
  const bool framesLookedAt = !options.strHashFile.empty() || !options.vecDumpFrames.empty();
  VideoSetFrameObserver(framesLookedAt ? ObserveShownFrame : nullptr, WaitForHashedFrame);
  VideoSetVerticalBlankWait(!options.bFast);
  if (options.strAnswersFile.empty()) return true;
  std::ifstream in(options.strAnswersFile);
  if (!in) {
    error = "cannot read the answers file " + options.strAnswersFile;
    return false;
  }
  std::vector<std::string> answers;
  for (std::string line; std::getline(in, line);) {
    // getline takes off only the \n, so the \r of a CRLF file may remain. Empty lines are kept as
    // empty answers, which keeps the later ones in their places.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    answers.push_back(line);
  }
  SetAutomationAnswers(std::move(answers));
  return true;
}

void AutomationFrameShown(std::uint32_t frame, const std::uint32_t* pixels) {
  const AutomationOptions& a = g_Automation;
  // Only the game thread shows frames.
  static std::uint32_t lastFrame = 0;
  static int showing = 0;
  // Counts showings in a row of one frame number: frames 5, 5, 5, 6 give 1, 2, 3, 1, so a dump
  // asked for as 5.2 is taken at the second.
  showing = frame == lastFrame ? showing + 1 : 1;
  lastFrame = frame;
  for (const DumpFrame& d : a.vecDumpFrames) {
    if (static_cast<std::uint32_t>(d.nFrame) != frame || (d.nShowing != 0 && d.nShowing != showing)) continue;
    std::string error;
    // A failed write is reported and the run goes on with the other dumps and the hash.
    if (!WritePng(d.strPath, pixels, kScreenWidth, kScreenHeight, error))
      std::fprintf(stderr, "lumenfold: frame %u not written: %s\n", frame, error.c_str());
  }
  if (FrameHashWriter* writer = OpenHashWriter()) writer->Write(frame, pixels);
}

void AutomationWaitForFrames() { WaitForHashedFrame(); }
