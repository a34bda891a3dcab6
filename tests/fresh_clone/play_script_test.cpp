// scripts/play as a new user meets it: on a tree with nothing built, it builds
// what the program needs, writes the default game and starts it. Here the
// program runs headless, its start dialog answered and its sound written to
// a file, and goes from the title to the options screen, whose piece is the
// default game's Ogg music.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The build alone takes minutes on a loaded machine.
constexpr std::chrono::minutes kPlayDeadline(20);

// The options screen stands from frame 150 (as in the screenshot tests);
// two seconds of its music are listened to.
constexpr int kOptionsShown = 150;
constexpr int kOptionsHeard = kOptionsShown + 120;
constexpr int kFrames = kOptionsHeard + 30;

// The output device's frames: two floats each.
constexpr std::size_t kAudioFrameBytes = 2 * sizeof(float);
// Quieter than this the piece could not be heard.
constexpr float kAudible = 1e-3f;

// The tree as a clone of it would be: every file git tracks or would track,
// as it is in the working tree, and nothing it ignores (no build folder).
bool CopyCheckout(const std::string& from, const std::string& to, std::string& error) {
  ScopedGameFolder scratch;
  ProgramOptions o;
  o.args = {"-C", from, "ls-files", "-z", "--cached", "--others", "--exclude-standard", "--deduplicate"};
  const ProgramRun listed = RunProgram("/usr/bin/git", scratch.Path(), o);
  if (listed.exitCode != 0) return error = "git ls-files failed: " + listed.err, false;
  std::size_t copied = 0;
  for (std::size_t at = 0, end; (end = listed.out.find('\0', at)) != std::string::npos; at = end + 1) {
    const fs::path source = fs::path(from) / listed.out.substr(at, end - at);
    if (!fs::is_regular_file(source)) continue;  // deleted in the working tree
    const fs::path target = fs::path(to) / listed.out.substr(at, end - at);
    fs::create_directories(target.parent_path());
    std::error_code ec;
    if (!fs::copy_file(source, target, ec)) return error = source.string() + ": " + ec.message(), false;
    ++copied;
  }
  if (copied == 0) return error = "no file listed under " + from, false;
  return true;
}

int ShownFrames(const std::string& hashes) { return static_cast<int>(Lines(ReadText(hashes)).size()); }

std::uintmax_t FileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// The loudest sample of the output between two byte offsets.
float Peak(const std::string& raw, std::uintmax_t from, std::uintmax_t to) {
  from -= from % kAudioFrameBytes;
  to = std::min<std::uintmax_t>(to, raw.size());
  float peak = 0;
  for (std::uintmax_t at = from; at + sizeof(float) <= to; at += sizeof(float)) {
    float sample;
    std::memcpy(&sample, raw.data() + at, sizeof sample);
    peak = std::max(peak, std::fabs(sample));
  }
  return peak;
}

TEST(FreshClone, PlayBuildsWhatTheProgramLoadsAndStartsTheDefaultGameWithoutABox) {
  ScopedGameFolder work;
  const std::string tree = work.File("lumenfold");
  std::string error;
  ASSERT_TRUE(CopyCheckout(LUMENFOLD_SOURCE_DIR, tree, error)) << error;

  WriteText(work.File("answers.txt"), "click:1000\n");  // the start dialog's Start: the mode it proposes
  WriteText(work.File("keys.txt"), TitleRowKeys(5));
  const std::string hashes = work.File("hashes.txt");
  const std::string sound = work.File("sound.raw");
  ProgramOptions o;
  o.args = {"--answers", work.File("answers.txt"), "--input", work.File("keys.txt"),
            "--frames",  std::to_string(kFrames),  "--hash",  hashes};
  o.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound}};
  StartedProgram play(tree + "/scripts/play", work.Path(), o);
  // Frames come at their pace, and so does the sound: what is written
  // between two frames is what was heard between them.
  ASSERT_TRUE(
      play.WaitUntil([&] { return ShownFrames(hashes) >= kOptionsShown; }, "the options screen", kPlayDeadline));
  const std::uintmax_t optionsFrom = FileSize(sound);
  ASSERT_TRUE(play.WaitUntil([&] { return ShownFrames(hashes) >= kOptionsHeard; }, "the options' music"));
  const std::uintmax_t optionsTo = FileSize(sound);
  const ProgramRun run = play.Wait();

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LinesStartingWith(run.err, "MessageBox ["), std::vector<std::string>{}) << run.err;
  EXPECT_EQ(LinesStartingWith(run.err, "Dialog [").size(), 1u) << "the start dialog alone: " << run.err;
  EXPECT_NE(run.out.find("Writing the default game into " + tree + "/build/game.\n"), std::string::npos) << run.out;
  for (const char* library : {"Vox.so", "GuruGuruSMF4.so"}) EXPECT_TRUE(Exists(tree + "/build/" + library));
  EXPECT_EQ(ShownFrames(hashes), kFrames);
  ASSERT_GT(optionsTo, optionsFrom);
  EXPECT_GT(Peak(ReadText(sound), optionsFrom, optionsTo), kAudible) << "the options screen's piece is silent";
}

}  // namespace
