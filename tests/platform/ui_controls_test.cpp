// The controls of a live dialog: buttons, radio groups, check boxes, the
// single-line edit (CP932 bytes, double-byte characters, compositions) and
// the list box.
#include <gtest/gtest.h>

#include "platform/video/key_codes.h"
#include "tests/platform/ui_dialog_fixture.h"

using namespace uitest;

namespace {

// Button states in the order check box, then the three radios; the defaulted comparison lets one
// EXPECT_EQ cover all four.
struct Checks {
  UINT check, radio1, radio2, radio3;
  bool operator==(const Checks&) const = default;
};

Checks ChecksOf(HWND d) {
  return {IsDlgButtonChecked(d, kCheck), IsDlgButtonChecked(d, kRadio1), IsDlgButtonChecked(d, kRadio2),
          IsDlgButtonChecked(d, kRadio3)};
}

// Moves the focus without a click, so a following Space is the only thing that can change the
// button.
Step Focus(WORD id) {
  return [id](HWND d) { SetFocus(GetDlgItem(d, id)); };
}

// Each case runs its steps in a dialog and compares both the button states and the focused
// control. Arrows choose as they move and wrap inside the group: Down from kRadio3 gives {0, 1, 0,
// 0} with the focus on kRadio1. In the two disabled cases the focus stays on kEdit, where the
// dialog starts, so the click must neither change a state nor move the focus.
TEST_F(LiveDialog, RadioGroupsAndCheckBoxesFollowClicksSpaceAndArrows) {
  // clang-format off
  const struct {
    const char* name;
    std::vector<Step> steps;
    Checks checks;
    WORD focus;
  } cases[] = {
      {"a click chooses a radio", {Click(kRadio2)}, {0, 0, 1, 0}, kRadio2},
      {"another click moves the choice", {Click(kRadio2), Click(kRadio1)}, {0, 1, 0, 0}, kRadio1},
      {"Down moves within the group", {Click(kRadio2), Key(VK_DOWN)}, {0, 0, 0, 1}, kRadio3},
      {"Down wraps to the group's first", {Click(kRadio3), Key(VK_DOWN)}, {0, 1, 0, 0}, kRadio1},
      {"Up wraps to the group's last", {Click(kRadio1), Key(VK_UP)}, {0, 0, 0, 1}, kRadio3},
      {"Space chooses the focused radio", {Focus(kRadio2), Key(VK_SPACE)}, {0, 0, 1, 0}, kRadio2},
      {"a click toggles the check box", {Click(kCheck)}, {1, 0, 0, 0}, kCheck},
      {"two clicks clear it again", {Click(kCheck), Click(kCheck)}, {0, 0, 0, 0}, kCheck},
      {"Space toggles the focused check box", {Focus(kCheck), Key(VK_SPACE)}, {1, 0, 0, 0}, kCheck},
      {"a disabled check box takes no click",
       {Look([](HWND d) { EnableWindow(GetDlgItem(d, kCheck), FALSE); }), Click(kCheck)}, {0, 0, 0, 0}, kEdit},
      {"a radio disabled by its style takes no click",
       {Look([](HWND d) {
          HWND r = GetDlgItem(d, kRadio2);
          // Sets the bit through the style word instead of EnableWindow, keeping the other style
          // bits, so the click has to be refused on the style alone.
          SetWindowLongPtrA(r, GWL_STYLE, GetWindowLongPtrA(r, GWL_STYLE) | WS_DISABLED);
        }),
        Click(kRadio2)},
       {0, 0, 0, 0}, kEdit},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TheRecord() = Record{};
    Checks checks{};
    WORD focus = 0;
    std::vector<Step> steps = c.steps;
    // The reading is itself the last step, because the controls can be queried only while the
    // dialog is up. It captures the locals by reference, so they must outlive Run.
    steps.push_back(Look([&](HWND d) {
      checks = ChecksOf(d);
      focus = FocusId();
    }));
    Run(steps);
    EXPECT_EQ(checks, c.checks);
    EXPECT_EQ(focus, c.focus);
  }
}

// Checks two radios of one group by program and expects both to stay set, unlike the click cases,
// where a second choice clears the first.
TEST_F(LiveDialog, BmSetCheckOnARadioLeavesTheOthersAlone) {
  Checks checks{};
  Run({Look([](HWND d) {
         CheckDlgButton(d, kRadio1, BST_CHECKED);
         CheckDlgButton(d, kRadio2, BST_CHECKED);
       }),
       Look([&](HWND d) { checks = ChecksOf(d); })});
  EXPECT_EQ(checks, (Checks{0, 1, 1, 0})) << "only the user's choice unchecks the group";
}

// What the edit holds, as CP932 bytes, with the selection as byte offsets, equal when there is
// only a caret. The offsets have no value until a ReadEdit step has run.
struct EditState {
  std::string text;
  DWORD start, end;
};

// The returned step keeps a reference to out, so the EditState must live until Run returns.
// EM_GETSEL writes both offsets through the pointers passed as its parameters.
Step ReadEdit(EditState& out) {
  return [&out](HWND d) {
    out.text = ItemText(d, kEdit);
    SendMessageA(GetDlgItem(d, kEdit), EM_GETSEL, reinterpret_cast<WPARAM>(&out.start),
                 reinterpret_cast<LPARAM>(&out.end));
  };
}

// Offsets count bytes, not characters. An end of -1 means the end of the text, so SetSel(1, -1) on
// "abc" selects 1 to 3.
Step SetSel(int start, int end) {
  return [=](HWND d) { SendMessageA(GetDlgItem(d, kEdit), EM_SETSEL, static_cast<WPARAM>(start), end); };
}

// The characters outside ASCII here take two bytes each, and no edit or caret move may split one.
// In "aあ" the character covers offsets 1 to 3, so a caret asked for at 2 lands on 1. With a limit
// of 3, "ab" leaves one byte free and the two-byte character is refused whole, leaving "ab".
TEST_F(LiveDialog, TheEditTypesCp932BytesAndMovesOverWholeCharacters) {
  // clang-format off
  const struct {
    const char* name;
    std::vector<Step> steps;
    // Expected bytes in CP932. A literal is split where a hex digit follows an escape, since
    // "\xa0b" would otherwise be read as one escape.
    std::string text;
    DWORD start, end;
  } cases[] = {
      {"typing", {Type("ab")}, "ab", 2, 2},
      {"a double-byte character is two bytes", {Type(Utf8(u8"aあ"))}, "a\x82\xa0", 3, 3},
      {"Backspace takes the whole double-byte character", {Type(Utf8(u8"aあ")), Key(VK_BACK)}, "a", 1, 1},
      {"Left steps over it", {Type(Utf8(u8"aあb")), Key(VK_LEFT), Key(VK_LEFT)}, "a\x82\xa0" "b", 1, 1},
      {"Delete after Home takes the first character", {Type(Utf8(u8"あb")), Key(VK_HOME), Key(VK_DELETE)}, "b", 0, 0},
      {"a character CP932 cannot hold is refused", {Type(Utf8(u8"a😀b"))}, "ab", 2, 2},
      {"typing replaces the selection", {Type("abcd"), SetSel(1, 3), Type("X")}, "aXd", 2, 2},
      {"EM_SETSEL -1 to the end", {Type("abc"), SetSel(1, -1)}, "abc", 1, 3},
      {"EM_SETSEL into a double-byte character stops before it", {Type(Utf8(u8"aあ")), SetSel(2, 2)}, "a\x82\xa0", 1, 1},
      {"End after Home", {Type("abc"), Key(VK_HOME), Key(VK_END)}, "abc", 3, 3},
      {"EM_LIMITTEXT refuses what does not fit",
       {Look([](HWND d) { SendMessageA(GetDlgItem(d, kEdit), EM_LIMITTEXT, 3, 0); }), Type(Utf8(u8"abあ"))}, "ab", 2, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditState state;
    std::vector<Step> steps = c.steps;
    steps.push_back(ReadEdit(state));
    Run(steps);
    EXPECT_EQ(state.text, c.text);
    EXPECT_EQ(state.start, c.start);
    EXPECT_EQ(state.end, c.end);
  }
}

TEST_F(LiveDialog, GetDlgItemTextCutsAtItsSizeLimit) {
  std::string cut;
  UINT length = 0;
  Run({Type("abcdef"), Look([&](HWND d) {
         // Filled with 'x' so that the terminator can be seen to be written: a size of 4 leaves
         // room for three characters and the zero, and the returned length leaves the zero out.
         char buffer[4] = {'x', 'x', 'x', 'x'};
         length = GetDlgItemTextA(d, kEdit, buffer, 4);
         // Copies all four bytes by count, since a plain C string assignment would stop at the
         // zero and hide it.
         cut.assign(buffer, 4);
       })});
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(cut, std::string("abc\0", 4));
}

TEST_F(LiveDialog, EnUpdateFollowsEveryChangeWithTheNewTextAlreadyReadable) {
  std::vector<std::string> seen;
  // Reads the text from inside the notification, which shows that the edit stores the change
  // before it sends EN_UPDATE.
  TheRecord().onCommand = [&](HWND d, WORD id, WORD code) {
    if (id == kEdit && code == EN_UPDATE) seen.push_back(ItemText(d, kEdit));
  };
  // Four changes are expected: one for each typed character, one for Backspace and one for
  // SetDlgItemTextA. Left and Tab add none, though Tab takes the focus away and so causes the
  // closing EN_KILLFOCUS.
  Run({Type("ab"), Key(VK_BACK), Look([](HWND d) { SetDlgItemTextA(d, kEdit, "set"); }), Key(VK_LEFT), Key(VK_TAB)});
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "a", "set"})) << "moves change nothing";
  std::vector<Command> edit;
  // Other controls report to the same record, so only the edit's commands are kept, in order. Each
  // change must give EN_UPDATE and then EN_CHANGE.
  for (const Command& c : TheRecord().commands)
    if (c.id == kEdit) edit.push_back(c);
  const std::vector<Command> expected{
      {kEdit, EN_SETFOCUS}, {kEdit, EN_UPDATE}, {kEdit, EN_CHANGE}, {kEdit, EN_UPDATE}, {kEdit, EN_CHANGE},
      {kEdit, EN_UPDATE},   {kEdit, EN_CHANGE}, {kEdit, EN_UPDATE}, {kEdit, EN_CHANGE}, {kEdit, EN_KILLFOCUS}};
  EXPECT_EQ(edit, expected);
}

