// Rankings: the file layout, placement of new results, old and broken files,
// the file names by play mode, and the number texts.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "data/ranking.h"
#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

using Ints = std::vector<std::int32_t>;

// Copies the value's bytes as they lie in memory, which is the file's order on a little-endian
// machine.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The length word counts the ending zero, so "abc" is stored as 4 and four bytes. An empty text is
// the word 1 alone, with no zero byte after it.
std::string Str(const std::string& s) {
  return s.empty() ? Le32(1) : Le32(static_cast<std::int32_t>(s.size() + 1)) + s + '\0';
}

struct Place {
  std::int32_t used;
  std::int32_t score;
  std::string name;
};

// Two fields, then one string. An empty place comes to five words, 20 bytes; a named one grows by
// its text and the zero.
std::string PlaceBytes(const Place& p) { return Le32(2) + Le32(p.used) + Le32(p.score) + Le32(1) + Str(p.name); }
// One field (the order: 1 puts greater values first, 0 smaller ones), no strings, then the place
// count and the places. The count comes from the list, so tables shorter or longer than
// kRankPlaces can be built too.
std::string TableBytes(std::int32_t order, const std::vector<Place>& places) {
  std::string out = Le32(1) + Le32(order) + Le32(0) + Le32(static_cast<std::int32_t>(places.size()));
  for (const Place& p : places) out += PlaceBytes(p);
  return out;
}
std::vector<Place> EmptyPlaces(int n = kRankPlaces) { return std::vector<Place>(n, Place{0, 0, ""}); }
// The file's own record has neither fields nor strings, hence the two zero words between the
// version and the table count.
std::string FileBytes(std::int32_t version, const std::vector<std::string>& tables) {
  std::string out = Le32(version) + Le32(0) + Le32(0) + Le32(static_cast<std::int32_t>(tables.size()));
  for (const std::string& t : tables) out += t;
  return out;
}

// The game folder with the three ranking folders the start-up creates.
class RankingFiles : public ::testing::Test {
 protected:
  // The folder member is constructed before SetUp runs, so these relative paths are created inside
  // the temporary folder. A failed assertion here keeps the test body from running.
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    for (const char* f : {"user_data\\story", "user_data\\challenge", "user_data\\free"})
      ASSERT_TRUE(CreateDirectoryTree(f));
  }
  ScopedGameFolder folder;
};

Ints Orders(const cRankingData& d) {
  Ints out;
  for (const cRankTable& t : d.vTable) out.push_back(t.bDescending);
  return out;
}
bool AllEmpty(const cRankTable& t) {
  for (const cRankEntry& e : t.vEntry)
    if (e.bUsed || e.nScore || !e.strPlayerName.empty()) return false;
  return true;
}

// The size follows from the layout: a 16-byte file head plus five tables of 16 + 20 * 20 = 416
// bytes gives 2096. One place is marked used beforehand so that Reset has something to clear.
TEST_F(RankingFiles, AResetRankingIsWrittenAsFiveEmptyTablesIn2096Bytes) {
  cRankingData d;
  d.vTable[1].vEntry[3].bUsed = 1;
  d.Reset();
  ASSERT_EQ(SaveRanking(d, 2, "Stage.", 0, 0, 0), 1);
  const std::string bytes = ReadText(folder.File("user_data/free/Stage.rkg"));
  EXPECT_EQ(bytes.size(), 2096u);
  std::vector<std::string> tables;
  for (std::int32_t order : {1, 1, 0, 1, 1}) tables.push_back(TableBytes(order, EmptyPlaces()));
  EXPECT_EQ(bytes, FileBytes(815, tables));
}

// Placement: a table of (taken) values, its order, the new value; where it
// goes and what the table holds afterwards.
struct PlacementCase {
  const char* what;
  std::int32_t descending;
  Ints values;  // taken places from the first; the rest of the 20 are empty
  int places;   // table length
  std::int32_t value;
  int position;
  Ints after;  // taken values afterwards, best first
};

// With from = 200 the values run 200, 195, ... down to 105, which makes 105 the value a new result
// has to beat in a full table.
Ints Descending20(std::int32_t from) {
  Ints v;
  for (int i = 0; i < kRankPlaces; ++i) v.push_back(from - 5 * i);
  return v;
}
// Works on its own copy of the list. dropLast models a full table: inserting 106 at 19 pushes 105
// to index 20, and the pop removes it, leaving twenty values.
Ints With(Ints v, std::size_t at, std::int32_t value, bool dropLast) {
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), value);
  if (dropLast) v.pop_back();
  return v;
}

