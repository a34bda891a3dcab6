// The versioned record format that every data file of the game is made of.
// A record registers its persistent members, in file order and for a given
// data version, in two descriptor lists; reading, writing, clearing and
// copying work from those lists, so one class reads every older layout of
// its own file.
//
// A stage holds hundreds of thousands of records, so a type's registration
// for a version is kept once, as offsets from the record, and shared by all
// its records: the first record of a type registers itself, a second one at
// another address confirms that every field sits at the same offset (or, like
// g_nDiscard, at the same address), and from then on no record of that type
// registers for that version. A registration that differs between records
// keeps the old way: each record registers itself before every use.
//
// A data file is an int32 data version and then records and lists. A record
// is an int32 field count, the fields' raw little-endian bytes, an int32
// string count and the strings (int32 length + 1, then the text and a zero;
// an empty string is the int32 1 alone).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "data/small_byte_list.h"
#include "data/text_scan.h"
#include "platform/prefault.h"
#include "platform/win/file_read_ahead.h"
#include "platform/win/file_system.h"

constexpr std::int32_t DATA_VERSION = 815;

extern std::int32_t g_nDataVersion;  // the version every written file carries
extern std::int32_t g_nFileVersion;  // the version of the data file opened last (for logs)
extern std::int32_t g_bNewerFile;    // the last file was refused as newer
extern std::int32_t g_bStripCR;      // strings read lose their carriage returns
extern std::int32_t g_nDiscard;      // takes values old files have and the layout dropped

struct cFieldDesc {
  static constexpr int kStoredSize = 16;
  const void* owner = nullptr;
  void* pointer = nullptr;
  std::int32_t count = 0;
  std::int8_t size = 0;
};

struct cStringDesc {
  static constexpr int kStoredSize = 8;
  const void* owner = nullptr;
  std::string* pointer = nullptr;
};

// An open data file. Reading knows the whole file's size, so every count is
// checked against what is left before anything is allocated; a file that
// ends too early or holds an impossible count is marked broken. A large file
// is read through a window that moves along it, the others are held whole.
// Writing collects the bytes and CloseDataFile puts them in place atomically.
class DataFile {
 public:
  static DataFile ForReading(std::string bytes, std::int32_t version = DATA_VERSION);
  // A file's bytes as read, taken over.
  static DataFile ForReading(FileBytes bytes, std::int32_t version = DATA_VERSION);
  // An opened file read through a window that moves `window` bytes at a
  // time, the next ones read ahead meanwhile.
  static DataFile ForStreaming(FileReader reader, std::size_t window, std::int32_t version = DATA_VERSION);
  static DataFile ForWriting(std::string path);

  bool ReadBytes(void* out, std::size_t n) {
    const char* bytes = Take(n);
    if (bytes) CopyBytes(out, bytes, n);
    return bytes != nullptr;
  }
  // `n` bytes holding a C string: `out` gets the text up to the first zero,
  // and `hasCR` is set when that text holds a carriage return.
  bool ReadText(std::string& out, std::size_t n, bool& hasCR) {
    const char* text = Take(n);
    if (!text) return false;
    out.assign(text, ScanText(text, n, hasCR));
    return true;
  }
  bool ReadText(std::string& out, std::size_t n) {
    bool hasCR = false;
    return ReadText(out, n, hasCR);
  }
  bool ReadInt32(std::int32_t& out) { return ReadBytes(&out, 4); }
  // The bytes left in the file.
  std::size_t Remaining() const { return m_nTotal - m_nBase - m_position; }
  // True when `count` items of at least `minSize` bytes each can still follow.
  bool CanHold(std::int32_t count, std::size_t minSize) const {
    return count >= 0 && static_cast<std::uint64_t>(count) * minSize <= Remaining();
  }
  // The data version of the file being read: every record in it registers
  // for this version.
  std::int32_t Version() const { return m_nVersion; }
  void SetVersion(std::int32_t version) { m_nVersion = version; }
  bool IsBroken() const { return m_bBroken; }
  void MarkBroken() { m_bBroken = true; }

  void WriteBytes(const void* data, std::size_t n);
  void WriteInt32(std::int32_t value);
  bool IsWriting() const { return m_bWriting; }
  // What was written, or read from a string.
  const std::string& Bytes() const { return m_bytes; }
  const std::string& Path() const { return m_path; }

  // Where the next byte is; Available() bytes follow it in memory.
  const char* Peek() const { return Data() + m_position; }
  std::size_t Available() const { return Size() - m_position; }
  // Brings the next `n` bytes (or as many as the file still holds) to
  // Peek(); true when all `n` are there. Pointers taken before may move.
  bool Fill(std::size_t n) { return Available() >= n || Refill(n); }
  // The next `n` bytes, or null (and the file broken) when they are not there.
  const char* Take(std::size_t n) {
    if (m_bBroken || Available() < n) return TakeAfterRefill(n);
    const char* bytes = Data() + m_position;
    m_position += n;
    return bytes;
  }

