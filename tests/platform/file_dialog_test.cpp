// The common open and save dialogs: the folder listing and its filter, typed
// names, the checks before a file is taken, and the paths handed back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog_testing.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/file_list.h"
#include "platform/video/key_codes.h"
#include "platform/video/video.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A u8 literal is made of char8_t in C++20 and does not convert to std::string, so its bytes are
// copied over unchanged. File names for the disk and the expected stderr text go through here as
// UTF-8, while the dialogs hand paths back in the system's code page.
std::string U8(std::u8string_view text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size()); }

// The program's stage and replay settings.
constexpr const char kStageFilter[] = "StageFile ( *.lvl9_*;*.rec9_* )\0*.lvl9_*;*.rec9_*\0";
// The written zero ends the pattern list, and the literal's own terminator right after it is the
// empty string that ends the whole list.
constexpr const char kReplayFilter[] = "ReplayFile ( *.rec9_815 )\0*.rec9_815\0";
constexpr DWORD kOpenFlags = 0xA100C;
// Holds all the bits of the open flags too, so the cases that take a new name with it show that a
// save drops the rule that the file must exist. The overwrite prompt is among its bits, and one
// case clears it.
constexpr DWORD kSaveFlags = 0xA120E;
// Put in front of names to catch a byte-by-byte search for separators, which would split the path
// in the middle of this character.
const std::string kHyo = "\x95\x5C";  // 表: its trail byte is a backslash

// A game folder with a stage folder and a replay folder.
class GameFiles : public testing::Test {
 protected:
  // The members are built before this runs, so the relative names below land in the temporary
  // folder and not in the source tree.
  void SetUp() override {
    for (const char* folder : {"data/lvl9/sub", "data/lvl9/Alpha", "data/lvl9/beta2", "user_data/rec9"})
      fs::create_directories(folder);
    // Each name serves some case: an upper-case extension for case-blind filters, a text file that
    // the stage filter drops, a dot name that listings hide, a name with no extension, and a file
    // inside sub that shows a folder was really entered.
    for (const char* file :
         {"data/lvl9/x.lvl9_815", "data/lvl9/y.rec9_815", "data/lvl9/A.REC9_815", "data/lvl9/z.txt",
          "data/lvl9/.x.lvl9_815.tmp-1", "data/lvl9/plain", "data/lvl9/sub/s.lvl9_815", "user_data/rec9/old.rec9_815"})
      WriteText(file, "1");
    // On disk the name is UTF-8, and the listing must give it back in the code page.
    WriteText(U8(u8"data/lvl9/ステージ.lvl9_815"), "1");
    // Expected paths are built on this value. A fatal failure here keeps the test body from
    // running with an empty one.
    ASSERT_TRUE(GetCurrentDirectoryA(m_current));
  }

  // Only joins, with no clean-up of separators or case. Callers pass backslashes and no leading
  // one, since the results are compared byte for byte.
  std::string Absolute(const std::string& relative) const { return m_current + "\\" + relative; }

  // Lives as long as the fixture, so the folder outlasts the test body and TearDown.
  ScopedGameFolder m_folder;
  std::string m_current;  // the game folder, absolute
};

// ---- names and patterns ----------------------------------------------------

