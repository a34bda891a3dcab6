// The Standard MIDI File loader: quantities, the merge of tracks into one
// format-0 image, and the refusal of files it cannot read.
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "sound/midi_file.h"
#include "tests/sound/midi_smf_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(MidiVarLenTest, WritesTheShortestQuantityAndReadsItBack) {
  struct Case {
    DWORD value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(WriteVarLen(out, c.value), static_cast<int>(c.bytes.size())) << c.value;
    EXPECT_EQ(out, c.bytes) << c.value;
    DWORD read = 0xDEAD;
    EXPECT_EQ(ReadVarLen(out.data(), read), static_cast<int>(c.bytes.size())) << c.value;
    EXPECT_EQ(read, c.value);
  }
  Bytes none;
  EXPECT_EQ(WriteVarLen(none, 0x10000000), 0) << "a value of 29 bits or more writes nothing";
  EXPECT_TRUE(none.empty());
  const Bytes overLong = {0x81, 0x80, 0x80, 0x80, 0x00};
  DWORD value = 0;
  EXPECT_EQ(ReadVarLen(overLong.data(), value), 0) << "a fourth byte that continues is over-long";
}

TEST(MidiFileConvertTest, FormatOneMergesTracksByTimeInTrackOrder) {
  // Tempo track, then two note tracks with events at equal times; the last
  // note track ends latest, the first at tick 480.
  const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF, 0x2F, 0x00};
  const Bytes notes1 = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  const Bytes notes2 = {0x00, 0xC1, 0x05, 0x00, 0x91, 0x40, 0x50, 0x87, 0x40, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  const Bytes image = cMidiFile::Check("t.mid", Smf(1, 480, {tempo, notes1, notes2}));
  const Bytes events = {
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tick 0: the tempo track first
      0x00, 0x90, 0x3C, 0x64,                    // then track 1
      0x00, 0xC1, 0x05,                          // then track 2
      0x00, 0x91, 0x40, 0x50,                    //
      0x83, 0x60, 0x80, 0x3C, 0x00,              // tick 480
      0x83, 0x60, 0x91, 0x40, 0x00,              // tick 960, running status spelt out
      0x00, 0xFF, 0x2F, 0x00,                    // one end at the latest track end
  };
  EXPECT_EQ(image, Image(480, events));
}

TEST(MidiFileConvertTest, FormatZeroSpellsOutRunningStatusAndKeepsMetaAndSysex) {
  const Bytes track = {
      0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,  // GM on
      0x00, 0x90, 0x3C, 0x64, 0x10, 0x3E, 0x64,        // running note-on
      0x20, 0xFF, 0x06, 0x01, 0x41,                    // marker "A"
      0x08, 0x3C, 0x00,                                // running status over the meta event
      0x00, 0xFF, 0x2F, 0x00,
  };
  const Bytes events = {
      0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0x90, 0x3C, 0x64, 0x10, 0x90, 0x3E,
      0x64, 0x20, 0xFF, 0x06, 0x01, 0x41, 0x08, 0x90, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00,
  };
  EXPECT_EQ(cMidiFile::Check("t.mid", Smf(0, 96, {track})), Image(96, events));
}

TEST(MidiFileConvertTest, SourceEndsOfTrackAreReplacedByTheOneFinalEnd) {
  // Track 1 ends at 100 with nothing after its last event at 10; track 2 ends at 50.
  const Bytes t1 = {0x0A, 0x90, 0x3C, 0x64, 0x5A, 0xFF, 0x2F, 0x00};
  const Bytes t2 = {0x32, 0xFF, 0x2F, 0x00};
  const Bytes events = {0x0A, 0x90, 0x3C, 0x64, 0x5A, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(cMidiFile::Check("t.mid", Smf(1, 96, {t1, t2})), Image(96, events));
}

class MidiFileRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ReportOpen("Report_Game.txt"), 1); }
  std::string Log() const { return ReadText(folder.File("Report_Game.txt")); }
  ScopedGameFolder folder;
};

