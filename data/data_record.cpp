#include "data/data_record.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/log.h"
#include "platform/win/file_system.h"

std::int32_t g_nDataVersion = DATA_VERSION;
std::int32_t g_nFileVersion = DATA_VERSION;
std::int32_t g_bNewerFile = 0;
std::int32_t g_bStripCR = 1;
std::int32_t g_nDiscard = 0;

// One registered field: at `offset` from the record, or at `address`, the
// same place for every record of the type (a sink such as g_nDiscard).
struct cLayoutField {
  std::ptrdiff_t offset = 0;
  void* address = nullptr;
  std::int32_t count = 0;
  std::int8_t size = 0;
  std::size_t Bytes() const { return static_cast<std::size_t>(count) * static_cast<std::size_t>(size); }
};

struct cLayoutString {
  std::ptrdiff_t offset = 0;
  std::string* address = nullptr;
};

// Fields that follow each other in the record as well as in the file.
struct cLayoutRun {
  std::ptrdiff_t offset = 0;
  std::size_t bytes = 0;
};

struct cLayoutSlots {
  std::vector<cLayoutField> fields;
  std::vector<cLayoutString> strings;
  // Shared slots whose fields all lie in the record: the fields as runs, and
  // their bytes in all. Empty otherwise; the fields are then taken one by one.
  std::vector<cLayoutRun> runs;
  std::size_t fieldBytes = 0;
};

// One type's layout for one version. Until a second record confirms it, the
// slots are the first registration seen (addresses, and offsets from that
// record); once shared they never change again.
struct cRecordLayout {
  enum class State { kCandidate, kShared, kOwn };
  cRecordLayout(const std::type_info* t, std::int32_t v) : type(t), version(v) {}
  const std::type_info* const type;
  const std::int32_t version;
  std::atomic<State> state{State::kCandidate};
  cLayoutSlots slots;
  std::uintptr_t candidateBase = 0;
};

