// The input script of the --input option: what it holds on each frame, the
// key messages its changes send, and the lines it refuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/input/input_script.h"

namespace {

// Feeds short script texts to InputScript and compares the keys and joysticks held, the key
// messages sent and the errors given. Parse comes first; after it, SnapshotAt answers for a frame
// number without stepping, while FrameBegins moves on one frame at a time, the first call reaching
// frame 1. KeyHeld and the message sink follow that stepping. Each test makes its own scripts, so
// no state passes between them.
std::vector<int> Held(const InputSnapshot& s) {
  std::vector<int> codes;
  for (int k = 0; k < kVirtualKeyCount; ++k)
    if (s.keys.test(static_cast<std::size_t>(k))) codes.push_back(k);
  return codes;
}

// A script holds a lock, so it stays where it was made.
void Parse(InputScript& script, const std::string& text) {
  std::string error;
  EXPECT_TRUE(script.Parse(text, error)) << error;
}

constexpr int kEscape = 0x1B, kSpace = 0x20;

TEST(InputScriptTest, EachFrameHoldsWhatItsLinesName) {
  InputScript script;
  // Both ends of a range are held, overlapping lines add up, and lines need not be in frame order.
  // At 181 the first line has ended, so Right goes, but Z stays because 175-200 still holds it.
  Parse(script,
        "# frames  held\n"
        "120-180 Right Z\r\n"
        "\n"
        "   150   space  # trailing words after a hash are a comment\n"
        "175-200 z\n"
        "1 F1 F2 F3 Escape\n");
  const struct {
    int frame;
    std::vector<int> keys;
  } cases[] = {
      {0, {}},
      {1, {kEscape, VK_F1, VK_F2, VK_F3}},
      {2, {}},
      {119, {}},
      {120, {VK_RIGHT, 'Z'}},
      {150, {kSpace, VK_RIGHT, 'Z'}},
      {151, {VK_RIGHT, 'Z'}},
      {180, {VK_RIGHT, 'Z'}},
      {181, {'Z'}},
      {200, {'Z'}},
      {201, {}},
  };
  // Held lists codes in ascending order, which is why frame 150 expects Space (0x20) before Right
  // (0x27) and Z (0x5A).
  for (const auto& c : cases) EXPECT_EQ(Held(script.SnapshotAt(c.frame)), c.keys) << c.frame;
}

TEST(InputScriptTest, NamedJoysticksArePresentAllAlongAndCentredWhenFree) {
  InputScript script;
  // Naming a joystick on one line makes it present on frames outside that line too, as frame 1
  // shows. The centre is 32767, half of 65535 rounded down; Button1 is bit 0 and Button32 is bit
  // 31.
  Parse(script, "10-20 Joy0.Left Joy0.Up Joy0.Button1\n15 joy0.right joy0.down Joy2.Button32\n");
  const struct {
    int frame;
    JoystickState joy0, joy2;
  } cases[] = {
      {1, {true, 32767, 32767, 0}, {true, 32767, 32767, 0}},
      {10, {true, 0, 0, 1}, {true, 32767, 32767, 0}},
      {15, {true, 0, 0, 1}, {true, 32767, 32767, 0x80000000u}},  // left wins over right, up over down
      {21, {true, 32767, 32767, 0}, {true, 32767, 32767, 0}},
  };
  for (const auto& c : cases) {
    const InputSnapshot s = script.SnapshotAt(c.frame);
    EXPECT_EQ(s.joysticks[0], c.joy0) << c.frame;
    EXPECT_EQ(s.joysticks[2], c.joy2) << c.frame;
    EXPECT_FALSE(s.joysticks[1].bPresent) << c.frame;
  }
  InputScript right;
  // Right stands alone here because Left beats it in the script above; the axis then reaches 65535
  // while y stays centred.
  Parse(right, "16 Joy15.Right\n");
  EXPECT_EQ(right.SnapshotAt(16).joysticks[15], (JoystickState{true, 65535, 32767, 0}));
}

TEST(InputScriptTest, FramesBeginOneByOneAndTheirChangesBecomeKeyMessages) {
  InputScript script;
  Parse(script, "2-3 Left Space\n3-4 Right\n");
  std::vector<std::pair<UINT, int>> messages;
  // The sink runs inside FrameBegins, so the messages of a frame are complete when that call
  // returns.
  script.SetKeyMessageSink([&](UINT message, int key) { messages.emplace_back(message, key); });
  std::vector<std::vector<std::pair<UINT, int>>> perFrame;
  std::vector<bool> leftHeld;
  for (int f = 1; f <= 5; ++f) {
    script.FrameBegins();
    EXPECT_EQ(script.Frame(), f);
    // Taking the list also empties it, so the next entry holds only the next frame's messages.
    perFrame.push_back(std::exchange(messages, {}));
    leftHeld.push_back(script.KeyHeld(VK_LEFT));
  }
  using M = std::vector<std::pair<UINT, int>>;
  // Only changes send messages: on frame 3 Left and Space stay held without repeats, and only
  // Right goes down. Within a frame the codes ascend, so Space (0x20) precedes Left (0x25).
  EXPECT_EQ(perFrame, (std::vector<M>{{},
                                      {{WM_KEYDOWN, kSpace}, {WM_KEYDOWN, VK_LEFT}},
                                      {{WM_KEYDOWN, VK_RIGHT}},
                                      {{WM_KEYUP, kSpace}, {WM_KEYUP, VK_LEFT}},
                                      {{WM_KEYUP, VK_RIGHT}}}));
  EXPECT_EQ(leftHeld, (std::vector<bool>{false, true, true, false, false}));
  JoystickState joy;
  EXPECT_FALSE(script.ReadJoystick(0, joy)) << "no joystick named";
}

TEST(InputScriptTest, AMalformedLineIsRefusedByNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"10 Left\n20-x Right\n", "line 2: \"20-x\" is not a frame or a frame range such as 120-180"},
      {"Left 10\n", "line 1: \"Left\" is not a frame or a frame range such as 120-180"},
      {"-5 Left\n", "line 1: \"-5\" is not a frame or a frame range such as 120-180"},
      {"5- Left\n", "line 1: \"5-\" is not a frame or a frame range such as 120-180"},
      {"1-2-3 Left\n", "line 1: \"1-2-3\" is not a frame or a frame range such as 120-180"},
      {"99999999999 Left\n", "line 1: \"99999999999\" is not a frame or a frame range such as 120-180"},
      {"\n# x\n0 Left\n", "line 3: frames are counted from 1"},
      {"180-120 Right\n", "line 1: the range 180-120 ends before it starts"},
      {"120-180\n", "line 1: no keys after 120-180"},
      {"120-180 # Right\n", "line 1: no keys after 120-180"},
      {"1 Right\n2 Rihgt\n", "line 2: unknown key \"Rihgt\""},
      {"1 Joy16.Left\n", "line 1: unknown key \"Joy16.Left\""},
      {"1 Joy0.Button33\n", "line 1: unknown key \"Joy0.Button33\""},
      {"1 Joy0.Button0\n", "line 1: unknown key \"Joy0.Button0\""},
      {"1 Joy0\n", "line 1: unknown key \"Joy0\""},
      {"1 Joyx.Left\n", "line 1: unknown key \"Joyx.Left\""},
  };
  for (const auto& c : cases) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(InputScriptTest, AnEmptyScriptHoldsNothing) {
  InputScript script;
  Parse(script, "# nothing\n\n");
  // A script without key lines parses and can still be stepped.
  script.FrameBegins();
  EXPECT_EQ(Held(script.SnapshotAt(1)), std::vector<int>{});
  EXPECT_FALSE(script.KeyHeld(VK_LEFT));
}

}  // namespace
