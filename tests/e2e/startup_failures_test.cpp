// Every way the start can fail that a game folder can provoke, seen from
// outside: the boxes on standard error, the report and error log lines, and
// whether any frame was shown. Also the depth the start picks, the folders it
// makes in their order, the editor's notices around a failed start and a
// test play, and the main window as a virtual X display sees it.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/system_data.h"
#include "platform/win/codepage.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/game_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"
#include "tools/default_stage.h"

namespace {

// The title's opening fade is over by then: its menu waits from frame 17.
constexpr int kFrames = 20;
constexpr int kFirstTitleMenuFrame = 17;

const char* const kErrorCaption = "エラー";

using Env = std::vector<std::pair<std::string, std::string>>;

struct Box {
  const char* caption;
  const char* text;
};

// A box as the automation writes it: UTF-8, line feeds as "\n".
std::string BoxLine(const Box& box) {
  std::string text;
  for (char c : Cp932ToUtf8OrRaw(box.text)) text += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "MessageBox [" + Cp932ToUtf8OrRaw(box.caption) + "] " + text;
}

std::vector<std::string> BoxLines(const std::vector<Box>& boxes) {
  std::vector<std::string> lines;
  for (const Box& box : boxes) lines.push_back(BoxLine(box));
  return lines;
}

// Every box and dialog the program showed, in order.
std::vector<std::string> ShownBoxes(const std::string& err) {
  std::vector<std::string> shown;
  for (const std::string& line : Lines(err))
    if (line.rfind("MessageBox [", 0) == 0 || line.rfind("Dialog [", 0) == 0) shown.push_back(line);
  return shown;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text))
    if (l == line) return true;
  return false;
}

// One start with the error log on, --frames kFrames and the frame hashes.
struct Start {
  ProgramRun run;
  std::string report;
  std::string errorLog;
  std::string hashes;
};

Start RunStart(const ScopedGameFolder& folder, const std::vector<std::string>& extra = {},
               const std::string& answers = "ok\nok\nok\n", const Env& env = {}) {
  WriteText(folder.File("answers.txt"), answers);
  ProgramOptions o;
  o.args = {"--answers", "answers.txt", "--frames", std::to_string(kFrames), "--fast", "--hash", "hashes.txt"};
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  o.env = {{"LUMENFOLD_ERROR_LOG", "1"}};
  o.env.insert(o.env.end(), env.begin(), env.end());
  Start s;
  s.run = RunProgram(LUMENFOLD_BINARY, folder.Path(), o);
  s.report = ReadText(folder.File("Report_Game.txt"));
  s.errorLog = ReadText(folder.File("EC_Game.txt"));
  s.hashes = ReadText(folder.File("hashes.txt"));
  return s;
}

using GameMaker = bool (*)(const ScopedGameFolder&, std::string&);

// Writing the default game takes longer than a start: each kind is written
// once and copied into every case's folder.
class GameTemplate {
 public:
  explicit GameTemplate(GameMaker make) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumenfold-game-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      m_error = "mkdtemp failed";
      return;
    }
    m_path = pattern;
    ScopedGameFolder maker;
    if (make(maker, m_error)) std::filesystem::copy(maker.Path(), m_path, std::filesystem::copy_options::recursive);
  }
  ~GameTemplate() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  GameTemplate(const GameTemplate&) = delete;
  GameTemplate& operator=(const GameTemplate&) = delete;

  bool CopyInto(const ScopedGameFolder& folder, std::string& error) const {
    if (!m_error.empty()) return error = m_error, false;
    std::error_code ec;
    std::filesystem::copy(m_path, folder.Path(), std::filesystem::copy_options::recursive, ec);
    if (ec) return error = ec.message(), false;
    return true;
  }

 private:
  std::string m_path;
  std::string m_error;
};

void MakeGame(const ScopedGameFolder& folder, GameMaker make = MakeGameFolder) {
  static std::map<GameMaker, std::unique_ptr<GameTemplate>> templates;
  std::unique_ptr<GameTemplate>& made = templates[make];
  if (!made) made = std::make_unique<GameTemplate>(make);
  std::string error;
  EXPECT_TRUE(made->CopyInto(folder, error)) << error;
}

void EmptyFolder(const ScopedGameFolder& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    std::filesystem::remove_all(entry.path());
}

