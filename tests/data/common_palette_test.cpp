// The common palette file: its three lists, entry 0, padding, start-up
// validation and files that must not be taken.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/command_labels.h"
#include "data/common_palette.h"
#include "data/param_blocks.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks palette loading by putting files into a temporary game folder and reading them through
// Load. Input comes from WriteCommonPaletteFile or from PaletteFile, which joins encoded
// definitions by hand so that a test can store short lists and references out of range. Load
// resolves, validates and pads the lists, and the result is compared as members or as bytes
// encoded again. SetUp has to run first, since it resets the global version and flow settings and
// creates the directory the files go in.
constexpr const char* kPath = "data\\CommonPalette.cpal9";

// Copies the four bytes in the machine's own order, so the result is little-endian only on a
// little-endian host.
std::string Le32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Lists long enough that any reference a test writes stays as written.
struct WideLists {
  // Six entries make 0 to 5 valid indexes; the largest reference stored below is summon number 5.
  std::vector<cBlockData> blocks = std::vector<cBlockData>(6);
  std::vector<cCharaData> charas = std::vector<cCharaData>(6);
  std::vector<cItemDef> items = std::vector<cItemDef>(6);
  // The result points into this object, which must therefore outlive its use.
  PaletteSources Lists() const { return {&blocks, &charas, &items}; }
};

// A palette file put together from single definitions: version, the empty
// record part, then the three lists.
struct PaletteFile {
  std::vector<std::string> blocks, charas, items;
  std::int32_t version = DATA_VERSION;

  template <class T>
  void Add(std::vector<std::string>& list, T def) {
    // The same wide lists fill both halves of the context, so a reference to either palette
    // reaches the file unchanged.
    const WideLists wide;
    list.push_back(DefinitionBytes(def, DefContext{wide.Lists(), wide.Lists()}));
  }
  std::string Bytes() const {
    // The header takes 12 bytes: the version at 0, then two zero counts at 4 and 8. The block
    // count therefore sits at offset 12, which the broken-file cases rely on.
    std::string s = Le32(version) + Le32(0) + Le32(0);
    // The list order is part of the format. An empty list still writes its count of 0.
    for (const auto* list : {&blocks, &charas, &items}) {
      s += Le32(static_cast<std::int32_t>(list->size()));
      for (const std::string& d : *list) s += d;
    }
    return s;
  }
};

// What a palette would write, without touching it.
std::string PaletteBytes(cCommonPalette p) {
  DataFile f = DataFile::ForWriting("");
  p.Write(f);
  return f.Bytes();
}

template <class T>
std::string Written(T def) {
  // Both sides of a comparison are encoded under this same context, so differing bytes come from
  // the records themselves.
  return DefinitionBytes(def, DefContextFor(&FreshStagePalette()));
}

class CommonPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The version is a global, so a value left by an earlier test must not carry over.
    g_nDataVersion = DATA_VERSION;
    SetFlowDataEnv(FlowDataSettings{});
    std::filesystem::create_directory(folder.File("data"));
  }
  void Put(const std::string& bytes) { WriteText(folder.File("data/CommonPalette.cpal9"), bytes); }

  // Relative paths such as kPath resolve inside this folder, so a file saved through kPath can be
  // read back with folder.File.
  ScopedGameFolder folder;
};

TEST_F(CommonPaletteTest, AWrittenPaletteReadsBackToTheSameMembersAndBytes) {
  cCommonPalette p = MakeCommonPalette();
  cBlockData b = MakeBlockDef("条件つき", 7);
  b.vecConds.resize(2);
  b.vecConds[1].nValue = 42;
  b.nColumn = 3;
  // Lands at index 2, after the two blocks of MakeCommonPalette. Entry 0 would not do, because
  // loading resets most of it.
  p.vecBlocks.push_back(b);
  ASSERT_TRUE(WriteCommonPaletteFile(kPath, p));
  const std::string first = ReadText(folder.File("data/CommonPalette.cpal9"));

  cCommonPalette q;
  ASSERT_TRUE(q.Load(kPath));
  ASSERT_EQ(q.vecBlocks.size(), 3u);
  EXPECT_EQ(q.vecBlocks[1].strName, "ブロック");
  EXPECT_EQ(q.vecBlocks[2].vecConds.at(1).nValue, 42);
  EXPECT_EQ(q.vecBlocks[2].nColumn, 3);
  ASSERT_EQ(q.vecCharas.size(), 2u);
  ASSERT_EQ(q.vecCharas[1].vecFlows.size(), 1u);
  EXPECT_EQ(q.vecCharas[1].vecFlows[0].vecCommands.at(0).nDuration, 10);
  ASSERT_EQ(q.vecItems.size(), 2u);
  EXPECT_EQ(q.vecItems[1].vecCommands.at(0).vecParams, std::vector<std::int32_t>{1});
  ASSERT_TRUE(WriteCommonPaletteFile("data\\again.cpal9", q));
  // Equal bytes after the second trip show that resolving, validating and padding change nothing
  // more once a palette has been loaded.
  EXPECT_EQ(ReadText(folder.File("data/again.cpal9")), first);
}

