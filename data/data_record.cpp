#include "data/data_record.h"

#include <algorithm>
#include <cstring>

#include "core/checked_access.h"
#include "core/log.h"
#include "platform/win/file_system.h"

std::int32_t g_nDataVersion = kCurrentDataVersion;
std::int32_t g_nFileVersion = kCurrentDataVersion;
std::int32_t g_bNewerFile = 0;
std::int32_t g_bStripCR = 1;
std::int32_t g_nDiscard = 0;

namespace {

void RemoveCR(std::string& s) { std::erase(s, '\r'); }

}  // namespace

const cFieldDesc& FieldDescAt(const std::vector<cFieldDesc>& list, int index) {
  return CheckedAt(list, index);
}

const cStringDesc& StringDescAt(const std::vector<cStringDesc>& list, int index) {
  return CheckedAt(list, index);
}

DataFile DataFile::ForReading(std::string bytes, std::int32_t version) {
  DataFile f;
  f.m_bytes = std::move(bytes);
  f.m_nVersion = version;
  return f;
}

DataFile DataFile::ForWriting(std::string path) {
  DataFile f;
  f.m_path = std::move(path);
  f.m_bWriting = true;
  return f;
}

bool DataFile::ReadBytes(void* out, std::size_t n) {
  if (m_bBroken || Remaining() < n) {
    m_bBroken = true;
    return false;
  }
  if (n) std::memcpy(out, m_bytes.data() + m_position, n);
  m_position += n;
  return true;
}

bool DataFile::ReadInt32(std::int32_t& out) { return ReadBytes(&out, 4); }

bool DataFile::CanHold(std::int32_t count, std::size_t minSize) const {
  return count >= 0 && static_cast<std::uint64_t>(count) * minSize <= Remaining();
}

void DataFile::WriteBytes(const void* data, std::size_t n) {
  m_bytes.append(static_cast<const char*>(data), n);
}

void DataFile::WriteInt32(std::int32_t value) { WriteBytes(&value, 4); }

cDataRecord& cDataRecord::operator=(const cDataRecord& source) {
  // The descriptors describe this record's members; the derived class then
  // assigns the members themselves.
  RegisterFields(g_nDataVersion);
  source.OnCopySource(g_nDataVersion);
  return *this;
}

void cDataRecord::ClearLayout() {
  m_Fields.clear();
  m_Strings.clear();
}

void cDataRecord::AddField(void* p, int count, int size) {
  m_Fields.push_back(cFieldDesc{this, p, count, static_cast<std::int8_t>(size)});
}

void cDataRecord::AddStringField(std::string& s) { m_Strings.push_back(cStringDesc{this, &s}); }

void cDataRecord::Read(DataFile& file) {
  RegisterFields(file.Version());
  std::int32_t count = 0;
  if (file.ReadInt32(count)) {
    const int registered = static_cast<int>(m_Fields.size());
    if (count < 0) file.MarkBroken();
    if (count > registered) {
      // More fields than this version has: the file is not of this record.
      ReportBadIndex(false, registered, registered, cFieldDesc::kStoredSize, false);
      file.MarkBroken();
    }
    for (int i = 0; i < std::min(count, registered) && !file.IsBroken(); ++i) {
      const cFieldDesc& d = FieldDescAt(m_Fields, i);
      file.ReadBytes(d.pointer, static_cast<std::size_t>(d.count) * static_cast<std::size_t>(d.size));
    }
    if (!file.IsBroken()) ReadStrings(file);
  }
  if (g_nDataVersion != file.Version()) RegisterFields(g_nDataVersion);
}

void cDataRecord::ReadStrings(DataFile& file) {
  std::int32_t count = 0;
  if (!file.ReadInt32(count)) return;
  if (count < 0) {
    file.MarkBroken();
    return;
  }
  const int registered = static_cast<int>(m_Strings.size());
  if (count > registered) {
    ReportBadIndex(false, registered, registered, cStringDesc::kStoredSize, false);
    file.MarkBroken();
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (!ReadString(*StringDescAt(m_Strings, i).pointer, file)) return;
  }
  if (g_bStripCR) StripCR();
}

void cDataRecord::Write(DataFile& file) {
  RegisterFields(g_nDataVersion);
  file.WriteInt32(static_cast<std::int32_t>(m_Fields.size()));
  for (const cFieldDesc& d : m_Fields)
    file.WriteBytes(d.pointer, static_cast<std::size_t>(d.count) * static_cast<std::size_t>(d.size));
  WriteStrings(file);
}

void cDataRecord::WriteStrings(DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(m_Strings.size()));
  for (const cStringDesc& d : m_Strings) WriteString(*d.pointer, file);
}

void cDataRecord::Clear() {
  RegisterFields(g_nDataVersion);
  for (const cFieldDesc& d : m_Fields)
    std::memset(d.pointer, 0, static_cast<std::size_t>(d.count) * static_cast<std::size_t>(d.size));
  for (const cStringDesc& d : m_Strings) d.pointer->clear();
}

