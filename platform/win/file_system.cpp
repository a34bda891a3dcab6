#include "platform/win/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/prefault.h"
#include "platform/win/codepage.h"

namespace {

using Parts = std::vector<std::string>;

// A game path taken apart: separators found outside double-byte characters.
struct GamePath {
  bool absolute = false;
  bool trailingSeparator = false;
  Parts parts;  // no empty parts; "." and ".." still in place
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) { return LowerAscii(c) >= 'a' && LowerAscii(c) <= 'z'; }

// The game hands over C strings: anything after a NUL was never part of it.
std::string_view UntilNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// "C:" means nothing here; what follows it decides whether the path is rooted.
std::string_view WithoutDrive(std::string_view s) {
  if (s.size() >= 2 && IsAsciiLetter(s[0]) && s[1] == ':') return s.substr(2);
  return s;
}

// Length of the character at s[i]: 2 for a lead byte with a valid trail byte
// after it (that trail may be 0x5C and is then no separator), else 1.
std::size_t CharLength(std::string_view s, std::size_t i) {
  if (IsDBCSLeadByte(Byte(s[i])) && i + 1 < s.size() && IsDBCSTrailByte(Byte(s[i + 1]))) return 2;
  return 1;
}

GamePath SplitGamePath(std::string_view path) {
  path = WithoutDrive(UntilNul(path));
  GamePath result;
  result.absolute = !path.empty() && IsSeparator(path[0]);
  std::string current;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = CharLength(path, i);
    if (length == 1 && IsSeparator(path[i])) {
      if (!current.empty()) result.parts.push_back(std::move(current));
      current.clear();
      result.trailingSeparator = true;
    } else {
      current.append(path.substr(i, length));
      result.trailingSeparator = false;
    }
    i += length;
  }
  if (!current.empty()) result.parts.push_back(std::move(current));
  return result;
}

// "." and ".." folded by name, as Windows does; above the root is the root,
// above a relative start stays a "..".
Parts Fold(bool absolute, const Parts& parts) {
  Parts folded;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part != "..") {
      folded.push_back(part);
    } else if (!folded.empty() && folded.back() != "..") {
      folded.pop_back();
    } else if (!absolute) {
      folded.push_back(part);
    }
  }
  return folded;
}

bool EqualsAsciiFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Case-blind for single-byte ASCII only: a trail byte in the letter range
// (0x83 0x41 and 0x83 0x61 are different characters) must match exactly.
bool EqualsCp932Fold(std::string_view name, std::string_view game) {
  if (name.size() != game.size()) return false;
  for (std::size_t i = 0; i < game.size();) {
    const std::size_t length = CharLength(game, i);
    if (length == 2 ? name.substr(i, 2) != game.substr(i, 2) : LowerAscii(name[i]) != LowerAscii(game[i])) return false;
    i += length;
  }
  return true;
}

std::string JoinNative(bool absolute, const Parts& parts) {
  std::string path = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path.empty() ? "." : path;
}

std::string ChildOf(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A case-blind look through the folder, against the UTF-8 form first and the
// raw CP932 form second; the smallest name wins among equals, so the answer
// does not depend on the order the folder lists them.
std::optional<std::string> ScanFolder(const std::string& folder, const std::string* utf8, const std::string& raw) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::pair<int, std::string>> best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    int rank = -1;
    if (utf8 && EqualsAsciiFold(name, *utf8))
      rank = 0;
    else if (EqualsCp932Fold(name, raw))
      rank = 1;
    if (rank < 0) continue;
    std::pair<int, std::string> candidate{rank, std::string(name)};
    if (!best || candidate < *best) best = std::move(candidate);
  }
  closedir(dir);
  if (!best) return std::nullopt;
  return best->second;
}

// The name on disk for one game component inside `folder`, or nothing.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& raw) {
  std::string utf8;
  const bool hasUtf8 = Cp932ToUtf8(raw, utf8);
  if (hasUtf8 && EntryExists(ChildOf(folder, utf8))) return utf8;
  if ((!hasUtf8 || utf8 != raw) && EntryExists(ChildOf(folder, raw))) return raw;
  return ScanFolder(folder, hasUtf8 ? &utf8 : nullptr, raw);
}

