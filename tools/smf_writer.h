// A small Standard MIDI File writer for the music of the default game:
// tracks of notes, program changes and tempo changes at absolute ticks,
// written as format 1 (format 0 for a single track) with every status in full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class cSmfWriter {
 public:
  explicit cSmfWriter(int division) : m_nDivision(division) {}

  // The index of a new, empty track.
  int AddTrack();
  void Tempo(int track, std::uint32_t tick, std::uint32_t microsPerQuarter);
  void Program(int track, std::uint32_t tick, int channel, int program);
  void Controller(int track, std::uint32_t tick, int channel, int controller, int value);
  void Note(int track, std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);

  // The file; each track ends at its last event.
  std::string Bytes() const;

 private:
  struct EVENT {
    std::uint32_t tick;
    int order;  // at one tick: notes off, then settings, then notes on
    std::vector<std::uint8_t> bytes;
  };
  void Add(int track, std::uint32_t tick, int order, std::vector<std::uint8_t> bytes);

  int m_nDivision;
  std::vector<std::vector<EVENT>> m_Tracks;
};
