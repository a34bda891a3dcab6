#include "platform/midi/midi_out.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/audio/audio_stream.h"
#include "platform/midi/midi_synth.h"
#include "platform/midi/soundfont_load.h"
#include "platform/win/message_queue.h"

namespace {

constexpr DWORD kDefaultTempo = 500000;
constexpr DWORD kDefaultTimeDiv = 96;
constexpr DWORD kEventSize = sizeof(MIDIEVENT);

using Wide = __int128;
using SynthLoad = SoundFontLoad<IMidiSynth>;

// The one mapper device: its setup, its synthesizer and the open stream.
struct MidiMapper {
  std::mutex mutex;
  MidiMapperSetup setup;
  SynthLoad synth;  // null once loaded when it could not be
  int synthRate = 0;
  HMIDISTRM open = nullptr;
};

MidiMapper& Mapper() {
  static MidiMapper mapper;
  return mapper;
}

}  // namespace

// Time runs in whole samples; an event is due at the first sample at or
// after its exact time. `remain` is the time to the next event in units of
// 1/`den` sample, so rounding never accumulates: delta ticks add
// delta × `num` with num/den = samples per tick at the current tempo.
struct HMIDISTRM__ final : IAudioStream {
  std::mutex mutex;
  SynthLoad synthLoad;
  IMidiSynth* synth = nullptr;  // once loaded
  int rate = 0;
  bool pulled = false;
  DWORD callbackThread = 0;
  DWORD timeDiv = kDefaultTimeDiv;
  DWORD tempo = kDefaultTempo;
  bool playing = false;
  std::deque<MIDIHDR*> queue;
  DWORD offset = 0;     // of the next event in the head header
  bool loaded = false;  // its delta is in `remain`
  Wide remain = 0;
  std::atomic<unsigned> positionCallbacks{0};

  // The synthesizer once it is loaded, reset as at the open; null before. A
  // pulled stream waits for it (its clock is its puller's), the mixer's
  // never: its music starts once the SoundFont is in.
  IMidiSynth* Synth() {
    if (!synth && synthLoad.valid() && (pulled || IsLoaded(synthLoad))) {
      synth = synthLoad.get().get();
      synthLoad = {};
      if (synth) synth->Reset();
    }
    return synth;
  }

  void Render(float* out, int frames) override {
    std::lock_guard<std::mutex> guard(mutex);
    // Silent, every event held, until the synthesizer is there.
    if (!Synth()) return;
    int done = 0;
    while (done < frames) {
      if (playing) DispatchDue();
      int run = frames - done;
      if (playing && loaded) {
        const Wide due = (remain + Den() - 1) / Den();
        if (due < run) run = static_cast<int>(due);
      }
      synth->Render(out + 2 * done, run);
      if (playing && loaded) remain -= static_cast<Wide>(run) * Den();
      done += run;
    }
  }

  // Samples per tick as num/den.
  Wide Num() const {
    if (timeDiv & 0x8000) return static_cast<Wide>(rate) * 100;
    return static_cast<Wide>(tempo) * rate;
  }
  Wide Den() const {
    if (timeDiv & 0x8000) {
      // SMPTE: frames per second in the high byte (negative), ticks per frame in the low one.
      const int fps = -static_cast<signed char>(timeDiv >> 8 & 0xFF);
      const int perFrame = std::max<int>(1, timeDiv & 0xFF);
      return static_cast<Wide>(fps == 29 ? 2997 : fps * 100) * perFrame;
    }
    return static_cast<Wide>(1000000) * std::max<DWORD>(1, timeDiv);
  }

  const MIDIEVENT* Head() const {
    const MIDIHDR* header = queue.front();
    if (offset + kEventSize > header->dwBytesRecorded) return nullptr;
    return reinterpret_cast<const MIDIEVENT*>(header->lpData + offset);
  }

  // Makes the next event's delta count, retiring headers with nothing left.
  void Load() {
    while (!loaded && !queue.empty()) {
      if (const MIDIEVENT* event = Head()) {
        remain += static_cast<Wide>(event->dwDeltaTime) * Num();
        loaded = true;
      } else {
        Retire(false);
      }
    }
  }

  void DispatchDue() {
    Load();
    while (loaded && remain <= 0) {
      MIDIHDR* header = queue.front();
      const MIDIEVENT event = *Head();
      DWORD size = kEventSize;
      if (event.dwEvent & MEVT_F_LONG) size += (MEVT_EVENTPARM(event.dwEvent) + 3) & ~DWORD{3};
      Play(event, header, size);
      if (event.dwEvent & MEVT_F_CALLBACK) header->dwOffset = offset;
      offset += size;
      loaded = false;
      if (offset + kEventSize > header->dwBytesRecorded)
        Retire(event.dwEvent & MEVT_F_CALLBACK);
      else if (event.dwEvent & MEVT_F_CALLBACK)
        PostPosition(header);
      Load();
    }
  }