namespace {

using LayoutState = cRecordLayout::State;

void RemoveCR(std::string& s) {
  // Most strings hold none, and a scan alone settles those.
  if (s.find('\r') != std::string::npos) std::erase(s, '\r');
}

std::uintptr_t AddressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

std::ptrdiff_t OffsetOf(const void* p, std::uintptr_t base) { return static_cast<std::ptrdiff_t>(AddressOf(p) - base); }

void* FieldAt(const cLayoutField& f, std::uintptr_t base) {
  return f.address ? f.address : reinterpret_cast<void*>(base + static_cast<std::uintptr_t>(f.offset));
}

std::string* StringAt(const cLayoutString& s, std::uintptr_t base) {
  return s.address ? s.address : reinterpret_cast<std::string*>(base + static_cast<std::uintptr_t>(s.offset));
}

// A record's own registration as slots at fixed addresses, each also given
// as its offset from `base`.
void OwnSlots(const std::vector<cFieldDesc>& fields, const std::vector<cStringDesc>& strings, std::uintptr_t base,
              cLayoutSlots& out) {
  out.fields.clear();
  out.strings.clear();
  for (const cFieldDesc& d : fields)
    out.fields.push_back(cLayoutField{OffsetOf(d.pointer, base), d.pointer, d.count, d.size});
  for (const cStringDesc& d : strings) out.strings.push_back(cLayoutString{OffsetOf(d.pointer, base), d.pointer});
}

void* RunAt(const cLayoutRun& r, std::uintptr_t base) {
  return reinterpret_cast<void*>(base + static_cast<std::uintptr_t>(r.offset));
}

// The runs of slots about to be shared; none when a field lies outside the
// record (such a layout is used field by field).
void MergeRuns(cLayoutSlots& slots) {
  slots.runs.clear();
  slots.fieldBytes = 0;
  for (const cLayoutField& f : slots.fields)
    if (f.address) return;
  for (const cLayoutField& f : slots.fields) {
    const std::size_t bytes = f.Bytes();
    if (!bytes) continue;
    cLayoutRun* last = slots.runs.empty() ? nullptr : &slots.runs.back();
    if (last && last->offset + static_cast<std::ptrdiff_t>(last->bytes) == f.offset)
      last->bytes += bytes;
    else
      slots.runs.push_back(cLayoutRun{f.offset, bytes});
    slots.fieldBytes += bytes;
  }
}

// The record's field bytes piece by piece in file order: its runs where the
// slots have them, else its fields one by one.
template <class Use>
void ForEachPiece(const cLayoutSlots& slots, std::uintptr_t base, Use use) {
  if (!slots.runs.empty()) {
    for (const cLayoutRun& r : slots.runs) use(RunAt(r, base), r.bytes);
  } else {
    for (const cLayoutField& f : slots.fields) use(FieldAt(f, base), f.Bytes());
  }
}

// Checks a candidate against a second record's registration: a field at the
// same offset from both records belongs to the record, one at the same
// address to neither; anything else differs from record to record.
bool ConfirmSlots(cLayoutSlots& slots, const std::vector<cFieldDesc>& fields, const std::vector<cStringDesc>& strings,
                  std::uintptr_t base) {
  if (fields.size() != slots.fields.size() || strings.size() != slots.strings.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const cFieldDesc& d = fields[i];
    cLayoutField& f = slots.fields[i];
    if (d.count != f.count || d.size != f.size) return false;
    if (OffsetOf(d.pointer, base) == f.offset)
      f.address = nullptr;
    else if (d.pointer != f.address)
      return false;
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    cLayoutString& s = slots.strings[i];
    if (OffsetOf(strings[i].pointer, base) == s.offset)
      s.address = nullptr;
    else if (strings[i].pointer != s.address)
      return false;
  }
  return true;
}

// Every layout ever made, for the writers; made once per type and version
// and never freed, so a record may keep a pointer to one.
struct LayoutStore {
  std::mutex mutex;
  std::map<std::pair<std::uintptr_t, std::int32_t>, std::unique_ptr<cRecordLayout>> layouts;
};

LayoutStore& Store() {
  static LayoutStore* const store = new LayoutStore;  // outlives every static record
  return *store;
}

// The readers' index of the store, looked up without a lock. A layout that
// finds no room here is looked up in the store, under its lock.
constexpr std::size_t kIndexSize = 4096;
constexpr std::size_t kIndexProbes = 8;
constinit std::array<std::atomic<const cRecordLayout*>, kIndexSize> s_layoutIndex{};

std::size_t IndexSlot(const std::type_info* type, std::int32_t version) {
  const std::uint64_t h = (AddressOf(type) ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(version)) << 32)) *
                          0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 40);
}

const cRecordLayout* FindInIndex(const std::type_info* type, std::int32_t version) {
  const std::size_t slot = IndexSlot(type, version);
  for (std::size_t i = 0; i < kIndexProbes; ++i) {
    const cRecordLayout* layout = s_layoutIndex[(slot + i) % kIndexSize].load(std::memory_order_acquire);
    if (!layout) return nullptr;
    if (layout->type == type && layout->version == version) return layout;
  }
  return nullptr;
}

void AddToIndex(const cRecordLayout* layout) {
  const std::size_t slot = IndexSlot(layout->type, layout->version);
  for (std::size_t i = 0; i < kIndexProbes; ++i) {
    std::atomic<const cRecordLayout*>& entry = s_layoutIndex[(slot + i) % kIndexSize];
    if (entry.load(std::memory_order_relaxed)) continue;
    entry.store(layout, std::memory_order_release);
    return;
  }
}

// A layout the index has no room for (or has not been given yet).
const cRecordLayout* FindInStore(const std::type_info* type, std::int32_t version) {
  LayoutStore& store = Store();
  std::lock_guard lock(store.mutex);
  const auto found = store.layouts.find({AddressOf(type), version});
  return found == store.layouts.end() ? nullptr : found->second.get();
}

