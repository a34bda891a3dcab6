// The machine block of the report log and the machine queries behind it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/system_report.h"
#include "core/log.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr double kMB = 1048576.0;

// getline drops the newline, and a final newline yields no further entry, so "a\nb\n" gives
// exactly 2 lines. A blank line in the middle would come back as an empty string.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// googletest builds a new fixture object for each test, so no test reads a report through the
// folder of another.
class SystemReportTest : public ::testing::Test {
 protected:
  ScopedGameFolder folder;
};

// Begun beside the start, the block still comes right after what was
// written before it, ahead of what the start logs while the clock runs.
TEST_F(SystemReportTest, ABlockBegunBesideTheStartComesBeforeWhatWasLoggedMeanwhile) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  ASSERT_EQ(ReportPrint("App : ver %s", "815"), 1);
  // The block is begun here and completed by FinishSystemReport, yet the text printed between the
  // two calls must land behind it.
  StartSystemReport();
  ASSERT_EQ(ReportPrint("during the start"), 1);
  ASSERT_EQ(FinishSystemReport(), 1);
  ASSERT_EQ(ReportPrint("after"), 1);
  const std::vector<std::string> lines = SplitLines(ReadText(folder.File("Report_Game.txt")));
  // One line before the block, seven of the block at indexes 1 to 7, then the two lines printed
  // after it was begun.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "App : ver 815");
  // rfind with position 0 can only match at the very beginning, so this is a prefix test.
  EXPECT_EQ(lines[1].rfind("OS : ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[7].rfind("HD Free : ", 0), 0u) << lines[7];
  EXPECT_EQ(lines[8], "during the start");
  EXPECT_EQ(lines[9], "after");
}

// Measures the clock once (a few tens of milliseconds).
TEST_F(SystemReportTest, MachineBlockIsAppendedLineByLineInItsFormats) {
  // A '%' in the report's name must not be taken for a format.
  const std::string name = "Report_100%d%s%n.txt";
  ASSERT_EQ(ReportOpen(name), 1);
  ASSERT_EQ(ReportPrint("App : ver %s", "815"), 1);
  ASSERT_EQ(WriteSystemReport(), 1);

  const std::string text = ReadText(folder.File(name));
  // Stops the test before text.back(), which is undefined on an empty string.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << "no blank lines in the block";
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 8u) << text;
  EXPECT_EQ(lines[0], "App : ver 815") << "the block is appended after what was there";

  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(lines[1],
            std::string("OS : ") + names.sysname + " " + names.release + " " + names.version + " PID 2 Build 0");

  std::smatch m;
  // The greedy first group runs to the last blank, so "GenuineIntel Some CPU 1995" splits into
  // "GenuineIntel Some CPU" and "1995". The match refers into lines[2], which has to stay alive
  // while it is read.
  ASSERT_TRUE(std::regex_match(lines[2], m, std::regex(R"(CPU : (.*) (-?\d+))"))) << lines[2];
  const int mhz = std::stoi(m[2].str());
  if (HasTimeStampCounter()) {
    EXPECT_GT(mhz, 0);
  }
  const std::string vendor = ReadCpuInfoField("vendor_id");
  // Without that field in the kernel's list there is nothing to compare. The comparison has to
  // come before the loop below, which overwrites m.
  if (!vendor.empty()) {
    EXPECT_EQ(m[1].str().substr(0, vendor.size()), vendor) << "CPUID and the kernel agree";
  }

  // "%.3f" lines carry three decimals, "%3.f" lines none.
  const std::pair<const char*, const char*> numbered[] = {
      {"Mem Total", R"(\d+\.\d{3})"}, {"Mem Free", R"( *\d+)"}, {"Vir Total", R"(\d+\.\d{3})"},
      {"Vir Free", R"( *\d+)"},       {"HD Free", R"( *\d+)"},
  };
  // Filled in the order of the table: 0 and 1 are physical total and free, 2 and 3 virtual total
  // and free, 4 the disk.
  std::vector<double> mb;
  for (std::size_t i = 0; i < std::size(numbered); ++i) {
    const std::regex form(std::string(numbered[i].first) + " : (" + numbered[i].second + ")MB");
    ASSERT_TRUE(std::regex_match(lines[3 + i], m, form)) << lines[3 + i];
    // stod skips the leading blanks that the padded form allows, so "  7" is read as 7.
    mb.push_back(std::stod(m[1].str()));
  }
  EXPECT_GT(mb[0], 0.0);
  // The two lines round differently, so free memory may print slightly above the total: 1023.6 MB
  // free prints as 1024 beside a total of 1023.700.
  EXPECT_LE(mb[1], mb[0] + 1.0) << "free memory within the total";
  EXPECT_GT(mb[2], 0.0);
  EXPECT_LE(mb[3], mb[2] + 1.0) << "free address space within the total";
  EXPECT_GE(mb[3], 1.0);
}

