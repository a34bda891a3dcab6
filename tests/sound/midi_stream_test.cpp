// The MIDI stream player: the records of each buffer, the callback protocol
// with its refill, the loop at the end marker, pause and restart, and the
// owner's stop and delete against the callback thread.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/midi/midi_synth.h"
#include "sound/midi_stream.h"
#include "tests/sound/midi_recorder.h"
#include "tests/sound/midi_smf_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

// Writes each word low byte first, as the stream buffers hold them. A short event is three words
// (delta, stream id, event), so one takes 12 bytes.
Bytes Records(std::initializer_list<std::vector<DWORD>> records) {
  Bytes out;
  for (const std::vector<DWORD>& words : records)
    for (DWORD word : words)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  return out;
}

// Takes only the bytes filled in, dwBytesRecorded, and not the whole capacity in dwBufferLength.
Bytes Recorded(const MIDIHDR& header) { return Bytes(header.lpData, header.lpData + header.dwBytesRecorded); }

// `count` note-ons (key 0..127 in turn) at the same time, as a track's bytes.
Bytes ShortEvents(int count) {
  Bytes out;
  // Each event is four bytes with its own status byte, and the modulo keeps the key a valid 7-bit
  // data byte.
  for (int i = 0; i < count; ++i) out.insert(out.end(), {0x00, 0x90, static_cast<std::uint8_t>(i % 128), 0x40});
  return out;
}

const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};
constexpr DWORD kEnd = 0x40002FFF;  // the end marker's word, callback flag included

// Each test writes a song, lets the player read it, and moves time on by pulling samples itself,
// so event positions are exact. Songs are locals of the tests, so they are gone before the
// recorder and the folder they use.
class MidiStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recorder.Configured());
    ASSERT_EQ(ReportOpen("Report_Game.txt"), 1);
  }

  // Returns a stopped player whose first buffer is already filled and queued; the second one waits
  // for Restart. The recorder is emptied here so that Played() starts with the song's own events.
  std::unique_ptr<cMidiStream> Song(const Bytes& track, int division = 96) {
    const Bytes file = Smf(0, division, {track});
    WriteText(folder.File("song.mid"), std::string(file.begin(), file.end()));
    auto song = std::make_unique<cMidiStream>("song.mid");
    EXPECT_NE(song->Stream(), nullptr);
    recorder.Recorder()->Take();  // the reset of the open
    return song;
  }
  // Moves the stream on by this many stereo frames, hence two floats a frame. The samples are
  // thrown away; the tests look at the recorded events.
  void Pull(const cMidiStream& song, int frames) {
    std::vector<float> out(static_cast<std::size_t>(2 * frames));
    MidiStreamPull(song.Stream(), out.data(), frames);
  }
  // Lets the callback thread handle every callback the stream has sent.
  void Settle(cMidiStream& song) { song.WaitForCallbacks(MidiStreamCallbacksPosted(song.Stream())); }
  // Taking the lines also empties the recorder, so each call gives only what came since the one
  // before.
  Lines Played() { return recorder.Recorder()->Take(); }
  std::string Log() const { return ReadText(folder.File("Report_Game.txt")); }

  ScopedGameFolder folder;
  // Event positions in the expected lines are samples at this rate.
  ScopedMidiRecorder recorder{48000};
};

