// "System.ini": the start-up settings a player may edit by hand. The key
// names and defaults come from the system data's key records; a record's
// position in that list decides which member its key sets. Read once at
// start-up, never written.
#pragma once

#include <string>
#include <vector>

#include "data/sys_option_entry.h"

struct cSystemIni {
  int Direct3D = 0;    // 0 DirectDraw, 1 Direct3D, 2 ask at start
  int WindowMode = 0;  // 0 full screen; 2 makes the Direct3D window sizable
  int Bpp = 0;         // colour depth, 0 automatic
  int VSync = 0;       // 0 off, 1 on, 2 automatic
  int D3D_FontCache = 0;
  int DD_FontCache = 0;
  int DD_VideoStretch = 0;
  int ShowFps = 0;  // 0 none, 2 small text, others boxed text
  int English = 0;
  std::string FreeStage;  // stage file for a test play, at most 259 bytes

  bool operator==(const cSystemIni&) const = default;
};

extern cSystemIni g_SystemIni;

constexpr int kSystemIniKeyCount = 10;
constexpr std::size_t kFreeStageMax = 259;

// Members 0..7 from the records' defaults, FreeStage from record 8's text,
// English always 0.
void SetSystemIniDefaults(cSystemIni& values, const std::vector<cSysOptionEntry>& keys);

// 1 when the file was read up to its end marker (an "Exit" line, a NUL byte)
// or the segment limit; 0 when it cannot be opened or ends while a key is
// being collected. Values read before a failure stay in `values`.
int ReadSystemIni(const char* fileName, cSystemIni& values, const std::vector<cSysOptionEntry>& keys);
