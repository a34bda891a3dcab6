// Block, character and item definitions: their stored layouts, old versions,
// inheritance from templates and the repairs made after reading.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "core/process.h"
#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/command_labels.h"
#include "data/item_def.h"
#include "tests/support/data_fixtures.h"

namespace {

// Little-endian bytes written by hand, as an old file holds them.
struct FieldBytes {
  // Grows with each call; every method appends here and returns the object, so one chained
  // expression spells out a record from its first byte to its last.
  std::string s;
  // Appends the low `width` bytes of v, lowest first. Negative numbers come out in two's
  // complement: Int(-1, 2) gives FF FF. Bits above the width are dropped, so a value too large for
  // its field is cut without notice.
  FieldBytes& Int(std::int64_t v, int width) {
    for (int i = 0; i < width; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  FieldBytes& I32(std::int32_t v) { return Int(v, 4); }
  FieldBytes& I16(std::int16_t v) { return Int(v, 2); }
  // The length counts the terminating zero: "A" becomes 02 00 00 00, 'A', 00. An empty string is
  // the exception: its length is 1, yet neither text nor terminator follows.
  FieldBytes& Str(const std::string& t) {
    I32(static_cast<std::int32_t>(t.size() + 1));
    if (!t.empty()) s += t + '\0';
    return *this;
  }
  FieldBytes& Raw(const std::string& t) {
    s += t;
    return *this;
  }
};

// Serialises one record through its own Write. The record is taken by value, so the caller's
// object stays as it was whatever Write does to its copy.
template <class T>
std::string RecordBytes(T record) {
  DataFile f = DataFile::ForWriting("");
  record.Write(f);
  return f.Bytes();
}

// One registered field as the file stores it: width, first version that
// holds it, inheritance group (-1 none) and the member it lands in.
template <class T>
struct Field {
  // Width in bytes, which differs from field to field, so one wrong width shifts everything stored
  // after it.
  int nWidth;
  // A file of version v stores the field when nFrom <= v; 0 therefore means that every version
  // used here has it.
  int nFrom;
  // Index into the inheritance flags. Group 0 is the name and has no row in the tables, since
  // strings are stored apart from the fields.
  int nGroup;
  // Widens the member to 32 bits, so members of different types can sit in one table and be
  // compared in one loop.
  std::function<std::int32_t(const T&)> get;
};

// Builds the getter for one member. It is a short name kept for the three tables below and
// undefined right after them.
#define M(T, m) [](const T& d) -> std::int32_t { return d.m; }

// Rows stand in file order, and a row's position plus one is the field number used throughout the
// tests: nHit is field 12, nPassThrough 13, bProtected 18. Inserting or moving a row renumbers the
// ones after it, so the literal numbers in the `values` maps must follow.
const std::vector<Field<cBlockData>> kBlockLayout = {
    {1, 0, -1, M(cBlockData, nTemplateKind)}, {2, 0, -1, M(cBlockData, nTemplateIndex)},
    {1, 0, 1, M(cBlockData, nCondMode)},      {1, 0, 1, M(cBlockData, bAppearOnce)},
    {2, 0, 2, M(cBlockData, nGraphic)},       {1, 0, 2, M(cBlockData, nGraphicSource)},
    {2, 0, 2, M(cBlockData, nGraphicSub)},    {1, 0, 3, M(cBlockData, bFrontLayer)},
    {1, 0, 4, M(cBlockData, bNotDrawn)},      {1, 0, 5, M(cBlockData, bMarkDisplay)},
    {2, 0, 5, M(cBlockData, nMark)},          {1, 0, 6, M(cBlockData, nHit)},
    {1, 0, 7, M(cBlockData, nPassThrough)},   {1, 0, 8, M(cBlockData, nStandEffect)},
    {4, 0, 8, M(cBlockData, nStandValue)},    {1, 0, 9, M(cBlockData, nItemSource)},
    {2, 0, 9, M(cBlockData, nItemIndex)},     {1, 0, 10, M(cBlockData, bProtected)},
};

// File order and group order differ here: nOperator is field 26 but belongs to group 1. Of the 53
// fields, six came later: nDefence with 168, the two effect modes with 196, nBlockHitBox with 201,
// bScrollSync with 210 and nInvincibleLook with 285. An older file leaves them out, but the
// remaining fields keep their numbers.
const std::vector<Field<cCharaData>> kCharaLayout = {
    {1, 0, -1, M(cCharaData, nTemplateKind)},
    {2, 0, -1, M(cCharaData, nTemplateIndex)},
    {1, 0, 4, M(cCharaData, nCondMode)},
    {1, 0, 4, M(cCharaData, bAppearOnce)},
    {1, 0, 5, M(cCharaData, nFacing)},
    {1, 0, 6, M(cCharaData, nCopies)},
    {2, 0, 7, M(cCharaData, nCopyOffsetX)},
    {2, 0, 7, M(cCharaData, nCopyStepX)},
    {2, 0, 8, M(cCharaData, nCopyOffsetY)},
    {2, 0, 8, M(cCharaData, nCopyStepY)},
    {1, 0, 7, M(cCharaData, bMirrorCopiesX)},
    {1, 0, 8, M(cCharaData, bMirrorCopiesY)},
    {2, 0, 9, M(cCharaData, nGraphic)},
    {1, 0, 9, M(cCharaData, nGraphicSource)},
    {2, 0, 9, M(cCharaData, nGraphicSub)},
    {2, 0, 10, M(cCharaData, nAnimeSet)},
    {1, 0, 11, M(cCharaData, nZ)},
    {1, 0, 12, M(cCharaData, bTransparent)},
    {2, 0, 13, M(cCharaData, nStartEffect)},
    {1, 196, 13, M(cCharaData, nStartEffectMode)},
    {1, 0, 13, M(cCharaData, bStartEffectLoop)},
    {2, 0, 14, M(cCharaData, nDeathEffect)},
    {1, 196, 14, M(cCharaData, nDeathEffectMode)},
    {1, 0, 15, M(cCharaData, bMarkDisplay)},
    {2, 0, 15, M(cCharaData, nMark)},
    {1, 0, 1, M(cCharaData, nOperator)},
    {1, 0, 1, M(cCharaData, nPad)},
    {1, 0, 2, M(cCharaData, nGroup)},
    {1, 0, 3, M(cCharaData, nCharaId)},
    {1, 0, 17, M(cCharaData, nMoveMode)},
    {1, 0, 16, M(cCharaData, bFixedFacing)},
    {1, 0, 18, M(cCharaData, nInvincible)},
    {1, 285, 18, M(cCharaData, nInvincibleLook)},
    {1, 0, 19, M(cCharaData, bBlockChara)},
    {1, 0, 20, M(cCharaData, nGiantScale)},
    {1, 210, 21, M(cCharaData, bScrollSync)},
    {1, 0, 22, M(cCharaData, nViewShape)},
    {1, 0, 22, M(cCharaData, nViewRange)},
    {4, 0, 23, M(cCharaData, nMaxHP)},
    {4, 0, 24, M(cCharaData, nMaxSP)},
    {2, 0, 31, M(cCharaData, nStopEase)},
    {1, 201, 25, M(cCharaData, nBlockHitBox)},
    {4, 0, 26, M(cCharaData, nBodyPower)},
    {1, 0, 27, M(cCharaData, nBodyImpact)},
    {2, 0, 28, M(cCharaData, nEffect)},
    {4, 168, 29, M(cCharaData, nDefence)},
    {1, 0, 30, M(cCharaData, nImpactResist)},
    {4, 0, 34, M(cCharaData, nScore)},
    {1, 0, 35, M(cCharaData, nSetting49)},
    {1, 0, 33, M(cCharaData, bWakeByGroup)},
    {2, 0, 33, M(cCharaData, nWakeGroup)},
    {1, 0, 32, M(cCharaData, nActiveRange)},
    {1, 0, 32, M(cCharaData, nWakeMode)},
};

// All 17 fields date from version 0, so an item's record part has the same shape in every version
// tested.
const std::vector<Field<cItemDef>> kItemLayout = {
    {1, 0, -1, M(cItemDef, nTemplateKind)}, {2, 0, -1, M(cItemDef, nTemplateIndex)},
    {1, 0, 1, M(cItemDef, nCondMode)},      {1, 0, 1, M(cItemDef, bAppearOnce)},
    {2, 0, 2, M(cItemDef, nOffsetX)},       {2, 0, 3, M(cItemDef, nOffsetY)},
    {2, 0, 4, M(cItemDef, nGraphic)},       {1, 0, 4, M(cItemDef, nGraphicSource)},
    {2, 0, 4, M(cItemDef, nGraphicSub)},    {1, 0, 5, M(cItemDef, nSetting10)},
    {1, 0, 6, M(cItemDef, bNotDrawn)},      {1, 0, 7, M(cItemDef, bMarkDisplay)},
    {2, 0, 7, M(cItemDef, nMark)},          {1, 0, 10, M(cItemDef, bShowWhenTaken)},
    {1, 0, 9, M(cItemDef, nPickUpMode)},    {1, 0, 8, M(cItemDef, nGiantScale)},
    {2, 0, 11, M(cItemDef, nSound)},
};

#undef M

// What a hand-made definition holds besides its field values.
struct DefFixture {
  // Decides which fields DefBytes writes. Tests for old files pass the same number to
  // ReadDefinition, because it does not stand in these bytes.
  std::int32_t version = DATA_VERSION;
  int valueSet = 0;  // field i holds i (set 0) or i + 60 (set 1)
  // Template reference, written as fields 1 and 2 unless `values` overrides them. Kind 1 names the
  // common lists, kind 2 the stage lists, and 0 means no template.
  std::int8_t kind = 0;
  std::int16_t index = 0;
  std::string name = "A";
  // One byte per inheritance group, written with its own count. Left empty, it is stored as a
  // count of 0.
  std::vector<std::uint8_t> flags;
  int conds = 0;
  int lists = 0;                       // flows of a character, commands of an item
  // Keys count from 1, as in the layout tables. An entry here wins over kind, index and the value
  // set.
  std::map<int, std::int32_t> values;  // field number → value, over the sets
};

// Field values chosen so that no repair touches them: each names its own
// field, and the character group stays inside 0..7.
template <class T>
std::int32_t FieldValue(const DefFixture& fx, int field) {
  // Overrides come first, so a test can force any field, the template reference included.
  if (auto it = fx.values.find(field); it != fx.values.end()) return it->second;
  if (field == 1) return fx.kind;
  if (field == 2) return fx.index;
  // Field 28 is the character's nGroup. The usual value 28 or 88 would be reset to 0 by
  // validation, so the sets use 5 and 6, which are still distinct.
  if (std::is_same_v<T, cCharaData> && field == 28) return 5 + fx.valueSet;
  // The highest field number is 53, so set 0 stays within 1..53 and set 1 within 61..113. The
  // ranges do not overlap, fit in a signed byte and lie below the 200 entries that SetUp gives
  // each database.
  return field + 60 * fx.valueSet;
}

// Declared without a body: a definition type that has no specialisation below fails at link time
// instead of running with an empty table.
template <class T>
const std::vector<Field<T>>& Layout();
template <>
const std::vector<Field<cBlockData>>& Layout() {
  return kBlockLayout;
}
template <>
const std::vector<Field<cCharaData>>& Layout() {
  return kCharaLayout;
}
template <>
const std::vector<Field<cItemDef>>& Layout() {
  return kItemLayout;
}

// Count, then that many conditions with the values 7, 8 and so on. The rising values let a test
// tell which condition it has read back.
std::string CondBytes(int n) {
  FieldBytes b;
  b.I32(n);
  for (int i = 0; i < n; ++i) {
    cCond c;
    c.nKind = 1;
    c.nValue = 7 + i;
    b.Raw(RecordBytes(c));
  }
  return b.s;
}

std::string FlowBytes(int n) {
  FieldBytes b;
  b.I32(n);
  for (int i = 0; i < n; ++i) {
    // Each flow holds a wait command and an ID other than 0. Validation removes empty flows, and
    // the ID alone is enough to keep one, so the count survives reading.
    cFlow f = MakeWaitFlow(static_cast<std::int16_t>(4 + i));
    f.nFlowId = static_cast<std::int8_t>(9 + i);
    b.Raw(RecordBytes(f));
  }
  return b.s;
}

std::string CommandBytes(int n) {
  FieldBytes b;
  b.I32(n);
  // Borrows the single command of a freshly made item. The second argument becomes its parameter,
  // so the commands carry 1, 2, 3 and so on.
  for (int i = 0; i < n; ++i) b.Raw(RecordBytes(MakeItemDef("", 1 + i).vecCommands.front()));
  return b.s;
}

// Writes a whole definition in stored order: field count, fields, string count and name, position,
// inheritance flags, conditions, then flows or commands. It builds on the tables and not on the
// Write of the definition, so a layout error there cannot hide by appearing on both sides.
// Changing the order breaks the offsets worked out from the end of the bytes in the tests further
// down.
template <class T>
std::string DefBytes(const DefFixture& fx) {
  FieldBytes b;
  const auto& layout = Layout<T>();
  int count = 0;
  // Adds 1 for each field this version has. For a character of version 209 that gives 51, since
  // bScrollSync (210) and nInvincibleLook (285) are missing.
  for (const auto& f : layout) count += f.nFrom <= fx.version;
  b.I32(count);
  // Absent fields are skipped, but the value still derives from the position in the full table.
  // The same member therefore gets the same value in every version.
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (layout[i].nFrom <= fx.version) b.Int(FieldValue<T>(fx, static_cast<int>(i + 1)), layout[i].nWidth);
  b.I32(1).Str(fx.name);
  b.I16(3).I16(4);                                         // column, row
  if constexpr (std::is_same_v<T, cCharaData>) b.I32(-1);  // placement value
  b.I32(static_cast<std::int32_t>(fx.flags.size()));
  b.Raw(std::string(fx.flags.begin(), fx.flags.end()));
  b.Raw(CondBytes(fx.conds));
  if constexpr (std::is_same_v<T, cCharaData>) b.Raw(FlowBytes(fx.lists));
  if constexpr (std::is_same_v<T, cItemDef>) b.Raw(CommandBytes(fx.lists));
  return b.s;
}

// `if constexpr` is needed because vecFlows and vecCommands each exist in one type alone; an
// ordinary `if` would not compile for the others. Blocks have neither and give 0.
template <class T>
std::size_t ListSize(const T& d) {
  if constexpr (std::is_same_v<T, cCharaData>) return d.vecFlows.size();
  if constexpr (std::is_same_v<T, cItemDef>) return d.vecCommands.size();
  return 0;
}

// The group of the conditions and of the flow or command list.
template <class T>
constexpr int CondGroup() {
  // Conditions travel with nCondMode and bAppearOnce, so this must equal the group of those two
  // rows in the layout tables.
  return std::is_same_v<T, cCharaData> ? 4 : 1;
}
template <class T>
constexpr int ListGroup() {
  // The last group in both types: a full flag list has 37 entries for a character and 13 for an
  // item. Blocks get -1, which equals no group number and so switches the list checks off.
  if (std::is_same_v<T, cCharaData>) return 36;
  if (std::is_same_v<T, cItemDef>) return 12;
  return -1;
}

// Every database large enough that the hand-made values stay in range.
class DefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests set process-wide state here: the data version, the database sizes and the bitmap
    // count. Validation checks indexes against the sizes, so leftovers from another test would
    // change its results.
    g_nDataVersion = DATA_VERSION;
    FlowDataSettings env;
    env.nAnimeSets = env.nAnimes = env.nEffects = env.nCharaEffects = env.nScrEffects = env.nPictures = 200;
    env.nSounds = env.nBgms = 200;
    SetFlowDataEnv(env);
    SetCharaBitmapCount(200);
    // The common lists are shorter than the stage lists on purpose: index 2 is past the end of a
    // common list but still valid in a stage list. Tests use this to see which list was consulted.
    m_commonBlocks.resize(2);
    m_commonCharas.resize(2);
    m_commonItems.resize(2);
    m_stageBlocks.resize(3);
    m_stageCharas.resize(3);
    m_stageItems.resize(3);
  }
  void TearDown() override {
    // Several tests shrink these settings to provoke repairs. They live outside the fixture
    // object, so they have to be put back by hand.
    SetFlowDataEnv(FlowDataSettings{});
    SetCharaBitmapCount(2);
  }
  // The context holds pointers to the fixture's lists, not copies. A template changed after this
  // call is seen through it, and so is a list that is being filled at the moment.
  DefContext Ctx() const {
    return DefContext{{&m_commonBlocks, &m_commonCharas, &m_commonItems},
                      {&m_stageBlocks, &m_stageCharas, &m_stageItems}};
  }
  // Picks the palette by definition type, so a typed test can be written once. Such tests call it
  // as `this->template Common<T>()`, because their base class depends on the type parameter.
  template <class T>
  std::vector<T>& Common();
  template <class T>
  std::vector<T>& Stage();