void CutShort(const char* path) { WriteText(path, ReadText(path).substr(0, 9)); }

// The project's own transparent colour, which rules out 8 bits.
void UseOwnTransparentColour(int ddDepthChoice) {
  cSystemData system;
  ASSERT_TRUE(system.Load("data\\System.dat"));
  system.bOwnTransparentColor = 1;
  system.nDDDepthChoice = ddDepthChoice;
  ASSERT_TRUE(system.SaveToFile("data\\System.dat"));
}

// "Ask" is what System.ini's defaults say; the saved choice skips the dialog:
// version 815, two fields (Direct3D, do not ask again), no texts.
void SaveDrawModeChoice() {
  std::filesystem::create_directories("user_data");
  WriteText("user_data/Boot.dat", std::string("\x2F\x03\0\0\x02\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0", 20));
}

enum Channel { kReport = 1, kErrorLog = 2 };

struct StopCase {
  const char* name;
  const char* ini;                                      // System.ini; nullptr keeps the default game's
  std::function<void(const ScopedGameFolder&)> change;  // after the game is written
  std::vector<Box> boxes;                               // every box shown, in order
  const char* message;                                  // the start's last word
  int channels;                                         // where else it is written, as the last lines
  const char* absent = nullptr;                         // a folder the start must not leave behind
  std::string answers = "ok\nok\nok\n";
  Env env = {};
};

const char* const kDataMessage = "「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。";
const char* const kBadModeMessage = "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！";
const char* const kBadWindowDepthMessage =
    "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！";

// Full screen and a window each at the depths no back end takes; the desktop
// here has 32 bits.
std::vector<StopCase> ScreenModeCases() {
  const struct {
    const char* name;
    const char* ini;
    const char* message;
  } modes[] = {
      {"Direct3D full screen at 8 bits", "Direct3D=1\nWindowMode=0\nBpp=8\nExit\n", kBadModeMessage},
      {"Direct3D full screen at 24 bits", "Direct3D=1\nWindowMode=0\nBpp=24\nExit\n", kBadModeMessage},
      {"DirectDraw full screen at 24 bits", "Direct3D=0\nWindowMode=0\nBpp=24\nExit\n", kBadModeMessage},
      {"DirectDraw window at 8 bits", "Direct3D=0\nWindowMode=1\nBpp=8\nExit\n", kBadModeMessage},
      {"Direct3D window at 24 bits", "Direct3D=1\nWindowMode=1\nBpp=24\nExit\n", kBadModeMessage},
      {"Direct3D window at 16 bits", "Direct3D=1\nWindowMode=1\nBpp=16\nExit\n", kBadWindowDepthMessage},
      {"DirectDraw window at 16 bits", "Direct3D=0\nWindowMode=1\nBpp=16\nExit\n", kBadWindowDepthMessage},
  };
  std::vector<StopCase> cases;
  for (const auto& m : modes) cases.push_back({m.name, m.ini, {}, {{kErrorCaption, m.message}}, m.message, 0});
  cases.push_back({"DirectDraw full screen at 8 bits with the project's transparent colour",
                   "Direct3D=0\nWindowMode=0\nBpp=8\nExit\n",
                   [](const ScopedGameFolder&) { UseOwnTransparentColour(2); },
                   {{kErrorCaption, kBadModeMessage}},
                   kBadModeMessage,
                   0});
  return cases;
}

