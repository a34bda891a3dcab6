// The world map file: layout, old versions, the grid, points, stage lookup
// and broken files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "data/data_paths.h"
#include "data/world_map.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "tests/support/temp_folder.h"

namespace {

using Ints = std::vector<std::int32_t>;
using Texts = std::vector<std::string>;

// Copies the value's bytes as they lie in memory, so the result is little-endian only because the
// platform is. The files built here depend on that order.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The stored length counts the closing zero: "ab" becomes 3, 'a', 'b', 0. An empty string is the
// bare length 1 with no byte after it, not even the zero, so a builder that wrote one would shift
// everything behind it.
std::string Str(const std::string& s) {
  return s.empty() ? Le32(1) : Le32(static_cast<std::int32_t>(s.size() + 1)) + s + '\0';
}
// A record is a field count, the fields, a string count and the strings. The counts come from the
// arguments, so a test can build a record with fewer or more entries than the reader expects.
std::string Rec(const Ints& fields, const Texts& strings) {
  std::string out = Le32(static_cast<std::int32_t>(fields.size()));
  for (std::int32_t f : fields) out += Le32(f);
  out += Le32(static_cast<std::int32_t>(strings.size()));
  for (const std::string& s : strings) out += Str(s);
  return out;
}
// Takes items already in file form and puts only their count in front. No item carries a byte
// size, so a reader finds the next one just by reading the one before it to its end.
std::string List(const Texts& items) {
  std::string out = Le32(static_cast<std::int32_t>(items.size()));
  for (const std::string& i : items) out += i;
  return out;
}
std::string IntList(const Ints& values) {
  std::string out = Le32(static_cast<std::int32_t>(values.size()));
  for (std::int32_t v : values) out += Le32(v);
  return out;
}
// A current-version link: kind, file and the three stage values.
std::string Link(std::int32_t kind, const std::string& file, std::int32_t on = 0, std::int32_t v1 = 1,
                 std::int32_t v2 = 0) {
  // Fourteen fields: the second is the icon, the eleventh the required clear total, and the last
  // three are the switch for the stage values and the two values.
  return Rec({kind, 2, 3, 0, 1, 0, 0, 0, 0, 0, 0, on, v1, v2}, {"title", file});
}
// The links follow the point's record as a list of their own; they are not counted among its
// fields or strings.
std::string Point(std::int32_t x, std::int32_t y, const Texts& links, const std::string& name = "p") {
  return Rec({x, y}, {name}) + List(links);
}
// Width, height, pitch, shift, start x, start y, background, picture.
std::string Header(std::int32_t w, std::int32_t h, std::int32_t pitch, std::int32_t shift, std::int32_t sx = 9,
                   std::int32_t sy = 7) {
  // Pitch and shift are passed apart from the width, so a header can state a pair that does not
  // fit it.
  return Rec({w, h, pitch, shift, sx, sy, 16, 0}, {"map", "title"});
}
std::string Kind(std::int32_t t1, std::int32_t impassable, std::int32_t chip) {
  return Rec({t1, impassable, chip}, {"k", "note"});
}

// Builds map files byte by byte in a temporary game folder and loads them through the real Load.
// The grid and broken-file fixtures extend it and must run its SetUp before their own work.
class WorldMapTest : public ::testing::Test {
 protected:
  // The folder member is constructed before SetUp runs, so the report file opens inside it. The
  // last test of this file reads that report back.
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    ASSERT_TRUE(ReportOpen("Report_Game.txt"));
  }
  // Writes `body` after the version word and loads it into `map`.
  bool LoadBytes(cWorldMap& map, const std::string& body, std::int32_t version = 815) {
    // Written through the folder's path but loaded by bare name, so this works only while the
    // scoped folder is the one that relative names resolve to.
    WriteText(folder.File("w.dat"), Le32(version) + body);
    return map.Load("w.dat");
  }
  ScopedGameFolder folder;
};

// A 2 × 1 map: pitch 2, two cells.
const std::string kSmallMap = Header(2, 1, 2, 1, 1, 0) + List({Kind(5, 1, 3), Kind(0, 0, 4)}) + IntList({1, 0}) +
                              List({Point(1, 0, {Link(0, "s-1.lvl9", 1, 7, 8), Link(2, "")}, "a")}) +
                              List({Point(0, 0, {Link(0, "")}, "t")});