TEST_F(SystemReportTest, AMissingReportFileGetsNothingAndIsNotCreated) {
  ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  // Deleting the file behind the log's back leaves it with an opened name but no file, which is
  // the state under test.
  std::remove(folder.File("Report_Game.txt").c_str());
  EXPECT_EQ(WriteSystemReport(), 0);
  EXPECT_FALSE(Exists(folder.File("Report_Game.txt")));
}

TEST(SystemReportFormat, TextsAreWrittenLiterallyAndNumbersInTheirFormats) {
  CpuInfo cpu{};
  // The text goes in as an argument of "%s", so its own "%d" reaches the field unchanged.
  std::snprintf(cpu.szVendor, sizeof cpu.szVendor, "%s", "Genu%dine");
  std::snprintf(cpu.szBrand, sizeof cpu.szBrand, "%s", "  100% %s brand");
  cpu.dClockHz = 1995999999.9;  // the fraction of a MHz is dropped, not rounded
  MEMORYSTATUS memory;
  memory.dwTotalPhys = 1024 * 1048576ull + 524288;  // 1024.5 MB
  // Without decimals and in a width of three this prints as "  7", hence the three blanks before
  // it in the expected line.
  memory.dwAvailPhys = 7 * 1048576ull + 104858;     // 7.1 MB
  // 2^47 bytes over 2^20 are 2^27 = 134217728 MB, and 100 MB less are 134217628. Both byte counts
  // are far beyond 32 bits.
  memory.dwTotalVirtual = 1ull << 47;
  memory.dwAvailVirtual = (1ull << 47) - 100 * 1048576ull;
  const std::uint64_t disk = 5120 * 1048576ull;  // above 2 GB: reported as it is

  // The brand keeps its two leading blanks, which with the separating one makes three after the
  // vendor.
  EXPECT_EQ(FormatSystemReport("Linux 6.1 %s%n PID 2 Build 0", cpu, memory, disk),
            "OS : Linux 6.1 %s%n PID 2 Build 0\n"
            "CPU : Genu%dine   100% %s brand 1995\n"
            "Mem Total : 1024.500MB\n"
            "Mem Free :   7MB\n"
            "Vir Total : 134217728.000MB\n"
            "Vir Free : 134217628MB\n"
            "HD Free : 5120MB\n");

  // Empty texts still leave their separators: the CPU line has the blank after its colon and one
  // for each missing name before the 0.
  const CpuInfo empty{};
  EXPECT_EQ(FormatSystemReport("", empty, MEMORYSTATUS{}, 0),
            "OS : \nCPU :   0\nMem Total : 0.000MB\nMem Free :   0MB\nVir Total : 0.000MB\n"
            "Vir Free :   0MB\nHD Free :   0MB\n");
}

TEST(SystemReportClock, ClockIsTimeStampTicksOverTheElapsedCounterTime) {
  // A row's readings are q1, q2, q3, the frequency, t0 and t1. The cost of one read, q2 - q1, is
  // taken off q3 - q2. In the second row that is 20,000,100 - 100 = 20,000,000 ticks, two seconds,
  // over which 4e9 time stamps make 2e9 Hz.
  struct Case {
    ClockReadings r;
    double hz;
  };
  const Case cases[] = {
      // One read costs 5 ticks: 1,000,010 - 5 - 5 = one second at 1 MHz.
      {{0, 5, 1000010, 1000000, 100, 3000000100ull}, 3e9},
      // Two seconds at 10 MHz.
      {{1000, 1100, 20001200, 10000000, 0, 4000000000ull}, 2e9},
      // No time elapsed: no division by zero.
      {{0, 5, 10, 1000000, 0, 1000}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CpuClockFromReadings(c.r), c.hz) << "q3 " << c.r.q3 << " f " << c.r.frequency;
  }
}

