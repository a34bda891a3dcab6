// Modal dialogs from templates: the start, the keys that end them, focus and
// Tab order, automation answers and the drawn picture.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/raster/raster.h"
#include "platform/video/key_codes.h"
#include "platform/video/video_window.h"
#include "tests/platform/ui_dialog_fixture.h"

using namespace uitest;

namespace {

// Runs the fixture's template dialog through scripted turns and checks it from two sides: what the
// recording procedure left in the shared record, and what a step read from the live dialog. A test
// prepares the record, calls Run, which blocks until the dialog ends, and then asserts on the
// result and on locals its steps captured by reference. Geometry, metrics, the SDL window and
// rendered pixels are compared with exact numbers. The automation test plays answers instead of a
// script.
TEST_F(LiveDialog, InitDialogComesFirstWithTheFirstTabStopAndTheParameter) {
  WORD focusAfterInit = 0;
  // The step runs once WM_INITDIALOG has been answered. The next turn finds the script empty, so
  // Run ends the dialog with -2.
  const INT_PTR result = Run({Look([&](HWND) { focusAfterInit = FocusId(); })}, 1234);
  EXPECT_EQ(result, kScriptRanOut);
  const Record& r = TheRecord();
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages.front(), WM_INITDIALOG);
  EXPECT_EQ(r.messages.back(), WM_DESTROY) << "the procedure hears of the end last";
  EXPECT_EQ(r.initFocusId, kEdit);
  EXPECT_EQ(r.initParam, 1234);
  EXPECT_EQ(focusAfterInit, kEdit) << "TRUE from WM_INITDIALOG focuses the first tab stop";
}

TEST_F(LiveDialog, InitDialogReturningFalseKeepsTheFocusItSet) {
  TheRecord().initReturnsTrue = false;
  TheRecord().onInit = [](HWND d) { SetFocus(GetDlgItem(d, kOther)); };
  WORD focus = 0;
  Run({Look([&](HWND) { focus = FocusId(); })});
  EXPECT_EQ(focus, kOther);
}

TEST_F(LiveDialog, InitDialogReturningFalseWithoutAFocusOpensOnTheFirstTabStop) {
  TheRecord().initReturnsTrue = false;
  WORD focus = 0;
  Run({Look([&](HWND) { focus = FocusId(); })});
  EXPECT_EQ(focus, kEdit) << "the activation focuses the first tab stop";
}

TEST_F(LiveDialog, ReturnEscapeAndCloseEndTheDialogAsTheWindowManagerDoes) {
  // clang-format off
  const struct {
    const char* name;
    bool withDefault;
    std::vector<Step> steps;
    INT_PTR result;
    Command last;
  } cases[] = {
      {"Return: the default button", true, {Key(VK_RETURN)}, IDOK, {IDOK, BN_CLICKED}},
      {"Return without a default button: IDOK", false, {Key(VK_RETURN)}, IDOK, {IDOK, BN_CLICKED}},
      {"Return on a focused button: that button", true,
       {Look([](HWND d) { SetFocus(GetDlgItem(d, kOther)); }), Key(VK_RETURN)}, kOther, {kOther, BN_CLICKED}},
      {"Escape: IDCANCEL", true, {Key(VK_ESCAPE)}, IDCANCEL, {IDCANCEL, BN_CLICKED}},
      {"Space on a focused button clicks it", true,
       {Look([](HWND d) { SetFocus(GetDlgItem(d, kOther)); }), Key(VK_SPACE)}, kOther, {kOther, BN_CLICKED}},
      {"a click on a button", true, {Click(IDCANCEL)}, IDCANCEL, {IDCANCEL, BN_CLICKED}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one record and one template id, so both are set anew each time. Otherwise a
    // command left by the case before could satisfy the check, and the second case would still
    // have its default button.
    TheRecord() = Record{};
    RegisterDialogTemplate(TestTemplate(c.withDefault));
    EXPECT_EQ(Run(c.steps), c.result);
    ASSERT_FALSE(TheRecord().commands.empty());
    EXPECT_EQ(TheRecord().commands.back(), c.last);
  }
}

TEST_F(LiveDialog, CloseSendsWmCloseAndADialogThatIgnoresItGetsIdCancel) {
  EXPECT_EQ(Run({Look([](HWND d) { SendMessageA(d, WM_CLOSE, 0, 0); })}), kClosed);
  // Without a WM_CLOSE handler the window manager turns the close into IDCANCEL.
  const DLGPROC noClose = [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) EndDialog(d, 77);
    // FALSE for WM_CLOSE leaves the close unhandled, so the toolkit follows it with an IDCANCEL
    // command, and 77 can only come from that branch.
    return m == WM_INITDIALOG;
  };
  SetDialogTurnHook([](HWND d) { SendMessageA(d, WM_CLOSE, 0, 0); });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, noClose, 0), 77);
}