// A record's registration for `version`, registered by itself: the first of
// its type becomes the candidate, a later one at another address settles it.
// `own`: RegisterFields asked the type to keep its own layout.
void OfferRegistration(const std::type_info* type, std::int32_t version, const std::vector<cFieldDesc>& fields,
                       const std::vector<cStringDesc>& strings, std::uintptr_t base, bool own) {
  LayoutStore& store = Store();
  std::lock_guard lock(store.mutex);
  std::unique_ptr<cRecordLayout>& entry = store.layouts[{AddressOf(type), version}];
  if (!entry) {
    entry = std::make_unique<cRecordLayout>(type, version);
    OwnSlots(fields, strings, base, entry->slots);
    entry->candidateBase = base;
    if (own) entry->state.store(LayoutState::kOwn, std::memory_order_relaxed);
    AddToIndex(entry.get());
    return;
  }
  cRecordLayout& layout = *entry;
  if (layout.state.load(std::memory_order_relaxed) != LayoutState::kCandidate || base == layout.candidateBase) return;
  const bool shared = !own && ConfirmSlots(layout.slots, fields, strings, base);
  if (shared) MergeRuns(layout.slots);
  layout.state.store(shared ? LayoutState::kShared : LayoutState::kOwn, std::memory_order_release);
}

}  // namespace

DataFile DataFile::ForReading(std::string bytes, std::int32_t version) {
  DataFile f;
  f.m_bytes = std::move(bytes);
  f.m_nTotal = f.m_bytes.size();
  f.m_nVersion = version;
  return f;
}

DataFile DataFile::ForReading(FileBytes bytes, std::int32_t version) {
  DataFile f;
  f.m_file = std::move(bytes);
  f.m_pWindow = f.m_file.data.get();
  f.m_nTotal = f.m_file.size;
  f.m_nVersion = version;
  return f;
}

namespace {

// Room in front of each piece a window moves onto, for the bytes it keeps
// (the plain blocks' look-ahead and most records fit), and no more than a
// piece: a small window keeps small rooms.
constexpr std::size_t kKeptInFront = 4096;

}  // namespace

DataFile DataFile::ForStreaming(FileReader reader, std::size_t window, std::int32_t version) {
  DataFile f;
  f.m_pAhead = std::make_unique<FileReadAhead>(std::move(reader), window, std::min(window, kKeptInFront));
  f.m_nTotal = f.m_pAhead->Size();
  f.m_nVersion = version;
  return f;
}

bool DataFile::Refill(std::size_t n) {
  if (!m_pAhead || m_bBroken) return false;
  // The bytes not taken yet go in front of the file's next ones. The window
  // grows for a longer piece only as far as the file can still hold it: a
  // length the file cannot back makes no room.
  const char* const kept = Peek();
  const std::size_t keptBytes = Available();
  const std::size_t need = std::min(n, Remaining());
  m_nBase += m_position;
  m_position = 0;
  if (keptBytes <= m_pAhead->Prefix() && need <= keptBytes + m_pAhead->PieceSize())
    MoveOntoPiece(m_pAhead->Next(), kept, keptBytes);
  else
    GatherPieces(kept, keptBytes, need);
  return !m_bBroken && Available() >= n;
}

void DataFile::MoveOntoPiece(FileReadAhead::Piece piece, const char* kept, std::size_t keptBytes) {
  // Nothing after a failed read is used (it may not even have a room).
  if (piece.failed) return NotePieceEnd(piece);
  char* const start = piece.room.get() + m_pAhead->Prefix() - keptBytes;
  if (keptBytes) std::memcpy(start, kept, keptBytes);
  const std::size_t size = keptBytes + piece.size;
  ReplaceWindow(std::move(piece.room), start, size, true);
  NotePieceEnd(piece);
}

void DataFile::GatherPieces(const char* kept, std::size_t keptBytes, std::size_t need) {
  const std::size_t pieceSize = m_pAhead->PieceSize();
  const std::size_t pieces = std::max<std::size_t>(1, (need - keptBytes + pieceSize - 1) / pieceSize);
  std::unique_ptr<char[]> room(new char[keptBytes + pieces * pieceSize]);
  if (keptBytes) std::memcpy(room.get(), kept, keptBytes);
  std::size_t size = keptBytes;
  FileReadAhead::Piece piece;
  for (std::size_t i = 0; i < pieces && !piece.last && !piece.failed; ++i) {
    piece = m_pAhead->Next();
    if (piece.size) std::memcpy(room.get() + size, piece.room.get() + m_pAhead->Prefix(), piece.size);
    size += piece.size;
    m_pAhead->Recycle(std::move(piece.room));
  }
  char* const start = room.get();
  ReplaceWindow(std::move(room), start, size, false);
  NotePieceEnd(piece);
}

