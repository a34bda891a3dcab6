#include "core/text_util.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>

#include "core/format.h"
#include "platform/win/codepage.h"
#include "platform/win/crt_random.h"
#include "platform/win/file_system.h"

namespace {

// Longest extension MakeNumberedName keeps, in bytes.
constexpr std::size_t kMaxNumberedExtension = 31;

// IsDbcsPair for a byte inside a view: the view's end is not a trail byte.
bool IsPairAt(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && IsDBCSLeadByte(static_cast<unsigned char>(text[i])) &&
         IsDBCSTrailByte(static_cast<unsigned char>(text[i + 1]));
}

// Position after the last backslash that is a separator, or npos. Walks from
// the start so a pair's trail byte 0x5C is never taken for one.
std::size_t AfterLastSeparator(std::string_view path) {
  std::size_t after = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsPairAt(path, i))
      ++i;
    else if (path[i] == '\\')
      after = i + 1;
  }
  return after;
}

// '.' (0x2E) is never a CP932 trail byte, so a plain search is exact.
std::size_t LastDot(std::string_view path) { return path.rfind('.'); }

// The first `limit` bytes of text at most, without splitting a pair.
std::string_view CutWhole(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = 0;
  while (end < limit) {
    const std::size_t step = IsPairAt(text, end) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return text.substr(0, end);
}

}  // namespace

void FormatString(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatted before assigning: an argument may be out's own text.
  std::string text = StrFormatV(format, args);
  va_end(args);
  out = std::move(text);
}

std::string& AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrFormatV(format, args);
  va_end(args);
  out += text;
  return out;
}

bool IsDbcsPair(const char* text) {
  return text != nullptr && IsDBCSLeadByte(static_cast<unsigned char>(text[0])) &&
         IsDBCSTrailByte(static_cast<unsigned char>(text[1]));
}

int CountChars(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsPairAt(text, i)) {
      ++i;
      ++count;
    } else if (text[i] != '\n') {
      ++count;
    }
  }
  return count;
}

int RandomRange(int a, int b) {
  const std::int64_t low = std::min(a, b);
  const std::int64_t high = std::max(a, b);
  // 64-bit span: a full int range neither overflows nor divides by zero. The
  // draw is taken even for a span of one, as replays expect.
  const std::int64_t span = high - low + 1;
  return static_cast<int>(low + crt_rand() % span);
}

int ToRelativePath(std::string& path) {
  if (PathIsRelativeA(path)) return 1;
  std::string current;
  if (!GetCurrentDirectoryA(current)) return 0;
  std::string relative;
  if (!PathRelativePathToA(relative, current, path)) return 0;
  path = std::move(relative);
  return 1;
}

int ToRelativePathStr(std::string& path) { return ToRelativePath(path); }

int ToAbsolutePath(std::string& path) {
  if (!PathIsRelativeA(path)) return 1;
  std::string full;
  // An empty path names the current folder itself.
  const bool ok = path.empty() ? GetCurrentDirectoryA(full) : GetFullPathNameA(path, full);
  if (!ok) return 0;
  path = std::move(full);
  return 1;
}

void StripDirectory(std::string& path) {
  const std::size_t after = AfterLastSeparator(path);
  if (after != std::string::npos) path.erase(0, after);
}

int ChangeExtension(std::string& out, std::string_view path, const char* extension) {
  const std::size_t dot = LastDot(path);
  // Built aside first: path may view out.
  std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  if (dot != std::string_view::npos && extension != nullptr) {
    result += '.';
    result += extension;
  }
  out = std::move(result);
  return dot == std::string_view::npos ? 0 : 1;
}

int StripExtension(std::string& path) {
  const std::size_t dot = LastDot(path);
  if (dot == std::string::npos) return 0;
  path.erase(dot);
  return 1;
}

int StripExtensionStr(std::string& path) { return StripExtension(path); }

int GetExtension(std::string& out, std::string_view path) {
  const std::size_t dot = LastDot(path);
  if (dot == std::string_view::npos) return 0;
  out = std::string(path.substr(dot + 1));
  return 1;
}

int MakeNumberedName(std::string& out, std::string_view path, int n) {
  const std::size_t dot = LastDot(path);
  if (dot == std::string_view::npos) return 0;
  const std::string name(path.substr(0, dot));
  const std::string extension(CutWhole(path.substr(dot + 1), kMaxNumberedExtension));
  out = name + " (" + std::to_string(n) + ")." + extension;
  return 1;
}

int FindNewestNumbered(std::string& out, std::string_view path, const char* extension) {
  std::string base;
  ChangeExtension(base, path, extension);  // without a '.' base is the path itself
  for (int number = 999; number >= 0; --number) {
    std::string candidate = base;
    AppendFormat(candidate, "_%d%d%d", number / 100, number / 10 % 10, number % 10);
    if (GetFileAttributesA(candidate) != INVALID_FILE_ATTRIBUTES) {
      out = std::move(candidate);
      return 1;
    }
  }
  return 0;
}

int FindNewestNumberedStr(std::string& out, const std::string& path, const char* extension) {
  return FindNewestNumbered(out, path, extension);
}