  std::vector<cBlockData> m_commonBlocks, m_stageBlocks;
  std::vector<cCharaData> m_commonCharas, m_stageCharas;
  std::vector<cItemDef> m_commonItems, m_stageItems;
};

// The specialisations stand outside the class and ahead of the typed tests, since an explicit
// specialisation must be declared before its first use.
template <>
std::vector<cBlockData>& DefinitionTest::Common() {
  return m_commonBlocks;
}
template <>
std::vector<cCharaData>& DefinitionTest::Common() {
  return m_commonCharas;
}
template <>
std::vector<cItemDef>& DefinitionTest::Common() {
  return m_commonItems;
}
template <>
std::vector<cBlockData>& DefinitionTest::Stage() {
  return m_stageBlocks;
}
template <>
std::vector<cCharaData>& DefinitionTest::Stage() {
  return m_stageCharas;
}
template <>
std::vector<cItemDef>& DefinitionTest::Stage() {
  return m_stageItems;
}

// Adds nothing but the type parameter. Inherited members have to be reached through `this->` in
// the tests, as the base is a dependent type there.
template <class T>
class TypedDefinitionTest : public DefinitionTest {};
using DefinitionTypes = ::testing::Types<cBlockData, cCharaData, cItemDef>;
TYPED_TEST_SUITE(TypedDefinitionTest, DefinitionTypes);

// ---- layouts and round trips ----

TYPED_TEST(TypedDefinitionTest, EveryFieldLandsInItsMemberAndIsWrittenBackUnchanged) {
  DefFixture fx;
  // A full list of zero flags, so no group is inherited and every value must come from the bytes
  // themselves.
  fx.flags.assign(TypeParam::kGroupCount, 0);
  fx.conds = 2;
  fx.lists = 2;
  fx.name = "名前";
  const std::string bytes = DefBytes<TypeParam>(fx);
  TypeParam d;
  ASSERT_TRUE(ReadDefinition(d, bytes, DATA_VERSION, this->Ctx()));
  const auto& layout = Layout<TypeParam>();
  for (std::size_t i = 0; i < layout.size(); ++i)
    EXPECT_EQ(layout[i].get(d), FieldValue<TypeParam>(fx, static_cast<int>(i + 1))) << "field " << i + 1;
  EXPECT_EQ(d.strName, "名前");
  EXPECT_EQ(d.nColumn, 3);
  EXPECT_EQ(d.nRow, 4);
  ASSERT_EQ(d.vecConds.size(), 2u);
  // CondBytes numbers the conditions from 7, so the second one holds 8; reading the first twice
  // would show.
  EXPECT_EQ(d.vecConds[1].nValue, 8);
  if (ListGroup<TypeParam>() >= 0) {
    EXPECT_EQ(ListSize(d), 2u);
  }
  // The byte comparison also covers what the getters above do not look at: the flags, the contents
  // of flows and commands, and a character's placement value.
  EXPECT_EQ(DefinitionBytes(d, this->Ctx()), bytes) << "same bytes when written back";
}

TYPED_TEST(TypedDefinitionTest, ACopyIsDeepAndWritesTheSameBytes) {
  DefFixture fx;
  fx.flags.assign(TypeParam::kGroupCount + 4, 0);  // a longer list is kept as stored
  fx.conds = 1;
  fx.lists = 1;
  TypeParam d;
  ASSERT_TRUE(ReadDefinition(d, DefBytes<TypeParam>(fx), DATA_VERSION, this->Ctx()));
  TypeParam copy;
  // Assigning to an existing object exercises operator=, while the next test copies by
  // construction.
  copy = d;
  // The source is changed after the copy, so anything still shared would show in the copy.
  d.vecConds.front().nValue = 99;
  d.strName = "changed";
  EXPECT_EQ(copy.vecConds.front().nValue, 7) << "the condition list is copied, not shared";
  // The expected bytes are built anew from the fixture, because d no longer matches them.
  EXPECT_EQ(DefinitionBytes(copy, this->Ctx()), DefBytes<TypeParam>(fx));
  // Each descriptor points back at the object it describes. Had the assignment copied the
  // descriptors along with the values, writing the copy would go through the members of d.
  for (const auto& desc : copy.FieldDescs()) EXPECT_EQ(desc.owner, &copy);
}

// The copy must hold its own pShot object: the pointer has to be filled, yet differ from the one
// in the source.
TEST_F(DefinitionTest, ACopiedCharacterOwnsItsCommandBlocks) {
  cCharaData c = MakeCharaDef("c");
  NewEdShot(c.vecFlows[0].vecCommands[0].pShot);
  cCharaData copy = c;
  ASSERT_TRUE(copy.vecFlows[0].vecCommands[0].pShot);
  EXPECT_NE(copy.vecFlows[0].vecCommands[0].pShot.get(), c.vecFlows[0].vecCommands[0].pShot.get());
}

// ---- old versions ----

TEST_F(DefinitionTest, OldCharacterLayoutsLoadWithTheirUpgrades) {
  // Fields an old file lacks take the values the upgrades give.
  const struct {
    std::int32_t version;
    // Number of fields the layout table must yield for this version. It checks the table itself:
    // 53 less the fields that came later, so 195 gives 48 after losing five.
    std::size_t fields;
    // Lists just the fields whose result differs from the stored pattern. Every field not named
    // here must read back as FieldValue gives it.
    std::map<int, std::int32_t> expected;  // field number → value after reading
  } cases[] = {
      {815, 53, {}},
      {285, 53, {}},
      {284, 52, {{33, 1}}},
      {209, 51, {{33, 1}, {36, 0}}},
      {205, 51, {{33, 1}, {36, 0}, {42, 43}}},  // a hit box of 2 or more moves up
      {200, 50, {{33, 1}, {36, 0}, {42, 0}}},
      {195, 48, {{33, 1}, {36, 0}, {42, 0}, {20, 0}, {23, 0}}},
      {167, 47, {{33, 1}, {36, 0}, {42, 0}, {20, 0}, {23, 0}, {46, 0}}},
  };
  for (const auto& c : cases) {
    DefFixture fx;
    fx.version = c.version;
    // Stored with 37 flags in each version. Inserted flags are 1 and would ask for inheritance,
    // but the template kind is 0, so they copy nothing.
    fx.flags.assign(37, 0);
    const std::string bytes = DefBytes<cCharaData>(fx);
    cCharaData d;
    // Members an old file may lack start at 77. The expected 1 or 0 must therefore come out of the
    // reading and cannot be what the object happened to hold.
    d.nInvincibleLook = 77, d.bScrollSync = 77, d.nBlockHitBox = 77, d.nDefence = 77;
    ASSERT_TRUE(ReadDefinition(d, bytes, c.version, Ctx())) << c.version;
    std::size_t present = 0;
    for (std::size_t i = 0; i < kCharaLayout.size(); ++i) {
      const int field = static_cast<int>(i + 1);
      // The same test that DefBytes uses, so `present` equals the field count written into the
      // bytes.
      const bool stored = kCharaLayout[i].nFrom <= c.version;
      present += stored;
      if (auto it = c.expected.find(field); it != c.expected.end())
        EXPECT_EQ(kCharaLayout[i].get(d), it->second) << c.version << " field " << field;
      else
        EXPECT_EQ(kCharaLayout[i].get(d), FieldValue<cCharaData>(fx, field)) << c.version << " field " << field;
    }
    EXPECT_EQ(present, c.fields) << c.version;
    // Insertions would lengthen the 37 stored flags, by three in version 167; the list still ends
    // at 37, so the surplus at its end is cut.
    EXPECT_EQ(d.vecInheritFlags.size(), 37u) << c.version;
  }
}

TEST_F(DefinitionTest, OldCharacterFlagListsGetTheNewGroupsInserted) {
  // Old flag values are 10, 11, ...; an inserted group's flag is 1.
  auto old = [](int n) {
    // Stored flags start at 10 so that none can be mistaken for an inserted 1, and each value
    // tells its old position.
    std::vector<std::uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(10 + i));
    return v;
  };
  auto expect = [](std::initializer_list<std::pair<int, int>> runs) {
    // Runs of (first old index, count), with -1 for an inserted flag.
    std::vector<std::uint8_t> v;
    // Example: {0, 21}, {-1, 1}, {21, 15} gives 10..30, then 1, then 31..45, which is 37 flags.
    for (auto [first, count] : runs)
      for (int i = 0; i < count; ++i) v.push_back(first < 0 ? 1 : static_cast<std::uint8_t>(10 + first + i));
    return v;
  };
  const struct {
    std::int32_t version;
    // Length of the stored list. In version 167 a list of 34 grows to 37, and one of 40 ends at 37
    // as well, its last flags lost.
    int stored;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {815, 37, old(37)},
      {210, 37, old(37)},
      {209, 36, expect({{0, 21}, {-1, 1}, {21, 15}})},
      {200, 35, expect({{0, 21}, {-1, 1}, {21, 3}, {-1, 1}, {24, 11}})},
      // 27, then 24, then 21: the flag put at 27 ends at 29, the one at 24 at 25.
      {167, 34, expect({{0, 21}, {-1, 1}, {21, 3}, {-1, 1}, {24, 3}, {-1, 1}, {27, 7}})},
      {167, 40, expect({{0, 21}, {-1, 1}, {21, 3}, {-1, 1}, {24, 3}, {-1, 1}, {27, 7}})},
  };
  // The inserted flags land at 21, 25 and 29, the groups of bScrollSync, nBlockHitBox and nDefence
  // in the layout table. Those fields arrived with 210, 201 and 168, so each flag is missing from
  // files older than its field. The effect modes and nInvincibleLook joined groups that already
  // existed and need no insertion.
  for (const auto& c : cases) {
    DefFixture fx;
    fx.version = c.version;
    fx.flags = old(c.stored);
    cCharaData d;
    ASSERT_TRUE(ReadDefinition(d, DefBytes<cCharaData>(fx), c.version, Ctx())) << c.version;
    EXPECT_EQ(d.vecInheritFlags, c.expected) << c.version << " with " << c.stored << " flags";
  }
}