void DataFile::NotePieceEnd(const FileReadAhead::Piece& piece) {
  if (piece.failed) {
    m_bBroken = true;
    return;
  }
  if (piece.last) {
    // The end: the file holds what it held so far, whatever its size said.
    m_pAhead.reset();
    m_nTotal = m_nBase + m_file.size;
  } else {
    m_nTotal = std::max(m_nTotal, m_nBase + m_file.size);
  }
}

void DataFile::ReplaceWindow(std::unique_ptr<char[]> storage, const char* start, std::size_t size, bool piece) {
  if (m_bPieceWindow && m_pAhead) m_pAhead->Recycle(std::move(m_file.data));
  m_file.data = std::move(storage);
  m_file.size = size;
  m_pWindow = start;
  m_bPieceWindow = piece;
}

const char* DataFile::TakeAfterRefill(std::size_t n) {
  if (!Refill(n)) {
    m_bBroken = true;
    return nullptr;
  }
  const char* bytes = Peek();
  m_position += n;
  return bytes;
}

DataFile DataFile::ForWriting(std::string path) {
  DataFile f;
  f.m_path = std::move(path);
  f.m_bWriting = true;
  return f;
}

void DataFile::WriteBytes(const void* data, std::size_t n) { m_bytes.append(static_cast<const char*>(data), n); }

void DataFile::WriteInt32(std::int32_t value) { WriteBytes(&value, 4); }

cDataRecord& cDataRecord::operator=(const cDataRecord& source) {
  // The descriptors describe this record's members; the derived class then
  // assigns the members themselves.
  UseLayout(g_nDataVersion);
  source.OnCopySource(g_nDataVersion);
  return *this;
}

cDataRecord::Lists& cDataRecord::OwnLists() {
  if (!m_pLists) m_pLists = std::make_unique<Lists>();
  return *m_pLists;
}

void cDataRecord::ClearLayout() {
  m_pLayout = nullptr;
  if (!m_pLists) return;
  m_pLists->fields.clear();
  m_pLists->strings.clear();
}

void cDataRecord::AddField(void* p, int count, int size) {
  OwnLists().fields.push_back(cFieldDesc{this, p, count, static_cast<std::int8_t>(size)});
}

void cDataRecord::AddStringField(std::string& s) { OwnLists().strings.push_back(cStringDesc{this, &s}); }

void cDataRecord::RegisterOwn(std::int32_t version) {
  ClearLayout();
  RegisterFields(version);
}

// Every operation asks first: the answer is nearly always the layout the
// record holds already.
inline const cRecordLayout* cDataRecord::FindShared(std::int32_t version) {
  if (m_pLayout && m_pLayout->version == version && m_pLayout->type == &typeid(*this)) return m_pLayout;
  return FindSharedAnew(version);
}

const cRecordLayout* cDataRecord::FindSharedAnew(std::int32_t version) {
  const std::type_info* type = &typeid(*this);
  if (m_bOwnLayout) {
    RegisterOwn(version);
    return nullptr;
  }
  // The last shared layout this thread found answers without the index.
  LastShared& last = t_lastShared;
  if (last.layout && last.type == type && last.version == version) return m_pLayout = last.layout;
  const cRecordLayout* layout = FindInIndex(type, version);
  if (!layout) layout = FindInStore(type, version);
  const LayoutState state = layout ? layout->state.load(std::memory_order_acquire) : LayoutState::kCandidate;
  if (state == LayoutState::kShared) {
    last = LastShared{type, version, layout};
    return m_pLayout = layout;
  }
  RegisterOwn(version);
  if (state == LayoutState::kCandidate) {
    // Set during this registration only when RegisterFields asked for it.
    const bool own = m_bOwnLayout;
    const Lists& lists = OwnLists();
    OfferRegistration(type, version, lists.fields, lists.strings, AddressOf(this), own);
  }
  return nullptr;
}

