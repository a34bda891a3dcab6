// The real program started in a folder: what it leaves there and how it ends.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/support/game_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

// A short run that answers every box with OK.
ProgramOptions ShortRun(const ScopedGameFolder& folder, int frames, std::vector<std::string> extra = {}) {
  // The folder is filled here, so a test that removes or damages one of its files has to do so
  // after this call. A System.ini written before the call must survive MakeGameFolder, and several
  // tests below count on that. The check is an EXPECT because gtest's ASSERT macros need a
  // function returning void.
  std::string error;
  EXPECT_TRUE(MakeGameFolder(folder, error)) << error;
  WriteText(folder.File("answers.txt"), "ok\nok\nok\n");
  ProgramOptions o;
  o.args = {"--frames", std::to_string(frames), "--fast", "--answers", "answers.txt"};
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  return o;
}

TEST(Startup, TheReportStartsWithTheVersionAndTheMachine) {
  ScopedGameFolder folder;
  // Arguments are evaluated before the call, so ShortRun has filled the folder by the time the
  // program starts.
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), ShortRun(folder, 3));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(Exists(folder.File("Report_Game.txt")));
  const auto lines = Lines(ReadText(folder.File("Report_Game.txt")));
  const char* const patterns[] = {
      R"(App : ver 815)",     R"(OS : \S.* PID 2 Build \d+)", R"(CPU : .* \d+)",      R"(Mem Total : \d+\.\d{3}MB)",
      R"(Mem Free : +\d+MB)", R"(Vir Total : \d+\.\d{3}MB)",  R"(Vir Free : +\d+MB)", R"(HD Free : +\d+MB)",
  };
  // Stops the test before the loop could index past a short report. Further lines are allowed,
  // since only the first eight are compared.
  ASSERT_GE(lines.size(), std::size(patterns));
  for (std::size_t i = 0; i < std::size(patterns); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
        << "line " << i << ": \"" << lines[i] << "\" should match " << patterns[i];
  EXPECT_FALSE(Exists(folder.File("EC_Game.txt"))) << "the error log is off in a normal run";
}

TEST(Startup, RunsTheAskedFramesAndClosesInTheOrderlyPath) {
  ScopedGameFolder folder;
  ProgramOptions o = ShortRun(folder, 120, {"--hash", "hashes.txt"});
  o.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
  // Comes after ShortRun so that no System.ini is left in the folder when the program starts.
  std::remove(folder.File("System.ini").c_str());
  // Without System.ini the start asks for the drawing mode; the choice
  // stored before answers it.
  std::filesystem::create_directories(folder.File("user_data"));
  // The explicit length of 20 is needed because the data holds zero bytes; built from the literal
  // alone, the string would end after its first two bytes.
  WriteText(folder.File("user_data/Boot.dat"), std::string("\x2F\x03\0\0\x02\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0", 20));
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto hashes = Lines(ReadText(folder.File("hashes.txt")));
  // Every asked frame is shown, in order, and none past the last.
  ASSERT_EQ(hashes.size(), 120u);
  // The text before the first space is the frame number, counted from 1: index 0 must give "1" and
  // index 119 "120".
  for (std::size_t i = 0; i < hashes.size(); ++i)
    EXPECT_EQ(hashes[i].substr(0, hashes[i].find(' ')), std::to_string(i + 1)) << "line " << i;
  // The close path ends the workers in its fixed order, then the window.
  const std::string errorLog = ReadText(folder.File("EC_Game.txt"));
  const char* const order[] = {"WM_CLOSE 成功！", "thPause.Exit()", "Exit A",    "GameLoop WM_QUIT!",
                               "Exit E",          "thGame.Exit()",  "WM_DESTROY"};
  // Each search starts where the last entry was found, so an entry logged too early is not seen
  // and the test fails. No entry contains the next one, so one piece of log text can't satisfy two
  // of them.
  std::size_t at = 0;
  for (const char* line : order) {
    const std::size_t found = errorLog.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << errorLog;
    at = found;
  }
  // Without "System.ini" the start says so and goes on.
  EXPECT_NE(ReadText(folder.File("Report_Game.txt")).find("System.ini の読み込みに失敗しました！"), std::string::npos);
}

TEST(Startup, DumpsTheClearedFrameAt640x480) {
  ScopedGameFolder folder;
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), ShortRun(folder, 5, {"--dump-frame", "2:f.png"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string png = ReadText(folder.File("f.png"));
  // A PNG opens with an 8-byte signature, then the header chunk's length and type at 4 bytes each,
  // so the width sits at 16 and the height at 20. Reading both takes bytes up to 23.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // PNG numbers are big-endian. The casts matter where char is signed: 640 is stored as 00 00 02
  // 80, and the 0x80 would otherwise turn negative instead of giving 2 * 256 + 128.
  auto be32 = [&](std::size_t at) {
    return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8 |
           (unsigned char)png[at + 3];
  };
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 480);
}

