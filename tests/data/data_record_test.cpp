// The versioned record format: bytes, versions, strings, copies and broken files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/process.h"
#include "data/data_record.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_folder.h"

namespace {

// A record whose layout grew: `nLevel` came in version 500, `strNote` in 700,
// and `nOld` was dropped in 600 (older files still carry it).
struct Sample : cDataRecord {
  std::int32_t nId = 0;
  std::int32_t nLevel = 0;
  std::int16_t wFlags = 0;
  // Registered as one field of three bytes, so it adds one to the field count of a file, not
  // three.
  std::uint8_t byKind[3] = {};
  double dSpeed = 0.0;
  std::string strName;
  std::string strNote;

  // The order matters: Clear zeroes only members that are registered, so the layout comes first,
  // and the default of `nLevel` is set last because Clear would wipe it.
  Sample() {
    RegisterFields(g_nDataVersion);
    Clear();
    nLevel = 5;
  }
  // Builds the layout for one file version and may run again on the same object, hence the
  // ClearLayout at the start. Version 400 gives id, discard, flags, kinds, speed and one string;
  // version 815 gives id, level, flags, kinds, speed and two strings. Both have five fields, while
  // versions 500 to 599 have six.
  void RegisterFields(std::int32_t v) override {
    ClearLayout();
    AddInt(&nId);
    // The dropped value still takes up four bytes in older files, so it is read into a throwaway
    // integer to keep the fields after it in place.
    if (v < 600) AddInt(&g_nDiscard);
    if (v >= 500) AddInt(&nLevel);
    AddShort(&wFlags);
    AddByte(byKind, 3);
    AddDouble(&dSpeed);
    AddStringField(strName);
    if (v >= 700) AddStringField(strNote);
  }
};

// Copies the integer's bytes as they lie in memory, so the result is little-endian only on a
// little-endian host.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The stored length counts the closing zero byte: "ab" becomes the int32 3, then 'a', 'b' and 0,
// seven bytes in all. It does not suit empty strings, which the format stores as the int32 1
// without a zero byte; the tests spell those as Le32(1).
std::string Str(const std::string& s) { return Le32(static_cast<std::int32_t>(s.size() + 1)) + s + '\0'; }

class DataRecordTest : public ::testing::Test {
 protected:
  // The version and the carriage return switch are globals shared by the whole test process, so
  // they are set anew for each test.
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    g_bStripCR = 1;
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
    m_window = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
    g_hWnd = m_window;
  }
  void TearDown() override {
    // The global lets go of the window before it is destroyed, so it never names a dead handle.
    g_hWnd = nullptr;
    DestroyWindow(m_window);
  }
  ScopedGameFolder folder;
  HWND m_window = nullptr;
};

// The order in the file is version, field count, fields, string count, strings. The fields are
// packed without the struct's padding: 4 + 4 for the head, 4 + 4 + 2 + 3 + 8 for the fields, 4 for
// the string count, 7 for "ab" and 4 for the empty note make 44 bytes.
TEST_F(DataRecordTest, WritesTheCurrentLayoutByteForByte) {
  Sample s;
  s.nId = 7;
  s.nLevel = -2;
  // The two bytes differ so that their order shows: the low one, 0x02, comes first in the file.
  s.wFlags = 0x0102;
  s.byKind[0] = 1, s.byKind[1] = 2, s.byKind[2] = 3;
  s.dSpeed = 1.5;
  s.strName = "ab";
  ASSERT_TRUE(s.SaveToFile("s.dat"));
  double speed = 1.5;
  const std::string expected = Le32(815) + Le32(5) + Le32(7) + Le32(-2) + "\x02\x01" + "\x01\x02\x03" +
                               std::string(reinterpret_cast<const char*>(&speed), 8) + Le32(2) + Str("ab") + Le32(1);
  EXPECT_EQ(ReadText(folder.File("s.dat")), expected) << "an empty string is the int32 1 alone";
}

TEST_F(DataRecordTest, RoundTripKeepsEveryValue) {
  Sample s;
  s.nId = 1;
  s.nLevel = 99;
  // A quarter negative is exact in binary, so the plain equality check after reading is sound.
  s.dSpeed = -0.25;
  s.strName = "名前";
  s.strNote = "note";
  ASSERT_TRUE(s.SaveToFile("s.dat"));
  Sample t;
  ASSERT_TRUE(t.LoadFromFile("s.dat"));
  EXPECT_EQ(t.nId, 1);
  EXPECT_EQ(t.nLevel, 99);
  EXPECT_EQ(t.dSpeed, -0.25);
  EXPECT_EQ(t.strName, "名前");
  EXPECT_EQ(t.strNote, "note");
}