void cDataRecord::UseLayoutAnew(std::int32_t version) { FindShared(version); }

const cLayoutSlots& cDataRecord::SlotsFor(std::int32_t version, std::unique_ptr<cLayoutSlots>& own) {
  if (const cRecordLayout* shared = FindShared(version)) return shared->slots;
  return CurrentSlots(own);
}

const cLayoutSlots& cDataRecord::CurrentSlots(std::unique_ptr<cLayoutSlots>& own) const {
  if (m_pLayout) return m_pLayout->slots;
  own = std::make_unique<cLayoutSlots>();
  if (m_pLists) OwnSlots(m_pLists->fields, m_pLists->strings, AddressOf(this), *own);
  return *own;
}

const std::vector<cFieldDesc>& cDataRecord::FieldDescs() const {
  static const std::vector<cFieldDesc> none;
  if (m_pLayout) const_cast<cDataRecord*>(this)->RegisterOwn(m_pLayout->version);
  return m_pLists ? m_pLists->fields : none;
}

const std::vector<cStringDesc>& cDataRecord::StringDescs() const {
  static const std::vector<cStringDesc> none;
  if (m_pLayout) const_cast<cDataRecord*>(this)->RegisterOwn(m_pLayout->version);
  return m_pLists ? m_pLists->strings : none;
}

bool cDataRecord::SharedDescs(std::int32_t version, std::vector<cFieldDesc>& fields,
                              std::vector<cStringDesc>& strings) {
  fields.clear();
  strings.clear();
  const cRecordLayout* shared = FindShared(version);
  if (!shared) return false;
  const std::uintptr_t base = AddressOf(this);
  for (const cLayoutField& f : shared->slots.fields)
    fields.push_back(cFieldDesc{this, FieldAt(f, base), f.count, f.size});
  for (const cLayoutString& s : shared->slots.strings) strings.push_back(cStringDesc{this, StringAt(s, base)});
  return true;
}

// A record read through its type's shared layout, when the file holds every
// field and string that layout has and the counts say so: the common case,
// checked once for the counts and the fields instead of piece by piece.
// False, with nothing taken, otherwise.
bool cDataRecord::ReadWhole(DataFile& file, const cLayoutSlots& slots) {
  const std::size_t head = 4 + slots.fieldBytes;
  if (slots.runs.empty() || file.IsBroken() || !file.Fill(head + 4)) return false;
  const char* at = file.Peek();
  std::int32_t fields = 0, strings = 0;
  std::memcpy(&fields, at, 4);
  std::memcpy(&strings, at + head, 4);
  if (fields != static_cast<std::int32_t>(slots.fields.size()) ||
      strings != static_cast<std::int32_t>(slots.strings.size()))
    return false;
  const char* from = file.Take(head + 4) + 4;
  const std::uintptr_t base = AddressOf(this);
  for (const cLayoutRun& r : slots.runs) {
    DataFile::CopyBytes(RunAt(r, base), from, r.bytes);
    from += r.bytes;
  }
  bool hasCR = false;
  for (const cLayoutString& s : slots.strings)
    if (!ReadString(*StringAt(s, base), file, hasCR)) return true;
  if (hasCR && g_bStripCR) StripCR(slots);
  return true;
}

void cDataRecord::Read(DataFile& file) {
  const cRecordLayout* shared = FindShared(file.Version());
  if (!shared || !ReadWhole(file, shared->slots)) ReadPiecewise(file, shared);
  if (g_nDataVersion != file.Version()) UseLayout(g_nDataVersion);
}