TEST(Startup, SavesTheWindowPlacementOnCloseInWindowModeOnly) {
  // Each mode gets a new folder, so a placement saved by the first pass can't be found by the
  // second.
  for (const char* mode : {"1", "0"}) {
    ScopedGameFolder folder;
    WriteText(folder.File("System.ini"), std::string("Direct3D=1\nWindowMode=") + mode + "\nExit\n");
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), ShortRun(folder, 3));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string placement = ReadText(folder.File("user_data/Window.dat"));
    if (*mode == '1') {
      ASSERT_EQ(placement.size(), 32u) << "version, field count, five fields, string count";
      // Four bytes per number make 4 + 4 + 5 * 4 + 4 = 32. The first is little-endian, 0x2F + 3 *
      // 256 = 815, the version the report also prints; the next is the field count, 5.
      EXPECT_EQ(placement.substr(0, 8), std::string("\x2F\x03\0\0\x05\0\0\0", 8));
    } else {
      EXPECT_FALSE(Exists(folder.File("user_data/Window.dat"))) << "full screen never saves it";
    }
  }
}

TEST(Startup, ASecondCopyAsksAndEndsTheFirstOnlyWhenToldTo) {
  ScopedGameFolder folder;
  std::string error;
  ASSERT_TRUE(MakeGameFolder(folder, error)) << error;
  WriteText(folder.File("System.ini"), "Direct3D=1\nExit\n");
  ProgramOptions first;
  // Without "--frames" this copy has no frame limit of its own, so it is still there when the
  // second one starts.
  first.args = {"--fast", "--hash", "first.txt"};
  first.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
  StartedProgram running(LUMENFOLD_BINARY, folder.Path(), first);
  // It runs frames once its start is done.
  ASSERT_TRUE(
      running.WaitUntil([&] { return !ReadText(folder.File("first.txt")).empty(); }, "the first copy's first frame"));

  ScopedGameFolder second;
  ASSERT_TRUE(MakeGameFolder(second, error)) << error;
  ProgramOptions ask;
  // The second copy has its own game folder, and this is the one setting that ties it to the first
  // copy.
  ask.runtimeFolder = folder.Path() + "/.run";
  WriteText(second.File("no.txt"), "no\n");
  ask.args = {"--answers", "no.txt"};
  const ProgramRun refused = RunProgram(LUMENFOLD_BINARY, second.Path(), ask);
  EXPECT_EQ(refused.exitCode, 0);
  // From C++20 on, a u8 literal is made of char8_t, which std::string's find doesn't take, hence
  // the cast.
  EXPECT_NE(refused.err.find(reinterpret_cast<const char*>(u8"[二重起動]")), std::string::npos) << refused.err;
  EXPECT_TRUE(running.Running()) << "answered No, the first copy keeps running";

  WriteText(second.File("yes.txt"), "yes\nok\n");
  ask.args = {"--answers", "yes.txt", "--frames", "3", "--fast"};
  const ProgramRun replaced = RunProgram(LUMENFOLD_BINARY, second.Path(), ask);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  // The first copy has no frame limit, so this wait ends only because the second copy was told
  // yes.
  const ProgramRun ended = running.Wait();
  EXPECT_EQ(ended.exitCode, 0) << "the first copy closes in its own orderly path";
  EXPECT_NE(ReadText(folder.File("EC_Game.txt")).find("WM_CLOSE 成功！"), std::string::npos);
}

