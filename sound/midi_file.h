// The Standard MIDI File loader: a format 0 or 1 file becomes one format-0
// image in memory, every track merged by time, every event with its own
// status byte and one end of track at the end. The MIDI player plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

// Variable-length quantities: the number of bytes read or written (1..4), 0
// for an over-long quantity or a value of 0x10000000 or more.
int ReadVarLen(const BYTE* bytes, DWORD& value);
int WriteVarLen(std::vector<BYTE>& out, DWORD value);

class cMidiFile {
 public:
  // Image layout: the first event stands at offset 22, the track length at 18.
  static constexpr std::size_t kFirstEvent = 22;
  static constexpr std::size_t kTrackLengthAt = 18;

  // One source event while converting: its absolute time, its status, and
  // the bytes that follow the status in the file.
  struct EVENT {
    DWORD dwTime = 0;
    BYTE bStatus = 0;
    const BYTE* lpData = nullptr;
    std::size_t nLength = 0;
  };
  using TRACKS = std::vector<std::vector<EVENT>>;

  explicit cMidiFile(const std::string& path);
  virtual ~cMidiFile();
  cMidiFile(const cMidiFile&) = delete;
  cMidiFile& operator=(const cMidiFile&) = delete;

  const std::string& Name() const { return m_strName; }
  bool HasImage() const { return !m_Image.empty(); }
  const std::vector<BYTE>& Image() const { return m_Image; }

  // The image of `data` (empty when refused); messages name `name`.
  static std::vector<BYTE> Check(const std::string& name, const std::vector<BYTE>& data);
  // False (and `tracks` incomplete) when the data cannot be read as tracks.
  static bool ParseTracks(const std::vector<BYTE>& data, TRACKS& tracks, std::size_t& count);
  static std::vector<EVENT> MergeTracks(const TRACKS& tracks, std::size_t count);
  // Empty when a time gap cannot be written as a quantity.
  static std::vector<BYTE> WriteImage(const std::vector<BYTE>& data, const std::vector<EVENT>& ordered);

 protected:
  std::string m_strName;
  std::vector<BYTE> m_Image;

 private:
  void Load(const std::string& path);
  static std::vector<BYTE> Convert(const std::string& name, const std::vector<BYTE>& data);
};
