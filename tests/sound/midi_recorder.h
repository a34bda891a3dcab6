// A synthesizer for the MIDI tests: it sounds nothing and writes down every
// message with the sample at which it arrived (the frames rendered since the
// stream opened).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/midi/midi_synth.h"

class MidiRecorder final : public IMidiSynth {
 public:
  // Every open resets: the clock counts from the open.
  void Reset() override {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_nClock = 0;
    }
    Put("reset");
  }
  void ShortMessage(DWORD message) override {
    std::ostringstream line;
    line << std::hex << message;
    Put(line.str());
  }
  void LongMessage(const BYTE* bytes, DWORD length) override {
    std::ostringstream line;
    line << "long";
    for (DWORD i = 0; i < length; ++i) line << ' ' << std::hex << static_cast<int>(bytes[i]);
    Put(line.str());
  }
  void NotesOff() override { Put("off"); }
  void Render(float*, int frames) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nClock += static_cast<std::uint64_t>(frames);
  }

  // "sample: message" lines, and forgets them.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::move(m_Lines);
  }

 private:
  void Put(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.push_back(std::to_string(m_nClock) + ": " + what);
  }
  std::mutex m_Mutex;
  std::uint64_t m_nClock = 0;
  std::vector<std::string> m_Lines;
};

// Streams opened while alive are pulled at `rate` and sound through a recorder.
class ScopedMidiRecorder {
 public:
  explicit ScopedMidiRecorder(int rate) {
    MidiMapperSetup setup;
    setup.pulledRate = rate;
    setup.makeSynth = [this](int) {
      auto made = std::make_unique<MidiRecorder>();
      m_lpRecorder = made.get();
      return std::unique_ptr<IMidiSynth>(std::move(made));
    };
    m_bConfigured = MidiMapperConfigure(setup);
  }
  ~ScopedMidiRecorder() { MidiMapperConfigure(MidiMapperSetup{}); }
  ScopedMidiRecorder(const ScopedMidiRecorder&) = delete;
  ScopedMidiRecorder& operator=(const ScopedMidiRecorder&) = delete;

  bool Configured() const { return m_bConfigured; }
  // The recorder of the streams opened so far (null before the first open).
  MidiRecorder* Recorder() const { return m_lpRecorder; }

 private:
  bool m_bConfigured = false;
  MidiRecorder* m_lpRecorder = nullptr;
};