  // Records are mostly fields of one to a few bytes: those copies are two
  // overlapping moves at most, inlined.
  static void CopyBytes(void* to, const void* from, std::size_t n) {
    auto* t = static_cast<char*>(to);
    const auto* f = static_cast<const char*>(from);
    if (n >= 8 && n <= 16) {
      Move<8>(t, f);
      Move<8>(t + n - 8, f + n - 8);
    } else if (n >= 4 && n < 8) {
      Move<4>(t, f);
      Move<4>(t + n - 4, f + n - 4);
    } else if (n >= 2 && n < 4) {
      Move<2>(t, f);
      Move<2>(t + n - 2, f + n - 2);
    } else if (n == 1) {
      *t = *f;
    } else if (n) {
      std::memcpy(t, f, n);
    }
  }

 private:
  template <std::size_t N>
  static void Move(char* to, const char* from) {
    char bytes[N];
    std::memcpy(bytes, from, N);
    std::memcpy(to, bytes, N);
  }

  bool Refill(std::size_t n);
  const char* TakeAfterRefill(std::size_t n);
  // The window moved onto the next piece, the bytes kept going in front.
  void MoveOntoPiece(FileReadAhead::Piece piece, const char* kept, std::size_t keptBytes);
  // The window made of the kept bytes and as many pieces as `need` asks.
  void GatherPieces(const char* kept, std::size_t keptBytes, std::size_t need);
  // What a piece's end says of the file: its end, or a failed read.
  void NotePieceEnd(const FileReadAhead::Piece& piece);
  void ReplaceWindow(std::unique_ptr<char[]> storage, const char* start, std::size_t size, bool piece);

  // The bytes in memory, from the file's byte m_nBase on.
  const char* Data() const { return m_file.data ? m_pWindow : m_bytes.data(); }
  std::size_t Size() const { return m_file.data ? m_file.size : m_bytes.size(); }

  std::string m_bytes;
  FileBytes m_file;                         // the bytes of a file read, or the room of the window into it
  const char* m_pWindow = nullptr;          // where in m_file's room its bytes start
  bool m_bPieceWindow = false;              // m_file's room is a piece's, to be handed back
  std::unique_ptr<FileReadAhead> m_pAhead;  // the file a window moves along
  std::size_t m_nBase = 0;                  // where in the file Data() starts
  std::size_t m_nTotal = 0;                 // the file's size as far as known
  std::string m_path;
  std::size_t m_position = 0;
  std::int32_t m_nVersion = DATA_VERSION;
  bool m_bWriting = false;
  bool m_bBroken = false;
};

// A record type's shared layout in one data version, and the slots it holds
// (data_record.cpp).
struct cRecordLayout;
struct cLayoutSlots;

class cDataRecord {
 public:
  cDataRecord() = default;
  // The lists describe a record's own members, so a copy starts without
  // them; every operation registers before it uses them. A list of records
  // moves its entries when it grows, so this must not throw.
  cDataRecord(const cDataRecord&) noexcept {}
  cDataRecord& operator=(const cDataRecord& source);
  virtual ~cDataRecord() = default;

  virtual void OnCopySource(std::int32_t) const {}
  virtual void RegisterFields(std::int32_t) {}
  virtual void Read(DataFile& file);
  virtual void Write(DataFile& file);

  void ReadStrings(DataFile& file);
  void WriteStrings(DataFile& file);
  void Clear();
  void CopyFrom(const cDataRecord& source);
  void StripCR();
  // False when the file is missing, newer, or broken (the record may then
  // hold part of the file: load into a temporary and keep it on success).
  bool LoadFromFile(std::string_view path);
  // Written atomically; false (and the old file untouched) on failure.
  bool SaveToFile(std::string_view path);

  // The lists as the last registration left them. Where that was the type's
  // shared layout, the record registers itself here first.
  const std::vector<cFieldDesc>& FieldDescs() const;
  const std::vector<cStringDesc>& StringDescs() const;