TEST_F(WorldMapTest, ANewMapHasTheDefaultGridStartAndTemplate) {
  cWorldMap m;
  EXPECT_EQ(m.nWidth, 20);
  EXPECT_EQ(m.nHeight, 15);
  EXPECT_EQ(m.nPitch, 32);
  EXPECT_EQ(m.nPitchShift, 5);
  // The grid is stored by pitch, not width: 32 × 15 = 480 cells, though only 20 × 15 = 300 lie
  // inside the map.
  EXPECT_EQ(m.vecCells, Ints(480, 0));
  EXPECT_EQ(m.nStartX, 9);
  EXPECT_EQ(m.nStartY, 7);
  EXPECT_EQ(m.nBackColor, 16);
  EXPECT_EQ(m.bMapPicture, 0);
  EXPECT_EQ(m.strName, "ワールド");
  EXPECT_EQ(m.strTitle, "");
  EXPECT_TRUE(m.vecTerrainKinds.empty());
  EXPECT_TRUE(m.vecPoints.empty());
  ASSERT_EQ(m.vecPointTemplates.size(), 1u);
  EXPECT_EQ(m.vecPointTemplates[0].strName, "デフォルト");
  ASSERT_EQ(m.vecPointTemplates[0].vecLinks.size(), 1u);
  EXPECT_EQ(m.vecPointTemplates[0].vecLinks[0].nStageValue1, 1);
  // The second stage value is left unchecked here; the first defaults to 1, not 0, even while the
  // values are switched off.
  EXPECT_EQ(m.vecPointTemplates[0].vecLinks[0].bStageValues, 0);
}

// Loads known bytes, checks the members, then saves twice, the second time from the reloaded map.
// A field lost or swapped on either way shows as a difference in members or bytes.
TEST_F(WorldMapTest, TheFileLayoutRoundTripsMembersAndBytes) {
  // The world map's path lies in the data folder, which a new temporary folder has to be given
  // before the save.
  CreateDirectoryA("data");
  cWorldMap m;
  ASSERT_TRUE(LoadBytes(m, kSmallMap));
  EXPECT_EQ(m.nWidth, 2);
  EXPECT_EQ(m.nStartX, 1);
  EXPECT_EQ(m.strName, "map");
  EXPECT_EQ(m.strTitle, "title");
  ASSERT_EQ(m.vecTerrainKinds.size(), 2u);
  EXPECT_EQ(m.vecTerrainKinds[0].nSettingT1, 5);
  EXPECT_EQ(m.vecTerrainKinds[0].nChip, 3);
  EXPECT_EQ(m.vecTerrainKinds[1].strNote, "note");
  EXPECT_EQ(m.vecCells, (Ints{1, 0}));
  ASSERT_EQ(m.vecPoints.size(), 1u);
  const cMapPoint& p = m.vecPoints[0];
  EXPECT_EQ(p.strName, "a");
  ASSERT_EQ(p.vecLinks.size(), 2u);
  EXPECT_EQ(p.vecLinks[0].strStageFile, "s-1.lvl9");
  EXPECT_EQ(p.vecLinks[0].nStageValue2, 8);
  EXPECT_EQ(p.vecLinks[1].nKind, 2);
  ASSERT_EQ(m.vecPointTemplates.size(), 1u);
  EXPECT_EQ(m.vecPointTemplates[0].strName, "t");

  ASSERT_TRUE(m.SaveToFile(g_DataPaths[DP_WORLD_MAP]));
  // The bytes can match exactly because kSmallMap is already normal: pitch 2 and shift 1 fit width
  // 2, both cells name one of the two kinds, and the point at (1, 0) is inside.
  EXPECT_EQ(ReadText(folder.File("data/WorldMap.dat")), Le32(815) + kSmallMap);

  cWorldMap back;
  ASSERT_TRUE(back.Load(g_DataPaths[DP_WORLD_MAP]));
  EXPECT_EQ(back.vecCells, m.vecCells);
  EXPECT_EQ(back.vecPoints[0].vecLinks[0].nStageValue1, 7);
  ASSERT_TRUE(back.SaveToFile("again.dat"));
  EXPECT_EQ(ReadText(folder.File("again.dat")), Le32(815) + kSmallMap);
}