TEST_F(DataRecordTest, AnOlderFileFillsOnlyItsOwnMembers) {
  // Version 400: id, the dropped value, flags, kinds, speed, name.
  const std::string file = Le32(400) + Le32(5) + Le32(3) + Le32(1234) + std::string("\x05\x00", 2) + "\x09\x08\x07" +
                           std::string(8, '\0') + Le32(1) + Str("old");
  WriteText(folder.File("old.dat"), file);
  Sample s;
  // Version 400 has no note, so this value must outlive the load.
  s.strNote = "kept";
  ASSERT_TRUE(s.LoadFromFile("old.dat"));
  EXPECT_EQ(s.nId, 3);
  EXPECT_EQ(s.nLevel, 5) << "a member the file's version lacks keeps its value";
  EXPECT_EQ(s.wFlags, 5);
  EXPECT_EQ(s.byKind[2], 7);
  EXPECT_EQ(s.strName, "old");
  EXPECT_EQ(s.strNote, "kept");
  EXPECT_EQ(s.FieldDescs().size(), 5u) << "afterwards the lists describe the current layout";
  // The count alone proves nothing, since the layouts of 400 and 815 both have five fields.
  // Position 1 tells them apart: the throwaway integer in the old layout, `nLevel` in the current
  // one.
  EXPECT_EQ(s.FieldDescs()[1].pointer, &s.nLevel);
  EXPECT_EQ(s.StringDescs().size(), 2u);
  ASSERT_TRUE(s.SaveToFile("new.dat"));
  // A record loaded from version 400 is saved in the current layout: the first eight bytes are the
  // version 815 and the field count 5.
  EXPECT_EQ(ReadText(folder.File("new.dat")).substr(0, 8), Le32(815) + Le32(5));
}

TEST_F(DataRecordTest, NewerFilesAreRefusedAndOlderOnesAccepted) {
  // The limit lies between 815, the current version, and 816. Zero counts as old and is accepted;
  // a negative version is refused and raises the same flag as a newer one.
  const struct {
    std::int32_t version;
    bool accepted;
  } cases[] = {{815, true}, {0, true}, {816, false}, {-1, false}, {0x7FFFFFFF, false}};
  for (const auto& c : cases) {
    WriteText(folder.File("v.dat"), Le32(c.version) + Le32(0) + Le32(0));
    DataFile* f = OpenDataFileRead("v.dat");
    EXPECT_EQ(f != nullptr, c.accepted) << c.version;
    EXPECT_EQ(g_bNewerFile, c.accepted ? 0 : 1) << c.version;
    // Runs for refused files too, where `f` is null.
    CloseDataFile(f);
  }
  WriteText(folder.File("err"), Le32(815));
  EXPECT_EQ(OpenDataFileRead(""), nullptr) << "an empty path opens nothing";
  // The flag was left at 1 by the last refused version in the loop, so each open has to reset it
  // even when it fails for another reason.
  EXPECT_EQ(g_bNewerFile, 0) << "a later failure does not keep the cause of an earlier one";
}

TEST_F(DataRecordTest, StringsLoseCarriageReturnsAndEndAtAZeroByte) {
  Sample s;
  // Carriage returns are dropped because SetUp switched `g_bStripCR` on; the line feed stays. The
  // explicit length 8 in the next string is needed to get past its zero byte, as a plain literal
  // would end at "cut".
  s.strName = std::string("line1\r\nline2", 12);
  s.strNote = std::string("cut\0here", 8);
  ASSERT_TRUE(s.SaveToFile("s.dat"));
  const std::string bytes = ReadText(folder.File("s.dat"));
  // The search text is the length 4, "cut" and a zero byte, so it also proves that the stored
  // length was cut down along with the text.
  EXPECT_NE(bytes.find(Str("cut")), std::string::npos) << "written up to the zero byte";
  Sample t;
  ASSERT_TRUE(t.LoadFromFile("s.dat"));
  EXPECT_EQ(t.strName, "line1\nline2");
  EXPECT_EQ(t.strNote, "cut");
}

