/*
 * Plays a converted MIDI image by turning its events into stream records, fed to the system in
 * alternating buffers. The constructor starts the callback thread, opens the stream and queues one
 * buffer; the first Restart queues the other. The last record of each buffer asks for a callback,
 * on which the thread refills a buffer or, at the end marker, rewinds and perhaps loops.
 * FillBuffer, OutBuffer and the Locked methods expect m_Mutex to be held. The player set owns its
 * streams and deletes the old ones before a new song starts.
 */
#include "sound/midi_stream.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "core/checked_access.h"
#include "core/log.h"
#include "core/text_util.h"
#include "platform/midi/midi_synth.h"
#include "platform/win/message_queue.h"

namespace {

constexpr DWORD kEventSize = sizeof(MIDIEVENT);
// The end marker: the short message FF 2F 00, which only calls back.
constexpr DWORD kEndMarker = 0x00002FFF;

// The callback flag is masked out because a stored marker carries it.
bool IsEndMarker(DWORD event) { return (event & ~MEVT_F_CALLBACK) == kEndMarker; }

// One image event as a stream record: its event word, a long message's
// status and data, and the image bytes it takes.
struct cStreamEvent {
  DWORD dwEvent = 0;
  // False for a meta event with nothing to send; dwConsumed still tells how far to step over it.
  bool bWritten = true;
  BYTE bLongStatus = 0;
  const BYTE* lpLongData = nullptr;
  DWORD dwLongData = 0;
  // Counted from the status byte on, without the delta before it.
  DWORD dwConsumed = 0;

  DWORD LongLength() const { return lpLongData ? 1 + dwLongData : 0; }
  // Long data is padded to a multiple of four: 6 bytes take 8 after the event header.
  DWORD RecordSize() const { return bWritten ? kEventSize + ((LongLength() + 3) & ~DWORD{3}) : 0; }
};

// `at` points at the status byte; the image holds every status in full.
cStreamEvent ReadStreamEvent(const BYTE* at) {
  cStreamEvent e;
  const BYTE status = at[0];
  DWORD length = 0;
  if (status == 0xF0 || status == 0xF7) {
    // The record holds the status and the data, not the length quantity.
    const int sizeBytes = ReadVarLen(at + 1, length);
    // A length quantity of 5 makes a 6-byte message, because the status goes in front of the data.
    e.dwEvent = MEVT_F_LONG | (length + 1);
    e.bLongStatus = status;
    e.lpLongData = at + 1 + sizeBytes;
    e.dwLongData = length;
    e.dwConsumed = 1 + static_cast<DWORD>(sizeBytes) + length;
  } else if (status == 0xFF) {
    // A meta event takes the bytes its length says, whatever its type: a
    // tempo of another length than 3 is skipped, never read past.
    const int sizeBytes = ReadVarLen(at + 2, length);
    const BYTE* value = at + 2 + sizeBytes;
    e.dwConsumed = 2 + static_cast<DWORD>(sizeBytes) + length;
    // The value is microseconds per quarter note, high byte first: 07 A1 20 is 500000, or 120
    // beats a minute.
    if (at[1] == 0x51 && length == 3)
      e.dwEvent = static_cast<DWORD>(MEVT_TEMPO) << 24 | static_cast<DWORD>(value[0]) << 16 |
                  static_cast<DWORD>(value[1]) << 8 | value[2];
    else if (at[1] == 0x2F)
      e.dwEvent = kEndMarker | MEVT_F_CALLBACK;
    else
      e.bWritten = false;
  } else if (status >= 0xC0 && status <= 0xDF) {
    // These statuses have one data byte; a second would be the next event's delta.
    e.dwEvent = status | static_cast<DWORD>(at[1]) << 8;
    e.dwConsumed = 2;
  } else {
    // The status goes in the low byte: 90 3C 64 becomes 0x00643C90.
    e.dwEvent = status | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16;
    e.dwConsumed = 3;
  }
  return e;
}

// `record` is a byte offset into the block. The word is copied out and back because the block is
// raw chars.
void FlagForCallback(std::vector<char>& block, DWORD record) {
  char* at = block.data() + record + offsetof(MIDIEVENT, dwEvent);
  DWORD event = 0;
  std::memcpy(&event, at, sizeof event);
  event |= MEVT_F_CALLBACK;
  std::memcpy(at, &event, sizeof event);
}

}  // namespace