// SaveToFile normalizes the map itself, not a copy of it, so the caller's members change as well
// as the file.
TEST_F(WorldMapTest, WritingNormalizesFirst) {
  cWorldMap m;
  m.vecPoints.resize(2);
  // x = 20 is one past the last column of a default map, so this point is dropped while the one at
  // (0, 0) stays.
  m.vecPoints[1].nX = 20;
  m.nStartY = 40;
  m.vecCells[0] = 3;  // no terrain kinds at all
  ASSERT_TRUE(m.SaveToFile("w.dat"));
  EXPECT_EQ(m.vecPoints.size(), 1u);
  cWorldMap back;
  ASSERT_TRUE(back.Load("w.dat"));
  EXPECT_EQ(back.vecPoints.size(), 1u);
  EXPECT_EQ(back.nStartY, 14);
  EXPECT_EQ(back.vecCells[0], 0);
  // The start row 40 is written as 14, the last row of 15. Offset 4 below skips the version word.
  const std::string header = Rec({20, 15, 32, 5, 9, 14, 16, 0}, {"ワールド", ""});
  EXPECT_EQ(ReadText(folder.File("w.dat")).substr(4, header.size()), header);
}

// The same bytes are read as 811 and as 812, so the version word alone decides. Before 812 the
// list always comes out with ten kinds: the first setting survives from the three stored ones (7,
// 8, 9, then 0), while chip, passability, name and note are replaced.
TEST_F(WorldMapTest, FilesBefore812GetTheTenFixedTerrainKinds) {
  const std::string body = Header(20, 15, 32, 5) + List({Kind(7, 0, 40), Kind(8, 0, 41), Kind(9, 0, 42)}) +
                           IntList({}) + List({}) + List({});
  cWorldMap old;
  ASSERT_TRUE(LoadBytes(old, body, 811));
  ASSERT_EQ(old.vecTerrainKinds.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const cTerrainKind& k = old.vecTerrainKinds[static_cast<std::size_t>(i)];
    EXPECT_EQ(k.nSettingT1, i < 3 ? 7 + i : 0) << i;
    EXPECT_EQ(k.nChip, i) << i;
    EXPECT_EQ(k.bImpassable, i < 5 ? 1 : 0) << i;
    EXPECT_EQ(k.strName, i < 5 ? "移動不可" : "移動可") << i;
    EXPECT_EQ(k.strNote, "") << i;
  }
  cWorldMap current;
  ASSERT_TRUE(LoadBytes(current, body, 812));
  ASSERT_EQ(current.vecTerrainKinds.size(), 3u);
  EXPECT_EQ(current.vecTerrainKinds[2].nChip, 42);
  EXPECT_EQ(current.vecTerrainKinds[2].strName, "k");
}

// Each pair of versions stands on both sides of a change: 209 brings the eleventh field, 758 the
// last three. A field the file lacks takes its default, so value 1 is 1 for the first three cases.
TEST_F(WorldMapTest, LinksOfOldVersionsTakeTheDefaultsOfTheMissingFields) {
  struct Case {
    std::int32_t version;
    Ints fields;
    std::int32_t clearTotal, valuesOn, value1, value2;
  };
  const Ints ten = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  Ints eleven = ten;
  eleven.push_back(50);
  Ints fourteen = eleven;
  fourteen.insert(fourteen.end(), {1, 6, 9});
  const Case cases[] = {
      {208, ten, 0, 0, 1, 0},
      {209, eleven, 50, 0, 1, 0},
      {757, eleven, 50, 0, 1, 0},
      {758, fourteen, 50, 1, 6, 9},
  };
  for (const Case& c : cases) {
    // The same link is stored twice in the point, so a read that took too much or too little of
    // the first would spoil the second.
    const std::string link = Rec(c.fields, {"title", "x.lvl9"});
    const std::string body =
        Header(20, 15, 32, 5) + List({}) + IntList({}) + List({Point(3, 4, {link, link})}) + List({});
    cWorldMap m;
    ASSERT_TRUE(LoadBytes(m, body, c.version)) << c.version;
    ASSERT_EQ(m.vecPoints.size(), 1u);
    ASSERT_EQ(m.vecPoints[0].vecLinks.size(), 2u);
    for (const cStageLink& l : m.vecPoints[0].vecLinks) {
      EXPECT_EQ(l.nIcon, 1) << c.version;
      EXPECT_EQ(l.nRequiredClearTotal, c.clearTotal) << c.version;
      EXPECT_EQ(l.bStageValues, c.valuesOn) << c.version;
      EXPECT_EQ(l.nStageValue1, c.value1) << c.version;
      EXPECT_EQ(l.nStageValue2, c.value2) << c.version;
      EXPECT_EQ(l.strStageFile, "x.lvl9") << c.version;
    }
  }
}

