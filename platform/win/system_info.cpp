/*
 * Reports the system version, processor, memory and disk space from uname, CPUID, /proc, the
 * process limits and statvfs. Figures from /proc pass through ReadProcFile, FindProcField and
 * ParseKilobytes, which ProcBytes joins, turning a missing or unreadable field into 0. CPUID and
 * the time stamp counter sit behind HasCpuid and HasTimeStampCounter, so a processor without them
 * gives false or 0 and no illegal instruction.
 */
#include "platform/win/system_info.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/win/codepage.h"
#include "platform/win/file_system.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define LF_HAVE_CPUID 1
#else
#define LF_HAVE_CPUID 0
#endif

namespace {

// Callers are told version 6.1 whatever system runs underneath; the kernel's own version text goes
// into szCSDVersion.
constexpr DWORD kReportedMajor = 6;
constexpr DWORD kReportedMinor = 1;

// The user part of the address space when the process has no limit of its
// own: what the kernel hands out without asking for more.
#if defined(__x86_64__)
constexpr std::uint64_t kUserAddressSpace = 1ull << 47;
#elif defined(__aarch64__)
constexpr std::uint64_t kUserAddressSpace = 1ull << 48;
#elif UINTPTR_MAX == 0xFFFFFFFFu
constexpr std::uint64_t kUserAddressSpace = 3ull << 30;
#else
constexpr std::uint64_t kUserAddressSpace = 1ull << 47;
#endif

// /proc files report a size of 0, so they are read as a stream.
std::string ReadProcFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns a view into the same text. Line feeds are not trimmed, as FindProcField has already
// split at them.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// `size` must be at least 1, since 0 would wrap in the subtraction. Longer text is cut to size - 1
// bytes to leave room for the zero.
void CopyText(char* dest, std::size_t size, std::string_view text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// A field of a /proc file in bytes; 0 when missing.
std::uint64_t ProcBytes(const std::string& text, std::string_view key) {
  std::uint64_t bytes = 0;
  return ParseKilobytes(FindProcField(text, key), bytes) ? bytes : 0;
}

std::uint64_t AddressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // A limit above what the machine can map limits nothing.
    return std::min<std::uint64_t>(limit.rlim_cur, kUserAddressSpace);
  }
  return kUserAddressSpace;
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The caller has to fill in the size field beforehand; on a mismatch nothing is written.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  info->dwMajorVersion = kReportedMajor;
  info->dwMinorVersion = kReportedMinor;
  info->dwBuildNumber = 0;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  utsname names{};
  const std::string version = uname(&names) == 0 ? Utf8ToCp932OrRaw(names.version) : "";
  CopyText(info->szCSDVersion, sizeof info->szCSDVersion, version);
  return TRUE;
}

std::string GetSystemReleaseName() {
  utsname names{};
  if (uname(&names) != 0) return {};
  return Utf8ToCp932OrRaw(std::string(names.sysname) + " " + names.release);
}

