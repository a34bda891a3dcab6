// The sound slots over a recording DirectSound: start-up, creation, play
// order, volumes, the cursor sound and the release order.
#include <gtest/gtest.h>

#include "core/log.h"
#include "sound/se.h"
#include "tests/sound/fake_dsound.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kSecondaryFlags = 0x100E2;

// Runs the slots against a fake DirectSound that writes each call as a line of text, so tests
// compare the exact calls and their order. Buffers are named b0, b1 and so on in order of
// creation, counted across all slots.
class SeSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    ErrorLogInit(1, "EC_Game.txt");
    WriteText(m_folder.File("a.wav"), wave_bytes::Wave(1, 22050, 8, "\x80\x90\xA0\xB0"));
    // The length is given because the data holds zero bytes, which would otherwise end the string
    // at the first one.
    WriteText(m_folder.File("b.wav"), wave_bytes::Wave(2, 44100, 16, std::string("\1\0\2\0\3\0\4\0", 8)));
    InstallFakeDirectSound();
  }
  // The release calls go to the fake's objects, so it must come before the fake is removed.
  void TearDown() override {
    ReleaseDirectSound();
    RemoveFakeDirectSound();
    ErrorLogInit(0, "EC_Game.txt");
  }
  // DS_Init, then the slots of these sources; the log starts empty after it.
  void Start(std::vector<cSeSource> sources, int volume) {
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    m_sources = std::move(sources);
    // Release and the options volume reach the created slots without being handed them, so m_slots
    // must not be resized while they exist.
    m_slots.assign(m_sources.size(), cSoundSlot());
    FakeDs().lines.clear();
    EXPECT_EQ(CreateSeSlots(m_slots, m_sources, volume), 1);
  }
  // Returns the lines and leaves the log empty, so each check covers only the calls since the last
  // one.
  Lines TakeLines() { return std::exchange(FakeDs().lines, {}); }
  std::string ErrorLog() const { return ReadText(m_folder.File("EC_Game.txt")); }
  std::string Report() const { return ReadText(m_folder.File("Report_Game.txt")); }

  ScopedGameFolder m_folder;
  std::vector<cSeSource> m_sources;
  std::vector<cSoundSlot> m_slots;
};

cSeSource Source(const std::string& file, int copies) { return {file, copies, 0, 1}; }

TEST_F(SeSlotsTest, InitMakesThePriorityDeviceAndAn8BitMonoPrimary) {
  ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
  EXPECT_EQ(TakeLines(), (Lines{"DirectSoundCreate", "device SetCooperativeLevel 2", "device CreateSoundBuffer 193 0",
                                "primary SetFormat"}));
  const WAVEFORMATEX& f = FakeDs().primaryFormat;
  EXPECT_EQ(f.wFormatTag, 1);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.wBitsPerSample, 8);
  // One channel of 8 bits is one byte a frame, so the bytes per second equal the sample rate.
  EXPECT_EQ(f.nBlockAlign, 1);
  EXPECT_EQ(f.nAvgBytesPerSec, 22050u);
}