// Reads into a link already in use. The ten stored fields do not reach the clear total, and the 5
// must still become 0 instead of staying.
TEST_F(WorldMapTest, ALinkReadFromAnOldFileLosesItsClearTotal) {
  cStageLink link;
  link.nRequiredClearTotal = 5;
  // The bytes start at the record with no version word; the version is handed over as an argument.
  DataFile file = DataFile::ForReading(Rec(Ints(10, 0), {"t", "f"}), 208);
  link.Read(file);
  ASSERT_FALSE(file.IsBroken());
  EXPECT_EQ(link.nRequiredClearTotal, 0);
  EXPECT_EQ(link.strStageFile, "f");
}

// A record that stores fewer fields or strings keeps the defaults of a new
// element, never what the list held before.
TEST_F(WorldMapTest, ReadListsAreReplacedByNewElements) {
  cWorldMap m;
  m.vecPoints.resize(2);
  for (cMapPoint& p : m.vecPoints) {
    p.nY = 9;
    p.strName = "old";
    p.vecLinks[0].strStageFile = "old.lvl9";
  }
  // The point stores x alone, and its link has all fourteen fields but no strings. So y, the name
  // and the stage file can come only from a new element.
  const std::string shortPoint = Rec({3}, {}) + List({Rec(Ints(14, 0), {})});
  DataFile file = DataFile::ForReading(
      Header(20, 15, 32, 5) + List({}) + IntList({}) + List({shortPoint}) + List({shortPoint}), 815);
  // Reads straight into the filled map, where two old points give way to one; anything left of
  // them would show up below.
  m.Read(file);
  ASSERT_FALSE(file.IsBroken());
  ASSERT_EQ(m.vecPoints.size(), 1u);
  EXPECT_EQ(m.vecPoints[0].nX, 3);
  EXPECT_EQ(m.vecPoints[0].nY, 0);
  EXPECT_EQ(m.vecPoints[0].strName, "");
  EXPECT_EQ(m.vecPoints[0].vecLinks[0].strStageFile, "");
  ASSERT_EQ(m.vecPointTemplates.size(), 1u);
  EXPECT_EQ(m.vecPointTemplates[0].strName, "");  // not the map's "デフォルト"
}

TEST_F(WorldMapTest, PitchIsTheSmallestPowerOfTwoNotBelowTheWidth) {
  // The pitch is 1 << shift, so a row starts at y << shift. Width 20 gives 32 and 5, an exact
  // power such as 32 stays as it is, and 33 goes on to 64 and 6.
  const struct {
    std::int32_t width, pitch, shift;
  } cases[] = {{1, 1, 0}, {2, 2, 1}, {3, 4, 2}, {20, 32, 5}, {32, 32, 5}, {33, 64, 6}, {4096, 4096, 12}};
  for (const auto& c : cases) {
    const MapPitch p = cWorldMap::CalcPitch(c.width);
    EXPECT_EQ(p.nPitch, c.pitch) << c.width;
    EXPECT_EQ(p.nShift, c.shift) << c.width;
  }
}

// Each cell holds 1 + x + 100 y, stored at x + (y << 5) of a 20 × 15 grid.
class WorldMapGridTest : public WorldMapTest {
 protected:
  void SetUp() override {
    WorldMapTest::SetUp();
    Fill();
  }
  // Starts from a new map, so the fixed pitch of 32 is right whatever size the last case left. The
  // map has no terrain kinds: a test that normalizes it must add some first, or its cells are
  // cleared.
  void Fill() {
    map = cWorldMap();
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 20; ++x) map.vecCells[static_cast<std::size_t>(x + y * 32)] = 1 + x + 100 * y;
  }
  // Uses the map's current shift, so the same x and y find the cell after a resize has moved the
  // rows.
  std::int32_t Cell(int x, int y) const { return map.vecCells[static_cast<std::size_t>(x + (y << map.nPitchShift))]; }
  // Cells outside the old 20 × 15 must be 0. A failed ASSERT leaves only this helper; the calling
  // test goes on.
  void ExpectOldCellsKept(int width, int height) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) ASSERT_EQ(Cell(x, y), x < 20 && y < 15 ? 1 + x + 100 * y : 0) << x << "," << y;
  }
  cWorldMap map;
};

