// The file choice: what each mode asks of the common dialog, the two
// wrappers around it and the invisible dialog that owns it.
#include "app/file_select_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/dialog_resources.h"
#include "app/dialogs.h"
#include "app/system_ini.h"
#include "app/window_registry.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/replay.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "gfx/surface.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tests/support/gfx_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Standard error is UTF-8; plain literals here are CP932.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The NULs are appended as single characters, because a literal holding them would be cut at the
// first one. Filter("a", "b") gives five bytes: a, NUL, b, NUL, NUL. The second NUL at the end
// closes the whole list.
std::string Filter(const char* description, const char* pattern) {
  return std::string(description) + '\0' + pattern + '\0' + '\0';
}

// The language changes the title alone; folder, filter and extension follow the mode. Opening
// takes any suffix after rec9_, while saving offers just rec9_815. The folder of mode 1 has no
// trailing backslash, unlike the other two, and the comparison is exact.
TEST(FileSelectSettings, EachModeHasItsTitleFolderFilterAndExtension) {
  const struct {
    int mode;
    bool english;
    const char* title;
    const char* folder;
    std::string filter;
    const char* extension;
    bool save;
  } cases[] = {
      {0, false, "ステージファイルの読み込み", "data\\lvl9\\",
       Filter("StageFile ( *.lvl9_*;*.rec9_* )", "*.lvl9_*;*.rec9_*"), "lvl9_*;rec9_*", false},
      {0, true, "load stage file", "data\\lvl9\\", Filter("StageFile ( *.lvl9_*;*.rec9_* )", "*.lvl9_*;*.rec9_*"),
       "lvl9_*;rec9_*", false},
      {1, false, "リプレイファイルの読み込み", "user_data\\rec9", Filter("ReplayFile ( *.rec9_* )", "*.rec9_*"),
       "rec9_*", false},
      {1, true, "load replay file", "user_data\\rec9", Filter("ReplayFile ( *.rec9_* )", "*.rec9_*"), "rec9_*", false},
      {2, false, "リプレイファイルの保存", "user_data\\rec9\\", Filter("ReplayFile ( *.rec9_815 )", "*.rec9_815"),
       "rec9_815", true},
      {2, true, "save replay file", "user_data\\rec9\\", Filter("ReplayFile ( *.rec9_815 )", "*.rec9_815"), "rec9_815",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.english ? " English" : ""));
    const FileSelectSettings s = FileSelectSettingsFor(c.mode, c.english);
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.folder, c.folder);
    EXPECT_EQ(s.filter, c.filter);
    EXPECT_EQ(s.defaultExtension, c.extension);
    EXPECT_EQ(s.save, c.save);
  }
}

TEST(FileSelectSettings, TheRecordCarriesTheSmallFormAndTheWrappersFlags) {
  EXPECT_EQ(kOpenFileFlags, 0xA100Cu);
  // Multiple choice adds the one bit 0x200 to the open flags: 0xA100C becomes 0xA120C.
  EXPECT_EQ(kOpenFileFlags | OFN_ALLOWMULTISELECT, 0xA120Cu);
  EXPECT_EQ(kSaveFileFlags, 0xA120Eu);
  char buffer[kFileBufferSize];
  const HWND owner = reinterpret_cast<HWND>(std::uintptr_t{0x1234});
  const OPENFILENAMEA ofn = MakeFileDialogRecord(owner, buffer, 260, "dir", "title", "f\0*.f\0", "ext", 0xA100C);
  // Pins the size of the record's older, shorter form, which need not equal the compiler's sizeof
  // for the struct.
  EXPECT_EQ(ofn.lStructSize, 76u);
  EXPECT_EQ(ofn.hwndOwner, owner);
  EXPECT_EQ(ofn.lpstrFile, buffer);
  EXPECT_EQ(ofn.nMaxFile, 260u);
  EXPECT_STREQ(ofn.lpstrInitialDir, "dir");
  EXPECT_STREQ(ofn.lpstrTitle, "title");
  // A C string comparison stops at the first NUL, so this looks at the description and not at the
  // pattern behind it.
  EXPECT_STREQ(ofn.lpstrFilter, "f");
  EXPECT_STREQ(ofn.lpstrDefExt, "ext");
  EXPECT_EQ(ofn.Flags, 0xA100Cu);
  EXPECT_EQ(ofn.nFilterIndex, 0u);
  EXPECT_EQ(ofn.lpfnHook, nullptr) << "no device runs: no hook";
}

