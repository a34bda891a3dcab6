// Media files made to break the readers: a WAV whose data chunk states far
// more than the file holds, a MIDI header counting tracks the file has no
// room for, a merge of many tracks, and a tempo event of the wrong length
// in the song the player streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/midi/midi_synth.h"
#include "sound/midi_stream.h"
#include "sound/se.h"
#include "tests/sound/midi_recorder.h"
#include "tests/sound/midi_smf_fixture.h"
#include "tests/sound/wave_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(BrokenWaveFile, AHugeStatedDataChunkKeepsItsSizeButOnlyTheBytesTheFileHas) {
  using namespace wave_bytes;
  ScopedGameFolder folder;
  // This is 209,715,200 bytes stated, against four bytes of samples that follow.
  const std::uint32_t stated = 200u << 20;
  const std::string samples = "\x81\x82\x83\x84";
  const std::string format = Chunk("fmt ", Format(1, 1, 22050, 8));
  // The data chunk's header is spelled out by hand so that its size field can say `stated`
  // whatever the length of `samples`.
  WriteText(folder.File("a.wav"), Riff("WAVE", format + "data" + Le(stated, 4) + samples));
  WAVEDATA wave;
  ASSERT_TRUE(LoadWaveFile("a.wav", wave));
  EXPECT_EQ(wave.dwSize, stated) << "the stated size is kept; the buffer is made of the bytes held";
  EXPECT_EQ(wave.vecData, (std::vector<std::uint8_t>{0x81, 0x82, 0x83, 0x84}));
}

TEST(BrokenMidiFile, ATrackCountTheFileCannotHoldMakesNoTrackLists) {
  // 65535 tracks stated, room for none: refused before a list is made.
  Bytes file = Smf(1, 96, {});
  // Bytes 10 and 11 hold the header's track count, high byte first, after the 4-byte tag, the
  // 4-byte length and the 2-byte format.
  file[10] = 0xFF;
  file[11] = 0xFF;
  cMidiFile::TRACKS tracks;
  std::size_t count = 0;
  EXPECT_FALSE(cMidiFile::ParseTracks(file, tracks, count));
  EXPECT_TRUE(tracks.empty());
  EXPECT_TRUE(cMidiFile::Check("a.mid", file).empty());
}

TEST(BrokenMidiFile, MergedTracksComeInTimeOrderAnEarlierTrackFirstAtOneTime) {
  auto event = [](DWORD time, BYTE status) { return cMidiFile::EVENT{time, status, nullptr, 0}; };
  // Four tracks meet at time 10. The first has two events there, which must keep their own order,
  // and the empty track must not upset the merge.
  const cMidiFile::TRACKS tracks = {
      {event(0, 0x90), event(10, 0x80), event(10, 0x91)},
      {},
      {event(0, 0xC0), event(5, 0xB0), event(10, 0xE0), event(30, 0xFF)},
      {event(10, 0x92)},
  };
  std::vector<std::pair<DWORD, BYTE>> merged;
  // 8 is the exact number of events in the four tracks (3 + 0 + 4 + 1), so nothing is cut off
  // here.
  for (const cMidiFile::EVENT& e : cMidiFile::MergeTracks(tracks, 8)) merged.emplace_back(e.dwTime, e.bStatus);
  const std::vector<std::pair<DWORD, BYTE>> expected = {{0, 0x90},  {0, 0xC0},  {5, 0xB0},  {10, 0x80},
                                                        {10, 0x91}, {10, 0xE0}, {10, 0x92}, {30, 0xFF}};
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(cMidiFile::MergeTracks(tracks, 3).size(), 3u) << "no more than the count asked for";
}

// Lays the words out low byte first, as the stream buffer holds them: 0x00643C90 becomes 90 3C 64
// 00. A short event takes three words: delta time, stream id, event.
Bytes Records(std::initializer_list<std::vector<DWORD>> records) {
  Bytes out;
  for (const std::vector<DWORD>& words : records)
    for (DWORD word : words)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  return out;
}

class BrokenMidiSong : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no song is opened without a
  // configured recorder.
  void SetUp() override { ASSERT_TRUE(recorder.Configured()); }

  // Writes the track as a one-track song, opens it and returns the recorded part of its first
  // buffer. The bytes are copied out because `song` ends with this call.
  Bytes FirstBuffer(const Bytes& track) {
    const Bytes file = Smf(0, 96, {track});
    WriteText(folder.File("song.mid"), std::string(file.begin(), file.end()));
    cMidiStream song("song.mid");
    EXPECT_NE(song.Stream(), nullptr);
    const MIDIHDR& header = song.Header(0);
    return Bytes(header.lpData, header.lpData + header.dwBytesRecorded);
  }

  ScopedGameFolder folder;
  ScopedMidiRecorder recorder{48000};
};

TEST_F(BrokenMidiSong, ATempoOfAnotherLengthThanThreeIsSkippedAndThePlayerStaysInStep) {
  // The low bytes FF 2F 00 are the end-of-track event, and 0x40 on top is the callback flag.
  constexpr DWORD kEnd = 0x40002FFF;
  struct Case {
    const char* what;
    Bytes tempo;
  };
  const Case cases[] = {
      {"no value: its bytes used to be read from the events after it", {0x00, 0xFF, 0x51, 0x00}},
      {"one byte", {0x00, 0xFF, 0x51, 0x01, 0x07}},
      {"five bytes", {0x00, 0xFF, 0x51, 0x05, 0x07, 0xA1, 0x20, 0x01, 0x02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The note follows 0x10 ticks after the tempo. A reader that skips too few or too many bytes
    // would take its delta or status from the wrong place.
    const Bytes track = Concat({c.tempo, {0x10, 0x90, 0x3C, 0x64}, {0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(FirstBuffer(track), Records({{0x10, 0, 0x00643C90}, {0, 0, kEnd}}));
  }
  // A tempo of three bytes, even with a long-form length, still sets the tempo.
  const Bytes longForm = {0x00, 0xFF, 0x51, 0x80, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  // The length 80 03 is a variable-length 3. The value 07 A1 20, 500000 microseconds per quarter
  // note, goes under the tempo event type 0x01.
  EXPECT_EQ(FirstBuffer(longForm), Records({{0, 0, 0x0107A120}, {0, 0, kEnd}}));
}

}  // namespace
