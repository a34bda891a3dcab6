// The machine block of the report log ("OS", "CPU", memory, disk) and the
// machine queries behind it, with the system version test used at start-up
// and by the file dialogs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/win/system_info.h"

// Filled by GetCpuInfo; parts the processor does not report stay empty or 0.
struct CpuInfo {
  char szBrand[256];   // extended leaves 2 to 4
  char szVendor[256];  // leaf 0: EBX, EDX, ECX
  int bMMX;
  int bSSE;
  int bSSE2;
  int b3DNow;
  int b3DNowExt;
  double dClockHz;
};

// Appends the machine block to the report file; 0 when it cannot be opened.
// Takes a few tens of milliseconds: the processor clock is measured.
int WriteSystemReport();
// Gathers the machine block on a thread of its own while the start goes on:
// the report holds what is written meanwhile, and the block comes first.
void StartSystemReport();
// Waits for the block StartSystemReport began (or writes it now when none
// was begun); its WriteSystemReport result.
int FinishSystemReport();

// The version text "<name> <detail> PID <platform> Build <build>" and the
// major and minor version; 0 (text empty, versions 0) when the query fails.
int GetWindowsVersionName(std::string& text, int& major, int& minor);
// True when the system's version is major.minor or later.
bool IsWindowsVersionAtLeast(int major, int minor);

// Vendor, brand and feature flags, then the measured clock.
void GetCpuInfo(CpuInfo* info);
// The processor clock in Hz: the middle of three counts of the time-stamp
// counter, each over at least 10 ms; from /proc/cpuinfo where there is no
// time-stamp counter (0 when that says nothing).
double MeasureCpuClock();
void GetMemoryStatus(MEMORYSTATUS* status);
// Bytes free to the caller on the drive of `folder` (a game path; empty = the
// current folder); 0 when it cannot be queried.
std::uint64_t GetDiskFreeBytes(std::string_view folder);

// The pieces of the above, open for tests.

// Counter readings of one clock measurement: q1, q2 back to back before the
// wait and q3 after it (performance counter, `frequency` ticks a second), t0
// and t1 the time-stamp counter before and after.
struct ClockReadings {
  std::int64_t q1;
  std::int64_t q2;
  std::int64_t q3;
  std::int64_t frequency;
  std::uint64_t t0;
  std::uint64_t t1;
};
// Time-stamp ticks per second, with the cost of one counter read removed from
// the elapsed time; 0 when no time elapsed.
double CpuClockFromReadings(const ClockReadings& r);
// The middle of the counts' clocks (of an even number the upper middle one);
// 0 for none.
double CpuClockFromSamples(std::span<const ClockReadings> samples);
// One count: the readings around a wait of at least `waitMs` milliseconds of
// performance-counter time.
ClockReadings ReadClockOver(DWORD waitMs);
// The lines of the machine block, each ending in a line feed.
std::string FormatSystemReport(std::string_view osText, const CpuInfo& cpu, const MEMORYSTATUS& memory,
                               std::uint64_t diskFree);