TEST_F(DefinitionTest, ShotSheetChipsMoveUpInFilesBefore219) {
  // For source 3 the index rises by one and stops at 119: 5 becomes 6, 0 becomes 1, while 119 and
  // 200 both end at 119. Other sources, and files from 219 on, keep their index.
  const struct {
    std::int32_t version;
    std::int32_t source;
    std::int32_t index;
    std::int32_t expected;
  } cases[] = {
      {218, 3, 5, 6}, {218, 3, 119, 119}, {218, 3, 0, 1},     {218, 3, 200, 119},
      {218, 0, 5, 5}, {219, 3, 5, 5},     {815, 3, 119, 119},
  };
  for (const auto& c : cases) {
    DefFixture fx;
    fx.version = c.version;
    cBlockData b;
    // The same pair, graphic index and source, sits at different field numbers: 5 and 6 in a
    // block, 13 and 14 in a character, 7 and 8 in an item.
    fx.values = {{5, c.index}, {6, c.source}};
    ASSERT_TRUE(ReadDefinition(b, DefBytes<cBlockData>(fx), c.version, Ctx()));
    EXPECT_EQ(b.nGraphic, c.expected) << "block " << c.version << " " << c.source << " " << c.index;
    cCharaData ch;
    fx.values = {{13, c.index}, {14, c.source}};
    ASSERT_TRUE(ReadDefinition(ch, DefBytes<cCharaData>(fx), c.version, Ctx()));
    EXPECT_EQ(ch.nGraphic, c.expected) << "character " << c.version;
    cItemDef it;
    fx.values = {{7, c.index}, {8, c.source}};
    ASSERT_TRUE(ReadDefinition(it, DefBytes<cItemDef>(fx), c.version, Ctx()));
    EXPECT_EQ(it.nGraphic, c.expected) << "item " << c.version;
  }
}

