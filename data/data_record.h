// The versioned record format that every data file of the game is made of.
// A record registers its persistent members, in file order and for a given
// data version, in two descriptor lists; reading, writing, clearing and
// copying work from those lists, so one class reads every older layout of
// its own file.
//
// A data file is an int32 data version and then records and lists. A record
// is an int32 field count, the fields' raw little-endian bytes, an int32
// string count and the strings (int32 length + 1, then the text and a zero;
// an empty string is the int32 1 alone).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

constexpr std::int32_t kCurrentDataVersion = 815;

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

// Checked access to a record's descriptor lists.
const cFieldDesc& FieldDescAt(const std::vector<cFieldDesc>& list, int index);
const cStringDesc& StringDescAt(const std::vector<cStringDesc>& list, int index);

// An open data file. Reading works on the whole file in memory, so every count
// is checked against what is left before anything is allocated; a file that
// ends too early or holds an impossible count is marked broken. Writing
// collects the bytes and CloseDataFile puts them in place atomically.
class DataFile {
 public:
  static DataFile ForReading(std::string bytes, std::int32_t version = kCurrentDataVersion);
  static DataFile ForWriting(std::string path);

  bool ReadBytes(void* out, std::size_t n);
  bool ReadInt32(std::int32_t& out);
  std::size_t Remaining() const { return m_bytes.size() - m_position; }
  // True when `count` items of at least `minSize` bytes each can still follow.
  bool CanHold(std::int32_t count, std::size_t minSize) const;
  // The data version of the file being read: every record in it registers
  // for this version.
  std::int32_t Version() const { return m_nVersion; }
  void SetVersion(std::int32_t version) { m_nVersion = version; }
  bool IsBroken() const { return m_bBroken; }
  void MarkBroken() { m_bBroken = true; }

  void WriteBytes(const void* data, std::size_t n);
  void WriteInt32(std::int32_t value);
  bool IsWriting() const { return m_bWriting; }
  const std::string& Bytes() const { return m_bytes; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_bytes;
  std::string m_path;
  std::size_t m_position = 0;
  std::int32_t m_nVersion = kCurrentDataVersion;
  bool m_bWriting = false;
  bool m_bBroken = false;
};

class cDataRecord {
 public:
  cDataRecord() = default;
  // The lists describe a record's own members, so a copy starts without
  // them; every operation registers before it uses them.
  cDataRecord(const cDataRecord&) {}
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

  const std::vector<cFieldDesc>& FieldDescs() const { return m_Fields; }
  const std::vector<cStringDesc>& StringDescs() const { return m_Strings; }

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

  // The record's own fields read back (tests, diagnostics).
  void RegisterCurrent() { RegisterFields(g_nDataVersion); }

 private:
  void AddField(void* p, int count, int size);

  std::vector<cFieldDesc> m_Fields;
  std::vector<cStringDesc> m_Strings;
};

// The file functions. A null result means no file.
DataFile* OpenDataFileRead(std::string_view path);
DataFile* OpenDataFileWrite(std::string_view path);
// Closes a file; for a written one this is where the bytes are put in place.
// False when that failed.
bool CloseDataFile(DataFile* file);

bool ReadString(std::string& s, DataFile& file);
void WriteString(const std::string& s, DataFile& file);
bool ReadByteList(std::vector<std::uint8_t>& list, DataFile& file);
// An int32 count and that many int32 values; the list is replaced.
bool ReadIntList(std::vector<std::int32_t>& list, DataFile& file);
void WriteIntList(const std::vector<std::int32_t>& list, DataFile& file);
void WriteByteList(const std::vector<std::uint8_t>& list, DataFile& file);

// Reads a list's int32 count and checks that `count` entries of at least
// `minSize` bytes each can still follow; false, with the file broken, when
// they cannot.
bool ReadListCount(DataFile& file, std::size_t minSize, std::int32_t& count);

// Replaces the list by `count` entries read one by one: each is appended
// fresh (from its type's defaults) and then read by `readOne`. The list only
// grows as entries actually parse, so a count that the rest of the file
// cannot back costs no more than the entries read before the file fails.
// False, with the file broken, at the first broken entry.
template <class T, class ReadOne>
bool ReadEntries(std::vector<T>& list, std::int32_t count, DataFile& file, ReadOne readOne) {
  // The old entries go with their room: a record read holds only what it read.
  std::vector<T>().swap(list);
  for (std::int32_t i = 0; i < count; ++i) {
    readOne(list.emplace_back());
    if (file.IsBroken()) return false;
  }
  return true;
}

// Lists of records: an int32 count, then each record. What an old file
// lacks takes the defaults.
template <class T>
bool ReadRecordList(std::vector<T>& list, DataFile& file) {
  std::int32_t count = 0;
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
template <class T>
void ShiftListUp(std::vector<T>& list, std::size_t k) {
  for (std::size_t i = list.size(); i-- > k + 1;) list[i] = list[i - 1];
}

// Reports a file that could not be read: report log, error log, error box.
void ShowLoadError(std::string_view name);