TEST(FilePattern, MatchesAsTheSystemsNamesDo) {
  // One matching pattern of the list is enough, and blanks around a pattern do not count. For
  // "a*b" against "aXbYb" a star that stops at the first b leaves "Yb" over, so it has to grow to
  // "XbY" before the last b fits. An empty list matches nothing here, although an empty filter on
  // a FileList shows every file that is not hidden.
  const struct {
    const char* name;
    std::string patterns;
    bool matches;
  } cases[] = {
      {"x.lvl9_815", "*.lvl9_*;*.rec9_*", true},
      {"y.rec9_815", "*.lvl9_*;*.rec9_*", true},
      {"z.txt", "*.lvl9_*;*.rec9_*", false},
      {"X.LVL9_815", "*.lvl9_*", true},  // case-blind
      {"Stage1.lvl9_815", "stage?.lvl9_815", true},
      {"Stage10.lvl9_815", "stage?.lvl9_815", false},
      {"aXbYb", "a*b", true},  // the star gives back what it took
      {"aXbY", "a*b", false},
      {"README", "*.*", true},  // "*.*" is every name
      {"a.b", "*.c; *.b ", true},
      {"abc", "", false},
      {"abc", ";;", false},
      {"\x95\x5C.txt", "?.txt", true},          // one double-byte character for one '?'
      {"\x83\x41.txt", "\x83\x61.txt", false},  // trail bytes are not letters
      {"\x95\x5C\x83\x41.txt", "\x95\x5C*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesFilePatterns(c.name, c.patterns), c.matches) << c.name << " against " << c.patterns;
}

// The default may be a whole list of patterns: its first entry is used and the star dropped, so
// "lvl9_*;rec9_*" gives ".lvl9_". A lone star leaves nothing to append, not even a dot. A trailing
// dot counts as an extension already given, and a path that ends in a separator has no name to
// extend.
TEST(FilePattern, DefaultExtensionIsAppendedOnlyToANameWithoutOne) {
  const struct {
    std::string path, defaultExtension, expected;
  } cases[] = {
      {"data\\lvl9\\Stage1", "lvl9_*;rec9_*", "data\\lvl9\\Stage1.lvl9_"},
      {"replay", "rec9_815", "replay.rec9_815"},
      {"replay.rec9_815", "rec9_815", "replay.rec9_815"},
      {"dir.v2\\name", "txt", "dir.v2\\name.txt"},  // the folder's dot is no extension
      {kHyo + "name", "txt", kHyo + "name.txt"},    // 0x5C inside a character separates nothing
      {"name", ".txt", "name.txt"},
      {"name.", "txt", "name."},
      {"name", "*", "name"},
      {"name", "", "name"},
      {"folder\\", "txt", "folder\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.path, c.defaultExtension), c.expected) << c.path;
}

// Both offsets count bytes from the start of the path, each to the byte after the last separator
// or dot. In "data\lvl9\Stage1.lvl9_815" the folders take 10 bytes and the name's dot is byte 16,
// giving 10 and 17. With no extension the second is npos, and for a bare separator the name offset
// equals the length.
TEST(FilePattern, NameAndExtensionOffsets) {
  const struct {
    std::string path;
    std::size_t name, extension;
  } cases[] = {
      {"data\\lvl9\\Stage1.lvl9_815", 10, 17}, {"Stage1", 0, std::string::npos}, {"a/b.c.d", 2, 6},
      {kHyo + "\\x", 3, std::string::npos},    {"\\", 1, std::string::npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileNameOffset(c.path), c.name) << c.path;
    EXPECT_EQ(FileExtensionOffset(c.path), c.extension) << c.path;
  }
}

TEST(FilePattern, FilterListIsReadInPairs) {
  // The literal's own terminator closes the list after the second pair. A null pointer and an
  // empty string both give no pairs.
  const std::vector<FileFilter> filters = ParseFileFilters("Stages\0*.lvl9_*\0All\0*.*\0");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, "Stages");
  EXPECT_EQ(filters[0].patterns, "*.lvl9_*");
  EXPECT_EQ(filters[1].description, "All");
  EXPECT_EQ(filters[1].patterns, "*.*");
  EXPECT_TRUE(ParseFileFilters(nullptr).empty());
  EXPECT_TRUE(ParseFileFilters("").empty());
}

// ---- the listing -------------------------------------------------------------

std::vector<std::string> Shown(const FileList& list) {
  std::vector<std::string> shown;
  // The brackets bring the folder flag into the compared text, so a folder listed as a file fails
  // the comparison too.
  for (const FileListEntry& e : list.Entries()) shown.push_back(e.folder ? "[" + e.name + "]" : e.name);
  return shown;
}

TEST_F(GameFiles, ListingHasFoldersFirstThenMatchingFilesSortedCaseBlind) {
  FileList list;
  list.SetPatterns("*.lvl9_*;*.rec9_*");
  ASSERT_TRUE(list.Enter("data\\LVL9\\"));
  // The path was typed as "data\LVL9\", but the folder reads as the disk spells it and loses its
  // trailing separator.
  EXPECT_EQ(list.Folder(), Absolute("data\\lvl9"));
  const std::vector<std::string> expected = {
      "[..]",
      "[Alpha]",
      "[beta2]",
      "[sub]",
      "A.REC9_815",
      "x.lvl9_815",
      "y.rec9_815",
      "\x83\x58\x83\x65\x81\x5B\x83\x57.lvl9_815",  // ステージ, in the system's code page
  };
  EXPECT_EQ(Shown(list), expected);

  // New patterns act on the folder already entered, without a second Enter. They filter files
  // only, so the four folder rows stay.
  list.SetPatterns("*.txt");
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"[..]", "[Alpha]", "[beta2]", "[sub]", "z.txt"}));
  list.SetPatterns("");
  // The ten are four folder rows and six files: the three ASCII stage and replay files, the
  // katakana one, z.txt and plain.
  EXPECT_EQ(list.Entries().size(), 10u) << "no filter lists every file but the hidden one";
}

