// LoadWaveFile: a RIFF reader that descends and ascends chunks the way the
// multimedia file functions do, so the same files pass and fail.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/log.h"
#include "platform/win/file_system.h"
#include "sound/se.h"

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kFormatRecordSize = 18;

DWORD ReadDword(const std::string& bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
  return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<DWORD>(p[3]) << 24);
}

struct Chunk {
  std::size_t nData = 0;  // offset of the chunk's data
  DWORD dwSize = 0;
};

// Walks the chunks from `from` up to `end` (the parent's end or the file's),
// skipping each with its pad byte, until one has the id (and, for RIFF, the
// form type). `from` then points after the found chunk's header.
bool FindChunk(const std::string& bytes, std::size_t& from, std::size_t end, std::string_view id, std::string_view form,
               Chunk& found) {
  end = std::min(end, bytes.size());
  while (from + kHeaderSize <= end) {
    const DWORD size = ReadDword(bytes, from + 4);
    const std::size_t data = from + kHeaderSize;
    const bool formMatches = form.empty() || (data + 4 <= end && bytes.compare(data, 4, form) == 0);
    if (bytes.compare(from, 4, id) == 0 && formMatches) {
      found = {data, size};
      from = data;
      return true;
    }
    from = data + size + (size & 1);
  }
  return false;
}

bool Refuse(const char* format, const std::string& path) {
  ReportPrintBoth(format, path.c_str());
  return false;
}

constexpr const char* kNotRiffWave = "%s の読み込みに失敗しました…\n不正なファイルです。";
constexpr const char* kUnsupported =
    "%s "
    "の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生できます。";
constexpr const char* kNotPcm =
    "%s の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。";

void ReadFormatRecord(const std::uint8_t* p, WAVEFORMATEX& f) {
  auto word = [p](int at) { return static_cast<WORD>(p[at] | (p[at + 1] << 8)); };
  auto dword = [&word](int at) { return static_cast<DWORD>(word(at)) | (static_cast<DWORD>(word(at + 2)) << 16); };
  f.wFormatTag = word(0);
  f.nChannels = word(2);
  f.nSamplesPerSec = dword(4);
  f.nAvgBytesPerSec = dword(8);
  f.nBlockAlign = word(12);
  f.wBitsPerSample = word(14);
  f.cbSize = word(16);
}

}  // namespace

bool LoadWaveFile(const std::string& path, WAVEDATA& wave) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  std::size_t at = 0;
  Chunk riff;
  if (!FindChunk(bytes, at, bytes.size(), "RIFF", "WAVE", riff)) return Refuse(kNotRiffWave, path);
  const std::size_t riffEnd = riff.nData + riff.dwSize;
  at = riff.nData + 4;
  Chunk fmt;
  if (!FindChunk(bytes, at, riffEnd, "fmt ", "", fmt)) return false;
  if (fmt.dwSize > kFormatRecordSize) return Refuse(kUnsupported, path);
  if (fmt.nData + fmt.dwSize > bytes.size()) return Refuse(kUnsupported, path);
  std::uint8_t record[kFormatRecordSize] = {};
  std::memcpy(record, bytes.data() + fmt.nData, fmt.dwSize);
  ReadFormatRecord(record, wave.wfx);
  if (wave.wfx.wFormatTag != WAVE_FORMAT_PCM) return Refuse(kNotPcm, path);
  // The search for "data" goes on after "fmt ", as an ascend leaves it.
  at = fmt.nData + fmt.dwSize + (fmt.dwSize & 1);
  Chunk data;
  if (!FindChunk(bytes, at, riffEnd, "data", "", data) || data.dwSize == 0) return false;
  // A size no buffer can take stands for the failed allocation.
  if (data.dwSize > DSBSIZE_MAX) return false;
  wave.dwSize = data.dwSize;
  // The count read is not checked: a short "data" chunk keeps only the bytes
  // the file holds, so a few bytes stating a huge chunk cost no more than
  // the file.
  const std::size_t start = std::min(bytes.size(), data.nData);
  const std::size_t held = std::min<std::size_t>(bytes.size() - start, data.dwSize);
  wave.vecData.assign(bytes.data() + start, bytes.data() + start + held);
  return true;
}

void FreeWaveData(WAVEDATA& wave) {
  wave.vecData.clear();
  wave.vecData.shrink_to_fit();
}