// ---- inheritance ----

// For every group alone: exactly that group's members come from the
// template, from either palette.
TYPED_TEST(TypedDefinitionTest, EachGroupCopiesExactlyItsMembers) {
  using T = TypeParam;
  for (std::int8_t kind : {1, 2}) {
    DefFixture templ;
    // Template values are 60 above the definition's own (6 against 5 for a character's group), so
    // every field shows which side it came from.
    templ.valueSet = 1;
    templ.name = "B";
    templ.conds = 1;
    templ.lists = 1;
    // The template names no groups and has kind 0, so it is read without inheriting anything
    // itself.
    templ.flags.assign(T::kGroupCount, 0);
    auto& list = kind == 1 ? this->template Common<T>() : this->template Stage<T>();
    // Stored at position 1 because index 0 does not inherit.
    ASSERT_TRUE(ReadDefinition(list[1], DefBytes<T>(templ), DATA_VERSION, this->Ctx()));
    for (int g = 0; g < T::kGroupCount; ++g) {
      DefFixture fx;
      fx.kind = kind;
      fx.index = 1;
      fx.flags.assign(T::kGroupCount, 0);
      // One group at a time: a member copied under the wrong group then fails twice, once where it
      // is missing and once where it is too many.
      fx.flags[static_cast<std::size_t>(g)] = 1;
      T d;
      ASSERT_TRUE(ReadDefinition(d, DefBytes<T>(fx), DATA_VERSION, this->Ctx()));
      const auto& layout = Layout<T>();
      for (std::size_t i = 0; i < layout.size(); ++i) {
        const int field = static_cast<int>(i + 1);
        // The template reference has group -1, which never equals g, so its expected value comes
        // from the definition in every round.
        const DefFixture& from = layout[i].nGroup == g ? templ : fx;
        EXPECT_EQ(layout[i].get(d), FieldValue<T>(from, field))
            << "kind " << +kind << " group " << g << " field " << field;
      }
      EXPECT_EQ(d.strName, g == 0 ? "B" : "A") << g;
      // The definition stores no conditions and no list entries of its own, so a size of 1 can
      // only have come from the template.
      EXPECT_EQ(d.vecConds.size(), g == CondGroup<T>() ? 1u : 0u) << g;
      EXPECT_EQ(ListSize(d), g == ListGroup<T>() ? 1u : 0u) << g;
      EXPECT_EQ(d.nTemplateKind, kind) << "a resolved template keeps its reference";
    }
  }
}