TEST_F(GameFiles, EnteringFolders) {
  FileList list;
  ASSERT_TRUE(list.Enter("data\\lvl9"));
  EXPECT_EQ(list.PathOf(".."), Absolute("data"));
  EXPECT_EQ(list.PathOf("sub"), Absolute("data\\lvl9\\sub"));
  // Both failures come after a good Enter, so the folder check below can tell a kept folder from
  // one that was cleared or half changed.
  EXPECT_FALSE(list.Enter("data\\missing"));
  EXPECT_FALSE(list.Enter("data\\lvl9\\z.txt")) << "a file is no folder";
  EXPECT_EQ(list.Folder(), Absolute("data\\lvl9")) << "a failed enter changes nothing";
  ASSERT_TRUE(list.Enter("\\"));
  EXPECT_EQ(list.Folder(), "\\");
  ASSERT_FALSE(list.Entries().empty());
  EXPECT_NE(list.Entries().front().name, "..") << "the root has nothing above it";
  // The root already ends in a separator, so joining a name must not add a second one.
  EXPECT_EQ(list.PathOf("tmp"), "\\tmp");
}

// What was typed becomes a file, a folder to enter, a pattern to filter by, or nothing. Blanks and
// quotes around it are dropped first, ".." steps are worked out, and a leading separator sets the
// given folder aside. For a pattern the path is the folder to list, so "sub\s?.lvl9_*" splits into
// sub and "s?.lvl9_*".
TEST_F(GameFiles, TypedNamesResolveAgainstTheFolder) {
  const std::string folder = Absolute("data\\lvl9");
  const struct {
    const char* typed;
    // Decides whether a name is tried as typed before the default extension is added. The file
    // plain exists, so true keeps "plain" while false gives "plain.lvl9_". Stage1 does not exist,
    // so it gets the extension even with true.
    bool preferExisting;
    TypedNameKind kind;
    std::string path, patterns;
  } cases[] = {
      {"x.lvl9_815", true, TypedNameKind::kFile, folder + "\\x.lvl9_815", ""},
      {"Stage1", true, TypedNameKind::kFile, folder + "\\Stage1.lvl9_", ""},
      {"  \"Stage1\" ", true, TypedNameKind::kFile, folder + "\\Stage1.lvl9_", ""},
      {"plain", true, TypedNameKind::kFile, folder + "\\plain", ""},  // only the typed form exists
      {"plain", false, TypedNameKind::kFile, folder + "\\plain.lvl9_", ""},
      {"sub", true, TypedNameKind::kFolder, folder + "\\sub", ""},
      {"SUB\\", true, TypedNameKind::kFolder, folder + "\\SUB", ""},
      {"..", true, TypedNameKind::kFolder, Absolute("data"), ""},
      {"..\\..\\user_data\\rec9", true, TypedNameKind::kFolder, Absolute("user_data\\rec9"), ""},
      {"*.txt", true, TypedNameKind::kPattern, folder, "*.txt"},
      {"sub\\s?.lvl9_*", true, TypedNameKind::kPattern, folder + "\\sub", "s?.lvl9_*"},
      {"\\elsewhere\\f", true, TypedNameKind::kFile, "\\elsewhere\\f.lvl9_", ""},
      {"", true, TypedNameKind::kNothing, "", ""},
      {"   ", true, TypedNameKind::kNothing, "", ""},
  };
  for (const auto& c : cases) {
    const TypedName typed = ResolveTypedName(folder, c.typed, "lvl9_*;rec9_*", c.preferExisting);
    EXPECT_EQ(typed.kind, c.kind) << c.typed;
    EXPECT_EQ(typed.path, c.path) << c.typed;
    EXPECT_EQ(typed.patterns, c.patterns) << c.typed;
  }
}

TEST_F(GameFiles, ChecksBeforeAFileIsTaken) {
  using V = FileChoiceVerdict;
  // The folder is looked at before the file: opening a name in the missing folder none complains
  // about the path, not about the file. A folder given as the file is refused even with no flags
  // at all. The message is empty when the file is taken.
  const struct {
    const char* path;
    bool save;
    DWORD flags;
    V verdict;
    std::string message;
  } cases[] = {
      {"data\\lvl9\\x.lvl9_815", false, kOpenFlags, V::kTake, ""},
      {"data\\lvl9\\none.lvl9_815", false, kOpenFlags, V::kRefuse,
       "none.lvl9_815\nファイルが見つかりません。\nファイル名を確認してください。"},
      {"data\\lvl9\\none.lvl9_815", false, 0, V::kTake, ""},
      {"user_data\\rec9\\new.rec9_815", true, kSaveFlags, V::kTake, ""},  // a save needs no existing file
      {"user_data\\rec9\\old.rec9_815", true, kSaveFlags, V::kAskOverwrite,
       "old.rec9_815 は既に存在します。\n上書きしますか?"},
      {"user_data\\rec9\\old.rec9_815", true, kSaveFlags & ~OFN_OVERWRITEPROMPT, V::kTake, ""},
      {"user_data\\rec9\\old.rec9_815", false, kOpenFlags | OFN_OVERWRITEPROMPT, V::kTake, ""},
      {"user_data\\none\\new.rec9_815", true, OFN_PATHMUSTEXIST, V::kRefuse,
       "user_data\\none\nパスが存在しません。\nパスを確認してください。"},
      {"user_data\\none\\new.rec9_815", false, kOpenFlags, V::kRefuse,
       "user_data\\none\nパスが存在しません。\nパスを確認してください。"},
      {"user_data\\none\\new.rec9_815", true, kSaveFlags, V::kTake, ""},  // the write tells
      {"data\\lvl9\\sub", true, 0, V::kRefuse, Absolute("data\\lvl9\\sub") + "\nファイル名が正しくありません。"},
  };
  for (const auto& c : cases) {
    // The same flags give different rules for open and save: the overwrite prompt bit has no
    // effect on an open, and the bits that refuse a missing file on open let a save through.
    const FileChoiceCheck check = CheckFileChoice(Absolute(c.path), FileChoiceRulesFor(c.save, c.flags));
    EXPECT_EQ(check.verdict, c.verdict) << c.path;
    EXPECT_EQ(check.message, c.message) << c.path;
  }
}

