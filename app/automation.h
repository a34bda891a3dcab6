// Options that let tests drive and observe the real program. None of them
// changes what the game does.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A frame to write as PNG. A held game shows one frame number many times:
// nShowing picks one of them (from 1); 0 writes each, so the last stays.
struct DumpFrame {
  int nFrame = 0;
  int nShowing = 0;
  std::string strPath;
  bool operator==(const DumpFrame&) const = default;
};

struct AutomationOptions {
  int nFrames = -1;            // show this many frames, then close through WM_CLOSE (-1: no end)
  bool bFast = false;          // no frame pacing
  std::string strInputScript;  // the keys and joysticks per frame, in place of the devices
  std::vector<DumpFrame> vecDumpFrames;
  std::string strHashFile;
  std::string strAnswersFile;
};

struct ProgramArguments {
  AutomationOptions automation;
  bool bStartedByEditor = false;  // --editor: started for a test play
  std::string strCommandLine;     // what is left: the optional stage-file path (CP932)
};

// False with a message for an unknown option or a missing or bad value.
bool ParseProgramArguments(int argc, const char* const* argv, ProgramArguments& out, std::string& error);
// Installs what the options ask for before the program starts: the input
// script (false naming its first malformed line), the answers, the pacing
// and the frame count (the scene manager stops drawing at it).
bool ApplyAutomationOptions(const AutomationOptions& options, std::string& error);

// Called by the game thread with every finished frame (numbered from 1):
// writes the asked-for dumps, and hands the frame to the hash writer, which
// reads it until the next frame is shown or AutomationWaitForFrames returns.
void AutomationFrameShown(std::uint32_t frame, const std::uint32_t* pixels);
// Returns once every shown frame's hash is written out: before the exit.
void AutomationWaitForFrames();

extern AutomationOptions g_Automation;