TEST_F(DataRecordTest, FewerFieldsInTheFileFillOnlyTheFirstOnes) {
  // The file announces one field, 42, and no strings. Fields are matched by position, so only
  // `nId` is filled and `nLevel` keeps its 8.
  WriteText(folder.File("f.dat"), Le32(815) + Le32(1) + Le32(42) + Le32(0));
  Sample s;
  s.nLevel = 8;
  ASSERT_TRUE(s.LoadFromFile("f.dat"));
  EXPECT_EQ(s.nId, 42);
  EXPECT_EQ(s.nLevel, 8);
}

TEST_F(DataRecordTest, BrokenFilesFailWithoutReadingPastTheirEnd) {
  const std::string cases[] = {
      Le32(815) + Le32(6) + Le32(1),                                // ends inside the fields
      Le32(815) + Le32(0) + Le32(1) + Le32(1000000),                // string longer than the file
      Le32(815) + Le32(0) + Le32(1) + Le32(-5),                     // impossible length
      Le32(815) + Le32(0) + Le32(3) + Le32(1) + Le32(1) + Le32(1),  // more strings than registered
      Le32(815) + Le32(99) + std::string(400, '\0'),                // more fields than registered
      std::string("\x2F\x03", 2),                                   // not even a version
      Le32(815) + Le32(-1) + Le32(0),                               // negative field count
      Le32(815) + Le32(0) + Le32(-1),                               // negative string count
  };
  // Each count or length has to be checked against the layout or the bytes left before it is used.
  // The two-byte case is the lower half of 815, which is 0x032F. A fresh record per case keeps one
  // failure from affecting the next.
  for (const std::string& bytes : cases) {
    WriteText(folder.File("b.dat"), bytes);
    Sample s;
    EXPECT_FALSE(s.LoadFromFile("b.dat")) << bytes.size();
  }
}

TEST_F(DataRecordTest, AFileReadThroughAWindowGivesItsBytesInOrder) {
  constexpr std::size_t kSize = 1000;
  std::string bytes(kSize, '\0');
  // The pattern repeats only after 256 bytes, as 7 shares no factor with 256. A piece taken from a
  // slightly wrong position therefore differs from the expected one.
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  WriteText("bytes.dat", bytes);
  // Windows of one byte, a few, more than the file; pieces larger than a window.
  for (std::size_t window : {1, 7, 64, 4096}) {
    SCOPED_TRACE("window " + std::to_string(window));
    FileReader reader;
    ASSERT_TRUE(reader.Open("bytes.dat"));
    // The reader is moved in, so the data file owns the open file from here on.
    DataFile f = DataFile::ForStreaming(std::move(reader), window);
    std::size_t at = 0;
    // Piece sizes run 1, 2, 4 up to 128 and start over, 255 bytes a round. Three rounds reach 765,
    // seven more pieces reach 892, and the next piece of 128 would end at 1020, past the 1000
    // bytes. So each window size finishes with a refused Take.
    for (std::size_t k = 0; at < kSize; ++k) {
      const std::size_t n = std::size_t{1} << (k % 8);  // 1 to 128 bytes
      // Every fifth piece is announced with Fill first. Fill and Peek must not move the position,
      // as the Take below still expects the same bytes.
      if (k % 5 == 0) {
        ASSERT_EQ(f.Fill(n), at + n <= kSize);
        ASSERT_GE(f.Available(), std::min(n, kSize - at));
        ASSERT_EQ(f.Peek()[0], bytes[at]);
      }
      const char* got = f.Take(n);
      // Asking for more than is left gives null instead of a shortened piece and marks the file as
      // broken.
      if (at + n > kSize) {
        EXPECT_EQ(got, nullptr);
        EXPECT_TRUE(f.IsBroken());
        break;
      }
      ASSERT_NE(got, nullptr);
      ASSERT_EQ(std::string(got, n), bytes.substr(at, n)) << "at " << at;
      at += n;
      ASSERT_EQ(f.Remaining(), kSize - at);
    }
  }
}

TEST_F(DataRecordTest, AFileCutShortWhileReadThroughAWindowIsBroken) {
  WriteText("cut.dat", std::string(1000, 'x'));
  FileReader reader;
  ASSERT_TRUE(reader.Open("cut.dat"));
  DataFile f = DataFile::ForStreaming(std::move(reader), 64);
  EXPECT_EQ(f.Remaining(), 1000u);
  // The file shrinks after it was opened, so the size noted at opening no longer agrees with what
  // can be read.
  std::filesystem::resize_file("cut.dat", 500);
  // The size said 1000 bytes; the reads find 500.
  EXPECT_NE(f.Take(400), nullptr);
  EXPECT_EQ(f.Take(200), nullptr);
  EXPECT_TRUE(f.IsBroken());
  // Once the reads have found the real end, the remainder is corrected from the noted 600 to the
  // true 100, that is 500 minus the 400 taken. The failed Take used up nothing.
  EXPECT_EQ(f.Remaining(), 100u);
}

