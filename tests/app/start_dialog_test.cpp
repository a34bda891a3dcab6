// The start dialog: the choice it writes to Boot.dat, how it ends, its texts
// and where it opens.
#include "app/start_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/dialog_resources.h"
#include "app/system_ini.h"
#include "app/window_registry.h"
#include "data/system_data.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives the four bytes of the number as they lie in memory, lowest byte first on the little-endian
// machines that Windows runs on.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The expected file is five 32-bit numbers, 20 bytes in all. The draw mode is the third and the
// do-not-ask choice the fourth; the other three are the same in each case.
std::string BootBytes(int drawMode, int noAsk) { return Le32(815) + Le32(2) + Le32(drawMode) + Le32(noAsk) + Le32(0); }

// A scripted answer takes the user's place, and a test then looks at the returned result, the
// cBootData in memory and the file on disk.
class StartDialog : public testing::Test {
 protected:
  void SetUp() override {
    // Boot.dat is written into this folder, which has to exist in the empty temporary game folder
    // first.
    CreateDirectoryA("user_data");
    RegisterProgramDialogs();
    g_SystemData.strTitle = "冒険ゲーム";
    g_SystemIni.English = 0;
  }
  void TearDown() override { g_SystemIni.English = 0; }
  // The boot data is passed by reference, so the caller sees the choice the dialog stored in it.
  // The result is kept before the dialog is deleted.
  INT_PTR Run(cBootData& boot, const cParentWindow& parent = {}) {
    auto* dialog = new cStartDialog(parent, &g_WindowRegistry, boot);
    const INT_PTR result = dialog->DoModal(0);
    DeleteDialog(&dialog);
    return result;
  }
  std::string BootFile() const { return ReadText(folder.File("user_data/Boot.dat")); }

  ScopedGameFolder folder;
};