// A single choice arrives as one full path. Several arrive as the folder, then each name, with a
// NUL after each and one more at the end: "C:\d", "a.x", "b.x" take 5 + 4 + 4 + 1 = 14 bytes and
// give two joined paths. An empty buffer gives one empty path, not an empty list. The lengths are
// passed explicitly because the text contains NULs.
TEST(FileSelectSettings, AMultipleChoiceJoinsTheFolderWithEachName) {
  const struct {
    std::string buffer;
    std::vector<std::string> paths;
  } cases[] = {
      {std::string("data\\lvl9\\a.lvl9\0\0", 18), {"data\\lvl9\\a.lvl9"}},
      {std::string("C:\\d\0a.x\0b.x\0\0", 14), {"C:\\d\\a.x", "C:\\d\\b.x"}},
      {std::string("\0\0", 2), {""}},
  };
  for (const auto& c : cases) {
    // Zeroed to its full size, since ChosenPaths is told the size of the whole buffer and not how
    // much of it is in use.
    std::vector<char> buffer(kFileBufferSize, '\0');
    std::memcpy(buffer.data(), c.buffer.data(), c.buffer.size());
    EXPECT_EQ(ChosenPaths(buffer.data(), kFileBufferSize), c.paths);
  }
}

// The common dialogs in automation: each answer is a path or "cancel".
class FileChoice : public testing::Test {
 protected:
  void SetUp() override {
    // The folders come first, parents before children, because the two files below are written
    // into them.
    CreateDirectoryA("user_data");
    CreateDirectoryA("user_data\\rec9");
    CreateDirectoryA("data");
    CreateDirectoryA("data\\lvl9");
    WriteText(folder.File("data/lvl9/s01.lvl9"), "stage");
    WriteText(folder.File("user_data/rec9/old.rec9_815"), "replay");
    RegisterProgramDialogs();
    // The language is a global, so it is set here and put back in TearDown; a test that switches
    // to English then leaves nothing behind for the next one.
    g_SystemIni.English = 0;
  }
  void TearDown() override { g_SystemIni.English = 0; }

  // Runs the dialog of `mode` with the answers; the caller's string starts
  // as `path`.
  INT_PTR Choose(int mode, std::vector<std::string> answers, std::string& path) {
    // The answers must be in place before DoModal, which consumes them while it runs.
    SetAutomationAnswers(std::move(answers));
    testing::internal::CaptureStderr();
    // The dialog writes its choice back into `path`, so the caller's string has to outlive it.
    auto* dialog = new cFileSelectDialog(cParentWindow{}, 1, &g_WindowRegistry, path, mode);
    const INT_PTR result = dialog->DoModal(0);
    DeleteDialog(&dialog);
    // Taken after DeleteDialog, so Err() also covers what is printed while the dialog goes away.
    m_strErr = testing::internal::GetCapturedStderr();
    return result;
  }
  const std::string& Err() const { return m_strErr; }

  ScopedGameFolder folder;

 private:
  std::string m_strErr;
};