// The base class has converted the file by now. Without an image nothing is opened, and Restart,
// PauseOrStop and the destructor do nothing.
cMidiStream::cMidiStream(const std::string& path) : cMidiFile(path) {
  if (HasImage()) Open();
}

cMidiStream::~cMidiStream() {
  if (!HasImage()) return;
  {
    // Held for the flag alone: a handler on the callback thread may be waiting for this mutex, and
    // keeping it through Join would deadlock.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bClosing = true;
  }
  // The thread is gone before the stream, the headers and the blocks.
  if (m_Thread.IsRunning()) {
    PostThreadMessageA(m_Thread.ThreadId(), WM_QUIT, 0, 0);
    m_Thread.Join();
  }
  // The reset hands back queued buffers, so that the headers can be unprepared; the handle must
  // stay open until that is done.
  Check("Reset", midiOutReset(m_hStream));
  for (MIDIHDR& header : m_Headers) Check("Unprepare", midiOutUnprepareHeader(m_hStream, &header, sizeof header));
  Check("Close", midiStreamClose(m_hStream));
}

std::string cMidiStream::ErrorText(MMRESULT code) {
  char text[512];
  midiOutGetErrorTextA(code, text, sizeof text);
  return text;
}

void cMidiStream::Check(const char* verb, MMRESULT result) const {
  if (result != MMSYSERR_NOERROR) ReportPrintBoth("Midi %s %s %s", m_strName.c_str(), verb, ErrorText(result).c_str());
}

int cMidiStream::State() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nState;
}

DWORD cMidiStream::ReadOffset() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_dwReadOffset;
}

// The stored length is big-endian and counts from the first event: a length of 100 ends at offset
// 122.
DWORD cMidiStream::TrackEnd() const {
  DWORD length = 0;
  for (std::size_t i = 0; i < 4; ++i) length = length << 8 | m_Image[kTrackLengthAt + i];
  return static_cast<DWORD>(kFirstEvent) + length;
}

void cMidiStream::Open() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_nCurrent = 0;
  // Headers and blocks get their final size here. The stream is given pointers into both, so
  // resizing them later would leave those dangling.
  m_Headers.assign(kBufferCount, MIDIHDR{});
  m_Blocks.assign(kBufferCount, std::vector<char>(kBufferSize, 0));
  for (int i = 0; i < kBufferCount; ++i) {
    MIDIHDR& header = m_Headers[static_cast<std::size_t>(i)];
    header.lpData = m_Blocks[static_cast<std::size_t>(i)].data();
    header.dwBufferLength = kBufferSize;
    // Lets FillBuffer find the block that belongs to a header.
    header.dwUser = static_cast<DWORD_PTR>(i);
  }
  if (!m_Thread.Start(MidiThreadProc, this)) {
    ReportPrintBoth("Midi %s Open %s", m_strName.c_str(), "コールバックスレッドを作成できません");
    return;
  }
  // The thread's queue exists once a post to it succeeds.
  while (!PostThreadMessageA(m_Thread.ThreadId(), WM_APP, 0, 0)) Sleep(1);
  UINT device = MIDI_MAPPER;
  Check("Open", midiStreamOpen(&m_hStream, &device, 1, m_Thread.ThreadId(), 0, CALLBACK_THREAD));
  MIDIPROPTIMEDIV division;
  // The division is the file's own, high byte first: 01 E0 is 480 ticks per quarter note.
  division.dwTimeDiv = static_cast<DWORD>(m_Image[12]) << 8 | m_Image[13];
  Check("Property", midiStreamProperty(m_hStream, &division, MIDIPROP_SET | MIDIPROP_TIMEDIV));
  m_dwReadOffset = kFirstEvent;
  m_nState = kStopped;
  // A stream opens paused, so this buffer waits for Restart.
  OutBuffer();
}