TEST_F(LiveDialog, AQuitPostedWhileItRunsEndsTheDialogAndStaysForTheProgram) {
  // The script would end the dialog with -2 on the next turn, so a result of 0 shows that the quit
  // was noticed first.
  EXPECT_EQ(Run({Look([](HWND) { PostQuitMessage(3); })}), 0);
  MSG msg;
  // Removing the message proves it was kept, and also keeps it from reaching a later test in this
  // process.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(LiveDialog, UnknownTemplateReturnsMinusOne) {
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(12345), nullptr, RecordingProcedure, 0), -1);
  EXPECT_TRUE(TheRecord().messages.empty());
}

TEST_F(LiveDialog, TabVisitsTabStopsInTemplateOrderAndSkipsDisabledOnes) {
  std::vector<WORD> forward, backward;
  // The edit has the focus at the start, so the first Tab reaches the check box. The label and
  // group box are no stops and Cancel is disabled, so the sixth Tab has gone once round and is on
  // the check box again.
  std::vector<Step> steps{Look([](HWND d) { EnableWindow(GetDlgItem(d, IDCANCEL), FALSE); })};
  for (int i = 0; i < 6; ++i) {
    steps.push_back(Key(VK_TAB));
    steps.push_back(Look([&](HWND) { forward.push_back(FocusId()); }));
  }
  // Shift+Tab comes from the keyboard, where the modifier is known.
  for (int i = 0; i < 2; ++i) {
    steps.push_back(Look([](HWND) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_TAB;
      e.key.keysym.scancode = SDL_SCANCODE_TAB;
      e.key.keysym.mod = KMOD_LSHIFT;
      SDL_PushEvent(&e);
    }));
    // The pushed event waits in SDL's queue until the dialog's loop takes it, so the focus is read
    // one turn later. From the check box, two steps back give the edit and then, round the end,
    // Other.
    steps.push_back(Look([&](HWND) { backward.push_back(FocusId()); }));
  }
  Run(steps);
  // The radio group is one stop: its first radio while none is checked.
  EXPECT_EQ(forward, (std::vector<WORD>{kCheck, kRadio1, IDOK, kOther, kEdit, kCheck}));
  if (!m_video) GTEST_SKIP() << "no SDL video for the keyboard events";
  EXPECT_EQ(backward, (std::vector<WORD>{kEdit, kOther}));
}

TEST_F(LiveDialog, TabLandsOnTheCheckedRadioOfAGroup) {
  WORD focus = 0;
  Run({Look([](HWND d) { CheckDlgButton(d, kRadio3, BST_CHECKED); }), Key(VK_TAB), Key(VK_TAB),
       Look([&](HWND) { focus = FocusId(); })});
  EXPECT_EQ(focus, kRadio3);
}

