// The program's own MIDI player: a converted Standard MIDI File played
// through a MIDI stream on the mapper, fed from two rotating 24000-byte
// buffers that the player's callback thread refills.
//
// One mutex covers every verb and the callback thread's handler, and the
// destructor ends that thread before anything is freed: the owner's play,
// pause, stop and delete never race a refill, an end of song or a loop.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/thread.h"
#include "platform/midi/midi_out.h"
#include "sound/midi_file.h"

class cMidiStream : public cMidiFile {
 public:
  static constexpr int kBufferCount = 2;
  static constexpr DWORD kBufferSize = 24000;
  enum State { kStopped = 0, kPlaying = 1, kPaused = 2 };

  explicit cMidiStream(const std::string& path);
  ~cMidiStream() override;

  void Restart(int loop);
  void PauseOrStop(int pause);

  int State() const;
  DWORD ReadOffset() const;
  HMIDISTRM Stream() const { return m_hStream; }
  const MIDIHDR& Header(int index) const { return m_Headers[static_cast<std::size_t>(index)]; }
  // Blocks until the callback thread has handled `count` position callbacks
  // (the stream's MidiStreamCallbacksPosted counts the ones sent).
  void WaitForCallbacks(unsigned count);

 private:
  void Open();
  DWORD FillBuffer(const BYTE* source, const BYTE* end, MIDIHDR& header);
  void OutBuffer();
  void RestartLocked(int loop);
  void PauseOrStopLocked(int pause);
  void OnPositionCallback(const MIDIHDR* header);
  DWORD TrackEnd() const;
  // Our own text for a stream error code (never a shared buffer).
  static std::string ErrorText(MMRESULT code);
  // Logs a failed verb with its text; the work goes on.
  void Check(const char* verb, MMRESULT result) const;
  static unsigned MidiThreadProc(void* player);

  mutable std::mutex m_Mutex;
  std::condition_variable m_Handled;
  int m_nCurrent = 0;
  HMIDISTRM m_hStream = nullptr;
  std::vector<MIDIHDR> m_Headers;
  std::vector<std::vector<char>> m_Blocks;
  DWORD m_dwReadOffset = kFirstEvent;
  // The delta of skipped meta events not yet given to a written event; kept
  // across fills so that an event moved to the next buffer keeps its time.
  DWORD m_dwPendingDelta = 0;
  int m_nState = kStopped;
  int m_nLoop = 0;
  cThread m_Thread;
  bool m_bClosing = false;
  // Position callbacks handled, and the count up to which they were sent
  // before the last stop (so they speak of buffers that are gone).
  unsigned m_nHandled = 0;
  unsigned m_nVoidUpTo = 0;
};

// One player per music slot for the BGM manager.
class cMidiPlayerSet {
 public:
  cMidiPlayerSet() = default;
  ~cMidiPlayerSet();
  cMidiPlayerSet(const cMidiPlayerSet&) = delete;
  cMidiPlayerSet& operator=(const cMidiPlayerSet&) = delete;

  void SetSlotCount(int count);
  // 1 when the song started, 0 otherwise.
  int Play(int slot, const std::string& path, int loop);
  void StopAll(int pause);
  // Deletes every slot's player.
  void Clear();
  cMidiStream* Player(int slot);

 private:
  std::vector<cMidiStream*> m_Players;
};
