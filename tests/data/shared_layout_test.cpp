// The layout a record type shares between its records, against the layout
// each record registers for itself: the same places for every type of the
// data layer in every version, the same results from every operation, and no
// state passed from one record to another through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "data/anime_records.h"
#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/command_params.h"
#include "data/common_palette.h"
#include "data/condition.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/item_def.h"
#include "data/option_data.h"
#include "data/ranking.h"
#include "data/replay.h"
#include "data/resource_records.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/sys_option_entry.h"
#include "data/system_data.h"
#include "data/window_placement.h"
#include "data/world_map.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using tRecordTypes =
    ::testing::Types<cAnimeFrame, cAnime, cAnimeSet, cBlockData, cCharaData, cEdMove, cEdShot, cCommonPalette, cCond,
                     cKeyCondition, cCondList, cDatabase, cFlowCommand, cFlow, cItemDef, cOptionData, cRankEntry,
                     cRankTable, cRankingData, cReplay, cBmpCharaExcDef, cSwordFrame, cSwordTypeDef, cEffectFrame,
                     cEffectDef, cCharaEffectDef, cScrEffectDef, cPictureDef, cSoundDef, cBgmDef, cSavedChara,
                     cStageClearRecord, cStageProgress, cSaveSlotInfo, cSaveData, cScreenOutRule, cBgLayer, cTextRecord,
                     cStage, cSysOptionEntry, cCmdEntry, cSysMenuItem, cSysModeEntry, cSystemData, cWindowPlacement,
                     cTerrainKind, cStageLink, cMapPoint, cWorldMap>;

std::size_t BytesOf(const cFieldDesc& d) {
  // Both factors are widened before the multiplication, so the product is computed in size_t. A
  // descriptor of 3 values of 4 bytes gives 12.
  return static_cast<std::size_t>(d.count) * static_cast<std::size_t>(d.size);
}

using tFieldKey = std::tuple<const void*, const void*, std::int32_t, std::int8_t>;
using tStringKey = std::tuple<const void*, const void*>;

// Reduces descriptors to tuples that gtest can compare and print. Owner and pointer are plain
// addresses, so two lists match only if they name the same members of the same record, in the same
// order. The overload for strings has no count or size to compare.
std::vector<tFieldKey> Keys(const std::vector<cFieldDesc>& list) {
  std::vector<tFieldKey> keys;
  for (const cFieldDesc& d : list) keys.emplace_back(d.owner, d.pointer, d.count, d.size);
  return keys;
}

std::vector<tStringKey> Keys(const std::vector<cStringDesc>& list) {
  std::vector<tStringKey> keys;
  for (const cStringDesc& d : list) keys.emplace_back(d.owner, d.pointer);
  return keys;
}

// Two records at their own addresses settle the type's layout for `version`.
template <class T>
void Settle(std::vector<T>& records, std::int32_t version) {
  // Both lists are scratch space. The call is made for its effect on the type's layout, and what
  // it returns is ignored.
  std::vector<cFieldDesc> fields;
  std::vector<cStringDesc> strings;
  for (T& r : records) r.SharedDescs(version, fields, strings);
}

// A pattern in every member the record registers for `version` and for the
// current version: field bytes counted on from `seed`, strings with a CR.
void Fill(cDataRecord& r, std::int32_t version, int seed) {
  // The counter runs on through fields, strings and both versions without a reset. Two records of
  // a type filled from different seeds therefore differ at each field byte: seed 1 starts with 1 *
  // 37 + 11 = 48, seed 2 with 85. A member that an operation skipped keeps its old pattern and can
  // be told from one it wrote.
  int n = seed;
  for (const std::int32_t v : {version, DATA_VERSION}) {
    // Registering again replaces the descriptors, so the lists must be walked right after this
    // call. The second round overwrites members the two versions have in common and leaves the
    // record registered for DATA_VERSION.
    r.RegisterFields(v);
    for (const cFieldDesc& d : r.FieldDescs()) {
      auto* bytes = static_cast<unsigned char*>(d.pointer);
      for (std::size_t i = 0; i < BytesOf(d); ++i) bytes[i] = static_cast<unsigned char>(n++ * 37 + 11);
    }
    for (const cStringDesc& d : r.StringDescs()) *d.pointer = "s" + std::to_string(n++) + "\r\n";
  }
}

