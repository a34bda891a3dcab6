#include "platform/font/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/win/codepage.h"

namespace {

// fontconfig's calls on one configuration are not safe from several threads.
std::mutex& FontconfigMutex() {
  static std::mutex mutex;
  return mutex;
}

// A configuration of our own, loaded on first use and freed at exit: the
// library's default one is never given back whole.
class OwnConfig {
 public:
  OwnConfig() : m_config(FcInitLoadConfigAndFonts()) {}
  ~OwnConfig() {
    if (m_config) FcConfigDestroy(m_config);
  }
  OwnConfig(const OwnConfig&) = delete;
  OwnConfig& operator=(const OwnConfig&) = delete;
  FcConfig* Get() const { return m_config; }

 private:
  FcConfig* m_config;
};

FcConfig* Config() {
  static OwnConfig config;
  return config.Get();
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Family names compare as fontconfig compares them: ASCII case and blanks ignored.
std::string FamilyKey(const char* name) {
  std::string key;
  for (; *name; ++name) {
    const char c = *name;
    if (c == ' ') continue;
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

// The file fontconfig picks for a family name (UTF-8), and whether that
// face really carries the name rather than being fontconfig's best guess.
FontMatch MatchFamily(const std::string& familyUtf8) {
  std::lock_guard<std::mutex> lock(FontconfigMutex());
  FontMatch result;
  FcConfig* config = Config();
  FcPattern* pattern = config ? FcPatternCreate() : nullptr;
  if (!pattern) return result;
  const auto* family = reinterpret_cast<const FcChar8*>(familyUtf8.c_str());
  FcPatternAddString(pattern, FC_FAMILY, family);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult status = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &status);
  FcPatternDestroy(pattern);
  if (!match) return result;
  FcChar8* value = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) result.path = reinterpret_cast<char*>(value);
  const std::string wanted = FamilyKey(familyUtf8.c_str());
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    if (FamilyKey(reinterpret_cast<const char*>(value)) == wanted) result.exact = true;
  FcPatternDestroy(match);
  return result;
}

// A CP932 character as a Unicode code point (0 when it does not convert).
std::uint32_t CodePointOf(std::string_view character) {
  std::string utf8;
  if (!Cp932ToUtf8(character, utf8) || utf8.empty()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  if (s[0] < 0x80) return s[0];
  const int extra = s[0] >= 0xF0 ? 3 : s[0] >= 0xE0 ? 2 : 1;
  if (utf8.size() < static_cast<std::size_t>(extra) + 1) return 0;
  std::uint32_t cp = s[0] & (0x3Fu >> extra);
  for (int i = 1; i <= extra; ++i) cp = cp << 6 | (s[i] & 0x3Fu);
  return cp;
}

std::uint32_t CacheKey(std::string_view character) {
  std::uint32_t key = 0;
  for (char c : character) key = key << 8 | static_cast<unsigned char>(c);
  return key | static_cast<std::uint32_t>(character.size()) << 16;
}

// A face file open for reading. FreeType reads it through a stream rather
// than mapping it: what a face reads then stays in its own tables, where a
// mapping would keep every page around a touched glyph resident.
class FaceFile {
 public:
  FaceFile(const FaceFile&) = delete;
  FaceFile& operator=(const FaceFile&) = delete;
  ~FaceFile() { close(m_fd); }

  // Null when the file does not open or is empty.
  static std::unique_ptr<FaceFile> Open(const std::string& path);
  // A stream over the file; the face reading it must not outlive the file.
  void MakeStream(FT_StreamRec& stream) const;

 private:
  FaceFile(int fd, std::size_t size) : m_fd(fd), m_size(size) {}
  static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count);
  int m_fd;
  std::size_t m_size;
};

std::unique_ptr<FaceFile> FaceFile::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<FaceFile>(new FaceFile(fd, static_cast<std::size_t>(info.st_size)));
}

void FaceFile::MakeStream(FT_StreamRec& stream) const {
  stream = FT_StreamRec{};
  stream.size = static_cast<unsigned long>(m_size);
  stream.descriptor.value = m_fd;
  stream.read = &FaceFile::Read;
}

// A count of 0 is a seek, which succeeds (0) when the offset lies in the file.
unsigned long FaceFile::Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset > stream->size ? 1 : 0;
  const int fd = static_cast<int>(stream->descriptor.value);
  unsigned long done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<unsigned long>(got);
  }
  return done;
}

}  // namespace

// One FreeType face per file, shared by every font of it: the character map
// and metrics tables it copies in take hundreds of kilobytes. Each font keeps
// its own size object and makes it current before loading a glyph; calls on
// the face (FreeType's are not thread-safe) hold `mutex`.
struct FontFace::SharedFace {
  std::unique_ptr<FaceFile> file;
  FT_StreamRec stream{};
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::mutex mutex;
  ~SharedFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // The face of the file, opened on first use; null when it does not open.
  static std::shared_ptr<SharedFace> Of(const std::string& path);
};