TEST_F(CommonPaletteTest, APaletteNeverLoadedHoldsOneFreshRecordPerList) {
  cCommonPalette p;
  ASSERT_EQ(p.vecBlocks.size(), 1u);
  ASSERT_EQ(p.vecCharas.size(), 1u);
  ASSERT_EQ(p.vecItems.size(), 1u);
  // The fresh record keeps nHit 1; an empty block that went through Load has 0 instead, as the
  // entry zero test shows.
  EXPECT_EQ(p.vecBlocks[0].nHit, 1);
  EXPECT_EQ(p.vecBlocks[0].nPassThrough, -1);
  EXPECT_EQ(p.vecBlocks[0].vecInheritFlags.size(), 11u);
  EXPECT_EQ(Written(p.vecBlocks[0]), Written(cBlockData()));
  EXPECT_EQ(Written(p.vecCharas[0]), Written(cCharaData()));
  EXPECT_EQ(Written(p.vecItems[0]), Written(cItemDef()));
}

TEST_F(CommonPaletteTest, ShortListsArePaddedToTwoDefaultEntries) {
  PaletteFile file;
  // This block becomes entry 0, so index 1 can only come from padding. The other two lists are
  // stored with a count of 0 and get both entries that way.
  file.Add(file.blocks, MakeBlockDef("only"));
  Put(file.Bytes());
  cCommonPalette p;
  ASSERT_TRUE(p.Load(kPath));
  ASSERT_EQ(p.vecBlocks.size(), 2u);
  ASSERT_EQ(p.vecCharas.size(), 2u);
  ASSERT_EQ(p.vecItems.size(), 2u);
  EXPECT_EQ(Written(p.vecBlocks[1]), Written(cBlockData()));
  for (const cCharaData& c : p.vecCharas) EXPECT_EQ(Written(c), Written(cCharaData()));
  for (const cItemDef& i : p.vecItems) EXPECT_EQ(Written(i), Written(cItemDef()));
}

TEST_F(CommonPaletteTest, EntryZeroTakesTheDefaultsButKeepsItsPositionAndLists) {
  PaletteFile file;
  cBlockData b = MakeBlockDef("was here", 5);
  // The values differ from the defaults so that a reset shows: nMaxHP goes from 99 to 10 and
  // nGiantScale from 4 to 1, while nColumn stays 7.
  b.nHit = 2;
  b.nColumn = 7;
  b.vecConds.resize(2);
  // Fifteen flags, more than the type's eleven, show that the reset also restores the length of
  // the list.
  b.vecInheritFlags.assign(15, 1);
  file.Add(file.blocks, b);
  cCharaData c = MakeCharaDef("hero", 0, 3);
  c.nPlacement = 9;
  c.nMaxHP = 99;
  file.Add(file.charas, c);
  cItemDef i = MakeItemDef("coin", 1);
  i.nGiantScale = 4;
  file.Add(file.items, i);
  Put(file.Bytes());
  cCommonPalette p;
  ASSERT_TRUE(p.Load(kPath));

  cBlockData expectBlock;
  expectBlock.nColumn = 7;
  expectBlock.vecConds.resize(2);
  EXPECT_EQ(Written(p.vecBlocks[0]), Written(expectBlock));
  EXPECT_EQ(p.vecBlocks[0].vecInheritFlags.size(), 11u) << "exactly the type's flags";
  EXPECT_EQ(p.vecBlocks[0].nHit, 0) << "then validated: an empty block does not collide";
  EXPECT_EQ(p.vecCharas[0].strName, "");
  EXPECT_EQ(p.vecCharas[0].nPlacement, 0);
  EXPECT_EQ(p.vecCharas[0].nMaxHP, 10);
  EXPECT_EQ(p.vecCharas[0].nOperator, 1);
  ASSERT_EQ(p.vecCharas[0].vecFlows.size(), 1u) << "the flows stay";
  EXPECT_EQ(p.vecCharas[0].vecFlows[0].vecCommands.at(0).nDuration, 3);
  EXPECT_EQ(p.vecItems[0].nGiantScale, 1);
  EXPECT_EQ(p.vecItems[0].vecCommands.size(), 1u) << "the commands stay";
}