TEST_F(GameFiles, ChosenPathIsRelativeOnlyUnderTheCurrentFolder) {
  EXPECT_EQ(ChosenPathForm(Absolute("data\\lvl9\\x.lvl9_815")), "data\\lvl9\\x.lvl9_815");
  EXPECT_EQ(ChosenPathForm(Absolute("X.txt")), "X.txt");
  EXPECT_EQ(ChosenPathForm("\\elsewhere\\f.txt"), "\\elsewhere\\f.txt");
  // FileNameOffset points just past the last separator, so one less cuts that separator off as
  // well and leaves the folder above the game folder. A file there must stay absolute and not turn
  // into a ".." path.
  const std::string parent = m_current.substr(0, FileNameOffset(m_current) - 1);
  EXPECT_EQ(ChosenPathForm(parent + "\\beside.txt"), parent + "\\beside.txt");
}

// ---- the dialogs in automation ------------------------------------------------

struct DialogOutcome {
  BOOL chosen = FALSE;
  DWORD error = 0;
  // The buffer as it stands after the call, read even when nothing was chosen, so tests can see
  // that a cancel left it alone.
  std::string file;
  std::string stderrText;
};

// A test fills in a request with OpenStage or SaveReplay, changes m_maxFile or m_ofn if it needs
// to, and then calls Run, which attaches the buffer and plays the answers.
class FileDialogAutomation : public GameFiles {
 protected:
  // The program's three requests: open a stage, open a replay, save a replay.
  void OpenStage() {
    m_ofn.lpstrFilter = kStageFilter;
    m_ofn.lpstrInitialDir = "data\\lvl9\\";
    m_ofn.lpstrTitle = "ステージファイルの読み込み";
    m_ofn.lpstrDefExt = "lvl9_*;rec9_*";
    m_ofn.Flags = kOpenFlags;
  }
  void SaveReplay(const char* proposed) {
    // The buffer is both the proposed name going in and the path coming out. The copy has no
    // length check, so the name must fit the 260 bytes with its zero.
    std::strcpy(m_buffer, proposed);
    m_ofn.lpstrFilter = kReplayFilter;
    m_ofn.lpstrInitialDir = "user_data\\rec9\\";
    m_ofn.lpstrTitle = "リプレイファイルの保存";
    m_ofn.lpstrDefExt = "rec9_815";
    m_ofn.Flags = kSaveFlags;
  }

  DialogOutcome Run(bool save, std::vector<std::string> answers) {
    m_ofn.lpstrFile = m_buffer;
    m_ofn.nMaxFile = m_maxFile;
    // The answers must be in place before the dialog is called, as it takes them one by one in
    // place of a user.
    SetAutomationAnswers(std::move(answers));
    testing::internal::CaptureStderr();
    DialogOutcome outcome;
    outcome.chosen = save ? GetSaveFileNameA(&m_ofn) : GetOpenFileNameA(&m_ofn);
    // Read straight after the call, since it reports on the latest common dialog and another one
    // would replace it.
    outcome.error = CommDlgExtendedError();
    outcome.stderrText = testing::internal::GetCapturedStderr();
    // Copies up to the first zero, so a test that fills the buffer itself has to leave a zero at
    // the end.
    outcome.file = m_buffer;
    return outcome;
  }

  OPENFILENAMEA m_ofn;
  char m_buffer[260] = {};
  // Matches the size of m_buffer. Tests may lower it to act out a small buffer but must not raise
  // it.
  DWORD m_maxFile = 260;
};

TEST_F(FileDialogAutomation, OpenTakesAnExistingStageRelativeToTheCurrentFolder) {
  OpenStage();
  const DialogOutcome out = Run(false, {"data\\lvl9\\x.lvl9_815"});
  EXPECT_EQ(out.chosen, TRUE);
  EXPECT_EQ(out.error, 0u);
  EXPECT_EQ(out.file, "data\\lvl9\\x.lvl9_815");
  // The offsets count within the returned relative path, not the absolute one: "data\lvl9\" is 10
  // bytes and "x." two more.
  EXPECT_EQ(m_ofn.nFileOffset, 10);
  EXPECT_EQ(m_ofn.nFileExtension, 12);
  EXPECT_EQ(out.stderrText, U8(u8"FileDialog [ステージファイルの読み込み] data\\lvl9\\x.lvl9_815\n"));
  std::string current;
  ASSERT_TRUE(GetCurrentDirectoryA(current));
  EXPECT_EQ(current, m_current) << "the dialog never changes the current folder";
}