TEST_F(MidiStreamTest, EachEventBecomesOneRecordAndTheEndMarkerCallsBack) {
  const Bytes track = {
      0x00, 0xC0, 0x05,                          // program change: 2 bytes
      0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7,        // sysex: status and data, no length
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000
      0x00, 0x90, 0x3C, 0x64,                    //
      0x83, 0x60, 0xFF, 0x06, 0x01, 0x41,        // a marker 480 ticks on writes nothing...
      0x81, 0x70, 0x80, 0x3C, 0x00,              // ...and its time goes to the note-off 240 later
      0x00, 0xFF, 0x2F, 0x00,
  };
  auto song = Song(track);
  // The first data byte sits above the status: C0 05 becomes 0x05C0. The sysex word carries the
  // long-event flag and its length of 4, status byte included, with the bytes right after it. The
  // skipped marker's 480 ticks and the note-off's own 240 make 720.
  const Bytes expected =
      Concat({Records({{0, 0, 0x05C0}, {0, 0, 0x80000004}}),
              {0xF0, 0x43, 0x12, 0xF7},
              Records({{0, 0, 0x0107A120}, {0, 0, 0x00643C90}, {720, 0, 0x00003C80}, {0, 0, kEnd}})});
  EXPECT_EQ(Recorded(song->Header(0)), expected);
  EXPECT_EQ(song->Header(0).dwFlags, MHDR_PREPARED | MHDR_INQUEUE);
  EXPECT_EQ(song->Header(0).dwUser, 0u);
  // Room for 2000 short records of 12 bytes, the number the buffer-edge tests are built on.
  EXPECT_EQ(song->Header(0).dwBufferLength, 24000u);
  EXPECT_EQ(song->ReadOffset(), song->Image().size()) << "the whole song fits in the first buffer";
  song->Restart(0);
  EXPECT_EQ(song->Header(1).dwFlags, 0u) << "nothing is left for the second buffer";
  EXPECT_EQ(song->State(), cMidiStream::kPlaying);
  EXPECT_EQ(Log(), "");
}