// Whether a place is taken is decided by bUsed and not by its score. In the smaller-first case
// 5000 must land at index 1, although the empty places after 4999 hold the score 0, which would
// otherwise rank ahead of it. A tie ranks below the listed value, so 105 does not enter a full
// table ending in 105 and the position is -1.
TEST(RankTable, NewResultsTakeTheirPlaceAndTheTableKeepsItsLength) {
  const PlacementCase cases[] = {
      {"a tie goes after the listed value", 1, {100, 90}, 20, 100, 1, {100, 100, 90}},
      {"greater first", 1, {100, 90}, 20, 95, 1, {100, 95, 90}},
      {"worse than all taken: first empty place", 1, {100, 90}, 20, 5, 2, {100, 90, 5}},
      {"clear time 50.00 s after 49.99 s", 0, {4999}, 20, 5000, 1, {4999, 5000}},
      {"clear time 49.98 s before 49.99 s", 0, {4999}, 20, 4998, 0, {4998, 4999}},
      {"smaller first tie", 0, {300, 300}, 20, 300, 2, {300, 300, 300}},
      {"values compare signed", 1, {-5}, 20, -3, 0, {-3, -5}},
      {"an empty table", 1, {}, 20, 0, 0, {0}},
      {"full, last beats the value: unchanged", 1, Descending20(200), 20, 105, -1, Descending20(200)},
      {"full, beats the last: last dropped", 1, Descending20(200), 20, 106, 19, With(Descending20(200), 19, 106, true)},
      {"full, best: everything moves down", 1, Descending20(200), 20, 999, 0, With(Descending20(200), 0, 999, true)},
      {"a table without places stays empty", 1, {}, 0, 50, -1, {}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    cRankTable t;
    t.vEntry.resize(static_cast<std::size_t>(c.places));
    t.bDescending = c.descending;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      t.vEntry[i].bUsed = 1;
      t.vEntry[i].nScore = c.values[i];
      t.vEntry[i].strPlayerName = "old";
    }
    // The position has to be asked for before Insert, which changes the table it is computed from.
    EXPECT_EQ(t.FindInsertPos(c.value), c.position);
    t.Insert("new", c.value);
    EXPECT_EQ(t.vEntry.size(), static_cast<std::size_t>(c.places));
    Ints after;
    // Only taken places are collected, so the expected lists can leave out the empty tail.
    for (const cRankEntry& e : t.vEntry)
      if (e.bUsed) after.push_back(e.nScore);
    EXPECT_EQ(after, c.after);
    if (c.position >= 0) {
      const cRankEntry& e = t.vEntry[static_cast<std::size_t>(c.position)];
      EXPECT_EQ(e.strPlayerName, "new");
      EXPECT_EQ(e.bUsed, 1);
    }
  }
}

// Covers growing from 0 and 3 places, leaving 20 alone and cutting 1000. The first entry has to
// survive the resize, and a table that had none gets an empty one with score 0.
TEST(RankTable, NormalizeGivesTwentyPlacesAndKeepsTheOrder) {
  for (const std::size_t length : {0u, 3u, 20u, 1000u}) {
    cRankTable t;
    t.bDescending = 1;
    t.vEntry.assign(length, cRankEntry());
    if (length) {
      t.vEntry[0].bUsed = 1;
      t.vEntry[0].nScore = 77;
    }
    t.Normalize();
    EXPECT_EQ(t.vEntry.size(), 20u);
    EXPECT_EQ(t.bDescending, 1);
    EXPECT_EQ(t.vEntry[0].nScore, length ? 77 : 0);
  }
}

TEST_F(RankingFiles, ARankingRoundTripsByteForByte) {
  cRankingData d;
  const char* names[] = {"abc", "なまえ", "", "x"};
  // The values are chosen so that insertion order is also ranking order: 0, 37, 74 for the clear
  // time, where smaller is better, and 0, -37, -74 for the other kinds. Entry i of a table
  // therefore carries names[i % 4], which the checks on entries 1 and 7 rely on. Table k gets 4 +
  // k entries, so the last kind has eight.
  for (int k = 0; k < kRankingKindCount; ++k)
    for (int i = 0; i < 4 + k; ++i) d.vTable[k].Insert(names[i % 4], (k == RK_CLEAR_TIME ? 1 : -1) * i * 37);
  ASSERT_EQ(SaveRanking(d, 1, "one.", 0, 0, 0), 1);
  cRankingData r;
  ASSERT_EQ(LoadRanking(r, 1, "one.", 0, 0, 0), 1);
  EXPECT_EQ(Orders(r), (Ints{1, 1, 0, 1, 1}));
  EXPECT_EQ(r.vTable[RK_SP_LEFT].vEntry[7].strPlayerName, "x");
  EXPECT_EQ(r.vTable[RK_SP_LEFT].vEntry[1].strPlayerName, "なまえ");
  // Saving what was just read under a second name makes the comparison cover the whole file,
  // including values that no single check above looks at.
  ASSERT_EQ(SaveRanking(r, 1, "two.", 0, 0, 0), 1);
  const std::string first = ReadText(folder.File("user_data/challenge/one.rkg"));
  EXPECT_EQ(first.substr(0, 4), Le32(815));
  EXPECT_EQ(first, ReadText(folder.File("user_data/challenge/two.rkg")));
}