std::vector<StopCase> StopCases() {
  // clang-format off
  std::vector<StopCase> cases = {
      {"no data and no defaults", nullptr, EmptyFolder, {{kErrorCaption, kDataMessage}}, kDataMessage,
       kReport | kErrorLog, "user_data"},
      {"defaults that cannot be copied",
       nullptr,
       [](const ScopedGameFolder& f) {
         std::filesystem::rename(f.File("data"), f.File("default"));
         std::filesystem::create_symlink("nowhere", f.File("default/dangling"));
       },
       {{"デフォルトデータ作成の確認", "データが存在しません！デフォルトデータを作成しますか？\n"},
        {kErrorCaption, kDataMessage}},
       kDataMessage,
       kReport | kErrorLog,
       "data",
       "yes\nok\n"},
      {"a broken database file", nullptr, [](const ScopedGameFolder&) { CutShort("data/database/Anime.dat"); },
       {{kErrorCaption, "data\\database\\Anime.dat の読み込みに失敗しました！"},
        {kErrorCaption, "データベースの読み込みに失敗…"}},
       "データベースの読み込みに失敗…", kReport | kErrorLog},
      {"a broken System.dat", nullptr, [](const ScopedGameFolder&) { CutShort("data/System.dat"); },
       {{kErrorCaption, "data\\System.dat の読み込みに失敗…"}}, "data\\System.dat の読み込みに失敗…",
       kReport | kErrorLog},
      {"a missing game palette", nullptr, [](const ScopedGameFolder&) { std::remove("bmp/plt/Palette.bmp"); },
       {{kErrorCaption, "DDLoadPaletteFromFile失敗"}}, "DDLoadPaletteFromFile失敗", kErrorLog},
      {"a missing debug font picture", nullptr, [](const ScopedGameFolder&) { std::remove("bmp/Debug.bmp"); },
       {{kErrorCaption, "bmp\\Debug.bmp の読み込みに失敗！"}}, "bmp\\Debug.bmp の読み込みに失敗！", 0},
      {"a missing colour theme at 8 bits", "Direct3D=0\nWindowMode=0\nBpp=8\nExit\n",
       [](const ScopedGameFolder&) { std::filesystem::remove_all("bmp/hbt"); },
       {{kErrorCaption, "bmp\\hbt\\hbt00.dat の読み込みに失敗！"}}, "bmp\\hbt\\hbt00.dat の読み込みに失敗！", 0},
      {"no sound device", nullptr, {}, {{kErrorCaption, "DS_Init失敗！"}}, "DS_Init失敗！", kErrorLog, nullptr,
       "ok\nok\nok\n", {{"SDL_AUDIODRIVER", "no-such-driver"}}},
      {"a report log that cannot be made",
       nullptr,
       [](const ScopedGameFolder& f) { std::filesystem::create_directory(f.File("Report_Game.txt")); },
       {{kErrorCaption, "Report_Game.txt の作成に失敗…"}},
       "Report_Game.txt の作成に失敗…",
       0,
       "user_data"},
      {"a missing world map", nullptr, [](const ScopedGameFolder&) { std::remove("data/WorldMap.dat"); },
       {{kErrorCaption, "data\\WorldMap.dat のロードに失敗！"}}, "data\\WorldMap.dat のロードに失敗！",
       kReport | kErrorLog},
      {"a missing common palette", nullptr,
       [](const ScopedGameFolder&) { std::remove("data/CommonPalette.cpal9"); },
       {{kErrorCaption, "data\\CommonPalette.cpal9 のロードに失敗！"}},
       "data\\CommonPalette.cpal9 のロードに失敗！", kReport | kErrorLog},
  };
  // clang-format on
  for (StopCase& c : ScreenModeCases()) cases.push_back(std::move(c));
  return cases;
}

// On a channel of the message it is the last line written; elsewhere it is
// nowhere.
void ExpectLastWord(const std::string& log, const std::string& message, bool onThisChannel) {
  if (onThisChannel) {
    EXPECT_TRUE(EndsWith(log, message + "\n")) << log;
  } else {
    EXPECT_EQ(log.find(message), std::string::npos) << log;
  }
}

TEST(StartupFailures, EachFailureStopsWithItsMessageOnItsChannelsAndShowsNoFrame) {
  for (const StopCase& c : StopCases()) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    MakeGame(folder);
    if (c.ini) WriteText(folder.File("System.ini"), c.ini);
    if (c.change) c.change(folder);
    const Start s = RunStart(folder, {}, c.answers, c.env);
    EXPECT_EQ(s.run.exitCode, kFailedStartExitCode) << s.run.err;
    EXPECT_EQ(ShownBoxes(s.run.err), BoxLines(c.boxes)) << s.run.err;
    ExpectLastWord(s.report, c.message, c.channels & kReport);
    ExpectLastWord(s.errorLog, c.message, c.channels & kErrorLog);
    EXPECT_EQ(s.hashes, "") << "no frame is shown after a failed start";
    if (c.absent) {
      EXPECT_FALSE(Exists(folder.File(c.absent)));
    }
  }
}