TEST_F(CommonPaletteTest, TemplatesResolveInTheListBeingLoadedAndAreStoredResolved) {
  PaletteFile file;
  // Entry 0 is spent on a default block because Load resets it; the templates below use indexes 1
  // to 3.
  file.Add(file.blocks, cBlockData());
  cBlockData first = MakeBlockDef("first");
  first.nTemplateKind = 1, first.nTemplateIndex = 2;  // a later entry: still a default record
  first.vecInheritFlags[7] = 1;                       // pass-through number
  first.nPassThrough = 5;
  file.Add(file.blocks, first);
  cBlockData second = MakeBlockDef("second");
  second.nTemplateKind = 1, second.nTemplateIndex = 1;  // an earlier entry: as read
  // Flag 0 covers the name. Entry 1 is complete by the time entry 2 is resolved, so "second"
  // becomes "first".
  second.vecInheritFlags[0] = 1;
  second.nPassThrough = 3;
  file.Add(file.blocks, second);
  cBlockData self = MakeBlockDef("self");
  // With every flag set, a block that names itself as template must still keep its own name.
  self.nTemplateKind = 1, self.nTemplateIndex = 3;
  self.vecInheritFlags.assign(11, 1);
  file.Add(file.blocks, self);
  Put(file.Bytes());

  cCommonPalette p;
  ASSERT_TRUE(p.Load(kPath));
  ASSERT_EQ(p.vecBlocks.size(), 4u);
  EXPECT_EQ(p.vecBlocks[1].nPassThrough, -1) << "the default of the later entry, not its stored 3";
  EXPECT_EQ(p.vecBlocks[2].strName, "first");
  EXPECT_EQ(p.vecBlocks[3].strName, "self");
  EXPECT_EQ(p.vecBlocks[2].nTemplateKind, 1);
  for (const cBlockData& b : p.vecBlocks)
    for (std::uint8_t f : b.vecInheritFlags) EXPECT_EQ(f, 0) << "flags are cleared once resolved";

  // The saved flags are 0, so the second load has nothing to inherit, although nTemplateKind is
  // still 1.
  ASSERT_TRUE(WriteCommonPaletteFile("data\\again.cpal9", p));
  cCommonPalette q;
  ASSERT_TRUE(q.Load("data\\again.cpal9"));
  EXPECT_EQ(q.vecBlocks[2].strName, "first");
  EXPECT_EQ(q.vecBlocks[1].nPassThrough, -1);
}