// Old files: what a file holds, what it reads as.
struct OldFileCase {
  const char* what;
  std::int32_t version;
  Ints orders;  // the tables in the file (20 empty places each)
  Ints expected;
};

// Version 180 files are brought to exactly five tables, with the fourth and fifth forced to
// greater first: stored orders 0, 0, 1, 0, 0 read as 0, 0, 1, 1, 1. From 181 on the stored orders
// stand and a sixth table is kept; missing tables are still added in their kinds' orders.
TEST_F(RankingFiles, OldAndShortFilesReadAsFiveTablesInTheKindsOrders) {
  const OldFileCase cases[] = {
      {"180, three tables: HP and SP added greater first", 180, {1, 1, 0}, {1, 1, 0, 1, 1}},
      {"180, five tables: HP and SP greater first whatever stored", 180, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 1}},
      {"180, seven tables cut to five", 180, {1, 1, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}},
      {"180, one table: the missing ones in their kinds' orders", 180, {1}, {1, 1, 0, 1, 1}},
      {"180, no table", 180, {}, {1, 1, 0, 1, 1}},
      {"181 keeps its tables as read", 181, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
      {"181 keeps extra tables", 181, {1, 1, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 0}},
      {"815, two tables: the rest padded", 815, {0, 1}, {0, 1, 0, 1, 1}},
  };
  for (const OldFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> tables;
    for (std::int32_t order : c.orders) tables.push_back(TableBytes(order, EmptyPlaces()));
    WriteText(folder.File("user_data/free/Old.rkg"), FileBytes(c.version, tables));
    cRankingData d;
    ASSERT_EQ(LoadRanking(d, 2, "Old.", 0, 0, 0), 1);
    EXPECT_EQ(Orders(d), c.expected);
    for (const cRankTable& t : d.vTable) {
      EXPECT_EQ(t.vEntry.size(), 20u);
      EXPECT_TRUE(AllEmpty(t));
    }
  }
}

TEST_F(RankingFiles, PlacesReadAreKeptAndEveryTableHasTwentyAfterReading) {
  // Three place counts that differ from twenty are mixed in one file: 3 is padded, 25 is cut so
  // that the entry at index 24 goes, and 0 becomes twenty empty places.
  std::vector<Place> short3 = {{1, 500, "aaa"}, {1, 400, "bbb"}, {0, 0, ""}};
  std::vector<Place> long25 = EmptyPlaces(25);
  long25[0] = {1, 9, "zz"};
  long25[24] = {1, 1, "lost"};
  const std::vector<std::string> tables = {TableBytes(1, short3), TableBytes(1, long25), TableBytes(0, EmptyPlaces()),
                                           TableBytes(1, {}), TableBytes(1, EmptyPlaces())};
  WriteText(folder.File("user_data/free/P.rkg"), FileBytes(815, tables));
  cRankingData d;
  ASSERT_EQ(LoadRanking(d, 2, "P.", 0, 0, 0), 1);
  for (const cRankTable& t : d.vTable) EXPECT_EQ(t.vEntry.size(), 20u);
  EXPECT_EQ(d.vTable[0].vEntry[1].strPlayerName, "bbb");
  EXPECT_EQ(d.vTable[0].vEntry[1].nScore, 400);
  // The padding must count as free: after 500 and 400 the value 1 takes index 2, the first unused
  // place.
  EXPECT_EQ(d.vTable[0].FindInsertPos(1), 2);
  EXPECT_EQ(d.vTable[1].vEntry[0].strPlayerName, "zz");
  EXPECT_TRUE(AllEmpty(d.vTable[3]));
}

