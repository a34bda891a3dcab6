#include "sound/midi_file.h"

#include <cstring>
#include <functional>
#include <queue>
#include <utility>

#include "core/log.h"
#include "platform/win/file_system.h"

namespace {

constexpr BYTE kMeta = 0xFF;
constexpr BYTE kEndOfTrack = 0x2F;

DWORD BigEndian(const std::vector<BYTE>& data, std::size_t at, int bytes) {
  DWORD value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | data[at + static_cast<std::size_t>(i)];
  return value;
}

bool TagAt(const std::vector<BYTE>& data, std::size_t at, const char* tag) {
  return at + 4 <= data.size() && std::memcmp(data.data() + at, tag, 4) == 0;
}

// Reads a track without ever leaving [pos, end): a quantity or an event that
// would run past the end makes the reader fail instead.
class cTrackCursor {
 public:
  cTrackCursor(const BYTE* data, std::size_t pos, std::size_t end) : m_lpData(data), m_nPos(pos), m_nEnd(end) {}

  bool AtEnd() const { return m_nPos >= m_nEnd; }
  std::size_t Left() const { return m_nEnd - m_nPos; }
  const BYTE* Here() const { return m_lpData + m_nPos; }
  BYTE Peek() const { return m_lpData[m_nPos]; }

  bool Skip(std::size_t bytes) {
    if (bytes > Left()) return false;
    m_nPos += bytes;
    return true;
  }
  bool VarLen(DWORD& value, std::size_t& size) {
    // ReadVarLen reads at most 4 bytes; copy what is left so it never reads past the end.
    BYTE bytes[4] = {0x80, 0x80, 0x80, 0x80};
    std::memcpy(bytes, Here(), Left() < 4 ? Left() : 4);
    const int read = ReadVarLen(bytes, value);
    if (read == 0 || static_cast<std::size_t>(read) > Left()) return false;
    size = static_cast<std::size_t>(read);
    return true;
  }

 private:
  const BYTE* m_lpData;
  std::size_t m_nPos;
  std::size_t m_nEnd;
};

// The number of bytes stored after the status of an event whose data starts
// at the cursor; false for a status a file may not hold or a quantity that
// runs off the track.
bool EventDataLength(cTrackCursor cursor, BYTE status, std::size_t& length) {
  if (status >= 0x80 && status <= 0xEF) {
    length = (status >= 0xC0 && status <= 0xDF) ? 1 : 2;
    return length <= cursor.Left();
  }
  std::size_t typeBytes = 0;
  if (status == kMeta)
    typeBytes = 1;
  else if (status != 0xF0 && status != 0xF7)
    return false;  // system common and real-time bytes have no place in a file
  if (!cursor.Skip(typeBytes)) return false;
  DWORD size = 0;
  std::size_t sizeBytes = 0;
  if (!cursor.VarLen(size, sizeBytes)) return false;
  length = typeBytes + sizeBytes + size;
  return length <= typeBytes + cursor.Left();
}

// Reads one track's events up to its end of track; false when the track is
// broken. The end time is raised to the track's end.
bool ParseTrack(cTrackCursor cursor, std::vector<cMidiFile::EVENT>& events, DWORD& endTime) {
  DWORD time = 0;
  BYTE runningStatus = 0;
  while (!cursor.AtEnd()) {
    DWORD delta = 0;
    std::size_t deltaBytes = 0;
    if (!cursor.VarLen(delta, deltaBytes) || !cursor.Skip(deltaBytes) || cursor.AtEnd()) return false;
    time += delta;
    BYTE status = runningStatus;
    if (cursor.Peek() & 0x80) {
      status = cursor.Peek();
      cursor.Skip(1);
    }
    if (status == 0) return false;  // a data byte before any channel status
    // Only channel statuses run on: a meta or system-exclusive event leaves
    // the running status as it was.
    if (status < 0xF0) runningStatus = status;
    if (status == kMeta && cursor.Left() >= 2 && cursor.Here()[0] == kEndOfTrack && cursor.Here()[1] == 0) {
      if (time > endTime) endTime = time;
      return true;
    }
    std::size_t length = 0;
    if (!EventDataLength(cursor, status, length)) return false;
    events.push_back({time, status, cursor.Here(), length});
    cursor.Skip(length);
  }
  return false;
}

// The end-of-track bytes of the one final event.
constexpr BYTE kEndOfTrackData[] = {kEndOfTrack, 0x00};

}  // namespace

int ReadVarLen(const BYTE* bytes, DWORD& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    value += bytes[i] & 0x7F;
    if (!(bytes[i] & 0x80)) return i + 1;
    value <<= 7;
  }
  return 0;
}

int WriteVarLen(std::vector<BYTE>& out, DWORD value) {
  if (value >= 0x10000000) return 0;
  int size = 1;
  while (size < 4 && value >= (DWORD{1} << (7 * size))) ++size;
  for (int i = size - 1; i >= 0; --i) {
    const BYTE group = static_cast<BYTE>(value >> (7 * i) & 0x7F);
    out.push_back(i > 0 ? static_cast<BYTE>(group | 0x80) : group);
  }
  return size;
}