TEST_F(CommonPaletteTest, AtStartUpStagePaletteReferencesMeetAOneEntryStagePalette) {
  PaletteFile file;
  file.Add(file.blocks, cBlockData());
  cBlockData templated = MakeBlockDef("templated");
  templated.nTemplateKind = 2, templated.nTemplateIndex = 3;
  templated.vecInheritFlags.assign(11, 1);
  file.Add(file.blocks, templated);
  cBlockData entryZero = MakeBlockDef("zero");
  entryZero.nTemplateKind = 2, entryZero.nTemplateIndex = 0;
  entryZero.nItemSource = 2, entryZero.nItemIndex = 0;
  file.Add(file.blocks, entryZero);
  cBlockData yields = MakeBlockDef("yields");
  // Index 1 is the first past a single entry. A bad item reference loses both source and index,
  // whereas a bad template reference keeps its index.
  yields.nItemSource = 2, yields.nItemIndex = 1;
  file.Add(file.blocks, yields);
  cCharaData summoner = MakeCharaDef("summoner");
  cFlowCommand summon;
  summon.nKind = kCmdSummonChara;
  NewEdShot(summon.pShot);
  summon.pShot->nSummonPalette = 1;
  summon.pShot->nSummonNo = 5;
  // MakeCharaDef already gives the flow one command, so this one lands at index 1, where the check
  // below looks.
  summoner.vecFlows[0].vecCommands.push_back(summon);
  file.Add(file.charas, cCharaData());
  file.Add(file.charas, summoner);
  Put(file.Bytes());

  cCommonPalette p;
  ASSERT_TRUE(p.Load(kPath));
  EXPECT_EQ(p.vecBlocks[1].nTemplateKind, 0) << "kind 2, index 3: the kind is lost";
  EXPECT_EQ(p.vecBlocks[1].nTemplateIndex, 3) << "and the index kept";
  EXPECT_EQ(p.vecBlocks[1].strName, "templated") << "nothing inherited";
  EXPECT_EQ(p.vecBlocks[2].nTemplateKind, 2) << "index 0 exists in a one-entry palette";
  EXPECT_EQ(p.vecBlocks[2].nItemSource, 2);
  EXPECT_EQ(p.vecBlocks[3].nItemSource, 0) << "a stage item past the one entry";
  EXPECT_EQ(p.vecBlocks[3].nItemIndex, 0);
  EXPECT_EQ(p.vecCharas[1].vecFlows[0].vecCommands.at(1).pShot->nSummonNo, 1) << "summon index repaired to 1";

  // With a stage palette given, kind 2 resolves against it.
  WideLists stage;
  // The same file is loaded again, but index 3 now exists among six blocks. All eleven flags are
  // set, so the name is inherited.
  stage.blocks[3].strName = "from the stage";
  cCommonPalette s;
  ASSERT_TRUE(s.Load(kPath, stage.Lists()));
  EXPECT_EQ(s.vecBlocks[1].strName, "from the stage");
  EXPECT_EQ(s.vecBlocks[1].nTemplateKind, 2);
}

TEST_F(CommonPaletteTest, ABrokenOrNewerFileFailsAndThePaletteKeepsItsContents) {
  cCommonPalette good = MakeCommonPalette();
  ASSERT_TRUE(WriteCommonPaletteFile(kPath, good));
  const std::string bytes = ReadText(folder.File("data/CommonPalette.cpal9"));
  cCommonPalette p;
  ASSERT_TRUE(p.Load(kPath));
  // Taken from p after a good load, not from the palette that was saved, because loading changes
  // entry 0.
  const std::string before = PaletteBytes(p);

  // The record case stores one field of value 0 and no strings: well formed, but no longer the
  // empty record Load expects.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"newer", Le32(816) + bytes.substr(4)},
      {"negative version", Le32(-1) + bytes.substr(4)},
      {"a field in the record part", Le32(815) + Le32(1) + Le32(0) + Le32(0) + bytes.substr(12)},
      {"negative block count", bytes.substr(0, 12) + Le32(-1) + bytes.substr(16)},
      {"block count beyond the file", bytes.substr(0, 12) + Le32(0x7FFFFFFF) + bytes.substr(16)},
      {"too short for a version", bytes.substr(0, 3)},
  };
  // Steps of 3 cut at varying positions inside the four-byte fields. Stopping short of the full
  // size keeps the intact file out of the cases.
  for (std::size_t n = 4; n < bytes.size(); n += 3)
    cases.push_back({"cut at " + std::to_string(n), bytes.substr(0, n)});
  for (const auto& [what, file] : cases) {
    Put(file);
    EXPECT_FALSE(p.Load(kPath)) << what;
    EXPECT_EQ(PaletteBytes(p), before) << what << ": the live palette is unchanged";
  }
  // The loop ends on a cut file, so the newer one is loaded again to read the flag straight after
  // it.
  Put(Le32(816) + bytes.substr(4));
  EXPECT_FALSE(p.Load(kPath));
  EXPECT_EQ(g_bNewerFile, 1);
  std::filesystem::remove(folder.File("data/CommonPalette.cpal9"));
  EXPECT_FALSE(p.Load(kPath)) << "missing";
  EXPECT_EQ(PaletteBytes(p), before);
}

}  // namespace