std::string NameAsWritten(const std::string& raw) { return Cp932ToUtf8OrRaw(raw); }

// A Linux name goes to the game in CP932 only when it comes back unchanged:
// a name that would change (U+00A5 turns into 0x5C, a separator) stays raw.
std::string NativeNameToGame(std::string_view name) {
  std::string cp932, back;
  if (Utf8ToCp932(name, cp932) && Cp932ToUtf8(cp932, back) && back == name) return cp932;
  return std::string(name);
}

std::string JoinGame(const Parts& parts, bool trailingSeparator) {
  std::string path = "\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += '\\';
    path += parts[i];
  }
  if (trailingSeparator && !parts.empty()) path += '\\';
  return path;
}

bool CurrentNative(std::string& out) {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return false;
  out = cwd.get();
  return true;
}

// The current folder's components in game form, taken from the Linux path
// directly so a raw name never has to be split again.
bool CurrentGameParts(Parts& parts) {
  std::string cwd;
  if (!CurrentNative(cwd)) return false;
  parts.clear();
  std::size_t start = 0;
  while (start < cwd.size()) {
    std::size_t end = cwd.find('/', start);
    if (end == std::string::npos) end = cwd.size();
    if (end > start) parts.push_back(NativeNameToGame(std::string_view(cwd).substr(start, end - start)));
    start = end + 1;
  }
  return true;
}

// The folded absolute form of a game path, relative ones joined onto the
// current folder.
bool FullParts(const GamePath& path, Parts& parts) {
  Parts joined;
  if (!path.absolute && !CurrentGameParts(joined)) return false;
  joined.insert(joined.end(), path.parts.begin(), path.parts.end());
  parts = Fold(true, joined);
  return true;
}

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

bool Fail(std::string* error, std::string_view gamePath, const std::string& reason) {
  if (error) *error = std::string(gamePath) + ": " + reason;
  return false;
}

std::string FolderOf(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

std::string NameOf(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

// A target that is a link is written through: the link stays a link.
std::string ThroughLink(const std::string& native) {
  struct stat st;
  if (lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return native;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(native.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : native;
}

// The temporaries of `target` are ".<name>.tmp-" and the six letters and
// digits mkstemp puts in place of "XXXXXX".
constexpr std::size_t kTemporaryTail = 6;

std::string TemporaryPrefix(const std::string& target) { return "." + NameOf(target).substr(0, 200) + ".tmp-"; }

bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTemporaryTail || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + prefix.size(), name.end(), IsAsciiAlnum);
}

// A live writer holds its temporary locked until the rename, and the lock dies
// with its process: an unlocked one was left by a writer killed mid-write.
void RemoveIfAbandoned(int folder, const char* name) {
  const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // a link among them (ELOOP) is not ours either
  struct stat opened, named;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino)
    unlinkat(folder, name, 0);
  close(fd);
}

// A temporary of any target: "." and a name of at least one byte before ".tmp-".
bool IsAnyTemporaryName(std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr std::size_t kTail = kMark.size() + kTemporaryTail;
  return name.size() > kTail + 1 && name.front() == '.' && IsTemporaryName(name.substr(name.size() - kTail), kMark);
}

// Removes the abandoned temporaries in `folder` whose names `matches` takes.
void RemoveAbandonedIn(const std::string& folder, const std::function<bool(std::string_view)>& matches) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir))
    if (matches(entry->d_name)) found.emplace_back(entry->d_name);
  for (const std::string& name : found) RemoveIfAbandoned(dirfd(dir), name.c_str());
  closedir(dir);
}

// Clears what earlier writes of `target` that were killed left beside it.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  RemoveAbandonedIn(FolderOf(target), [&](std::string_view name) { return IsTemporaryName(name, prefix); });
}

