// The program killed with SIGKILL while it writes the player's files, a
// hundred times, at moments drawn from a fixed seed around the options, the
// saved slot, the challenge ranking and a replay being written over and
// over. After every kill each file is whole, the old one or the new one, as
// the program's own readers take it; the next start leaves no temporary of
// an interrupted write anywhere in the game folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/option_data.h"
#include "data/ranking.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/window_placement.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum Row { kNewGame = 0, kContinue, kChallenge, kFreePlay, kReplay, kOptions };

std::string At(int frame, const char* keys) { return std::to_string(frame) + " " + keys + "\n"; }
std::string Span(int first, int last, const char* keys) {
  return std::to_string(first) + "-" + std::to_string(last) + " " + keys + "\n";
}

// ---- the writes, over and over ---------------------------------------------------

// A frame whose input the program echoes on standard error shortly before
// a write, and the microseconds after the echo in which that write mostly
// runs here: a kill comes at a drawn moment between them. Elsewhere (a
// loaded machine, a sanitizer build) it lands before or after the write,
// which the checks take just the same.
struct Anchor {
  int frame;
  int fromMicros;
  int toMicros;
};

// One kind of write: keys and dialog answers that make the program write a
// file again and again, and the anchors of those writes.
struct WriteKind {
  const char* name;
  std::string keys;
  std::string answers;
  std::vector<Anchor> anchors;
};

// Options from the title, the volume a step up, back to the title: the
// options are written once the leave's fade is over, 15 frames after X.
// The title keeps its cursor on the options row.
WriteKind OptionsChanged() {
  WriteKind k{"options", TitleRowKeys(kOptions), "", {}};
  for (int c = 40; c < 40 + 160 * 2; c += 160) {
    if (c > 40) k.keys += At(c, "Z");
    k.keys +=
        At(c + 40, "Down") + At(c + 50, "Z") + At(c + 60, "Up") + At(c + 70, "Z") + At(c + 80, "Up") + At(c + 100, "X");
    k.anchors.push_back({c + 100, 8000, 18000});
  }
  return k;
}

// Stage1 of the story won, its play starting `offset` frames into the run.
std::string WinStage1(int offset) {
  std::string s = Span(offset + 1, offset + 849, "Right");
  for (const int jump : {305, 432, 585}) s += Span(offset + jump, offset + jump + 20, "Z");
  return s + At(offset + 920, "Z");
}

// A new game with Stage1 cleared and saved into slot 1 from the map menu.
std::string NewGameSavedAndQuit() {
  return TitleRowKeys(kNewGame) + WinStage1(88) + At(1060, "X") + At(1120, "Z") + At(1140, "Z") + At(1160, "Up") +
         At(1165, "Z") + At(1180, "X") + At(1280, "Escape");
}

// Slot 1 continued; on the map, the menu saves into slot 1 every 200 frames:
// save row, slot 1, "yes" (the question starts on "no"), back, closed.
WriteKind SlotSaved() {
  WriteKind k{"saves", TitleRowKeys(kContinue) + At(60, "Z"), "", {}};
  for (int c = 120; c < 120 + 200 * 2; c += 200) {
    k.keys += At(c, "X") + At(c + 60, "Z") + At(c + 80, "Z") + At(c + 100, "Up") + At(c + 105, "Z") + At(c + 120, "X") +
              At(c + 140, "X");
    k.anchors.push_back({c + 105, 0, 8000});
  }
  return k;
}

// Challenge 1 from the stage select, won jumping all the way; F3 on the
// frame Right is let go writes the ranking with a name from the dialog,
// and the Z that ends the result writes the challenge results; each run
// that gets that far writes both files again.
WriteKind RankingRecorded() {
  WriteKind k{"rankings", TitleRowKeys(kChallenge) + At(100, "Z") + Span(117, 699, "Right"), "NEW\n", {}};
  for (int press = 292; press <= 688; press += 44) k.keys += Span(press, press + 19, "Z");
  k.keys += At(700, "F3") + At(720, "Z") + At(800, "Z");
  k.anchors = {{700, 1000, 10000}, {800, 18000, 30000}};
  return k;
}

