// The dialogs' keyboard hook: which keys reach a dialog and how (a copy, or
// WM_HOOKKEY turned back into WM_KEYDOWN), Return left to an open
// composition, the Ctrl flag, and a hook that outlives its dialogs.
#include <gtest/gtest.h>

#include "app/keyboard_hook.h"
#include "platform/input/virtual_keys.h"
#include "platform/video/key_codes.h"
#include "tests/app/dialog_probe.h"

using namespace probe;

namespace {

// Keys are sent to a running probe dialog in two ways, injected as input or passed straight to
// cHook::HookProc, and the messages the dialog recorded are then counted. What the hook posts is
// handled between turns, so a test sends keys in one step and counts in a later one. The installed
// hook and the Ctrl flag are shared by all dialogs and outlive them, so a test that presses Ctrl
// also releases it.
constexpr int kVkTab = 0x09, kVkControl = 0x11, kVkDelete = 0x2E, kVkA = 0x41;
// The lParam of a key message: a repeat count of 1 with bit 31 clear means a press.
constexpr LPARAM kPress = 1;
// Bit 31 marks the release and bit 30 says that the key was down before, which together with the
// count gives 0xC0000001.
constexpr LPARAM kRelease = static_cast<LPARAM>(1u | 1u << 30 | 1u << 31);

// The forwarded keys are Space, the four arrows, Delete and F1 to F8. Most refused codes are the
// direct neighbours of these, such as 0x24 and 0x29 around the arrows 0x25 to 0x28, so a range
// that is off by one shows up.
TEST(KeyboardHook, ForwardedKeys) {
  const struct {
    WPARAM key;
    int forwarded;
  } cases[] = {
      {0x20, 1}, {0x25, 1}, {0x26, 1}, {0x27, 1}, {0x28, 1}, {0x2E, 1}, {0x70, 1}, {0x77, 1}, {0x1F, 0}, {0x21, 0},
      {0x24, 0}, {0x29, 0}, {0x2D, 0}, {0x2F, 0}, {0x6F, 0}, {0x78, 0}, {0x0D, 0}, {0x09, 0}, {0x11, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(cHook::IsForwardedKey(c.key), c.forwarded) << "key 0x" << std::hex << c.key;
}

TEST_F(LiveFramework, EachKeyReachesTheDialogOnceAsKeyDown) {
  const struct {
    const char* name;
    int key;
    // A forwarded key counts in both of the first two columns: it arrives as WM_HOOKKEY and is
    // then seen again as WM_KEYDOWN. A copied key is a WM_KEYDOWN from the start.
    int keyDowns, hookKeys, keyUps;
  } cases[] = {
      {"F1 through WM_HOOKKEY", VK_F1, 1, 1, 1},
      {"Delete through WM_HOOKKEY", kVkDelete, 1, 1, 1},
      {"a letter as a copy", kVkA, 1, 0, 1},
      {"Ctrl as a copy", kVkControl, 1, 0, 1},
      {"Tab: no copy, only its release", kVkTab, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cProbeDialog dialog;
    // -1 is a count that cannot occur, so a script that ends before the counting step fails
    // instead of passing as 0.
    int keyDowns = -1, hookKeys = -1, keyUps = -1;
    const auto key = static_cast<WPARAM>(c.key);
    Run(dialog, {Key(c.key), [&](cProbeDialog& d) {
                   keyDowns = d.Count(WM_KEYDOWN, key);
                   hookKeys = d.Count(WM_HOOKKEY, key);
                   keyUps = d.Count(WM_KEYUP, key);
                 }});
    EXPECT_EQ(keyDowns, c.keyDowns);
    EXPECT_EQ(hookKeys, c.hookKeys);
    EXPECT_EQ(keyUps, c.keyUps);
    EXPECT_EQ(cHook::IsCtrlHeld(), 0) << "every release clears what its press set";
  }
}

TEST_F(LiveFramework, HookPassesWhatItMustNotLookAtAndTracksCtrl) {
  cProbeDialog dialog;
  int ctrlAfterPress = -1, ctrlAfterRelease = -1;
  std::size_t seenBefore = 0;
  int skipped = -1, ctrlDowns = -1, ctrlUps = -1;
  Run(dialog, {[&](cProbeDialog& d) {
                 seenBefore = d.seen.size();
                 // F1 is a key that would be posted under HC_ACTION, so only the code can be what
                 // holds it back.
                 cHook::HookProc(-1, VK_F1, kPress);
                 cHook::HookProc(HC_NOREMOVE, VK_F1, kPress);
               },
               [&](cProbeDialog& d) {
                 skipped = static_cast<int>(d.seen.size() - seenBefore);
                 cHook::HookProc(HC_ACTION, kVkControl, kPress);
                 // The flag changes inside the HookProc call and can be read at once; the posted
                 // messages have to wait for the next step.
                 ctrlAfterPress = cHook::IsCtrlHeld();
                 cHook::HookProc(HC_ACTION, kVkControl, kRelease);
                 ctrlAfterRelease = cHook::IsCtrlHeld();
               },
               [&](cProbeDialog& d) {
                 ctrlDowns = d.Count(WM_KEYDOWN, kVkControl);
                 ctrlUps = d.Count(WM_KEYUP, kVkControl);
               }});
  EXPECT_EQ(skipped, 0) << "negative and HC_NOREMOVE codes post nothing";
  EXPECT_EQ(ctrlAfterPress, 1);
  EXPECT_EQ(ctrlAfterRelease, 0);
  EXPECT_EQ(ctrlDowns, 1) << "a modal dialog gets Ctrl itself";
  EXPECT_EQ(ctrlUps, 1);
}

TEST_F(LiveFramework, ModelessWindowGetsNoKeysWhileCtrlIsHeld) {
  cProbeDialog dialog;
  cHook modeless;
  int aDowns = -1, aUps = -1, ctrlDowns = -1, ctrlUps = -1;
  Run(dialog, {[&](cProbeDialog& d) {
                 // Marks the probe's window as modeless for the hook, although Run shows it
                 // modally. From here, Ctrl's press sets the flag and is itself withheld, A's
                 // press and release fall under it, Ctrl's release clears it and passes, and the
                 // last press of A gets through.
                 ASSERT_EQ(modeless.Set(d.m_hWnd, 1), 1);
                 cHook::HookProc(HC_ACTION, kVkControl, kPress);
                 cHook::HookProc(HC_ACTION, kVkA, kPress);
                 cHook::HookProc(HC_ACTION, kVkA, kRelease);
                 cHook::HookProc(HC_ACTION, kVkControl, kRelease);
                 cHook::HookProc(HC_ACTION, kVkA, kPress);
               },
               [&](cProbeDialog& d) {
                 aDowns = d.Count(WM_KEYDOWN, kVkA);
                 aUps = d.Count(WM_KEYUP, kVkA);
                 ctrlDowns = d.Count(WM_KEYDOWN, kVkControl);
                 ctrlUps = d.Count(WM_KEYUP, kVkControl);
               }});
  EXPECT_EQ(ctrlDowns, 0);
  EXPECT_EQ(aDowns, 1) << "only the press after Ctrl's release";
  // The only release of A came while Ctrl was held.
  EXPECT_EQ(aUps, 0);
  EXPECT_EQ(ctrlUps, 1) << "the release clears the flag before it is looked at";
}

TEST_F(LiveFramework, ReturnDuringACompositionOnlyEndsTheComposition) {
  cProbeDialog dialog;
  // The composition needs the focus in the edit box, so this is set before the first step plays.
  dialog.onInit = [](cProbeDialog& d) { SetFocus(GetDlgItem(d.m_hWnd, kEdit)); };
  // -1 stays when the first Return closed the dialog.
  int returnsWhileComposing = -1;
  const INT_PTR result =
      Run(dialog, {Compose(reinterpret_cast<const char*>(u8"あい")), Key(VK_RETURN),
                   [&](cProbeDialog& d) { returnsWhileComposing = d.Count(WM_KEYDOWN, VK_RETURN); }, Key(VK_RETURN)});
  EXPECT_EQ(returnsWhileComposing, 0);
  EXPECT_EQ(result, IDOK) << "the second Return reaches the default button";
  // Exactly one IDOK command: the Return that ended the composition pressed no button.
  EXPECT_EQ(std::count(dialog.commands.begin(), dialog.commands.end(), IDOK), 1);
}

TEST_F(LiveFramework, HookOutlivesItsDialogsAndThenPostsNothing) {
  HHOOK first = nullptr;
  {
    cProbeDialog dialog;
    Run(dialog, {[&](cProbeDialog&) { first = cHook::InstalledHook(); }});
  }
  {
    cProbeDialog dialog;
    // With no steps, the first turn ends the dialog, which is enough to open and close a second
    // one.
    Run(dialog, {});
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cHook::InstalledHook(), first) << "one hook for the thread, installed once";
  MSG msg;
  // Empties the queue first, so that the last check sees only what the three calls below might
  // post.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  cHook::HookProc(HC_ACTION, VK_F1, kPress);
  cHook::HookProc(HC_ACTION, kVkA, kPress);
  cHook::HookProc(HC_ACTION, kVkA, kRelease);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "no window carries the property";
}

}  // namespace