  // Registration, from RegisterFields bodies and constructors only.
  void ClearLayout();
  template <class T>
  void AddInt(T* p, int count = 1) {
    static_assert(sizeof(T) == 4 && (std::is_integral_v<T> || std::is_enum_v<T>));
    AddField(p, count, 4);
  }
  template <class T>
  void AddShort(T* p, int count = 1) {
    static_assert(sizeof(T) == 2 && std::is_integral_v<T>);
    AddField(p, count, 2);
  }
  template <class T>
  void AddByte(T* p, int count = 1) {
    static_assert(sizeof(T) == 1 && (std::is_integral_v<T> || std::is_enum_v<T>));
    AddField(p, count, 1);
  }
  void AddDouble(double* p, int count = 1) { AddField(p, count, 8); }
  void AddStringField(std::string& s);
  // What a constructor calls in place of RegisterFields: the lists then
  // describe `version`'s layout, the shared one where the type has it.
  // Inline for the constructors: a new record of the type this thread
  // found last takes that layout at once.
  void UseLayout(std::int32_t version) {
    const LastShared& last = t_lastShared;
    if (!m_pLayout && !m_bOwnLayout && last.layout && last.version == version && last.type == &typeid(*this))
      m_pLayout = last.layout;
    else
      UseLayoutAnew(version);
  }
  // This record registers itself before every use instead of sharing its
  // type's layout. A RegisterFields whose registration depends on more than
  // the version, or names members of another object, calls it (the type
  // then never shares); tests call it for the reference path.
  void KeepOwnLayout() { m_bOwnLayout = true; }

  // The record's own fields read back (tests, diagnostics).
  void RegisterCurrent() { RegisterFields(g_nDataVersion); }
  // The type's shared layout for `version`, resolved against this record
  // (tests). False while the type has none; the record has then registered
  // itself for `version`, as any operation would.
  bool SharedDescs(std::int32_t version, std::vector<cFieldDesc>& fields, std::vector<cStringDesc>& strings);

 private:
  struct Lists {
    std::vector<cFieldDesc> fields;
    std::vector<cStringDesc> strings;
  };

  // The shared layout this thread found last: a list of records asks for
  // the same one record after record. A shared layout never changes again,
  // so it stays valid.
  struct LastShared {
    const std::type_info* type;
    std::int32_t version;
    const cRecordLayout* layout;
  };
  inline static thread_local LastShared t_lastShared{nullptr, 0, nullptr};

  void AddField(void* p, int count, int size);
  Lists& OwnLists();
  // Registers this record itself, as every record once did before each use.
  void RegisterOwn(std::int32_t version);
  // The shared layout for `version`, kept as this record's; null after
  // registering this record itself when its type has none.
  const cRecordLayout* FindShared(std::int32_t version);
  void UseLayoutAnew(std::int32_t version);
  // FindShared when the layout held is not the one asked for.
  const cRecordLayout* FindSharedAnew(std::int32_t version);
  // The slots an operation works on: the shared ones, or this record's own
  // registration for `version` copied into `own`.
  const cLayoutSlots& SlotsFor(std::int32_t version, std::unique_ptr<cLayoutSlots>& own);
  // The slots of the lists as they stand, without registering.
  const cLayoutSlots& CurrentSlots(std::unique_ptr<cLayoutSlots>& own) const;
  void ReadStrings(DataFile& file, const cLayoutSlots& slots);
  bool ReadWhole(DataFile& file, const cLayoutSlots& slots);
  // Any other record part, field by field where it must be (`shared`: the
  // layout FindShared gave, or null).
  void ReadPiecewise(DataFile& file, const cRecordLayout* shared);
  void WriteStrings(DataFile& file, const cLayoutSlots& slots);
  // Strips the strings from `first` on.
  void StripCR(const cLayoutSlots& slots, std::size_t first = 0);

  // Registered by this record; empty until it first registers itself.
  std::unique_ptr<Lists> m_pLists;
  // Non-null: the lists stand for this shared layout (they are remade from
  // the record's own registration when they are looked at).
  const cRecordLayout* m_pLayout = nullptr;
  bool m_bOwnLayout = false;
};

// The file functions. A null result means no file.
DataFile* OpenDataFileRead(std::string_view path);
DataFile* OpenDataFileWrite(std::string_view path);
// The version word and the last four bytes of a file, as OpenDataFileRead
// would give them, without reading what lies between; false where it would
// give no file.
bool ReadDataFileEnds(std::string_view path, std::int32_t& version, std::int32_t& last);
// Closes a file; for a written one this is where the bytes are put in place.
// False when that failed.
bool CloseDataFile(DataFile* file);

// `hasCR` is set when the string read holds a carriage return.
inline bool ReadString(std::string& s, DataFile& file, bool& hasCR) {
  std::int32_t length = 0;
  if (!file.ReadInt32(length)) return false;
  if (length == 1) {
    s.clear();
    return true;
  }
  if (length < 1 || static_cast<std::size_t>(length) > file.Remaining()) {
    file.MarkBroken();
    return false;
  }
  return file.ReadText(s, static_cast<std::size_t>(length), hasCR);
}
inline bool ReadString(std::string& s, DataFile& file) {
  bool hasCR = false;
  return ReadString(s, file, hasCR);
}
void WriteString(const std::string& s, DataFile& file);
// An int32 count and that many int32 values; the list is replaced.
bool ReadIntList(std::vector<std::int32_t>& list, DataFile& file);
void WriteIntList(const std::vector<std::int32_t>& list, DataFile& file);

