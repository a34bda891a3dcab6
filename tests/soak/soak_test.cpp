// The default game played round and round for 100 000 frames by one
// scripted cycle: a story game (Stage1 cleared, Stage2 lost in its first pit,
// the map menu's way back to the title), the options (the volume a step up
// and back) and a challenge stage cleared, back on the title where the cycle
// began. Every cycle must show the same pictures at its checkpoints; the
// long run's peak memory must stay within a small margin of a short run's;
// standard error holds only the input echo, and the logs hold no error line
// that the short run does not write at the same rate.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Span(int first, int last, const char* keys) {
  return std::to_string(first) + "-" + std::to_string(last) + " " + keys + "\n";
}
std::string At(int frame, const char* keys) { return std::to_string(frame) + " " + keys + "\n"; }

struct Press {
  int frame;
  const char* keys;
};
std::string Presses(int origin, std::initializer_list<Press> presses) {
  std::string s;
  for (const Press& p : presses) s += At(origin + p.frame, p.keys);
  return s;
}

// The title stands, its cursor on "new game", from frame 17 of a cycle; Z
// on 40 starts the story: the map, and Stage1 at once, its play from 88 on,
// won by Right and three jumps; back on the map by 1040.
std::string StoryStage1(int b) {
  const int play = b + 88;
  std::string s = At(b + 40, "Z") + Span(play + 1, play + 849, "Right");
  for (const int jump : {305, 432, 585}) s += Span(play + jump, play + jump + 20, "Z");
  return s + At(play + 920, "Z");
}

// Four steps right and into Stage2, whose play starts on 1176; Right alone
// walks into the first pit. Its question (retry, back to the map) stands
// from 1580: back to the map, the map menu, down to its last row (back to
// the title), whose question starts on "no". The title stands from 1843.
std::string StoryStage2Lost(int b) {
  return Presses(b, {{1060, "Right"},
                     {1080, "Right"},
                     {1100, "Right"},
                     {1120, "Right"},
                     {1140, "Z"},
                     {1150, "Up"},
                     {1160, "Z"}}) +
         Span(b + 1177, b + 1700, "Right") +
         Presses(b, {{1600, "Down"},
                     {1610, "Z"},
                     {1700, "X"},
                     {1760, "Down"},
                     {1770, "Down"},
                     {1780, "Down"},
                     {1790, "Z"},
                     {1800, "Up"},
                     {1810, "Z"}});
}

// Down to the options row (the title's sixth) and in; the volume (second
// row) a step up and a step down again, so every cycle writes the same
// options; back to the first row and out. The title, its cursor on the
// options row, stands again from 2043.
std::string Options(int b) {
  const int t = b + 1840;
  return Presses(t, {{20, "Down"},
                     {22, "Down"},
                     {24, "Down"},
                     {26, "Down"},
                     {28, "Down"},
                     {40, "Z"},
                     {80, "Down"},
                     {90, "Z"},
                     {100, "Up"},
                     {110, "Z"},
                     {120, "Z"},
                     {130, "Down"},
                     {140, "Z"},
                     {150, "Up"},
                     {170, "X"}});
}

// Up to the challenge row and in; the first stage of the list, its play
// from 2332, won jumping all the way; the list again from 2805. Out to the
// title, and up to "new game" for the next cycle.
std::string Challenge(int b) {
  const int c = b + 2040;
  std::string s =
      Presses(c, {{20, "Up"}, {22, "Up"}, {24, "Up"}, {40, "Z"}, {100, "Z"}}) + Span(c + 117, c + 700, "Right");
  for (int press = 292; press <= 732; press += 44) s += Span(c + press, c + press + 19, "Z");
  return s + Presses(c, {{800, "X"}, {860, "Up"}, {870, "Up"}});
}

constexpr int kCycleFrames = 2940;
// A run ends on the cycle after its last one, on the title just before the
// decide key: the same point of the cycle for the short and the long run.
constexpr int kTail = 40;
constexpr int kShortCycles = 3;
constexpr int kLongCycles = 34;
constexpr int Frames(int cycles) { return cycles * kCycleFrames + kTail; }
static_assert(Frames(kLongCycles) == 100000);

std::string Script(int cycles) {
  std::string s;
  for (int k = 0; k <= cycles; ++k) {
    const int b = k * kCycleFrames;
    s += StoryStage1(b) + StoryStage2Lost(b) + Options(b) + Challenge(b);
  }
  return s;
}

// Frames of a cycle that each stand still in a scene of their own, dumped
// in every cycle: cheaper than --hash, which would make the run five times
// as long.
constexpr struct Checkpoint {
  int frame;
  const char* what;
} kCheckpoints[] = {
    {39, "the title, its cursor on new game"},       {1000, "Stage1's totals"},
    {1590, "the question after the fall in Stage2"}, {1795, "the map menu's question before the title"},
    {1955, "the options, the volume a step up"},     {2760, "the challenge stage's result"},
    {2820, "the stage select after the clear"},
};

std::string DumpName(int cycle, int frame) {
  return "cycle" + std::to_string(cycle) + "_" + std::to_string(frame) + ".png";
}

// A long run takes a minute alone and more than two beside the other
// end-to-end tests; the bound stays under the soak's own timeout so that a
// stuck run is reported with what it printed.
constexpr std::chrono::milliseconds kSoakDeadline = std::chrono::seconds(240);