TYPED_TEST(TypedDefinitionTest, ReferencesThatResolveToNothingInheritNothing) {
  using T = TypeParam;
  // Only the name is set. Every group is requested below, so one wrong inheritance would replace
  // "A" with "template".
  this->template Common<T>()[1].strName = "template";
  const struct {
    std::int8_t kind;
    std::int16_t index;
    // Kind expected after reading. It becomes 0 when a known palette has no entry at the index; an
    // index of 0 or an unknown kind leaves it alone.
    std::int8_t kindAfter;
    const char* what;
  } cases[] = {
      {1, 0, 1, "index 0 never inherits"},
      {0, 1, 0, "kind 0 never inherits"},
      {1, 2, 0, "past the common list: the kind is dropped, the index kept"},
      {2, 3, 0, "past the stage list"},
      {1, -1, 0, "a negative index is out of range"},
      {5, 1, 5, "an unknown kind takes the definition itself"},
  };
  for (const auto& c : cases) {
    DefFixture fx;
    fx.kind = c.kind;
    fx.index = c.index;
    fx.flags.assign(T::kGroupCount, 1);
    T d;
    ASSERT_TRUE(ReadDefinition(d, DefBytes<T>(fx), DATA_VERSION, this->Ctx())) << c.what;
    EXPECT_EQ(d.strName, "A") << c.what;
    EXPECT_EQ(d.nTemplateKind, c.kindAfter) << c.what;
    // Reading keeps even an index that is out of range. Validate called directly on kind 2 with
    // index 3 clears both, as the repair cases further down show.
    EXPECT_EQ(d.nTemplateIndex, c.index) << c.what;
    // Position 2 is field 3, nCondMode, in all three tables. Its own value is 3; a value taken
    // from a template entry would differ.
    EXPECT_EQ(Layout<T>()[2].get(d), 3) << c.what << ": nothing copied";
  }
}

TYPED_TEST(TypedDefinitionTest, ShortAndLongFlagListsApplyOnlyTheGroupsTheyName) {
  using T = TypeParam;
  DefFixture templ;
  templ.valueSet = 1;
  templ.name = "B";
  templ.flags.assign(T::kGroupCount, 0);
  ASSERT_TRUE(ReadDefinition(this->template Common<T>()[1], DefBytes<T>(templ), DATA_VERSION, this->Ctx()));
  // One flag: the name only.
  DefFixture shortSpec;
  shortSpec.kind = 1;
  shortSpec.index = 1;
  shortSpec.flags = {1};
  T s;
  ASSERT_TRUE(ReadDefinition(s, DefBytes<T>(shortSpec), DATA_VERSION, this->Ctx()));
  EXPECT_EQ(s.strName, "B");
  EXPECT_EQ(Layout<T>()[2].get(s), 3) << "group 1 was not named";
  // A short list is not padded to the full group count, so writing gives back the length that was
  // stored.
  EXPECT_EQ(s.vecInheritFlags.size(), 1u);
  // Positions past the type's groups name nothing and are kept for writing.
  DefFixture longSpec = shortSpec;
  // Twenty positions beyond the last group, all set, must neither select a member nor make the
  // reading fail.
  longSpec.flags.assign(T::kGroupCount + 20, 1);
  T l;
  ASSERT_TRUE(ReadDefinition(l, DefBytes<T>(longSpec), DATA_VERSION, this->Ctx()));
  EXPECT_EQ(l.strName, "B");
  EXPECT_EQ(l.vecInheritFlags.size(), static_cast<std::size_t>(T::kGroupCount + 20));
  T again;
  ASSERT_TRUE(ReadDefinition(again, DefinitionBytes(l, this->Ctx()), DATA_VERSION, this->Ctx()));
  EXPECT_EQ(again.vecInheritFlags, l.vecInheritFlags);
}

// A stage palette being read: kind-2 templates resolve in the very list
// being filled, which has its full length before the first entry is read.
TEST_F(DefinitionTest, TemplatesInTheListBeingReadSeeEarlierEntriesAsReadAndLaterOnesAsDefaults) {
  // Builds one stage block that names a stage entry and inherits a single group from it; a group
  // of -1 would set no flag. `pass` goes to field 13, nPassThrough, which is group 7.
  auto block = [](std::int16_t index, int group, const std::string& name, std::int32_t pass) {
    DefFixture fx;
    fx.kind = 2;
    fx.index = index;
    fx.name = name;
    fx.flags.assign(cBlockData::kGroupCount, 0);
    if (group >= 0) fx.flags[static_cast<std::size_t>(group)] = 1;
    fx.values = {{13, pass}};
    return DefBytes<cBlockData>(fx);
  };
  // Entry 1 takes nPassThrough from entry 2, which is not yet read; entry 2 takes its name from
  // entry 1, which is; entry 3 names itself. Index 3 is valid only because the list already has
  // its four entries at that moment.
  const std::string list = FieldBytes().I32(4).s + block(0, 0, "zero", 1) + block(2, 7, "one", 2) +
                           block(1, 0, "two", 3) + block(3, 0, "three", 4);
  DataFile file = DataFile::ForReading(list);
  // Ctx() points at m_stageBlocks, the list passed as the target, so templates are looked up among
  // the entries being filled.
  ASSERT_TRUE(LoadBlocks(m_stageBlocks, file, Ctx()));
  ASSERT_EQ(m_stageBlocks.size(), 4u) << "the list is replaced";
  EXPECT_EQ(m_stageBlocks[0].strName, "zero") << "index 0 is never a template";
  EXPECT_EQ(m_stageBlocks[1].nPassThrough, -1) << "a later entry is still a default record";
  EXPECT_EQ(m_stageBlocks[2].strName, "one") << "an earlier entry as it was read";
  EXPECT_EQ(m_stageBlocks[3].strName, "three") << "the entry itself: nothing changes";
  EXPECT_EQ(m_stageBlocks[3].nPassThrough, 4);
}

