// MIDI streams on the MIDI mapper: the stream verbs the game's own MIDI
// player calls. A stream plays the MIDIEVENT records of the headers queued
// on it, in order, timed by its time division and tempo events; the events
// are sequenced sample by sample on the audio thread and sound through the
// mapper's synthesizer (midi_synth.h) into the one audio output.
//
// Kept as the player relies on them: a stream opens paused; a header carries
// MHDR_INQUEUE from Out until its last event has played (or a stop or reset
// returns it), then MHDR_DONE; reaching an event with MEVT_F_CALLBACK posts
// MM_MOM_POSITIONCB (wParam the stream, lParam the header, its dwOffset at
// the event) to the callback thread, after the header's flags say whether it
// is done. Stop and reset turn every note off and return every header.
#pragma once

#include <cstdint>

#include "platform/win/wintypes.h"

struct HMIDISTRM__;
using HMIDISTRM = HMIDISTRM__*;
// The out verbs take the stream itself.
using HMIDIOUT = HMIDISTRM;
using MMRESULT = UINT;
using DWORD_PTR = std::uintptr_t;

struct MIDIHDR {
  char* lpData = nullptr;
  DWORD dwBufferLength = 0;
  DWORD dwBytesRecorded = 0;
  DWORD_PTR dwUser = 0;
  DWORD dwFlags = 0;
  MIDIHDR* lpNext = nullptr;
  DWORD_PTR reserved = 0;
  DWORD dwOffset = 0;
  DWORD_PTR dwReserved[8] = {};
};

// One stream event: 12 bytes, a long one followed by its bytes padded to 4.
struct MIDIEVENT {
  DWORD dwDeltaTime;
  DWORD dwStreamID;
  DWORD dwEvent;
};

constexpr UINT MIDI_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;

constexpr DWORD MHDR_DONE = 0x00000001;
constexpr DWORD MHDR_PREPARED = 0x00000002;
constexpr DWORD MHDR_INQUEUE = 0x00000004;

constexpr DWORD MEVT_F_SHORT = 0x00000000;
constexpr DWORD MEVT_F_LONG = 0x80000000;
constexpr DWORD MEVT_F_CALLBACK = 0x40000000;
constexpr BYTE MEVT_SHORTMSG = 0x00;
constexpr BYTE MEVT_TEMPO = 0x01;
constexpr BYTE MEVT_NOP = 0x02;
constexpr BYTE MEVT_LONGMSG = 0x80;
constexpr DWORD MEVT_EVENTTYPE(DWORD event) { return event >> 24 & 0xFF; }
constexpr DWORD MEVT_EVENTPARM(DWORD event) { return event & 0x00FFFFFF; }

constexpr DWORD MIDIPROP_SET = 0x80000000;
constexpr DWORD MIDIPROP_GET = 0x40000000;
constexpr DWORD MIDIPROP_TIMEDIV = 0x00000001;
constexpr DWORD MIDIPROP_TEMPO = 0x00000002;
struct MIDIPROPTIMEDIV {
  DWORD cbStruct = sizeof(MIDIPROPTIMEDIV);
  DWORD dwTimeDiv = 0;
};

constexpr UINT MM_MOM_OPEN = 0x3C7;
constexpr UINT MM_MOM_CLOSE = 0x3C8;
constexpr UINT MM_MOM_DONE = 0x3C9;
constexpr UINT MM_MOM_POSITIONCB = 0x3CA;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
constexpr MMRESULT MIDIERR_NODEVICE = 68;

// `deviceId` must name the mapper; one stream at a time.
MMRESULT midiStreamOpen(HMIDISTRM* stream, UINT* deviceId, DWORD streams, DWORD_PTR callback, DWORD_PTR instance,
                        DWORD flags);
MMRESULT midiStreamClose(HMIDISTRM stream);
// MIDIPROP_TIMEDIV (ticks per quarter note, or SMPTE frames and ticks per
// frame) and MIDIPROP_TEMPO (microseconds per quarter note; the default is
// 500000 until a tempo event or this sets it).
MMRESULT midiStreamProperty(HMIDISTRM stream, void* property, DWORD flags);
MMRESULT midiStreamOut(HMIDISTRM stream, MIDIHDR* header, UINT size);
MMRESULT midiStreamRestart(HMIDISTRM stream);
MMRESULT midiStreamPause(HMIDISTRM stream);
MMRESULT midiStreamStop(HMIDISTRM stream);
MMRESULT midiOutPrepareHeader(HMIDIOUT out, MIDIHDR* header, UINT size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT out, MIDIHDR* header, UINT size);
MMRESULT midiOutReset(HMIDIOUT out);
// The text of a MIDI error code, NUL-terminated into `text`.
MMRESULT midiOutGetErrorTextA(MMRESULT error, char* text, UINT size);