// The exit status tells a failed start from a played or a declined one.
TEST(StartupFailures, OnlyAFailedStartEndsWithANonZeroStatus) {
  const struct {
    const char* name;
    const char* ini;  // nullptr keeps the default game's
    std::string answers;
    int exitCode;
    int frames;
  } cases[] = {
      {"a normal start, closed after its frames", nullptr, "", 0, kFrames},
      {"the start dialog cancelled", "Direct3D=2\nExit\n", "cancel\n", 0, 0},
      {"a failed start", "Direct3D=1\nWindowMode=1\nBpp=8\nExit\n", "ok\n", kFailedStartExitCode, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    MakeGame(folder);
    if (c.ini) WriteText(folder.File("System.ini"), c.ini);
    const Start s = RunStart(folder, {}, c.answers);
    EXPECT_EQ(s.run.exitCode, c.exitCode) << s.run.err;
    EXPECT_EQ(Hashes::FromFile(s.hashes).Count(), c.frames);
  }
}

// An unreadable System.ini is reported and every setting takes its default
// again, also those read before the reader gave up: full screen, Direct3D
// (the saved choice of "ask"), the depth the project picks.
TEST(StartupFailures, AnUnreadableSystemIniIsReportedAndTheStartGoesOnWithTheDefaults) {
  const struct {
    const char* name;
    std::function<void(const ScopedGameFolder&)> make;
  } cases[] = {
      {"a folder in its place",
       [](const ScopedGameFolder& f) {
         std::remove(f.File("System.ini").c_str());
         std::filesystem::create_directory(f.File("System.ini"));
       }},
      {"no end line after a window at 16 bits",
       [](const ScopedGameFolder& f) { WriteText(f.File("System.ini"), "WindowMode=1\nDirect3D=0\nBpp=16\n"); }},
  };
  const char* const message = "System.ini の読み込みに失敗しました！";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    MakeGame(folder);
    c.make(folder);
    SaveDrawModeChoice();
    const Start s = RunStart(folder);
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    EXPECT_EQ(ShownBoxes(s.run.err), BoxLines({{kErrorCaption, message}})) << s.run.err;
    EXPECT_TRUE(HasLine(s.report, message)) << s.report;
    EXPECT_TRUE(HasLine(s.errorLog, message)) << s.errorLog;
    EXPECT_TRUE(HasLine(s.report, "Mode : Fullscreen")) << s.report;
    EXPECT_TRUE(HasLine(s.report, "Bpp : 32")) << s.report;
    EXPECT_TRUE(HasLine(s.report, "DDI : 9")) << "drawn with Direct3D\n" << s.report;
    EXPECT_EQ(Hashes::FromFile(s.hashes).Count(), kFrames);
  }
}

