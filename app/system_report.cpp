/*
 * Gathers facts about the machine and formats them as one text block for the report log. Processor
 * data comes from CPUID where it exists and from /proc/cpuinfo otherwise, and the clock is found
 * by comparing the time-stamp counter with the performance counter. The block is built either
 * directly or by a task begun early, whose future is kept between the start and the finish call.
 * Those two calls test and use the future without a lock, so both belong on one thread.
 */
#include "app/system_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <future>
#include <vector>

#include "core/format.h"
#include "core/log.h"
#include "core/numeric.h"
#include "platform/win/file_system.h"
#include "platform/win/thread.h"
#include "platform/win/time.h"

namespace {

constexpr double kBytesPerMB = 1048576.0;
// A few short counts, of which the middle one is taken: one disturbed
// reading (the thread preempted between two counter reads) cannot move the
// estimate, and the start waits tens of milliseconds, not a second.
constexpr DWORD kClockSampleMs = 10;
constexpr int kClockSamples = 3;

constexpr DWORD kExtendedBase = 0x80000000u;
constexpr DWORD kExtendedFlags = 0x80000001u;
constexpr DWORD kExtendedBrandFirst = 0x80000002u;
constexpr DWORD kExtendedBrandLast = 0x80000004u;

// Feature flags: EDX bits of leaf 1 or of the first extended leaf.
struct FeatureBit {
  bool extended;
  int bit;
  // A pointer to member, so that one loop can set flags that are separate fields of CpuInfo.
  int CpuInfo::*flag;
};
constexpr FeatureBit kFeatureBits[] = {
    {false, 23, &CpuInfo::bMMX},  {false, 25, &CpuInfo::bSSE},     {false, 26, &CpuInfo::bSSE2},
    {true, 31, &CpuInfo::b3DNow}, {true, 30, &CpuInfo::b3DNowExt},
};

template <std::size_t N>
void CopyText(char (&dest)[N], std::string_view text) {
  // A text of N or more characters is cut to N - 1 to leave room for the terminator: with N = 256,
  // a text of 300 keeps its first 255.
  const std::size_t n = text.size() < N ? text.size() : N - 1;
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

void ReadCpuidParts(CpuInfo& info) {
  CpuidRegisters leaf0, leaf1, extended, extendedFlags;
  Cpuid(0, leaf0);
  if (leaf0.eax >= 1) {
    char vendor[13] = {};
    // The vendor's twelve letters lie in EBX, EDX, ECX, which is not the order of the registers;
    // the thirteenth byte stays 0 and ends the text.
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    CopyText(info.szVendor, vendor);
    Cpuid(1, leaf1);
  }
  // EAX of this leaf is the highest extended leaf the processor knows. The later ones are read
  // only after a comparison with it.
  Cpuid(kExtendedBase, extended);
  if (extended.eax >= kExtendedFlags) Cpuid(kExtendedFlags, extendedFlags);
  if (extended.eax >= kExtendedBrandLast) {
    char brand[49] = {};
    for (DWORD leaf = kExtendedBrandFirst; leaf <= kExtendedBrandLast; ++leaf) {
      CpuidRegisters r;
      Cpuid(leaf, r);
      const DWORD words[4] = {r.eax, r.ebx, r.ecx, r.edx};
      // Each leaf holds 16 characters: leaf 0x80000003 goes to offset 16, and the last one ends at
      // 48, so the final byte remains the terminator.
      std::memcpy(brand + (leaf - kExtendedBrandFirst) * 16, words, 16);
    }
    CopyText(info.szBrand, brand);
  }
  for (const FeatureBit& f : kFeatureBits) {
    const DWORD edx = f.extended ? extendedFlags.edx : leaf1.edx;
    info.*f.flag = (edx >> f.bit) & 1;
  }
}

// Machines without CPUID describe the processor in /proc/cpuinfo.
void ReadCpuInfoParts(CpuInfo& info) {
  CopyText(info.szVendor, ReadCpuInfoField("vendor_id"));
  CopyText(info.szBrand, ReadCpuInfoField("model name"));
}

double ClockFromCpuInfo() {
  const std::string mhz = ReadCpuInfoField("cpu MHz");
  double value = 0.0;
  // from_chars ignores the locale, so the point is read as the decimal sign everywhere: "2400.000"
  // gives 2400 and then 2400000000 Hz. An empty field is an error and gives 0.
  const auto [rest, error] = std::from_chars(mhz.data(), mhz.data() + mhz.size(), value);
  (void)rest;
  return error == std::errc{} && value > 0.0 ? value * 1000000.0 : 0.0;
}

}  // namespace

double CpuClockFromReadings(const ClockReadings& r) {
  // With q1 = 0, q2 = 10, q3 = 100020 and 10000000 ticks a second, this is 100010 - 10 = 100000
  // ticks or 0.01 s; 30000000 time stamps in that span make 3 GHz.
  const std::int64_t elapsed = (r.q3 - r.q2) - (r.q2 - r.q1);
  if (elapsed <= 0 || r.frequency <= 0) return 0.0;
  const double seconds = static_cast<double>(elapsed) / static_cast<double>(r.frequency);
  return static_cast<double>(r.t1 - r.t0) / seconds;
}

double CpuClockFromSamples(std::span<const ClockReadings> samples) {
  if (samples.empty()) return 0.0;
  std::vector<double> hz;
  hz.reserve(samples.size());
  for (const ClockReadings& r : samples) hz.push_back(CpuClockFromReadings(r));
  const auto middle = hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2);
  // Only the middle position needs to be right, so a full sort is not needed. Clocks of 2.9, 5.0
  // and 3.0 GHz give index 1, which is 3.0.
  std::nth_element(hz.begin(), middle, hz.end());
  return *middle;
}