// What the record holds in those members, read through its own registration.
std::string Content(cDataRecord& r, std::int32_t version) {
  std::string out;
  for (const std::int32_t v : {version, DATA_VERSION}) {
    // Going through the record's own registration gives a reference that does not depend on the
    // shared layout under test. The current version is included as well, so a change to a member
    // that the older version does not register is also seen.
    r.RegisterFields(v);
    for (const cFieldDesc& d : r.FieldDescs()) out.append(static_cast<const char*>(d.pointer), BytesOf(d));
    for (const cStringDesc& d : r.StringDescs()) out += *d.pointer + '|';
  }
  return out;
}

// How a case changes the record part a file of the version holds.
enum class Count { kRegistered, kOneFewer, kNone, kOneMore, kNegative };
// The variants with fewer, more or a negative number alter the count, while the last three keep
// the count and alter the texts. With two strings registered, kOneMore writes the count 3 followed
// by two strings, and kNegative writes -1 followed by none.
enum class Strings { kRegistered, kOneFewer, kOneMore, kNegative, kEmpty, kWithoutCR, kFirstOfLengthZero };
enum class Cut { kWhole, kInsideTheFields, kInsideTheStringCount, kInsideTheFirstLength, kInsideTheStrings };

struct ReadCase {
  const char* name;
  Count count;
  Cut cut;
  Strings strings = Strings::kRegistered;
  bool brokenBefore = false;  // the file is broken before the record is read
};

// The first entry must stay the unaltered one: RecordsOfATypeNeverChangeEachOtherThroughIt takes
// it by index to get an ordinary record part.
constexpr ReadCase kReadCases[] = {
    {"as registered", Count::kRegistered, Cut::kWhole},
    {"one field fewer", Count::kOneFewer, Cut::kWhole},
    {"no fields", Count::kNone, Cut::kWhole},
    {"one field more", Count::kOneMore, Cut::kWhole},
    {"a negative count", Count::kNegative, Cut::kWhole},
    {"cut inside the fields", Count::kRegistered, Cut::kInsideTheFields},
    {"cut inside the string count", Count::kRegistered, Cut::kInsideTheStringCount},
    {"cut inside the first string's length", Count::kRegistered, Cut::kInsideTheFirstLength},
    {"cut inside the strings", Count::kRegistered, Cut::kInsideTheStrings},
    {"one string fewer", Count::kRegistered, Cut::kWhole, Strings::kOneFewer},
    {"one string more", Count::kRegistered, Cut::kWhole, Strings::kOneMore},
    {"a negative string count", Count::kRegistered, Cut::kWhole, Strings::kNegative},
    {"empty strings", Count::kRegistered, Cut::kWhole, Strings::kEmpty},
    {"strings without a CR", Count::kRegistered, Cut::kWhole, Strings::kWithoutCR},
    {"a first string of length zero", Count::kRegistered, Cut::kWhole, Strings::kFirstOfLengthZero},
    {"one field fewer and one string fewer", Count::kOneFewer, Cut::kWhole, Strings::kOneFewer},
    {"a file broken before", Count::kRegistered, Cut::kWhole, Strings::kRegistered, true},
};

std::int32_t FieldCount(Count c, std::int32_t registered) {
  switch (c) {
    case Count::kRegistered: return registered;
    // The lower bound keeps a type without fields at 0. Otherwise it would get -1, which is the
    // separate kNegative case.
    case Count::kOneFewer: return std::max(registered - 1, 0);
    case Count::kNone: return 0;
    case Count::kOneMore: return registered + 1;
    case Count::kNegative: return -1;
  }
  return registered;
}

std::int32_t StringCount(Strings c, std::int32_t registered) {
  switch (c) {
    case Strings::kOneFewer: return std::max(registered - 1, 0);
    case Strings::kOneMore: return registered + 1;
    case Strings::kNegative: return -1;
    // Covers kRegistered and the three variants that change the texts and not their number.
    default: return registered;
  }
}