void cDataRecord::ReadPiecewise(DataFile& file, const cRecordLayout* shared) {
  std::unique_ptr<cLayoutSlots> own;
  const cLayoutSlots& slots = shared ? shared->slots : CurrentSlots(own);
  const std::uintptr_t base = AddressOf(this);
  std::int32_t count = 0;
  if (file.ReadInt32(count)) {
    const int registered = static_cast<int>(slots.fields.size());
    if (count < 0) file.MarkBroken();
    if (count > registered) {
      // More fields than this version has: the file is not of this record.
      ReportBadIndex(false, registered, registered, cFieldDesc::kStoredSize, false);
      file.MarkBroken();
    }
    // Whole runs only where the file holds them all: a file ending inside the
    // fields still fills the fields before its end.
    if (count == registered && !slots.runs.empty() && file.Fill(slots.fieldBytes)) {
      // Their bytes are taken at once and handed out run by run.
      const char* from = file.Take(slots.fieldBytes);
      for (const cLayoutRun& r : slots.runs) {
        DataFile::CopyBytes(RunAt(r, base), from, r.bytes);
        from += r.bytes;
      }
    } else {
      for (int i = 0; i < std::min(count, registered) && !file.IsBroken(); ++i) {
        const cLayoutField& f = slots.fields[static_cast<std::size_t>(i)];
        file.ReadBytes(FieldAt(f, base), f.Bytes());
      }
    }
    if (!file.IsBroken()) ReadStrings(file, slots);
  }
}

void cDataRecord::ReadStrings(DataFile& file) {
  std::unique_ptr<cLayoutSlots> own;
  ReadStrings(file, CurrentSlots(own));
}

void cDataRecord::ReadStrings(DataFile& file, const cLayoutSlots& slots) {
  std::int32_t count = 0;
  if (!file.ReadInt32(count)) return;
  if (count < 0) {
    file.MarkBroken();
    return;
  }
  const int registered = static_cast<int>(slots.strings.size());
  if (count > registered) {
    ReportBadIndex(false, registered, registered, cStringDesc::kStoredSize, false);
    file.MarkBroken();
    return;
  }
  const std::uintptr_t base = AddressOf(this);
  bool hasCR = false;
  for (int i = 0; i < count; ++i) {
    if (!ReadString(*StringAt(slots.strings[static_cast<std::size_t>(i)], base), file, hasCR)) return;
  }
  // The strings read were scanned for carriage returns as they were read:
  // without one among them only the strings the file left out are looked at.
  const std::size_t first = hasCR ? 0 : static_cast<std::size_t>(count);
  if (g_bStripCR && first < slots.strings.size()) StripCR(slots, first);
}

void cDataRecord::Write(DataFile& file) {
  std::unique_ptr<cLayoutSlots> own;
  const cLayoutSlots& slots = SlotsFor(g_nDataVersion, own);
  const std::uintptr_t base = AddressOf(this);
  file.WriteInt32(static_cast<std::int32_t>(slots.fields.size()));
  ForEachPiece(slots, base, [&file](const void* p, std::size_t n) { file.WriteBytes(p, n); });
  WriteStrings(file, slots);
}

void cDataRecord::WriteStrings(DataFile& file) {
  std::unique_ptr<cLayoutSlots> own;
  WriteStrings(file, CurrentSlots(own));
}

void cDataRecord::WriteStrings(DataFile& file, const cLayoutSlots& slots) {
  const std::uintptr_t base = AddressOf(this);
  file.WriteInt32(static_cast<std::int32_t>(slots.strings.size()));
  for (const cLayoutString& s : slots.strings) WriteString(*StringAt(s, base), file);
}

void cDataRecord::Clear() {
  std::unique_ptr<cLayoutSlots> own;
  const cLayoutSlots& slots = SlotsFor(g_nDataVersion, own);
  const std::uintptr_t base = AddressOf(this);
  ForEachPiece(slots, base, [](void* p, std::size_t n) { std::memset(p, 0, n); });
  for (const cLayoutString& s : slots.strings) StringAt(s, base)->clear();
}