// Fills the header's block with as many whole records as fit and returns the image bytes used,
// skipped events included.
DWORD cMidiStream::FillBuffer(const BYTE* source, const BYTE* end, MIDIHDR& header) {
  std::vector<char>& block = m_Blocks[header.dwUser];
  std::fill(block.begin(), block.end(), 0);
  DWORD written = 0;
  DWORD consumed = 0;
  DWORD lastRecord = 0;
  while (source + consumed < end) {
    DWORD delta = 0;
    const DWORD deltaBytes = static_cast<DWORD>(ReadVarLen(source + consumed, delta));
    const cStreamEvent event = ReadStreamEvent(source + consumed + deltaBytes);
    // If a track name at delta 10 is skipped and a note follows at delta 20, the note is written
    // with 30.
    delta += m_dwPendingDelta;
    if (!event.bWritten || event.RecordSize() > kBufferSize) {
      // A meta event writes nothing, and an event no buffer can hold is
      // dropped: either way its time goes to the next written event.
      if (event.bWritten)
        ReportPrintBoth("Midi %s Out %u バイトのイベントを飛ばします", m_strName.c_str(), event.RecordSize());
      m_dwPendingDelta = delta;
      consumed += deltaBytes + event.dwConsumed;
      continue;
    }
    // This event is not yet counted as consumed, so the next fill reads it again from its delta.
    if (written + event.RecordSize() > kBufferSize) break;  // into the next buffer, with its delta kept
    const MIDIEVENT record = {delta, 0, event.dwEvent};
    std::memcpy(block.data() + written, &record, sizeof record);
    if (event.lpLongData) {
      block[written + kEventSize] = static_cast<char>(event.bLongStatus);
      std::memcpy(block.data() + written + kEventSize + 1, event.lpLongData, event.dwLongData);
    }
    m_dwPendingDelta = 0;
    lastRecord = written;
    written += event.RecordSize();
    consumed += deltaBytes + event.dwConsumed;
    // Makes the marker the last record, the one whose callback reports the end.
    if (IsEndMarker(event.dwEvent)) break;
  }
  if (written > 0) FlagForCallback(block, lastRecord);
  header.dwBytesRecorded = written;
  header.dwFlags = 0;
  header.lpNext = nullptr;
  header.dwOffset = 0;
  header.reserved = 0;
  return consumed;
}

void cMidiStream::OutBuffer() {
  MIDIHDR& header = m_Headers[static_cast<std::size_t>(m_nCurrent)];
  // The stream retires a header on the audio thread.
  const DWORD flags = std::atomic_ref<DWORD>(header.dwFlags).load();
  // A queued header still belongs to the stream, and refilling it would overwrite music not yet
  // played. Returning here keeps m_nCurrent, so the next call tries the same buffer.
  if (m_dwReadOffset >= TrackEnd() || (flags & MHDR_INQUEUE)) return;
  m_dwReadOffset += FillBuffer(m_Image.data() + m_dwReadOffset, m_Image.data() + TrackEnd(), header);
  Check("Prepare", midiOutPrepareHeader(m_hStream, &header, sizeof header));
  Check("Out", midiStreamOut(m_hStream, &header, sizeof header));
  m_nCurrent = (m_nCurrent + 1) % kBufferCount;
}

void cMidiStream::Restart(int loop) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  RestartLocked(loop);
}

// Split from Restart because OnPositionCallback calls it with the mutex already held, and
// std::mutex cannot be locked twice by one thread.
void cMidiStream::RestartLocked(int loop) {
  if (!HasImage()) return;
  // Stored before the state check, so a call during play changes only the looping.
  m_nLoop = loop;
  if (m_nState == kPlaying) return;
  Check("Restart", midiStreamRestart(m_hStream));
  const int before = m_nState;
  m_nState = kPlaying;
  // A paused stream kept its buffers. After a stop or an open just one is queued, so the second is
  // added below.
  if (before == kPaused) return;
  if (m_dwReadOffset < TrackEnd()) OutBuffer();
}

void cMidiStream::PauseOrStop(int pause) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  PauseOrStopLocked(pause);
}

