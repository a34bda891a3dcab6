// Mirrors the source tree for a compiler that takes only UTF-8 as its
// execution character set: every non-ASCII character inside a narrow string
// or character literal becomes its CP932 bytes as octal escapes, so the
// program sees the same bytes it gets from -fexec-charset=CP932. Comments,
// prefixed literals (u8, u, U, L) and everything else are copied unchanged.
//
//   cp932_literals SOURCE_ROOT MIRROR_ROOT
//
// Only files whose mirrored bytes differ are rewritten, so a rebuild stays
// incremental; files gone from the source go from the mirror too. Top-level
// entries starting with "build" or "." are not mirrored.
#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

class Cp932 {
 public:
  // TRANSLIT as the compiler's own conversion has it; it changes nothing
  // for text that has a CP932 form.
  Cp932() : cd_(iconv_open("CP932//TRANSLIT", "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
  }
  ~Cp932() { iconv_close(cd_); }
  Cp932(const Cp932&) = delete;
  Cp932& operator=(const Cp932&) = delete;

  // False when the text has no CP932 form.
  bool Convert(std::string_view utf8, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in(utf8);
    out.assign(in.size() * 2 + 8, '\0');
    char* inp = in.data();
    std::size_t inLeft = in.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return false;
    out.resize(out.size() - outLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

class Converter {
 public:
  Converter(std::string_view text, std::string_view name, Cp932& cp932) : s_(text), name_(name), cp932_(cp932) {}

  std::string Run() {
    while (i_ < s_.size()) Step();
    return out_;
  }

 private:
  char At(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }

  [[noreturn]] void Fail(const std::string& what) const {
    std::size_t line = 1;
    for (std::size_t k = 0; k < i_ && k < s_.size(); ++k) line += s_[k] == '\n';
    throw std::runtime_error(std::string(name_) + ":" + std::to_string(line) + ": " + what);
  }

  void CopyUntil(std::size_t end) {
    end = std::min(end, s_.size());
    out_.append(s_.substr(i_, end - i_));
    i_ = end;
  }

  void Step() {
    const char c = s_[i_];
    if (c == '/' && At(i_ + 1) == '/') return LineComment();
    if (c == '/' && At(i_ + 1) == '*') {
      const std::size_t end = s_.find("*/", i_ + 2);
      return CopyUntil(end == std::string_view::npos ? s_.size() : end + 2);
    }
    if (c == '"' || c == '\'') return Literal(true);
    if (IsDigit(c) || (c == '.' && IsDigit(At(i_ + 1)))) return Number();
    if (IsIdentChar(c)) return Identifier();
    out_ += c;
    ++i_;
  }

  void LineComment() {
    std::size_t k = i_;
    while (k < s_.size() && !(s_[k] == '\n' && (k == 0 || s_[k - 1] != '\\'))) ++k;
    CopyUntil(k);
  }

  // A pp-number, so that a digit separator (1'000) opens no literal.
  void Number() {
    std::size_t k = i_ + 1;
    while (k < s_.size()) {
      const char c = s_[k];
      if ((c == '+' || c == '-') && std::string_view("eEpP").find(s_[k - 1]) != std::string_view::npos) {
        ++k;
      } else if (c == '\'' && IsIdentChar(At(k + 1))) {
        k += 2;
      } else if (IsIdentChar(c) || c == '.') {
        ++k;
      } else {
        break;
      }
    }
    CopyUntil(k);
  }

  void Identifier() {
    std::size_t k = i_;
    while (k < s_.size() && IsIdentChar(s_[k])) ++k;
    const std::string_view word = s_.substr(i_, k - i_);
    CopyUntil(k);
    const char next = At(i_);
    if (next != '"' && next != '\'') return;
    if (word == "u8" || word == "u" || word == "U" || word == "L") return Literal(false);
    if (next == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR"))
      return RawString(word == "R");
  }

  // A quoted literal starting at i_; narrow ones have their non-ASCII text
  // turned into octal escapes.
  void Literal(bool narrow) {
    const char quote = s_[i_];
    out_ += quote;
    ++i_;
    while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
      if (s_[i_] == '\\') {
        CopyUntil(i_ + 2);
      } else if (narrow && !IsAscii(s_[i_])) {
        std::size_t k = i_;
        while (k < s_.size() && !IsAscii(s_[k])) ++k;
        Escape(s_.substr(i_, k - i_));
        i_ = k;
      } else {
        out_ += s_[i_++];
      }
    }
    if (i_ < s_.size() && s_[i_] == quote) out_ += s_[i_++];
  }

  void Escape(std::string_view utf8) {
    std::string bytes;
    if (!cp932_.Convert(utf8, bytes)) Fail("text with no CP932 form in a narrow literal");
    for (const char b : bytes) {
      const unsigned v = static_cast<unsigned char>(b);
      const char digits[] = {'\\', static_cast<char>('0' + (v >> 6)), static_cast<char>('0' + ((v >> 3) & 7)),
                             static_cast<char>('0' + (v & 7))};
      out_.append(digits, sizeof digits);
    }
  }

  // A raw string cannot hold escapes: a narrow one with non-ASCII text has
  // no faithful mirror, so it stops the conversion.
  void RawString(bool narrow) {
    const std::size_t open = s_.find('(', i_);
    if (open == std::string_view::npos) Fail("raw string without its opening parenthesis");
    const std::string close = ")" + std::string(s_.substr(i_ + 1, open - i_ - 1)) + "\"";
    const std::size_t end = s_.find(close, open);
    if (end == std::string_view::npos) Fail("raw string without its end");
    const std::size_t stop = end + close.size();
    if (narrow)
      for (std::size_t k = open; k < stop; ++k)
        if (!IsAscii(s_[k])) Fail("non-ASCII text in a narrow raw string");
    CopyUntil(stop);
  }

  std::string_view s_;
  std::string_view name_;
  Cp932& cp932_;
  std::size_t i_ = 0;
  std::string out_;
};

bool IsSource(const fs::path& p) {
  static const std::set<std::string> kExtensions = {".cpp", ".cc", ".c", ".h", ".hpp", ".inc", ".ipp"};
  return kExtensions.count(p.extension().string()) != 0;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the file was written.
bool WriteIfChanged(const fs::path& p, const std::string& bytes) {
  std::error_code ec;
  if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) == bytes.size() && ReadAll(p) == bytes) return false;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return true;
}

bool Mirrored(const fs::path& relative) {
  const std::string top = relative.begin()->string();
  return !(top.rfind("build", 0) == 0 || top.rfind(".", 0) == 0);
}

int Mirror(const fs::path& source, const fs::path& mirror) {
  Cp932 cp932;
  std::set<fs::path> kept;
  int written = 0;
  for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = fs::relative(it->path(), source);
    if (!Mirrored(relative)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const std::string text = ReadAll(it->path());
    const std::string out = IsSource(relative) ? Converter(text, relative.string(), cp932).Run() : text;
    written += WriteIfChanged(mirror / relative, out);
    kept.insert(relative);
  }
  int removed = 0;
  if (fs::exists(mirror))
    for (const auto& entry : fs::recursive_directory_iterator(mirror))
      if (entry.is_regular_file() && !kept.count(fs::relative(entry.path(), mirror))) {
        fs::remove(entry.path());
        ++removed;
      }
  std::printf("cp932_literals: %zu files, %d written, %d removed\n", kept.size(), written, removed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cp932_literals SOURCE_ROOT MIRROR_ROOT\n");
    return 2;
  }
  try {
    return Mirror(fs::path(argv[1]), fs::path(argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cp932_literals: %s\n", e.what());
    return 1;
  }
}