TEST_F(FileDialogAutomation, OpenRefusesWhatIsNoExistingFileAndTakesTheNextAnswer) {
  OpenStage();
  // Each refusal uses up one answer and moves on to the next. A folder is refused here, where the
  // dialog on screen would enter it. The last answer finds y.rec9_815 despite its case.
  const DialogOutcome out = Run(false, {"data\\lvl9\\none.lvl9_815", "data\\lvl9\\sub", "data/LVL9/Y.rec9_815"});
  EXPECT_EQ(out.chosen, TRUE);
  EXPECT_EQ(out.file, "data\\LVL9\\Y.rec9_815") << "as typed, separators made the system's";
  // Every answer is logged as given, before its separators are changed. The line breaks of a
  // refusal become blanks, so each event stays on one line.
  EXPECT_EQ(out.stderrText,
            U8(u8"FileDialog [ステージファイルの読み込み] data\\lvl9\\none.lvl9_815\n"
               u8"FileDialog [ステージファイルの読み込み] refused: none.lvl9_815 ファイルが見つかりません。 "
               u8"ファイル名を確認してください。\n"
               u8"FileDialog [ステージファイルの読み込み] data\\lvl9\\sub\n"
               u8"FileDialog [ステージファイルの読み込み] refused: not a file name\n"
               u8"FileDialog [ステージファイルの読み込み] data/LVL9/Y.rec9_815\n"));
}

TEST_F(FileDialogAutomation, SaveAppendsTheDefaultExtension) {
  SaveReplay("replay_01.rec9_815");
  // The answer replaces the proposed name altogether. The folders take 15 bytes and "new." four
  // more, which gives the offsets 15 and 19.
  const DialogOutcome out = Run(true, {"user_data\\rec9\\new"});
  EXPECT_EQ(out.chosen, TRUE);
  EXPECT_EQ(out.file, "user_data\\rec9\\new.rec9_815");
  EXPECT_EQ(m_ofn.nFileOffset, 15);
  EXPECT_EQ(m_ofn.nFileExtension, 19);
}

TEST_F(FileDialogAutomation, OverwritePromptYesTakesTheFileNoTakesTheNextAnswer) {
  // The question comes from a message box, which writes its line break as a backslash and an n,
  // unlike the blanks in a refusal.
  const std::string question =
      U8(u8"MessageBox [リプレイファイルの保存] old.rec9_815 は既に存在します。\\n上書きしますか?\n");
  const std::string tried = U8(u8"FileDialog [リプレイファイルの保存] user_data\\rec9\\old\n");
  // The dialog and the message box draw on one queue of answers, so "yes" or "no" has to follow
  // directly after the name that raises the question. In the last case the queue is empty after
  // "no", and that counts as a cancel.
  const struct {
    std::vector<std::string> answers;
    BOOL chosen;
    std::string file;
    std::string stderrText;
  } cases[] = {
      {{"user_data\\rec9\\old", "yes"}, TRUE, "user_data\\rec9\\old.rec9_815", tried + question},
      {{"user_data\\rec9\\old", "no", "user_data\\rec9\\other"},
       TRUE,
       "user_data\\rec9\\other.rec9_815",
       tried + question + U8(u8"FileDialog [リプレイファイルの保存] user_data\\rec9\\other\n")},
      {{"user_data\\rec9\\old", "no"},
       FALSE,
       "proposed",
       tried + question + U8(u8"FileDialog [リプレイファイルの保存] cancel\n")},
  };
  for (const auto& c : cases) {
    // Filled in again for each case, because a chosen path has overwritten the proposed name in
    // the buffer.
    SaveReplay("proposed");
    const DialogOutcome out = Run(true, c.answers);
    EXPECT_EQ(out.chosen, c.chosen) << c.answers.size();
    EXPECT_EQ(out.file, c.file) << c.answers.size();
    EXPECT_EQ(out.stderrText, c.stderrText) << c.answers.size();
  }
}

TEST_F(FileDialogAutomation, CancelAndNoAnswerLeaveTheBufferAlone) {
  // The vectors are spelled out because the type of a nested brace list cannot be deduced in a
  // range-for.
  for (const std::vector<std::string>& answers : {std::vector<std::string>{"cancel"}, std::vector<std::string>{}}) {
    SaveReplay("proposed.rec9_815");
    const DialogOutcome out = Run(true, answers);
    EXPECT_EQ(out.chosen, FALSE);
    EXPECT_EQ(out.error, 0u) << "a cancel is no error";
    EXPECT_EQ(out.file, "proposed.rec9_815");
    EXPECT_EQ(out.stderrText, U8(u8"FileDialog [リプレイファイルの保存] cancel\n"));
  }
}

