// The window and dialog framework: placement clamping, the frame extras of
// the geometry, the message trace line, and a live dialog's modal run, its
// command re-entrance guard and its close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window.h"
#include "core/log.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "tests/app/dialog_probe.h"
#include "tests/support/temp_folder.h"

using namespace probe;

namespace {

// The top left corner is raised to the work area's own first, then pulled back by the right and
// bottom edges. Wanted x 700 with width 400 ends at 1100, past 1024, so x becomes 1024 - 400 =
// 624. For the 1200 wide window the second step gives 1024 - 1200 = -176, and nothing lifts it
// back to 0.
TEST(PlaceWindow, WantedPositionIsClampedIntoTheWorkArea) {
  const RECT work{0, 0, 1024, 740};
  const struct {
    POINT wanted;
    SIZE size;
    POINT placed;
  } cases[] = {
      {{700, -20}, {400, 300}, {624, 0}},
      {{100, 120}, {400, 300}, {100, 120}},
      {{-5, -7}, {400, 300}, {0, 0}},
      {{624, 440}, {400, 300}, {624, 440}},  // touching the edges
      {{900, 600}, {400, 300}, {624, 440}},
      // Wider than the work area: the right edge wins over the left.
      {{10, 10}, {1200, 300}, {-176, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.wanted.x << "," << c.wanted.y);
    const POINT p = ClampIntoWorkArea(c.wanted, c.size, work);
    EXPECT_EQ(p.x, c.placed.x);
    EXPECT_EQ(p.y, c.placed.y);
  }
}

// The extras add up from parts: 3 dots for a dialog frame or 4 for a sizing frame on each side, 19
// for a caption, 19 for a menu and 17 for a scroll bar on the right or bottom. WS_CAPTION contains
// the WS_DLGFRAME bit, so a plain caption gives 3 + 19 = 22 on top, and WS_THICKFRAME has to
// replace that frame: 4 + 19 = 23.
TEST(WindowGeometry, ExtrasFollowTheStyleAndTheOptions) {
  const struct {
    const char* name;
    DWORD style;
    int menu;
    int scrollFlags;
    RECT extra;  // left, top, right, bottom
  } cases[] = {
      {"caption with its dialog frame", WS_POPUP | WS_CAPTION, 0, 0, {3, 22, 3, 3}},
      {"sizing frame instead of the dialog frame", WS_CAPTION | WS_THICKFRAME, 0, 0, {4, 23, 4, 4}},
      {"dialog frame alone", WS_DLGFRAME, 0, 0, {3, 3, 3, 3}},
      {"both scroll controls", WS_POPUP, 0, 3, {0, 0, 17, 17}},
      {"scroll styles and a menu", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 1, 0, {0, 19, 17, 17}},
      {"bare pop-up", WS_POPUP, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cWindow window;
    window.SetGeometry(300, 200, 100, 100, 640, 480, c.style, c.menu, 0, 0, 0, c.scrollFlags);
    EXPECT_EQ(window.m_rcExtra.left, c.extra.left);
    EXPECT_EQ(window.m_rcExtra.top, c.extra.top);
    EXPECT_EQ(window.m_rcExtra.right, c.extra.right);
    EXPECT_EQ(window.m_rcExtra.bottom, c.extra.bottom);
    // The sizes handed to SetGeometry are client sizes, and the extras go on top of the window
    // size and both tracking limits alike. In the first row a 300 x 200 client makes a window of
    // 306 x 225, with 106 x 125 as its smallest size.
    const LONG extraW = c.extra.left + c.extra.right, extraH = c.extra.top + c.extra.bottom;
    EXPECT_EQ(window.m_rcWindow.right - window.m_rcWindow.left, 300 + extraW);
    EXPECT_EQ(window.m_rcWindow.bottom - window.m_rcWindow.top, 200 + extraH);
    MINMAXINFO info{};
    window.OnGetMinMaxInfo(&info);
    EXPECT_EQ(info.ptMinTrackSize.x, 100 + extraW);
    EXPECT_EQ(info.ptMinTrackSize.y, 100 + extraH);
    EXPECT_EQ(info.ptMaxTrackSize.x, 640 + extraW);
    EXPECT_EQ(info.ptMaxTrackSize.y, 480 + extraH);
  }
}

// With m_bFromResource set before SetGeometry, the layout is put off: a caption would otherwise
// give a top extra of 22, but extras and window rectangle both stay zero. Set after the call, the
// flag would come too late for this check.
TEST(WindowGeometry, TemplateWindowsWaitForTheirWindowBeforeTheLayout) {
  cWindow window;
  window.m_bFromResource = 1;
  window.SetGeometry(300, 200, 100, 100, 640, 480, WS_CAPTION, 0, 0, 0, 0, 0);
  EXPECT_EQ(window.m_rcExtra.top, 0);
  EXPECT_EQ(window.m_rcWindow.right, 0);
}

TEST(MessageTrace, LineNamesTheMessageAndSplitsBothParameters) {
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* line;
  } cases[] = {
      {WM_COMMAND, MAKEWPARAM(1000, EN_UPDATE), 0x12345,
       "dlg | msg:WM_COMMAND | wp:67109864(1024,1000) | lp:74565(1,9029)"},
      {WM_NULL, 0, 0, "dlg | msg:WM_NULL | wp:0(0,0) | lp:0(0,0)"},
      {WM_USER, 7, -1, "dlg | msg:WM_USER | wp:7(0,7) | lp:-1(65535,65535)"},
      {WM_USER + 1000, 0x70, 1, "dlg | msg:2024 | wp:112(0,112) | lp:1(0,1)"},  // not in the table
      {WM_IME_COMPOSITION, 0, 0, "dlg | msg:WM_IME_COMPOSITION | wp:0(0,0) | lp:0(0,0)"},
  };
  // Each parameter is printed as a signed decimal, then as its high word and low word in that
  // order. EN_UPDATE is 1024, so 1024 * 65536 + 1000 gives 67109864(1024,1000). A message with no
  // name in the table falls back to its number, as WM_USER + 1000 = 2024 does.
  for (const auto& c : cases) EXPECT_EQ(FormatMessageTrace("dlg", c.message, c.wParam, c.lParam), c.line);
}

// The nested call is made on the same object while its window is up. Its result starts at -1, so
// the 0 can come only from DoModal itself, and the outer run must still end with its own 5.
TEST_F(LiveFramework, DoModalOnAnOpenDialogReturnsZeroAndOpensNothing) {
  cProbeDialog dialog;
  INT_PTR nested = -1;
  const INT_PTR result =
      Run(dialog, {[&](cProbeDialog& d) { nested = d.DoModal(0); }, [](cProbeDialog& d) { d.EndDialog(5); }});
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(dialog.CountMessage(WM_INITDIALOG), 1) << "one dialog window only";
  EXPECT_EQ(dialog.m_hWnd, nullptr) << "the run forgets its window";
  // Closed, the object runs again.
  EXPECT_EQ(Run(dialog, {[](cProbeDialog& d) { d.EndDialog(6); }}), 6);
}

// SendMessage to a window of the same thread runs its procedure at once, so the inner command
// arrives while the handler for kOther has not yet returned. The guard drops it, and kCheck is
// missing from the first list. Sent from a step with no handler running, the same command is
// recorded.
TEST_F(LiveFramework, CommandSentFromACommandHandlerIsIgnored) {
  const WPARAM inner = MAKEWPARAM(kCheck, BN_CLICKED);
  const struct {
    const char* name;
    bool fromHandler;
    std::vector<WORD> commands;
  } cases[] = {
      // The edit, the first tab stop, takes the focus at the open and loses
      // it to the click: its EN_SETFOCUS and EN_KILLFOCUS are commands too.
      {"from the Other button's handler", true, {kEdit, kEdit, kOther}},
      {"from outside any handler", false, {kEdit, kCheck, kEdit, kOther}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cProbeDialog dialog;
    LRESULT innerResult = -1;
    // The handler sends the inner command for kOther alone. The edit's focus notifications pass
    // through here as well and must not set it off, or the recorded order would no longer tell the
    // two cases apart.
    dialog.onCommand = [&](cProbeDialog& d, WORD id, WORD) {
      if (id == kOther && c.fromHandler) innerResult = SendMessageA(d.m_hWnd, WM_COMMAND, inner, 0);
    };
    Run(dialog, {[&](cProbeDialog& d) {
                   if (!c.fromHandler) SendMessageA(d.m_hWnd, WM_COMMAND, inner, 0);
                 },
                 Click(kOther)});
    EXPECT_EQ(dialog.commands, c.commands);
    if (c.fromHandler) {
      // innerResult starts at -1, so 0 shows that the ignored command was answered and not just
      // left unsent.
      EXPECT_EQ(innerResult, 0);
    }
  }
}

// A sent WM_CLOSE is handled inside the step, while a posted one waits in the queue until the
// modal loop fetches it. Both ways must give 0, and the value returned by the run must agree with
// the one kept in m_nResult.
TEST_F(LiveFramework, CloseEndsWithZeroAndOkWithItsResult) {
  const struct {
    const char* name;
    Step step;
    INT_PTR result;
  } cases[] = {
      {"WM_CLOSE", [](cProbeDialog& d) { SendMessageA(d.m_hWnd, WM_CLOSE, 0, 0); }, 0},
      {"posted WM_CLOSE", [](cProbeDialog& d) { PostMessageA(d.m_hWnd, WM_CLOSE, 0, 0); }, 0},
      {"the OK button", Click(IDOK), IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cProbeDialog dialog;
    EXPECT_EQ(Run(dialog, {c.step}), c.result);
    EXPECT_EQ(dialog.m_nResult, c.result);
    // By the time the run returns the control list is empty, so the closed dialog holds no
    // pointers to the controls of its last window.
    EXPECT_TRUE(dialog.m_Controls.empty());
  }
}

TEST_F(LiveFramework, WantedPositionPlacesTheDialogInsideTheWorkArea) {
  RECT work;
  // The real work area is asked for because the far corner depends on the screen. The two rows
  // near the top left compare with fixed numbers and so count on a work area that begins at 0,0.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  const struct {
    POINT wanted;
    bool fromRight;  // expected flush with the right and bottom edges
    POINT placed;
  } cases[] = {
      {{-20, -30}, false, {0, 0}},
      {{40, 50}, false, {40, 50}},
      {{100000, 100000}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.wanted.x << "," << c.wanted.y);
    cProbeDialog dialog;
    dialog.SetWantedPosition(c.wanted.x, c.wanted.y);
    RECT at{};
    // The rectangle has to be read in a step, while the window exists, because m_hWnd is null
    // again once the run is over.
    Run(dialog, {[&](cProbeDialog& d) { GetWindowRect(d.m_hWnd, &at); }});
    if (c.fromRight) {
      EXPECT_EQ(at.right, work.right);
      EXPECT_EQ(at.bottom, work.bottom);
    } else {
      EXPECT_EQ(at.left, c.placed.x);
      EXPECT_EQ(at.top, c.placed.y);
    }
    EXPECT_EQ(dialog.m_ptPos.x, at.left) << "the stored position follows the move";
  }
}

}  // namespace

namespace {

// A control that writes down which of its slots ran.
class cRecordingCtrl : public cControl {
 public:
  // Controls that share one log leave a single sequence, which shows the order between them as
  // well as the calls. The log is borrowed and must outlive the control. A label tells apart two
  // controls with the same id; without one the id itself is used.
  cRecordingCtrl(int kind, WORD id, std::vector<std::string>* log, std::string label = "")
      : m_pLog(log), m_strLabel(label.empty() ? std::to_string(id) : label) {
    m_nKind = kind;
    m_wId = id;
  }
  void OnChange() override { Write("change"); }
  void OnKillFocus() override { Write("kill"); }
  void AfterCommand() override { Write("after"); }
  // The flag is looked up at the moment of the call, so the entry shows whether the dialog was
  // loading just then. A control that was never given a dialog has a null m_pDialog and writes the
  // plain form.
  void DataToControl() override { Write(m_pDialog && m_pDialog->m_bLoading ? "load(loading)" : "load"); }
  void ControlToData() override { Write("read"); }
  void OnKeyDown(WPARAM key, LPARAM, int ctrlHeld) override {
    Write("key " + std::to_string(key) + (ctrlHeld ? " ctrl" : ""));
  }

 private:
  void Write(const std::string& what) { m_pLog->push_back(m_strLabel + " " + what); }
  std::vector<std::string>* m_pLog;
  std::string m_strLabel;
};

// The id alone does not settle which control gets a command: the search goes on past a control
// whose kind has no use for the code. Id 20 with EN_UPDATE meets the check box first, skips it and
// reaches the edit behind it. Code 5 reaches OnKillFocus on a CTRL_LIST but nothing on a
// CTRL_LIST_ALT.
TEST(DialogCommands, FirstControlOfTheIdWhoseKindTakesTheCode) {
  const struct {
    const char* name;
    WORD id, code;
    std::vector<std::string> log;  // before the lists' AfterCommand
  } cases[] = {
      {"edit change", 10, EN_UPDATE, {"edit change"}},
      {"edit focus lost", 10, EN_KILLFOCUS, {"edit kill"}},
      {"a click on an edit does nothing", 10, BN_CLICKED, {}},
      {"the check box of the same id is passed over", 20, EN_UPDATE, {"edit2 change"}},
      {"list change", 40, LBN_SELCHANGE, {"list change"}},
      {"list focus lost", 40, 5, {"list kill"}},
      {"the second list kind: change", 50, LBN_SELCHANGE, {"list2 change"}},
      {"the second list kind takes only changes", 50, 5, {}},
      {"an unknown id", 99, EN_UPDATE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    cRecordingCtrl edit(CTRL_EDIT, 10, &log, "edit"), check(CTRL_CHECKBOX, 20, &log, "check"),
        edit20(CTRL_EDIT_ALT, 20, &log, "edit2"), list(CTRL_LIST, 40, &log, "list"),
        list2(CTRL_LIST_ALT, 50, &log, "list2");
    cDialog dialog;
    // The order matters here: the check box stands before the edit of the same id, otherwise the
    // passing over would not be tested. The controls have no windows, as OnCommand is called
    // directly.
    dialog.m_Controls = {&edit, &check, &edit20, &list, &list2};
    dialog.OnCommand(MAKEWPARAM(c.id, c.code), 0);
    std::vector<std::string> expected = c.log;
    expected.insert(expected.end(), {"list after", "list2 after"});  // every list, after every command
    EXPECT_EQ(log, expected);
  }
}

// The loading flag must be up during each DataToControl and down again when the pass ends. Both
// controls need m_pDialog set, since that is where they read the flag.
TEST(DialogData, ValuesAreShownWithTheLoadingFlagAndReadBackInOrder) {
  std::vector<std::string> log;
  cDialog dialog;
  cRecordingCtrl a(CTRL_CHECKBOX, 1, &log), b(CTRL_RADIO, 2, &log);
  a.m_pDialog = b.m_pDialog = &dialog;
  dialog.m_Controls = {&a, &b};
  dialog.DataToControls();
  EXPECT_EQ(dialog.m_bLoading, 0);
  dialog.ControlsToData();
  EXPECT_EQ(log, (std::vector<std::string>{"1 load(loading)", "2 load(loading)", "1 read", "2 read"}));
}

// Each row starts from position 5 with a maximum of 10 and a page of 3. A page moves by 3, to 2 or
// 8, and the thumb takes its position from the high word. The last position that can be reached is
// 10 - 3 + 1 = 8, because the page covers positions 8 to 10.
TEST_F(LiveFramework, OwnScrollBarFollowsTheScrollCodes) {
  const struct {
    WORD code, track;
    int pos;
  } cases[] = {
      {SB_LINEUP, 0, 4}, {SB_LINEDOWN, 0, 6}, {SB_PAGEUP, 0, 2}, {SB_PAGEDOWN, 0, 8}, {SB_THUMBTRACK, 7, 7},
      {SB_TOP, 0, 0},    {SB_BOTTOM, 0, 8},  // the maximum less the page
      {8, 0, 5},                             // the end of a scroll leaves it
  };
  cProbeDialog dialog;
  dialog.onInit = [](cProbeDialog& d) {
    d.m_pVScroll = new cScrollCtrl;
    cScrollSettings settings;
    settings.wId = kBar;
    settings.nMax = 10;
    settings.nPage = 3;
    d.m_pVScroll->Create(&d, settings);
  };
  std::vector<int> positions, paints;
  Run(dialog, {[&](cProbeDialog& d) {
        // The lParam of a scroll message carries the handle of the bar it comes from, and the
        // dialog uses it to know its own bar. The message with 0 further down therefore moves
        // nothing.
        const auto bar = reinterpret_cast<LPARAM>(d.m_pVScroll->m_hWnd);
        for (const auto& c : cases) {
          // Going back to 5 keeps the rows independent of each other. The paint count is taken
          // after this call, so a repaint caused by the reset is not charged to the message.
          d.m_pVScroll->SetPos(5, 1);
          const int before = d.paints;
          SendMessageA(d.m_hWnd, WM_VSCROLL, MAKEWPARAM(c.code, c.track), bar);
          positions.push_back(d.m_pVScroll->GetPos());
          paints.push_back(d.paints - before);
        }
        // Another bar's message leaves the dialog's own alone.
        SendMessageA(d.m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
        positions.push_back(d.m_pVScroll->GetPos());
      }});
  std::vector<int> wantedPositions, wantedPaints;
  for (const auto& c : cases) {
    wantedPositions.push_back(c.pos);
    wantedPaints.push_back(c.pos != 5 ? 1 : 0);
  }
  // Positions has one entry more than paints, because the message without the bar's handle records
  // just its position.
  wantedPositions.push_back(5);
  EXPECT_EQ(positions, wantedPositions);
  EXPECT_EQ(paints, wantedPaints) << "a repaint only when the position changed";
}

// A key press goes to the controls and, for the navigation keys, also becomes one scroll message
// to the dialog. VK_F1 shows the other half: it reaches the control and scrolls nothing.
TEST_F(LiveFramework, KeysReachTheControlsAndNavigationKeysScroll) {
  const struct {
    int key;
    UINT scroll;
    WORD code;
  } cases[] = {
      {0x21, WM_VSCROLL, SB_PAGEUP},      {0x22, WM_VSCROLL, SB_PAGEDOWN},     {VK_UP, WM_VSCROLL, SB_LINEUP},
      {VK_DOWN, WM_VSCROLL, SB_LINEDOWN}, {0x24, WM_HSCROLL, SB_PAGEUP},       {0x23, WM_HSCROLL, SB_PAGEDOWN},
      {VK_LEFT, WM_HSCROLL, SB_LINEUP},   {VK_RIGHT, WM_HSCROLL, SB_LINEDOWN}, {VK_F1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key);
    std::vector<std::string> log;
    // The log, the control and the dialog are declared in this order so that they are destroyed in
    // reverse, and neither the dialog nor the control is left with a pointer to something already
    // gone.
    cRecordingCtrl plain(CTRL_PLAIN, kBar, &log);
    cProbeDialog dialog;
    dialog.onInit = [&](cProbeDialog& d) {
      plain.Attach(&d, kBar);
      d.m_Controls = {&plain};
    };
    int scrolls = -1, otherScrolls = -1;
    Run(dialog, {Key(c.key), [&](cProbeDialog& d) {
                   scrolls = c.scroll ? d.Count(c.scroll, c.code) : 0;
                   // Taking the expected message away from the total of both directions leaves 0
                   // unless the key also scrolled the wrong way or with another code. For a key
                   // that should not scroll, the total itself must be 0.
                   otherScrolls = d.CountMessage(WM_HSCROLL) + d.CountMessage(WM_VSCROLL) - scrolls;
                 }});
    EXPECT_EQ(scrolls, c.scroll ? 1 : 0);
    EXPECT_EQ(otherScrolls, 0);
    EXPECT_EQ(log, (std::vector<std::string>{std::to_string(kBar) + " key " + std::to_string(c.key)}));
  }
}

// The mouse buttons as GetAsyncKeyState reads them.
class HeldButtons : public InputSource {
 public:
  bool KeyHeld(int virtualKey) override {
    return (virtualKey == VK_LBUTTON && left) || (virtualKey == VK_RBUTTON && right);
  }
  bool ReadJoystick(UINT, JoystickState&) override { return false; }
  bool left = false, right = false;
};

// The steps build on each other and must stay in this order. Window b has not seen the left button
// go down, yet it reports no press in the second step because window a already did; in the fourth
// step b reports the release of a button last seen held through a.
TEST(MouseState, EdgesAreMeasuredAgainstStatesSharedByAllWindows) {
  HeldButtons buttons;
  InstallInputSource(&buttons);
  cWindow a, b;
  const int all = MOUSE_HELD | MOUSE_PRESSED | MOUSE_RELEASED;
  a.UpdateMouse(1, all);  // nothing held: the shared state starts clear
  const struct {
    const char* name;
    cWindow* window;
    bool left, right;
    cMouseState expected;  // x, y, held, pressed, released
  } steps[] = {
      {"left pressed", &a, true, false, {0, 0, 1, 0, 1, 0, 0, 0}},
      {"still held in another window: no second press", &b, true, false, {0, 0, 1, 0, 0, 0, 0, 0}},
      {"both: the right one pressed", &a, true, true, {0, 0, 1, 1, 0, 1, 0, 0}},
      {"left released", &b, false, true, {0, 0, 0, 1, 0, 0, 1, 0}},
      {"right released", &a, false, false, {0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    buttons.left = s.left;
    buttons.right = s.right;
    EXPECT_EQ(s.window->UpdateMouse(1, all), 1);
    const cMouseState& m = s.window->m_Mouse;
    EXPECT_EQ(m.bLeft, s.expected.bLeft);
    EXPECT_EQ(m.bRight, s.expected.bRight);
    EXPECT_EQ(m.bLeftPressed, s.expected.bLeftPressed);
    EXPECT_EQ(m.bRightPressed, s.expected.bRightPressed);
    EXPECT_EQ(m.bLeftReleased, s.expected.bLeftReleased);
    EXPECT_EQ(m.bRightReleased, s.expected.bRightReleased);
  }
  // The installed source is a local object, so it has to be taken out before the test returns and
  // its pointer goes stale.
  InstallInputSource(nullptr);
}

}  // namespace

namespace {

TEST_F(LiveFramework, TraceSwitchWritesEachMessageButWmGetText) {
  ScopedGameFolder folder;
  ErrorLogInit(1, "EC_Game.txt");
  cProbeDialog dialog;
  dialog.m_strName = "probe";
  // The switch is on before the run so that WM_INITDIALOG, which comes while the dialog opens, is
  // traced too.
  dialog.m_bTrace = 1;
  // The switch is looked at for each message, so the steps can turn it off and on in the open
  // dialog: WM_USER + 6 falls into the gap, and the switch is back on before WM_CLOSE.
  Run(dialog, {[](cProbeDialog& d) {
                 char text[16];
                 SendMessageA(d.m_hWnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
                 SendMessageA(d.m_hWnd, WM_USER + 5, MAKEWPARAM(3, 4), -2);
               },
               [](cProbeDialog& d) {
                 d.m_bTrace = 0;
                 SendMessageA(d.m_hWnd, WM_USER + 6, 0, 0);
               },
               [](cProbeDialog& d) {
                 d.m_bTrace = 1;
                 SendMessageA(d.m_hWnd, WM_CLOSE, 0, 0);
               }});
  ErrorLogInit(0, "EC_Game.txt");
  const std::vector<std::string> lines = Lines(ReadText(folder.File("EC_Game.txt")));
  const auto count = [&](const std::string& part) {
    // This matches a part of a line, for messages whose parameters differ from run to run, such as
    // the handle in WM_INITDIALOG. The two checks with fixed parameters compare whole lines:
    // MAKEWPARAM(3, 4) is 4 * 65536 + 3 = 262147, and -2 splits into 65535 and 65534.
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  };
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "probe | msg:1029 | wp:262147(4,3) | lp:-2(65535,65534)"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "probe | msg:WM_CLOSE | wp:0(0,0) | lp:0(0,0)"), 1);
  EXPECT_EQ(count("msg:WM_INITDIALOG"), 1);
  EXPECT_EQ(count("WM_GETTEXT"), 0);
  EXPECT_EQ(count("msg:1030"), 0) << "the switch is off";
}

}  // namespace