// Free play of Stage1, the play saved with F1 on the first frame of two
// jumps into one replay file; once the file is there, the dialog's name is
// followed by "yes" to the question whether to replace it.
constexpr int kFreePlayOffset = 56;
const char* const kStage1File = "data\\lvl9\\Stage1.lvl9_815";
const char* const kReplayFile = "user_data\\rec9\\run.rec9_815";
WriteKind ReplaySaved(bool fileExists) {
  WriteKind k{"replays", TitleRowKeys(kFreePlay) + WinStage1(kFreePlayOffset), std::string(kStage1File) + "\n", {}};
  bool exists = fileExists;
  for (const int jump : {305, 432}) {
    const int frame = kFreePlayOffset + jump;
    k.keys += At(frame, "F1");
    k.answers += std::string(kReplayFile) + "\n" + (exists ? "yes\n" : "");
    k.anchors.push_back({frame, 2000, 10000});
    exists = true;
  }
  return k;
}

// ---- the program's standard error --------------------------------------------------

// The program echoes the polled input on standard error each time it
// changes, also through frames a dialog holds (where the frame number
// stands still): the echoes count the script's frames.
bool Echoed(const std::string& key) {
  static const std::set<std::string> kDirectionsAndButtons = {"Left", "Right", "Up", "Down", "Z", "X", "C"};
  return kDirectionsAndButtons.count(key) == 1;
}

// How many echoes the script's keys give up to and with `frame`.
int EchoesThrough(const std::string& keys, int frame) {
  std::vector<std::set<std::string>> held(static_cast<std::size_t>(frame) + 1);
  for (const std::string& line : Lines(keys)) {
    std::istringstream in(line);
    std::string frames, key;
    in >> frames;
    const std::size_t dash = frames.find('-');
    const int first = std::stoi(frames);
    const int last = dash == std::string::npos ? first : std::stoi(frames.substr(dash + 1));
    while (in >> key)
      for (int f = first; f <= std::min(last, frame); ++f)
        if (Echoed(key)) held[static_cast<std::size_t>(f)].insert(key);
  }
  int echoes = 0;
  for (int f = 1; f <= frame; ++f) echoes += held[static_cast<std::size_t>(f)] != held[static_cast<std::size_t>(f) - 1];
  return echoes;
}

// Counts the echoes in the program's standard error as it grows.
class InputEcho {
 public:
  InputEcho(pid_t pid, std::string folder)
      : m_fdLink("/proc/" + std::to_string(pid) + "/fd/2"), m_folder(std::move(folder)) {}
  ~InputEcho() {
    if (m_fd >= 0) close(m_fd);
  }
  InputEcho(const InputEcho&) = delete;
  InputEcho& operator=(const InputEcho&) = delete;

  int Count() {
    if (m_fd < 0 && !OpenOnceRedirected()) return 0;
    char buffer[4096];
    ssize_t got;
    while ((got = read(m_fd, buffer, sizeof buffer)) > 0) m_pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = m_pending.find('\n')) != std::string::npos) {
      m_count += m_pending.starts_with("lumenfold: input frame ");
      m_pending.erase(0, end + 1);
    }
    return m_count;
  }

 private:
  // Until the started copy has its own standard error (the file in the
  // game folder), its fd 2 is still the test's.
  bool OpenOnceRedirected() {
    char target[4096];
    const ssize_t n = readlink(m_fdLink.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string path(target, static_cast<std::size_t>(n));
    if (!path.starts_with(m_folder + "/.stderr")) return false;
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
  }

  std::string m_fdLink;
  std::string m_folder;
  int m_fd = -1;
  std::string m_pending;
  int m_count = 0;
};

// ---- what a kill may leave ----------------------------------------------------------

bool IsTemporary(const std::string& name) {
  static const std::regex kTemporary(R"(\..+\.tmp-[A-Za-z0-9]{6})");
  return std::regex_match(name, kTemporary);
}

bool IsTemporaryFile(const std::string& path) { return IsTemporary(fs::path(path).filename().string()); }

std::vector<std::string> TemporariesUnder(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (IsTemporaryFile(e.path().string())) found.push_back(e.path().string().substr(folder.size() + 1));
  return found;
}