TEST_F(DefinitionTest, InheritedFlowsAreDeepCopiesAndAnEmptyResultIsDropped) {
  m_commonCharas[1] = MakeCharaDef("template");
  // Gives the template an owned object, so a shallow copy of the flows would show as an equal
  // pointer.
  NewEdShot(m_commonCharas[1].vecFlows[0].vecCommands[0].pShot);
  DefFixture fx;
  fx.kind = 1;
  fx.index = 1;
  fx.flags.assign(37, 0);
  // Group 36 is the flow list alone; the other 36 flags stay 0.
  fx.flags[36] = 1;
  cCharaData d;
  ASSERT_TRUE(ReadDefinition(d, DefBytes<cCharaData>(fx), DATA_VERSION, Ctx()));
  ASSERT_EQ(d.vecFlows.size(), 1u);
  EXPECT_NE(d.vecFlows[0].vecCommands[0].pShot.get(), m_commonCharas[1].vecFlows[0].vecCommands[0].pShot.get());
  // A template without flows leaves one empty default flow, which validation removes.
  m_commonCharas[1].vecFlows.clear();
  // The definition brings two flows of its own. The empty result shows that inheriting replaces
  // them and does not append.
  fx.lists = 2;
  cCharaData e;
  ASSERT_TRUE(ReadDefinition(e, DefBytes<cCharaData>(fx), DATA_VERSION, Ctx()));
  EXPECT_TRUE(e.vecFlows.empty());
}

TEST_F(DefinitionTest, InheritedItemCommandsAreReplacedByTheTemplates) {
  m_commonItems[1] = MakeItemDef("template", 7);
  DefFixture fx;
  fx.kind = 1;
  fx.index = 1;
  // Three own commands against one in the template: one must remain, carrying the template's
  // parameter 7.
  fx.lists = 3;
  fx.flags.assign(13, 0);
  fx.flags[12] = 1;
  cItemDef d;
  ASSERT_TRUE(ReadDefinition(d, DefBytes<cItemDef>(fx), DATA_VERSION, Ctx()));
  ASSERT_EQ(d.vecCommands.size(), 1u);
  EXPECT_EQ(d.vecCommands[0].vecParams, std::vector<std::int32_t>{7});
}

// ---- repairs ----

TEST_F(DefinitionTest, CharacterValidationRepairsReferencesAndPlayerSettings) {
  // The limits are small and differ from each other, so a check against the wrong count shows:
  // bitmaps 0..2, anime sets 0..3, character effects 0..4 and effects 0..5 are valid.
  SetCharaBitmapCount(3);
  FlowDataSettings env = FlowDataEnv();
  env.nAnimeSets = 4;
  env.nCharaEffects = 5;
  env.nEffects = 6;
  SetFlowDataEnv(env);
  const struct {
    const char* what;
    // Changes a default character just before validation; `ok` then inspects the result.
    std::function<void(cCharaData&)> set;
    std::function<bool(const cCharaData&)> ok;
  } cases[] = {
      {"a player is no block character and has no copies",
       [](cCharaData& c) { c.nOperator = 0, c.bBlockChara = 1, c.nCopies = 4; },
       [](const cCharaData& c) { return c.bBlockChara == 0 && c.nCopies == 0; }},
      {"a computer character keeps both", [](cCharaData& c) { c.bBlockChara = 1, c.nCopies = 4; },
       [](const cCharaData& c) { return c.bBlockChara == 1 && c.nCopies == 4; }},
      {"a dedicated bitmap past the list becomes 1", [](cCharaData& c) { c.nGraphicSource = 4, c.nGraphic = 3; },
       [](const cCharaData& c) { return c.nGraphic == 1; }},
      {"a negative bitmap index is out of range", [](cCharaData& c) { c.nGraphicSource = 4, c.nGraphic = -1; },
       [](const cCharaData& c) { return c.nGraphic == 1; }},
      {"another source keeps its index", [](cCharaData& c) { c.nGraphicSource = 1, c.nGraphic = 300; },
       [](const cCharaData& c) { return c.nGraphic == 300; }},
      {"giant scale at least 1", [](cCharaData& c) { c.nGiantScale = -128; },
       [](const cCharaData& c) { return c.nGiantScale == 1; }},
      {"database indexes past their lists",
       [](cCharaData& c) { c.nAnimeSet = 4, c.nStartEffect = 5, c.nDeathEffect = -2, c.nEffect = 6; },
       [](const cCharaData& c) {
         // Each index was one past its last entry or negative. The fallback here is 0, unlike the
         // bitmap index, which falls back to 1.
         return c.nAnimeSet == 0 && c.nStartEffect == 0 && c.nDeathEffect == 0 && c.nEffect == 0;
       }},
      {"indexes inside their lists stay",
       [](cCharaData& c) { c.nAnimeSet = 3, c.nStartEffect = 4, c.nDeathEffect = 4, c.nEffect = 5; },
       [](const cCharaData& c) {
         // The highest valid index of each list, which guards against a limit that is one too
         // strict.
         return c.nAnimeSet == 3 && c.nStartEffect == 4 && c.nDeathEffect == 4 && c.nEffect == 5;
       }},
      {"a group outside the eight lists becomes 0", [](cCharaData& c) { c.nGroup = 8; },
       [](const cCharaData& c) { return c.nGroup == 0; }},
      {"a negative group becomes 0", [](cCharaData& c) { c.nGroup = -1; },
       [](const cCharaData& c) { return c.nGroup == 0; }},
      {"group 7 stays", [](cCharaData& c) { c.nGroup = 7; }, [](const cCharaData& c) { return c.nGroup == 7; }},
      {"a template past its palette is dropped", [](cCharaData& c) { c.nTemplateKind = 2, c.nTemplateIndex = 3; },
       [](const cCharaData& c) { return c.nTemplateKind == 0 && c.nTemplateIndex == 0; }},
      {"empty flows go, a flow with a trigger stays",
       [](cCharaData& c) {
         // The flow worth keeping sits between two empty ones, so removal has to work on both
         // sides of it without losing it.
         c.vecFlows.assign(3, cFlow());
         c.vecFlows[1].nTrigger = 2;
       },
       [](const cCharaData& c) { return c.vecFlows.size() == 1 && c.vecFlows[0].nTrigger == 2; }},
      {"a flow with only an ID stays",
       [](cCharaData& c) {
         c.vecFlows.assign(1, cFlow());
         c.vecFlows[0].nFlowId = 1;
       },
       [](const cCharaData& c) { return c.vecFlows.size() == 1; }},
  };
  for (const auto& c : cases) {
    cCharaData d;
    // Starts without flows, so the flow cases count only what they add themselves.
    d.vecFlows.clear();
    c.set(d);
    d.Validate(Ctx());
    EXPECT_TRUE(c.ok(d)) << c.what;
  }
  // A single record leaves 0 as the only valid index, so the usual fallback of 1 has to give way.
  SetCharaBitmapCount(1);
  cCharaData one;
  one.nGraphicSource = 4, one.nGraphic = 5;
  one.Validate(Ctx());
  EXPECT_EQ(one.nGraphic, 0) << "with one record, 1 would still be outside the list";
}