// 3 + (2 << 5) = 67, and the value there is 1 + 3 + 200 = 204.
TEST_F(WorldMapGridTest, CellThreeTwoIsElement67) {
  EXPECT_EQ(map.vecCells.size(), 480u);
  EXPECT_EQ(map.vecCells[67], 1 + 3 + 200);
}

TEST_F(WorldMapGridTest, SetSizeKeepsEveryCellAtItsPlace) {
  const struct {
    std::int32_t width, height, pitch, shift;
  } cases[] = {{25, 15, 32, 5}, {40, 15, 64, 6}, {40, 20, 64, 6}, {10, 5, 16, 4}, {1, 1, 1, 0}};
  for (const auto& c : cases) {
    // Each case resizes a fresh 20 × 15 map; without this, cells cut off by one case would be
    // missing in the next.
    Fill();
    ASSERT_TRUE(map.SetSize(c.width, c.height));
    EXPECT_EQ(map.nWidth, c.width);
    EXPECT_EQ(map.nHeight, c.height);
    EXPECT_EQ(map.nPitch, c.pitch);
    EXPECT_EQ(map.nPitchShift, c.shift);
    EXPECT_EQ(map.vecCells.size(), static_cast<std::size_t>(c.pitch * c.height));
    ExpectOldCellsKept(c.width, c.height);
  }
  Fill();
  ASSERT_TRUE(map.SetSize(40, 15));
  // With the pitch grown from 32 to 64, cell (3, 2) has moved from element 67 to 3 + 128 = 131.
  EXPECT_EQ(map.vecCells[3 + 2 * 64], 1 + 3 + 200);
}

TEST_F(WorldMapGridTest, SetSizeRefusesSizesOutsideTheLimitsAndChangesNothing) {
  const Ints before = map.vecCells;
  // Each pair has one bad side and one good one, so both width and height must be checked, at the
  // lower end and the upper.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{0, 15}, {20, 0}, {-1, 15}, {20, -7}, {4097, 1}, {1, 1 << 30}};
  for (const auto& [w, h] : sizes) {
    EXPECT_FALSE(map.SetSize(w, h)) << w << "x" << h;
    EXPECT_EQ(map.nWidth, 20);
    EXPECT_EQ(map.nHeight, 15);
    EXPECT_EQ(map.nPitch, 32);
    // Compares the whole list, so the columns between width and pitch must be untouched too.
    EXPECT_EQ(map.vecCells, before);
  }
}

TEST_F(WorldMapGridTest, SetSizeShowsItsDiagnosticsWhileTheErrorLogIsOn) {
  SetAutomationAnswers({});
  ErrorLogInit(1, "EC_Game.txt");
  ::testing::internal::CaptureStderr();
  // The refused call logs the bad width and leaves the map alone, which is why the next call still
  // reports 20, 32 and 5 as the values before its change.
  map.SetSize(0, 3);
  map.SetSize(25, 15);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The error log is global state, so it is switched off again before the checks and does not stay
  // on for later tests.
  ErrorLogInit(0, "");
  EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"SetSize()で 0 を指定しました！")), std::string::npos) << err;
  EXPECT_NE(err.find("nBeforeWidth = 20,nBeforePitch = 32,nBeforePitch_Shift = 5"), std::string::npos) << err;
}

TEST_F(WorldMapGridTest, NormalizeClearsCellsThatNameNoKindInsideTheMapOnly) {
  // With 210 kinds the valid cell values are 0 to 209. Cell (8, 2) holds 1 + 8 + 200 = 209 and
  // stays; its right neighbour holds 210 and is cleared.
  map.vecTerrainKinds.resize(210);
  map.vecCells[67] = -1;
  map.vecCells[20] = 999;  // x = 20: beyond the width, inside the pitch
  map.Normalize();
  EXPECT_EQ(Cell(3, 2), 0);
  EXPECT_EQ(map.vecCells[20], 999);
  EXPECT_EQ(Cell(8, 2), 209);
  EXPECT_EQ(Cell(9, 2), 0);  // 210 and up name no kind
  EXPECT_EQ(Cell(19, 0), 20);
}

