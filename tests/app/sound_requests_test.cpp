// Sound requests through the main window: WM_PLAYSE plays the slot on the
// main thread (a bad slot is reported, closes the game and plays slot 0), and
// the world's sound service sends the requests the window serves.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core/log.h"
#include "core/process.h"
#include "platform/win/message_queue.h"
#include "sound/se.h"
#include "sound/sound_service.h"
#include "tests/sound/fake_dsound.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/temp_folder.h"
#include "world/services.h"

namespace {

using Lines = std::vector<std::string>;

// One play leaves these three calls in this order: the buffer is stopped and rewound before it
// starts, so a sound still running begins again from its start.
Lines Played(const std::string& buffer) {
  return {buffer + " Stop", buffer + " SetCurrentPosition 0", buffer + " Play 0"};
}

// The real window handler and sound slots run against a fake DirectSound that writes down each
// buffer call as a line. A test sends a request and compares the lines it caused.
class SoundRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    ErrorLogInit(1, "EC_Game.txt");
    m_window = CreateWindowHandle(MainWindowProc, nullptr);
    g_MainWindow.Attach(m_window);
    g_hWnd = m_window;
    WriteText(m_folder.File("a.wav"), wave_bytes::Wave(1, 22050, 8, "\x90\xA0"));
    // The fake has to be in place before DS_Init, which would otherwise open the machine's own
    // sound device.
    InstallFakeDirectSound();
    ASSERT_TRUE(DS_Init(m_window, 22050, 8, 1));
    // 17 system slots and database sound 1; slot i gets buffer "b<i>".
    g_SeSources.assign(18, cSeSource{"a.wav", 1, 0, 1});
    g_SoundSlots.assign(18, cSoundSlot());
    CreateSeSlots(g_SoundSlots, g_SeSources, 0);
    // Drops whatever was logged while the slots were set up, so a test sees only the calls it
    // causes itself.
    FakeDs().lines.clear();
  }
  // DirectSound is released while the fake is still installed, since the objects being released
  // belong to it. The slots and sources are globals and are emptied for the tests that follow.
  void TearDown() override {
    ReleaseDirectSound();
    RemoveFakeDirectSound();
    g_SoundSlots.clear();
    g_SeSources.clear();
    if (IsWindow(m_window)) DestroyWindow(m_window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_hWnd = nullptr;
    ErrorLogInit(0, "EC_Game.txt");
  }
  // Returns the lines and empties the log in one step, so each check covers only the calls made
  // since the previous one.
  Lines TakeLines() { return std::exchange(FakeDs().lines, {}); }
  bool ClosePosted() {
    MSG msg;
    return PeekMessageA(&msg, m_window, WM_CLOSE, WM_CLOSE, PM_REMOVE);
  }

  ScopedGameFolder m_folder;
  HWND m_window = nullptr;
};

TEST_F(SoundRequestsTest, PlaySeRequestPlaysThatSlot) {
  EXPECT_EQ(SendMessageA(m_window, WM_PLAYSE, 5, 0), 0);
  EXPECT_EQ(TakeLines(), Played("b5"));
  EXPECT_FALSE(ClosePosted());
}

TEST_F(SoundRequestsTest, SlotOutsideTheTableIsReportedClosesAndPlaysSlotZero) {
  // The message parameter is unsigned, so -1 travels as its largest value; the report below shows
  // it as -1 again. The request still makes a sound, from slot 0.
  SendMessageA(m_window, WM_PLAYSE, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(TakeLines(), Played("b0"));
  EXPECT_TRUE(ClosePosted());
  // 18 is the size of the slot table built in SetUp. The line is searched for, not compared whole,
  // as the logs may hold other text around it.
  const char* line = "err V[-1] ( 18 , 284 )";
  EXPECT_NE(ReadText(m_folder.File("EC_Game.txt")).find(line), std::string::npos);
  EXPECT_NE(ReadText(m_folder.File("Report_Game.txt")).find(line), std::string::npos);
}

TEST_F(SoundRequestsTest, WorldSoundServiceNumbersSystemAndDatabaseSounds) {
  cSoundService<ISound> service;
  ISound& sound = service;
  sound.PlaySystemSound(7);
  EXPECT_EQ(TakeLines(), Played("b7"));
  // 1 + 16 = 17, the last of the 18 slots.
  sound.PlayDatabaseSound(1);
  EXPECT_EQ(TakeLines(), Played("b17")) << "database sound n is slot n + 16";
  sound.PlayDatabaseSound(0);
  // Only the low 16 bits count, and those of 0x10000 are 0. Both calls are therefore the number 0
  // and reach no buffer.
  sound.PlayDatabaseSound(0x10000);
  EXPECT_EQ(TakeLines(), Lines{}) << "0 (as a 16-bit number) is no sound";
}

TEST_F(SoundRequestsTest, WorldMusicRequestStoresTheLoopAndSetsTheStageMusic) {
  cSoundService<ISound> service;
  g_bStageBgmLoop = 0;
  g_nStageBgm = 0;
  // The first argument is the music and the second the loop switch. Both globals were set to 0
  // above, so the 1 and the 3 can come only from this call.
  static_cast<ISound&>(service).PlayDatabaseBgm(3, 1);
  EXPECT_EQ(g_bStageBgmLoop.load(), 1);
  EXPECT_EQ(g_nStageBgm.load(), 3);
  PlayDatabaseBgm(0, 0);
  EXPECT_EQ(g_bStageBgmLoop.load(), 0);
  EXPECT_EQ(g_nStageBgm.load(), 0);
}

}  // namespace