// The strings of the record part: as many as the count says there are, at
// most the registered ones.
void PutStrings(Bytes& b, const std::vector<cStringDesc>& strings, Strings c) {
  const std::int32_t count = StringCount(c, static_cast<std::int32_t>(strings.size()));
  b.I32(count);
  // The index is cast to a signed type so that a count of -1 ends the loop at once. Compared as
  // unsigned, -1 would become a huge number and all strings would be written. The other bound
  // stops kOneMore from reading past the registered strings.
  for (std::size_t i = 0; i < strings.size() && static_cast<std::int32_t>(i) < count; ++i) {
    // Works on a copy, because the source's own strings must survive: a test may compare them with
    // what was read.
    std::string text = *strings[i].pointer;
    if (c == Strings::kEmpty) text.clear();
    if (c == Strings::kWithoutCR) std::erase(text, '\r');
    // Writes a bare length of 0 with nothing behind it. This is kept apart from kEmpty, which
    // passes an empty text through Str.
    if (c == Strings::kFirstOfLengthZero && i == 0)
      b.I32(0);
    else
      b.Str(text);
  }
}

// The record part of a file of `version` holding `source`'s values.
std::string RecordBytes(cDataRecord& source, std::int32_t version, const ReadCase& c) {
  source.RegisterFields(version);
  const std::vector<cFieldDesc>& fields = source.FieldDescs();
  const std::int32_t count = FieldCount(c.count, static_cast<std::int32_t>(fields.size()));
  Bytes b;
  b.I32(count);
  std::size_t fieldBytes = 0;
  // As with the strings, a count of one too many is written without data for the extra field, so
  // the string part follows directly after the last registered field.
  for (std::size_t i = 0; i < fields.size() && static_cast<std::int32_t>(i) < count; ++i) {
    b.Raw(std::string(static_cast<const char*>(fields[i].pointer), BytesOf(fields[i])));
    fieldBytes += BytesOf(fields[i]);
  }
  PutStrings(b, source.StringDescs(), c.strings);
  // The 4 is the size of the field count. With fields of 4 and 2 bytes the string count starts at
  // 10, and the cuts below keep 7 bytes (inside the fields), 12 (inside the string count) and 16
  // (inside the first length).
  const std::size_t stringsAt = 4 + fieldBytes;
  switch (c.cut) {
    case Cut::kWhole: return b.s;
    case Cut::kInsideTheFields: return b.s.substr(0, 4 + fieldBytes / 2);
    case Cut::kInsideTheStringCount: return b.s.substr(0, stringsAt + 2);
    // For a type without strings this length lies beyond the end, and substr then returns the
    // whole part. The cut after it takes the last byte of the string count in that case.
    case Cut::kInsideTheFirstLength: return b.s.substr(0, stringsAt + 4 + 2);
    case Cut::kInsideTheStrings: return b.s.substr(0, b.s.size() - 1);
  }
  return b.s;
}

