// The keyboard hook around a live dialog, and message boxes drawn by the
// toolkit over the full-screen game picture.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/video/key_codes.h"
#include "platform/video/video.h"
#include "platform/video/video_window.h"
#include "tests/platform/ui_dialog_fixture.h"

using namespace uitest;

namespace {

// Checks two places where the toolkit meets the rest of the program. Two keyboard hooks are
// installed round the fixture's dialog; the newer one logs the key and the edit's text, posts a
// message on F1 and hands on to the older, and the log must show that this came before the control
// acted. The second fixture puts a game window into full screen and answers message boxes through
// the turn hook, while the window's procedure records any key that reaches it.
constexpr UINT kHookPost = WM_USER + 1000;

struct HookCall {
  int code;
  WPARAM key;
  bool released;
  std::string editText;  // the focused edit's text when the hook ran
  bool operator==(const HookCall&) const = default;
};

struct HookLog {
  HHOOK hook = nullptr;
  std::vector<HookCall> calls;
  int secondCalls = 0;
};

HookLog& Log() {
  static HookLog log;
  return log;
}

// Bit 31 of the key data is set on a release, so F1 posts once, on its press. The edit's text is
// read before the key is handed on, which is the order under test.
LRESULT RecordingHook(int code, WPARAM key, LPARAM data) {
  HWND active = GetActiveWindow();
  const bool released = (static_cast<std::uint32_t>(data) & 0x80000000u) != 0;
  Log().calls.push_back({code, key, released, ItemText(active, kEdit)});
  if (!released && key == VK_F1) PostMessageA(active, kHookPost, key, data);
  return CallNextHookEx(Log().hook, code, key, data);
}

// Installed first, so it stands at the end of the chain and need not call on; 0 lets the key
// through.
LRESULT SecondHook(int, WPARAM, LPARAM) {
  ++Log().secondCalls;
  return 0;
}

TEST_F(LiveDialog, TheHookSeesPressesAndReleasesBeforeTheControlAndItsPostsArrive) {
  Log() = HookLog{};
  HHOOK second = SetWindowsHookExA(WH_KEYBOARD, SecondHook, nullptr, 0);
  Log().hook = SetWindowsHookExA(WH_KEYBOARD, RecordingHook, nullptr, 0);
  ASSERT_NE(Log().hook, nullptr);
  std::vector<UINT> afterF1;
  Run({Type("ab"), Key(VK_BACK), Key(VK_F1), Look([&](HWND) { afterF1 = TheRecord().messages; })});
  // Both hooks go before the log is compared, so a mismatch there cannot leave them installed for
  // later tests.
  EXPECT_TRUE(UnhookWindowsHookEx(Log().hook));
  EXPECT_TRUE(UnhookWindowsHookEx(second));
  EXPECT_FALSE(UnhookWindowsHookEx(second)) << "a hook is removed once";

  // Injected text adds no entries, while each key adds a press and a release. Backspace therefore
  // finds "ab" on its press and "a" on its release, and the older hook counts 2 x 2 = 4 calls.
  const std::vector<HookCall> expected{{HC_ACTION, VK_BACK, false, "ab"},
                                       {HC_ACTION, VK_BACK, true, "a"},
                                       {HC_ACTION, VK_F1, false, "a"},
                                       {HC_ACTION, VK_F1, true, "a"}};
  EXPECT_EQ(Log().calls, expected) << "the press reaches the hook before the edit takes the character";
  EXPECT_EQ(Log().secondCalls, 4) << "CallNextHookEx runs the hook installed before";
  EXPECT_EQ(std::count(afterF1.begin(), afterF1.end(), kHookPost), 1) << "the post is dispatched by the modal loop";
  EXPECT_EQ(std::count(afterF1.begin(), afterF1.end(), static_cast<UINT>(WM_KEYDOWN)), 0)
      << "the dialog sees keys only through the hook's posts";
}

TEST_F(LiveDialog, AnUnhookedProcedureIsNotCalled) {
  Log() = HookLog{};
  Log().hook = SetWindowsHookExA(WH_KEYBOARD, RecordingHook, nullptr, 0);
  UnhookWindowsHookEx(Log().hook);
  Run({Key(VK_SPACE)});
  EXPECT_TRUE(Log().calls.empty());
}

// ---- message boxes over the full-screen picture ----

std::vector<UINT> mainMessages;

LRESULT MainWindow(HWND, UINT message, WPARAM, LPARAM) {
  mainMessages.push_back(message);
  return 0;
}

class FullScreenBox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsAutomationMode()) GTEST_SKIP() << "automation answers are installed in this process";
    std::string error;
    if (!VideoInit(error)) GTEST_SKIP() << error;
    // Set before the steps that may skip or fail, because TearDown still runs then and must shut
    // down only a video layer that started.
    m_started = true;
    m_target = CreateWindowHandle(MainWindow, nullptr);
    ASSERT_TRUE(VideoCreateWindow(m_target, "game", kScreenWidth, kScreenHeight, error)) << error;
    VideoShowWindow();
    VideoSetFullscreen(true);
    if (!VideoIsFullscreen()) GTEST_SKIP() << "this video driver has no full screen";
  }
  void TearDown() override {
    SetDialogTurnHook(nullptr);
    if (m_started) VideoQuit();
    if (m_target) DestroyWindow(m_target);
  }
  bool m_started = false;
  HWND m_target = nullptr;
};

void PushReturnFromKeyboard() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  SDL_PushEvent(&e);
}

TEST_F(FullScreenBox, AYesNoBoxIsAnsweredByKeysOverTheGame) {
  const struct {
    const char* name;
    std::function<void(HWND)> answer;
    int result;
  } cases[] = {
      {"Return: the first button", [](HWND d) { InjectDialogKey(d, VK_RETURN); }, IDYES},
      {"Escape: the cautious one", [](HWND d) { InjectDialogKey(d, VK_ESCAPE); }, IDNO},
      {"a click on No", [](HWND d) { InjectDialogClick(GetDlgItem(d, IDNO)); }, IDNO},
      {"Return from the keyboard", [](HWND) { PushReturnFromKeyboard(); }, IDYES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mainMessages.clear();
    RECT box{};
    int turns = 0;
    SetDialogTurnHook([&](HWND d) {
      if (turns++ == 0) {
        GetWindowRect(d, &box);
        c.answer(d);
      } else if (turns > 50) {
        // The answer is given on the first turn only. On the 51st the box is ended with -2, so an
        // ignored answer fails the comparison instead of hanging the test.
        EndDialog(d, -2);
      }
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Save the replay?", "Replay", MB_YESNO), c.result);
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, kScreenWidth) << "the box lies on the game picture";
    EXPECT_EQ(std::count(mainMessages.begin(), mainMessages.end(), static_cast<UINT>(WM_KEYDOWN)), 0)
        << "the game gets no key while the box is up";
  }
}

}  // namespace