void cMidiStream::PauseOrStopLocked(int pause) {
  if (!HasImage()) return;
  if (pause != 0) {
    if (m_nState != kPlaying) return;
    Check("Pause", midiStreamPause(m_hStream));
    m_nState = kPaused;
    return;
  }
  // Unlike a pause, this runs in any state, so a paused song is rewound too.
  Check("Stop", midiStreamStop(m_hStream));
  // Callbacks sent before the stop speak of buffers that are refilled now.
  m_nVoidUpTo = MidiStreamCallbacksPosted(m_hStream);
  m_nState = kStopped;
  m_dwReadOffset = kFirstEvent;
  // Time left from skipped events belongs to the old position and would delay the first event.
  m_dwPendingDelta = 0;
  OutBuffer();
}

void cMidiStream::OnPositionCallback(const MIDIHDR* header) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Counted even when ignored, to keep step with the callbacks sent. If 5 were sent by a stop
    // and 3 handled, numbers 4 and 5 are dropped and 6 is acted on.
    ++m_nHandled;
    if (!m_bClosing && m_nHandled > m_nVoidUpTo) {
      DWORD event = 0;
      // dwOffset is the position in the block of the record that caused the callback.
      std::memcpy(&event, header->lpData + header->dwOffset + offsetof(MIDIEVENT, dwEvent), sizeof event);
      if (IsEndMarker(event)) {
        // A pause that came after the end was reached holds: the song is
        // rewound but waits for the owner's restart.
        const bool wasPlaying = m_nState == kPlaying;
        // Sets the state to kStopped, which is why the playing state is read first.
        PauseOrStopLocked(0);
        if (m_nLoop && wasPlaying) RestartLocked(1);
      } else if (m_dwReadOffset < TrackEnd()) {
        OutBuffer();
      }
    }
  }
  // Done after the lock is released, so a woken waiter need not block on it again.
  m_Handled.notify_all();
}

void cMidiStream::WaitForCallbacks(unsigned count) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_Handled.wait(lock, [&] { return m_nHandled >= count; });
}

unsigned cMidiStream::MidiThreadProc(void* player) {
  auto* self = static_cast<cMidiStream*>(player);
  MSG msg;
  // Ends on 0, which WM_QUIT gives, and on -1, an error. The WM_APP posts from Open only prove
  // that the queue exists and are ignored.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == MM_MOM_POSITIONCB) self->OnPositionCallback(reinterpret_cast<const MIDIHDR*>(msg.lParam));
  }
  return 0;
}

cMidiPlayerSet::~cMidiPlayerSet() { Clear(); }

void cMidiPlayerSet::SetSlotCount(int count) {
  // The old players must be deleted first, since assign would drop their pointers. A negative
  // count gives no slots.
  Clear();
  m_Players.assign(static_cast<std::size_t>(count > 0 ? count : 0), nullptr);
}

void cMidiPlayerSet::Clear() {
  for (cMidiStream*& player : m_Players) {
    // Blocks until the player's callback thread has ended.
    delete player;
    player = nullptr;
  }
}

cMidiStream* cMidiPlayerSet::Player(int slot) { return CheckedAt(m_Players, slot); }

void cMidiPlayerSet::StopAll(int pause) {
  for (cMidiStream* player : m_Players)
    if (player) player->PauseOrStop(pause);
}

int cMidiPlayerSet::Play(int slot, const std::string& path, int loop) {
  // Runs before the checks, so a refused path or slot also ends the current song.
  StopAll(1);
  Clear();
  std::string extension;
  GetExtension(extension, path);
  if (extension != "mid") return 0;
  if (slot < 0 || slot >= static_cast<int>(m_Players.size())) {
    // Reported (and the close asked for); the song takes the first slot meanwhile.
    CheckedAt(m_Players, slot);
    if (m_Players.empty()) return 0;
    slot = 0;
  }
  cMidiStream*& entry = m_Players[static_cast<std::size_t>(slot)];
  entry = new cMidiStream(path);
  // The player without an image stays in its slot until the next Clear.
  if (!entry->HasImage()) return 0;
  entry->Restart(loop);
  return 1;
}