// Equality covers all four members, so two reads that leave the same values still differ if one
// stopped at another place in the file, marked it broken or left something else in g_nDiscard.
struct ReadResult {
  std::string content;
  bool broken = false;
  std::size_t remaining = 0;
  std::int32_t discard = 0;
  bool operator==(const ReadResult&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ReadResult.
// PrintToString escapes the unprintable bytes of the content.
void PrintTo(const ReadResult& r, std::ostream* os) {
  *os << (r.broken ? "broken" : "sound") << ", " << r.remaining << " left, discard " << r.discard << ", "
      << ::testing::PrintToString(r.content);
}

constexpr std::int32_t kDiscardMark = 0x5A5A5A5A;

ReadResult ReadInto(cDataRecord& r, const std::string& bytes, std::int32_t version, bool brokenBefore = false) {
  // Both reads of a comparison start from the same mark, so what an earlier read left in
  // g_nDiscard cannot leak into the result.
  g_nDiscard = kDiscardMark;
  DataFile file = DataFile::ForReading(bytes, version);
  if (brokenBefore) file.MarkBroken();
  // The qualified call runs the base class's read even for a type that has its own, so the bytes
  // need to hold nothing but the record part that RecordBytes builds.
  r.cDataRecord::Read(file);
  ReadResult result{Content(r, version), file.IsBroken(), file.Remaining(), g_nDiscard};
  return result;
}

std::string WrittenPart(cDataRecord& r) {
  DataFile file = DataFile::ForWriting("");
  // Like ReadInto, this calls the base class's operation by its qualified name and so compares the
  // record part alone.
  r.cDataRecord::Write(file);
  return file.Bytes();
}

template <class T>
class SharedLayoutTest : public ::testing::Test {
 protected:
  // The tests change these two globals. They are set on both sides of each test, so neither an
  // earlier test's values nor a failed ASSERT that leaves the body early affects what runs next.
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    g_bStripCR = 1;
  }
  void TearDown() override {
    g_nDataVersion = DATA_VERSION;
    g_bStripCR = 1;
  }
  ScopedGameFolder folder;  // a file that claims too many fields is logged
};

// Each TYPED_TEST below is run once for each type in tRecordTypes, so a new record type is covered
// by adding it to that list.
TYPED_TEST_SUITE(SharedLayoutTest, tRecordTypes);

TYPED_TEST(SharedLayoutTest, TheSharedLayoutIsWhatEachRecordRegistersInEveryVersion) {
  // The records that settle the layout are not the ones checked. One on the stack and one on the
  // heap then ask for it, so addresses left over from the settling records would not match.
  std::vector<TypeParam> settle(2);
  TypeParam local;
  const auto heap = std::make_unique<TypeParam>();
  for (std::int32_t v = 0; v <= DATA_VERSION; ++v) {
    SCOPED_TRACE(v);
    Settle(settle, v);
    for (TypeParam* r : {&local, heap.get()}) {
      std::vector<cFieldDesc> fields;
      std::vector<cStringDesc> strings;
      ASSERT_TRUE(r->SharedDescs(v, fields, strings)) << "no record type of the data layer keeps its own layout";
      // Made after SharedDescs so that the record's own lists come from a fresh registration. The
      // shared result is already held in the local vectors.
      r->RegisterFields(v);
      EXPECT_EQ(Keys(fields), Keys(r->FieldDescs()));
      EXPECT_EQ(Keys(strings), Keys(r->StringDescs()));
    }
  }
}

TYPED_TEST(SharedLayoutTest, ReadingThroughTheSharedLayoutGivesWhatTheRecordsOwnGives) {
  std::vector<TypeParam> settle(2);
  TypeParam shared, own, source;
  // This record is the reference: it keeps its own registration, and the tests expect the sharing
  // one to behave identically. No expected values are spelled out, which lets one test serve all
  // types and broken files.
  own.KeepOwnLayout();
  for (std::int32_t v = 0; v <= DATA_VERSION; ++v) {
    Settle(settle, v);
    for (const ReadCase& c : kReadCases) {
      SCOPED_TRACE(::testing::Message() << "version " << v << ", " << c.name);
      Fill(source, v, 2);
      const std::string bytes = RecordBytes(source, v, c);
      // Both targets are refilled for each case, since the one before changed them. Their seed
      // differs from the source's, so members that a shortened file did not reach still show the
      // old pattern.
      Fill(shared, v, 1);
      Fill(own, v, 1);
      EXPECT_EQ(ReadInto(shared, bytes, v, c.brokenBefore), ReadInto(own, bytes, v, c.brokenBefore));
    }
  }
}

TYPED_TEST(SharedLayoutTest, WritingClearingCopyingAndStrippingGiveWhatTheRecordsOwnGive) {
  std::vector<TypeParam> settle(2);
  TypeParam shared, own, sharedCopy, ownCopy;
  own.KeepOwnLayout();
  ownCopy.KeepOwnLayout();
  for (std::int32_t v = 0; v <= DATA_VERSION; ++v) {
    SCOPED_TRACE(v);
    // Must be set before the operations below, which take their version from this global and not
    // from an argument. TearDown puts it back.
    g_nDataVersion = v;  // every operation but reading works in the version written
    Settle(settle, v);
    Fill(shared, v, 3);
    Fill(own, v, 3);
    EXPECT_EQ(WrittenPart(shared), WrittenPart(own));
    g_bStripCR = 1;
    shared.StripCR();
    own.StripCR();
    EXPECT_EQ(Content(shared, v), Content(own, v)) << "stripped";
    // The copies start from seed 4 and the originals from seed 3, so a member that CopyFrom
    // skipped would stand out. Clear comes last because it destroys the values the other steps
    // compare.
    Fill(sharedCopy, v, 4);
    Fill(ownCopy, v, 4);
    sharedCopy.CopyFrom(shared);
    ownCopy.CopyFrom(own);
    EXPECT_EQ(Content(sharedCopy, v), Content(ownCopy, v)) << "copied";
    shared.Clear();
    own.Clear();
    EXPECT_EQ(Content(shared, v), Content(own, v)) << "cleared";
  }
}

TYPED_TEST(SharedLayoutTest, RecordsOfATypeNeverChangeEachOtherThroughIt) {
  std::vector<TypeParam> settle(2);
  Settle(settle, DATA_VERSION);
  TypeParam original, source;
  Fill(original, DATA_VERSION, 5);
  const std::string before = Content(original, DATA_VERSION);
  // Content has just registered the original, so its descriptors point at its own members when it
  // is copied. A copy that went on using them would read into the original, which the comparison
  // with `before` would show.
  TypeParam copied(original);
  TypeParam assigned;
  assigned = original;
  Fill(source, DATA_VERSION, 6);
  const std::string bytes = RecordBytes(source, DATA_VERSION, kReadCases[0]);
  g_bStripCR = 0;  // the copy then holds the source's strings as they are
  ReadInto(copied, bytes, DATA_VERSION);
  assigned.Clear();
  EXPECT_EQ(Content(original, DATA_VERSION), before) << "a read into a copy and a clear of another";
  EXPECT_EQ(Content(copied, DATA_VERSION), Content(source, DATA_VERSION));
  // Each record's descriptors must name that record as owner and not the original it was copied
  // from.
  for (const cFieldDesc& d : copied.FieldDescs()) EXPECT_EQ(d.owner, &copied);
  for (const cFieldDesc& d : assigned.FieldDescs()) EXPECT_EQ(d.owner, &assigned);
}

// ---- records whose registration is not the same for every record ----

class OwnLayoutTest : public ::testing::Test {
 protected:
  ScopedGameFolder folder;
};

// The number of values registered is the record's own.
struct CountedRecord : cDataRecord {
  std::int32_t nCount = 0;
  std::int32_t anValues[3] = {};
  explicit CountedRecord(std::int32_t count) : nCount(count) {}
  void RegisterFields(std::int32_t) override {
    ClearLayout();
    KeepOwnLayout();
    // One descriptor covers nCount values, so a count of 2 registers anValues[0] and anValues[1].
    // The count must not exceed the array's 3.
    AddInt(anValues, nCount);
  }
};

// Reads one descriptor of the record's count of values, 7, 8, 9.
template <class T>
void ReadCounted(T& r) {
  // For a count of 2 the file holds 1, 7, 8, 0: the descriptor count, two values and the string
  // count. With the layout of a record of 1 the 8 would be taken for the string count, and with
  // that of 3 the final 0 would be taken for a value.
  Bytes b;
  b.I32(1);
  for (std::int32_t i = 0; i < r.nCount; ++i) b.I32(7 + i);
  DataFile file = DataFile::ForReading(b.I32(0).s);
  r.Read(file);
  EXPECT_FALSE(file.IsBroken()) << r.nCount;
  EXPECT_EQ(file.Remaining(), 0u) << r.nCount;
}

TEST_F(OwnLayoutTest, ARegistrationThatAsksForItsOwnLayoutIsMadeByEveryRecord) {
  // The first two alike: only the request keeps the type from sharing them.
  CountedRecord one(1), alsoOne(1), three(3), two(2);
  for (CountedRecord* r : {&one, &alsoOne, &three, &two}) ReadCounted(*r);
  EXPECT_EQ(one.anValues[0], 7);
  // Still the initial 0, so nothing was read past this record's single value.
  EXPECT_EQ(one.anValues[1], 0);
  EXPECT_EQ(three.anValues[2], 9);
  EXPECT_EQ(two.anValues[0], 7);
  EXPECT_EQ(two.anValues[1], 8);
  EXPECT_EQ(two.anValues[2], 0);
  std::vector<cFieldDesc> fields;
  std::vector<cStringDesc> strings;
  EXPECT_FALSE(two.SharedDescs(DATA_VERSION, fields, strings));
}

// As CountedRecord, without asking: the second record tells.
struct UndeclaredCountRecord : cDataRecord {
  std::int32_t nCount = 0;
  std::int32_t anValues[3] = {};
  explicit UndeclaredCountRecord(std::int32_t count) : nCount(count) {}
  void RegisterFields(std::int32_t) override {
    ClearLayout();
    AddInt(anValues, nCount);
  }
};

TEST_F(OwnLayoutTest, ARegistrationThatDiffersFromRecordToRecordIsNeverShared) {
  // The first two already differ, 1 value against 3. The third has a count that matches neither,
  // so any layout taken over from them would misread it.
  UndeclaredCountRecord one(1), three(3), two(2);
  for (UndeclaredCountRecord* r : {&one, &three, &two}) ReadCounted(*r);
  EXPECT_EQ(three.anValues[2], 9);
  EXPECT_EQ(two.anValues[1], 8);
  EXPECT_EQ(two.anValues[2], 0);
}

// The value registered lives in another object, a different one per record.
struct ElsewhereRecord : cDataRecord {
  std::int32_t* pTarget = nullptr;
  std::string strName;
  explicit ElsewhereRecord(std::int32_t* target) : pTarget(target) {}
  void RegisterFields(std::int32_t) override {
    ClearLayout();
    AddInt(pTarget);
    AddStringField(strName);
  }
};

TEST_F(OwnLayoutTest, AFieldOutsideTheRecordIsFoundByTheSecondRecordAndNeverShared) {
  std::int32_t targets[4] = {};
  std::vector<std::unique_ptr<ElsewhereRecord>> records;
  // All four records are alive together and so have different addresses. Their targets are just 4
  // bytes apart, closer than the records can be, so the distance from record to target differs for
  // each of them.
  for (std::int32_t& t : targets) records.push_back(std::make_unique<ElsewhereRecord>(&t));
  for (std::size_t i = 0; i < records.size(); ++i) {
    DataFile file = DataFile::ForReading(Bytes().I32(1).I32(100 + static_cast<int>(i)).I32(1).Str("n").s);
    records[i]->Read(file);
    EXPECT_FALSE(file.IsBroken());
  }
  EXPECT_EQ(targets[0], 100);
  EXPECT_EQ(targets[1], 101);
  EXPECT_EQ(targets[2], 102);
  EXPECT_EQ(targets[3], 103);
  EXPECT_EQ(records[3]->strName, "n");
  std::vector<cFieldDesc> fields;
  std::vector<cStringDesc> strings;
  EXPECT_FALSE(records[3]->SharedDescs(DATA_VERSION, fields, strings));
}

// A type of its own, so that no other test has settled its layout.
struct SameTargetRecord : ElsewhereRecord {
  using ElsewhereRecord::ElsewhereRecord;
};

TEST_F(OwnLayoutTest, TwoRecordsAtOneAddressSettleNothing) {
  // One after the other in the same place and naming the same value, two
  // records look alike at any offset: only a record elsewhere tells.
  static std::int32_t target = 0;
  std::optional<SameTargetRecord> slot;
  for (int i = 0; i < 2; ++i) {
    // emplace destroys the old record and builds the new one in the same storage, so both have the
    // same address and the same distance to the target.
    slot.emplace(&target);
    DataFile file = DataFile::ForReading(Bytes().I32(1).I32(10 + i).I32(0).s);
    slot->Read(file);
    EXPECT_EQ(target, 10 + i);
  }
  for (int i = 0; i < 3; ++i) {
    // Each record is freed at the end of its round, so the heap may hand out the same address
    // again, but it is not that of the slot, which is still in use. A layout fixed from the slot's
    // records would miss the target from here.
    const auto elsewhere = std::make_unique<SameTargetRecord>(&target);
    DataFile file = DataFile::ForReading(Bytes().I32(1).I32(20 + i).I32(0).s);
    elsewhere->Read(file);
    EXPECT_EQ(target, 20 + i) << "the value is where every record of the type names it";
  }
}

// ---- threads ----

// A type no other test reads, so its layout is made while the threads race.
struct RacedRecord : cDataRecord {
  std::int32_t nValue = 0;
  std::int16_t wSmall = 0;
  std::string strText;
  void RegisterFields(std::int32_t v) override {
    ClearLayout();
    AddInt(&nValue);
    // The field exists from version 500 on. A file of version 400 holds one field, and wSmall then
    // keeps its initial 0.
    if (v >= 500) AddShort(&wSmall);
    AddStringField(strText);
  }
};

std::string RacedBytes(int i, std::int32_t version) {
  Bytes b;
  b.I32(version >= 500 ? 2 : 1).I32(i);
  // The remainder keeps the number within 16 bits. For i = 1234 the file holds 2, 1234, 234, 1 and
  // "text 1234" from version 500 on, and 1, 1234, 1 and the text before it.
  if (version >= 500) b.I16(i % 1000);
  return b.I32(1).Str("text " + std::to_string(i)).s;
}

// Both threads read both versions, so they race for both layouts.
std::int32_t RacedVersion(int i) { return i % 2 ? 400 : DATA_VERSION; }

TEST_F(OwnLayoutTest, ThreadsReadingAtOnceEachGetTheirOwnValues) {
  constexpr int kRecords = 2000;
  std::vector<RacedRecord> read[2];
  // Sized before the threads start, so no vector is reallocated during the race and each thread
  // writes to its own records.
  read[0].resize(kRecords);
  read[1].resize(kRecords);
  std::latch start(2);
  auto readAll = [&](int t) {
    // Holds each thread until both have arrived, so that their first reads, which make the
    // layouts, overlap as far as possible.
    start.arrive_and_wait();
    for (int i = 0; i < kRecords; ++i) {
      // Thread 0 reads the even values and thread 1 the odd ones, so a value that ended up in the
      // other thread's record cannot pass for the right one.
      DataFile file = DataFile::ForReading(RacedBytes(i * 2 + t, RacedVersion(i)), RacedVersion(i));
      read[t][static_cast<std::size_t>(i)].Read(file);
    }
  };
  std::thread first(readAll, 0), second(readAll, 1);
  first.join();
  second.join();
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < kRecords; ++i) {
      const RacedRecord& r = read[t][static_cast<std::size_t>(i)];
      const int value = i * 2 + t;
      ASSERT_EQ(r.nValue, value) << t << " " << i;
      ASSERT_EQ(r.wSmall, RacedVersion(i) >= 500 ? value % 1000 : 0) << t << " " << i;
      ASSERT_EQ(r.strText, "text " + std::to_string(value)) << t << " " << i;
    }
}