TEST(Startup, TellsTheEditorAboutStartAndEnd) {
  ScopedGameFolder folder;
  const std::string runtime = folder.Path() + "/.run";
  // The folder must exist before bind, which creates the socket's file in it.
  mkdir(runtime.c_str(), 0700);
  const std::string socketPath = runtime + "/Lumenfold_Editor";
  // The socket is bound before the program starts, so both messages wait in its queue. Datagrams
  // keep their boundaries, so one recv returns one message.
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), ShortRun(folder, 3, {"--editor"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::uint32_t packet[4] = {};
  // The program has already ended, so a message not queued by now won't come; MSG_DONTWAIT makes
  // that a failed check rather than a hang. Four 32-bit values make the 16 bytes.
  ASSERT_EQ(recv(fd, packet, sizeof packet, MSG_DONTWAIT), 16);
  EXPECT_EQ(packet[1], 1u) << "start: dwData 1";
  EXPECT_EQ(packet[2], 4u);
  EXPECT_EQ(packet[3], 1u);
  ASSERT_EQ(recv(fd, packet, sizeof packet, MSG_DONTWAIT), 16);
  EXPECT_EQ(packet[1], 0u) << "end: dwData 0";
  EXPECT_EQ(packet[3], 1u) << "a normal end carries 1";
  close(fd);
}

TEST(Startup, TheDataFolderIsMadeFromTheDefaultsOnlyWhenTheUserAgrees) {
  for (const char* answer : {"yes", "no"}) {
    ScopedGameFolder folder;
    // ShortRun is not used here, because the question is only asked while the data folder is
    // missing.
    mkdir(folder.File("default").c_str(), 0755);
    WriteText(folder.File("default/System.dat"), "sys");
    WriteText(folder.File("answers.txt"), std::string(answer) + "\nok\nok\n");
    ProgramOptions o;
    o.args = {"--frames", "2", "--fast", "--answers", "answers.txt"};
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
    // Either way the start stops: without data, or with the defaults' broken System.dat.
    EXPECT_EQ(run.exitCode, kFailedStartExitCode) << run.err;
    EXPECT_NE(run.err.find(reinterpret_cast<const char*>(u8"デフォルトデータを作成しますか？")), std::string::npos)
        << run.err;
    const std::string report = ReadText(folder.File("Report_Game.txt"));
    const bool stopped = report.find("「data」フォルダの作成に失敗…") != std::string::npos;
    if (*answer == 'y') {
      // The default was copied unchanged, so this run fails later than the refused one and without
      // the folder message.
      EXPECT_EQ(ReadText(folder.File("data/System.dat")), "sys");
      EXPECT_FALSE(stopped);
    } else {
      EXPECT_FALSE(Exists(folder.File("data")));
      EXPECT_TRUE(stopped) << "without data the start stops with its message";
    }
  }
}

TEST(Startup, ABrokenProjectFileStopsTheStartWithItsMessage) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"data/System.dat", "data\\System.dat の読み込みに失敗…"},
      {"data/database/Sound.dat", "データベースの読み込みに失敗…"},
      {"data/WorldMap.dat", "data\\WorldMap.dat のロードに失敗！"},
      {"data/CommonPalette.cpal9", "data\\CommonPalette.cpal9 のロードに失敗！"},
  };
  for (const auto& c : cases) {
    ScopedGameFolder folder;
    ProgramOptions o = ShortRun(folder, 3, {"--hash", "hashes.txt"});
    // The old content is read in full before WriteText is entered, so the file can be its own
    // source. Only its first nine bytes stay.
    WriteText(folder.File(c.file), ReadText(folder.File(c.file)).substr(0, 9));  // cut short
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
    EXPECT_EQ(run.exitCode, kFailedStartExitCode) << run.err;
    EXPECT_NE(ReadText(folder.File("Report_Game.txt")).find(c.message), std::string::npos) << c.file;
    EXPECT_FALSE(Exists(folder.File("hashes.txt"))) << "no frame runs without the project's data";
  }
}

TEST(Startup, AnUnknownOptionIsRefusedWithAMessage) {
  ScopedGameFolder folder;
  ProgramOptions o;
  o.args = {"--no-such-option"};
  const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("unknown option --no-such-option"), std::string::npos) << run.err;
  // The refusal comes before the report is written.
  EXPECT_FALSE(Exists(folder.File("Report_Game.txt")));
}

}  // namespace

namespace {

// The release at the end reports how full the first two fonts' full-width
// atlases got; only DirectDraw keeps atlases with this System.ini.
TEST(Startup, TheEndReportsTheFontAtlasesOfTheFirstTwoFonts) {
  const struct {
    const char* ini;
    const char* tail;
  } cases[] = {{"Direct3D=0\nWindowMode=1\nBpp=32\nExit\n", "\nFont10 : 256\nFont16 : 256\n"},
               {"Direct3D=1\nWindowMode=1\nExit\n", "\nDirect3D : ×\nAGP : ×\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    ScopedGameFolder folder;
    WriteText(folder.File("System.ini"), c.ini);
    const ProgramRun run = RunProgram(LUMENFOLD_BINARY, folder.Path(), ShortRun(folder, 3));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string report = ReadText(folder.File("Report_Game.txt"));
    const std::string tail = c.tail;
    // Sizes are unsigned, so a report shorter than the tail would make the subtraction below wrap
    // round and substr throw.
    ASSERT_GE(report.size(), tail.size());
    // Comparing the very end also proves that nothing follows: with Direct3D=1 the report has to
    // stop at the AGP line, with no font lines after it.
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << report;
  }
}

}  // namespace