TEST_F(DefinitionTest, APlayerReadWithABlockCharacterFlagLosesIt) {
  DefFixture fx;
  // Field 26 is nOperator, where 0 means a player, and field 34 is bBlockChara. Field 6, nCopies,
  // keeps its pattern value 6, so its 0 below is a repair as well.
  fx.values = {{26, 0}, {34, 1}};
  cCharaData d;
  ASSERT_TRUE(ReadDefinition(d, DefBytes<cCharaData>(fx), DATA_VERSION, Ctx()));
  EXPECT_EQ(d.nOperator, 0);
  EXPECT_EQ(d.bBlockChara, 0);
  EXPECT_EQ(d.nCopies, 0);
}

TEST_F(DefinitionTest, MarkedFlowsArePurgedUnlessTheyAreToBeKept) {
  cCharaData c = MakeCharaDef("c");
  c.vecFlows.push_back(MakeWaitFlow(2));
  // Marks the first flow; the one added with a wait of 2 stays unmarked. Both are written to the
  // bytes, so the decision falls when reading.
  c.vecFlows[0].bPurge = 1;
  const std::string bytes = DefinitionBytes(c, Ctx());
  cCharaData purged;
  ASSERT_TRUE(ReadDefinition(purged, bytes, DATA_VERSION, Ctx()));
  ASSERT_EQ(purged.vecFlows.size(), 1u);
  // The duration tells which flow is left: 2 belongs to the unmarked one.
  EXPECT_EQ(purged.vecFlows[0].vecCommands[0].nDuration, 2);
  FlowDataSettings env = FlowDataEnv();
  env.bKeepMarkedFlows = 1;
  SetFlowDataEnv(env);
  cCharaData kept;
  ASSERT_TRUE(ReadDefinition(kept, bytes, DATA_VERSION, Ctx()));
  EXPECT_EQ(kept.vecFlows.size(), 2u);
  // Switched off again so that the editor flag alone is responsible for the next result.
  env.bKeepMarkedFlows = 0;
  SetFlowDataEnv(env);
  g_bStartedByEditor = 1;
  cCharaData editor;
  ASSERT_TRUE(ReadDefinition(editor, bytes, DATA_VERSION, Ctx()));
  // Reset at once, because this global is not covered by TearDown.
  g_bStartedByEditor = 0;
  EXPECT_EQ(editor.vecFlows.size(), 2u) << "a test play from the editor keeps them";
}

TEST_F(DefinitionTest, BlockAndItemRepairs) {
  DefFixture fx;
  fx.values = {{5, 0}, {12, 1}, {18, 1}};  // graphic 0, hit 1, protected 1
  cBlockData empty;
  ASSERT_TRUE(ReadDefinition(empty, DefBytes<cBlockData>(fx), DATA_VERSION, Ctx()));
  EXPECT_EQ(empty.nHit, 0) << "an empty block does not collide";
  EXPECT_EQ(empty.bProtected, 0);

  FlowDataSettings env = FlowDataEnv();
  // Valid sounds are 0..2, so the stored 3 is the first index past the end.
  env.nSounds = 3;
  SetFlowDataEnv(env);
  DefFixture item;
  item.values = {{16, 0}, {17, 3}};  // giant scale 0, sound past the list
  cItemDef i;
  ASSERT_TRUE(ReadDefinition(i, DefBytes<cItemDef>(item), DATA_VERSION, Ctx()));
  EXPECT_EQ(i.nGiantScale, 1);
  EXPECT_EQ(i.nSound, 0);
}

// Every registered field's bytes and every registered string of a record.
std::string RegisteredImage(cDataRecord& record) {
  std::string image;
  for (const cFieldDesc& d : record.FieldDescs())
    image.append(static_cast<const char*>(d.pointer),
                 static_cast<std::size_t>(d.count) * static_cast<std::size_t>(d.size));
  for (const cStringDesc& d : record.StringDescs()) image += "|" + *d.pointer;
  return image;
}

// A new block is built from its member initialisers instead of being cleared
// through its layout: it must hold exactly what SetDefaults leaves, and an
// old file holding fewer fields must leave the missing ones at those values.
TEST_F(DefinitionTest, ANewBlockHoldsWhatSetDefaultsLeaves) {
  cBlockData reset;
  // Fills every registered member with a pattern no default is expected to hold, so a member that
  // SetDefaults forgets stays visible as 0x5A.
  for (const cFieldDesc& d : reset.FieldDescs())
    std::memset(d.pointer, 0x5A, static_cast<std::size_t>(d.count) * static_cast<std::size_t>(d.size));
  reset.strName = "dirty";
  reset.vecInheritFlags = {1, 2, 3};
  reset.SetDefaults();
  cBlockData fresh;
  EXPECT_EQ(RegisteredImage(fresh), RegisteredImage(reset));
  EXPECT_EQ(fresh.vecInheritFlags, reset.vecInheritFlags);
  EXPECT_EQ(fresh.vecInheritFlags, std::vector<std::uint8_t>(cBlockData::kGroupCount, 0));
  EXPECT_EQ(fresh.nHit, 1);
  EXPECT_EQ(fresh.nPassThrough, -1);
  EXPECT_TRUE(fresh.vecConds.empty());
  EXPECT_EQ(fresh.nColumn, 0);
  EXPECT_EQ(fresh.nRow, 0);

  // Fields 0..k-1 stored as 0x11 bytes, then no strings, position, flags or
  // conditions: read into a new block and into one cleared by SetDefaults.
  for (std::size_t k = 0; k <= kBlockLayout.size(); ++k) {
    FieldBytes bytes;
    bytes.I32(static_cast<std::int32_t>(k));
    // The constant consists of equal bytes, so any width cut from it stores 0x11 in each byte.
    for (std::size_t i = 0; i < k; ++i) bytes.Int(0x1111111111111111ll, kBlockLayout[i].nWidth);
    bytes.I32(0).I16(0).I16(0).I32(0).I32(0);
    cBlockData read, reference;
    reference.SetDefaults();
    // Each record gets its own file over the same bytes, because reading moves the position.
    DataFile file = DataFile::ForReading(bytes.s), referenceFile = DataFile::ForReading(bytes.s);
    read.Read(file, Ctx());
    reference.Read(referenceFile, Ctx());
    ASSERT_FALSE(file.IsBroken()) << k;
    EXPECT_EQ(RegisteredImage(read), RegisteredImage(reference)) << k;
    // nPassThrough is the thirteenth field, at index 12, so it is stored only from k = 13 on.
    // Below that it must keep its default of -1, not 0.
    EXPECT_EQ(read.nPassThrough, k > 12 ? 0x11 : -1) << k;
  }
}

TEST_F(DefinitionTest, ItemCommandsTakeTheItemFamilysParameterCount) {
  // コードの実行 (item kind 22) stored with two parameters: read with two,
  // validated to none.
  FieldBytes cmd;
  // Eight fields of a command, with widths 1, 1, 2, 2, 1, 2, 1 and 2. The kind is stored less
  // kItemKindOffset, so the reader has to add it back to recognise the command.
  cmd.I32(8).Int(1, 1).Int(kCmdCode - kItemKindOffset, 1).I16(0).I16(0).Int(0, 1).I16(0).Int(1, 1).I16(0);
  cmd.I32(1).Str("code");
  cmd.I32(0).I32(0).I32(0).I32(0);  // no blocks, no sub-flows
  // A count of 2 and the parameters 5 and 6. Both have to be consumed although neither is kept, or
  // whatever follows in a file would be read from the wrong place.
  cmd.I32(2).I32(5).I32(6);
  DefFixture fx;
  std::string bytes = DefBytes<cItemDef>(fx);
  // With no commands, the last four bytes are the command count. They are cut off and replaced by
  // a count of 1 and the command built above.
  bytes.resize(bytes.size() - 4);  // the empty command list
  bytes += FieldBytes().I32(1).s + cmd.s;
  cItemDef d;
  ASSERT_TRUE(ReadDefinition(d, bytes, DATA_VERSION, Ctx()));
  ASSERT_EQ(d.vecCommands.size(), 1u);
  EXPECT_TRUE(d.vecCommands[0].vecParams.empty());
  EXPECT_EQ(d.vecCommands[0].strText, "code");
}