ClockReadings ReadClockOver(DWORD waitMs) {
  ClockReadings r{};
  QueryPerformanceFrequency(&r.frequency);
  // Ticks per millisecond times the wait: 10000000 / 1000 * 10 = 100000 ticks. The division comes
  // first and drops any fraction.
  const std::int64_t waitTicks = r.frequency / 1000 * static_cast<std::int64_t>(waitMs);
  QueryPerformanceCounter(&r.q1);
  QueryPerformanceCounter(&r.q2);
  // Taken directly after q2, as the closing stamp is taken directly after q3, so both counters
  // span the same wait.
  r.t0 = ReadTimeStampCounter();
  // Short sleeps instead of spinning: both counters run on meanwhile. The
  // last counter read is the one right before the closing time stamp.
  do {
    Sleep(1);
    QueryPerformanceCounter(&r.q3);
  } while (r.q3 - r.q2 < waitTicks);
  r.t1 = ReadTimeStampCounter();
  return r;
}

double MeasureCpuClock() {
  if (!HasTimeStampCounter()) return ClockFromCpuInfo();
  std::array<ClockReadings, kClockSamples> samples;
  for (ClockReadings& r : samples) r = ReadClockOver(kClockSampleMs);
  return CpuClockFromSamples(samples);
}

void GetCpuInfo(CpuInfo* info) {
  if (!info) return;
  *info = CpuInfo{};
  if (HasCpuid()) {
    ReadCpuidParts(*info);
  } else {
    ReadCpuInfoParts(*info);
  }
  info->dClockHz = MeasureCpuClock();
}

int GetWindowsVersionName(std::string& text, int& major, int& minor) {
  text.clear();
  major = 0;
  minor = 0;
  OSVERSIONINFOA version;
  if (!GetVersionExA(&version)) return 0;
  // The name is the system's own; the version numbers are the layer's answer.
  text = StrFormat("%s %s PID %d Build %d", GetSystemReleaseName().c_str(), version.szCSDVersion,
                   static_cast<int>(version.dwPlatformId), static_cast<int>(version.dwBuildNumber));
  major = static_cast<int>(version.dwMajorVersion);
  minor = static_cast<int>(version.dwMinorVersion);
  return 1;
}

