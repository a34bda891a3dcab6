// The ranking name entry: which string it binds, what typing leaves in it,
// its label and where it opens.
#include "app/name_entry_dialog.h"

#include <gtest/gtest.h>

#include "app/dialog_resources.h"
#include "app/system_ini.h"
#include "app/window_registry.h"
#include "data/option_data.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

namespace {

// Menu type 5 selects the options name even when a play scene's name is passed as well. For the
// types 0 and 3 the passed pointer itself is bound, and a null pointer gives an empty list instead
// of a binding to nothing.
TEST(NameEntryBindings, TheOptionsMenuBindsTheOptionsNameElseThePlayScenesName) {
  std::string playName;
  const struct {
    const char* name;
    int menuType;
    std::string* play;
    std::string* bound;  // null: no binding
  } cases[] = {
      {"options, no play scene", 5, nullptr, &g_OptionData.strRankingName},
      {"options while a play scene exists", 5, &playName, &g_OptionData.strRankingName},
      {"free play", 3, &playName, &playName},
      {"story", 0, &playName, &playName},
      {"title, no play scene", 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<cTextBind> binds = NameEntryBindings(c.menuType, c.play);
    // An empty list is a valid answer and ends the case here, before the first element is looked
    // at.
    if (!c.bound) {
      EXPECT_TRUE(binds.empty());
      continue;
    }
    ASSERT_EQ(binds.size(), 1u);
    const cTextBind& b = binds[0];
    EXPECT_EQ(b.wId, IDC_NAME);
    // The addresses are compared, not the texts: the two names may hold equal text, and only the
    // address tells where the dialog will write.
    EXPECT_EQ(b.pString, c.bound);
    // Three characters on one line, a double-byte character counting one.
    EXPECT_EQ(b.nByteLimit, 4);
    EXPECT_EQ(b.nLineChars, 3);
    EXPECT_EQ(b.nLines, 1);
    EXPECT_EQ(b.bCountChars, 1);
  }
}

class NameEntry : public testing::Test {
 protected:
  // The dialogs are registered before a test opens one. English is reset here and in TearDown
  // because it is a global that outlives the test.
  void SetUp() override {
    RegisterProgramDialogs();
    g_SystemIni.English = 0;
  }
  void TearDown() override { g_SystemIni.English = 0; }
  // Opens the dialog, waits for its end and hands back its result. DoModal returns only when the
  // dialog has ended, so the answers have to be set before this call. The strings behind the
  // bindings stay with the caller and must outlive the dialog.
  INT_PTR Run(std::vector<cTextBind> binds, bool windowed = true, const cParentWindow& parent = {}) {
    auto* dialog = new cNameEntryDialog(parent, &g_WindowRegistry, windowed, std::move(binds));
    const INT_PTR result = dialog->DoModal(0);
    DeleteDialog(&dialog);
    return result;
  }

  ScopedGameFolder folder;
};

TEST_F(NameEntry, OkStoresAtMostThreeCharactersOfWhatWasTyped) {
  const struct {
    const char* before;
    // A plain text is typed into the name field and accepted. Otherwise the steps are separated by
    // '|' and run in order: "text:1003=xy|click:1000" puts xy into the field and then presses OK.
    std::string answer;  // UTF-8, as an answers file holds it
    const char* after;
  } cases[] = {
      {"aaa", "ABCD", "ABC"},
      {"aaa", "AB", "AB"},
      // Shown cut to three; OK stores those.
      {"abcde", "click:1000", "abc"},
      {"aaa", reinterpret_cast<const char*>(u8"あいうえ"), "あいう"},
      {"aaa", "text:1003=|click:1000", ""},
      // Escape leaves it open: only OK ends it.
      {"aaa", "key:ESCAPE|text:1003=xy|click:1000", "xy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string name = c.before;
    SetAutomationAnswers({c.answer});
    // The limit of 3 characters applies to the stored name as well as to typing: "abcde" accepted
    // unchanged comes back as "abc". It counts characters and not bytes, so three kana fit
    // although each takes more than one byte.
    EXPECT_EQ(Run({cTextBind(IDC_NAME, &name, 3, 1)}), IDOK);
    EXPECT_EQ(name, c.after);
  }
}

// What the dialog shows once initialised.
class LookingNameEntryDialog : public cNameEntryDialog {
 public:
  using cNameEntryDialog::cNameEntryDialog;
  // The base class runs first, since it fills in the texts, the focus and the position that are
  // read here. They are copied into members because the window's controls can be queried only
  // while the dialog is open.
  int OnInitDialog(WPARAM wParam, LPARAM lParam) override {
    const int result = cNameEntryDialog::OnInitDialog(wParam, lParam);
    char text[64] = {};
    GetDlgItemTextA(m_hWnd, IDC_NAMELABEL, text, sizeof text);
    label = text;
    GetDlgItemTextA(m_hWnd, IDC_NAME, text, sizeof text);
    field = text;
    focused = GetFocus() == GetDlgItem(m_hWnd, IDC_NAME);
    // EM_GETSEL returns the start of the selection in the low word and its end in the high word.
    selection = static_cast<DWORD>(SendMessageA(GetDlgItem(m_hWnd, IDC_NAME), EM_GETSEL, 0, 0));
    GetWindowRect(m_hWnd, &rect);
    GetCursorPos(&cursor);
    return result;
  }
  std::string label, field;
  bool focused = false;
  DWORD selection = 0;
  RECT rect{};
  POINT cursor{};
};

TEST_F(NameEntry, OpensAtItsPlaceWithTheNameSelectedAndTheLabelOfTheSettings) {
  const struct {
    const char* name;
    int english;
    bool windowed;
    const char* label;
    // Both rows use a parent at 100, 50. In a window the dialog opens at 340, 270, which is the
    // full-screen place 240, 220 plus that offset; in full screen the parent's position is not
    // added.
    int x, y;
  } cases[] = {
      {"window", 0, true, "登録名(3文字まで)", 340, 270},
      {"full screen, English", 1, false, "     Name", 240, 220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_SystemIni.English = c.english;
    SetAutomationAnswers({"click:1000"});
    std::string name = "abcde";
    auto* dialog = new LookingNameEntryDialog(cParentWindow{nullptr, 100, 50}, &g_WindowRegistry, c.windowed,
                                              {cTextBind(IDC_NAME, &name, 3, 1)});
    EXPECT_EQ(dialog->DoModal(0), IDOK);
    EXPECT_EQ(dialog->label, c.label);
    EXPECT_EQ(dialog->field, "abc");
    EXPECT_TRUE(dialog->focused);
    // Start 0 in the low word and end 3 in the high word, which covers all of "abc".
    EXPECT_EQ(dialog->selection, 3u << 16) << "the whole name selected";
    EXPECT_EQ(dialog->rect.left, c.x);
    EXPECT_EQ(dialog->rect.top, c.y);
    // The cursor is placed relative to the dialog, so it moves with it: 340 + 80 = 420 and 270 +
    // 65 = 335 in the window case.
    EXPECT_EQ(dialog->cursor.x, c.x + 80);
    EXPECT_EQ(dialog->cursor.y, c.y + 65);
    DeleteDialog(&dialog);
    EXPECT_EQ(name, "abc");
  }
}

TEST_F(NameEntry, WithoutABindingTheFieldIsEmptyAndNothingIsRead) {
  // The answer is consumed although there is no string to store it in; the dialog still has to
  // open and end with OK.
  SetAutomationAnswers({"XYZ"});
  EXPECT_EQ(Run({}), IDOK);
}

}  // namespace