TEST_F(DataRecordTest, AFileWhoseReadFailsThroughAWindowIsBroken) {
  FileReader reader;
  // The process's memory opens for reading, but reading its first page fails.
  ASSERT_TRUE(reader.Open("/proc/self/mem"));
  DataFile f = DataFile::ForStreaming(std::move(reader), 64);
  EXPECT_EQ(f.Take(4), nullptr);
  EXPECT_TRUE(f.IsBroken());
  // A broken file stays broken: even one byte is refused afterwards.
  EXPECT_FALSE(f.Fill(1));
}

TEST_F(DataRecordTest, AssignmentCopiesValuesAndTheTargetWritesItsOwn) {
  Sample a;
  a.nId = 11;
  a.strName = "a";
  Sample b;
  // The fields are reached through pointers, so copying the descriptors along with the values
  // would leave `b` writing the members of `a`. Changing `a` before the save exposes that: the
  // file would then hold 12 and "changed" in place of 11 and "a".
  b = a;
  a.nId = 12;
  a.strName = "changed";
  ASSERT_TRUE(b.SaveToFile("b.dat"));
  Sample c;
  ASSERT_TRUE(c.LoadFromFile("b.dat"));
  EXPECT_EQ(c.nId, 11);
  EXPECT_EQ(c.strName, "a");
  for (const auto& d : b.FieldDescs()) EXPECT_EQ(d.owner, &b) << "descriptors name the copy";

  // The same rule for the copy constructor and for CopyFrom with a const source; `a` holds 12 and
  // "changed" by now.
  const Sample copied(a);
  Sample d;
  d.CopyFrom(copied);
  EXPECT_EQ(d.nId, 12);
  EXPECT_EQ(d.strName, "changed");
}

TEST_F(DataRecordTest, ClearZeroesOnlyRegisteredMembers) {
  Sample s;
  s.nId = 3;
  s.strName = "x";
  s.Clear();
  EXPECT_EQ(s.nId, 0);
  // Zero, not the 5 a new Sample starts with: that default belongs to the constructor, and Clear
  // does not know it.
  EXPECT_EQ(s.nLevel, 0);
  EXPECT_TRUE(s.strName.empty());
}

TEST_F(DataRecordTest, SaveToAFolderThatCannotHoldItFailsAndKeepsNothing) {
  Sample s;
  EXPECT_FALSE(s.SaveToFile("missing\\s.dat"));
  // A save does not create the missing parent folder, nor does it leave one behind after failing.
  EXPECT_FALSE(Exists(folder.File("missing")));
}

TEST_F(DataRecordTest, ListsAndShiftUp) {
  std::vector<Sample> list(2);
  list[0].nId = 1;
  list[1].nId = 2;
  DataFile out = DataFile::ForWriting("x");
  WriteRecordList(list, out);
  std::vector<std::uint8_t> bytes{4, 5, 6};
  // The byte list follows the records in the same stream, so reading it back correctly also shows
  // that the record reader stopped exactly at its own end.
  WriteByteList(bytes, out);
  DataFile in = DataFile::ForReading(out.Bytes());
  std::vector<Sample> read;
  ASSERT_TRUE(ReadRecordList(read, in));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].nId, 2);
  std::vector<std::uint8_t> readBytes;
  ASSERT_TRUE(ReadByteList(readBytes, in));
  EXPECT_EQ(readBytes, bytes);

  // The count is over a thousand million with no bytes behind it. It has to be refused from the
  // size of the file, before the list is resized.
  DataFile huge = DataFile::ForReading(Le32(0x40000000));
  EXPECT_FALSE(ReadRecordList(read, huge)) << "a count the file cannot hold allocates nothing";

  std::vector<int> shifted{1, 2, 3, 4};
  // The entries from index 1 on move up by one, the last one falls off, and slot 1 keeps its old
  // value 2 for the caller to overwrite. The length stays four.
  ShiftListUp(shifted, 1);
  EXPECT_EQ(shifted, (std::vector<int>{1, 2, 2, 3}));
}

// A short and then, again, its second byte: the byte is the last word.
struct Overlapping : cDataRecord {
  std::uint8_t abPair[2] = {};
  void RegisterFields(std::int32_t) override {
    ClearLayout();
    AddShort(reinterpret_cast<std::int16_t*>(abPair));
    AddByte(&abPair[1]);
  }
};