TEST_F(MidiFileRefusalTest, HeaderChecksGiveTheirTexts) {
  const Bytes eot = {0x00, 0xFF, 0x2F, 0x00};
  Bytes badTag = Smf(0, 96, {eot});
  badTag[3] = 'x';
  Bytes length7 = Smf(0, 96, {eot});
  length7[7] = 7;
  Bytes noTrackTag = Smf(0, 96, {eot});
  noTrackTag[15] = 'x';
  struct Case {
    Bytes file;
    std::string text;
  };
  const Case cases[] = {
      {badTag, "Midi a.mid Init 標準MIDIでない(4)\n"},
      {length7, "Midi a.mid Init 標準MIDIでない(6)\n"},
      {Smf(2, 96, {eot}), "Midi a.mid Init 対応フォーマットが2でない\n"},
      {Smf(3, 96, {eot}), "Midi a.mid Init 対応フォーマットが0または1でない\n"},
      {noTrackTag, "Midi a.mid Init 標準MIDIでない(4)\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    EXPECT_TRUE(cMidiFile::Check("a.mid", c.file).empty());
    EXPECT_EQ(Log(), c.text);
  }
}

TEST_F(MidiFileRefusalTest, BrokenTracksAreRefusedWithoutReadingPastTheirChunk) {
  // Each track is cut or malformed; none may be read beyond its bytes.
  const Bytes cases[] = {
      {0x00, 0x90, 0x3C, 0x64},                                      // no end of track
      {0x00, 0x90, 0x3C},                                            // an event cut short
      {0x81, 0x80},                                                  // a delta cut short
      {0x81, 0x80, 0x80, 0x80, 0x00},                                // an over-long delta
      {0x00, 0xFF, 0x01, 0x10, 0x41},                                // meta data longer than the track
      {0x00, 0xF0, 0x83},                                            // sysex length cut short
      {0x00, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00},                    // a data byte before any status
      {0x00, 0xF1, 0x10, 0x20, 0x00, 0xFF, 0x2F, 0x00},              // a status no file holds
      {0x00, 0xFF, 0x01, 0x00, 0x00, 0x41, 0x00, 0xFF, 0x2F, 0x00},  // running status after meta only
  };
  for (const Bytes& track : cases) {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    // The file ends with the track, so a reader that ignored the chunk would run off the block.
    EXPECT_TRUE(cMidiFile::Check("b.mid", Smf(0, 96, {track})).empty());
    EXPECT_EQ(Log(), "Midi b.mid Init 標準MIDIでない(4)\n");
  }
}

TEST_F(MidiFileRefusalTest, TrackCountAndLaterTrackTagsAreChecked) {
  const Bytes eot = {0x00, 0xFF, 0x2F, 0x00};
  Bytes noTracks = Smf(1, 96, {});
  Bytes badSecond = Smf(1, 96, {eot, eot});
  badSecond[14 + 8 + 4] = 'X';
  Bytes shortChunk = Smf(1, 96, {eot, eot});
  shortChunk.resize(shortChunk.size() - 6);
  for (const Bytes& file : {noTracks, badSecond, shortChunk}) {
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
    EXPECT_TRUE(cMidiFile::Check("c.mid", file).empty());
    EXPECT_EQ(Log(), "Midi c.mid Init 標準MIDIでない(4)\n");
  }
}

TEST_F(MidiFileRefusalTest, LoadReadsTheFileOrSaysItCannotOpenIt) {
  const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  const Bytes file = Smf(0, 96, {track});
  WriteText(folder.File("song.mid"), std::string(file.begin(), file.end()));
  const cMidiFile song("song.mid");
  EXPECT_EQ(song.Image(), Image(96, track));
  EXPECT_EQ(Log(), "");
  const cMidiFile missing("none.mid");
  EXPECT_FALSE(missing.HasImage());
  EXPECT_EQ(Log(), "Midi none.mid Create ファイルが開けません\n");
}

}  // namespace