// Readings of `seconds` at 1 GHz counter ticks (one read costs 20 ticks) over
// which the time-stamp counter ran `ticks`.
ClockReadings Count(double seconds, std::uint64_t ticks) {
  const auto elapsed = static_cast<std::int64_t>(seconds * 1e9);
  // The extra 20 ticks in the third reading cancel the read cost of 1020 - 1000, so exactly
  // `elapsed` remains. For 0.01 s and 24454280 ticks the clock is 2445428000 Hz.
  return {1000, 1020, 1040 + elapsed, 1000000000, 5000, 5000 + ticks};
}

TEST(SystemReportClock, TheMiddleCountIsTakenSoThatOneDisturbedCountCannotMoveIt) {
  struct Case {
    const char* name;
    std::vector<ClockReadings> samples;
    double hz;
  };
  // Samples are ranked by their clocks, not by their position. A count without elapsed time takes
  // part as 0, and of 1, 2, 3 and 4 GHz the entry at index 4 / 2 is taken, which is 3 GHz.
  const Case cases[] = {
      {"none", {}, 0.0},
      {"one", {Count(0.01, 24454280)}, 2445428000.0},
      {"a count stretched by a preemption before its last time stamp",
       {Count(0.01, 24454280), Count(0.01, 30000000), Count(0.01, 24454290)},
       2445429000.0},
      {"a count cut short before its last time stamp",
       {Count(0.01, 10000000), Count(0.01, 24454280), Count(0.01, 24454270)},
       2445427000.0},
      {"a count in which no time elapsed", {Count(0.0, 0), Count(0.01, 24454280), Count(0.01, 24454290)}, 2445428000.0},
      {"of an even number the upper middle one",
       {Count(0.01, 40000000), Count(0.01, 10000000), Count(0.01, 30000000), Count(0.01, 20000000)},
       3e9},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CpuClockFromSamples(c.samples), c.hz) << c.name;
  }
}

TEST(SystemReportClock, ACountLastsAtLeastItsWaitAndClosesWithATimeStamp) {
  if (!HasTimeStampCounter()) GTEST_SKIP() << "no time-stamp counter";
  for (const DWORD waitMs : {1u, 10u}) {
    const ClockReadings r = ReadClockOver(waitMs);
    EXPECT_EQ(r.frequency, 1000000000) << waitMs;
    EXPECT_LE(r.q1, r.q2) << waitMs;
    // The counter ticks in nanoseconds, so a wait of 10 ms is at least 10,000,000 ticks. No upper
    // limit is tested, since the system may wake the thread late.
    EXPECT_GE(r.q3 - r.q2, std::int64_t{waitMs} * 1000000) << waitMs;
    EXPECT_GT(r.t1, r.t0) << waitMs;
    EXPECT_GT(CpuClockFromReadings(r), 0.0) << waitMs;
  }
}

TEST(SystemReportClock, TheShortMeasurementAgreesWithALongCount) {
  if (!HasTimeStampCounter()) GTEST_SKIP() << "no time-stamp counter";
  // The clock the report used to take, from counts ten times as long. A
  // wrong unit or a lost counter read cost is off by far more than 0.2 %.
  std::vector<ClockReadings> longCounts;
  // Three counts let the middle one discard a single disturbed one, at the price of about 0.3 s
  // for this test.
  for (int i = 0; i < 3; ++i) longCounts.push_back(ReadClockOver(100));
  const double reference = CpuClockFromSamples(longCounts);
  // A reference of 0 would make the tolerance 0 as well, and two failed measurements would then
  // agree.
  ASSERT_GT(reference, 0.0);
  EXPECT_NEAR(MeasureCpuClock(), reference, reference * 0.002);
}