std::shared_ptr<FontFace::SharedFace> FontFace::SharedFace::Of(const std::string& path) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::weak_ptr<SharedFace>> opened;
  std::lock_guard<std::mutex> lock(mutex);
  std::weak_ptr<SharedFace>& slot = opened[path];
  if (std::shared_ptr<SharedFace> shared = slot.lock()) return shared;
  auto shared = std::make_shared<SharedFace>();
  shared->file = FaceFile::Open(path);
  if (!shared->file || FT_Init_FreeType(&shared->library) != 0) return nullptr;
  shared->file->MakeStream(shared->stream);
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &shared->stream;
  if (FT_Open_Face(shared->library, &args, 0, &shared->face) != 0) return nullptr;
  slot = shared;
  return shared;
}

struct FontFace::Library {
  std::shared_ptr<SharedFace> shared;
  FT_Size size = nullptr;
  ~Library() {
    if (!size) return;
    std::lock_guard<std::mutex> lock(shared->mutex);
    FT_Done_Size(size);
  }
};

bool FontIsProportionalName(std::string_view faceCp932) {
  static const char* const kProportionalNames[] = {"MS UI Gothic", "MS PGothic", "MS PMincho", "メイリオ", "Meiryo"};
  for (const char* name : kProportionalNames)
    if (faceCp932 == name) return true;
  // "ＭＳ Ｐゴシック" and the HG faces' P (proportional) and S (semi-proportional) forms.
  return Contains(faceCp932, "Ｐ") || faceCp932.starts_with("HGP") || faceCp932.starts_with("HGS");
}

FontMatch FontMatchFace(std::string_view faceCp932) {
  std::string utf8;
  if (!faceCp932.empty() && Cp932ToUtf8(faceCp932, utf8)) {
    FontMatch match = MatchFamily(utf8);
    if (match.exact) return match;
  }
  FontMatch fallback = MatchFamily(FontIsProportionalName(faceCp932) ? "IPAPGothic" : "IPAGothic");
  fallback.exact = false;
  return fallback;
}

int FontCharLength(std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() >= 2 && IsDBCSLeadByte(static_cast<unsigned char>(text[0])) &&
      IsDBCSTrailByte(static_cast<unsigned char>(text[1])))
    return 2;
  return 1;
}

std::shared_ptr<FontFace> FontFace::Open(std::string_view faceCp932, int height, int width) {
  const FontMatch match = FontMatchFace(faceCp932);
  if (match.path.empty()) return nullptr;
  std::shared_ptr<FontFace> font(new FontFace());
  font->m_path = match.path;
  font->m_library = std::make_unique<Library>();
  Library& lib = *font->m_library;
  lib.shared = SharedFace::Of(match.path);
  if (!lib.shared) return nullptr;
  std::lock_guard<std::mutex> lock(lib.shared->mutex);
  FT_Face face = lib.shared->face;
  if (FT_New_Size(face, &lib.size) != 0 || FT_Activate_Size(lib.size) != 0) return nullptr;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double em = face->units_per_EM ? face->units_per_EM : 1000.0;
  // GDI divides a cell height by the Windows ascent and descent.
  const double winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  const double winDescent = os2 && os2->usWinAscent ? os2->usWinDescent : -face->descender;
  const int h = height == 0 ? 16 : height;
  const double emPixels = h > 0 ? h * em / (winAscent + winDescent) : -h;
  const double averageWidth = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : em / 2;
  const double emWidthPixels = width > 0 ? width * em / averageWidth : emPixels;
  const auto to26_6 = [](double pixels) { return static_cast<FT_F26Dot6>(std::lround(pixels * 64.0)); };
  if (FT_Set_Char_Size(face, to26_6(emWidthPixels), to26_6(emPixels), 72, 72) != 0) return nullptr;
  font->m_ascent = static_cast<int>(std::lround(winAscent * emPixels / em));
  font->m_cellHeight = h > 0 ? h : static_cast<int>(std::lround((winAscent + winDescent) * emPixels / em));
  return font;
}

FontFace::~FontFace() = default;

FontGlyph FontFace::Render(std::uint32_t codePoint) {
  FontGlyph glyph;
  std::lock_guard<std::mutex> lock(m_library->shared->mutex);
  FT_Face face = m_library->shared->face;
  if (FT_Activate_Size(m_library->size) != 0) return glyph;
  const FT_UInt index = codePoint ? FT_Get_Char_Index(face, codePoint) : 0;
  // The auto-hinter snaps stems to whole pixels, which keeps the small
  // sizes legible without partial coverage; advances stay the unhinted
  // ones, so a fixed-pitch face measures with one width.
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT) != 0) return glyph;
  FT_GlyphSlot slot = face->glyph;
  glyph.advance = static_cast<int>((slot->linearHoriAdvance + 0x8000) >> 16);
  // A character the face lacks (control codes among them) takes the room of
  // the missing glyph but draws nothing: its box would spill into the
  // neighbouring cells of an atlas.
  if (index == 0 || FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = m_ascent - slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.bits.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
  for (int y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x)
      glyph.bits[static_cast<std::size_t>(y) * glyph.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return glyph;
}

const FontGlyph& FontFace::Glyph(std::string_view character) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::uint32_t key = CacheKey(character);
  auto found = m_glyphs.find(key);
  if (found != m_glyphs.end()) return found->second;
  return m_glyphs.emplace(key, Render(CodePointOf(character))).first->second;
}

int FontFace::MeasureRun(std::string_view text) {
  int width = 0;
  while (!text.empty()) {
    const int n = FontCharLength(text);
    width += Glyph(text.substr(0, static_cast<std::size_t>(n))).advance;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return width;
}
