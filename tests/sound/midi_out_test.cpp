// Our MIDI stream: events timed to the sample by the time division and the
// tempo, the header flags and callbacks the player relies on, stop, pause
// and the verbs' refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/midi/midi_out.h"
#include "platform/midi/midi_synth.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "tests/sound/midi_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

// A prepared header holding the given {delta, event} records (and a long
// message's bytes after its record).
struct cTestBuffer {
  std::vector<char> data = std::vector<char>(1024, 0);
  MIDIHDR header;

  cTestBuffer& Add(DWORD delta, DWORD event, std::vector<BYTE> longBytes = {}) {
    const MIDIEVENT record = {delta, 0, event};
    std::memcpy(data.data() + header.dwBytesRecorded, &record, sizeof record);
    header.dwBytesRecorded += sizeof record;
    std::copy(longBytes.begin(), longBytes.end(), data.begin() + header.dwBytesRecorded);
    header.dwBytesRecorded += static_cast<DWORD>((longBytes.size() + 3) & ~std::size_t{3});
    return *this;
  }
  MIDIHDR* Header() {
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
    return &header;
  }
};

struct cPosted {
  UINT message;
  const MIDIHDR* header;
  bool operator==(const cPosted&) const = default;
};

class MidiOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recorder.Configured());
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue takes the callbacks
    UINT device = MIDI_MAPPER;
    ASSERT_EQ(midiStreamOpen(&stream, &device, 1, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    ASSERT_EQ(Posted(), (std::vector<cPosted>{{MM_MOM_OPEN, nullptr}}));
  }
  void TearDown() override {
    midiOutReset(stream);
    EXPECT_EQ(midiStreamClose(stream), MMSYSERR_NOERROR);
    Posted();  // the queue outlives the test
  }

  void Queue(cTestBuffer& buffer) {
    ASSERT_EQ(midiOutPrepareHeader(stream, buffer.Header(), sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiStreamOut(stream, buffer.Header(), sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  }
  void SetTimeDiv(DWORD division) {
    MIDIPROPTIMEDIV property;
    property.dwTimeDiv = division;
    ASSERT_EQ(midiStreamProperty(stream, &property, MIDIPROP_SET | MIDIPROP_TIMEDIV), MMSYSERR_NOERROR);
  }
  // Pulls `frames` in blocks of `block`, as a mixer with that period would.
  void Pull(int frames, int block = 77) {
    std::vector<float> out(static_cast<std::size_t>(2 * block));
    for (int done = 0; done < frames; done += block) MidiStreamPull(stream, out.data(), std::min(block, frames - done));
  }
  std::vector<cPosted> Posted() {
    std::vector<cPosted> posted;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(stream));
      posted.push_back({msg.message, reinterpret_cast<const MIDIHDR*>(msg.lParam)});
    }
    return posted;
  }
  Lines Played() { return recorder.Recorder()->Take(); }

  ScopedMidiRecorder recorder{44100};
  HMIDISTRM stream = nullptr;
};

TEST_F(MidiOutTest, EventsFallOnTheFirstSampleAtOrAfterTheirExactTime) {
  // 96 ticks per quarter at 120 BPM and 44100 Hz: 229.6875 samples a tick.
  SetTimeDiv(96);
  cTestBuffer buffer;
  buffer.Add(0, 0x00643C90).Add(1, 0x00003C80).Add(1, 0x00643E90);
  buffer.Add(1, 0x01000000 | 250000);  // twice as fast from tick 3
  buffer.Add(96, 0x00003E80);
  Queue(buffer);
  ASSERT_EQ(Played(), (Lines{"0: reset"}));
  Pull(2000);
  EXPECT_EQ(Played(), Lines()) << "a new stream is paused";
  ASSERT_EQ(midiStreamRestart(stream), MMSYSERR_NOERROR);
  Pull(20000);
  // The times stay exact (689.0625 + 11025 samples), never rounded twice.
  EXPECT_EQ(Played(), (Lines{"2000: 643c90", "2230: 3c80", "2460: 643e90", "13715: 3e80"}));
}

TEST_F(MidiOutTest, SmpteDivisionCountsTicksPerFrame) {
  SetTimeDiv(0xE728);  // 25 frames of 40 ticks: a millisecond a tick
  cTestBuffer buffer;
  buffer.Add(0, 0x01000000 | 1000).Add(100, 0x00643C90).Add(1, 0x00003C80);
  Queue(buffer);
  Played();
  midiStreamRestart(stream);
  Pull(5000);
  EXPECT_EQ(Played(), (Lines{"4410: 643c90", "4455: 3c80"})) << "the tempo does not apply";
}

TEST_F(MidiOutTest, AHeaderIsDoneBeforeItsCallbacksArePosted) {
  cTestBuffer first;
  first.Add(0, 0x00643C90).Add(0, MEVT_F_LONG | 6, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  first.Add(10, 0x00003C80 | MEVT_F_CALLBACK);
  cTestBuffer second;
  second.Add(10, 0x00002FFF | MEVT_F_CALLBACK);
  Queue(first);
  Queue(second);
  EXPECT_EQ(first.header.dwFlags, MHDR_PREPARED | MHDR_INQUEUE);
  Played();
  midiStreamRestart(stream);
  Pull(44100);
  EXPECT_EQ(Posted(), (std::vector<cPosted>{{MM_MOM_POSITIONCB, &first.header},
                                            {MM_MOM_DONE, &first.header},
                                            {MM_MOM_POSITIONCB, &second.header},
                                            {MM_MOM_DONE, &second.header}}));
  EXPECT_EQ(first.header.dwOffset, 32u) << "the offset of the flagged event";
  EXPECT_EQ(first.header.dwFlags, MHDR_PREPARED | MHDR_DONE);
  EXPECT_EQ(second.header.dwFlags, MHDR_PREPARED | MHDR_DONE);
  // The end marker (status FF) is never sent: on the wire it would reset the synthesizer.
  EXPECT_EQ(Played(), (Lines{"0: 643c90", "0: long f0 7e 7f 9 1 f7", "2297: 3c80"}));
}

TEST_F(MidiOutTest, PauseHoldsTheTimeAndStopReturnsEveryHeader) {
  cTestBuffer buffer;
  buffer.Add(0, 0x00643C90).Add(96, 0x00003C80).Add(96, 0x00643E90);
  Queue(buffer);
  Played();
  midiStreamRestart(stream);
  Pull(1000);
  midiStreamPause(stream);
  Pull(5000);
  midiStreamRestart(stream);
  Pull(30000);
  EXPECT_EQ(Played(), (Lines{"0: 643c90", "1000: off", "27050: 3c80"}));
  ASSERT_EQ(midiStreamStop(stream), MMSYSERR_NOERROR);
  EXPECT_EQ(buffer.header.dwFlags, MHDR_PREPARED | MHDR_DONE);
  EXPECT_EQ(Posted(), (std::vector<cPosted>{{MM_MOM_DONE, &buffer.header}}));
  Pull(30000);
  EXPECT_EQ(Played(), (Lines{"36000: off"})) << "the last note never comes";
}

TEST_F(MidiOutTest, VerbsRefuseWhatTheStreamCannotDo) {
  cTestBuffer buffer;
  buffer.Add(0, 0x00643C90);
  EXPECT_EQ(midiStreamOut(stream, buffer.Header(), sizeof(MIDIHDR)), MIDIERR_UNPREPARED);
  Queue(buffer);
  EXPECT_EQ(midiStreamOut(stream, buffer.Header(), sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiOutUnprepareHeader(stream, buffer.Header(), sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiStreamClose(stream), MIDIERR_STILLPLAYING);
  HMIDISTRM second = nullptr;
  UINT device = MIDI_MAPPER;
  EXPECT_EQ(midiStreamOpen(&second, &device, 1, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  MIDIPROPTIMEDIV zero;
  zero.dwTimeDiv = 0;
  EXPECT_EQ(midiStreamProperty(stream, &zero, MIDIPROP_SET | MIDIPROP_TIMEDIV), MMSYSERR_INVALPARAM);
  EXPECT_EQ(midiStreamRestart(nullptr), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiOutReset(stream), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutUnprepareHeader(stream, buffer.Header(), sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(buffer.header.dwFlags, MHDR_DONE);
}

// FluidSynth loads its SoundFont behind the open: a missing one fails the
// open at once, and a pulled stream on a real one waits for the load at its
// first pull, so its first note sounds at once.
TEST(MidiMapperSoundFont, AMissingOneFailsTheOpenAndARealOneSoundsWhenLoaded) {
  ScopedGameFolder folder;
  MidiMapperSetup setup;
  setup.pulledRate = 44100;
  setup.soundFont = folder.File("missing.sf2");
  ASSERT_TRUE(MidiMapperConfigure(setup));
  HMIDISTRM stream = nullptr;
  UINT device = MIDI_MAPPER;
  EXPECT_EQ(midiStreamOpen(&stream, &device, 1, 0, 0, CALLBACK_NULL), MIDIERR_NODEVICE);

  setup.soundFont = MidiMapperSetup{}.soundFont;
  ASSERT_TRUE(MidiMapperConfigure(setup));
  ASSERT_EQ(midiStreamOpen(&stream, &device, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  cTestBuffer note;
  note.Add(0, 0x00643C90);  // middle C at once
  ASSERT_EQ(midiOutPrepareHeader(stream, note.Header(), sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(midiStreamOut(stream, note.Header(), sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(midiStreamRestart(stream), MMSYSERR_NOERROR);
  std::vector<float> out(2 * 4410, 0.0f);
  MidiStreamPull(stream, out.data(), 4410);
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f);
  midiOutReset(stream);
  EXPECT_EQ(midiStreamClose(stream), MMSYSERR_NOERROR);
  MidiMapperConfigure(MidiMapperSetup{});
}

}  // namespace