TEST_F(StartDialog, StartWritesTheChoiceAndEveryOtherEndWritesNothing) {
  const struct {
    int drawMode, noAsk;  // stored before
    // Steps run from left to right: 1003 selects draw mode 0, 1002 draw mode 1, 1004 flips the
    // do-not-ask box, 1000 starts and 1001 cancels. From 1, 0 the steps 1003, 1004, 1000 therefore
    // store 0, 1; from 0, 1 the steps 1002, 1004, 1000 store 1, 0.
    const char* answer;
    INT_PTR result;
    bool written;
    int drawModeAfter, noAskAfter;
  } cases[] = {
      {1, 0, "click:1000", IDOK, true, 1, 0},
      {1, 0, "click:1003|click:1004|click:1000", IDOK, true, 0, 1},
      // The stored choice is what the controls show and give back.
      {0, 1, "click:1000", IDOK, true, 0, 1},
      {0, 1, "click:1002|click:1004|click:1000", IDOK, true, 1, 0},
      // Escape does not end the dialog.
      {1, 0, "key:ESCAPE|click:1003|click:1000", IDOK, true, 0, 0},
      {1, 0, "click:1003|click:1001", 0, false, 1, 0},
      {1, 0, "cancel", 0, false, 1, 0},
      {1, 0, "close", 0, false, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The cases share one folder. A file left by an earlier case would make a cancelled dialog
    // look as if it had written one.
    std::remove(folder.File("user_data/Boot.dat").c_str());
    cBootData boot;
    boot.nDrawMode = c.drawMode;
    boot.bNoAsk = c.noAsk;
    SetAutomationAnswers({c.answer});
    // The answer the dialog takes is echoed on the error stream. Finding it there shows that the
    // scripted steps were used, and that the dialog did not end for some other reason with the
    // same result.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(boot), c.result);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("] ") + c.answer), std::string::npos) << "the dialog took the answer: " << err;
    // A cancelled dialog must leave the data in memory alone too: after 1003 and then 1001 the
    // draw mode is still 1, although the other button was selected on the way.
    EXPECT_EQ(boot.nDrawMode, c.drawModeAfter);
    EXPECT_EQ(boot.bNoAsk, c.noAskAfter);
    if (c.written) {
      EXPECT_EQ(BootFile(), BootBytes(c.drawModeAfter, c.noAskAfter));
    } else {
      EXPECT_FALSE(Exists(folder.File("user_data/Boot.dat")));
    }
  }
}

// What the dialog shows once initialised.
struct Shown {
  std::string caption;
  std::vector<std::string> texts;
  // 9 is no button state, so a state that was never read fails against both BST_CHECKED and
  // BST_UNCHECKED.
  UINT direct3D = 9, directDraw = 9, noAsk = 9;
  RECT rect{};
  POINT cursor{};
};

class LookingStartDialog : public cStartDialog {
 public:
  using cStartDialog::cStartDialog;
  // Everything is copied here because the controls can be asked only while the dialog is open. The
  // base class goes first, as it sets the texts, the checks and the position.
  int OnInitDialog(WPARAM wParam, LPARAM lParam) override {
    const int result = cStartDialog::OnInitDialog(wParam, lParam);
    char text[256] = {};
    GetWindowTextA(m_hWnd, text, sizeof text);
    shown.caption = text;
    // The order of these controls is the order of the expected texts in the test below; the two
    // lists have to change together.
    for (int id : {IDC_DRAWGROUP, IDC_START, IDC_CANCEL, IDC_DIRECT3D, IDC_DIRECTDRAW, IDC_NOTE, IDC_NOASK}) {
      GetDlgItemTextA(m_hWnd, id, text, sizeof text);
      shown.texts.push_back(text);
    }
    shown.direct3D = IsDlgButtonChecked(m_hWnd, IDC_DIRECT3D);
    shown.directDraw = IsDlgButtonChecked(m_hWnd, IDC_DIRECTDRAW);
    shown.noAsk = IsDlgButtonChecked(m_hWnd, IDC_NOASK);
    GetWindowRect(m_hWnd, &shown.rect);
    GetCursorPos(&shown.cursor);
    return result;
  }
  Shown shown;
};

TEST_F(StartDialog, OpensOnTheMainWindowsCentreInTheLanguageOfTheSettings) {
  const struct {
    int english;
    int drawMode, noAsk;
    std::vector<std::string> texts;
  } cases[] = {
      {0,
       1,
       0,
       {"描画モード", "ゲーム開始", "ゲーム中止", "Direct3D", "DirectDraw",
        "詳細な設定は環境設定ファイル「System.ini」で行って下さい。", "次回からこのダイアログを表示しない"}},
      {1,
       0,
       1,
       {"Drawing mode", "Start", "Cancel", "Direct3D", "DirectDraw", "Configure the detail settings at \"System.ini\".",
        "Do not ask this dialog again"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    g_SystemIni.English = c.english;
    // Cancelling is enough, since only the opening state is of interest, and it writes no file.
    SetAutomationAnswers({"click:1001"});
    cBootData boot;
    boot.nDrawMode = c.drawMode;
    boot.bNoAsk = c.noAsk;
    auto* dialog = new LookingStartDialog(cParentWindow{nullptr, 100, 50}, &g_WindowRegistry, boot);
    EXPECT_EQ(dialog->DoModal(0), 0);
    // Copied out because the object holding it is deleted on the next line.
    const Shown shown = dialog->shown;
    DeleteDialog(&dialog);
    EXPECT_EQ(shown.caption, "冒険ゲーム") << "the game's title";
    EXPECT_EQ(shown.texts, c.texts);
    // Draw mode 1 is Direct3D and 0 is DirectDraw, so in both cases exactly one of the two buttons
    // is checked.
    EXPECT_EQ(shown.direct3D, c.drawMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(shown.directDraw, c.drawMode == 0 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(shown.noAsk, c.noAsk ? BST_CHECKED : BST_UNCHECKED);
    // 100 + 320 − 187, 50 + 240 − 136; the cursor on the start button.
    EXPECT_EQ(shown.rect.left, 233);
    EXPECT_EQ(shown.rect.top, 154);
    // The cursor lies 181 right of and 198 below the dialog's corner: 233 + 181 = 414 and 154 +
    // 198 = 352.
    EXPECT_EQ(shown.cursor.x, 414);
    EXPECT_EQ(shown.cursor.y, 352);
  }
}

}  // namespace