// The first Return must be used up by the open composition; if it reached the default button, the
// dialog would end before the later steps. The final text holds the two characters once, from the
// Type step, so the ended composition left nothing behind in the edit.
TEST_F(LiveDialog, ReturnDuringACompositionEndsOnlyTheComposition) {
  LONG open = -1, afterReturn = -1;
  INT_PTR result = Run({Compose(Utf8(u8"かな")), Look([&](HWND d) {
                          HIMC context = ImmGetContext(d);
                          // With a null buffer and zero length the call only reports the size of
                          // the composition in bytes, so 0 later means that none is open.
                          open = ImmGetCompositionStringA(context, GCS_COMPSTR, nullptr, 0);
                          ImmReleaseContext(d, context);
                        }),
                        Key(VK_RETURN), Look([&](HWND d) {
                          HIMC context = ImmGetContext(d);
                          afterReturn = ImmGetCompositionStringA(context, GCS_COMPSTR, nullptr, 0);
                          ImmReleaseContext(d, context);
                        }),
                        Type(Utf8(u8"かな")), Key(VK_RETURN)});
  EXPECT_EQ(open, 4) << "two double-byte characters";
  EXPECT_EQ(afterReturn, 0);
  EXPECT_EQ(result, IDOK) << "only the second Return reaches the default button";
  EXPECT_EQ(TheRecord().textAtEnd, "\x82\xa9\x82\xc8");
}