TEST_F(FileDialogAutomation, APathLongerThanTheBufferIsRefused) {
  const std::string path = "data\\lvl9\\x.lvl9_815";  // 20 bytes and its zero
  const struct {
    DWORD maxFile;
    BOOL chosen;
    DWORD error;
  } cases[] = {{21, TRUE, 0}, {20, FALSE, FNERR_BUFFERTOOSMALL}, {1, FALSE, FNERR_BUFFERTOOSMALL}};
  for (const auto& c : cases) {
    OpenStage();
    // The filler makes an untouched buffer visible. The last byte is left out and keeps the zero
    // it was built with.
    std::memset(m_buffer, 'q', sizeof m_buffer - 1);
    m_maxFile = c.maxFile;
    const DialogOutcome out = Run(false, {path});
    EXPECT_EQ(out.chosen, c.chosen) << c.maxFile;
    EXPECT_EQ(out.error, c.error) << c.maxFile;
    // Too small: the first two bytes tell the size needed where they fit.
    const std::string start(m_buffer, 2);
    // The size needed is 21, the 20 bytes of the path and the zero, stored low byte first as 0x15
    // and 0x00. The length of 2 is given because that zero would otherwise end the string. With
    // room for a single byte nothing is written and the filler stays.
    const std::string expected = c.chosen ? std::string(path, 0, 2) : c.maxFile >= 2 ? std::string("\x15\0", 2) : "qq";
    EXPECT_EQ(start, expected) << c.maxFile;
    if (c.chosen) {
      EXPECT_EQ(out.file, path);
    }
  }
}

TEST_F(FileDialogAutomation, DefaultTitlesAndTheNameAlone) {
  char title[32] = {};
  m_ofn.lpstrFileTitle = title;
  m_ofn.nMaxFileTitle = sizeof title;
  // No request was filled in, so no rule asks for the file to exist and this made-up path is
  // taken.
  const DialogOutcome open = Run(false, {"\\elsewhere\\f.rec9_815"});
  EXPECT_EQ(open.chosen, TRUE) << "an absolute path outside the folder stays absolute";
  EXPECT_EQ(open.file, "\\elsewhere\\f.rec9_815");
  EXPECT_EQ(std::string(title), "f.rec9_815");
  EXPECT_EQ(open.stderrText, U8(u8"FileDialog [開く] \\elsewhere\\f.rec9_815\n"));
  const DialogOutcome save = Run(true, {"cancel"});
  EXPECT_EQ(save.stderrText, U8(u8"FileDialog [名前を付けて保存] cancel\n"));
}

TEST_F(FileDialogAutomation, UtfEightAnswersNameCodePageFiles) {
  OpenStage();
  const DialogOutcome out = Run(false, {U8(u8"data\\lvl9\\ステージ.lvl9_815")});
  EXPECT_EQ(out.chosen, TRUE);
  // The dot ends the last hex escape. A hex digit in its place would be read as part of the
  // escape.
  EXPECT_EQ(out.file, "data\\lvl9\\\x83\x58\x83\x65\x81\x5B\x83\x57.lvl9_815");
}

// ---- the dialog on screen, driven as a player would --------------------------

constexpr int kKeyEnd = 0x23, kKeyHome = 0x24, kKeyDown = 0x28;

using Step = std::function<void(HWND dialog)>;
Step Key(int virtualKey) {
  // The key is captured by value because the step runs later, inside the dialog's loop, when Key
  // has long returned.
  return [virtualKey](HWND d) { InjectDialogKey(d, virtualKey); };
}
Step Type(std::string utf8) {
  return [utf8](HWND d) { InjectDialogText(d, utf8); };
}
Step Click(int id) {
  // The control is looked up when the step runs, since the dialog does not exist yet while the
  // script is being written.
  return [id](HWND d) { InjectDialogClick(GetDlgItem(d, id)); };
}