// A point counts as inside when x is from 0 to 19 and y from 0 to 14. The two that qualify keep
// their order; the template at x = 20 stays, since templates have no place on the map.
TEST_F(WorldMapTest, PointsOutsideTheMapAreDroppedTemplatesKept) {
  const std::string body = Header(20, 15, 32, 5, -3, 15) + List({Kind(0, 0, 0)}) + IntList(Ints(480, 0)) +
                           List({Point(20, 0, {}, "x=w"), Point(5, 5, {}, "in"), Point(-1, 3, {}, "neg x"),
                                 Point(2, 15, {}, "y=h"), Point(19, 14, {}, "corner"), Point(4, -2, {}, "neg y")}) +
                           List({Point(20, 0, {}, "tpl")});
  cWorldMap m;
  ASSERT_TRUE(LoadBytes(m, body));
  ASSERT_EQ(m.vecPoints.size(), 2u);
  EXPECT_EQ(m.vecPoints[0].strName, "in");
  EXPECT_EQ(m.vecPoints[1].strName, "corner");
  ASSERT_EQ(m.vecPointTemplates.size(), 1u);
  EXPECT_EQ(m.vecPointTemplates[0].nX, 20);
  // A start outside the map goes to the last column or row, and a negative one does too: -3
  // becomes 19, and 15 becomes 14.
  EXPECT_EQ(m.nStartX, 19);
  EXPECT_EQ(m.nStartY, 14);
}

// Width 0 has no last column to move the start to, so it becomes 0 and not -1. No x is below 0
// columns, so even the point at (0, 0) goes. Load refuses such a width, hence the member is set by
// hand.
TEST_F(WorldMapTest, AMapWithoutWidthKeepsTheStartAtZero) {
  cWorldMap m;
  m.vecPoints.resize(1);
  m.nWidth = 0;
  m.nStartX = 4;
  m.Normalize();
  EXPECT_EQ(m.nStartX, 0);
  EXPECT_TRUE(m.vecPoints.empty());
}

TEST_F(WorldMapTest, FindPointGivesTheFirstMapPointAtACell) {
  cWorldMap m;
  m.vecPoints.resize(3);
  m.vecPoints[0].nX = 1;
  m.vecPoints[1].nX = 4;
  m.vecPoints[1].nY = 2;
  m.vecPoints[2].nX = 4;
  m.vecPoints[2].nY = 2;
  // A template at (7, 0) must not be found: the search covers the map's own points only.
  m.vecPointTemplates[0].nX = 7;
  EXPECT_EQ(m.FindPoint(4, 2), &m.vecPoints[1]);
  EXPECT_EQ(m.FindPointAtPos(MapPos{1, 0}), &m.vecPoints[0]);
  EXPECT_EQ(m.FindPoint(7, 0), nullptr);
  EXPECT_EQ(m.FindPoint(0, 0), nullptr);
}

