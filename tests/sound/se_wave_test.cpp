// Which WAV files the sound effects accept, and what both logs say about the
// ones they refuse.
#include <gtest/gtest.h>

#include "core/log.h"
#include "sound/se.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace wave_bytes;

// Mono at 8 bits makes a block align of 1; the body is the plain 16 bytes, without a cbSize field.
const std::string kPcm8 = Format(1, 1, 22050, 8);
const std::string kSamples = "\x80\x90\xA0\xB0";

const char* const kNotWave = "a.wav の読み込みに失敗しました…\n不正なファイルです。";
const char* const kUnsupported =
    "a.wav "
    "の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生できます。";
const char* const kNotPcm =
    "a.wav の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。";

// One input file and its expected outcome; the refusals without a message must leave both logs
// untouched.
struct WaveCase {
  const char* name;
  std::string file;
  bool loads;
  const char* message;  // written to both logs, or nullptr for none
};

// fmt18 loads, so a body longer than 16 bytes is no ground for refusal by itself, while
// extensible40 also has another tag. fmt_cut_short states 16 bytes but holds 10. any_depth_loads
// has 3 data bytes, so Chunk pads it to an even length while the stated size stays 3.
std::vector<WaveCase> WaveCases() {
  const std::string data = Chunk("data", kSamples);
  return {
      {"fmt16", Riff("WAVE", Chunk("fmt ", kPcm8) + data), true, nullptr},
      {"fmt18", Riff("WAVE", Chunk("fmt ", Format(1, 1, 22050, 8, 18)) + data), true, nullptr},
      {"chunk_before_fmt", Riff("WAVE", Chunk("LIST", "abcd") + Chunk("fmt ", kPcm8) + data), true, nullptr},
      {"stereo16", Wave(2, 44100, 16, kSamples), true, nullptr},
      {"any_depth_loads", Wave(1, 8000, 24, "\1\2\3"), true, nullptr},
      {"extensible40", Riff("WAVE", Chunk("fmt ", Format(0xFFFE, 2, 44100, 16, 40)) + data), false, kUnsupported},
      {"adpcm", Riff("WAVE", Chunk("fmt ", Format(2, 1, 22050, 4)) + data), false, kNotPcm},
      {"form_avi", Riff("AVI ", Chunk("fmt ", kPcm8) + data), false, kNotWave},
      {"not_riff", "plain text, not a sound", false, kNotWave},
      {"empty", std::string(), false, kNotWave},
      {"fmt_cut_short", Riff("WAVE", "fmt " + Le(16, 4) + kPcm8.substr(0, 10)), false, kUnsupported},
      {"no_fmt", Riff("WAVE", data), false, nullptr},
      {"no_data", Riff("WAVE", Chunk("fmt ", kPcm8)), false, nullptr},
      {"empty_data", Riff("WAVE", Chunk("fmt ", kPcm8) + Chunk("data", "")), false, nullptr},
      // The data search starts after "fmt ", as the chunk reader leaves it.
      {"data_before_fmt", Riff("WAVE", data + Chunk("fmt ", kPcm8)), false, nullptr},
  };
}

class WaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    ErrorLogInit(1, "EC_Game.txt");
  }
  // Runs before m_folder is destroyed, so the log is reinitialised while its folder still exists.
  void TearDown() override { ErrorLogInit(0, "EC_Game.txt"); }
  std::string Report() const { return ReadText(m_folder.File("Report_Game.txt")); }
  // The error log may not exist before the first message; an empty string then gives the
  // comparison a starting length of 0.
  std::string ErrorLog() const {
    return Exists(m_folder.File("EC_Game.txt")) ? ReadText(m_folder.File("EC_Game.txt")) : "";
  }

  ScopedGameFolder m_folder;
};

TEST_F(WaveFileTest, AcceptsPcmAndRefusesTheRestWithTheirTexts) {
  // Every case reuses the name a.wav because the expected messages begin with it.
  for (const WaveCase& c : WaveCases()) {
    SCOPED_TRACE(c.name);
    WriteText(m_folder.File("a.wav"), c.file);
    // Both logs keep growing across the cases. Their text before the load marks where this case's
    // own lines begin, so a message from an earlier case cannot satisfy the check.
    const std::string reportBefore = Report();
    const std::string errorsBefore = ErrorLog();
    WAVEDATA wave;
    EXPECT_EQ(LoadWaveFile("a.wav", wave), c.loads);
    const std::string reportAdded = Report().substr(reportBefore.size());
    const std::string errorsAdded = ErrorLog().substr(errorsBefore.size());
    if (c.message) {
      EXPECT_NE(reportAdded.find(c.message), std::string::npos) << reportAdded;
      EXPECT_NE(errorsAdded.find(c.message), std::string::npos) << errorsAdded;
    } else {
      EXPECT_EQ(reportAdded, "");
      EXPECT_EQ(errorsAdded, "");
    }
  }
}

TEST_F(WaveFileTest, MissingFileFailsSilently) {
  WAVEDATA wave;
  EXPECT_FALSE(LoadWaveFile("none.wav", wave));
  EXPECT_EQ(Report(), "");
}

TEST_F(WaveFileTest, KeepsTheFormatRecordAndTheDataAsStored) {
  // Two channels of 16 bits give a block align of 2 * 16 / 8 = 4 and 11025 * 4 = 44100 bytes a
  // second. Size 18 adds two zero bytes, read as cbSize 0.
  WriteText(m_folder.File("a.wav"), Riff("WAVE", Chunk("fmt ", Format(1, 2, 11025, 16, 18)) + Chunk("data", kSamples)));
  WAVEDATA wave;
  ASSERT_TRUE(LoadWaveFile("a.wav", wave));
  EXPECT_EQ(wave.wfx.wFormatTag, 1);
  EXPECT_EQ(wave.wfx.nChannels, 2);
  EXPECT_EQ(wave.wfx.nSamplesPerSec, 11025u);
  EXPECT_EQ(wave.wfx.nAvgBytesPerSec, 11025u * 4);
  EXPECT_EQ(wave.wfx.nBlockAlign, 4);
  EXPECT_EQ(wave.wfx.wBitsPerSample, 16);
  EXPECT_EQ(wave.wfx.cbSize, 0);
  EXPECT_EQ(wave.dwSize, 4u);
  EXPECT_EQ(std::string(wave.vecData.begin(), wave.vecData.end()), kSamples);
  FreeWaveData(wave);
  EXPECT_TRUE(wave.vecData.empty());
}

// Chunk would write the true length, so the data header is put together by hand: it states 8 bytes
// and 2 follow.
TEST_F(WaveFileTest, ShortDataChunkKeepsItsStatedSizeAndOnlyTheFilesBytes) {
  // The stated size is what the buffer gets (its missing tail reads as zero);
  // the bytes kept are those the file has.
  WriteText(m_folder.File("a.wav"), Riff("WAVE", Chunk("fmt ", kPcm8) + "data" + Le(8, 4) + "\x81\x82"));
  WAVEDATA wave;
  ASSERT_TRUE(LoadWaveFile("a.wav", wave));
  EXPECT_EQ(wave.dwSize, 8u);
  EXPECT_EQ(wave.vecData, (std::vector<std::uint8_t>{0x81, 0x82}));
}

}  // namespace