bool IsWindowsVersionAtLeast(int major, int minor) {
  std::string text;
  int systemMajor = 0, systemMinor = 0;
  GetWindowsVersionName(text, systemMajor, systemMinor);
  // The minor version matters only when the majors are equal: for 5.1, version 6.0 passes and 5.0
  // does not. A failed query reads as 0.0 and so fails for each positive major.
  return systemMajor > major || (systemMajor == major && systemMinor >= minor);
}

void GetMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  // The structure's size has to be filled in before the call.
  status->dwLength = sizeof(MEMORYSTATUS);
  GlobalMemoryStatus(status);
}

std::uint64_t GetDiskFreeBytes(std::string_view folder) {
  std::uint64_t freeToCaller = 0;
  // The real figure: the old 2 GB cap is not kept.
  return GetDiskFreeSpaceExA(folder, &freeToCaller, nullptr, nullptr) ? freeToCaller : 0;
}

std::string FormatSystemReport(std::string_view osText, const CpuInfo& cpu, const MEMORYSTATUS& memory,
                               std::uint64_t diskFree) {
  std::string out;
  // The view need not end in a NUL, so its length is passed along with the pointer.
  out += StrFormat("OS : %.*s\n", static_cast<int>(osText.size()), osText.data());
  out += StrFormat("CPU : %s %s %d\n", cpu.szVendor, cpu.szBrand, DoubleToInt32(cpu.dClockHz * 0.000001));
  out += StrFormat("Mem Total : %.3fMB\n", static_cast<double>(memory.dwTotalPhys) / kBytesPerMB);
  out += StrFormat("Mem Free : %3.fMB\n", static_cast<double>(memory.dwAvailPhys) / kBytesPerMB);
  out += StrFormat("Vir Total : %.3fMB\n", static_cast<double>(memory.dwTotalVirtual) / kBytesPerMB);
  out += StrFormat("Vir Free : %3.fMB\n", static_cast<double>(memory.dwAvailVirtual) / kBytesPerMB);
  out += StrFormat("HD Free : %3.fMB\n", static_cast<double>(diskFree) / kBytesPerMB);
  return out;
}

namespace {

// Slow, because GetCpuInfo measures the clock; it touches only local data, so it can run on either
// thread.
std::string SystemReportBlock() {
  std::string osText;
  int major = 0, minor = 0;
  GetWindowsVersionName(osText, major, minor);
  CpuInfo cpu;
  GetCpuInfo(&cpu);
  MEMORYSTATUS memory;
  GetMemoryStatus(&memory);
  return FormatSystemReport(osText, cpu, memory, GetDiskFreeBytes(""));
}

std::future<int>& ReportBesideTheStart() {
  // A valid future means a block was begun and not yet collected. If it is never collected, its
  // destructor waits for the task at program exit.
  static std::future<int> report;
  return report;
}

}  // namespace

int WriteSystemReport() {
  if (ReportPath().empty()) return 0;
  // Appended only now, in one piece: other threads may have logged while the
  // clock was measured.
  return ReportAppendBlock(SystemReportBlock());
}

void StartSystemReport() {
  std::future<int>& report = ReportBesideTheStart();
  if (ReportPath().empty() || report.valid()) return;
  // The hold must be in place before the task starts, since the task itself ends it; the other way
  // round the release could come first.
  ReportHold();
  report = std::async(std::launch::async, [] { return ReportReleaseHeld(SystemReportBlock()); });
}

int FinishSystemReport() {
  std::future<int>& report = ReportBesideTheStart();
  // get() leaves the future invalid, so a further call would write a new block instead of waiting.
  return report.valid() ? report.get() : WriteSystemReport();
}