// Two types whose layouts differ in every version, read in turn: each
// record finds its own type's layout for its version, never the one the
// record read before it left.
struct TurnRecord : cDataRecord {
  std::int32_t nValue = 0;
  std::int16_t wSmall = 0;
  std::string strText;
  void RegisterFields(std::int32_t v) override {
    ClearLayout();
    AddInt(&nValue);
    if (v >= 500) AddShort(&wSmall);
    AddStringField(strText);
  }
};
// The same members as TurnRecord, declared and registered in the opposite order, so a layout taken
// from the other type would put values in the wrong places.
struct OtherTurnRecord : cDataRecord {
  std::int16_t wSmall = 0;
  std::string strText;
  std::int32_t nValue = 0;
  void RegisterFields(std::int32_t v) override {
    ClearLayout();
    // Strings are kept in a list of their own and follow the fields in the file. Registering this
    // one first therefore does not move the short from the front of the field data.
    AddStringField(strText);
    if (v >= 500) AddShort(&wSmall);
    AddInt(&nValue);
  }
};

TEST_F(OwnLayoutTest, RecordsOfTwoTypesReadInTurnEachUseTheirOwnLayout) {
  constexpr int kRecords = 40;
  std::vector<TurnRecord> turns(kRecords);
  std::vector<OtherTurnRecord> others(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    // Versions change every second record of each type.
    const std::int32_t version = (i / 2) % 2 ? 400 : DATA_VERSION;
    DataFile turn = DataFile::ForReading(RacedBytes(i, version), version);
    turns[static_cast<std::size_t>(i)].Read(turn);
    EXPECT_FALSE(turn.IsBroken()) << i;
    Bytes b;
    b.I32(version >= 500 ? 2 : 1);
    // i + 1 is not 0 even for the first record, so a short that was not read can be told from its
    // initial value.
    if (version >= 500) b.I16(i + 1);
    b.I32(1000 + i).I32(1).Str("other " + std::to_string(i));
    DataFile other = DataFile::ForReading(b.s, version);
    others[static_cast<std::size_t>(i)].Read(other);
    EXPECT_FALSE(other.IsBroken()) << i;
  }
  // Checked after all reads are done, so a later read that wrote into an earlier record is noticed
  // too.
  for (int i = 0; i < kRecords; ++i) {
    const std::int32_t version = (i / 2) % 2 ? 400 : DATA_VERSION;
    const TurnRecord& t = turns[static_cast<std::size_t>(i)];
    EXPECT_EQ(t.nValue, i);
    EXPECT_EQ(t.wSmall, version >= 500 ? i % 1000 : 0) << i;
    EXPECT_EQ(t.strText, "text " + std::to_string(i));
    const OtherTurnRecord& o = others[static_cast<std::size_t>(i)];
    EXPECT_EQ(o.wSmall, version >= 500 ? i + 1 : 0) << i;
    EXPECT_EQ(o.nValue, 1000 + i);
    EXPECT_EQ(o.strText, "other " + std::to_string(i));
  }
}