TEST_F(LiveDialog, GeometryFollowsDialogUnitsFrameAndCaption) {
  RECT window{}, client{}, control{}, moved{};
  POINT origin{}, back{150, 80};
  Run({Look([&](HWND d) {
    SetWindowPos(d, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(d, &window);
    GetClientRect(d, &client);
    ClientToScreen(d, &origin);
    ScreenToClient(d, &back);
    GetWindowRect(GetDlgItem(d, IDCANCEL), &control);
    SetWindowPos(GetDlgItem(d, IDCANCEL), nullptr, 0, 0, 30, 20, SWP_NOMOVE);
    GetWindowRect(GetDlgItem(d, IDCANCEL), &moved);
    SetCursorPos(120, 60);
  })});
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 120) << "a set cursor is remembered";
  EXPECT_EQ(cursor.y, 60);
  const auto same = [](RECT a, RECT b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  // Width 343 is 337 client pixels and two frames of 3; height 175 is 150 client pixels, the
  // caption's 19 and two frames of 3. The rectangle therefore ends at 100 + 343 and 50 + 175.
  EXPECT_TRUE(same(window, RECT{100, 50, 443, 225}));
  EXPECT_TRUE(same(client, RECT{0, 0, 337, 150}));
  EXPECT_EQ(origin.x, 103);
  EXPECT_EQ(origin.y, 72) << "frame 3 and caption 19 above the client area";
  EXPECT_EQ(back.x, 47);
  EXPECT_EQ(back.y, 8);
  // The values fit 27/16 pixels per unit across and 3/2 down, rounded down: 140 units give 236, 50
  // give 84, 30 give 45 and 14 give 21. From the client origin (103, 72) the left edge is 339 and
  // the right edge 423.
  EXPECT_TRUE(same(control, RECT{339, 117, 423, 138})) << "(140, 30) to (190, 44) units from the client origin";
  EXPECT_TRUE(same(moved, RECT{339, 117, 369, 137}));
}

TEST_F(LiveDialog, MetricsAndTheWorkAreaOfTheDesktop) {
  int width = 0, height = 0;
  VideoGetDesktopSize(width, height);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, width);
  EXPECT_EQ(work.bottom, height);
  const struct {
    int index, value;
  } cases[] = {{SM_CXSCREEN, width}, {SM_CYSCREEN, height}, {SM_CYCAPTION, 19}, {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3},
               {SM_CXVSCROLL, 17},   {SM_CYHSCROLL, 17},    {SM_CYMENU, 19},    {SM_CXFRAME, 4},    {SM_CYFRAME, 4}};
  for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
}

// The SDL window a windowed dialog shows in, found by its title.
SDL_Window* DialogWindow(const char* title) {
  // SDL 2 offers no list of its windows, so ids 1 to 63 are probed; an id without a window gives
  // null and is passed over.
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == title) return w;
  return nullptr;
}

TEST_F(LiveDialog, AWindowedDialogHasAnSdlWindowOfItsOwnThatTakesTheMouse) {
  if (!m_video) GTEST_SKIP() << "no SDL video";
  int x = 0, y = 0, width = 0, height = 0;
  RECT rect{};
  const INT_PTR result = Run({Look([&](HWND d) {
    SDL_Window* w = DialogWindow("Test");
    // A failed ASSERT leaves only this lambda, not the test; the script then runs out and the
    // result check below fails too.
    ASSERT_NE(w, nullptr);
    SDL_GetWindowSize(w, &width, &height);
    SDL_GetWindowPosition(w, &x, &y);
    GetWindowRect(d, &rect);
    // A click on Cancel: window pixels (213 + 37, 67 + 10).
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(w);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = 1;
      // Cancel covers x 239 to 322 and y 67 to 87 in window pixels, so (250, 77) hits it.
      e.button.x = 250;
      e.button.y = 77;
      SDL_PushEvent(&e);
    }
  })});
  EXPECT_EQ(width, 343);
  EXPECT_EQ(height, 175);
  EXPECT_EQ(x, rect.left);
  EXPECT_EQ(y, rect.top);
  // Press and release are queued in the one step and must end the dialog before the next turn,
  // which would give -2.
  EXPECT_EQ(result, IDCANCEL);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, rect.left + 250) << "the mouse is known in screen coordinates";
  EXPECT_EQ(DialogWindow("Test"), nullptr) << "the window goes with the dialog";
}