// 2000 short events fill the first buffer to its last byte, so whatever follows must open the
// second one. In the marker case the 480 ticks read before the edge must still be added to the
// note-off's 240.
TEST_F(MidiStreamTest, AnEventThatDoesNotFitWaitsForTheNextBufferWithItsTime) {
  struct Case {
    const char* what;
    Bytes tail;
    Bytes second;
  };
  const Case cases[] = {
      {"2000 events, then the end", kEndOfTrack, Records({{0, 0, kEnd}})},
      {"a marker's time at the edge",
       Concat({{0x83, 0x60, 0xFF, 0x06, 0x01, 0x41, 0x81, 0x70, 0x80, 0x3C, 0x00}, kEndOfTrack}),
       Records({{720, 0, 0x00003C80}, {0, 0, kEnd}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto song = Song(Concat({ShortEvents(2000), c.tail}));
    const MIDIHDR& first = song->Header(0);
    ASSERT_EQ(first.dwBytesRecorded, 24000u);
    // The event word is the last of a record's three, so it lies 4 bytes before the end. Event
    // 1999 has key 1999 % 128 = 79, or 0x4F.
    DWORD last = 0;
    std::memcpy(&last, first.lpData + 24000 - 4, 4);
    EXPECT_EQ(last, 0x00404F90u | MEVT_F_CALLBACK) << "the last record that fit calls back";
    DWORD before = 0;
    // One record of 12 bytes earlier: key 78, 0x4E, without the callback flag.
    std::memcpy(&before, first.lpData + 24000 - 16, 4);
    EXPECT_EQ(before, 0x00404E90u) << "only the last one";
    song->Restart(0);
    EXPECT_EQ(Recorded(song->Header(1)), c.second);
  }
}

TEST_F(MidiStreamTest, AnEventLargerThanABufferIsSkippedAndItsTimeKept) {
  // The length bytes 0x81 0xBB 0x40 give 1 * 16384 + 59 * 128 + 64 = 24000.
  Bytes sysex = {0x00, 0xF0, 0x81, 0xBB, 0x40};  // 24000 data bytes
  sysex.resize(sysex.size() + 24000, 0x11);
  auto song = Song(Concat({sysex, {0x0A, 0x90, 0x3C, 0x64}, kEndOfTrack}));
  EXPECT_EQ(Recorded(song->Header(0)), Records({{10, 0, 0x00643C90}, {0, 0, kEnd}}));
  // With its status byte the sysex is 24001 bytes, padded to 24004 to end on a whole word; the
  // 12-byte record head makes 24016, more than the 24000 a buffer holds.
  EXPECT_EQ(Log(), "Midi song.mid Out 24016 バイトのイベントを飛ばします\n");
}

TEST_F(MidiStreamTest, TheEndMarkerStopsAndRewindsAndALoopStartsAgain) {
  // 96 ticks a quarter at 120 BPM and 48000 Hz: 250 samples a tick; the end at tick 192.
  const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x60, 0xFF, 0x2F, 0x00};
  struct Case {
    int loop;
    Lines after;
    int state;
  };
  const Case cases[] = {
      {1, {"48001: off", "48001: 643c90", "72001: 3c80"}, cMidiStream::kPlaying},
      {0, {"48001: off"}, cMidiStream::kStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    auto song = Song(track);
    song->Restart(c.loop);
    // Renders samples 0 to 47999, so the end marker at 192 * 250 = 48000 is not reached yet.
    Pull(*song, 48000);
    EXPECT_EQ(Played(), (Lines{"0: 643c90", "24000: 3c80"}));
    Pull(*song, 1);  // the end marker, at sample 48000
    ASSERT_EQ(MidiStreamCallbacksPosted(song->Stream()), 1u);
    Settle(*song);
    EXPECT_EQ(song->ReadOffset(), song->Image().size());
    EXPECT_EQ(song->Header(1).dwFlags, MHDR_PREPARED | MHDR_INQUEUE) << "the rewound song waits queued";
    // The restarted song begins at 48001, which puts its note-off at 48001 + 24000 = 72001.
    // Pulling up to 78001 takes that in but stays short of the second end marker.
    Pull(*song, 30000);
    EXPECT_EQ(Played(), c.after);
    EXPECT_EQ(song->State(), c.state);
  }
}

TEST_F(MidiStreamTest, TempoEventsTimeTheNotesThatFollow) {
  const Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,                          // 250000: 125 samples a tick
                       0x00, 0x90, 0x3C, 0x64, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 1000000 at tick 96
                       0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  auto song = Song(track);
  song->Restart(0);
  // The first 96 ticks take 96 * 125 = 12000 samples and the next 96 take 96 * 500 = 48000, so the
  // note-off falls on sample 60000, one past this pull.
  Pull(*song, 60000);
  EXPECT_EQ(Played(), (Lines{"0: 643c90"}));
  Pull(*song, 1);
  Settle(*song);
  // 96 ticks of 125 samples, then 96 of 500.
  EXPECT_EQ(Played(), (Lines{"60000: 3c80", "60001: off"}));
}

TEST_F(MidiStreamTest, PauseAndRestartFollowTheState) {
  // 4500 events are more than the 4000 two buffers hold. Part of the song stays unread, so a
  // resume that queued a buffer by mistake would move the read offset.
  auto song = Song(Concat({ShortEvents(4500), kEndOfTrack}));
  song->PauseOrStop(1);
  EXPECT_EQ(song->State(), cMidiStream::kStopped) << "a stopped player does not pause";
  song->Restart(0);
  const DWORD queued = song->ReadOffset();
  EXPECT_EQ(song->Header(1).dwFlags, MHDR_PREPARED | MHDR_INQUEUE) << "playing from stopped queues the second buffer";
  song->PauseOrStop(1);
  EXPECT_EQ(song->State(), cMidiStream::kPaused);
  song->Restart(0);
  EXPECT_EQ(song->State(), cMidiStream::kPlaying);
  EXPECT_EQ(song->ReadOffset(), queued) << "resuming queues nothing";
  EXPECT_EQ(Log(), "");
}

// Of the 4500 events the first two buffers take 4000. The first callback refills buffer 0 with the
// remaining 500 and the end marker, 501 records; the second finds nothing left to read. A tempo
// event plays no note, hence 3999 in that case.
TEST_F(MidiStreamTest, EachBufferEndRefillsThatBufferWhileTheOtherPlays) {
  struct Case {
    const char* what;
    Bytes edge;  // the 2000th event, the last of the first buffer
    std::size_t notes;
  };
  const Case cases[] = {
      {"a note", ShortEvents(1), 4000},
      // Its word's low 24 bits are those of the end marker: it must still only refill.
      {"a tempo of 0x002FFF microseconds", {0x00, 0xFF, 0x51, 0x03, 0x00, 0x2F, 0xFF}, 3999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto song = Song(Concat({ShortEvents(1999), c.edge, ShortEvents(2500), kEndOfTrack}));
    song->Restart(0);
    Pull(*song, 1);  // all 4000 queued events fall on sample 0
    ASSERT_EQ(MidiStreamCallbacksPosted(song->Stream()), 2u);
    Settle(*song);
    EXPECT_EQ(song->State(), cMidiStream::kPlaying);
    const MIDIHDR& refilled = song->Header(0);
    EXPECT_EQ(refilled.dwFlags, MHDR_PREPARED | MHDR_INQUEUE);
    EXPECT_EQ(refilled.dwBytesRecorded, 501u * 12);
    EXPECT_EQ(song->Header(1).dwFlags, MHDR_PREPARED | MHDR_DONE) << "nothing was left for the second refill";
    EXPECT_EQ(song->ReadOffset(), song->Image().size());
    EXPECT_EQ(Played().size(), c.notes);
    Pull(*song, 1);
    Settle(*song);
    // 500 notes and one "off" line; the end marker itself leaves no line.
    EXPECT_EQ(Played().size(), 501u) << "the rest, then the stop's notes off";
    EXPECT_EQ(song->State(), cMidiStream::kStopped);
  }
}

TEST_F(MidiStreamTest, TheOwnersStopWinsOverALoopInFlight) {
  auto song = Song({0x00, 0x90, 0x3C, 0x64, 0x60, 0xFF, 0x2F, 0x00});
  song->Restart(1);
  // The end marker is at 96 ticks * 250 = sample 24000, so 24001 frames just reach it.
  Pull(*song, 24001);  // the end marker calls back; the callback thread may act on it at any time
  song->PauseOrStop(0);
  // Waiting after the stop makes sure the callback has been handled, whichever of the two came
  // first, before the state is checked.
  Settle(*song);
  EXPECT_EQ(song->State(), cMidiStream::kStopped);
  // Counts the queued buffers without asking which one it is.
  const int queued = ((song->Header(0).dwFlags & MHDR_INQUEUE) ? 1 : 0) +  //
                     ((song->Header(1).dwFlags & MHDR_INQUEUE) ? 1 : 0);
  EXPECT_EQ(queued, 1) << "the rewound song waits in one buffer";
  // Drops what was recorded up to the stop, so the next check sees only what comes after it.
  Played();
  Pull(*song, 48000);
  EXPECT_EQ(Played(), Lines{}) << "nothing plays after the stop";
}

TEST_F(MidiStreamTest, DeletingAPlayerEndsItsCallbacksFirst) {
  for (int round = 0; round < 20; ++round) {
    // 9000 events leave enough unread for both refills to have work to do while the player is
    // deleted. Repeating the round gives the two threads many chances to meet at different points.
    auto song = Song(Concat({ShortEvents(9000), kEndOfTrack}));
    song->Restart(1);
    Pull(*song, 1);  // both buffers call back; the thread refills while the player goes
    song.reset();
  }
  // One more open after twenty deletions.
  auto last = Song(kEndOfTrack);
  EXPECT_NE(last->Stream(), nullptr) << "every stream was closed";
  EXPECT_EQ(Log(), "");
}

// A wrong extension is turned down before a player is made, so the slot stays empty. A missing
// file is found only by the player itself, which stays in its slot without an image.
TEST_F(MidiStreamTest, ThePlayerSetPlaysOnlyMidFilesItCanRead) {
  const Bytes file = Smf(0, 96, {kEndOfTrack});
  WriteText(folder.File("a.mid"), std::string(file.begin(), file.end()));
  WriteText(folder.File("b.MID"), std::string(file.begin(), file.end()));
  cMidiPlayerSet set;
  set.SetSlotCount(5);
  EXPECT_EQ(set.Play(0, "b.MID", 1), 0) << "the extension must be exactly mid";
  EXPECT_EQ(set.Player(0), nullptr);
  EXPECT_EQ(set.Play(2, "none.mid", 1), 0);
  ASSERT_NE(set.Player(2), nullptr) << "the failed player stays in its slot";
  EXPECT_FALSE(set.Player(2)->HasImage());
  EXPECT_EQ(set.Play(4, "a.mid", 1), 1);
  EXPECT_EQ(set.Player(2), nullptr) << "every slot is cleared first";
  ASSERT_NE(set.Player(4), nullptr);
  EXPECT_EQ(set.Player(4)->State(), cMidiStream::kPlaying);
  // The argument 1 pauses, as in PauseOrStop(1), so the player ends paused and not stopped.
  set.StopAll(1);
  EXPECT_EQ(set.Player(4)->State(), cMidiStream::kPaused);
}

}  // namespace