TEST_F(DataRecordTest, AMemberRegisteredTwiceTakesItsBytesInFileOrder) {
  std::vector<Overlapping> records(3);  // the type's layout is shared from the third on
  for (Overlapping& r : records) {
    // The data starts at the field count, as Read expects no version in front. The short stores
    // 0x11 and 0x22, then the byte puts 0x33 over the 0x22. Any other order of storing would leave
    // 0x22 in place.
    DataFile file = DataFile::ForReading(Le32(2) + "\x11\x22\x33" + Le32(0));
    r.Read(file);
    EXPECT_FALSE(file.IsBroken());
    EXPECT_EQ(r.abPair[0], 0x11);
    EXPECT_EQ(r.abPair[1], 0x33);
  }
}

TEST_F(DataRecordTest, AFileEndingInsideTheFieldsFillsTheFieldsBeforeTheEnd) {
  std::vector<Sample> records(3);
  // Five fields as registered, the file ending in the middle of the kinds.
  const std::string bytes = Le32(5) + Le32(9) + Le32(8) + std::string("\x07\x00", 2) + "\x01\x02";
  for (Sample& s : records) {
    // A marker for a field that the data does not reach; it must still be there after the failed
    // read.
    s.dSpeed = 2.5;
    DataFile file = DataFile::ForReading(bytes);
    s.Read(file);
    EXPECT_TRUE(file.IsBroken());
    EXPECT_EQ(s.nId, 9);
    EXPECT_EQ(s.nLevel, 8);
    EXPECT_EQ(s.wFlags, 7);
    // Two of the three bytes are present, but a field is stored whole or not at all, so even the
    // first byte stays 0.
    EXPECT_EQ(s.byKind[0], 0) << "a field the file holds only part of is left alone";
    EXPECT_EQ(s.dSpeed, 2.5);
  }
}

TEST_F(DataRecordTest, ALongListMakesRoomForWhatTheRestOfTheFileHoldsAtTheRateSoFar) {
  // The expected room is the parsed entries plus the remaining bytes divided by the bytes per
  // entry so far, capped at the count. With 64 entries from 640 bytes an entry takes 10, so 9360
  // more bytes promise 936 entries, 1000 together, while 640 more promise 64, 128 together. With
  // nothing consumed there is no rate to divide by, and the room stays at the parsed 64.
  const struct {
    std::int32_t count;
    std::size_t parsed, consumed, remaining;
    std::size_t room;
  } cases[] = {
      {1000, 64, 640, 9360, 1000},    // the rest holds exactly the entries left
      {1000, 64, 640, 100000, 1000},  // never more than the count
      {1000, 64, 640, 640, 128},      // a file shorter than its count
      {1000, 64, 0, 640, 64},         // entries that took no bytes promise nothing
      {70, 64, 6400, 0, 64},          // nothing left
  };
  for (const auto& c : cases)
    EXPECT_EQ(EntriesAtRate(c.count, c.parsed, c.consumed, c.remaining), c.room) << c.count << " " << c.remaining;

  // A list read through that room holds every entry, in order.
  std::vector<Sample> list(300);
  // Each id equals its index, so a lost, doubled or swapped entry shows up at its own place.
  for (std::size_t i = 0; i < list.size(); ++i) list[i].nId = static_cast<std::int32_t>(i);
  DataFile out = DataFile::ForWriting("x");
  WriteRecordList(list, out);
  DataFile in = DataFile::ForReading(out.Bytes());
  std::vector<Sample> read;
  ASSERT_TRUE(ReadRecordList(read, in));
  ASSERT_EQ(read.size(), list.size());
  for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i].nId, static_cast<std::int32_t>(i));
}

TEST_F(DataRecordTest, LoadErrorsSaySoInTheReport) {
  SetAutomationAnswers({});
  WriteText(folder.File("n.dat"), Le32(900));
  // Only the flag this open leaves behind matters; the refused file yields no object to close.
  // ShowLoadError has to follow before another open resets the flag, or the line about the newer
  // version would be missing.
  OpenDataFileRead("n.dat");
  ::testing::internal::CaptureStderr();
  ShowLoadError("n.dat");
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(ReadText(folder.File("Report_Game.txt"))
                .find("n.dat の読み込みに失敗しました！\nソフトより上位のバージョンのファイルは使用できません。"),
            std::string::npos);
}

}  // namespace