// The options are only ever written with the music off and one of the
// volumes.
std::set<std::string> OptionFiles() {
  std::set<std::string> files;
  for (int volume = 0; volume <= 10; ++volume) {
    cOptionData o;
    o.bMusic = 0;
    o.nVolume = volume;
    EXPECT_TRUE(o.SaveToFile("expected.dat"));
    files.insert(ReadText("expected.dat"));
  }
  return files;
}

bool WholeOptions(const std::string& path, const std::string& bytes) {
  static const std::set<std::string> kWritten = OptionFiles();
  cOptionData o;
  return o.Load(path) && kWritten.count(bytes) == 1;
}

bool WholeSave(const std::string& path, const std::string&) {
  cSaveData save;
  return save.LoadFromFile(path);
}

// A ranking read back is written again byte for byte.
bool WholeRanking(const std::string& path, const std::string& bytes) {
  cRankingData ranking;
  return ranking.Load(path) && ranking.SaveToFile("rewritten.rkg") && ReadText("rewritten.rkg") == bytes;
}

bool WholeReplay(const std::string& path, const std::string&) {
  cReplay log;
  cStage stage, snapshot;
  cSaveData progress;
  return LoadReplayFile(log, path, stage, snapshot, progress) == 1;
}

bool WholeWindow(const std::string& path, const std::string&) {
  cWindowPlacement placement;
  return placement.Load(path, 1920, 1080);
}

// Every file the program writes under user_data, by its path there, and the
// reader that must take it.
bool ReadsWhole(const std::string& relative, const std::string& bytes) {
  static const struct {
    std::regex path;
    bool (*whole)(const std::string& path, const std::string& bytes);
  } kReaders[] = {
      {std::regex("Option\\.dat"), WholeOptions},
      {std::regex("story/Story[0-9]{2}\\.dat|challenge/Challenge\\.dat"), WholeSave},
      {std::regex("challenge/c[0-9]{2}\\.rkg"), WholeRanking},
      {std::regex("rec9/.*\\.rec9_815"), WholeReplay},
      {std::regex("Window\\.dat"), WholeWindow},
  };
  for (const auto& r : kReaders)
    if (std::regex_match(relative, r.path)) return r.whole("user_data/" + relative, bytes);
  ADD_FAILURE() << "user_data/" << relative << ": a file the program does not write";
  return false;
}

// ---- the runs -----------------------------------------------------------------------

// A sanitizer build runs the program ten or more times slower; what it
// looks for shows in a few kills of each kind as well as in a hundred.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kKills = 8;
#else
constexpr int kKills = 100;
#endif
constexpr unsigned kSeed = 20261220;
constexpr auto kPoll = std::chrono::microseconds(100);