TEST_F(RankingFiles, ABrokenOrNewerFileFailsAndKeepsTheLiveRankings) {
  const std::string good = TableBytes(1, EmptyPlaces());
  const std::string place = PlaceBytes({1, 10, "abc"});
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"newer version", FileBytes(816, {good, good, good, good, good})},
      {"cut inside a place", FileBytes(815, {good, good}).substr(0, 150)},
      {"cut before the table count", Le32(815) + Le32(0) + Le32(0)},
      {"negative table count", Le32(815) + Le32(0) + Le32(0) + Le32(-1)},
      {"huge table count", Le32(815) + Le32(0) + Le32(0) + Le32(0x7FFFFFFF) + good},
      {"huge place count", FileBytes(815, {Le32(1) + Le32(1) + Le32(0) + Le32(0x7FFFFFFF) + place})},
      {"fields the record does not have", Le32(815) + Le32(2) + Le32(0) + Le32(0) + Le32(0) + Le32(0)},
      {"a name past the end", FileBytes(815, {Le32(1) + Le32(1) + Le32(0) + Le32(1) + Le32(2) + Le32(1) + Le32(5) +
                                              Le32(1) + Le32(99) + "ab"})},
      {"only a version", Le32(815)},
      {"empty", ""},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    WriteText(folder.File("user_data/story/Bad.rkg"), f.bytes);
    cRankingData live;
    live.vTable[0].Insert("me", 1234);
    // Load alone is all or nothing: on failure the object keeps its earlier contents. LoadRanking,
    // called next on the same file, also returns failure but leaves five empty tables in the
    // kinds' orders.
    EXPECT_FALSE(live.Load("user_data\\story\\Bad.rkg"));
    EXPECT_EQ(live.vTable.size(), 5u);
    EXPECT_EQ(live.vTable[0].vEntry[0].nScore, 1234);
    EXPECT_EQ(live.vTable[0].vEntry[0].strPlayerName, "me");
    // The stage's own rankings: another stage's must not be shown or saved here.
    EXPECT_EQ(LoadRanking(live, 0, "Bad.", 0, 0, 0), 0);
    EXPECT_TRUE(AllEmpty(live.vTable[0]));
    EXPECT_EQ(Orders(live), (Ints{1, 1, 0, 1, 1}));
  }
}

TEST_F(RankingFiles, AMissingFileResetsAndAFailedSaveReportsFailure) {
  cRankingData d;
  d.vTable[2].Insert("me", 10);
  EXPECT_EQ(LoadRanking(d, 0, "None.", 0, 0, 0), 0);
  EXPECT_TRUE(AllEmpty(d.vTable[2]));
  // Mode 3 has no folder, so both loading and saving return 0.
  EXPECT_EQ(LoadRanking(d, 3, "None.", 0, 0, 0), 0);
  EXPECT_EQ(SaveRanking(d, 3, "None.", 0, 0, 0), 0);
  std::filesystem::remove_all(folder.File("user_data/free"));
  EXPECT_EQ(SaveRanking(d, 2, "None.", 0, 0, 0), 0);
  // A save into a missing folder fails and does not create it; that is left to the start-up.
  EXPECT_FALSE(Exists(folder.File("user_data/free")));
}

// The path keeps only what follows the last backslash and appends "rkg" without a dot, so the
// stage name has to bring its own. For the story with the flag set, a (at least three digits) and
// b go before that dot: "Stage." with 7 and 2 gives Stage_c007_2.rkg.
TEST(RankingPath, EachPlayModeHasItsFolderAndOnlyTheStoryTheSuffix) {
  const struct {
    int mode;
    const char* stage;
    int flag, a, b;
    int ok;
    const char* path;
  } cases[] = {
      {0, "data\\lvl9\\Stage.", 0, 0, 0, 1, "user_data\\story\\Stage.rkg"},
      {0, "data\\lvl9\\Stage.", 1, 7, 2, 1, "user_data\\story\\Stage_c007_2.rkg"},
      {0, "Stage", 1, 12, 3, 1, "user_data\\story\\Stage_c012_3rkg"},
      {0, "S.", 1, 1234, -1, 1, "user_data\\story\\S_c1234_-1.rkg"},
      {1, "data\\lvl9\\Stage.", 0, 0, 0, 1, "user_data\\challenge\\Stage.rkg"},
      {1, "data\\lvl9\\Stage.", 1, 7, 2, 1, "user_data\\challenge\\Stage.rkg"},
      {2, "Stage.", 0, 0, 0, 1, "user_data\\free\\Stage.rkg"},
      {2, "", 0, 0, 0, 1, "user_data\\free\\rkg"},
      {3, "Stage.", 0, 0, 0, 0, ""},
      {-1, "Stage.", 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // An unknown mode must empty the output, so it starts with text that would otherwise remain.
    std::string out = "stale";
    EXPECT_EQ(MakeRankingPath(out, c.mode, c.stage, c.flag, c.a, c.b), c.ok);
    EXPECT_EQ(out, c.path);
  }
}

// The expected names follow a few rules. Text up to the last backslash is dropped, and a zero byte
// ends the name. Slashes, colons and control characters turn into underscores. A dot right after a
// kept dot is replaced too, so "..." becomes "._.", while a lone "." becomes "_". A single
// trailing dot stays, since the extension is joined to it.
TEST(RankingPath, TextsFromFilesBecomeOneSafeNameComponent) {
  const std::pair<std::string, std::string> cases[] = {
      {"../x", ".__x"},
      {"a/b", "a_b"},
      {"c:\\d\\e", "e"},
      {"..\\..\\up.", "up."},
      {"dir\\..", "._"},
      {"..", "._"},
      {".", "_"},
      {"...", "._."},
      {"x\x01y\x1F\x7Fz.", "x_y__z."},
      {std::string("a\0/../b", 7), "a"},
      {"dir\\表.", "表."},  // 0x95 0x5C: the trail byte is no separator
      {"ステージ-1.", "ステージ-1."},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MakeSafeFileComponent(text), expected);
  }
}