void cDataRecord::CopyFrom(const cDataRecord& source) {
  std::unique_ptr<cLayoutSlots> ownTo, ownFrom;
  const cLayoutSlots& to = SlotsFor(g_nDataVersion, ownTo);
  const cLayoutSlots& from = const_cast<cDataRecord&>(source).SlotsFor(g_nDataVersion, ownFrom);
  const std::uintptr_t toBase = AddressOf(this), fromBase = AddressOf(&source);
  const std::size_t fields = std::min(to.fields.size(), from.fields.size());
  for (std::size_t i = 0; i < fields; ++i) {
    const cLayoutField& t = to.fields[i];
    const cLayoutField& f = from.fields[i];
    std::memmove(FieldAt(t, toBase), FieldAt(f, fromBase), std::min(t.Bytes(), f.Bytes()));
  }
  const std::size_t strings = std::min(to.strings.size(), from.strings.size());
  for (std::size_t i = 0; i < strings; ++i) *StringAt(to.strings[i], toBase) = *StringAt(from.strings[i], fromBase);
}

void cDataRecord::StripCR() {
  std::unique_ptr<cLayoutSlots> own;
  StripCR(CurrentSlots(own));
}

void cDataRecord::StripCR(const cLayoutSlots& slots, std::size_t first) {
  const std::uintptr_t base = AddressOf(this);
  for (std::size_t i = first; i < slots.strings.size(); ++i) RemoveCR(*StringAt(slots.strings[i], base));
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

namespace {

// Files this large are read through a window of this many bytes: their bytes
// pass through the cache once, and no room for the whole file is made.
constexpr std::size_t kStreamWindow = 256 * 1024;
constexpr std::size_t kStreamedFrom = 4 * kStreamWindow;

// The version an open found; false for one newer than this program's, which
// the error that follows names.
bool AcceptFileVersion(std::int32_t version) {
  g_nFileVersion = version;
  if (static_cast<std::uint32_t>(version) <= static_cast<std::uint32_t>(g_nDataVersion)) return true;
  g_bNewerFile = 1;
  return false;
}

}  // namespace

DataFile* OpenDataFileRead(std::string_view path) {
  // A failure of this open must not be reported with the cause of an
  // earlier one.
  g_bNewerFile = 0;
  FileReader reader;
  if (path.empty() || !reader.Open(path)) return nullptr;
  DataFile* file = nullptr;
  if (reader.Size() >= kStreamedFrom) {
    file = new DataFile(DataFile::ForStreaming(std::move(reader), kStreamWindow));
  } else {
    FileBytes bytes;
    if (!ReadWholeFile(reader, bytes)) return nullptr;
    file = new DataFile(DataFile::ForReading(std::move(bytes)));
  }
  std::int32_t version = 0;
  if (!file->ReadInt32(version) || !AcceptFileVersion(version)) {
    delete file;
    return nullptr;
  }
  file->SetVersion(version);
  return file;
}

bool ReadDataFileEnds(std::string_view path, std::int32_t& version, std::int32_t& last) {
  g_bNewerFile = 0;
  if (path.empty()) return false;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> f(OpenGameFile(path, "rb"), &std::fclose);
  if (!f || std::fread(&version, 4, 1, f.get()) != 1 || !AcceptFileVersion(version)) return false;
  // A file of four to seven bytes ends in bytes of its version word.
  return std::fseek(f.get(), -4, SEEK_END) == 0 && std::fread(&last, 4, 1, f.get()) == 1;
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

void WriteString(const std::string& s, DataFile& file) {
  const std::size_t n = std::strlen(s.c_str());  // cut at the first zero byte
  file.WriteInt32(static_cast<std::int32_t>(n + 1));
  if (n) file.WriteBytes(s.c_str(), n + 1);
}

std::size_t EntriesAtRate(std::int32_t count, std::size_t parsed, std::size_t consumed, std::size_t remaining) {
  if (!consumed || count < 0) return parsed;
  const std::uint64_t more = static_cast<std::uint64_t>(remaining) * parsed / consumed;
  return static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), parsed + more));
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

void ShowLoadError(std::string_view name) {
  const std::string n(name);
  if (g_bNewerFile)
    ReportPrintBox("%s の読み込みに失敗しました！\nソフトより上位のバージョンのファイルは使用できません。", n.c_str());
  else
    ReportPrintBox("%s の読み込みに失敗しました！", n.c_str());
}

void ShowSaveError(std::string_view name) { ErrorBoxF("%s の保存に失敗しました！", std::string(name).c_str()); }