// Reads a list's int32 count and checks that `count` entries of at least
// `minSize` bytes each can still follow; false, with the file broken, when
// they cannot.
inline bool ReadListCount(DataFile& file, std::size_t minSize, std::int32_t& count) {
  if (file.ReadInt32(count) && file.CanHold(count, minSize)) return true;
  file.MarkBroken();
  return false;
}

// An int32 count and that many bytes; the list (a std::vector or a
// SmallByteList of bytes) is replaced.
template <class ByteList>
bool ReadByteList(ByteList& list, DataFile& file) {
  std::int32_t count = 0;
  if (!ReadListCount(file, 1, count)) return false;
  // The count is checked against what is left: the bytes are taken before
  // the list changes, so the file's place is not looked up again after it.
  // (A file cut short while it is read can still fail here.)
  const char* bytes = file.Take(static_cast<std::size_t>(count));
  if (!bytes) return false;
  list.resize(static_cast<std::size_t>(count));
  DataFile::CopyBytes(list.data(), bytes, list.size());
  return true;
}

template <class ByteList>
void WriteByteList(const ByteList& list, DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  file.WriteBytes(list.data(), list.size());
}

// How many entries of a list `count` long the rest of a file holds if they
// take the bytes the first `parsed` took (`consumed` in all): the room a long
// list makes for itself once they have parsed, so it is moved only rarely.
std::size_t EntriesAtRate(std::int32_t count, std::size_t parsed, std::size_t consumed, std::size_t remaining);

// Replaces the list by `count` entries, each read and appended by
// `appendOne(list)` (which may build the entry in place from the bytes it
// reads). The list grows as entries actually parse; after the first few, it
// makes room for as many more as the rest of the file holds at the size
// those took. So a count that the rest of the file cannot back costs no more
// than the entries read before the file fails, or than a file of that size
// holding such entries. False, with the file broken, at the first broken
// entry.
template <class T, class AppendOne>
bool AppendEntries(std::vector<T>& list, std::int32_t count, DataFile& file, AppendOne appendOne) {
  constexpr std::int32_t kParsedBeforeRoom = 64;
  // The old entries go with their room: a record read holds only what it read.
  std::vector<T>().swap(list);
  const std::size_t start = file.Remaining();
  for (std::int32_t i = 0; i < count; ++i) {
    if (i == kParsedBeforeRoom) {
      list.reserve(EntriesAtRate(count, list.size(), start - file.Remaining(), file.Remaining()));
      // A large list's fresh room made present at once, not a fault a page.
      PrefaultForWrite(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(T));
    }
    appendOne(list);
    if (file.IsBroken()) return false;
  }
  return true;
}

// AppendEntries with each entry appended fresh (from its type's defaults)
// and then read by `readOne`.
template <class T, class ReadOne>
bool ReadEntries(std::vector<T>& list, std::int32_t count, DataFile& file, ReadOne readOne) {
  return AppendEntries(list, count, file, [&readOne](std::vector<T>& l) { readOne(l.emplace_back()); });
}

// Lists of records: an int32 count, then each record. What an old file
// lacks takes the defaults.
template <class T>
bool ReadRecordList(std::vector<T>& list, DataFile& file) {
  std::int32_t count = 0;
  // Most condition lists of a large stage are empty, replacing an empty one:
  // their count is looked at in place.
  if (list.capacity() == 0 && !file.IsBroken() && file.Fill(4)) {
    std::memcpy(&count, file.Peek(), 4);
    if (count == 0) return file.Take(4) != nullptr;
  }
  // A record is at least its two counts: 8 bytes.
  if (!ReadListCount(file, 8, count)) return false;
  return ReadEntries(list, count, file, [&file](T& record) { record.Read(file); });
}

template <class T>
void WriteRecordList(std::vector<T>& list, DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  for (T& record : list) record.Write(file);
}

// Moves elements k.. up by one place (the last one is lost, the size kept),
// so that an upgrade can insert a new entry at k.
template <class List>
void ShiftListUp(List& list, std::size_t k) {
  for (std::size_t i = list.size(); i-- > k + 1;) list[i] = list[i - 1];
}

// Reports a file that could not be read: report log, error log, error box.
void ShowLoadError(std::string_view name);
// Tells the player that a file could not be written (an error box; the
// report log already has the reason from the write).
void ShowSaveError(std::string_view name);
