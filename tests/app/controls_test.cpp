// Bound controls: the edit field's length limiter (lines, wrapping, the
// Backspace join, the value shown on entry), check boxes and radio buttons
// bound to ints, no read-back while loading, the scroll control's subclass
// and the lookup by id.
#include <gtest/gtest.h>

#include <memory>

#include "app/controls.h"
#include "core/process.h"
#include "tests/app/dialog_probe.h"

using namespace probe;

namespace {

// Keeps the UTF-8 bytes and changes only the pointer type, since u8 literals are char8_t; plain
// literals in here are CP932.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(EditLimiter, LinesWrappingAndTheValueShownOnEntry) {
  // Read each set as characters per line, number of lines, and whether a double-byte character
  // counts as one; -1 switches a limit off. With bytes counted, "abあ" is 4 long and over a limit
  // of 3, while by characters it is exactly 3.
  const EditLimits name{3, 1, true}, bytes{3, 1, false}, block{4, 3, true}, twoLines{10, 2, true},
      threeLines{10, 3, true}, none{-1, -1, true};
  // clang-format off
  const struct {
    const char* name;
    EditLimits limits;
    // In row order: the edited text, the selection's start and end, the text before the edit, then
    // two flags left false when omitted, one for a value shown on entry and one for Backspace.
    // Selections count bytes, so the end of "あいう" is 6 and a line break takes 2.
    EditLimitInput in;
    EditLimitResult out;
  } cases[] = {
      {"a fourth letter is refused, the caret at the end", name, {"abcd", 4, 4, "abc"}, {"abc", 3, 3, true}},
      {"a fourth double-byte character is refused", name, {"あいうえ", 8, 8, "あいう"}, {"あいう", 6, 6, true}},
      {"a long value on entry is cut to three letters", name, {"abcde", 0, 0, "abcde", true}, {"abc", 0, 0, false}},
      {"a long double-byte value on entry", name, {"あいうえお", 0, 0, "あいうえお", true}, {"あいう", 0, 0, false}},
      {"bytes counted: a double-byte character past the limit", bytes, {"abあ", 4, 4, "ab"}, {"ab", 2, 2, true}},
      {"a long line wraps at the limit", block, {"abcdef", 6, 6, "abcde"}, {"abcd\r\nef", 8, 8, true}},
      {"the overflow joins the next line", block, {"abcde\r\nfg", 5, 5, "abcd\r\nfg"}, {"abcd\r\nefg", 7, 7, true}},
      {"too many lines: the previous text, the caret clamped", twoLines, {"a\r\nb\r\nc", 7, 7, "a\r\nb"},
       {"a\r\nb", 4, 4, true}},
      {"a caret on a line feed moves past it", threeLines, {"ab\r\ncd", 3, 3, "ab\r\nc"}, {"ab\r\ncd", 4, 4, true}},
      {"Backspace may not join into a line too long", block, {"abcdef", 4, 4, "abcd\r\nef", false, true},
       {"abcd\r\nef", 4, 4, true}},
      {"the same text typed wraps again", block, {"abcdef", 4, 4, "abcd\r\nef"}, {"abcd\r\nef", 6, 6, true}},
      {"Backspace joining two short lines", block, {"abcd", 2, 2, "ab\r\ncd", false, true}, {"abcd", 2, 2, true}},
      {"no limits at all", none, {"abcdefgh\r\n\r\n", 3, 3, ""}, {"abcdefgh\r\n\r\n", 3, 3, true}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the row where the overflow joins the next line, "abcde" is one over the limit of 4, so
    // its "e" moves in front of "fg"; the caret stays behind that letter, at 4 + 2 + 1 = 7. With
    // Backspace an overflow is refused instead, and the break comes back.
    const EditLimitResult r = LimitEditText(c.in, c.limits);
    EXPECT_EQ(r.text, c.out.text);
    EXPECT_EQ(r.selStart, c.out.selStart);
    EXPECT_EQ(r.selEnd, c.out.selEnd);
    EXPECT_EQ(r.setSelection, c.out.setSelection);
  }
}

TEST(TextBind, ShortFormLimits) {
  std::string s;
  const struct {
    int max, countChars;
    int byteLimit, lineChars, lines;
  } cases[] = {
      {3, 1, 4, 3, 1},
      {3, 0, 4, 0, 1},  // bytes: the per-line limit takes its default
      {10, 1, 11, 10, 1},
  };
  for (const auto& c : cases) {
    const cTextBind bind(7, &s, c.max, c.countChars);
    // One more than max whatever the counting mode: 3 gives 4, 10 gives 11.
    EXPECT_EQ(bind.nByteLimit, c.byteLimit);
    EXPECT_EQ(bind.nLineChars, c.lineChars);
    EXPECT_EQ(bind.nLines, c.lines);
  }
}

// ---- live controls ----

TEST_F(LiveFramework, NameFieldOfThreeCharacters) {
  const struct {
    const char* name;
    std::string initial;  // CP932
    std::string typed;    // UTF-8
    std::string shown;
    DWORD caret;
  } cases[] = {
      {"five letters shown as three, a fourth refused", "abcde", "x", "abc", 3},
      {"three double-byte characters take nothing more", "あいう", Utf8(u8"え"), "あいう", 6},
      {"an empty field takes three of four letters", "", "wxyz", "wxy", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.initial;
    cEditCtrl edit;
    cProbeDialog dialog;
    dialog.onInit = [&](cProbeDialog& d) {
      edit.Bind(&d, cTextBind(kEdit, &name, 3, 1));
      d.m_Controls.push_back(&edit);
      d.DataToControls();
      SetFocus(edit.m_hWnd);
    };
    std::string onEntry, afterTyping;
    std::pair<DWORD, DWORD> selection;
    const INT_PTR result = Run(dialog, {[&](cProbeDialog& d) {
                                          onEntry = ItemText(d.m_hWnd, kEdit);
                                          // A position past the end is cut to the text's length,
                                          // so the caret goes to the end and what is typed is
                                          // appended.
                                          SendMessageA(edit.m_hWnd, EM_SETSEL, 100, 100);
                                        },
                                        Type(c.typed),
                                        [&](cProbeDialog& d) {
                                          afterTyping = ItemText(d.m_hWnd, kEdit);
                                          selection = Selection(edit.m_hWnd);
                                        },
                                        Click(IDOK)});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(onEntry, c.initial.empty() ? "" : c.shown);
    EXPECT_EQ(afterTyping, c.shown);
    EXPECT_EQ(selection.first, c.caret);
    EXPECT_EQ(selection.second, c.caret);
    EXPECT_EQ(name, c.shown) << "OK reads the field back";
    // 3 * 2 + 1: room for three double-byte characters and one byte more. This differs from the
    // binding's nByteLimit, which is 4 for the same arguments.
    EXPECT_EQ(edit.ReadLimit(), 7);
  }
}

TEST_F(LiveFramework, AttachRemembersThePlaceInTheClientAreaThatPlaceKeeps) {
  cControl bar;
  cProbeDialog dialog;
  dialog.onInit = [&](cProbeDialog& d) { bar.Attach(&d, kBar); };
  RECT placed{};
  Run(dialog, {[&](cProbeDialog& d) {
        // Only a size is passed; the corner has to come from m_ptPos, which Attach filled.
        bar.Place(33, 44);
        GetWindowRect(bar.m_hWnd, &placed);
        POINT origin{};
        ClientToScreen(d.m_hWnd, &origin);
        // GetWindowRect answers in screen coordinates, so the client area's origin is taken off to
        // compare with m_ptPos wherever the dialog opened.
        placed = {placed.left - origin.x, placed.top - origin.y, placed.right - origin.x, placed.bottom - origin.y};
      }});
  // The template puts it at (80, 30) dialog units.
  EXPECT_EQ(bar.m_ptPos.x, 135);
  EXPECT_EQ(bar.m_ptPos.y, 45);
  EXPECT_EQ(placed.left, 135);
  EXPECT_EQ(placed.top, 45);
  EXPECT_EQ(placed.right - placed.left, 33);
  EXPECT_EQ(placed.bottom - placed.top, 44);
}

TEST_F(LiveFramework, RadioPairBoundToOneInt) {
  const struct {
    int initial;
    bool aChecked, bChecked;
    WORD click;
    int stored;
  } cases[] = {
      {1, true, false, kRadioB, 0},
      {0, false, true, kRadioA, 1},
      {1, true, false, kOther, 1},   // nothing chosen: the value stays
      {7, false, false, kOther, 7},  // neither value: no button checked, nothing written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "initial " << c.initial << ", click " << c.click);
    int mode = c.initial;
    // Both buttons share mode, and each stands for its own value: a for 1, b for 0. Starting at 1,
    // a click on B leaves only b checked, and OK stores 0.
    cRadioCtrl a(&mode, 1), b(&mode, 0);
    cProbeDialog dialog;
    dialog.onInit = [&](cProbeDialog& d) {
      a.Attach(&d, kRadioA);
      b.Attach(&d, kRadioB);
      d.m_Controls = {&a, &b};
      d.DataToControls();
    };
    bool aChecked = false, bChecked = false;
    Run(dialog, {[&](cProbeDialog& d) {
                   aChecked = IsDlgButtonChecked(d.m_hWnd, kRadioA) == BST_CHECKED;
                   bChecked = IsDlgButtonChecked(d.m_hWnd, kRadioB) == BST_CHECKED;
                 },
                 Click(c.click), Click(IDOK)});
    EXPECT_EQ(aChecked, c.aChecked);
    EXPECT_EQ(bChecked, c.bChecked);
    EXPECT_EQ(mode, c.stored);
  }
}

TEST_F(LiveFramework, NothingIsReadBackWhileTheDialogLoads) {
  int checked = 0, mode = 1;
  std::string text = "ab";
  cCheckBoxCtrl check(&checked);
  cRadioCtrl a(&mode, 1), b(&mode, 0);
  cEditCtrl edit;
  cProbeDialog dialog;
  dialog.onInit = [&](cProbeDialog& d) {
    edit.Bind(&d, cTextBind(kEdit, &text, 3, 1));
    check.Attach(&d, kCheck);
    a.Attach(&d, kRadioA);
    b.Attach(&d, kRadioB);
    d.m_Controls = {&edit, &check, &a, &b};
    d.DataToControls();
  };
  struct Values {
    int checked, mode;
    std::string text;
  };
  Values whileLoading{}, afterwards{};
  // The clicks and the new text change the controls, but the variables follow only when
  // ControlsToData runs with m_bLoading at 0. The same call is made twice, so the flag alone
  // accounts for the difference.
  Run(dialog, {Click(kCheck), Click(kRadioB), [&](cProbeDialog& d) {
                 SetDlgItemTextA(d.m_hWnd, kEdit, "xy");
                 d.m_bLoading = 1;
                 d.ControlsToData();
                 whileLoading = {checked, mode, text};
                 d.m_bLoading = 0;
                 d.ControlsToData();
                 afterwards = {checked, mode, text};
               }});
  EXPECT_EQ(whileLoading.checked, 0);
  EXPECT_EQ(whileLoading.mode, 1);
  EXPECT_EQ(whileLoading.text, "ab");
  EXPECT_EQ(afterwards.checked, 1);
  EXPECT_EQ(afterwards.mode, 0);
  EXPECT_EQ(afterwards.text, "xy");
}

// The control's procedure before the scroll control took it over, and what
// reached it.
struct BelowScroll {
  // A window procedure gets no object pointer, so the record of messages and the saved procedure
  // are static; function-local statics are created on first use.
  static std::vector<UINT>& Seen() {
    static std::vector<UINT> seen;
    return seen;
  }
  static WNDPROC& Original() {
    static WNDPROC original = nullptr;
    return original;
  }
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Seen().push_back(message);
    // CallWindowProcA is needed because SetWindowLongPtrA may return a handle that can't be called
    // as a plain function.
    return CallWindowProcA(Original(), window, message, wParam, lParam);
  }
};

TEST_F(LiveFramework, ScrollControlSwallowsTheRightButtonRelease) {
  BelowScroll::Seen().clear();
  // Held by pointer so it can be deleted while its window still exists.
  auto bar = std::make_unique<cScrollCtrl>();
  cProbeDialog dialog;
  HWND control = nullptr;
  LRESULT released = -1;
  std::vector<UINT> passedOn;
  bool propertyWhileAlive = false, restoredOnDelete = false;
  dialog.onInit = [&](cProbeDialog& d) {
    control = GetDlgItem(d.m_hWnd, kBar);
    // The recorder goes in before Create, so the scroll control's own procedure sits above it and
    // Seen gets only what that one passes on.
    BelowScroll::Original() = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BelowScroll::Proc)));
    cScrollSettings settings;
    settings.wId = kBar;
    settings.nMax = 10;
    bar->Create(&d, settings);
  };
  Run(dialog, {[&](cProbeDialog&) {
        released = SendMessageA(control, WM_RBUTTONUP, 0, 0);
        SendMessageA(control, WM_RBUTTONDOWN, 0, 0);
        SendMessageA(control, WM_MOUSEMOVE, 0, 0);
        // Copied before the object is deleted, so messages sent during the teardown don't count.
        passedOn = BelowScroll::Seen();
        propertyWhileAlive = GetPropA(control, "CTRL_SCROLL_CLASS") == bar.get();
        bar.reset();
        // Deleting the object has to put back the procedure it found, here the recorder, and
        // remove the property; a procedure left behind would go on using a deleted object.
        restoredOnDelete = GetWindowLongPtrA(control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&BelowScroll::Proc) &&
                           GetPropA(control, "CTRL_SCROLL_CLASS") == nullptr;
      }});
  EXPECT_EQ(released, 0);
  EXPECT_EQ(passedOn, (std::vector<UINT>{WM_RBUTTONDOWN, WM_MOUSEMOVE}));
  EXPECT_TRUE(propertyWhileAlive);
  EXPECT_TRUE(restoredOnDelete);
}

