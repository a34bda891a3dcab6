// Replay playback through the whole program: the built program, headless
// and --fast, chooses the title's replay row, opens a replay of the default
// game's first stage and plays it back up to the frame that takes the
// flag, in a window at 32 bits in Direct3D and in DirectDraw. The replay is
// recorded once in the set-up the way a player saves one: a free play of
// the stage won by scripted keys and F1 while the totals stand, the save
// dialog answered; the set-up then checks that the played-back frame that
// takes the flag shows the recorded one. Music is off, so that no music
// thread competes with the frames. Each iteration is one whole run (the
// time); fps counts its frames over its wall time, playback_fps the frames
// after the title's choice over the time they add to a run that stops at
// the choice. BM_StagePlay times the recorded play itself (walking and
// jumping through the first stage to its flag) with the game's own options,
// music on, and reports its peak resident memory; play_fps counts its frames
// after the choice as playback_fps does. BM_StagePlayHashed is the same run
// with --hash; BM_StagePlayConverted has its frames converted as --hash has
// them (a frame dump past the run's end) without hashing them, so the two
// tell the conversion's part of --hash's cost from the hash's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/program_runs.h"
#include "data/option_data.h"
#include "platform/win/file_system.h"

namespace {

// The title's rows and the frame the row is chosen on.
constexpr int kFreePlayRow = 3, kReplayRow = 4;
constexpr int kChoice = 40;
// A free play's fade-in starts after this frame; each banner stands this
// many frames, and a replay shows one banner where the stage shows two.
constexpr int kPlayOffset = 56;
constexpr int kBannerFrames = 79;
// The recorded play takes the flag, then F1 saves it while the totals
// stand; the same frame played back comes a banner earlier.
constexpr int kFlagTaken = kPlayOffset + 849;
constexpr int kSaveKey = kPlayOffset + 905;
constexpr int kRecordFrames = kPlayOffset + 944;
constexpr int kPlayedBack = kFlagTaken - kBannerFrames;

constexpr const char* kStageFile = "data\\lvl9\\Stage1.lvl9_815";
constexpr const char* kReplayFile = "user_data\\rec9\\bench.rec9_815";

std::string Span(int first, int last, const char* keys) {
  return std::to_string(first) + "-" + std::to_string(last) + " " + keys + "\n";
}
std::string At(int frame, const char* keys) { return std::to_string(frame) + " " + keys + "\n"; }

// The cursor moves a row every other frame from frame 20 on.
std::string TitleRowKeys(int row) {
  std::string s;
  for (int k = 1; k <= row; ++k) s += At(18 + 2 * k, "Down");
  return s + At(kChoice, "Z");
}

// Right held to the flag, Z over the pit, the walker and the step.
std::string PlayKeys() {
  std::string s = TitleRowKeys(kFreePlayRow) + Span(kPlayOffset + 1, kFlagTaken, "Right");
  for (const int jump : {305, 432, 585}) s += Span(kPlayOffset + jump, kPlayOffset + jump + 20, "Z");
  return s;
}

// The play, then F1 saves it.
std::string RecordingKeys() { return PlayKeys() + At(kSaveKey, "F1"); }

// One hash per frame number; a held game shows a number many times and the
// last showing counts.
std::map<int, std::string> Hashes(const std::string& path) {
  std::map<int, std::string> hashes;
  std::istringstream lines(ReadAll(path));
  for (std::string number, value; lines >> number >> value;) hashes[std::stoi(number)] = value;
  return hashes;
}

class ReplayFolder {
 public:
  ReplayFolder() : m_game("lf_replay") {
    const std::string& path = m_game.Path();
    if (path.empty()) return;
    std::filesystem::create_directories(m_game.File("user_data/rec9"));
    cOptionData options;
    options.bMusic = 0;
    if (!options.SaveToFile(FromNativePath(m_game.File("user_data/Option.dat")))) return;
    m_ready = Record() && PlaysBack();
  }

  bool Ready() const { return m_ready; }
  const std::string& Path() const { return m_game.Path(); }

  // The program's arguments for a playback run that stops after `frames`.
  std::vector<std::string> Playback(int frames) const {
    return {LUMENFOLD_BINARY, "--fast",
            "--answers",      m_game.File("play_answers.txt"),
            "--input",        m_game.File("play_keys.txt"),
            "--frames",       std::to_string(frames)};
  }

  bool UseBackEnd(int direct3D) const { return m_game.UseBackEnd(direct3D); }

 private:
  bool Record() const {
    WriteAll(m_game.File("record_keys.txt"), RecordingKeys());
    WriteAll(m_game.File("record_answers.txt"), std::string(kStageFile) + "\n" + kReplayFile + "\n");
    const std::vector<std::string> args = {LUMENFOLD_BINARY, "--fast",
                                           "--answers",      m_game.File("record_answers.txt"),
                                           "--input",        m_game.File("record_keys.txt"),
                                           "--hash",         m_game.File("recorded.txt"),
                                           "--frames",       std::to_string(kRecordFrames)};
    return Spawn(args, m_game.Path()).exitCode == 0 &&
           std::filesystem::exists(m_game.File("user_data/rec9/bench.rec9_815"));
  }