void cDataRecord::CopyFrom(const cDataRecord& source) {
  RegisterFields(g_nDataVersion);
  const_cast<cDataRecord&>(source).RegisterFields(g_nDataVersion);
  const std::size_t fields = std::min(m_Fields.size(), source.m_Fields.size());
  for (std::size_t i = 0; i < fields; ++i) {
    const cFieldDesc& to = m_Fields[i];
    const cFieldDesc& from = source.m_Fields[i];
    std::memmove(to.pointer, from.pointer,
                 static_cast<std::size_t>(std::min(to.count * to.size, from.count * from.size)));
  }
  const std::size_t strings = std::min(m_Strings.size(), source.m_Strings.size());
  for (std::size_t i = 0; i < strings; ++i) *m_Strings[i].pointer = *source.m_Strings[i].pointer;
}

void cDataRecord::StripCR() {
  for (const cStringDesc& d : m_Strings) RemoveCR(*d.pointer);
}

bool cDataRecord::LoadFromFile(std::string_view path) {
  DataFile* file = OpenDataFileRead(path);
  if (!file) return false;
  Read(*file);
  const bool ok = !file->IsBroken();
  CloseDataFile(file);
  return ok;
}

bool cDataRecord::SaveToFile(std::string_view path) {
  DataFile* file = OpenDataFileWrite(path);
  if (!file) return false;
  Write(*file);
  return CloseDataFile(file);
}

DataFile* OpenDataFileRead(std::string_view path) {
  // A failure of this open must not be reported with the cause of an
  // earlier one.
  g_bNewerFile = 0;
  std::string bytes;
  if (path.empty() || !ReadWholeFile(path, bytes)) return nullptr;
  auto* file = new DataFile(DataFile::ForReading(std::move(bytes)));
  std::int32_t version = 0;
  if (!file->ReadInt32(version)) {
    delete file;
    return nullptr;
  }
  file->SetVersion(version);
  g_nFileVersion = version;
  if (static_cast<std::uint32_t>(version) > static_cast<std::uint32_t>(g_nDataVersion)) {
    g_bNewerFile = 1;
    delete file;
    return nullptr;
  }
  return file;
}

DataFile* OpenDataFileWrite(std::string_view path) {
  // Nothing is created until the close; a folder that cannot take the file
  // fails there and the old file stays.
  auto* file = new DataFile(DataFile::ForWriting(std::string(path)));
  file->WriteInt32(g_nDataVersion);
  return file;
}

bool CloseDataFile(DataFile* file) {
  if (!file) return false;
  bool ok = true;
  if (file->IsWriting()) {
    std::string error;
    ok = WriteFileAtomic(file->Path(), file->Bytes().data(), file->Bytes().size(), &error);
    if (!ok) ReportPrint("%s", error.c_str());
  }
  delete file;
  return ok;
}

bool ReadString(std::string& s, DataFile& file) {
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
  std::string bytes(static_cast<std::size_t>(length), '\0');
  file.ReadBytes(bytes.data(), bytes.size());
  s.assign(bytes.c_str());  // up to the first zero byte
  return true;
}

void WriteString(const std::string& s, DataFile& file) {
  const std::size_t n = std::strlen(s.c_str());  // cut at the first zero byte
  file.WriteInt32(static_cast<std::int32_t>(n + 1));
  if (n) file.WriteBytes(s.c_str(), n + 1);
}

bool ReadListCount(DataFile& file, std::size_t minSize, std::int32_t& count) {
  if (file.ReadInt32(count) && file.CanHold(count, minSize)) return true;
  file.MarkBroken();
  return false;
}

bool ReadByteList(std::vector<std::uint8_t>& list, DataFile& file) {
  std::int32_t count = 0;
  if (!ReadListCount(file, 1, count)) return false;
  list.resize(static_cast<std::size_t>(count));
  return file.ReadBytes(list.data(), list.size());
}

bool ReadIntList(std::vector<std::int32_t>& list, DataFile& file) {
  std::int32_t count = 0;
  if (!ReadListCount(file, 4, count)) return false;
  std::vector<std::int32_t> values(static_cast<std::size_t>(count));
  if (!file.ReadBytes(values.data(), values.size() * 4)) return false;
  list = std::move(values);
  return true;
}

void WriteIntList(const std::vector<std::int32_t>& list, DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  file.WriteBytes(list.data(), list.size() * 4);
}

void WriteByteList(const std::vector<std::uint8_t>& list, DataFile& file) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  file.WriteBytes(list.data(), list.size());
}

void ShowLoadError(std::string_view name) {
  const std::string n(name);
  if (g_bNewerFile)
    ReportPrintBox("%s の読み込みに失敗しました！\nソフトより上位のバージョンのファイルは使用できません。",
                   n.c_str());
  else
    ReportPrintBox("%s の読み込みに失敗しました！", n.c_str());
}