// Having no answer left counts as a cancel: result 0 and an empty buffer, the same as the row that
// says "cancel".
TEST_F(FileChoice, OpenTakesAnExistingFileAndClearsTheBufferFirst) {
  const struct {
    std::vector<std::string> answers;
    int result;
    const char* buffer;
  } cases[] = {
      {{"data\\lvl9\\s01.lvl9"}, 1, "data\\lvl9\\s01.lvl9"},
      {{"cancel"}, 0, ""},
      {{}, 0, ""},
      // A missing file is refused and the next answer taken.
      {{"data\\lvl9\\none.lvl9", "cancel"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    SetAutomationAnswers(c.answers);
    char buffer[kFileBufferSize];
    // Filled with x so that the cancelled rows prove something: the buffer can only read as "" if
    // the call itself cleared it.
    std::memset(buffer, 'x', sizeof buffer);
    std::vector<std::string> list;
    // `list` is new in each round and gets the one chosen path, or stays empty when the result is
    // 0.
    EXPECT_EQ(GetOpenFileNames(nullptr, buffer, kFileBufferSize, "data\\lvl9\\", "t", "s\0*.lvl9\0", "lvl9", 0, &list),
              c.result);
    EXPECT_STREQ(buffer, c.buffer);
    EXPECT_EQ(list, c.result ? std::vector<std::string>{c.buffer} : std::vector<std::string>{});
  }
}

// `keep` decides what a cancel leaves in the buffer: the proposal with 1, nothing with 0. In the
// last row the existing file is named, "no" refuses to overwrite it, the dialog asks again and
// "cancel" ends it. The buffer then holds the proposal and not the refused name.
TEST_F(FileChoice, SaveKeepsOrClearsTheProposalAndAsksBeforeOverwriting) {
  const std::string proposal = "user_data\\rec9\\new.rec9_815";
  const std::string existing = "user_data\\rec9\\old.rec9_815";
  const struct {
    const char* name;
    int keep;
    std::vector<std::string> answers;
    int result;
    std::string buffer;
  } cases[] = {
      {"cancel keeps the proposal", 1, {"cancel"}, 0, proposal},
      {"cancel without keeping", 0, {"cancel"}, 0, ""},
      {"a new file", 1, {proposal}, 1, proposal},
      {"an existing file, overwrite", 1, {existing, "yes"}, 1, existing},
      {"an existing file, not overwritten", 1, {existing, "no", "cancel"}, 0, proposal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetAutomationAnswers(c.answers);
    char buffer[kFileBufferSize] = {};
    // copy() writes no terminator; the zeroed buffer supplies it, and the - 1 keeps its place
    // free.
    proposal.copy(buffer, sizeof buffer - 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetSaveFileNameEx(nullptr, buffer, "user_data\\rec9\\", "t", "r\0*.rec9_815\0", "rec9_815", c.keep),
              c.result);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(buffer, c.buffer);
    // True on both sides for the last two rows alone, so this also checks that a new file and a
    // plain cancel bring up no message box.
    EXPECT_EQ(err.find("MessageBox") != std::string::npos, c.answers.size() > 1 && c.answers[0] == existing) << err;
  }
  EXPECT_EQ(ReadText(folder.File("user_data/rec9/old.rec9_815")), "replay") << "the wrappers write no file";
}

TEST_F(FileChoice, TheDialogHandsBackTheChoiceAndEndsWithWhetherThereWasOne) {
  // A cancel leaves the path as it was on entry, which matters for mode 2, where it holds a
  // proposed name. In the last row the answer "q" has no extension: the path comes back as
  // q.rec9_815, while the line on standard error still shows the answer as it was given.
  const struct {
    int mode;
    bool english;
    std::string path;  // on entry
    std::vector<std::string> answers;
    INT_PTR result;
    std::string chosen;
    std::string line;  // the common dialog's line on standard error
  } cases[] = {
      {0,
       false,
       "",
       {"data\\lvl9\\s01.lvl9"},
       1,
       "data\\lvl9\\s01.lvl9",
       U8(u8"FileDialog [ステージファイルの読み込み] data\\lvl9\\s01.lvl9")},
      {0, true, "", {"cancel"}, 0, "", U8(u8"FileDialog [load stage file] cancel")},
      {1,
       false,
       "",
       {"user_data\\rec9\\old.rec9_815"},
       1,
       "user_data\\rec9\\old.rec9_815",
       U8(u8"FileDialog [リプレイファイルの読み込み] user_data\\rec9\\old.rec9_815")},
      {1, true, "", {"cancel"}, 0, "", U8(u8"FileDialog [load replay file] cancel")},
      {2,
       false,
       "user_data\\rec9\\p.rec9_815",
       {"cancel"},
       0,
       "user_data\\rec9\\p.rec9_815",
       U8(u8"FileDialog [リプレイファイルの保存] cancel")},
      {2,
       true,
       "user_data\\rec9\\p.rec9_815",
       {"user_data\\rec9\\q"},
       1,
       "user_data\\rec9\\q.rec9_815",
       U8(u8"FileDialog [save replay file] user_data\\rec9\\q")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Set before the dialog is built, as the expected title depends on it.
    g_SystemIni.English = c.english ? 1 : 0;
    std::string path = c.path;
    EXPECT_EQ(Choose(c.mode, c.answers, path), c.result);
    EXPECT_EQ(path, c.chosen);
    // Searched for rather than compared, so other output on standard error does not matter.
    EXPECT_NE(Err().find(c.line), std::string::npos) << Err();
    EXPECT_EQ(Err().find(U8(u8"Dialog [ファイルの選択]")), std::string::npos) << "the owner dialog takes no answer";
  }
}

// At 8 bits under DirectDraw the common dialog runs with a black entry 0,
// and the game's entry comes back after it, whatever it ended with.
TEST_F(FileChoice, TheGamesPaletteEntryZeroComesBackAfterTheDialog) {
  // The game's entry (10, 20, 30) and the one on the device (99, 98, 97) differ on purpose. At 8
  // bits the first must be on the device afterwards, after a cancel as after a choice; at 16 bits
  // the second must still be there, which shows that the entry was not written.
  const struct {
    int bpp;
    std::vector<std::string> answers;
    PALETTEENTRY after;
  } cases[] = {
      {8, {"cancel"}, {10, 20, 30, 0}},
      {8, {"data\\lvl9\\s01.lvl9"}, {10, 20, 30, 0}},
      {16, {"cancel"}, {99, 98, 97, 0}},  // no palette step at 16 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bpp);
    ASSERT_TRUE(StartTestBackEnd({false, c.bpp, 0}));
    // The palette is used directly below, so the test has to stop here if there is none.
    ASSERT_NE(lpDDPalette, nullptr);
    g_CurrentPalette[0] = {10, 20, 30, 0};
    const PALETTEENTRY shown{99, 98, 97, 0};
    lpDDPalette->SetEntries(0, 0, 1, &shown);
    SetAutomationAnswers(c.answers);
    char buffer[kFileBufferSize];
    testing::internal::CaptureStderr();
    GetOpenFileNames(nullptr, buffer, kFileBufferSize, "data\\lvl9\\", "t", "s\0*.lvl9\0", "lvl9", 0, nullptr);
    testing::internal::GetCapturedStderr();
    // Starts as black, which no row expects, so a read that fills in nothing cannot pass.
    PALETTEENTRY entry{};
    lpDDPalette->GetEntries(0, 0, 1, &entry);
    EXPECT_EQ(entry.peRed, c.after.peRed);
    EXPECT_EQ(entry.peGreen, c.after.peGreen);
    EXPECT_EQ(entry.peBlue, c.after.peBlue);
    // Each row starts a back end with its own depth, so this one has to go before the next row.
    StopTestBackEnd();
  }
}

// The requests' use of the chosen file, on replays: saved, refused, loaded.
class FileRequests : public FileChoice {
 protected:
  void SetUp() override {
    // The base comes first: the requests need its folders, files and registered dialogs.
    FileChoice::SetUp();
    // The window answers 0 to every message; it is there as the program's main window, whose queue
    // ClosePosted looks into.
    m_window = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
    g_hWnd = m_window;
    g_SaveData.strStageName = "s01.";
    g_Replay1.Reset();
    // The seeds mark the two logs: 11 for the first, 22 for the second. Tests recognise a log by
    // its seed after it went through a file.
    g_Replay1.nRandSeed = 11;
    g_Replay2.Reset();
    g_Replay2.nRandSeed = 22;
  }
  void TearDown() override {
    DestroyWindow(m_window);
    g_hWnd = nullptr;
    // The globals are emptied again so that no stage name or log reaches the next test; the base
    // goes last, in the reverse order of SetUp.
    g_SaveData = cSaveData();
    g_Stage.g_StageFileName.clear();
    g_Replay1.Reset();
    g_Replay2.Reset();
    FileChoice::TearDown();
  }
  bool Request(int mode, WPARAM which, std::vector<std::string> answers, std::string& chosen) {
    SetAutomationAnswers(std::move(answers));
    testing::internal::CaptureStderr();
    const bool result = RunFileSelectDialog(mode, which, chosen);
    testing::internal::GetCapturedStderr();
    return result;
  }
  bool ClosePosted() {
    MSG msg;
    // Looks for WM_CLOSE alone and takes it off the queue, so one posted close is reported once.
    return PeekMessageA(&msg, m_window, WM_CLOSE, WM_CLOSE, PM_REMOVE);
  }
  std::string Absolute(std::string path) {
    // Changes its argument in place, hence the parameter by value.
    ToAbsolutePath(path);
    return path;
  }

 private:
  HWND m_window = nullptr;
};

TEST_F(FileRequests, SavingProposesANameFromTheStageAndWritesOnlyAChosenFile) {
  std::string chosen;
  // `chosen` carries the proposed name even though the request was cancelled and returned false.
  EXPECT_FALSE(Request(2, 0, {"cancel"}, chosen));
  // The stage name "s01." gives a file name that begins with s01__ and ends in the nine characters
  // .rec9_815. What stands between them is left open.
  const std::string folderPrefix = Absolute("user_data\\rec9\\s01__");
  EXPECT_EQ(chosen.substr(0, folderPrefix.size()), folderPrefix) << chosen;
  EXPECT_EQ(chosen.substr(chosen.size() - 9), ".rec9_815") << chosen;
  EXPECT_FALSE(ClosePosted());

  const std::string existing = "user_data\\rec9\\old.rec9_815";
  EXPECT_FALSE(Request(2, 0, {existing, "no", "cancel"}, chosen));
  EXPECT_EQ(ReadText(folder.File("user_data/rec9/old.rec9_815")), "replay");

  // Each log with its own progress: read back, the seed tells which.
  const struct {
    WPARAM which;
    const char* file;
    int seed;
  } logs[] = {{0, "user_data\\rec9\\one.rec9_815", 11}, {1, "user_data\\rec9\\two.rec9_815", 22}};
  for (const auto& l : logs) {
    EXPECT_TRUE(Request(2, l.which, {l.file}, chosen));
    EXPECT_EQ(chosen, l.file);
    // Read into locals, so both global logs still hold their seeds for the later saves.
    cReplay read;
    cStage stage, snapshot;
    cSaveData progress;
    ASSERT_EQ(LoadReplayFile(read, l.file, stage, snapshot, progress), 1);
    EXPECT_EQ(read.nRandSeed, l.seed);
  }
  EXPECT_TRUE(Request(2, 0, {existing, "yes"}, chosen));
  EXPECT_NE(ReadText(folder.File("user_data/rec9/old.rec9_815")), "replay") << "overwritten";
  EXPECT_FALSE(ClosePosted());
}

TEST_F(FileRequests, AnOpenedReplayIsLoadedAndRememberedAsTheStageFile) {
  std::string chosen;
  // Prepares the file: `which` 1 saves the second log, seed 22. The first log is then reset to 0,
  // so a 22 in it later can only have come from the file.
  ASSERT_TRUE(Request(2, 1, {"user_data\\rec9\\two.rec9_815"}, chosen));
  g_Replay1.Reset();
  EXPECT_FALSE(Request(1, 0, {"cancel"}, chosen));
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(g_Replay1.nRandSeed, 0) << "a cancel loads nothing";
  EXPECT_EQ(g_Stage.g_StageFileName, "");

  EXPECT_TRUE(Request(1, 0, {"user_data\\rec9\\two.rec9_815"}, chosen));
  EXPECT_EQ(g_Replay1.nRandSeed, 22);
  // The name is remembered just as it was chosen, without being made absolute.
  EXPECT_EQ(g_Stage.g_StageFileName, "user_data\\rec9\\two.rec9_815");
  EXPECT_FALSE(ClosePosted());
}

// Each row fails at a different point: reading a stage, reading a replay, writing a replay. The
// request then returns false, one box names the file, and no close is posted to the main window.
// The broken stage file is 10 bytes: 2F 03 00 00, which read low byte first is 0x32F = 815, then
// six letters.
TEST_F(FileRequests, AChosenFileThatCannotBeUsedIsToldInABoxAndTheProgramGoesOn) {
  // clang-format off
  const struct {
    const char* name;
    int mode;
    std::vector<std::string> answers;  // the file, then "ok" for the failure box
    const char8_t* box;
  } cases[] = {
      {"a broken stage file", 0, {"broken.lvl9", "ok"},
       u8"MessageBox [エラー] ステージファイル broken.lvl9 が破損しています！"},
      {"not a replay", 1, {"user_data\\rec9\\old.rec9_815", "ok"},
       u8"MessageBox [エラー] user_data\\rec9\\old.rec9_815 の読み込みに失敗しました！"},
      {"a folder that cannot hold the file", 2, {"user_data\\rec9\\none\\x.rec9_815", "ok"},
       u8"MessageBox [エラー] user_data\\rec9\\none\\x.rec9_815 の保存に失敗しました！"},
  };
  // clang-format on
  // Version 815 and no stage trailer.
  WriteText(folder.File("broken.lvl9"), std::string("\x2f\x03\0\0broken", 10));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string chosen;
    SetAutomationAnswers(c.answers);
    testing::internal::CaptureStderr();
    // Called directly and not through Request, which throws away the captured text that is needed
    // here.
    EXPECT_FALSE(RunFileSelectDialog(c.mode, 0, chosen));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(reinterpret_cast<const char*>(c.box)), std::string::npos) << err;
    EXPECT_EQ(err.find("no answer left"), std::string::npos) << "the box took the ok: " << err;
    EXPECT_FALSE(ClosePosted());
    // 11 is the seed from SetUp. It matters most for mode 1, which loads into this very log: a
    // failed load must not leave it half replaced.
    EXPECT_EQ(g_Replay1.nRandSeed, 11) << "the replay in memory is left as it was";
  }
  // A failed save does not create the missing folder either.
  EXPECT_FALSE(Exists(folder.File("user_data/rec9/none")));
}

}  // namespace