bool HasCpuid() {
#if defined(__x86_64__)
  return true;
#elif LF_HAVE_CPUID
  // Tests the ID flag of EFLAGS. A processor whose leaf 0 reports no further
  // leaf counts as none, which gives the same empty answer.
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

bool Cpuid(DWORD leaf, CpuidRegisters& out) {
  // Cleared first, so that a false return leaves zeros and not old values.
  out = {};
  if (!HasCpuid()) return false;
#if LF_HAVE_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Subleaf 0 is always asked for, so a leaf with several subleaves gives its first.
  __cpuid_count(leaf, 0, a, b, c, d);
  out = {a, b, c, d};
  return true;
#else
  (void)leaf;
  return false;
#endif
}

bool HasTimeStampCounter() {
  // Asked once: CPUID is slow under a hypervisor and sits between the
  // readings of a clock measurement.
  static const bool has = [] {
    CpuidRegisters regs;
    // Leaf 0 returns the highest basic leaf in eax, and leaf 1 may be asked for only when that is
    // at least 1.
    if (!Cpuid(0, regs) || regs.eax < 1) return false;
    Cpuid(1, regs);
    // Bit 4 of edx in leaf 1 is the time stamp counter flag.
    return ((regs.edx >> 4) & 1) != 0;
  }();
  return has;
}

std::uint64_t ReadTimeStampCounter() {
#if LF_HAVE_CPUID
  return HasTimeStampCounter() ? __rdtsc() : 0;
#else
  return 0;
#endif
}

// The file repeats its fields for each processor on common machines; the first match is returned.
std::string ReadCpuInfoField(std::string_view key) {
  return Utf8ToCp932OrRaw(FindProcField(ReadProcFile("/proc/cpuinfo"), key));
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  *status = MEMORYSTATUS{};
  const std::string meminfo = ReadProcFile("/proc/meminfo");
  status->dwTotalPhys = ProcBytes(meminfo, "MemTotal");
  // Older kernels have no MemAvailable line, so MemFree stands in for it.
  status->dwAvailPhys = FindProcField(meminfo, "MemAvailable").empty() ? ProcBytes(meminfo, "MemFree")
                                                                       : ProcBytes(meminfo, "MemAvailable");
  // Keeps the subtraction below from wrapping should the file give more available than total.
  status->dwAvailPhys = std::min(status->dwAvailPhys, status->dwTotalPhys);
  if (status->dwTotalPhys > 0) {
    const std::uint64_t used = status->dwTotalPhys - status->dwAvailPhys;
    // Multiplied before dividing to keep the fraction: 6 GiB used of 8 gives 600 / 8 = 75, where 6
    // / 8 would be 0.
    status->dwMemoryLoad = static_cast<DWORD>(used * 100 / status->dwTotalPhys);
  }
  // The page file figures count physical memory plus swap, so without swap they equal the physical
  // ones.
  status->dwTotalPageFile = status->dwTotalPhys + ProcBytes(meminfo, "SwapTotal");
  status->dwAvailPageFile = status->dwAvailPhys + ProcBytes(meminfo, "SwapFree");

  status->dwTotalVirtual = AddressSpaceLimit();
  const std::uint64_t mapped = ProcBytes(ReadProcFile("/proc/self/status"), "VmSize");
  // A process that has mapped more than the limit gets 0 and not a wrapped, huge number.
  status->dwAvailVirtual = status->dwTotalVirtual - std::min(mapped, status->dwTotalVirtual);
}

BOOL GetDiskFreeSpaceExA(std::string_view directory, std::uint64_t* freeBytesAvailableToCaller,
                         std::uint64_t* totalBytes, std::uint64_t* totalFreeBytes) {
  std::string native = ToNativePath(directory);
  // An empty path stands for the current folder, as statvfs would fail on an empty string.
  if (native.empty()) native = ".";
  struct statvfs fs {};
  if (statvfs(native.c_str(), &fs) != 0) return FALSE;
  // The block counts are in units of f_frsize; f_bsize is used only when that is 0.
  const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  // f_bavail leaves out the blocks reserved for the superuser, which f_bfree below includes.
  if (freeBytesAvailableToCaller) *freeBytesAvailableToCaller = std::uint64_t{fs.f_bavail} * unit;
  if (totalBytes) *totalBytes = std::uint64_t{fs.f_blocks} * unit;
  if (totalFreeBytes) *totalFreeBytes = std::uint64_t{fs.f_bfree} * unit;
  return TRUE;
}

std::string FindProcField(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    // A last line without a line feed ends at the end of the text, and the smaller of the two
    // lengths below then removes just what is there.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // The whole name must match, so "Mem" does not find "MemTotal". The split is at the first
    // colon, so the value may contain more. An empty value looks the same as a missing field.
    if (Trim(line.substr(0, colon)) == key) return std::string(Trim(line.substr(colon + 1)));
  }
  return {};
}

bool ParseKilobytes(std::string_view value, std::uint64_t& bytes) {
  std::uint64_t kilobytes = 0;
  // Reading stops at the first non-digit: "16384 kB" gives 16384, and so 16777216 bytes. Leading
  // blanks are not skipped, so the value must come trimmed.
  const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), kilobytes);
  // An empty value, one without leading digits or one too large for 64 bits fails here and leaves
  // `bytes` unchanged.
  if (error != std::errc{} || rest == value.data()) return false;
  // The kernel writes "kB" for these fields; a bare number is taken as kB too.
  if (kilobytes > UINT64_MAX / 1024) return false;
  bytes = kilobytes * 1024;
  return true;
}