// Two stages, read on two threads at once, as on one.
TEST_F(OwnLayoutTest, TwoStagesReadOnTwoThreadsAtOnceAreThoseReadOnOne) {
  std::string bytes[2];
  for (int t = 0; t < 2; ++t) {
    cStage stage;
    stage.nWidth = 40 + t;
    stage.nHeight = 20;
    // The blocks fill rows of 40, so i = 85 lands in column 5, row 2, and the last row used is 7.
    // Graphics and names depend on t: block 7 is named "block 7" in one stage and "block 14" in
    // the other, so mixed-up values would show.
    for (int i = 0; i < 300; ++i) {
      cBlockData b;
      b.nGraphic = static_cast<std::int16_t>(1 + (i + t) % 5);
      b.strName = "block " + std::to_string(i * (t + 1));
      b.nColumn = static_cast<std::int16_t>(i % 40);
      b.nRow = static_cast<std::int16_t>(i / 40);
      stage.vecBlocks.push_back(b);
    }
    bytes[t] = Written(stage);
  }
  cStage threaded[2];
  // Each thread writes its own element, and the main thread looks at them after both joins, so no
  // lock is needed.
  bool sound[2] = {};
  std::latch start(2);
  auto readOne = [&](int t) {
    start.arrive_and_wait();
    DataFile file = DataFile::ForReading(bytes[t]);
    threaded[t].Read(file);
    sound[t] = !file.IsBroken();
  };
  std::thread first(readOne, 0), second(readOne, 1);
  first.join();
  second.join();
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    cStage alone;
    ASSERT_TRUE(ReadAll(alone, bytes[t], DATA_VERSION));
    ASSERT_TRUE(sound[t]);
    // Written out again, the stage must equal both one read on a single thread and the bytes it
    // came from. The second comparison also catches an error that both ways of reading share.
    EXPECT_EQ(Written(threaded[t]), Written(alone));
    EXPECT_EQ(Written(threaded[t]), bytes[t]);
  }
}

}  // namespace