TEST(SystemReportVersion, TheLayerAnswersAsVersionSixOne) {
  struct Case {
    int major;
    int minor;
    bool atLeast;
  };
  // The major number decides first: 5.9 is reached although 9 is above 1, and 7.0 is not although
  // 0 is below 1.
  const Case cases[] = {
      {5, 1, true}, {5, 9, true}, {6, 0, true}, {6, 1, true}, {6, 2, false}, {7, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWindowsVersionAtLeast(c.major, c.minor), c.atLeast) << c.major << "." << c.minor;
  }

  std::string text;
  // -1 is no valid answer, so an output that is left unset fails below.
  int major = -1, minor = -1;
  ASSERT_EQ(GetWindowsVersionName(text, major, minor), 1);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 1);
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(text.rfind(std::string(names.sysname) + " " + names.release + " ", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with(" PID 2 Build 0")) << text;
}

TEST_F(SystemReportTest, DiskFreeBytesAreThoseOfTheFolder) {
  const auto space = std::filesystem::space(folder.Path());
  const std::uint64_t free = GetDiskFreeBytes(folder.Path());
  EXPECT_GT(free, 0u);
  // Other programs may write meanwhile; a wrong block size is off by far more.
  const double slack = 0.01 * static_cast<double>(space.available) + 64 * kMB;
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(space.available), slack);
  EXPECT_NEAR(static_cast<double>(GetDiskFreeBytes("")), static_cast<double>(space.available), slack)
      << "empty is the current folder";
  // A folder that cannot be found counts as having no free space.
  EXPECT_EQ(GetDiskFreeBytes("no such folder\\below"), 0u);
}

TEST(SystemReportMemory, PhysicalAndVirtualMemoryArePlausible) {
  MEMORYSTATUS memory;
  // Cleared first, so the size checked below can only come from the call.
  memory.dwLength = 0;
  GetMemoryStatus(&memory);
  EXPECT_EQ(memory.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_GT(memory.dwTotalPhys, 0u);
  EXPECT_GT(memory.dwAvailPhys, 0u);
  EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
  EXPECT_GT(memory.dwAvailVirtual, 0u);
  EXPECT_LT(memory.dwAvailVirtual, memory.dwTotalVirtual) << "the test program maps something";
}

TEST(SystemReportMemory, AnAddressSpaceLimitIsTheVirtualTotal) {
  // The statement runs in a child process, so the lowered limit does not stay with the test
  // program. Only the soft limit changes, to 8 GiB or to a smaller hard limit. Exit code 2 means
  // the limit could not be set, 1 a wrong answer.
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        rlim_t wanted = rlim_t{8} << 30;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
        limit.rlim_cur = wanted;
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
        MEMORYSTATUS memory;
        GetMemoryStatus(&memory);
        std::exit(memory.dwTotalVirtual == wanted && memory.dwAvailVirtual < wanted ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SystemReportProcFields, FieldsAreFoundByTheirWholeKey) {
  // "cpu" is only the beginning of a key here, and in the second text "Mem" follows two longer
  // keys that start with it. Trailing blanks and a carriage return must be trimmed, while the
  // double blank inside the model name stays.
  const std::string cpuinfo =
      "processor\t: 0\n"
      "vendor_id\t: GenuineIntel\n"
      "model name\t: Some  Processor @ 2.00GHz  \n"
      "cpu MHz\t\t: 1995.311\n"
      "no colon here\n";
  const std::string meminfo = "MemTotal:       24680696 kB\nMemFree:  12 kB\r\nMem: 5 kB\n";
  struct Case {
    const std::string& text;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {cpuinfo, "vendor_id", "GenuineIntel"},
      {cpuinfo, "model name", "Some  Processor @ 2.00GHz"},
      {cpuinfo, "cpu MHz", "1995.311"},
      {cpuinfo, "cpu", ""},
      {cpuinfo, "no colon here", ""},
      {meminfo, "MemFree", "12 kB"},
      {meminfo, "Mem", "5 kB"},
      {meminfo, "MemAvailable", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindProcField(c.text, c.key), c.value) << c.key;

  std::uint64_t bytes = 0;
  EXPECT_TRUE(ParseKilobytes(FindProcField(meminfo, "MemTotal"), bytes));
  EXPECT_EQ(bytes, 24680696ull * 1024);
  // FindProcField gives an empty text for a missing key, so a missing field ends as a failed parse
  // and not as 0 bytes.
  EXPECT_FALSE(ParseKilobytes("", bytes));
  EXPECT_FALSE(ParseKilobytes("kB", bytes));
}

}  // namespace