constexpr WORD kList = 60;

// The list goes in front of the other items, which makes it the first to get the focus; the key
// steps below therefore reach it without a Focus step.
DlgTemplate ListTemplate() {
  DlgTemplate t = TestTemplate();
  // Three rows of 13 pixels show in 45 pixels with the border.
  t.items.insert(t.items.begin(), {kList, DlgControlKind::kListBox, "", 62, 45, 75, 30, WS_VISIBLE});
  return t;
}

TEST_F(LiveDialog, TheListBoxSelectsByKeysAndClicksAndNotifies) {
  // Registered before Run, because the dialog is built from the template when it opens.
  RegisterDialogTemplate(ListTemplate());
  const auto fill = Look([](HWND d) {
    HWND list = GetDlgItem(d, kList);
    for (const char* item : {"zero", "one", "two", "three", "four"})
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  });
  // Aims at the middle of a row: 2 pixels of border, 13 for each row above, then 6 more. Row 1
  // gives y = 21, packed into the high word with x = 20 in the low word.
  const auto clickRow = [](int row) {
    return Look([row](HWND d) {
      SendMessageA(GetDlgItem(d, kList), WM_LBUTTONDOWN, 0, static_cast<LPARAM>(MAKEWPARAM(20, 2 + row * 13 + 6)));
    });
  };
  // clang-format off
  const struct {
    const char* name;
    std::vector<Step> steps;
    LRESULT current;
    // The list's notifications in order. A key that leaves the choice where it is sends none, so
    // Down then Up gives a single LBN_SELCHANGE, while Down, Down, Up passes through rows 0, 1 and
    // 0 and gives three.
    std::vector<WORD> codes;
  } cases[] = {
      {"LB_SETCURSEL does not notify", {fill, Look([](HWND d) { SendMessageA(GetDlgItem(d, kList), LB_SETCURSEL, 2, 0); })}, 2, {}},
      {"Down from nothing takes the first", {fill, Key(VK_DOWN)}, 0, {LBN_SELCHANGE}},
      {"Down, Down, Up", {fill, Key(VK_DOWN), Key(VK_DOWN), Key(VK_UP)}, 0, {LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
      {"Up at the top changes nothing", {fill, Key(VK_DOWN), Key(VK_UP)}, 0, {LBN_SELCHANGE}},
      {"End takes the last", {fill, Key(VK_END)}, 4, {LBN_SELCHANGE}},
      {"a click selects its row", {fill, clickRow(1)}, 1, {LBN_SELCHANGE}},
      {"Return is a double click", {fill, Key(VK_DOWN), Key(VK_RETURN)}, 0, {LBN_SELCHANGE, LBN_DBLCLK}},
      {"a double click selects and says so",
       {fill, Look([](HWND d) { SendMessageA(GetDlgItem(d, kList), WM_LBUTTONDBLCLK, 0, static_cast<LPARAM>(MAKEWPARAM(20, 2 + 13 + 6))); })},
       1, {LBN_SELCHANGE, LBN_DBLCLK}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts every case with an empty record, since the codes compared below are collected from
    // it.
    TheRecord() = Record{};
    LRESULT current = LB_ERR;
    std::vector<Step> steps = c.steps;
    steps.push_back(Look([&](HWND d) { current = SendMessageA(GetDlgItem(d, kList), LB_GETCURSEL, 0, 0); }));
    // The script running out means that no step closed the dialog, including the case that presses
    // Return.
    EXPECT_EQ(Run(steps), kScriptRanOut) << "Return in a list does not end the dialog";
    std::vector<WORD> codes;
    for (const Command& cmd : TheRecord().commands)
      if (cmd.id == kList) codes.push_back(cmd.code);
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(codes, c.codes);
  }
}

// Five items in a list that shows three rows: choosing item 4 must scroll until item 2 is at the
// top, which puts the choice in the third row. One pixel of that row is compared between a
// rendering before the selection and one after it.
TEST_F(LiveDialog, TheListBoxKeepsItsItemsAndScrollsToTheChoice) {
  RegisterDialogTemplate(ListTemplate());
  std::string third;
  LRESULT count = 0, length = 0, emptyAfterReset = 0;
  RasterSurface before, after;
  Run({Look([&](HWND d) {
    HWND list = GetDlgItem(d, kList);
    for (const char* item : {"zero", "one", "two", "three", "four"})
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    char text[16] = {};
    // Returns the length without the terminator, 3 for "two", while the buffer also receives the
    // zero.
    length = SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    third = text;
    RenderDialog(d, before);
    SendMessageA(list, LB_SETCURSEL, 4, 0);
    RenderDialog(d, after);
    // Clears the items after both renderings; the choice made above must go with them, so
    // LB_GETCURSEL reports LB_ERR.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    emptyAfterReset = SendMessageA(list, LB_GETCURSEL, 0, 0);
  })});
  EXPECT_EQ(count, 5);
  EXPECT_EQ(third, "two");
  EXPECT_EQ(length, 3);
  EXPECT_EQ(emptyAfterReset, LB_ERR);
  // The last row shown holds the choice now: selection colour where "two" was white.
  const int rowY = 22 + 67 + 2 + 2 * 13 + 6, rowX = 3 + 93 + 2 + 40;
  // The point is (138, 123), 40 pixels into the row, to the right of the short item text, so it
  // samples background. The mask drops the top byte and compares colour only.
  EXPECT_EQ(before.Get(rowX, rowY) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(after.Get(rowX, rowY) & 0xFFFFFF, 0x0A246Au);
}

}  // namespace
