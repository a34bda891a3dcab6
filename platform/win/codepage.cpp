#include "platform/win/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace {

// One iconv handle per direction and thread: a handle carries shift state and
// must never be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (Ready()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // False when the input holds a sequence the source set does not define, or
  // ends inside a character.
  bool Convert(std::string_view in, std::string& out) {
    if (!Ready()) return false;
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    std::string buffer(in.size() * 3 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t done = 0;
    for (;;) {
      char* dst = buffer.data() + done;
      std::size_t dstLeft = buffer.size() - done;
      const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      done = buffer.size() - dstLeft;
      if (rc != static_cast<std::size_t>(-1)) break;
      if (errno != E2BIG) return false;
      buffer.resize(buffer.size() * 2);
    }
    buffer.resize(done);
    out = std::move(buffer);
    return true;
  }

 private:
  bool Ready() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  iconv_t m_cd;
};

// "CP932" and never "SHIFT_JIS": only CP932 keeps 0x5C a backslash and 0x7E a
// tilde and knows the NEC and IBM rows.
Converter& FromCp932() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& ToCp932() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

// ASCII is the same in both sets; most texts at the edges (paths above all)
// are plain ASCII and need no converter.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool IsDBCSLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsDBCSTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool Cp932ToUtf8(std::string_view cp932, std::string& utf8) {
  if (IsAscii(cp932)) {
    utf8.assign(cp932);
    return true;
  }
  return FromCp932().Convert(cp932, utf8);
}

bool Utf8ToCp932(std::string_view utf8, std::string& cp932) {
  if (IsAscii(utf8)) {
    cp932.assign(utf8);
    return true;
  }
  return ToCp932().Convert(utf8, cp932);
}

std::string Cp932ToUtf8OrRaw(std::string_view cp932) {
  std::string utf8;
  if (!Cp932ToUtf8(cp932, utf8)) utf8.assign(cp932);
  return utf8;
}

std::string Utf8ToCp932OrRaw(std::string_view utf8) {
  std::string cp932;
  if (!Utf8ToCp932(utf8, cp932)) cp932.assign(utf8);
  return cp932;
}