// The program's peak resident set in KiB, read once it has ended and left
// for Wait() to reap (WNOWAIT); -1 when it has not ended by the deadline.
long PeakResidentKiB(pid_t pid, std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  for (;;) {
    siginfo_t info{};
    rusage usage{};
    // The system call, not the library's waitid: only it hands back the usage.
    if (syscall(SYS_waitid, P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT, &usage) != 0) return -1;
    if (info.si_pid == pid) return usage.ru_maxrss;
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool IsErrorLine(const std::string& line) {
  for (const char* mark : {"Err", "ERR", "失敗"})
    if (line.find(mark) != std::string::npos) return true;
  return false;
}

struct Soak {
  int frames = 0;
  double seconds = 0;
  long peakKiB = -1;
  int stageStarts = 0;
  std::map<std::string, int> errorLines;  // by log and text
};

class SoakRun : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
    // The music plays: its players and their threads are part of the soak.
    const std::filesystem::path programFolder = std::filesystem::path(LUMENFOLD_BINARY).parent_path();
    for (const char* library : {"Vox.so", "GuruGuruSMF4.so"})
      ASSERT_TRUE(std::filesystem::exists(programFolder / library))
          << library << " is not beside the program: build lf_vox_library and lf_ggs_library";
  }

  // A run of `cycles` cycles from a fresh user_data, its checkpoints dumped.
  Soak Run(int cycles) {
    std::filesystem::remove_all(File("user_data"));
    for (const char* log : {"Report_Game.txt", "EC_Game.txt"}) std::filesystem::remove(File(log));
    WriteText(File("keys.txt"), Script(cycles));
    WriteText(File("answers.txt"), "");
    Soak soak;
    soak.frames = Frames(cycles);
    ProgramOptions o;
    o.args = {"--fast", "--answers", "answers.txt", "--input", "keys.txt", "--frames", std::to_string(soak.frames)};
    for (int k = 0; k < cycles; ++k)
      for (const Checkpoint& c : kCheckpoints) {
        const int frame = k * kCycleFrames + c.frame;
        o.args.insert(o.args.end(), {"--dump-frame", std::to_string(frame) + ":" + DumpName(k, c.frame)});
      }
    o.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
    const Clock::time_point start = Clock::now();
    StartedProgram program(LUMENFOLD_BINARY, m_Folder.Path(), o);
    soak.peakKiB = PeakResidentKiB(program.Pid(), kSoakDeadline);
    soak.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const ProgramRun run = program.Wait(std::chrono::milliseconds(0));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(EchoOnly(run.err)) << run.err;
    Tally("Report_Game.txt", soak);
    Tally("EC_Game.txt", soak);
    int errors = 0;
    for (const auto& entry : soak.errorLines) errors += entry.second;
    std::cout << "soak: " << soak.frames << " frames in " << soak.seconds << " s, peak resident set " << soak.peakKiB
              << " KiB, " << soak.stageStarts << " stage starts, " << errors << " error lines in the logs ("
              << soak.errorLines.size() << " different)\n";
    return soak;
  }

  // Every dump of every cycle shows what the first cycle showed there, and
  // the checkpoints of a cycle are all different pictures.
  void ExpectCyclesAlike(int cycles) const {
    for (const Checkpoint& c : kCheckpoints) {
      SCOPED_TRACE(c.what);
      const std::string first = ReadText(File(DumpName(0, c.frame)));
      ASSERT_FALSE(first.empty());
      for (const Checkpoint& other : kCheckpoints) {
        if (other.frame != c.frame) {
          EXPECT_TRUE(first != ReadText(File(DumpName(0, other.frame)))) << "the same as " << other.what;
        }
      }
      // Compared as a truth: the bytes of two pictures make no readable message.
      for (int k = 1; k < cycles; ++k)
        EXPECT_TRUE(ReadText(File(DumpName(k, c.frame))) == first)
            << "cycle " << k << ", frame " << k * kCycleFrames + c.frame;
    }
  }

 private:
  static bool EchoOnly(const std::string& err) {
    for (const std::string& line : Lines(err))
      if (line.rfind("lumenfold: input frame ", 0) != 0) return false;
    return true;
  }

  void Tally(const char* log, Soak& soak) const {
    for (const std::string& line : Lines(ReadText(File(log)))) {
      if (IsErrorLine(line)) ++soak.errorLines[std::string(log) + ": " + line];
      if (line.rfind("In SetStage", 0) == 0) ++soak.stageStarts;
    }
  }

  std::string File(const std::string& name) const { return m_Folder.File(name); }

  ScopedGameFolder m_Folder;
};

// The long run's peak may pass the short run's by this much. Runs of 1 to 34
// cycles peak between 78.3 and 79.3 MiB, in no order of their length; 4 MiB
// is a leak of 120 KiB a cycle, 40 KiB a stage start.
constexpr long kPeakMarginKiB = 4 * 1024;

TEST_F(SoakRun, ACycleThroughEveryScreenRepeatedForAHundredThousandFramesKeepsItsPicturesMemoryAndLogs) {
  const Soak few = Run(kShortCycles);
  ExpectCyclesAlike(kShortCycles);
  const Soak soak = Run(kLongCycles);
  ExpectCyclesAlike(kLongCycles);

  ASSERT_GT(few.peakKiB, 0);
  ASSERT_GT(soak.peakKiB, 0);
  EXPECT_LE(soak.peakKiB, few.peakKiB + kPeakMarginKiB);

  // Three stages start in every cycle; each start writes the same lines.
  EXPECT_EQ(few.stageStarts, 3 * kShortCycles);
  EXPECT_EQ(soak.stageStarts, 3 * kLongCycles);
  for (const auto& [line, count] : soak.errorLines) {
    SCOPED_TRACE(line);
    const auto inFew = few.errorLines.find(line);
    ASSERT_NE(inFew, few.errorLines.end()) << "only in the long run";
    EXPECT_EQ(count * kShortCycles, inFew->second * kLongCycles);
  }
  EXPECT_EQ(soak.errorLines.size(), few.errorLines.size());
}

}  // namespace
