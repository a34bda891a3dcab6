// The replay save hot keys against scripted keys, sounds and requests.
#include <gtest/gtest.h>

#include <vector>

#include "data/replay.h"
#include "screens/replay_hotkeys.h"

namespace {

// Keys, sounds and save requests all pass through the ports, so a test sets f1 and f2 and then
// reads the two lists. The replay logs are globals; they are emptied for each test and put back
// afterwards.
class ReplayHotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved1 = g_Replay1;
    m_saved2 = g_Replay2;
    g_Replay1.Reset();
    g_Replay2.Reset();
    // The lambda reads the members at each call, so changing f1 or f2 in the middle of a test
    // takes effect at the next Check.
    ports.keyDown = [this](int vk) { return (vk == kVirtualKeyF1 && f1) || (vk == kVirtualKeyF2 && f2); };
    ports.playSystemSound = [this](int s) { sounds.push_back(s); };
    ports.requestSave = [this](int which) { requests.push_back(which); };
  }
  void TearDown() override {
    g_Replay1 = m_saved1;
    g_Replay2 = m_saved2;
  }
  // The frames (1-based) on which a sound played, over `frames` frames.
  std::vector<int> SoundFrames(int frames) {
    std::vector<int> out;
    for (int i = 1; i <= frames; ++i) {
      const std::size_t before = sounds.size();
      EXPECT_EQ(keys.Check(false, true, ports), 0);
      if (sounds.size() != before) out.push_back(i);
    }
    return out;
  }

  ReplayHotKeys keys;
  ReplayHotKeyPorts ports;
  bool f1 = false, f2 = false;
  std::vector<int> sounds;
  std::vector<int> requests;

 private:
  cReplay m_saved1, m_saved2;
};

TEST_F(ReplayHotKeysTest, AnEmptyLogSoundsThreeOnceEvery60FramesWhileHeld) {
  f1 = true;
  // The sound comes at once and then every 60 frames: 1, 1 + 60 = 61, 61 + 60 = 121. The next
  // would be frame 181, beyond the 130 run here.
  EXPECT_EQ(SoundFrames(130), (std::vector<int>{1, 61, 121}));
  // Round brackets make this three elements of value 3: three sounds, each of them number 3.
  EXPECT_EQ(sounds, (std::vector<int>(3, 3)));
  EXPECT_TRUE(requests.empty());
}

TEST_F(ReplayHotKeysTest, F1SavesTheCurrentLogAndF2ThePreviousOne) {
  // One recorded entry makes a log non-empty, which turns the refusal sound 3 into a save with
  // sound 1.
  g_Replay1.Record({1, 0});
  g_Replay2.Record({2, 0});
  f1 = f2 = true;  // F1 wins
  EXPECT_EQ(keys.Check(false, true, ports), 1);
  f1 = false;
  EXPECT_EQ(keys.Check(false, true, ports), 1);
  // The port is given 0 for g_Replay1 and 1 for g_Replay2.
  EXPECT_EQ(requests, (std::vector<int>{0, 1}));
  EXPECT_EQ(sounds, (std::vector<int>{1, 1}));
  // Still held: asked again, with no edge detection.
  EXPECT_EQ(keys.Check(false, true, ports), 1);
  f2 = false;
  EXPECT_EQ(keys.Check(false, true, ports), 0);
  EXPECT_EQ(requests.size(), 3u);
}

TEST_F(ReplayHotKeysTest, NothingDuringPlaybackOrWithTheSwitchOff) {
  g_Replay1.Record({1, 0});
  f1 = true;
  // A filled log and a held key would save. Each of the two calls changes one condition only,
  // first playback and then the switch, so each is shown to be enough to stop it.
  EXPECT_EQ(keys.Check(true, true, ports), 0);
  EXPECT_EQ(keys.Check(false, false, ports), 0);
  EXPECT_TRUE(sounds.empty() && requests.empty());
}

}  // namespace