class KilledWhileWriting : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(MakeRepeatableGameFolder(m_Folder, error)) << error;
    // Without music no box about a missing music library takes an answer.
    fs::create_directories(File("user_data"));
    cOptionData options;
    options.bMusic = 0;
    ASSERT_TRUE(options.SaveToFile("user_data\\Option.dat"));
    // The slot the saves continue and the replay file they all replace.
    Play(NewGameSavedAndQuit(), "", 0);
    const WriteKind first = ReplaySaved(false);
    Play(first.keys, first.answers, first.anchors.back().frame + 10);
    ASSERT_TRUE(Exists(File("user_data/story/Story01.dat")));
    ASSERT_TRUE(Exists(File("user_data/rec9/run.rec9_815")));
  }

  ProgramOptions RunOptions(const std::string& keys, const std::string& answers) const {
    WriteText(File("keys.txt"), keys);
    WriteText(File("answers.txt"), answers);
    ProgramOptions o;
    o.args = {"--fast", "--answers", "answers.txt", "--input", "keys.txt"};
    return o;
  }

  // An unkilled run: to its end, or `frames` long.
  void Play(const std::string& keys, const std::string& answers, int frames) {
    ProgramOptions o = RunOptions(keys, answers);
    if (frames > 0) o.args.insert(o.args.end(), {"--frames", std::to_string(frames)});
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }

  // The program started on `kind`, killed `micros` after it echoed the
  // input of the script's frame `anchor`. Its first echo comes before any
  // write of its own: by then the start has cleared what the kill before
  // left, and `leftOver` tells what it found. False when the program never
  // got there.
  bool RunAndKill(const WriteKind& kind, int anchor, int micros, std::vector<std::string>& leftOver) {
    StartedProgram program(LUMENFOLD_BINARY, Path(), RunOptions(kind.keys, kind.answers));
    InputEcho echo(program.Pid(), Path());
    if (!WaitForEchoes(program, echo, 1, kind.name)) return false;
    leftOver = TemporariesUnder(Path());
    if (!WaitForEchoes(program, echo, EchoesThrough(kind.keys, anchor), kind.name)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    kill(program.Pid(), SIGKILL);
    return true;  // the program is reaped as it goes out of scope
  }

  static bool WaitForEchoes(StartedProgram& program, InputEcho& echo, int echoes, const char* kind) {
    const Clock::time_point deadline = Clock::now() + kProgramDeadline;
    while (echo.Count() < echoes) {
      if (!program.Running() || Clock::now() > deadline) {
        ADD_FAILURE() << kind << ": echo " << echoes << " never came";
        return false;
      }
      std::this_thread::sleep_for(kPoll);
    }
    return true;
  }

  // After a kill: no file that was there is gone, and every file is whole.
  void ExpectWholeFiles(const std::map<std::string, std::string>& before) {
    const std::map<std::string, std::string> after = FilesUnder(File("user_data"));
    for (const auto& [path, bytes] : before) {
      if (IsTemporaryFile(path)) continue;  // cleared by the start
      EXPECT_EQ(after.count(path), 1u) << path << " was lost";
    }
    for (const auto& [path, bytes] : after) {
      if (IsTemporaryFile(path)) continue;
      EXPECT_TRUE(ReadsWhole(path, bytes)) << path;
    }
  }

  // A few frames of a start with nothing to do.
  void StartBriefly() {
    ProgramOptions o;
    o.args = {"--fast", "--frames", "2"};
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, m_Folder.Path(), o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }

  std::string File(const std::string& name) const { return m_Folder.File(name); }
  const std::string& Path() const { return m_Folder.Path(); }

 private:
  ScopedGameFolder m_Folder;
};

TEST_F(KilledWhileWriting, EveryFileIsTheOldOrTheNewOneWholeAndTheNextStartLeavesNoTemporary) {
  const std::vector<WriteKind> kinds = {OptionsChanged(), SlotSaved(), RankingRecorded(), ReplaySaved(true)};
  std::mt19937 draw(kSeed);
  std::map<std::string, int> leftTemporary;
  int kills = 0, left = 0;
  for (int n = 0; n < kKills; ++n) {
    const WriteKind& kind = kinds[static_cast<std::size_t>(n) % kinds.size()];
    const Anchor& at = kind.anchors[draw() % kind.anchors.size()];
    const int micros = at.fromMicros + static_cast<int>(draw() % static_cast<unsigned>(at.toMicros - at.fromMicros));
    const int anchor = at.frame;
    SCOPED_TRACE(std::string(kind.name) + " killed " + std::to_string(micros) + " us after frame " +
                 std::to_string(anchor));
    const std::map<std::string, std::string> before = FilesUnder(File("user_data"));
    std::vector<std::string> leftOver;
    ASSERT_TRUE(RunAndKill(kind, anchor, micros, leftOver));
    ++kills;
    EXPECT_EQ(leftOver, std::vector<std::string>{}) << "the start after the kill before";
    ExpectWholeFiles(before);
    if (!TemporariesUnder(Path()).empty()) {
      ++left;
      ++leftTemporary[kind.name];
    }
    if (HasFailure()) break;
  }
  StartBriefly();
  EXPECT_EQ(TemporariesUnder(Path()), std::vector<std::string>{}) << "the start after the last kill";
  std::string byKind;
  for (const WriteKind& kind : kinds)
    byKind += std::string(byKind.empty() ? "" : ", ") + kind.name + " " + std::to_string(leftTemporary[kind.name]);
  std::printf("[ kills    ] %d kills, %d left a temporary before the next start (%s)\n", kills, left, byKind.c_str());
}

}  // namespace