// The name asked for ends in a dot. The rows fit a link's file cut at "-1", or else at its dot,
// with a dot added: "Stage-12.lvl9" gives "Stage." and "abc-2.lvl9" gives "abc-2.". That is why
// "abc-1." finds nothing. Only kind 0 counts, case matters, and the link's value switch must equal
// the one asked for; the two values are compared only when it is on.
TEST_F(WorldMapTest, HasStageMatchesStageEntrancesByNameAndValues) {
  struct LinkRow {
    std::int32_t kind;
    const char* file;
    std::int32_t on, v1, v2;
  };
  struct Case {
    std::vector<LinkRow> links;  // one point each, in order
    const char* name;
    std::int32_t withValues, v1, v2;
    bool expected;
  };
  const Case cases[] = {
      {{{0, "abc-1.lvl9", 0, 1, 0}}, "abc.", 0, 0, 0, true},
      {{{0, "abc.lvl9", 0, 1, 0}}, "abc.", 0, 0, 0, true},
      {{{0, "abc-1.lvl9", 1, 3, 4}}, "abc.", 0, 0, 0, false},
      {{{0, "abc.lvl9", 1, 3, 4}}, "abc.", 1, 3, 4, true},
      {{{0, "abc.lvl9", 1, 3, 4}}, "abc.", 1, 3, 5, false},
      {{{0, "abc.lvl9", 0, 3, 4}}, "abc.", 1, 3, 4, false},
      {{{0, "abc.lvl9", 1, 3, 4}, {0, "abc-1.lvl9", 0, 1, 0}}, "abc.", 0, 0, 0, true},
      {{{1, "abc-1.lvl9", 0, 1, 0}, {2, "abc.lvl9", 0, 1, 0}}, "abc.", 0, 0, 0, false},
      {{{0, "abc-1.lvl9", 0, 1, 0}}, "ABC.", 0, 0, 0, false},
      {{{0, "abc-1.lvl9", 0, 1, 0}}, "abc-1.", 0, 0, 0, false},
      {{{0, "data\\Stage-12.lvl9", 0, 1, 0}}, "data\\Stage.", 0, 0, 0, true},
      {{{0, "x-1-2.lvl9", 0, 1, 0}}, "x.", 0, 0, 0, true},
      {{{0, "abc-2.lvl9", 0, 1, 0}}, "abc-2.", 0, 0, 0, true},
      {{{0, "abc", 0, 1, 0}}, "abc.", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    cWorldMap m;
    for (const LinkRow& s : c.links) {
      // A new point already holds one default link, so element 0 can be filled in directly.
      cMapPoint p;
      p.vecLinks[0].nKind = s.kind;
      p.vecLinks[0].strStageFile = s.file;
      p.vecLinks[0].bStageValues = s.on;
      p.vecLinks[0].nStageValue1 = s.v1;
      p.vecLinks[0].nStageValue2 = s.v2;
      m.vecPoints.push_back(p);
    }
    EXPECT_EQ(m.HasStage(c.name, c.withValues, c.v1, c.v2), c.expected)
        << c.links[0].file << " ? " << c.name << " " << c.withValues;
  }
}

TEST_F(WorldMapTest, SizesPitchAndCellsFromTheFileAreMadeToAgree) {
  // A stored pitch and shift that disagree with the width, and too few cells.
  const std::string body =
      Header(20, 15, 7, 40) + List({Kind(0, 0, 0), Kind(0, 0, 1)}) + IntList({0, 1, 0, 1}) + List({}) + List({});
  cWorldMap m;
  ASSERT_TRUE(LoadBytes(m, body));
  // The stored 7 and 40 are ignored; pitch and shift are worked out again from width 20.
  EXPECT_EQ(m.nPitch, 32);
  EXPECT_EQ(m.nPitchShift, 5);
  // Elements 0 to 3 come from the file. From 4 up to 479 CellAt answers 0 without lengthening the
  // list, so code that indexes vecCells directly after a load may run past its end.
  EXPECT_EQ(m.CellAt(1), 1);
  EXPECT_EQ(m.CellAt(3), 1);
  EXPECT_EQ(m.CellAt(4), 0);
  EXPECT_EQ(m.CellAt(479), 0);
  EXPECT_EQ(m.vecCells.size(), 4u) << "the padding is not stored";
  // Written back, the list holds the whole grid.
  ASSERT_TRUE(m.SaveToFile("padded.dat"));
  cWorldMap back;
  ASSERT_TRUE(back.Load("padded.dat"));
  ASSERT_EQ(back.vecCells.size(), 480u);
  EXPECT_EQ(back.vecCells[3], 1);
  EXPECT_EQ(back.vecCells[479], 0);
}

// Memory must follow the cells the file holds, not the size its header states, so a tiny file
// cannot force a full kMaxSize × kMaxSize grid.
TEST_F(WorldMapTest, ALargeStatedMapCostsWhatItsFileHolds) {
  // The largest map with two cells stored: loading keeps the two.
  constexpr std::int32_t kMax = cWorldMap::kMaxSize;
  const std::string body = Header(kMax, kMax, 0, 0) + List({Kind(0, 0, 0), Kind(0, 0, 1)}) + IntList({1, 5}) +
                           List({Point(kMax - 1, kMax - 1, {Link(0, "s.lvl9")}, "far")}) + List({});
  cWorldMap m;
  ASSERT_TRUE(LoadBytes(m, body));
  EXPECT_EQ(m.nPitch, kMax);
  EXPECT_EQ(m.vecCells, (Ints{1, 0})) << "an unknown kind is 0";
  // The size alone would not show a large block that was reserved and then left mostly empty; the
  // capacity does.
  EXPECT_EQ(m.vecCells.capacity(), 2u);
  EXPECT_EQ(m.CellAt(kMax * kMax - 1), 0);
  ASSERT_EQ(m.vecPoints.size(), 1u) << "the far corner is inside";
}

// Keeps one good map alive and loads bad files into that same object. A failed Load must leave it
// as it was, so no half-read member may reach it.
class WorldMapBrokenTest : public WorldMapTest {
 protected:
  void SetUp() override {
    WorldMapTest::SetUp();
    ASSERT_TRUE(LoadBytes(live, kSmallMap));
  }
  void ExpectLiveUnchanged(const std::string& what) const {
    EXPECT_EQ(live.nWidth, 2) << what;
    EXPECT_EQ(live.nPitch, 2) << what;
    EXPECT_EQ(live.strName, "map") << what;
    EXPECT_EQ(live.vecTerrainKinds.size(), 2u) << what;
    EXPECT_EQ(live.vecCells, (Ints{1, 0})) << what;
    // Stops here when the count is wrong, because the next line reads element 0.
    ASSERT_EQ(live.vecPoints.size(), 1u) << what;
    EXPECT_EQ(live.vecPoints[0].vecLinks.size(), 2u) << what;
    EXPECT_EQ(live.vecPointTemplates.size(), 1u) << what;
  }
  cWorldMap live;
};

// Tries every length from 0 to one byte short, including cuts inside the version word. The file's
// last four bytes are the length of an empty string, so even the final byte is needed.
TEST_F(WorldMapBrokenTest, AFileCutShortAnywhereFailsAndKeepsTheMap) {
  const std::string full = Le32(815) + kSmallMap;
  for (std::size_t n = 0; n < full.size(); ++n) {
    WriteText(folder.File("cut.dat"), full.substr(0, n));
    EXPECT_FALSE(live.Load("cut.dat")) << n;
    ExpectLiveUnchanged("cut at " + std::to_string(n));
  }
}

TEST_F(WorldMapBrokenTest, BadCountsAndSizesFailAndKeepTheMap) {
  const std::string kinds = List({Kind(0, 0, 0)});
  const std::string cells = IntList({0, 0});
  const std::string points = List({Point(0, 0, {Link(0, "")})});
  const std::string none = List({});
  // Most rows spoil one part of a good body. 0x40000000 cells at four bytes each make 2^32, which
  // is 0 in 32 bits, so the count must be checked before it is multiplied. The header takes eight
  // fields, and a ninth fails, while a short record is allowed. In the last row 40 bytes cover the
  // field count, eight fields and the string count; then comes a length of 500 with nothing behind
  // it.
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"negative kinds", Header(2, 1, 2, 1) + Le32(-1) + cells + points + none},
      {"huge kinds", Header(2, 1, 2, 1) + Le32(0x7FFFFFFF) + cells + points + none},
      {"negative cells", Header(2, 1, 2, 1) + kinds + Le32(-2) + points + none},
      {"huge cells", Header(2, 1, 2, 1) + kinds + Le32(0x40000000) + Le32(0) + points + none},
      {"negative points", Header(2, 1, 2, 1) + kinds + cells + Le32(-5) + none},
      {"huge templates", Header(2, 1, 2, 1) + kinds + cells + points + Le32(0x7FFFFFFF)},
      {"huge links", Header(2, 1, 2, 1) + kinds + cells + List({Rec({0, 0}, {"p"}) + Le32(0x7FFFFFFF)}) + none},
      {"negative links", Header(2, 1, 2, 1) + kinds + cells + List({Rec({0, 0}, {"p"}) + Le32(-1)}) + none},
      {"width 0", Header(0, 1, 1, 0) + kinds + cells + points + none},
      {"height 0", Header(2, 0, 2, 1) + kinds + cells + points + none},
      {"negative width", Header(-5, 1, 1, 0) + kinds + cells + points + none},
      {"negative height", Header(2, -1, 2, 1) + kinds + cells + points + none},
      {"width 4097", Header(4097, 1, 8192, 13) + kinds + cells + points + none},
      {"huge height", Header(2, 0x7FFFFFFF, 2, 1) + kinds + cells + points + none},
      {"too many fields", Rec({2, 1, 2, 1, 0, 0, 16, 0, 0}, {"m", "t"}) + kinds + cells + points + none},
      {"string past the end", Rec({2, 1, 2, 1, 0, 0, 16, 0}, {"m"}).substr(0, 40) + Le32(500)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(LoadBytes(live, c.body)) << c.what;
    ExpectLiveUnchanged(c.what);
  }
  // The body is the good one, so the version word alone makes this load fail.
  EXPECT_FALSE(LoadBytes(live, kSmallMap, 816)) << "newer";
  ExpectLiveUnchanged("newer");
  // The refused size is reported as width and height together; this is the text for the "width
  // 4097" row.
  EXPECT_NE(ReadText(folder.File("Report_Game.txt")).find("ワールドマップの大きさ (4097, 1) が不正です"),
            std::string::npos);
}

}  // namespace