TEST_F(DefinitionTest, ItemReferencesOfBlocksAreCheckedAgainstTheirPalette) {
  const struct {
    std::int8_t source;
    std::int16_t index;
    bool kept;
  } cases[] = {{1, 1, true}, {1, 2, false}, {1, -1, false}, {2, 2, true}, {2, 3, false}, {0, 9, true}, {3, 9, true}};
  // The common list has two items and the stage list three, so index 2 fails for source 1 but
  // holds for source 2. Sources 0 and 3 name no palette and keep even index 9. A failed check
  // clears source and index together.
  for (const auto& c : cases) {
    cBlockData b;
    b.nItemSource = c.source;
    b.nItemIndex = c.index;
    b.ValidateItemRef(Ctx());
    EXPECT_EQ(b.nItemSource, c.kept ? c.source : 0) << +c.source << " " << c.index;
    EXPECT_EQ(b.nItemIndex, c.kept ? c.index : 0) << +c.source << " " << c.index;
  }
  cBlockData noStage;
  noStage.nItemSource = 2;
  // Keeps the common palettes and leaves the stage part empty, so source 2 has no list to check
  // against.
  noStage.ValidateItemRef(DefContext{Ctx().common, {}});
  EXPECT_EQ(noStage.nItemSource, 0) << "no stage palette: nothing to name";
}

TEST_F(DefinitionTest, FindItemTemplateGivesAnEntryOnlyInsideItsList) {
  // Compares addresses: the result is the entry in the palette itself, not a copy.
  EXPECT_EQ(FindItemTemplate(1, 1, Ctx()), &m_commonItems[1]);
  EXPECT_EQ(FindItemTemplate(1, 2, Ctx()), nullptr) << "n equal to the item count";
  EXPECT_EQ(FindItemTemplate(2, 2, Ctx()), &m_stageItems[2]);
  EXPECT_EQ(FindItemTemplate(2, -1, Ctx()), nullptr);
  // Index 0 exists in both lists, so it is the kind that gives null here and in the next line.
  EXPECT_EQ(FindItemTemplate(0, 0, Ctx()), nullptr);
  EXPECT_EQ(FindItemTemplate(3, 0, Ctx()), nullptr);
}

TEST_F(DefinitionTest, HitValueOfABlock) {
  cBlockData b = MakeBlockDef("b");
  b.nHit = 2;
  b.nPassThrough = 3;
  // The first argument is the group asking, the second whether the block's conditions hold. The
  // second matters only once the block has a condition.
  EXPECT_EQ(b.HitAttrFor(1, true), 2);
  EXPECT_EQ(b.HitAttrFor(3, true), 0) << "the group that passes through";
  EXPECT_EQ(b.HitAttrFor(1, false), 2) << "no conditions: always there";
  b.vecConds.emplace_back();
  EXPECT_EQ(b.HitAttrFor(1, false), 0) << "conditions that do not hold";
  b.nPassThrough = -1;  // 255: nobody passes
  EXPECT_EQ(b.HitAttrFor(0, true), 2);
}

TEST_F(DefinitionTest, CopyOffsetsMirrorOnlyWhenAskedAndFacingRight) {
  cCharaData c;
  c.nCopyOffsetX = 10, c.nCopyStepX = 32, c.bMirrorCopiesX = 1;
  c.nCopyOffsetY = -4, c.nCopyStepY = 8, c.bMirrorCopiesY = 0;
  // Offset plus copy number times step: 10 + 2 * 32 = 74. Facing 0 leaves the sign alone although
  // mirroring is on; facing 1 turns it to -74.
  EXPECT_EQ(c.CopyOffsetX(2, 0), 74.0);
  EXPECT_EQ(c.CopyOffsetX(2, 1), -74.0);
  // -4 + 3 * 8 = 20. Facing is 1, but the mirror flag for Y is 0, so the sign stays.
  EXPECT_EQ(c.CopyOffsetY(3, 1), 20.0);
}

// ---- broken input ----

TYPED_TEST(TypedDefinitionTest, EveryCutShortDefinitionFailsCleanly) {
  DefFixture fx;
  // Flags, one condition and one list entry give every part some bytes, so the cuts below fall
  // inside each of them and not just between counts.
  fx.flags.assign(TypeParam::kGroupCount, 0);
  fx.conds = 1;
  fx.lists = 1;
  const std::string bytes = DefBytes<TypeParam>(fx);
  // Tries every proper prefix, from no bytes at all to one byte short. The full length is left out
  // because it reads successfully.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    TypeParam d;
    EXPECT_FALSE(ReadDefinition(d, bytes.substr(0, n), DATA_VERSION, this->Ctx())) << n;
  }
}

TYPED_TEST(TypedDefinitionTest, ImpossibleCountsFailBeforeAnythingIsAllocated) {
  DefFixture fx;
  const std::string bytes = DefBytes<TypeParam>(fx);
  // The flag count follows the record part and the position.
  const std::size_t flagsAt = bytes.size() - 4 - 4 - (ListGroup<TypeParam>() >= 0 ? 4 : 0);
  for (std::int32_t bad : {-1, 0x7FFFFFFF, 1 << 20}) {
    // The second position is the condition count, which directly follows the flag count because no
    // flags are stored.
    for (std::size_t at : {flagsAt, flagsAt + 4}) {
      std::string b = bytes;
      b.replace(at, 4, FieldBytes().I32(bad).s);
      TypeParam d;
      EXPECT_FALSE(ReadDefinition(d, b, DATA_VERSION, this->Ctx())) << bad << " at " << at;
    }
  }
  std::string tooMany = bytes;
  // The field count is the first four bytes. One above the full layout is 19 for a block, 54 for a
  // character and 18 for an item.
  tooMany.replace(0, 4, FieldBytes().I32(static_cast<std::int32_t>(Layout<TypeParam>().size() + 1)).s);
  TypeParam d;
  EXPECT_FALSE(ReadDefinition(d, tooMany, DATA_VERSION, this->Ctx())) << "more fields than the layout has";
}

TEST_F(DefinitionTest, AListWithAnImpossibleCountIsRefused) {
  for (std::int32_t bad : {-1, 0x7FFFFFFF}) {
    // The 64 zero bytes leave something to read after the count, so the refusal must come from the
    // count and not from an empty file.
    DataFile file = DataFile::ForReading(FieldBytes().I32(bad).s + std::string(64, '\0'));
    std::vector<cCharaData> list(1);
    EXPECT_FALSE(LoadCharas(list, file, Ctx()));
    // The file itself is marked as broken, so a caller that reads several lists in a row can also
    // notice the failure there.
    EXPECT_TRUE(file.IsBroken());
  }
}

}  // namespace