TEST_F(RankingFiles, UnsafeStageNamesWriteInsideTheRankingFolder) {
  namespace fs = std::filesystem;
  const std::string names[] = {"../x",      "a/b", "c:\\d\\e", "..\\..\\..\\up", std::string("n\x01\n\x7F", 4),
                               "/abs/path."};
  cRankingData d;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(SaveRanking(d, 0, name, 0, 0, 0), 1);
    ASSERT_EQ(LoadRanking(d, 0, name, 0, 0, 0), 1);
  }
  std::size_t files = 0;
  // The walk covers the whole temporary folder, so a file written elsewhere in it is caught by the
  // parent check. One written outside it would leave the count short.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder.Path())) {
    if (!e.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(e.path().parent_path(), fs::path(folder.File("user_data/story"))) << e.path();
  }
  // The names reduce to six different file names, so an equal count also shows that none overwrote
  // another.
  EXPECT_EQ(files, std::size(names));
}

// The sign is not counted, and zero has one digit. INT_MIN needs its own case because its positive
// value does not fit in 32 bits.
TEST(NumberTexts, CountDigits) {
  const std::pair<std::int32_t, int> cases[] = {
      {0, 1}, {9, 1}, {10, 2}, {-10, 2}, {-9, 1}, {999999999, 9}, {1000000000, 10}, {INT_MAX, 10}, {INT_MIN, 10},
  };
  for (const auto& [v, n] : cases) EXPECT_EQ(CountDigits(v), n) << v;
}

// The width counts digits only, and the sign stands before the padding: -7 at width 3 without
// zeros gives "-  7". Zero takes a plus when one is asked for. Negative widths pad nothing, and
// huge ones stop at kMaxNumberDigits.
TEST(NumberTexts, FormatSignedNumber) {
  const std::tuple<std::int32_t, int, int, int, std::string> cases[] = {
      {7, 3, 1, 0, "007"},
      {7, 3, 0, 0, "  7"},
      {-42, 0, 1, 0, "-42"},
      {5, 2, 1, 1, "+05"},
      {0, 0, 0, 0, "0"},
      {0, 3, 0, 0, "  0"},
      {0, 2, 1, 1, "+00"},
      {-7, 3, 0, 0, "-  7"},
      {1234, 2, 1, 0, "1234"},  // never fewer digits than the value has
      {12, -5, 1, 0, "12"},
      {INT_MAX, 0, 1, 1, "+2147483647"},
      {INT_MIN, 0, 1, 0, "-2147483648"},
      {INT_MIN, 12, 1, 0, "-002147483648"},
      {3, 1000000, 1, 0, std::string(kMaxNumberDigits - 1, '0') + "3"},
  };
  for (const auto& [v, digits, zero, plus, text] : cases) {
    std::string out = "stale";
    FormatSignedNumber(out, v, digits, zero, plus);
    EXPECT_EQ(out, text) << v << " " << digits << " " << zero << " " << plus;
  }
}

// The value is in hundredths of a second: 12345 is 123.45 s, so 02:03.45. Minutes have at least
// two digits and are not carried into hours, and negative times show as zero.
TEST(NumberTexts, FormatTime) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "00:00.00"},       {12345, "02:03.45"}, {6000, "01:00.00"},    {5999, "00:59.99"},
      {600000, "100:00.00"}, {-5, "00:00.00"},    {INT_MIN, "00:00.00"}, {INT_MAX, "357913:56.47"},
  };
  for (const auto& [t, text] : cases) {
    std::string out;
    FormatTime(out, t);
    EXPECT_EQ(out, text) << t;
  }
}

}  // namespace