// The temporary copy of a file being written; removed unless it was renamed
// into place, even when the producer throws. Its lock is held on a descriptor
// of its own, so it outlasts the stream's close until the rename is done.
class PendingFile {
 public:
  ~PendingFile() {
    if (m_file) std::fclose(m_file);
    if (!m_path.empty()) unlink(m_path.c_str());
    if (m_lock >= 0) close(m_lock);
  }

  // errno tells why when false.
  bool Create(const std::string& target, mode_t mode) {
    m_lock = CreateLocked(ChildOf(FolderOf(target), TemporaryPrefix(target) + "XXXXXX"));
    if (m_lock < 0) return false;
    fchmod(m_lock, mode);
    const int fd = fcntl(m_lock, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    m_file = fdopen(fd, "wb");
    if (!m_file) {
      const int saved = errno;
      close(fd);
      errno = saved;
    }
    return m_file != nullptr;
  }

  std::FILE* File() const { return m_file; }

  // Flushes to the disk and closes; errno tells why when false.
  bool Finish() {
    bool ok = !std::ferror(m_file) && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
    int reason = ok ? 0 : (errno ? errno : EIO);
    if (std::fclose(m_file) != 0 && ok) {
      ok = false;
      reason = errno;
    }
    m_file = nullptr;
    errno = reason;
    return ok;
  }

  bool RenameTo(const std::string& target) {
    if (std::rename(m_path.c_str(), target.c_str()) != 0) return false;
    m_path.clear();
    return true;
  }

 private:
  // A new temporary locked as this writer's; -1 with errno when none could be
  // made. One that another write removed before the lock took hold is made anew.
  int CreateLocked(std::string pattern) {
    for (;;) {
      std::string path = pattern;
      const int fd = mkostemp(path.data(), O_CLOEXEC);
      if (fd < 0) return -1;
      struct stat st;
      const bool lost = flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink == 0;
      if (!lost) {
        m_path = std::move(path);
        return fd;
      }
      close(fd);
    }
  }

  std::string m_path;
  std::FILE* m_file = nullptr;
  int m_lock = -1;
};

// Makes the rename itself survive a crash; not every file system can sync a
// folder, and the data is safe either way, so a failure is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

mode_t ModeFor(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0644;
}

bool IsFolder(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Linux has no text mode: "t" is dropped; "e" keeps the file out of child processes.
std::string NativeMode(const char* mode) {
  std::string native;
  for (const char* c = mode; c && *c; ++c)
    if (*c != 't') native += *c;
  return native + "e";
}

bool CopyAcrossDevices(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::error_code ec;
  if (!std::filesystem::copy_file(from, to, ec)) return false;
  if (unlink(from.c_str()) == 0) return true;
  unlink(to.c_str());
  return false;
}

}  // namespace

std::string ToNativePath(std::string_view gamePath) {
  if (UntilNul(gamePath).empty()) return "";
  const GamePath path = SplitGamePath(gamePath);
  Parts resolved;
  bool found = true;  // once a component is missing, the ones below it are too
  for (const std::string& part : Fold(path.absolute, path.parts)) {
    if (part == "..") {
      resolved.push_back(part);
      continue;
    }
    std::optional<std::string> name;
    if (found) name = FindEntry(JoinNative(path.absolute, resolved), part);
    found = name.has_value();
    resolved.push_back(found ? *name : NameAsWritten(part));
  }
  return JoinNative(path.absolute, resolved);
}

std::string FromNativePath(std::string_view nativePath) {
  std::string game;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = nativePath.find('/', start);
    game += NativeNameToGame(nativePath.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    game += '\\';
    start = end + 1;
  }
  return game;
}

std::FILE* OpenGameFile(std::string_view gamePath, const char* mode) {
  const std::string native = ToNativePath(gamePath);
  if (native.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::FILE* f = std::fopen(native.c_str(), NativeMode(mode).c_str());
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

bool WriteFileAtomic(std::string_view gamePath, const std::function<bool(std::FILE*)>& produce, std::string* error) {
  const std::string native = ToNativePath(gamePath);
  if (native.empty()) return Fail(error, gamePath, "no file name given");
  if (!produce) return Fail(error, gamePath, "nothing to write");
  const std::string target = ThroughLink(native);
  if (IsFolder(target)) return Fail(error, gamePath, "is a folder, not a file");
  RemoveStaleTemporaries(target);
  PendingFile pending;
  if (!pending.Create(target, ModeFor(target))) {
    if (errno == ENOENT || errno == ENOTDIR) return Fail(error, gamePath, "the folder does not exist");
    return Fail(error, gamePath, "cannot create a temporary file (" + ErrorText(errno) + ")");
  }
  if (!produce(pending.File())) return Fail(error, gamePath, "writing was abandoned");
  if (!pending.Finish()) return Fail(error, gamePath, "write failed (" + ErrorText(errno) + ")");
  if (!pending.RenameTo(target)) return Fail(error, gamePath, "cannot replace the file (" + ErrorText(errno) + ")");
  SyncFolder(FolderOf(target));
  return true;
}

bool WriteFileAtomic(std::string_view gamePath, const void* data, std::size_t size, std::string* error) {
  return WriteFileAtomic(
      gamePath, [&](std::FILE* f) { return size == 0 || std::fwrite(data, 1, size, f) == size; }, error);
}

void RemoveAbandonedTemporaries(std::string_view gameFolder) {
  const std::string native = ToNativePath(gameFolder);
  if (!native.empty()) RemoveAbandonedIn(native, IsAnyTemporaryName);
}

namespace {

// `size` bytes of room holding the `used` bytes of `data` first.
std::unique_ptr<char[]> Regrown(std::unique_ptr<char[]> data, std::size_t used, std::size_t size) {
  std::unique_ptr<char[]> room(new char[size]);
  if (used) std::memcpy(room.get(), data.get(), used);
  return room;
}

}  // namespace

bool FileReader::Open(std::string_view gamePath) {
  m_file.reset(OpenGameFile(gamePath, "rb"));
  m_size = 0;
  if (!m_file) return false;
  struct stat st;
  if (fstat(fileno(m_file.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    m_size = static_cast<std::size_t>(st.st_size);
  return true;
}

std::ptrdiff_t FileReader::Read(char* to, std::size_t n) {
  if (!m_file) return -1;
  ssize_t got;
  do got = read(fileno(m_file.get()), to, n);
  while (got < 0 && errno == EINTR);
  return got;
}

bool ReadWholeFile(std::string_view gamePath, FileBytes& bytes) {
  FileReader reader;
  return reader.Open(gamePath) && ReadWholeFile(reader, bytes);
}

bool ReadWholeFile(FileReader& reader, FileBytes& bytes) {
  // Read in one piece at the size the file has: a large stage grown chunk by
  // chunk would be copied over and over. The rest to the end follows as it
  // comes (a file still growing, or one with no size).
  std::size_t room = reader.Size() ? reader.Size() : 16384;
  std::unique_ptr<char[]> data(new char[room]);
  PrefaultForWrite(data.get(), room);
  std::size_t used = 0;
  for (;;) {
    if (used == room) {
      // Whether the end has come, without room made for a file that ends here.
      char probe[16384];
      const std::ptrdiff_t got = reader.Read(probe, sizeof probe);
      if (got <= 0) {
        if (got < 0) return false;
        break;
      }
      room = std::max(room * 2, used + static_cast<std::size_t>(got));
      data = Regrown(std::move(data), used, room);
      std::memcpy(data.get() + used, probe, static_cast<std::size_t>(got));
      used += static_cast<std::size_t>(got);
      continue;
    }
    const std::ptrdiff_t got = reader.Read(data.get() + used, room - used);
    if (got < 0) return false;
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.data = std::move(data);
  bytes.size = used;
  return true;
}

bool ReadWholeFile(std::string_view gamePath, std::string& bytes) {
  FileBytes read;
  if (!ReadWholeFile(gamePath, read)) return false;
  bytes.assign(read.data.get(), read.size);
  return true;
}

DWORD GetFileAttributesA(std::string_view gamePath) {
  const std::string native = ToNativePath(gamePath);
  struct stat st;
  if (native.empty() || stat(native.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // No write bit at all is read-only even for root, as the flag is on Windows.
  const bool writable = (st.st_mode & 0222) != 0 && access(native.c_str(), W_OK) == 0;
  return writable ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

bool FileExists(std::string_view gamePath) { return GetFileAttributesA(gamePath) != INVALID_FILE_ATTRIBUTES; }

bool DirectoryExists(std::string_view gamePath) {
  const DWORD attributes = GetFileAttributesA(gamePath);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryA(std::string_view gamePath) {
  const std::string native = ToNativePath(gamePath);
  if (native.empty()) return false;
  return mkdir(native.c_str(), 0755) == 0 || (errno == EEXIST && IsFolder(native));
}

bool CreateDirectoryTree(std::string_view gamePath) {
  const std::string native = ToNativePath(gamePath);
  if (native.empty()) return false;
  for (std::size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
    mkdir(native.substr(0, slash).c_str(), 0755);
  mkdir(native.c_str(), 0755);
  return IsFolder(native);
}

bool DeleteFileA(std::string_view gamePath) {
  const std::string native = ToNativePath(gamePath);
  return !native.empty() && unlink(native.c_str()) == 0;
}

// Unlike rename(2), an existing target is an error, as on Windows.
bool MoveFileA(std::string_view fromGamePath, std::string_view toGamePath) {
  const std::string from = ToNativePath(fromGamePath);
  const std::string to = ToNativePath(toGamePath);
  if (from.empty() || to.empty() || !EntryExists(from) || EntryExists(to)) return false;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) return std::rename(from.c_str(), to.c_str()) == 0;
  return errno == EXDEV && CopyAcrossDevices(from, to);
}

bool GetCurrentDirectoryA(std::string& out) {
  Parts parts;
  if (!CurrentGameParts(parts)) return false;
  out = JoinGame(parts, false);
  return true;
}

bool SetCurrentDirectoryA(std::string_view gamePath) {
  const std::string native = ToNativePath(gamePath);
  return !native.empty() && chdir(native.c_str()) == 0;
}

bool GetFullPathNameA(std::string_view gamePath, std::string& out) {
  if (UntilNul(gamePath).empty()) return false;
  const GamePath path = SplitGamePath(gamePath);
  Parts parts;
  if (!FullParts(path, parts)) return false;
  out = JoinGame(parts, path.trailingSeparator);
  return true;
}

bool PathRelativePathToA(std::string& out, std::string_view from, std::string_view to) {
  if (UntilNul(from).empty() || UntilNul(to).empty()) return false;
  Parts fromParts, toParts;
  if (!FullParts(SplitGamePath(from), fromParts) || !FullParts(SplitGamePath(to), toParts)) return false;
  std::size_t common = 0;
  while (common < fromParts.size() && common < toParts.size() && EqualsCp932Fold(toParts[common], fromParts[common]))
    ++common;
  std::string relative;
  for (std::size_t i = common; i < fromParts.size(); ++i) relative += "..\\";
  for (std::size_t i = common; i < toParts.size(); ++i) relative += toParts[i] + "\\";
  if (relative.empty()) {
    out = ".";
    return true;
  }
  relative.pop_back();
  out = std::move(relative);
  return true;
}

bool PathIsRelativeA(std::string_view gamePath) {
  const std::string_view path = UntilNul(gamePath);
  if (WithoutDrive(path).size() != path.size()) return false;
  return path.empty() || !IsSeparator(path[0]);
}

bool CopyDirectoryTree(std::string_view fromGamePath, std::string_view toGamePath, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path from = ToNativePath(fromGamePath);
  const fs::path to = ToNativePath(toGamePath);
  std::error_code ec;
  auto fail = [&](const std::string& why) {
    if (error) *error = std::string(toGamePath) + ": " + why;
    return false;
  };
  if (!fs::is_directory(from, ec)) return fail("the source is not a folder");
  if (fs::exists(fs::symlink_status(to, ec))) return fail("it exists already");
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(to, ignored);  // only this call made it: it did not exist before
    return fail(ec.message());
  }
  return true;
}