TEST_F(SeSlotsTest, InitFailuresWriteTheirLine) {
  const struct {
    const char* failAt;
    const char* line;
  } cases[] = {{"create", "DIRECTSOUNDCREATE_ERR!"},
               {"cooperate", "SETCOOPERATIVELEVEL_ERR!"},
               {"primary", "CREATESOUNDBUFFER_ERR!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failAt);
    // Each case starts again without a device and with a fresh fake, so an earlier case cannot
    // affect this start. The error log does carry on, but each case looks for a different line.
    ReleaseDirectSound();
    InstallFakeDirectSound();
    FakeDs().failAt = c.failAt;
    EXPECT_FALSE(DS_Init(nullptr, 22050, 8, 1));
    EXPECT_NE(ErrorLog().find(c.line), std::string::npos);
  }
}

TEST_F(SeSlotsTest, SlotsGetTheirBuffersAndTheOverridingVolumeOnEveryCopy) {
  Start({Source("a.wav", 3), Source("b.wav", 1)}, -500);
  // 65762 is 0x100E2, and the number after it is the size of the sample data: 4 bytes for a.wav
  // and 8 for b.wav. Three copies need only one CreateSoundBuffer, since b1 and b2 are duplicates
  // of b0, but each copy has a volume of its own to set.
  EXPECT_EQ(TakeLines(), (Lines{"device CreateSoundBuffer 65762 4", "b0 SetVolume -500", "b1 SetVolume -500",
                                "b2 SetVolume -500", "device CreateSoundBuffer 65762 8", "b3 SetVolume -500"}));
  EXPECT_EQ(m_slots[0].nCopies, 3);
  EXPECT_EQ(m_slots[0].strName, "a.wav");
  EXPECT_EQ(GetSeVolume(m_slots[0], 2), -500);
  EXPECT_EQ(CreateSeSlots(m_slots, m_sources, -500), 1);
  EXPECT_EQ(TakeLines(), Lines{}) << "a second pass over created slots changes nothing";
}

TEST_F(SeSlotsTest, FullVolumeSetsNoVolumeAndTheSourcesOwnAppliesOtherwise) {
  std::vector<cSeSource> sources = {Source("a.wav", 1), Source("b.wav", 1)};
  sources[1].nVolume = -800;
  // The table's last entry is 0, which overrides nothing, so b.wav's own -800 applies. a.wav is at
  // full volume already and gets no call.
  Start(sources, kSeVolumeTable[10]);
  EXPECT_EQ(TakeLines(),
            (Lines{"device CreateSoundBuffer 65762 4", "device CreateSoundBuffer 65762 8", "b1 SetVolume -800"}));
}

TEST_F(SeSlotsTest, FilesThatDoNotLoadLeaveTheirSlotSilent) {
  // Start still expects success here: a file that does not load does not fail the whole pass, and
  // the slots after it are created.
  Start({Source("missing.wav", 1), Source("a.wav", 1)}, 0);
  const char* line = "missing.wav の読み込みに失敗しました！";
  EXPECT_NE(Report().find(line), std::string::npos);
  EXPECT_NE(ErrorLog().find(line), std::string::npos);
  TakeLines();
  // A slot without a buffer must take a play and make no call.
  PlaySe(m_slots[0], 0);
  EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(SeSlotsTest, RefusedBufferWritesItsLineToTheErrorLogOnly) {
  // Set before Start, yet the start-up passes, because only the secondary buffers are refused.
  FakeDs().failAt = "secondary";
  Start({Source("a.wav", 1)}, 0);
  EXPECT_NE(ErrorLog().find("a.wav生成失敗！"), std::string::npos);
  EXPECT_EQ(Report().find("生成失敗"), std::string::npos);
}

TEST_F(SeSlotsTest, PlaysRestartTheOneCopyOrRoundRobinOverSeveral) {
  Start({Source("a.wav", 3), Source("b.wav", 1)}, 0);
  TakeLines();
  // A play is three calls: stop, back to the beginning, play. Without the stop and rewind, a copy
  // still sounding would not start over.
  auto play = [](const std::string& b) { return Lines{b + " Stop", b + " SetCurrentPosition 0", b + " Play 0"}; };
  auto plays = [&](std::initializer_list<const char*> buffers) {
    Lines all;
    for (const char* b : buffers) {
      const Lines one = play(b);
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  };
  // Four plays over three copies, so the fourth comes round to b0 again and cuts its first play
  // short if that still sounds.
  for (int i = 0; i < 4; ++i) PlaySe(m_slots[0], 0);
  EXPECT_EQ(TakeLines(), plays({"b0", "b1", "b2", "b0"}));
  for (int i = 0; i < 3; ++i) PlaySe(m_slots[1], 0);
  EXPECT_EQ(TakeLines(), plays({"b3", "b3", "b3"}));
}

TEST_F(SeSlotsTest, SlotThatFailedPartWayStillPlaysItsFirstBuffer) {
  // Its copy count stays 0; the next-copy index must never leave buffer 0.
  FakeDs().failAt = "duplicate";
  // b0 is made before the duplicates are tried, so the failure leaves a slot with one usable
  // buffer.
  Start({Source("a.wav", 3)}, 0);
  EXPECT_NE(ErrorLog().find("a.wavのメモリ共用バッファの生成失敗！"), std::string::npos);
  EXPECT_EQ(m_slots[0].nCopies, 0);
  TakeLines();
  PlaySe(m_slots[0], 0);
  PlaySe(m_slots[0], 0);
  EXPECT_EQ(TakeLines(), (Lines{"b0 Stop", "b0 SetCurrentPosition 0", "b0 Play 0", "b0 Stop", "b0 SetCurrentPosition 0",
                                "b0 Play 0"}));
}

TEST_F(SeSlotsTest, VolumeIsClampedToSilenceAndFull) {
  Start({Source("a.wav", 1)}, 0);
  const struct {
    int start, volume;
    bool relative;
    int set;
  } cases[] = {{0, -20000, false, -10000},
               {0, 500, false, 0},
               {-9900, -300, true, -10000},
               {-500, 200, true, -300},
               {-300, 900, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.volume << " " << c.relative);
    // Sets the starting volume as an absolute value, for the relative cases to add to: -9900 - 300
    // = -10200 is held at -10000, -500 + 200 gives -300, and -300 + 900 = 600 is held at 0.
    SetSeVolume(m_slots[0], 0, c.start, false);
    EXPECT_EQ(SetSeVolume(m_slots[0], 0, c.volume, c.relative), c.set);
    EXPECT_EQ(GetSeVolume(m_slots[0], 0), c.set);
  }
  // The slot has one copy, index 0. An index past it changes nothing and gives 0, which is also
  // the value of full volume.
  EXPECT_EQ(SetSeVolume(m_slots[0], 1, -100, false), 0) << "no such copy";
}

TEST_F(SeSlotsTest, OptionsVolumeReachesEveryCopyOfEverySlot) {
  Start({Source("a.wav", 2), Source("b.wav", 1)}, 0);
  TakeLines();
  // Level 3 is -1300 in the table.
  SetAllSeVolumes(SeVolumeOfLevel(3));
  EXPECT_EQ(TakeLines(), (Lines{"b0 SetVolume -1300", "b1 SetVolume -1300", "b2 SetVolume -1300"}));
}

// The axes argument is a mask that limits which keys can sound: key 2 sounds with axes 1 but not
// with axes 2. Keys 1 and 4 together give two plays when both axes are allowed and one when only
// one is. Key 16 gives none even with both.
TEST_F(SeSlotsTest, CursorSoundFiresOncePerMovedAxis) {
  Start({Source("a.wav", 1)}, 0);
  const struct {
    int keys, axes, plays;
  } cases[] = {{1 | 4, 3, 2}, {1 | 4, 2, 1}, {2, 2, 0}, {2, 1, 1}, {8, 3, 1}, {16, 3, 0}, {0, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys " << c.keys << " axes " << c.axes);
    TakeLines();
    PlayCursorSe(c.keys, c.axes, 0);
    // Each play leaves three lines in the log.
    EXPECT_EQ(TakeLines().size(), 3u * c.plays);
  }
}

// Duplicates go before the buffer they were made from, and the device goes last because everything
// else was created through it.
TEST_F(SeSlotsTest, ReleaseGoesDuplicatesFirstThenSlotsInOrderThenPrimaryAndDevice) {
  Start({Source("a.wav", 3), Source("b.wav", 1)}, 0);
  TakeLines();
  ReleaseDirectSound();
  EXPECT_EQ(TakeLines(),
            (Lines{"b1 Release", "b2 Release", "b0 Release", "b3 Release", "primary Release", "device Release"}));
  EXPECT_FALSE(m_slots[0].bCreated);
  // A second release finds no device and makes no calls, so releasing twice is harmless; TearDown
  // relies on this after tests that have released already.
  ReleaseDirectSound();
  EXPECT_EQ(TakeLines(), Lines{}) << "no device: nothing to release";
}

// DS_Init is not called here. Creation still reports success, so a caller must look at bCreated or
// the buffer pointer to learn whether anything was made.
TEST_F(SeSlotsTest, WithoutADeviceEveryOperationDoesNothingAndSucceeds) {
  cSoundSlot slot;
  EXPECT_TRUE(CreateSeSlot(slot, "a.wav", 1, -500));
  EXPECT_FALSE(slot.bCreated);
  IDirectSoundBuffer* buffer = nullptr;
  EXPECT_TRUE(CreateSeBuffer(buffer, "a.wav"));
  EXPECT_EQ(buffer, nullptr);
  PlaySe(slot, 0);
  EXPECT_EQ(SetSeVolume(slot, 0, -500, false), 0);
  EXPECT_EQ(GetSeVolume(slot, 0), 0);
  EXPECT_EQ(FakeDs().lines, Lines{});
}

TEST(SeVolumeTable, LevelsMapToTheirAttenuation) {
  const int expected[] = {-10000, -3000, -2000, -1300, -800, -500, -300, -150, -80, -30, 0};
  for (int level = 0; level <= 10; ++level) EXPECT_EQ(SeVolumeOfLevel(level), expected[level]) << level;
  // Levels outside 0 to 10 take the value of the nearest end.
  EXPECT_EQ(SeVolumeOfLevel(-1), -10000);
  EXPECT_EQ(SeVolumeOfLevel(11), 0);
}

}  // namespace