// A depth of 0 is chosen from the project's choices; the project's own
// transparent colour turns DirectDraw's 8 bits into 32.
TEST(StartupFailures, TheChosenDepthFollowsTheProjectsChoices) {
  const struct {
    const char* name;
    const char* ini;
    int ownTransparentDepthChoice;  // -1: the default game's (no own colour, DirectDraw 8 bits)
    const char* mode;
    const char* bpp;
  } cases[] = {
      {"DirectDraw full screen", "Direct3D=0\nWindowMode=0\nBpp=0\nExit\n", -1, "Mode : Fullscreen", "Bpp : 8"},
      {"DirectDraw full screen, own colour", "Direct3D=0\nWindowMode=0\nBpp=0\nExit\n", 2, "Mode : Fullscreen",
       "Bpp : 32"},
      {"DirectDraw full screen, own colour, 16", "Direct3D=0\nWindowMode=0\nBpp=0\nExit\n", 1, "Mode : Fullscreen",
       "Bpp : 16"},
      {"Direct3D full screen", "Direct3D=1\nWindowMode=0\nBpp=0\nExit\n", -1, "Mode : Fullscreen", "Bpp : 32"},
      {"DirectDraw window: the desktop's", "Direct3D=0\nWindowMode=1\nBpp=0\nExit\n", -1, "Mode : Window", "Bpp : 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    MakeGame(folder);
    WriteText(folder.File("System.ini"), c.ini);
    if (c.ownTransparentDepthChoice >= 0) UseOwnTransparentColour(c.ownTransparentDepthChoice);
    const Start s = RunStart(folder);
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    EXPECT_EQ(ShownBoxes(s.run.err), std::vector<std::string>{}) << s.run.err;
    EXPECT_TRUE(HasLine(s.report, c.mode)) << s.report;
    EXPECT_TRUE(HasLine(s.report, c.bpp)) << s.report;
    EXPECT_EQ(Hashes::FromFile(s.hashes).Count(), kFrames);
  }
}

// A stage that cannot be resolved to a numbered file is reported (no box)
// and the start shows the title exactly as a start without one; one that
// resolves is played at once.
TEST(StartupFailures, ACommandLineStageWithoutANumberedFileStartsTheTitle) {
  ScopedGameFolder plain;
  MakeGame(plain, MakeRepeatableGameFolder);
  const Start title = RunStart(plain, {}, "");
  ASSERT_EQ(title.run.exitCode, 0) << title.run.err;
  const Hashes titleHashes = Hashes::FromFile(title.hashes);
  ASSERT_EQ(titleHashes.Count(), kFrames);
  EXPECT_EQ(titleHashes.Stretch(kFrames), std::make_pair(kFirstTitleMenuFrame, kFrames))
      << "the title fades in, then its menu waits";

  const std::string tooLong(300, 'x');
  const struct {
    const char* name;
    std::string arg;        // empty: none
    const char* freeStage;  // System.ini's FreeStage
    std::string missing;    // the name reported; empty: played
  } cases[] = {
      {"no file at all", "data\\lvl9\\Missing.lvl9", "", "data\\lvl9\\Missing.lvl9"},
      {"only an unnumbered file", "data\\lvl9\\Plain.lvl9", "", "data\\lvl9\\Plain.lvl9"},
      {"the command line replaces System.ini's stage", "data\\lvl9\\Missing.lvl9", kDefaultStagePath,
       "data\\lvl9\\Missing.lvl9"},
      {"System.ini's stage", "", "data\\lvl9\\Gone.lvl9", "data\\lvl9\\Gone.lvl9"},
      {"a name longer than System.ini holds", tooLong, "", tooLong},
      {"a stage file", kDefaultStagePath, "", ""},
      {"another extension, resolved to the stage's", "data\\lvl9\\Stage1.txt", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    MakeGame(folder, MakeRepeatableGameFolder);
    std::string ini = ReadText(folder.File("System.ini"));
    ini.replace(ini.find("FreeStage="), 10, std::string("FreeStage=") + c.freeStage);
    WriteText(folder.File("System.ini"), ini);
    WriteText(folder.File("data/lvl9/Plain.lvl9"), ReadText(folder.File("data/lvl9/Stage1.lvl9_815")));
    const Start s = RunStart(folder, c.arg.empty() ? std::vector<std::string>{} : std::vector{c.arg}, "");
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    EXPECT_EQ(ShownBoxes(s.run.err), std::vector<std::string>{}) << s.run.err;
    const Hashes hashes = Hashes::FromFile(s.hashes);
    ASSERT_EQ(hashes.Count(), kFrames);
    if (c.missing.empty()) {
      EXPECT_NE(hashes.Hash(kFrames), titleHashes.Hash(kFrames)) << "the stage is played, not the title";
      EXPECT_EQ(s.report.find("」の読み込みに失敗しました！"), std::string::npos) << s.report;
      continue;
    }
    const std::string line = "「" + c.missing + "」の読み込みに失敗しました！";
    EXPECT_TRUE(HasLine(s.report, line)) << s.report;
    EXPECT_TRUE(HasLine(s.errorLog, line)) << s.errorLog;
    EXPECT_EQ(hashes.lines, titleHashes.lines) << "the title, as without a stage";
  }
}

// The error log's marks of a start that went through.
std::vector<std::string> StartMarks(const std::string& errorLog, const std::vector<std::string>& marks) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(errorLog))
    for (const std::string& mark : marks)
      if (line == mark) found.push_back(line);
  return found;
}

TEST(StartupFailures, TheErrorLogMarksTheGraphicsAndTheSound) {
  ScopedGameFolder folder;
  MakeGame(folder);
  const Start s = RunStart(folder, {"data\\lvl9\\Missing.lvl9"});
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  const std::vector<std::string> marks = {"DDInit成功", "1", "3", "DSCreate",
                                          "「data\\lvl9\\Missing.lvl9」の読み込みに失敗しました！"};
  EXPECT_EQ(StartMarks(s.errorLog, marks), marks) << s.errorLog;
}

