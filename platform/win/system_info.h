// The machine queries behind the system report: system version, processor,
// memory and disk, answered from what Linux offers (uname, CPUID,
// /proc/meminfo, /proc/self/status, statvfs). Texts come back as CP932 bytes
// like every text of the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

// System version.

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  char szCSDVersion[128] = {};
};

// There is no Windows version here: the layer answers as a Windows 7 level
// system (NT platform, major 6, minor 1, build 0), the level the game's
// version tests take for a current system. szCSDVersion carries uname's
// version string. FALSE when the size field is not set to the record's size.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// uname's system name and release ("Linux 6.1.0-18-amd64"); empty when uname
// fails.
std::string GetSystemReleaseName();

// Processor.

struct CpuidRegisters {
  DWORD eax = 0;
  DWORD ebx = 0;
  DWORD ecx = 0;
  DWORD edx = 0;
};

// True on an x86 processor with the CPUID instruction.
bool HasCpuid();
// One CPUID leaf (sub-leaf 0), as the processor answers it: the caller checks
// the leaf against the highest one first. False (and all zero) without CPUID.
bool Cpuid(DWORD leaf, CpuidRegisters& out);
// True when the processor has a time-stamp counter (x86 only).
bool HasTimeStampCounter();
// The time-stamp counter; 0 where there is none.
std::uint64_t ReadTimeStampCounter();
// The first value of `key` in /proc/cpuinfo ("vendor_id", "model name",
// "cpu MHz"); empty when the file or the key is missing.
std::string ReadCpuInfoField(std::string_view key);

// Memory.

// All sizes in bytes, 64 bits wide on every build.
struct MEMORYSTATUS {
  DWORD dwLength = sizeof(MEMORYSTATUS);
  DWORD dwMemoryLoad = 0;  // percent of physical memory in use
  std::uint64_t dwTotalPhys = 0;
  std::uint64_t dwAvailPhys = 0;
  std::uint64_t dwTotalPageFile = 0;  // physical memory and swap
  std::uint64_t dwAvailPageFile = 0;
  std::uint64_t dwTotalVirtual = 0;  // the process's address space
  std::uint64_t dwAvailVirtual = 0;
};

// Physical memory from /proc/meminfo (MemTotal, MemAvailable; MemFree on a
// kernel without MemAvailable). The virtual address space is the process's
// limit (RLIMIT_AS when set, else the machine's user address space) less what
// the process has mapped (VmSize). Fields that cannot be read stay 0.
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Disk.

// Bytes free to the caller, total bytes and free bytes of the file system
// that holds `directory` (a game path; empty = the current folder). Any
// pointer may be null. FALSE when the folder cannot be queried.
BOOL GetDiskFreeSpaceExA(std::string_view directory, std::uint64_t* freeBytesAvailableToCaller,
                         std::uint64_t* totalBytes, std::uint64_t* totalFreeBytes);

// The parsers behind the queries, open for tests.

// The value of the first "key : value" line whose key (blanks around it
// dropped) is `key`, trimmed; empty when there is none. The form of
// /proc/cpuinfo, /proc/meminfo and /proc/self/status.
std::string FindProcField(std::string_view text, std::string_view key);
// A "<number> kB" value in bytes; false when it does not start with a number.
bool ParseKilobytes(std::string_view value, std::uint64_t& bytes);