TEST(ScrollControl, PositionIsClampedToTheRangeLessThePage) {
  const struct {
    int min, max, page, wanted, pos;
  } cases[] = {
      {0, 10, 0, 11, 10}, {0, 10, 0, -1, 0}, {0, 10, 4, 10, 7}, {0, 10, 4, 5, 5}, {5, 3, 0, 4, 5},
  };
  for (const auto& c : cases) {
    cScrollCtrl bar;
    bar.m_nMin = c.min;
    bar.m_nMax = c.max;
    bar.m_nPage = c.page;
    bar.SetPos(c.wanted, 1);
    // The highest position is max, less page - 1 when there is a page: 10 - (4 - 1) = 7, so a
    // wanted 10 becomes 7 and 5 stays. When min lies above max, as in 5..3, min wins.
    EXPECT_EQ(bar.GetPos(), c.pos) << c.min << ".." << c.max << " page " << c.page << " wanted " << c.wanted;
  }
}

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(FindControlById, FirstWithTheIdOrNullAndAnOrderlyClose) {
  HWND main = CreateWindowHandle(&Quiet, nullptr);
  // A miss closes the main window through g_hWnd, so this window takes its place for a while and
  // the old handle is kept.
  const HWND before = g_hWnd.exchange(main);
  cControl first, second, other;
  first.m_wId = 5;
  second.m_wId = 5;
  other.m_wId = 6;
  std::vector<cControl*> list{&other, &first, &second};
  MSG msg;
  // Empties the queue first, so that a message found later can only come from FindControlById.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  // other is passed over and first comes before second, so list order decides between equal ids.
  EXPECT_EQ(FindControlById(list, 5), &first);
  EXPECT_FALSE(PeekMessageA(&msg, main, 0, 0, PM_REMOVE)) << "a found control closes nothing";
  EXPECT_EQ(FindControlById(list, 1005), nullptr);
  ASSERT_TRUE(PeekMessageA(&msg, main, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_CLOSE);
  // Put back before the window is destroyed, so g_hWnd isn't left naming a dead window.
  g_hWnd = before;
  DestroyWindow(main);
}

}  // namespace