// Once the world map and the common palette are loaded the error log gets "4".
TEST(StartupFailures, TheErrorLogMarksTheLoadedWorldMap) {
  ScopedGameFolder folder;
  MakeGame(folder);
  const Start s = RunStart(folder, {"data\\lvl9\\Missing.lvl9"});
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  const std::vector<std::string> marks = {"DSCreate", "4", "「data\\lvl9\\Missing.lvl9」の読み込みに失敗しました！"};
  EXPECT_EQ(StartMarks(s.errorLog, marks), marks) << s.errorLog;
}

// Directories created under the watched folders, in the order they came, as
// game paths.
class FolderWatch {
 public:
  FolderWatch() : m_fd(inotify_init1(IN_NONBLOCK)) {}
  ~FolderWatch() { close(m_fd); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool Add(const std::string& linuxPath, const std::string& gamePath) {
    const int wd = inotify_add_watch(m_fd, linuxPath.c_str(), IN_CREATE);
    if (wd < 0) return false;
    m_paths[wd] = gamePath;
    return true;
  }
  std::vector<std::string> Created() const {
    std::vector<std::string> created;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        // The runner's own folder (".run") is no business of the start.
        if (!(event->mask & IN_ISDIR) || event->len == 0 || event->name[0] == '.') continue;
        const std::string& parent = m_paths.at(event->wd);
        created.push_back(parent.empty() ? event->name : parent + "\\" + event->name);
      }
    }
    return created;
  }

 private:
  int m_fd;
  std::map<int, std::string> m_paths;
};

const char* const kStartFolders[] = {
    "user_data",
    "user_data\\story",
    "user_data\\challenge",
    "user_data\\free",
    "user_data\\rec9",
    "data",
    "data\\database",
    "data\\lvl9",
    "data\\lvl9\\old_ver",
    "data\\work",
    "data\\pal9",
    "bmp",
    "bmp\\back",
    "bmp\\chara_sp",
    "bmp\\effect",
    "bmp\\picture",
    "bmp\\sword",
    "bmp\\convert",
    "bmp\\plt",
    "bmp\\hbt",
    "wave",
    "bgm",
};

std::string ParentOf(const std::string& gamePath) {
  const std::size_t cut = gamePath.rfind('\\');
  return cut == std::string::npos ? "" : gamePath.substr(0, cut);
}

std::string LinuxPath(std::string gamePath) {
  for (char& c : gamePath)
    if (c == '\\') c = '/';
  return gamePath;
}

// Only an empty data folder is needed to get past the defaults; the start
// then stops at the databases. A folder is seen being made only when its
// parent exists beforehand, so two runs together see every one.
TEST(StartupFailures, TheStartMakesItsFoldersInTheirOrder) {
  const std::vector<std::vector<std::string>> premade = {
      {"data"},
      {"data", "user_data", "data\\lvl9", "bmp"},
  };
  std::set<std::string> seen;
  for (const auto& made : premade) {
    SCOPED_TRACE(made.size());
    ScopedGameFolder folder;
    for (const std::string& m : made) std::filesystem::create_directory(folder.File(LinuxPath(m)));
    FolderWatch watch;
    ASSERT_TRUE(watch.Add(folder.Path(), ""));
    for (const std::string& m : made) ASSERT_TRUE(watch.Add(folder.File(LinuxPath(m)), m));
    std::vector<std::string> expected;
    const std::set<std::string> watched(made.begin(), made.end());
    for (const char* f : kStartFolders)
      if (!watched.count(f) && (ParentOf(f).empty() || watched.count(ParentOf(f)))) expected.push_back(f);
    const Start s = RunStart(folder, {}, "");
    EXPECT_EQ(s.run.exitCode, kFailedStartExitCode) << s.run.err;
    EXPECT_TRUE(EndsWith(s.report, "データベースの読み込みに失敗…\n")) << s.report;
    const std::vector<std::string> created = watch.Created();
    EXPECT_EQ(created, expected);
    seen.insert(created.begin(), created.end());
  }
  EXPECT_EQ(seen.size(), std::size(kStartFolders) - 1) << "every folder but data, which had to be there";
}

// A name taken by a file is passed over.
TEST(StartupFailures, AFolderThatCannotBeMadeDoesNotStopTheStart) {
  ScopedGameFolder folder;
  MakeGame(folder);
  WriteText(folder.File("wave"), "");
  WriteText(folder.File("user_data/rec9"), "");
  const Start s = RunStart(folder);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(ShownBoxes(s.run.err), std::vector<std::string>{}) << s.run.err;
  EXPECT_EQ(Hashes::FromFile(s.hashes).Count(), kFrames);
  EXPECT_TRUE(Exists(folder.File("user_data/free")));
}

