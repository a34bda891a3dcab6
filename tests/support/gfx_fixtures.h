// Starting a graphics back end in a test, and bitmap files to load.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

struct TestBackEnd {
  bool bDirect3D = true;
  int nBpp = 32;
  int nWindowMode = 1;  // DirectDraw at 8 and 16 bits needs 0 (full screen)
};

// Releases a back end still running, resets the surface tables and the
// platform's test switches, then DDInit with a window handle of its own;
// false when the start failed.
bool StartTestBackEnd(const TestBackEnd& mode);
// The window handle the test starts use.
HWND TestBackEndWindow();
// DDReleaseAll, then the tables and switches back to their start values.
void StopTestBackEnd();

// The usual modes of the table tests: D3D 16/32 in a window, DD 8/16 full
// screen and 32 in a window.
std::vector<TestBackEnd> AllTestBackEnds();
std::string DescribeBackEnd(const TestBackEnd& mode);
// Test names and failure messages show the mode by name.
inline void PrintTo(const TestBackEnd& mode, std::ostream* os) { *os << DescribeBackEnd(mode); }

// An 8-bit image of w x h with the colour table `colors` (0x00RRGGBB each)
// and the indexes row by row from the top.
DIBSECTION_DATA MakeIndexedImage(int w, int h, const std::vector<std::uint32_t>& colors,
                                 const std::vector<std::uint8_t>& indexes);
// A 24-bit image of w x h from 0x00RRGGBB pixels row by row from the top.
DIBSECTION_DATA MakeRgbImage(int w, int h, const std::vector<std::uint32_t>& pixels);
// Writes the image as a BMP at a game path ("bmp\\x.bmp") of the current
// folder, creating the folders on the way.
void WriteTestBitmap(const std::string& gamePath, const DIBSECTION_DATA& image);
// A palette image as the game expects it: 16 x 24, 8-bit; the top-left pixel
// uses entry `transparent`, rows 8..23 hold entry e at (e % 16, 8 + e / 16).
DIBSECTION_DATA MakePaletteImage(const std::vector<std::uint32_t>& colors, int transparent);