  bool PlaysBack() const {
    WriteAll(m_game.File("play_keys.txt"), TitleRowKeys(kReplayRow));
    WriteAll(m_game.File("play_answers.txt"), std::string(kReplayFile) + "\n");
    std::vector<std::string> args = Playback(kPlayedBack);
    args.insert(args.end(), {"--hash", m_game.File("played.txt")});
    if (Spawn(args, m_game.Path()).exitCode != 0) return false;
    const std::string recorded = Hashes(m_game.File("recorded.txt"))[kFlagTaken];
    return !recorded.empty() && Hashes(m_game.File("played.txt"))[kPlayedBack] == recorded;
  }

  DefaultGameFolder m_game;
  bool m_ready = false;
};

const ReplayFolder& Folder() {
  static const ReplayFolder folder;
  return folder;
}

// Argument: 1 Direct3D, 0 DirectDraw.
void BM_ReplayPlayback(benchmark::State& state) {
  const ReplayFolder& folder = Folder();
  if (!folder.Ready() || !folder.UseBackEnd(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the replay could not be recorded and played back");
    return;
  }
  double whole = 0.0, choice = 0.0;
  for (auto _ : state) {
    const ChildRun toChoice = Spawn(folder.Playback(kChoice), folder.Path());
    const ChildRun run = Spawn(folder.Playback(kPlayedBack), folder.Path());
    if (toChoice.exitCode != 0 || run.exitCode != 0) {
      state.SkipWithError("the program did not exit with 0");
      return;
    }
    state.SetIterationTime(run.seconds);
    whole += run.seconds;
    choice += toChoice.seconds;
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(state.range(0) ? "Direct3D 32" : "DirectDraw 32");
  state.counters["frames"] = kPlayedBack;
  state.counters["fps"] = whole > 0 ? kPlayedBack * runs / whole : 0;
  state.counters["playback_fps"] = whole > choice ? (kPlayedBack - kChoice) * runs / (whole - choice) : 0;
}
BENCHMARK(BM_ReplayPlayback)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a run does with its shown frames.
enum class FrameLook { kNone, kConverted, kHashed };

// The default game as it is shipped (music on), with the keys and answers of
// a free play of the first stage.
class PlayFolder {
 public:
  PlayFolder() : m_game("lf_stage_play") {
    if (m_game.Path().empty()) return;
    WriteAll(m_game.File("keys.txt"), PlayKeys());
    WriteAll(m_game.File("answers.txt"), std::string(kStageFile) + "\n");
    m_ready = true;
  }
  bool Ready() const { return m_ready; }
  const std::string& Path() const { return m_game.Path(); }
  // A run that stops after `frames`; with kHashed every shown frame's hash
  // is written as tests do, with kConverted every frame is converted for a
  // dump that never comes.
  std::vector<std::string> Play(int frames, FrameLook look) const {
    std::vector<std::string> args = {
        LUMENFOLD_BINARY,        "--fast",   "--answers",           m_game.File("answers.txt"), "--input",
        m_game.File("keys.txt"), "--frames", std::to_string(frames)};
    if (look == FrameLook::kHashed) args.insert(args.end(), {"--hash", m_game.File("hashes.txt")});
    if (look == FrameLook::kConverted)
      args.insert(args.end(), {"--dump-frame", std::to_string(frames + 1) + ":" + m_game.File("never.png")});
    return args;
  }
  bool UseBackEnd(int direct3D) const { return m_game.UseBackEnd(direct3D); }

 private:
  DefaultGameFolder m_game;
  bool m_ready = false;
};

// Argument: 1 Direct3D, 0 DirectDraw.
void StagePlayRuns(benchmark::State& state, FrameLook look) {
  static const PlayFolder folder;
  if (!folder.Ready() || !folder.UseBackEnd(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the game folder could not be made");
    return;
  }
  double whole = 0.0, choice = 0.0, rss = 0.0;
  for (auto _ : state) {
    const ChildRun toChoice = Spawn(folder.Play(kChoice, look), folder.Path());
    const ChildRun run = Spawn(folder.Play(kFlagTaken, look), folder.Path());
    if (toChoice.exitCode != 0 || run.exitCode != 0) {
      state.SkipWithError("the program did not exit with 0");
      return;
    }
    state.SetIterationTime(run.seconds);
    whole += run.seconds;
    choice += toChoice.seconds;
    rss = std::max(rss, run.maxRssMiB);
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetLabel(state.range(0) ? "Direct3D 32" : "DirectDraw 32");
  state.counters["frames"] = kFlagTaken;
  state.counters["fps"] = whole > 0 ? kFlagTaken * runs / whole : 0;
  // The frames from the title's choice on (the stage's load among them) over
  // the time they add to a run that stops at the choice: the start left out.
  state.counters["play_fps"] = whole > choice ? (kFlagTaken - kChoice) * runs / (whole - choice) : 0;
  state.counters["peak_rss_mib"] = rss;
}

void BM_StagePlay(benchmark::State& state) { StagePlayRuns(state, FrameLook::kNone); }
BENCHMARK(BM_StagePlay)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with --hash: what hashing adds to a frame of the whole program.
void BM_StagePlayHashed(benchmark::State& state) { StagePlayRuns(state, FrameLook::kHashed); }
BENCHMARK(BM_StagePlayHashed)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frames converted as for --hash, not hashed: the conversion's part.
void BM_StagePlayConverted(benchmark::State& state) { StagePlayRuns(state, FrameLook::kConverted); }
BENCHMARK(BM_StagePlayConverted)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