cMidiFile::cMidiFile(const std::string& path) : m_strName(path) { Load(path); }

cMidiFile::~cMidiFile() = default;

void cMidiFile::Load(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    ReportPrintBoth("Midi %s Create ファイルが開けません", m_strName.c_str());
    return;
  }
  m_Image = Check(m_strName, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

std::vector<BYTE> cMidiFile::Check(const std::string& name, const std::vector<BYTE>& data) {
  if (!TagAt(data, 0, "MThd")) {
    ReportPrintBoth("Midi %s Init 標準MIDIでない(4)", name.c_str());
    return {};
  }
  if (data.size() < 14 || BigEndian(data, 4, 4) != 6) {
    ReportPrintBoth("Midi %s Init 標準MIDIでない(6)", name.c_str());
    return {};
  }
  const DWORD format = BigEndian(data, 8, 2);
  if (format == 2) {
    ReportPrintBoth("Midi %s Init 対応フォーマットが2でない", name.c_str());
    return {};
  }
  if (format > 2) {
    ReportPrintBoth("Midi %s Init 対応フォーマットが0または1でない", name.c_str());
    return {};
  }
  std::vector<BYTE> image;
  if (TagAt(data, 14, "MTrk")) image = Convert(name, data);
  if (image.empty()) ReportPrintBoth("Midi %s Init 標準MIDIでない(4)", name.c_str());
  return image;
}

std::vector<BYTE> cMidiFile::Convert(const std::string&, const std::vector<BYTE>& data) {
  TRACKS tracks;
  std::size_t count = 0;
  if (!ParseTracks(data, tracks, count)) return {};
  return WriteImage(data, MergeTracks(tracks, count));
}

bool cMidiFile::ParseTracks(const std::vector<BYTE>& data, TRACKS& tracks, std::size_t& count) {
  const DWORD trackCount = BigEndian(data, 10, 2);
  // Every track is at least its chunk header: a count the rest of the file
  // cannot hold is refused before the lists are made.
  if (trackCount == 0 || data.size() < 14 || trackCount > (data.size() - 14) / 8) return false;
  tracks.assign(trackCount, {});
  count = 0;
  DWORD endTime = 0;
  std::size_t pos = 14;
  for (auto& track : tracks) {
    // Each track is a chunk of its own length; a track must end inside it.
    if (!TagAt(data, pos, "MTrk") || pos + 8 > data.size()) return false;
    const std::size_t length = BigEndian(data, pos + 4, 4);
    const std::size_t begin = pos + 8;
    const std::size_t end = length > data.size() - begin ? data.size() : begin + length;
    if (!ParseTrack(cTrackCursor(data.data(), begin, end), track, endTime)) return false;
    count += track.size();
    pos = end;
  }
  tracks.back().push_back({endTime, kMeta, kEndOfTrackData, sizeof kEndOfTrackData});
  ++count;
  return true;
}

std::vector<cMidiFile::EVENT> cMidiFile::MergeTracks(const TRACKS& tracks, std::size_t count) {
  // The next event of every track that has one, earliest on top; at one time
  // the earlier track wins. A heap, so a file of many tracks merges in
  // time proportional to its events rather than events times tracks.
  using Head = std::pair<DWORD, std::size_t>;  // time, track
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  std::vector<std::size_t> cursor(tracks.size(), 0);
  for (std::size_t t = 0; t < tracks.size(); ++t)
    if (!tracks[t].empty()) heads.push({tracks[t][0].dwTime, t});
  std::vector<EVENT> ordered;
  ordered.reserve(count);
  while (ordered.size() < count && !heads.empty()) {
    const std::size_t t = heads.top().second;
    heads.pop();
    ordered.push_back(tracks[t][cursor[t]++]);
    if (cursor[t] < tracks[t].size()) heads.push({tracks[t][cursor[t]].dwTime, t});
  }
  return ordered;
}

std::vector<BYTE> cMidiFile::WriteImage(const std::vector<BYTE>& data, const std::vector<EVENT>& ordered) {
  std::vector<BYTE> image = {'M', 'T',      'h',      'd', 0,   0,   0,   6, 0, 0, 0,
                             1,   data[12], data[13], 'M', 'T', 'r', 'k', 0, 0, 0, 0};
  DWORD previous = 0;
  for (const EVENT& event : ordered) {
    if (WriteVarLen(image, event.dwTime - previous) == 0) return {};
    image.push_back(event.bStatus);
    image.insert(image.end(), event.lpData, event.lpData + event.nLength);
    previous = event.dwTime;
  }
  const DWORD length = static_cast<DWORD>(image.size() - kFirstEvent);
  for (int i = 0; i < 4; ++i)
    image[kTrackLengthAt + static_cast<std::size_t>(i)] = static_cast<BYTE>(length >> (24 - 8 * i));
  return image;
}
