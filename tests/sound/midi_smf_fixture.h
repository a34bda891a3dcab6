// Hand-made Standard MIDI File bytes for the loader and player tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline void PutBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A file with the given tracks (each the raw event bytes, end of track
// included) in chunks of their exact length.
inline Bytes Smf(int format, int division, std::initializer_list<Bytes> tracks) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  PutBigEndian(out, static_cast<std::uint32_t>(format), 2);
  PutBigEndian(out, static_cast<std::uint32_t>(tracks.size()), 2);
  PutBigEndian(out, static_cast<std::uint32_t>(division), 2);
  for (const Bytes& track : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBigEndian(out, static_cast<std::uint32_t>(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
  }
  return out;
}

// The 22-byte header of a converted image with its track length.
inline Bytes ImageHeader(int division, std::uint32_t trackLength) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  PutBigEndian(out, static_cast<std::uint32_t>(division), 2);
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  PutBigEndian(out, trackLength, 4);
  return out;
}

inline Bytes Image(int division, const Bytes& events) {
  Bytes out = ImageHeader(division, static_cast<std::uint32_t>(events.size()));
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
