// Files and paths as the game's code writes them: "data\\System.dat", CP932
// bytes, relative to the current folder (the game folder). The layer turns them
// into Linux paths at the edge: backslash to slash outside double-byte
// characters, CP932 to UTF-8, and a case-insensitive match per component when
// the exact name does not exist (a folder unpacked with raw CP932 names is
// found too: the UTF-8 name first, then the raw bytes). Forward slashes are
// separators too; a leading separator is the Linux root; a drive prefix ("C:")
// is dropped; empty components and "." are skipped, ".." goes up by name; a
// NUL ends the path, as it ends the game's C string.
//
// Paths handed back to the game (current folder, full paths) are in the same
// Windows form: CP932 bytes with backslash separators; an absolute path starts
// with a backslash.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// The Linux path for a game path. Existing components are matched exactly,
// then case-insensitively; components that do not exist are converted as
// written (so the result is where a new file of that name goes). A relative
// game path gives a relative Linux path ("." for the current folder itself);
// an empty one gives "".
std::string ToNativePath(std::string_view gamePath);
// The game's form of a Linux path (UTF-8 -> CP932 where possible, '/' -> '\\').
// A name that would not convert back unchanged stays raw, so ToNativePath finds
// it again.
std::string FromNativePath(std::string_view nativePath);

// fopen with a game path; modes as fopen takes them ("rb", "wt", "rt+", "at").
// Writing modes here write in place; use WriteFileAtomic for files that must
// never be left half written. There is no text mode: "t" changes nothing.
// A folder is not a file: opening one fails with EISDIR.
std::FILE* OpenGameFile(std::string_view gamePath, const char* mode);

// Writes a whole file through a temporary file in the same folder that is
// flushed, synced and renamed over the target, so an interrupted or failed
// write leaves the old file as it was. `produce` is called with the open
// temporary stream; returning false from it abandons the write. Returns false
// (and the target is unchanged) on any failure; `error` gets the game path and
// a short reason. A new file gets mode 0644; a replaced one keeps its mode.
bool WriteFileAtomic(std::string_view gamePath, const std::function<bool(std::FILE*)>& produce,
                     std::string* error = nullptr);
bool WriteFileAtomic(std::string_view gamePath, const void* data, std::size_t size, std::string* error = nullptr);

// Removes from one folder (not below it) the temporaries of WriteFileAtomic
// that writers killed mid-write left, whatever file they were for; a write
// still under way keeps its own. A target's leftovers go with its next write
// anyway: this clears those of files that are not written again.
void RemoveAbandonedTemporaries(std::string_view gameFolder);

// A whole file's bytes in room that was never cleared first.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

// A file opened for reading piece by piece.
class FileReader {
 public:
  // False when it cannot be opened (errno says why).
  bool Open(std::string_view gamePath);
  // The size the system gave at the open: 0 for an empty file or one whose
  // size is not known (it may still hold bytes).
  std::size_t Size() const { return m_size; }
  // Up to `n` bytes into `to`: how many, 0 at the end, -1 on an error.
  std::ptrdiff_t Read(char* to, std::size_t n);

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file{nullptr, &std::fclose};
  std::size_t m_size = 0;
};

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(std::string_view gamePath, FileBytes& bytes);
bool ReadWholeFile(std::string_view gamePath, std::string& bytes);
// The rest of an opened file.
bool ReadWholeFile(FileReader& reader, FileBytes& bytes);

// FILE_ATTRIBUTE_DIRECTORY for a folder; for a file FILE_ATTRIBUTE_NORMAL, or
// FILE_ATTRIBUTE_READONLY when it cannot be written; INVALID_FILE_ATTRIBUTES
// when there is nothing by that name.
DWORD GetFileAttributesA(std::string_view gamePath);
bool FileExists(std::string_view gamePath);        // a file or a folder
bool DirectoryExists(std::string_view gamePath);   // a folder
bool CreateDirectoryA(std::string_view gamePath);  // one level; true when it exists afterwards
bool CreateDirectoryTree(std::string_view gamePath);
bool DeleteFileA(std::string_view gamePath);
// Fails when the target exists, as on Windows.
bool MoveFileA(std::string_view fromGamePath, std::string_view toGamePath);

// Copies the folder `from` with everything below it to the new folder `to`.
// Fails when `to` already exists (a file of that name is never touched); on a
// failure midway, what this call created is removed again.
bool CopyDirectoryTree(std::string_view fromGamePath, std::string_view toGamePath, std::string* error = nullptr);

// Current folder in the game's form; false when it cannot be read.
bool GetCurrentDirectoryA(std::string& out);
bool SetCurrentDirectoryA(std::string_view gamePath);
// A relative path made absolute against the current folder ('.' and '..'
// folded); an absolute path is only normalised. False when the current folder
// cannot be read.
bool GetFullPathNameA(std::string_view gamePath, std::string& out);
// Relative path from folder `from` to file `to` (both absolute game paths);
// "name" for a file in the folder, "sub\\name" below it, "..\\x\\y" beside it;
// "." when both are the same. Components compare case-blind as on Windows.
// False when there is no relative form (an empty path).
bool PathRelativePathToA(std::string& out, std::string_view from, std::string_view to);
bool PathIsRelativeA(std::string_view gamePath);