  void Play(const MIDIEVENT& event, const MIDIHDR* header, DWORD size) {
    const DWORD type = MEVT_EVENTTYPE(event.dwEvent) & ~(MEVT_F_CALLBACK >> 24);
    const DWORD parm = MEVT_EVENTPARM(event.dwEvent);
    if (type == MEVT_SHORTMSG) {
      // Channel messages only: a status of FF would reset the synthesizer,
      // and the player's end marker is one.
      if ((parm & 0xFF) >= 0x80 && (parm & 0xFF) < 0xF0) synth->ShortMessage(parm);
    } else if (type == MEVT_TEMPO) {
      tempo = parm;
    } else if (type == MEVT_LONGMSG && offset + size <= header->dwBytesRecorded) {
      synth->LongMessage(reinterpret_cast<const BYTE*>(header->lpData + offset + kEventSize), parm);
    }
  }

  void PostPosition(MIDIHDR* header) {
    ++positionCallbacks;
    Post(MM_MOM_POSITIONCB, reinterpret_cast<LPARAM>(header));
  }

  // The head header is done: its flags say so before any message about it.
  void Retire(bool positionCallback) {
    MIDIHDR* header = queue.front();
    queue.pop_front();
    offset = 0;
    // The owner reads the flags on its own thread.
    std::atomic_ref<DWORD>(header->dwFlags).store((header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE);
    if (positionCallback) PostPosition(header);
    Post(MM_MOM_DONE, reinterpret_cast<LPARAM>(header));
  }

  void ReturnAll() {
    if (synth) synth->NotesOff();
    loaded = false;
    remain = 0;
    while (!queue.empty()) Retire(false);
  }

  void Post(UINT message, LPARAM lParam) {
    if (callbackThread != 0) PostThreadMessageA(callbackThread, message, reinterpret_cast<WPARAM>(this), lParam);
  }
};

namespace {

bool IsOpen(HMIDISTRM stream) {
  MidiMapper& mapper = Mapper();
  std::lock_guard<std::mutex> guard(mapper.mutex);
  return stream != nullptr && stream == mapper.open;
}

// Runs `verb` on an open stream under its lock.
template <class Verb>
MMRESULT OnStream(HMIDISTRM stream, Verb verb) {
  if (!IsOpen(stream)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> guard(stream->mutex);
  return verb(*stream);
}

// A test's own synthesizer is made at once; FluidSynth loads its SoundFont
// behind the open, once the file is known to be one.
SynthLoad LoadSynth(const MidiMapperSetup& setup, int rate) {
  if (setup.makeSynth) {
    LoadSoundFontsOnThisThreadOnly();
    return Loaded<IMidiSynth>(setup.makeSynth(rate));
  }
  if (!IsSoundFont(setup.soundFont)) return Loaded<IMidiSynth>(nullptr);
  return LoadBehind<IMidiSynth>(
      [soundFont = setup.soundFont, rate] { return std::shared_ptr<IMidiSynth>(MakeFluidSynth(soundFont, rate)); });
}

bool LoadedWithout(const SynthLoad& load) { return IsLoaded(load) && !load.get(); }

// The synthesizer for `rate`, loaded or on its way; invalid when it cannot be.
SynthLoad MapperSynth(MidiMapper& mapper, int rate) {
  if (!mapper.synth.valid() || mapper.synthRate != rate || LoadedWithout(mapper.synth)) {
    mapper.synth = LoadSynth(mapper.setup, rate);
    mapper.synthRate = rate;
  }
  if (LoadedWithout(mapper.synth)) return {};
  return mapper.synth;
}

}  // namespace

bool MidiMapperConfigure(const MidiMapperSetup& setup) {
  MidiMapper& mapper = Mapper();
  std::lock_guard<std::mutex> guard(mapper.mutex);
  if (mapper.open) return false;
  mapper.setup = setup;
  mapper.synth = {};
  mapper.synthRate = 0;
  return true;
}

MMRESULT midiStreamOpen(HMIDISTRM* stream, UINT* deviceId, DWORD streams, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  if (!stream || !deviceId || streams != 1) return MMSYSERR_INVALPARAM;
  *stream = nullptr;
  if (*deviceId != MIDI_MAPPER && *deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_NULL && flags != CALLBACK_THREAD) return MMSYSERR_INVALFLAG;
  MidiMapper& mapper = Mapper();
  auto opened = std::make_unique<HMIDISTRM__>();
  {
    std::lock_guard<std::mutex> guard(mapper.mutex);
    if (mapper.open) return MMSYSERR_ALLOCATED;
    opened->pulled = mapper.setup.pulledRate != 0;
    opened->rate = opened->pulled ? mapper.setup.pulledRate : AudioSampleRate();
    if (opened->rate <= 0) return MIDIERR_NODEVICE;
    opened->synthLoad = MapperSynth(mapper, opened->rate);
    if (!opened->synthLoad.valid()) return MIDIERR_NODEVICE;
    opened->Synth();  // at once when it is there
    opened->callbackThread = flags == CALLBACK_THREAD ? static_cast<DWORD>(callback) : 0;
    mapper.open = opened.get();
  }
  *stream = opened.release();
  if (!(*stream)->pulled) AudioAddStream(*stream);
  (*stream)->Post(MM_MOM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT midiStreamClose(HMIDISTRM stream) {
  if (!IsOpen(stream)) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> guard(stream->mutex);
    if (!stream->queue.empty()) return MIDIERR_STILLPLAYING;
  }
  if (!stream->pulled) AudioRemoveStream(stream);
  stream->Post(MM_MOM_CLOSE, 0);
  {
    MidiMapper& mapper = Mapper();
    std::lock_guard<std::mutex> guard(mapper.mutex);
    mapper.open = nullptr;
  }
  delete stream;
  return MMSYSERR_NOERROR;
}

MMRESULT midiStreamProperty(HMIDISTRM stream, void* property, DWORD flags) {
  return OnStream(stream, [&](HMIDISTRM__& s) -> MMRESULT {
    auto* value = static_cast<MIDIPROPTIMEDIV*>(property);  // the tempo record has the same layout
    const DWORD which = flags & ~(MIDIPROP_SET | MIDIPROP_GET);
    if (!value || (which != MIDIPROP_TIMEDIV && which != MIDIPROP_TEMPO)) return MMSYSERR_INVALPARAM;
    DWORD& field = which == MIDIPROP_TIMEDIV ? s.timeDiv : s.tempo;
    if (flags & MIDIPROP_SET) {
      if (which == MIDIPROP_TIMEDIV && value->dwTimeDiv == 0) return MMSYSERR_INVALPARAM;
      field = value->dwTimeDiv;
    } else if (flags & MIDIPROP_GET) {
      value->dwTimeDiv = field;
    } else {
      return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiOutPrepareHeader(HMIDIOUT out, MIDIHDR* header, UINT size) {
  return OnStream(out, [&](HMIDISTRM__&) -> MMRESULT {
    if (!header || size < sizeof(MIDIHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT out, MIDIHDR* header, UINT size) {
  return OnStream(out, [&](HMIDISTRM__&) -> MMRESULT {
    if (!header || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamOut(HMIDISTRM stream, MIDIHDR* header, UINT size) {
  return OnStream(stream, [&](HMIDISTRM__& s) -> MMRESULT {
    if (!header || size < sizeof(MIDIHDR) || header->dwBytesRecorded > header->dwBufferLength)
      return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    std::atomic_ref<DWORD>(header->dwFlags).store((header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE);
    header->dwOffset = 0;
    s.queue.push_back(header);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamRestart(HMIDISTRM stream) {
  return OnStream(stream, [](HMIDISTRM__& s) -> MMRESULT {
    s.playing = true;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamPause(HMIDISTRM stream) {
  return OnStream(stream, [](HMIDISTRM__& s) -> MMRESULT {
    // Held notes would sound on through the pause.
    if (s.playing && s.synth) s.synth->NotesOff();
    s.playing = false;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiStreamStop(HMIDISTRM stream) {
  return OnStream(stream, [](HMIDISTRM__& s) -> MMRESULT {
    s.playing = false;
    s.ReturnAll();
    return MMSYSERR_NOERROR;
  });
}

MMRESULT midiOutReset(HMIDIOUT out) {
  return OnStream(out, [](HMIDISTRM__& s) -> MMRESULT {
    s.ReturnAll();
    return MMSYSERR_NOERROR;
  });
}

void MidiStreamPull(HMIDISTRM stream, float* out, int frames) {
  if (IsOpen(stream) && stream->pulled) stream->Render(out, frames);
}

unsigned MidiStreamCallbacksPosted(HMIDISTRM stream) { return IsOpen(stream) ? stream->positionCallbacks.load() : 0; }

MMRESULT midiOutGetErrorTextA(MMRESULT error, char* text, UINT size) {
  struct Entry {
    MMRESULT code;
    const char* text;
  };
  static constexpr Entry kTexts[] = {
      {MMSYSERR_NOERROR, "no error"},
      {MMSYSERR_ERROR, "unspecified error"},
      {MMSYSERR_BADDEVICEID, "no such MIDI device"},
      {MMSYSERR_ALLOCATED, "the MIDI device is already in use"},
      {MMSYSERR_INVALHANDLE, "invalid MIDI stream handle"},
      {MMSYSERR_NODRIVER, "no MIDI driver"},
      {MMSYSERR_NOMEM, "out of memory"},
      {MMSYSERR_INVALFLAG, "invalid flag"},
      {MMSYSERR_INVALPARAM, "invalid parameter"},
      {MIDIERR_UNPREPARED, "the header is not prepared"},
      {MIDIERR_STILLPLAYING, "the buffers are still playing"},
      {MIDIERR_NODEVICE, "no MIDI output (no sound device or SoundFont)"},
  };
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  const auto* found =
      std::find_if(std::begin(kTexts), std::end(kTexts), [&](const Entry& e) { return e.code == error; });
  const char* message = found != std::end(kTexts) ? found->text : "unknown MIDI error";
  std::strncpy(text, message, size - 1);
  text[size - 1] = '\0';
  return found != std::end(kTexts) ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}