// The editor's end of the notices: a datagram socket in the runtime folder.
class EditorSocket {
 public:
  explicit EditorSocket(const std::string& runtime) : m_fd(socket(AF_UNIX, SOCK_DGRAM, 0)) {
    mkdir(runtime.c_str(), 0700);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime + "/Lumenfold_Editor";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~EditorSocket() { close(m_fd); }
  EditorSocket(const EditorSocket&) = delete;
  EditorSocket& operator=(const EditorSocket&) = delete;

  bool Bound() const { return m_bound; }
  // Every notice received so far as (dwData, value).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Notices() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> notices;
    std::array<std::uint32_t, 4> packet{};
    while (recv(m_fd, packet.data(), sizeof packet, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof packet))
      notices.emplace_back(packet[1], packet[3]);
    return notices;
  }

 private:
  int m_fd;
  bool m_bound = false;
};

TEST(StartupFailures, TheEditorLearnsOfAFailedStartAndOfATestPlaysEnd) {
  const struct {
    const char* name;
    bool game;
    std::vector<std::string> args;
    std::uint32_t endValue;
    int frames;
    int exitCode;
  } cases[] = {
      {"no data", false, {"--editor"}, 0, 0, kFailedStartExitCode},
      {"a test play", true, {"--editor", kDefaultStagePath}, 1, kFrames, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGameFolder folder;
    if (c.game) {
      MakeGame(folder);
    }
    EditorSocket editor(folder.Path() + "/.run");
    ASSERT_TRUE(editor.Bound());
    const Start s = RunStart(folder, c.args);
    EXPECT_EQ(s.run.exitCode, c.exitCode) << s.run.err;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{1, 1}, {0, c.endValue}};
    EXPECT_EQ(editor.Notices(), expected);
    EXPECT_EQ(Hashes::FromFile(s.hashes).Count(), c.frames);
  }
}

// What the window manager learns of the main window once the first frame is
// shown: its name and its size hints.
struct WindowFacts {
  std::string name;
  std::string sizeHints;
};

bool ReadWindowFacts(const char* windowMode, WindowFacts& facts) {
  XvfbDisplay display;
  if (!display.Ok()) return false;
  ScopedGameFolder folder;
  MakeGame(folder);
  WriteText(folder.File("System.ini"), std::string("Direct3D=1\nWindowMode=") + windowMode + "\nExit\n");
  ProgramOptions o;
  o.args = {"--frames", "600", "--hash", "hashes.txt"};
  o.env = display.ProgramEnv();
  StartedProgram program(LUMENFOLD_BINARY, folder.Path(), o);
  EXPECT_TRUE(program.WaitUntil([&] { return !ReadText(folder.File("hashes.txt")).empty(); }, "the first frame"));
  const unsigned long window = display.FindProgramWindow();
  EXPECT_NE(window, 0u);
  display.Run({"xdotool", "getwindowname", std::to_string(window)}, &facts.name);
  display.Run({"xprop", "-id", std::to_string(window), "WM_NORMAL_HINTS"}, &facts.sizeHints);
  return true;
}

// The main window takes the game's title.
TEST(StartupFailures, TheWindowTakesTheGamesTitle) {
  WindowFacts facts;
  if (!ReadWindowFacts("1", facts)) GTEST_SKIP() << "no Xvfb on this machine";
  EXPECT_EQ(facts.name, "Lumenfold\n");
}

// Only the Direct3D window of WindowMode=2 is sizable.
TEST(StartupFailures, OnlyTheDirect3DWindowOfWindowMode2IsSizable) {
  const struct {
    const char* windowMode;
    bool sizable;
  } cases[] = {{"1", false}, {"2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowMode);
    WindowFacts facts;
    if (!ReadWindowFacts(c.windowMode, facts)) GTEST_SKIP() << "no Xvfb on this machine";
    const bool fixed = facts.sizeHints.find("maximum size: 640 by 480") != std::string::npos;
    EXPECT_EQ(!fixed, c.sizable) << facts.sizeHints;
  }
}

}  // namespace