// A plain TEST, because LiveDialog skips itself in automation mode. Without its SetUp, the child
// has to register the template and reset the record on its own.
TEST(DialogAutomation, AnswersArePlayedAsStepsAndLogged) {
  const struct {
    const char* answer;
    // False installs an empty list of answers; the dialog must still end, here by the close path
    // with 99.
    bool given;
    INT_PTR result;
    const char* text;  // the edit's text when the dialog ended by a button
    const char* line;
  } cases[] = {
      {"click:20|click:1", true, IDOK + 10, "", "Dialog \\[Test\\] click:20\\|click:1"},
      {"text:10=abc|key:RETURN", true, IDOK, "abc", "Dialog \\[Test\\] text:10=abc\\|key:RETURN"},
      {"hello", true, IDOK, "hello", "Dialog \\[Test\\] hello"},
      {"key:ESCAPE", true, IDCANCEL, "", "Dialog \\[Test\\] key:ESCAPE"},
      {"close", true, kClosed, "", "Dialog \\[Test\\] close"},
      {"cancel", true, kClosed, "", "Dialog \\[Test\\] cancel"},
      {"", false, kClosed, "", "Dialog \\[Test\\] \\(no answer left\\)"},
  };
  // Automation stays on for the rest of a process: each case runs in a child.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The child reports through its exit code: the dialog's result, 10 more for one click on the
    // check box, or 100 when the edit's text is wrong. Clicking 20 and then 1 gives 1 + 10 = 11.
    // The last argument is a regular expression matched against the child's standard error, hence
    // the escapes.
    EXPECT_EXIT(
        {
          SetAutomationAnswers(c.given ? std::vector<std::string>{c.answer} : std::vector<std::string>{});
          RegisterDialogTemplate(TestTemplate());
          TheRecord() = Record{};
          INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, RecordingProcedure, 0);
          // The check box's state rides on the result: 10 more when checked.
          const auto& seen = TheRecord().commands;
          if (result == IDOK && std::count(seen.begin(), seen.end(), Command{kCheck, BN_CLICKED}) == 1) result += 10;
          std::exit(TheRecord().textAtEnd == c.text ? static_cast<int>(result) : 100);
        },
        ::testing::ExitedWithCode(static_cast<int>(c.result)), c.line);
  }
}

TEST_F(LiveDialog, TheDrawnDialogHasItsCaptionBarAndButtonFaceWhereDialogUnitsPutThem) {
  RasterSurface picture;
  Run({Look([&](HWND d) {
    // Checked before drawing so that the dot can be sampled. The group box comes last in the
    // template, so a black pixel there also shows that it did not paint over the radio.
    CheckDlgButton(d, kRadio1, BST_CHECKED);
    RenderDialog(d, picture);
  })});
  // 200 x 100 units: 337 x 150 pixels of client, a 3-pixel frame and a 19-pixel caption.
  ASSERT_EQ(picture.width, 343);
  ASSERT_EQ(picture.height, 175);
  const auto at = [&](int x, int y) { return picture.Get(x, y) & 0xFFFFFF; };
  const struct {
    const char* what;
    int x, y;
    std::uint32_t colour;
  } cases[] = {
      {"caption bar, left end", 3, 3, 0x0A246A},
      {"caption bar, right end", 302, 21, 0x0A246A},
      {"client area below the caption", 3, 22, 0xD4D0C8},
      // Cancel at (140, 30) units = (236, 45) px from the client origin (3, 22),
      // 84 x 21 px.
      {"Cancel's top-left light edge", 239, 67, 0xFFFFFF},
      {"Cancel's face", 241, 69, 0xD4D0C8},
      {"Cancel's bottom-right dark edge", 239 + 83, 67 + 20, 0x404040},
      // The edit at (10, 10) units: a sunken edge, then white.
      {"edit's outer edge", 19, 37, 0x808080},
      {"edit's inside", 23, 41, 0xFFFFFF},
      // The first radio at (10, 45) units inside the group box: its dot.
      {"checked radio's dot", 24, 95, 0x000000},
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.what;
  int captionText = 0;
  // Counting white pixels in the caption's rows 3 to 21 keeps the test independent of exact letter
  // shapes.
  for (int x = 7; x < 60; ++x)
    for (int y = 3; y < 22; ++y) captionText += at(x, y) == 0xFFFFFF;
  EXPECT_GT(captionText, 10) << "the caption is written in white on the bar";
}

}  // namespace
