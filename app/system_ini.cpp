#include "app/system_ini.h"

#include <climits>
#include <cstdio>
#include <memory>

#include "core/checked_access.h"
#include "data/data_paths.h"
#include "platform/win/file_system.h"

cSystemIni g_SystemIni;

namespace {

constexpr int kMaxSegments = 10000;
// The game's buffers held 2048 bytes with the terminator. Longer keys and
// values are still read to their end (so the file stays in step) but only
// their first 2047 bytes are kept.
constexpr std::size_t kBufferKeep = 2047;
constexpr int kFreeStageRecord = 8;
constexpr std::size_t kFreeStageMin = 2;

// The integer member each record position sets; FreeStage's slot is empty.
int cSystemIni::*const kIntMembers[kSystemIniKeyCount] = {
    &cSystemIni::Direct3D,        &cSystemIni::WindowMode,    &cSystemIni::Bpp,
    &cSystemIni::VSync,           &cSystemIni::D3D_FontCache, &cSystemIni::DD_FontCache,
    &cSystemIni::DD_VideoStretch, &cSystemIni::ShowFps,       nullptr,
    &cSystemIni::English,
};

// Positions whose default comes from the record (English is always 0).
constexpr int kDefaultedInts = 8;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The leading decimal number of a text as the C library's atoi reads it:
// blanks, an optional sign, digits; none gives 0. Saturates instead of
// overflowing.
int LeadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    if (n >= limit) {
      n = limit;
      break;
    }
  }
  return static_cast<int>(negative ? -n : n);
}

void Keep(std::string& buffer, int c) {
  if (buffer.size() < kBufferKeep) buffer.push_back(static_cast<char>(c));
}

enum class KeyEnd { Value, Line, Success, Failure };

KeyEnd ReadKey(std::FILE* f, std::string& key) {
  for (;;) {
    const int c = std::fgetc(f);
    switch (c) {
      case EOF: return KeyEnd::Failure;
      case '\0': return KeyEnd::Success;
      case ' ':
      case '\t':
      case '\r': continue;
      case '=': return KeyEnd::Value;
      // "Exit" counts only when its line feed is read.
      case '\n': return key == "Exit" ? KeyEnd::Success : KeyEnd::Line;
      default: Keep(key, c);
    }
  }
}

// Up to a space, tab, '/', line feed, NUL or the end of the file; the
// terminator is dropped, a carriage return is kept.
void ReadValue(std::FILE* f, std::string& value) {
  for (;;) {
    const int c = std::fgetc(f);
    switch (c) {
      case EOF:
      case ' ':
      case '\t':
      case '/':
      case '\n':
      case '\0': return;
      default: Keep(value, c);
    }
  }
}

int FindKey(const std::string& key, const std::vector<cSysOptionEntry>& keys) {
  for (int i = 0; i < static_cast<int>(keys.size()); ++i)
    if (CheckedAt(keys, i).strKey == key) return i;
  return -1;
}

void Apply(int position, const std::string& value, cSystemIni& values) {
  if (position < 0 || position >= kSystemIniKeyCount) return;
  if (position == kFreeStageRecord) {
    if (value.size() >= kFreeStageMin && value.size() <= kFreeStageMax) values.FreeStage = value;
    return;
  }
  values.*kIntMembers[position] = LeadingNumber(value);
}

}  // namespace

void SetSystemIniDefaults(cSystemIni& values, const std::vector<cSysOptionEntry>& keys) {
  for (int i = 0; i < kDefaultedInts; ++i) values.*kIntMembers[i] = CheckedAt(keys, i).nDefault;
  // The system data is a project file: its stage stays inside the game
  // folder. The ini and the command line are the player's own.
  ResourceGamePath(CheckedAt(keys, kFreeStageRecord).strDefaultText.substr(0, kFreeStageMax), values.FreeStage);
  values.English = 0;
}

int ReadSystemIni(const char* fileName, cSystemIni& values, const std::vector<cSysOptionEntry>& keys) {
  std::unique_ptr<std::FILE, FileCloser> file(OpenGameFile(fileName, "rb"));
  if (!file) return 0;
  std::string key, value;
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    key.clear();
    switch (ReadKey(file.get(), key)) {
      case KeyEnd::Failure: return 0;
      case KeyEnd::Success: return 1;
      case KeyEnd::Line: continue;
      case KeyEnd::Value: break;
    }
    value.clear();
    ReadValue(file.get(), value);
    Apply(FindKey(key, keys), value, values);
  }
  return 1;
}