std::string TextOf(HWND dialog, int id) {
  // Starts out zeroed, so a control that gives no text reads as an empty string. Longer text is
  // cut to 511 bytes.
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

std::vector<std::string> ListItems(HWND dialog) {
  const HWND list = GetDlgItem(dialog, kFileDialogList);
  std::vector<std::string> items;
  // The count is read once, before the loop. An error count of -1 ends it at once and gives an
  // empty list.
  for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    char text[512] = {};
    // This message carries no buffer size, so an item must fit the 512 bytes with its zero.
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

std::vector<UINT>& HookMessages() {
  // The dialog's hook is a plain function pointer and can capture nothing, so the messages are
  // kept in a static. It lasts across runs, and a test must clear it before each one.
  static std::vector<UINT> messages;
  return messages;
}
INT_PTR RecordingHook(HWND, UINT message, WPARAM, LPARAM) {
  HookMessages().push_back(message);
  // Zero leaves the message to the dialog's own handling, so recording does not change how it
  // starts.
  return 0;
}

// The same requests with the dialog shown, needing a process without answers.
class FileDialogLive : public FileDialogAutomation {
 protected:
  void SetUp() override {
    // Leaves before the base SetUp, so a skipped test makes no files and starts no video. TearDown
    // still runs after a skip, with m_video false.
    if (IsAutomationMode()) GTEST_SKIP() << "automation answers are installed in this process";
    FileDialogAutomation::SetUp();
    std::string error;
    m_video = VideoInit(error);
  }
  void TearDown() override {
    SetDialogTurnHook(nullptr);
    // Quits only what SetUp started, which covers both a skipped test and a video start that
    // failed.
    if (m_video) VideoQuit();
  }

  // One step per turn of the dialog's loop; a script that runs out cancels.
  BOOL RunLive(bool save, std::vector<Step> steps) {
    m_ofn.lpstrFile = m_buffer;
    m_ofn.nMaxFile = m_maxFile;
    std::size_t next = 0;
    // Cleared on each run, as some tests run several dialogs on one fixture.
    m_ranOut = false;
    // The hook refers to next and steps in this function's frame, so it has to be taken off again
    // before the function returns.
    SetDialogTurnHook([&](HWND dialog) {
      // The counter moves on before the step is called, so a step that makes the loop turn again
      // does not start itself a second time.
      if (next < steps.size()) return steps[next++](dialog);
      m_ranOut = true;
      // Keeps a wrong script from hanging the test: the dialog closes, and m_ranOut tells the test
      // that its own steps did not do it.
      InjectDialogKey(dialog, VK_ESCAPE);
    });
    const BOOL chosen = save ? GetSaveFileNameA(&m_ofn) : GetOpenFileNameA(&m_ofn);
    SetDialogTurnHook(nullptr);
    return chosen;
  }

  bool m_video = false;
  bool m_ranOut = false;
};

TEST_F(FileDialogLive, ShowsTheStageFolderAndTakesATypedName) {
  OpenStage();
  const std::vector<std::string> listed = {
      "[..]",       "[Alpha]",    "[beta2]",    "[sub]",
      "A.REC9_815", "x.lvl9_815", "y.rec9_815", "\x83\x58\x83\x65\x81\x5B\x83\x57.lvl9_815",
  };
  const BOOL chosen = RunLive(false, {
                                         [&](HWND d) {
                                           char caption[128] = {};
                                           GetWindowTextA(d, caption, sizeof caption);
                                           EXPECT_EQ(std::string(caption), "ステージファイルの読み込み");
                                           EXPECT_EQ(TextOf(d, kFileDialogFolderText), Absolute("data\\lvl9"));
                                           EXPECT_EQ(TextOf(d, kFileDialogTypeText), "StageFile ( *.lvl9_*;*.rec9_* )");
                                           EXPECT_EQ(TextOf(d, IDOK), "開く");
                                           EXPECT_EQ(ListItems(d), listed);
                                           // The typing step that follows clicks nothing first, so
                                           // it depends on the focus starting in the name field.
                                           EXPECT_EQ(GetFocus(), GetDlgItem(d, kFileDialogNameEdit));
                                         },
                                         Type("x.lvl9_815"),
                                         Key(VK_RETURN),
                                     });
  EXPECT_FALSE(m_ranOut);
  EXPECT_EQ(chosen, TRUE);
  EXPECT_EQ(std::string(m_buffer), "data\\lvl9\\x.lvl9_815");
}

TEST_F(FileDialogLive, ReturnOnAFolderEntersItAndOnAFileChoosesIt) {
  OpenStage();
  // Home goes to [..] and the three Downs pass [Alpha] and [beta2] to reach [sub]. Return then
  // enters it, and End picks the last row of the new listing, which is the file.
  const BOOL chosen = RunLive(
      false,
      {
          Click(kFileDialogList),
          Key(kKeyHome),
          Key(kKeyDown),
          Key(kKeyDown),
          Key(kKeyDown),  // [sub]
          Key(VK_RETURN),
          [&](HWND d) {
            EXPECT_EQ(TextOf(d, kFileDialogFolderText), Absolute("data\\lvl9\\sub"));
            EXPECT_EQ(ListItems(d), (std::vector<std::string>{"[..]", "s.lvl9_815"}));
          },
          Key(kKeyEnd),
          [&](HWND d) { EXPECT_EQ(TextOf(d, kFileDialogNameEdit), "s.lvl9_815") << "a picked file is the name"; },
          Key(VK_RETURN),
      });
  EXPECT_FALSE(m_ranOut);
  EXPECT_EQ(chosen, TRUE);
  // The path is relative to the game folder, not to the folder the dialog had moved to.
  EXPECT_EQ(std::string(m_buffer), "data\\lvl9\\sub\\s.lvl9_815");
  std::string current;
  ASSERT_TRUE(GetCurrentDirectoryA(current));
  EXPECT_EQ(current, m_current) << "entering folders in the dialog leaves the current folder";
}

TEST_F(FileDialogLive, TypedFolderIsEnteredAndTypedPatternFilters) {
  OpenStage();
  const BOOL chosen = RunLive(
      false, {
                 Type("sub"),
                 Key(VK_RETURN),
                 [&](HWND d) {
                   EXPECT_EQ(TextOf(d, kFileDialogFolderText), Absolute("data\\lvl9\\sub"));
                   // The name field is emptied on entering a folder, so the next typed text stands
                   // alone. "..\*.txt" then counts from sub: it goes up one folder and filters
                   // there in one step.
                   EXPECT_EQ(TextOf(d, kFileDialogNameEdit), "");
                 },
                 Type("..\\*.txt"),
                 Key(VK_RETURN),
                 [&](HWND d) {
                   EXPECT_EQ(TextOf(d, kFileDialogFolderText), Absolute("data\\lvl9"));
                   EXPECT_EQ(ListItems(d), (std::vector<std::string>{"[..]", "[Alpha]", "[beta2]", "[sub]", "z.txt"}));
                 },
                 Key(VK_ESCAPE),
             });
  EXPECT_FALSE(m_ranOut);
  EXPECT_EQ(chosen, FALSE);
}

TEST_F(FileDialogLive, SaveProposesTheGivenNameAndAppendsTheExtension) {
  SaveReplay("replay_01");
  const BOOL chosen = RunLive(true, {
                                        [&](HWND d) {
                                          EXPECT_EQ(TextOf(d, IDOK), "保存");
                                          // The name is shown as proposed. The extension is added
                                          // only when Return takes it.
                                          EXPECT_EQ(TextOf(d, kFileDialogNameEdit), "replay_01");
                                          EXPECT_EQ(TextOf(d, kFileDialogFolderText), Absolute("user_data\\rec9"));
                                        },
                                        Key(VK_RETURN),
                                    });
  EXPECT_FALSE(m_ranOut);
  EXPECT_EQ(chosen, TRUE);
  EXPECT_EQ(std::string(m_buffer), "user_data\\rec9\\replay_01.rec9_815");
}

TEST_F(FileDialogLive, TheFilterIndexChoosesOnePairOfTheList) {
  // clang-format off
  const struct {
    // Counts from 1, so 2 picks the second pair. Both 0 and 3 fall back to the first.
    DWORD index;
    std::string description;
    std::vector<std::string> files;
  } cases[] = {
      {0, "Texts", {"z.txt"}},
      {2, "Plain", {"plain"}},
      {3, "Texts", {"z.txt"}},  // past the end: the first
  };
  // clang-format on
  for (const auto& c : cases) {
    OpenStage();
    // Replaces the stage filter that OpenStage has just set. The upper-case pattern must still
    // find z.txt.
    m_ofn.lpstrFilter = "Texts\0*.TXT\0Plain\0p*n\0";
    m_ofn.nFilterIndex = c.index;
    std::vector<std::string> expected = {"[..]", "[Alpha]", "[beta2]", "[sub]"};
    expected.insert(expected.end(), c.files.begin(), c.files.end());
    RunLive(false, {
                       [&](HWND d) {
                         EXPECT_EQ(TextOf(d, kFileDialogTypeText), c.description) << c.index;
                         EXPECT_EQ(ListItems(d), expected) << c.index;
                       },
                       Key(VK_ESCAPE),
                   });
    EXPECT_FALSE(m_ranOut);
  }
}

TEST_F(FileDialogLive, EscapeCancelAndCloseChooseNothingAndTheHookSeesTheStart) {
  // Each way is a single step that must close the dialog by itself. The third posts WM_CLOSE, so
  // the dialog's own loop has to pick it up.
  const std::vector<Step> ways[] = {
      {Key(VK_ESCAPE)},
      {Click(IDCANCEL)},
      {[](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }},
  };
  for (const std::vector<Step>& way : ways) {
    OpenStage();
    // The hook function is called only with this bit set. OpenStage assigns the flags afresh, so
    // the bit is added again in every round.
    m_ofn.Flags |= OFN_ENABLEHOOK;
    m_ofn.lpfnHook = RecordingHook;
    HookMessages().clear();
    std::strcpy(m_buffer, "");
    EXPECT_EQ(RunLive(false, way), FALSE);
    // Without this check a way that does nothing would pass, since the script's final Escape
    // cancels as well.
    EXPECT_FALSE(m_ranOut);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The hook gets one message, the start, and sees neither the key, the click nor the close that
    // follows.
    EXPECT_EQ(HookMessages(), std::vector<UINT>{WM_INITDIALOG});
  }
}

}  // namespace
