/*
 * Events collect per track as ready-made MIDI bytes at absolute ticks, and nothing is laid out
 * until Bytes() sorts a copy of each track, turns ticks into delta times and puts the length
 * before the data. Calls may therefore come in any tick order, but a track index must first come
 * from AddTrack.
 */
#include "tools/smf_writer.h"

#include <algorithm>

namespace {

void PutBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Seven bits a byte, high group first, the top bit set on all but the last: 200 becomes 0x81 0x48.
// Four groups carry 28 bits.
void PutVarLen(std::string& out, std::uint32_t value) {
  int groups = 1;
  while (groups < 4 && value >> (7 * groups)) ++groups;
  for (int i = groups - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (7 * i) & 0x7F) | (i ? 0x80 : 0)));
}

std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value & 0x7F); }
std::uint8_t Status(int kind, int channel) { return static_cast<std::uint8_t>(kind | (channel & 0x0F)); }

}  // namespace

int cSmfWriter::AddTrack() {
  m_Tracks.emplace_back();
  return static_cast<int>(m_Tracks.size()) - 1;
}

void cSmfWriter::Add(int track, std::uint32_t tick, int order, std::vector<std::uint8_t> bytes) {
  m_Tracks[static_cast<std::size_t>(track)].push_back({tick, order, std::move(bytes)});
}

void cSmfWriter::Tempo(int track, std::uint32_t tick, std::uint32_t micros) {
  Add(track, tick, 1,
      {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
       static_cast<std::uint8_t>(micros)});
}

void cSmfWriter::Program(int track, std::uint32_t tick, int channel, int program) {
  Add(track, tick, 1, {Status(0xC0, channel), Byte(program)});
}

void cSmfWriter::Controller(int track, std::uint32_t tick, int channel, int controller, int value) {
  Add(track, tick, 1, {Status(0xB0, channel), Byte(controller), Byte(value)});
}

void cSmfWriter::Note(int track, std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
  Add(track, tick, 2, {Status(0x90, channel), Byte(key), Byte(velocity)});
  // Order 0 puts this before a note on at the same tick, so a key struck again just as it ends is
  // not silenced.
  Add(track, tick + length, 0, {Status(0x80, channel), Byte(key), 0});
}

std::string cSmfWriter::Bytes() const {
  std::string out = "MThd";
  PutBigEndian(out, 6, 4);
  PutBigEndian(out, m_Tracks.size() == 1 ? 0 : 1, 2);
  PutBigEndian(out, static_cast<std::uint32_t>(m_Tracks.size()), 2);
  PutBigEndian(out, static_cast<std::uint32_t>(m_nDivision), 2);
  for (std::vector<EVENT> events : m_Tracks) {
    // Stability keeps call order among events equal in tick and order, such as a controller set
    // before a program change.
    std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string track;
    std::uint32_t previous = 0;
    for (const EVENT& e : events) {
      PutVarLen(track, e.tick - previous);
      track.append(e.bytes.begin(), e.bytes.end());
      previous = e.tick;
    }
    // The explicit length keeps the zero bytes, the first of which would otherwise end the
    // literal.
    track += std::string("\x00\xFF\x2F\x00", 4);
    out += "MTrk";
    PutBigEndian(out, static_cast<std::uint32_t>(track.size()), 4);
    out += track;
  }
  return out;
}
